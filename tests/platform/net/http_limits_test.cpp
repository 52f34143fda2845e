// The HTTP client's guards against peers that take too long, loop, redirect elsewhere or drop kept-alive
// connections: the per-request time limit, the redirect limit, redirects of requests with a body kept to their
// origin, and requests not safe to repeat sent once.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/net/http.h"
#include "tests/platform/net/loopback.h"

namespace veloria {
namespace {

using test::LoopbackServer;
using test::PollUntil;
using test::RawServer;

// Drives an HttpClient against loopback servers that stall, loop, redirect or drop connections,
// and checks the outcome, the error text and, where sending matters, how many requests reached the
// server. The tests configure a peer, build a request and pass it to SendAndWait, which sends it
// and polls the client on the test's own thread until the transfer is done. The servers answer
// from threads of their own, so what handlers and tests share is atomic or held under a mutex.
// Routes are registered before a server starts, and its URL is asked for only afterwards, when the
// port is known.
std::shared_ptr<HttpTransfer> SendAndWait(HttpClient& client, HttpRequest request) {
  auto transfer = client.Send(std::move(request));
  // PollUntil gives up after 20 s by default. EXPECT records that and still lets the function
  // return the transfer, which ASSERT could not do in a function with a return value.
  EXPECT_TRUE(PollUntil(client, [&] { return transfer->Done(); }));
  return transfer;
}

// ---- Time limit ----

TEST(HttpTimeLimit, ARequestPastItsLimitFailsAndNamesIt) {
  // The two POST rows differ only in their limit, so a message with a fixed number of seconds
  // would fail one of them.
  const struct {
    const char* method;
    int seconds;
  } cases[] = {{"GET", 1}, {"POST", 1}, {"POST", 2}};
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.method) + " " + std::to_string(row.seconds) + " s");
    // Declared before the server because the handler writes to it by reference: the server is
    // destroyed first, and its destructor joins the handler's thread.
    std::atomic<bool> requestRead{false};
    // Accepts, reads the request and never answers.
    RawServer silent([&](int fd) {
      if (!test::ReadRequestHead(fd)) return;
      requestRead = true;
      // Reads on (the rest of the body) until the client lets go, at most 10 s between reads.
      char buffer[4096];
      pollfd watch{fd, POLLIN, 0};
      // The server's destructor joins this thread, so the loop must end by itself: recv returns 0
      // once the client closes, and poll returns 0 after 10 s of silence. Returning sooner would
      // close the socket, and the client would see a lost connection instead of a timeout.
      while (::poll(&watch, 1, 10000) > 0 && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
      }
    });
    HttpClient client;
    HttpRequest request(row.method, silent.Url("/never"));
    if (std::string(row.method) == "POST") request.SetBody("{\"question\":1}", "application/json");
    request.timeoutSeconds = row.seconds;
    auto transfer = SendAndWait(client, std::move(request));
    // Shows that the limit struck while waiting for the answer, not while connecting.
    EXPECT_TRUE(requestRead);
    const HttpResult& result = transfer->Result();
    EXPECT_EQ(result.outcome, HttpOutcome::ConnectionError);
    EXPECT_EQ(result.error, "Request timed out after " + std::to_string(row.seconds) + " s");
    EXPECT_EQ(client.InFlight(), 0u);
  }
}

TEST(HttpTimeLimit, ARequestWithinItsLimitSucceeds) {
  LoopbackServer server;
  server.server.Post("/quick", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.body, "text/plain");
  });
  server.Start();
  HttpClient client;
  HttpRequest request("POST", server.Url("/quick"));
  request.SetBody("in time", "text/plain");
  // Longer than the 20 s SendAndWait polls for, so a stuck request shows up there first.
  request.timeoutSeconds = 30;
  auto transfer = SendAndWait(client, std::move(request));
  EXPECT_EQ(transfer->Result().outcome, HttpOutcome::Success) << transfer->Result().error;
  EXPECT_EQ(transfer->Result().Text(), "in time");
}

// ---- Redirect limit ----

