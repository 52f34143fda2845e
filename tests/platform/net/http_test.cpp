// The HTTP client against real peers on 127.0.0.1: a cpp-httplib server for well-behaved exchanges, and raw
// sockets for peers that refuse, cut a reply short or never answer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>

#include "platform/core/log.h"
#include "platform/net/http.h"
#include "tests/platform/net/loopback.h"

namespace veloria {
namespace {

using test::LoopbackServer;
using test::PollUntil;
using test::RawServer;
using test::RawSocket;

// Shared by the /chat handler and the requests, and also the text searched for in the log.
constexpr char kKey[] = "sk-test-5ecret-key";

// The period of 251 does not divide the 64 KiB block size: byte 65536 has the value 25, not 0. A
// block that is lost, repeated or swapped therefore shows up as a mismatch.
std::uint8_t PatternByte(size_t index) { return std::uint8_t(index % 251); }

// Serves `count` bytes of the pattern, with a Content-Length or chunked.
void ServePattern(httplib::Response& res, size_t count, bool chunked) {
  // Writes at most 64 KiB per call; httplib calls again with the advanced offset until the body is
  // complete. The lambda captures nothing and is copied into the providers, which run after
  // ServePattern has returned.
  auto fill = [](size_t offset, size_t length, httplib::DataSink& sink) {
    std::string chunk(std::min<size_t>(length, 64 * 1024), '\0');
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char(PatternByte(offset + i));
    return sink.write(chunk.data(), chunk.size());
  };
  if (chunked) {
    res.set_chunked_content_provider("application/octet-stream", [count, fill](size_t offset, httplib::DataSink& sink) {
      // A chunked reply announces no length, so the end has to be signalled with done(). Testing
      // for it first also keeps count - offset from wrapping below zero.
      if (offset >= count) {
        sink.done();
        return true;
      }
      return fill(offset, count - offset, sink);
    });
  } else {
    res.set_content_provider(count, "application/octet-stream",
                             [fill](size_t offset, size_t length, httplib::DataSink& sink) {
                               return fill(offset, length, sink);
                             });
  }
}

// Each test gets its own server and client, so limits and timeouts set in one test do not reach
// another. Handlers run on server threads, while transfers complete on the test's thread inside
// Poll.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    httplib::Server& server = m_server.server;
    server.Post("/chat", [](const httplib::Request& req, httplib::Response& res) {
      // The key is checked before the body, so a wrong key gives 401 whatever was sent with it.
      if (req.get_header_value("Authorization") != std::string("Bearer ") + kKey) {
        res.status = 401;
        res.set_content(R"({"error":"invalid key"})", "application/json");
        return;
      }
      // With exceptions turned off, bad JSON comes back as a discarded value, which is answered
      // with 400 below.
      const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
      if (req.get_header_value("Content-Type") != "application/json" || body.is_discarded()) {
        res.status = 400;
        return;
      }
      // Sends parts of the request back, so the client side can show that quotes and non-ASCII
      // text survived both directions.
      const nlohmann::json reply = {{"model", body["model"]}, {"echo", body["messages"][0]["content"]}};
      res.set_content(reply.dump(), "application/json");
    });
    auto echo = [](const httplib::Request& req, httplib::Response& res) {
      // The method goes into a header because a HEAD reply has no body to carry it. httplib hands
      // HEAD requests to the GET handler.
      res.set_header("X-Method", req.method);
      res.set_content(req.body, "text/plain");
    };
    server.Get("/echo", echo);
    server.Post("/echo", echo);
    server.Put("/echo", echo);
    server.Patch("/echo", echo);
    server.Delete("/echo", echo);
    server.Post("/form", [this](const httplib::Request& req, httplib::Response& res,
                                const httplib::ContentReader& reader) {
      // Parts are collected in a local list and published under the lock once reading is done. For
      // each part httplib first calls back with its headers, then with its data in zero or more
      // pieces, so the data belongs to the last part pushed.
      std::vector<httplib::MultipartFormData> parts;
      if (req.is_multipart_form_data()) {
        reader(
            [&](const httplib::MultipartFormData& part) {
              parts.push_back(part);
              return true;
            },
            [&](const char* data, size_t length) {
              parts.back().content.append(data, length);
              return true;
            });
      }
      std::lock_guard lock(m_mutex);
      m_formParts = std::move(parts);
      // Stored for non-multipart requests too, so an empty string means that /form was not
      // reached.
      m_formContentType = req.get_header_value("Content-Type");
      res.set_content("received", "text/plain");
    });
    // The path picks the framing and the size: /bytes/chunked/65537 serves 65537 pattern bytes
    // without a Content-Length.
    server.Get(R"(/bytes/(fixed|chunked)/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      ServePattern(res, std::stoull(req.matches[2].str()), req.matches[1].str() == "chunked");
    });
    // Comes after the routes are registered, so no request can meet a half-filled routing table.
    m_server.Start();
  }

  // Sends and runs frames until the transfer completes.
  std::shared_ptr<HttpTransfer> SendAndWait(HttpRequest request) {
    auto transfer = m_client.Send(std::move(request));
    // A timeout is recorded as a failure but the transfer is still returned, unfinished, and the
    // caller's outcome check then fails as well.
    EXPECT_TRUE(PollUntil(m_client, [&] { return transfer->Done(); }));
    return transfer;
  }

  // The content mixes quotes, an apostrophe and Korean text to exercise JSON escaping and UTF-8.
  // The key is a parameter so that a test can send a wrong one.
  HttpRequest ChatRequest(std::string_view key) {
    const nlohmann::json message = {{"role", "user"}, {"content", "Hallo \"Mireth\", wie geht's? 안녕"}};
    const nlohmann::json body = {{"model", "mireth-1"}, {"messages", nlohmann::json::array({message})}};
    HttpRequest request("POST", m_server.Url("/chat"));
    request.AddHeader("Authorization", std::string("Bearer ") + std::string(key));
    request.SetBody(body.dump(), "application/json");
    return request;
  }

  LoopbackServer m_server;
  HttpClient m_client;
  // Guards m_formParts and m_formContentType, which the /form handler writes on a server thread
  // and tests read on their own.
  std::mutex m_mutex;
  std::vector<httplib::MultipartFormData> m_formParts;
  std::string m_formContentType;
};

TEST_F(HttpClientTest, JsonPostWithBearerKeyCompletesInsidePollOnly) {
  std::vector<std::string> logged;
  // Subscribed before Send, so lines logged while the request is being set up are captured too.
  const LogSubscription subscription = Log::Subscribe([&](const LogEntry& entry) { logged.push_back(entry.text); });

  int calls = 0;
  auto transfer = m_client.Send(ChatRequest(kKey), [&](HttpTransfer& done) {
    ++calls;
    EXPECT_TRUE(done.Done());
  });
  // The server may already be working on the request, but without a Poll the transfer must not
  // change state.
  EXPECT_FALSE(transfer->Done());
  EXPECT_EQ(transfer->Result().outcome, HttpOutcome::InProgress);
  EXPECT_EQ(m_client.InFlight(), 1u);

  ASSERT_TRUE(PollUntil(m_client, [&] { return transfer->Done(); }));
  // The subscriber appends to logged, so it is removed before the loop below walks that vector.
  Log::Unsubscribe(subscription);

  const HttpResult& result = transfer->Result();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(m_client.InFlight(), 0u);
  EXPECT_EQ(result.outcome, HttpOutcome::Success);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.responseCode, 200);
  // The lookup ignores case: the server sends the name as Content-Type.
  EXPECT_EQ(result.Header("content-type"), "application/json");
  const nlohmann::json reply = nlohmann::json::parse(result.Text());
  EXPECT_EQ(reply["model"], "mireth-1");
  EXPECT_EQ(reply["echo"], "Hallo \"Mireth\", wie geht's? 안녕");

  // Neither the key nor the message text may reach the log. The search is case-sensitive, so the
  // model name mireth-1 would not count as a leak of the message.
  for (const std::string& line : logged) {
    EXPECT_EQ(line.find(kKey), std::string::npos) << line;
    EXPECT_EQ(line.find("Mireth"), std::string::npos) << line;
  }
}