// /hop/N redirects to /hop/N-1; /hop/0 answers. /loop redirects to itself.
class RedirectServer {
 public:
  RedirectServer() {
    m_server.server.Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      // Counts redirects as well as the final answer: /hop/5 is hit for 5, 4, 3, 2, 1 and 0, which
      // makes 6.
      ++hits;
      const int left = std::stoi(req.matches[1].str());
      if (left == 0)
        res.set_content("arrived", "text/plain");
      else
        res.set_redirect("/hop/" + std::to_string(left - 1), 302);
    });
    m_server.server.Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_redirect("/loop", 302);
    });
    m_server.Start();
  }
  std::string Url(std::string_view path) const { return m_server.Url(path); }
  std::atomic<int> hits{0};

 private:
  // Declared after hits so that it is destroyed first; its destructor joins the server thread
  // whose handlers increment the counter.
  LoopbackServer m_server;
};

TEST(HttpRedirectLimit, ChainsUpToTheLimitArriveAndLongerOnesFailNamingIt) {
  const struct {
    const char* what;
    std::optional<int> limit;  // nullopt: the client's default
    std::string path;
    bool arrives;
    // The first request plus one for each redirect followed. A chain that is too long stops at
    // limit + 1: the loop with a limit of 2 is hit 3 times, and the third redirect is not
    // followed.
    int hits;
  } cases[] = {
      {"five redirects by default", std::nullopt, "/hop/5", true, 6},
      {"six redirects by default", std::nullopt, "/hop/6", false, 6},
      {"a loop by default", std::nullopt, "/loop", false, 6},
      {"a loop with a limit of 2", 2, "/loop", false, 3},
      {"no redirect allowed", 0, "/hop/1", false, 1},
      {"no redirect needed", 0, "/hop/0", true, 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    RedirectServer server;
    HttpClient client;
    EXPECT_EQ(client.MaxRedirects(), 5);
    // Tests whether a limit is present, not its value, so a limit of 0 is set too.
    if (row.limit) client.SetMaxRedirects(*row.limit);
    auto transfer = SendAndWait(client, HttpRequest("GET", server.Url(row.path)));
    const HttpResult& result = transfer->Result();
    const int limit = row.limit.value_or(5);
    if (row.arrives) {
      EXPECT_EQ(result.outcome, HttpOutcome::Success) << result.error;
      EXPECT_EQ(result.Text(), "arrived");
    } else {
      EXPECT_EQ(result.outcome, HttpOutcome::ConnectionError);
      EXPECT_EQ(result.error, "Too many redirects (the limit is " + std::to_string(limit) + ")");
    }
    EXPECT_EQ(server.hits, row.hits);
  }
}

// ---- Redirects of requests with a body ----

// Two servers on different ports. The first answers /moved with the redirect the test asks for; both count what
// reaches their /target.
class TwoOrigins {
 public:
  // The location is a function, called for each request to /moved, because the ports it puts in
  // the URL do not exist until both servers have started.
  TwoOrigins(int status, std::function<std::string(const TwoOrigins&)> location) {
    // Makes a handler bound to one server's counter by reference, so one body serves both servers
    // and all three methods.
    auto target = [](std::atomic<int>& hits) {
      return [&hits](const httplib::Request& req, httplib::Response& res) {
        ++hits;
        res.set_content(req.method + " " + req.body, "text/plain");
      };
    };
    for (LoopbackServer* server : {&first, &second}) {
      std::atomic<int>& hits = server == &first ? firstHits : secondHits;
      // Registered for each method because a redirect may turn a POST into a GET; either way the
      // arrival has to be counted.
      server->server.Get("/target", target(hits));
      server->server.Post("/target", target(hits));
      server->server.Put("/target", target(hits));
    }
    // Copies status and location, since the handler runs after the constructor's parameters are
    // gone.
    auto moved = [this, status, location](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      res.set_header("Location", location(*this));
    };
    first.server.Get("/moved", moved);
    first.server.Post("/moved", moved);
    first.server.Put("/moved", moved);
    first.Start();
    second.Start();
  }
  LoopbackServer first;
  LoopbackServer second;
  std::atomic<int> firstHits{0};
  std::atomic<int> secondHits{0};
};

TEST(HttpRedirectOrigin, ARequestWithABodyFollowsRedirectsOnlyWithinItsOrigin) {
  using Location = std::function<std::string(const TwoOrigins&)>;
  const Location otherPort = [](const TwoOrigins& o) { return o.second.Url("/target"); };
  const Location samePort = [](const TwoOrigins& o) { return o.first.Url("/target"); };
  const Location relative = [](const TwoOrigins&) { return std::string("/target"); };
  // Names the first server's own port under another host name: the host text alone makes it a
  // different origin.
  const Location otherHost = [](const TwoOrigins& o) {
    return "http://localhost:" + std::to_string(o.first.Port()) + "/target";
  };
  // Same host and port, so only the scheme differs. The refusal message expected below also shows
  // that the client gave up on the redirect itself and not on a failed TLS handshake.
  const Location otherScheme = [](const TwoOrigins& o) {
    return "https://127.0.0.1:" + std::to_string(o.first.Port()) + "/target";
  };
  const struct {
    const char* what;
    const char* method;
    int status;
    Location location;
    bool followed;
    // Only a prefix, because the port is not known when the table is built; the test appends the
    // first server's port.
    std::string refusedTo;  // the origin the message names when refused ("" for the second server's)
  } cases[] = {
      {"POST 307 to another port", "POST", 307, otherPort, false, ""},
      {"POST 308 to another port", "POST", 308, otherPort, false, ""},
      {"POST 302 to another port", "POST", 302, otherPort, false, ""},
      {"POST 303 to another port", "POST", 303, otherPort, false, ""},
      {"PUT 307 to another port", "PUT", 307, otherPort, false, ""},
      {"POST 307 to another host", "POST", 307, otherHost, false, "http://localhost:"},
      {"POST 307 to another scheme", "POST", 307, otherScheme, false, "https://127.0.0.1:"},
      {"POST 307 to the same origin", "POST", 307, samePort, true, ""},
      {"POST 308 to a relative path", "POST", 308, relative, true, ""},
      {"GET 302 to another port", "GET", 302, otherPort, true, ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    TwoOrigins origins(row.status, row.location);
    HttpClient client;
    HttpRequest request(row.method, origins.first.Url("/moved"));
    if (std::string(row.method) != "GET") request.SetBody("the whole conversation", "text/plain");
    auto transfer = SendAndWait(client, std::move(request));
    const HttpResult& result = transfer->Result();
    // A relative location holds no port, so it counts as the first server's.
    const bool toSecond = row.location(origins).find(std::to_string(origins.second.Port())) != std::string::npos;
    if (row.followed) {
      EXPECT_EQ(result.outcome, HttpOutcome::Success) << result.error;
      EXPECT_EQ((toSecond ? origins.secondHits : origins.firstHits).load(), 1);
    } else {
      EXPECT_EQ(result.outcome, HttpOutcome::ConnectionError);
      const std::string to = row.refusedTo.empty() ? "http://127.0.0.1:" + std::to_string(origins.second.Port())
                                                   : row.refusedTo + std::to_string(origins.first.Port());
      EXPECT_EQ(result.error, std::string("Redirect of a ") + row.method + " request from http://127.0.0.1:" +
                                  std::to_string(origins.first.Port()) + " to another scheme, host or port (" + to +
                                  ") refused");
      // The redirect's own status stays readable although the outcome is a connection error.
      EXPECT_EQ(result.responseCode, row.status);
      // Requests to /moved are not counted, so zero on both servers means that nothing was sent on
      // to a /target.
      EXPECT_EQ(origins.firstHits, 0);
      EXPECT_EQ(origins.secondHits, 0);
    }
  }
}

// ---- Requests not safe to repeat go out once ----

// Reads one whole request (head and a Content-Length body); nullopt when the peer closed first.
std::optional<std::string> ReadRequest(int fd) {
  std::string data;
  char buffer[4096];
  size_t headEnd = std::string::npos;
  size_t wanted = 0;
  // Reads until the blank line is found, then until the body is complete. With headEnd at 96 and a
  // length of 14, wanted becomes 96 + 4 + 14 = 114 bytes.
  while (headEnd == std::string::npos || data.size() < wanted) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return std::nullopt;
    data.append(buffer, size_t(n));
    // The first test keeps the head from being parsed again while the rest of the body arrives.
    if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
      size_t length = 0;
      const size_t at = data.find("Content-Length: ");
      // 16 is the length of the searched text, and stoul stops at the line's end. A match beyond
      // headEnd belongs to the body and is ignored; without the header the length stays 0 and the
      // request ends at the blank line.
      if (at != std::string::npos && at < headEnd) length = std::stoul(data.substr(at + 16));
      wanted = headEnd + 4 + length;
    }
  }
  return data;
}

// A keep-alive server whose first connection answers its first request and then, like a server whose idle
// timer ran out just as the next request came in, reads the next request and closes without answering. Every
// other connection answers each request. It counts the requests received for each body.
class DroppingServer {
 public:
  DroppingServer() {
    ::listen(m_socket.Fd(), 8);
    // Started in the constructor's body, when the mutex and the list declared after m_thread
    // already exist.
    m_thread = std::thread([this] {
      // Connections are served one at a time: the next accept waits until the current connection's
      // loop has ended.
      for (int connection = 0;; ++connection) {
        const int fd = ::accept(m_socket.Fd(), nullptr, nullptr);
        // The destructor's shutdown makes accept fail, which ends the thread so that join can
        // return.
        if (fd < 0) return;
        for (int request = 0;; ++request) {
          const std::optional<std::string> text = ReadRequest(fd);
          if (!text) break;
          // Counted before the drop is decided and before any answer, so a dropped request counts
          // too, and the count is in place by the time the client has its reply.
          Count(text->substr(text->find("\r\n\r\n") + 4));
          // Connection 0 answers request 0 and drops request 1. If the client sent that one again
          // on connection 1, its body would be counted twice.
          if (connection == 0 && request == 1) break;  // dropped: read but never answered
          // The length matches the 8 letters of the body, so the client knows where the reply ends
          // without the connection closing.
          test::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 8\r\n\r\nanswered");
        }
        ::close(fd);
      }
    });
  }
  ~DroppingServer() {
    ::shutdown(m_socket.Fd(), SHUT_RDWR);
    m_thread.join();
  }
  std::string Url() const { return m_socket.Url("/ask"); }
  int Received(const std::string& body) const {
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const std::string& b : m_bodies) count += b == body;
    return count;
  }

 private:
  void Count(std::string body) {
    std::lock_guard lock(m_mutex);
    m_bodies.push_back(std::move(body));
  }
  test::RawSocket m_socket;
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_bodies;
};