TEST_F(HttpClientTest, RejectedKeyIsProtocolErrorWithStatusLine) {
  auto transfer = SendAndWait(ChatRequest("sk-wrong"));
  const HttpResult& result = transfer->Result();
  EXPECT_EQ(result.outcome, HttpOutcome::ProtocolError);
  EXPECT_EQ(result.error, "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(result.responseCode, 401);
  // An error status still delivers the body, where servers put their explanation.
  EXPECT_EQ(result.Text(), R"({"error":"invalid key"})");
}

TEST_F(HttpClientTest, MethodsCarryTheirBodies) {
  struct Case {
    const char* method;
    const char* body;
  };
  // POST appears with and without a body, since an empty one skips SetBody and so sends no content
  // type. GET, DELETE and HEAD run without a body.
  for (const Case& c : {Case{"GET", ""}, Case{"POST", "a=1&b=2"}, Case{"POST", ""}, Case{"PUT", "put body"},
                        Case{"PATCH", R"({"x":1})"}, Case{"DELETE", ""}, Case{"HEAD", ""}}) {
    SCOPED_TRACE(std::string(c.method) + " '" + c.body + "'");
    HttpRequest request(c.method, m_server.Url("/echo"));
    if (*c.body) request.SetBody(c.body, "text/plain");
    auto transfer = SendAndWait(std::move(request));
    const HttpResult& result = transfer->Result();
    EXPECT_EQ(result.outcome, HttpOutcome::Success) << result.error;
    EXPECT_EQ(result.Header("X-Method"), c.method);
    EXPECT_EQ(result.Text(), c.body);
  }
}

TEST_F(HttpClientTest, RefusedConnectionReportsCurlsMessage) {
  RawSocket closed;  // bound but not listening: connections to it are refused
  auto transfer = SendAndWait(HttpRequest("GET", closed.Url("/")));
  const HttpResult& result = transfer->Result();
  EXPECT_EQ(result.outcome, HttpOutcome::ConnectionError);
  EXPECT_EQ(result.responseCode, 0);
  // The port and the elapsed milliseconds vary between runs, so the pattern fills in the first and
  // allows any digits for the second. The remaining words are libcurl's own.
  const std::regex expected("Failed to connect to 127\\.0\\.0\\.1 port " + std::to_string(closed.Port()) +
                            " after [0-9]+ ms: Couldn't connect to server");
  EXPECT_TRUE(std::regex_match(result.error, expected)) << result.error;
}

TEST_F(HttpClientTest, ConnectTimeoutEndsAnUnansweredConnect) {
  // A listener whose accept queue is full drops new connection requests, so the connect never completes.
  RawSocket full;
  ::listen(full.Fd(), 0);
  // Linux queues one connection more than the backlog, so with a backlog of 0 the first filler
  // takes the only place and the others are spares.
  std::vector<int> fillers;
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, because a blocking connect to the full queue would hang the test itself.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(full.Port()));
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    fillers.push_back(fd);
  }
  // Let the fillers' handshakes finish first (a busy machine may not have run them yet), so the queue is full
  // before the client's turn; those the queue cannot take stay pending.
  for (int fd : fillers) {
    // A finished connect makes the socket writable and ends the wait early. Those that stay
    // pending cost 200 ms each, so the loop takes at most about 800 ms.
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, 200);
  }
  m_client.SetConnectTimeoutSeconds(1);
  // Started after the fillers' waits, so they do not count towards the measured timeout.
  const auto start = std::chrono::steady_clock::now();
  auto transfer = SendAndWait(HttpRequest("GET", full.Url("/")));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  for (int fd : fillers) ::close(fd);
  const HttpResult& result = transfer->Result();
  EXPECT_EQ(result.outcome, HttpOutcome::ConnectionError);
  // Searching backwards from position 0 is a prefix test; the rest of the message holds a varying
  // time.
  EXPECT_EQ(result.error.rfind("Connection timeout after", 0), 0u) << result.error;
  // The lower bound rules out an immediate refusal and leaves some slack for timer rounding. The
  // upper bound shows that the one-second setting was applied.
  EXPECT_GE(elapsed, std::chrono::milliseconds(900));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST_F(HttpClientTest, MultipartFormArrivesAsBuilt) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("veloria-net-" + std::to_string(::getpid()) + "-notes.txt");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // request is built.
  std::ofstream(path, std::ios::binary) << "notes from disk\n";
  // Includes zero bytes, 0xFF, a line break and two dashes: bytes that would be damaged by text
  // handling or could be mistaken for the start of a multipart boundary.
  const std::vector<std::uint8_t> wav = {'R', 'I', 'F', 'F', 0, 1, 2, 0xFF, '\r', '\n', '-', '-', 0};

  HttpRequest request("POST", m_server.Url("/form"));
  request.AddHeader("Authorization", std::string("Bearer ") + kKey);
  request.AddField("model", "whisper-1");
  request.AddFile("file", "voice.wav", "audio/wav", wav);
  request.AddField("prompt", "two\r\nlines");
  request.AddFileFromPath("notes", path.string(), "text/plain");
  request.AddFileFromPath("renamed", path.string(), "text/markdown", "readme.md");
  auto transfer = SendAndWait(std::move(request));
  // Removed after the transfer has finished, because form files may be read as late as during
  // Poll.
  std::filesystem::remove(path);
  ASSERT_EQ(transfer->Result().outcome, HttpOutcome::Success) << transfer->Result().error;

  std::lock_guard lock(m_mutex);
  EXPECT_EQ(m_formContentType.rfind("multipart/form-data; boundary=", 0), 0u) << m_formContentType;
  struct Expected {
    std::string name, fileName, contentType, content;
  };
  // Plain fields carry no file name or content type. A file added by path takes the last component
  // of its path as its name unless a fourth argument replaces it. The WAV string is built from
  // iterators, so its zero bytes do not cut it short.
  const std::vector<Expected> expected = {
      {"model", "", "", "whisper-1"},
      {"file", "voice.wav", "audio/wav", std::string(wav.begin(), wav.end())},
      {"prompt", "", "", "two\r\nlines"},
      {"notes", path.filename().string(), "text/plain", "notes from disk\n"},
      {"renamed", "readme.md", "text/markdown", "notes from disk\n"},
  };
  // Stops the test on a count mismatch, which would otherwise let the loop index past the received
  // parts.
  ASSERT_EQ(m_formParts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("part " + std::to_string(i));
    EXPECT_EQ(m_formParts[i].name, expected[i].name);
    EXPECT_EQ(m_formParts[i].filename, expected[i].fileName);
    EXPECT_EQ(m_formParts[i].content_type, expected[i].contentType);
    EXPECT_EQ(m_formParts[i].content, expected[i].content);
  }
}