TEST(HttpSentOnce, AQuestionAfterADroppedKeptAliveConnectionIsSentOnce) {
  for (const char* method : {"POST", "PATCH"}) {
    SCOPED_TRACE(method);
    DroppingServer server;
    HttpClient client;
    // Both questions go through one client, so the second may find the first one's connection
    // still open, which is the one the server drops.
    for (const char* question : {"first question", "second question"}) {
      HttpRequest request(method, server.Url());
      request.SetBody(question, "text/plain");
      auto transfer = SendAndWait(client, std::move(request));
      EXPECT_EQ(server.Received(question), 1) << question;
      // Answered on a connection of its own, or a clear failure: never a silent second sending.
      if (transfer->Result().outcome == HttpOutcome::Success)
        EXPECT_EQ(transfer->Result().Text(), "answered");
      else
        EXPECT_FALSE(transfer->Result().error.empty());
    }
  }
}

// The counterpart of the test above: a client that opened a new connection for every request would
// pass that one but fail here.
TEST(HttpSentOnce, RequestsSafeToRepeatStillShareAConnection) {
  std::mutex mutex;
  // Each open connection has its own source port, so three requests over one connection leave a
  // single entry.
  std::set<int> clientPorts;  // one per connection the client opened
  LoopbackServer server;
  // cpp-httplib closes a kept-alive connection after this many requests; 100 is far above the
  // three sent here, so the server does not force a new connection.
  server.server.set_keep_alive_max_count(100);
  server.server.Get("/get", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    clientPorts.insert(req.remote_port);
    res.set_content("ok", "text/plain");
  });
  server.Start();
  HttpClient client;
  for (int i = 0; i < 3; ++i) {
    auto transfer = SendAndWait(client, HttpRequest("GET", server.Url("/get")));
    EXPECT_EQ(transfer->Result().outcome, HttpOutcome::Success) << transfer->Result().error;
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(clientPorts.size(), 1u);
}

}  // namespace
}  // namespace veloria