// A missing file is reported in the same way as a network failure: Send returns an ordinary
// transfer in flight, and the next Poll completes it with an error that names the path.
TEST_F(HttpClientTest, UnreadableFormFileFailsAtPollWithoutTouchingTheNetwork) {
  HttpRequest request("POST", m_server.Url("/form"));
  request.AddFileFromPath("file", "/nonexistent/veloria/voice.wav", "audio/wav");
  auto transfer = m_client.Send(std::move(request));
  EXPECT_FALSE(transfer->Done());
  EXPECT_EQ(m_client.InFlight(), 1u);
  m_client.Poll();
  ASSERT_TRUE(transfer->Done());
  EXPECT_EQ(transfer->Result().outcome, HttpOutcome::DataProcessingError);
  EXPECT_NE(transfer->Result().error.find("/nonexistent/veloria/voice.wav"), std::string::npos);
  EXPECT_EQ(m_client.InFlight(), 0u);
  std::lock_guard lock(m_mutex);
  // The /form handler stores the content type of each request it serves, so an empty value shows
  // that none arrived.
  EXPECT_TRUE(m_formContentType.empty());
}

struct ReplyLimitCase {
  const char* name;
  bool chunked;
  size_t replyBytes;
  size_t limit;
  // googletest finds this function through the argument's type and prints the case name instead of
  // raw bytes.
  friend void PrintTo(const ReplyLimitCase& c, std::ostream* os) { *os << c.name; }
};

class HttpReplyLimitTest : public HttpClientTest, public ::testing::WithParamInterface<ReplyLimitCase> {};

// The limit is inclusive: with a limit of 65536, a reply of 65536 bytes succeeds and one of 65537
// fails. Successful bodies are compared byte by byte with the pattern.
TEST_P(HttpReplyLimitTest, ReplyOverTheLimitFailsAndFreesItsData) {
  const ReplyLimitCase& c = GetParam();
  m_client.SetMaxReplyBytes(c.limit);
  const std::string path = std::string("/bytes/") + (c.chunked ? "chunked/" : "fixed/") + std::to_string(c.replyBytes);
  auto transfer = SendAndWait(HttpRequest("GET", m_server.Url(path)));
  const HttpResult& result = transfer->Result();
  EXPECT_EQ(m_client.InFlight(), 0u);
  if (c.replyBytes <= c.limit) {
    ASSERT_EQ(result.outcome, HttpOutcome::Success) << result.error;
    ASSERT_EQ(result.body.size(), c.replyBytes);
    for (size_t i = 0; i < result.body.size(); ++i)
      if (result.body[i] != PatternByte(i)) FAIL() << "byte " << i;
  } else {
    EXPECT_EQ(result.outcome, HttpOutcome::DataProcessingError);
    EXPECT_EQ(result.error, "Reply larger than the limit of " + std::to_string(c.limit) + " bytes");
    // Checks capacity and not size, because a vector that was merely cleared would still hold its
    // memory.
    EXPECT_EQ(result.body.capacity(), 0u);
  }
  // The client stays usable after an aborted reply.
  auto next = SendAndWait(ChatRequest(kKey));
  EXPECT_EQ(next->Result().outcome, HttpOutcome::Success) << next->Result().error;
}

// Both framings are covered because a fixed reply announces its size in Content-Length, while a
// chunked one reveals it only as data arrives. 65537 bytes take two blocks, the second a single
// byte long. The large cases send 52428800 bytes against a limit of 16777216.
INSTANTIATE_TEST_SUITE_P(
    Sizes, HttpReplyLimitTest,
    ::testing::Values(ReplyLimitCase{"FixedAtLimit", false, 65536, 65536},
                      ReplyLimitCase{"FixedOneOver", false, 65537, 65536},
                      ReplyLimitCase{"ChunkedAtLimit", true, 65536, 65536},
                      ReplyLimitCase{"ChunkedOneOver", true, 65537, 65536},
                      ReplyLimitCase{"Fixed50MegabytesOver16", false, 50u << 20, 16u << 20},
                      ReplyLimitCase{"Chunked50MegabytesOver16", true, 50u << 20, 16u << 20}),
    [](const ::testing::TestParamInfo<ReplyLimitCase>& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, ReplyCutOffMidBodyIsNeverSuccess) {
  // Promises 1000 bytes, sends 10 and ends, which leaves the 990 named in the expected error. The
  // status line says 200, so success must depend on the whole body and not on the status.
  RawServer peer([](int fd) {
    if (!test::ReadRequestHead(fd)) return;
    test::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 1000\r\n\r\n0123456789");
  });
  auto transfer = SendAndWait(HttpRequest("GET", peer.Url("/cut")));
  const HttpResult& result = transfer->Result();
  EXPECT_EQ(result.outcome, HttpOutcome::ConnectionError);
  EXPECT_EQ(result.error, "transfer closed with 990 bytes remaining to read");
}

// A peer that accepts and reads the request but never answers; it notes when the client lets go of the connection.
class SilentPeer {
 public:
  SilentPeer()
      : m_server([this](int fd) {
          if (!test::ReadRequestHead(fd)) return;
          // Set once the request head is in, which tells a test that the connection is established
          // and the client is waiting for a reply.
          m_requestRead = true;
          pollfd watch{fd, POLLIN, 0};
          // Holds the connection until the client closes it, at most 10 s so a blocked client cannot hang the test.
          if (::poll(&watch, 1, 10000) > 0) {
            char byte;
            // Zero means an orderly close and a negative value a reset; both count as letting go.
            // Further data from the client would not.
            if (::recv(fd, &byte, 1, 0) <= 0) m_clientClosed = true;
          }
        }) {}
  std::string Url() const { return m_server.Url("/silent"); }
  // Atomic because the server's handler thread writes these flags while the test's thread reads
  // them.
  std::atomic<bool> m_requestRead{false};
  std::atomic<bool> m_clientClosed{false};

 private:
  // Declared last, so the flags exist before the handler can run and are destroyed after the
  // server.
  RawServer m_server;
};

TEST_F(HttpClientTest, SilentServerNeverBlocksAFrameAndCancelReleasesTheConnection) {
  SilentPeer peer;
  bool called = false;
  auto transfer = m_client.Send(HttpRequest("GET", peer.Url()), [&](HttpTransfer&) { called = true; });

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(300);
  Clock::duration longest{};
  int frames = 0;
  // Runs for at least 300 ms and until the peer has read the request, so the timing covers
  // connecting, sending and the wait for a reply.
  while (Clock::now() < deadline || !peer.m_requestRead) {
    const auto start = Clock::now();
    m_client.Poll();
    longest = std::max(longest, Clock::now() - start);
    ++frames;
    // The longest single Poll is what counts: many short frames must not average out one long
    // stall.
    ASSERT_LT(longest, std::chrono::milliseconds(100)) << "a frame blocked on the network";
    std::this_thread::yield();
  }
  EXPECT_GT(frames, 10);
  EXPECT_FALSE(transfer->Done());
  EXPECT_EQ(m_client.InFlight(), 1u);

  transfer->Cancel();
  // Checked before the next Poll, so the transfer has to leave the count inside Cancel itself.
  EXPECT_EQ(m_client.InFlight(), 0u);
  EXPECT_TRUE(transfer->Cancelled());
  // The peer notices the close on its own thread, so the flag needs a bounded wait instead of an
  // immediate check.
  const auto closeDeadline = Clock::now() + std::chrono::seconds(5);
  while (!peer.m_clientClosed && Clock::now() < closeDeadline) {
    m_client.Poll();
    std::this_thread::yield();
  }
  EXPECT_TRUE(peer.m_clientClosed) << "the connection was not released";
  // Cancelled and done are separate states: a cancelled transfer runs no callback and its outcome
  // stays InProgress.
  EXPECT_FALSE(transfer->Done());
  EXPECT_FALSE(called);
  EXPECT_EQ(transfer->Result().outcome, HttpOutcome::InProgress);
}

TEST_F(HttpClientTest, CancelledTransferNeverCompletes) {
  // Cancelled before any frame ran: the server may answer, the transfer stays unfinished.
  bool called = false;
  auto early = m_client.Send(HttpRequest("GET", m_server.Url("/echo")), [&](HttpTransfer&) { called = true; });
  early->Cancel();
  EXPECT_EQ(m_client.InFlight(), 0u);
  // Completing a later request to the same route runs the polls in which the cancelled one would
  // have been delivered.
  auto witness = SendAndWait(HttpRequest("GET", m_server.Url("/echo")));
  EXPECT_EQ(witness->Result().outcome, HttpOutcome::Success);
  EXPECT_FALSE(early->Done());
  EXPECT_FALSE(called);

  // Two transfers that complete in the same frame: the first one's callback cancels the second.
  HttpRequest broken("POST", m_server.Url("/form"));
  broken.AddFileFromPath("file", "/nonexistent/veloria/a.wav", "audio/wav");
  // Declared before the first Send because that callback captures it by reference, and assigned
  // before Poll can run the callback.
  std::shared_ptr<HttpTransfer> second;
  bool secondCalled = false;
  auto first = m_client.Send(broken, [&](HttpTransfer&) { second->Cancel(); });
  second = m_client.Send(broken, [&](HttpTransfer&) { secondCalled = true; });
  m_client.Poll();
  EXPECT_TRUE(first->Done());
  // The second had the same unreadable file and was due in this Poll, so it stays unfinished only
  // if cancellation is honoured between completions.
  EXPECT_FALSE(second->Done());
  EXPECT_TRUE(second->Cancelled());
  EXPECT_FALSE(secondCalled);
  EXPECT_EQ(m_client.InFlight(), 0u);
}

TEST_F(HttpClientTest, DestroyingTheClientCancelsWhatIsInFlight) {
  SilentPeer peer;
  std::shared_ptr<HttpTransfer> transfer;
  bool called = false;
  {
    HttpClient client;
    transfer = client.Send(HttpRequest("GET", peer.Url()), [&](HttpTransfer&) { called = true; });
    // Waits until the peer has the request, so the client is destroyed with a live connection and
    // not with one still being set up.
    ASSERT_TRUE(PollUntil(client, [&] { return peer.m_requestRead.load(); }));
  }
  // The test's shared pointer keeps the transfer alive after its client, so its final state can
  // still be read.
  EXPECT_TRUE(transfer->Cancelled());
  EXPECT_FALSE(transfer->Done());
  transfer->Cancel();  // harmless once the client is gone
  // No client is left to poll, so the connection must have been closed by the client's
  // destruction; this loop just gives the peer time to notice.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!peer.m_clientClosed && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(peer.m_clientClosed);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace veloria
