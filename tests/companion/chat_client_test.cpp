// The chat-completions client: the request body byte for byte, and the request routine against the companion
// test server (callback frames, failures, the error file, missing settings, the key kept out of everything).
#include <gtest/gtest.h>

#include <filesystem>

#include "companion/service_support.h"
#include "loopback.h"
#include "service_fixture.h"

using namespace veloria;
using companion_test::Lines;

namespace {

// The request body indents its fields by 13 spaces and its closing brace by 12. Naming the two
// widths keeps the expected strings below exact, since a single space more or less makes the
// comparison fail.
const std::string kPad13(13, ' ');
const std::string kPad12(12, ' ');

// One row of the layout test: the arguments for BuildChatCompleteJSON and the exact text it must
// return. The name is used just to label a failed row.
struct BodyCase {
  const char* name;
  GTPChatQueue lines;
  int maxTokens;
  float temperature;
  std::string model;
  std::string expected;
};

// Each body is checked twice: against the expected bytes, and by parsing it and comparing every
// message's content with the line it came from. The second check catches an expected string that
// was itself written with wrong escaping.
TEST(ChatBodyTest, LayoutEscapingAndUnicodeByteForByte) {
  const std::vector<BodyCase> cases = {
      {"two lines",
       Lines({{"system", "You are Mireth."}, {"user", "Hi!"}}),
       300, 1.1f, "gpt-3.5-turbo",
       "{\n" + kPad13 + "\"model\": \"gpt-3.5-turbo\",\n" + kPad13 +
           "\"messages\":[{\"role\": \"system\", \"content\": \"You are Mireth.\"},\n"
           "{\"role\": \"user\", \"content\": \"Hi!\"}],\n" +
           kPad13 + "\"temperature\": 1.1,\n" + kPad13 + "\"max_tokens\": 300\n" + kPad12 + "}"},
      {"escapes",
       Lines({{"user", "He said \"hi\" \\ a\nb\rc\td\be\ff\x01g\x1fh/"}}),
       50, 0.2f, "gpt-4",
       "{\n" + kPad13 + "\"model\": \"gpt-4\",\n" + kPad13 +
           "\"messages\":[{\"role\": \"user\", \"content\": "
           "\"He said \\\"hi\\\" \\\\ a\\nb\\rc\\td\\be\\ff\\u0001g\\u001Fh/\"}],\n" +
           kPad13 + "\"temperature\": 0.2,\n" + kPad13 + "\"max_tokens\": 50\n" + kPad12 + "}"},
      {"non-ASCII as UTF-8",
       Lines({{"user", "안녕하세요 こんにちは สวัสดีครับ 😀 café"}}),
       1, 1.3f, "m",
       "{\n" + kPad13 + "\"model\": \"m\",\n" + kPad13 +
           "\"messages\":[{\"role\": \"user\", \"content\": \"안녕하세요 こんにちは สวัสดีครับ 😀 café\"}],\n" + kPad13 +
           "\"temperature\": 1.3,\n" + kPad13 + "\"max_tokens\": 1\n" + kPad12 + "}"},
      {"empty queue", {}, 0, 1.0f, "m",
       "{\n" + kPad13 + "\"model\": \"m\",\n" + kPad13 + "\"messages\":[],\n" + kPad13 + "\"temperature\": 1,\n" +
           kPad13 + "\"max_tokens\": 0\n" + kPad12 + "}"},
      {"absent line left out",
       [] {
         // Builds a queue with a null entry between two real lines, which Lines is not used for
         // here. The expected text has one separator between a and b, so the null must leave
         // neither an empty element nor a second comma.
         GTPChatQueue q = Lines({{"system", "a"}});
         q.push_back(nullptr);
         q.push_back(std::make_shared<GTPChatLine>("user", "b"));
         return q;
       }(),
       7, 0.5f, "m",
       "{\n" + kPad13 + "\"model\": \"m\",\n" + kPad13 +
           "\"messages\":[{\"role\": \"system\", \"content\": \"a\"},\n{\"role\": \"user\", \"content\": \"b\"}],\n" +
           kPad13 + "\"temperature\": 0.5,\n" + kPad13 + "\"max_tokens\": 7\n" + kPad12 + "}"},
  };
  OpenAITextCompletionManager client;
  for (const BodyCase& c : cases) {
    const std::string body = client.BuildChatCompleteJSON(c.lines, c.maxTokens, c.temperature, c.model);
    EXPECT_EQ(body, c.expected) << c.name;
    // With the last argument false the parser returns a discarded value for bad input instead of
    // throwing, so the next check can name the failing row.
    const auto parsed = nlohmann::json::parse(body, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << c.name << ": a strict parser must accept the body";
    // Counts the messages written, not the queue positions. In the "absent line left out" row the
    // queue entry at index 2 is compared with message 1, because the null at index 1 is skipped.
    size_t message = 0;
    for (const auto& line : c.lines) {
      if (!line) continue;
      // This has to stop the test rather than just record a failure: parsed is const, and indexing
      // a const JSON array past its end is undefined.
      ASSERT_LT(message, parsed["messages"].size()) << c.name;
      EXPECT_EQ(parsed["messages"][message]["content"], line->_content) << c.name;
      ++message;
    }
  }
}

// The second line's content itself holds a comma followed by a line break. Escaping turns that
// break into a backslash and an n, so a comma before a real line break can come just from the
// joins between messages: three lines, two joins.
TEST(ChatBodyTest, ThreeLinesAreJoinedByExactlyTwoSeparators) {
  OpenAITextCompletionManager client;
  const std::string body = client.BuildChatCompleteJSON(
      Lines({{"system", "one, two"}, {"user", "line\nbreak,\nagain"}, {"assistant", "three"}}), 300, 1.1f, "m");
  // The slice runs from the messages field up to, but not including, its closing bracket. That
  // leaves out the comma and line break that end the model field and the messages field, which
  // would otherwise raise the count to four.
  const size_t from = body.find("\"messages\":[");
  const size_t to = body.find("],\n" + kPad13 + "\"temperature\"");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const std::string messages = body.substr(from, to - from);
  size_t separators = 0;
  for (size_t at = messages.find(",\n"); at != std::string::npos; at = messages.find(",\n", at + 1)) ++separators;
  EXPECT_EQ(separators, 2u) << messages;
}

// The number is written in general form with up to seven significant digits and no trailing zeros.
// 1234567 fits in seven digits and is written out, while 12345678 needs eight, so it is rounded
// and takes an exponent: 1.234568e+07. On the small side 0.0001 stays plain and 0.00001 becomes
// 1e-05.
TEST(ChatBodyTest, TemperatureInGeneralFormWithAtMostSevenDigits) {
  const std::vector<std::pair<float, const char*>> cases = {
      {1.1f, "1.1"},        {1.3f, "1.3"},         {0.2f, "0.2"},          {0.7f, "0.7"},
      {1e-05f, "1e-05"},    {0.0f, "0"},           {2.0f, "2"},            {-0.5f, "-0.5"},
      {0.123456789f, "0.1234568"}, {1234567.0f, "1234567"}, {12345678.0f, "1.234568e+07"}, {0.0001f, "0.0001"},
  };
  OpenAITextCompletionManager client;
  for (const auto& [value, text] : cases) {
    const std::string body = client.BuildChatCompleteJSON({}, 300, value, "m");
    // The search includes the line break before the field and the whole line after it, so the
    // number must end where expected: a body with 1.10000002 would not pass for 1.1.
    EXPECT_NE(body.find("\n" + kPad13 + "\"temperature\": " + text + ",\n" + kPad13 + "\"max_tokens\": 300\n"),
              std::string::npos)
        << text << " in\n" << body;
  }
}

class ChatClientTest : public companion_test::ServiceTest {
 public:
  // The question is the last message, which the echoing replier further down relies on.
  std::string Body(const std::string& question = "Hello") const {
    return chat->BuildChatCompleteJSON(Lines({{"system", "You are Mireth."}, {"user", question}}), 300, 1.1f,
                                       "gpt-3.5-turbo");
  }
  // Makes a fresh record for each call, because a request writes its outcome into the record under
  // "status" and, on failure, "msg". The two keys set here stand for the caller's own data, which
  // must survive that.
  std::shared_ptr<ZuDB> Record(const std::string& question = "Hello") {
    auto db = std::make_shared<ZuDB>();
    db->Set("question", question);
    db->Set("role", std::string("user"));
    return db;
  }
};

// Sends quotes, a backslash, control characters and several scripts in both directions, so that an
// encoding fault shows up in the request or in the reply.
TEST_F(ChatClientTest, ServerAcceptsTheBodyAndTheReplyReachesTheCallbackWithTheRecord) {
  server.SetChatReply("안녕! I'm fine 😀 \"quoted\"");
  const std::string question = "こんにちは \"Mireth\"\n\tสวัสดี \\ 😀";
  const std::string body = chat->BuildChatCompleteJSON(
      Lines({{"system", "You are Mireth."}, {"assistant", "Earlier answer"}, {"user", question}}), 150, 0.7f, "gpt-4");
  server.ExpectBody(test::CompanionService::Chat, body);
  auto db = Record(question);
  EXPECT_TRUE(chat->SpawnChatCompleteRequest(body, Collect(), db, server.Keys().openAI));
  ASSERT_TRUE(StepUntil([&] { return !deliveries.empty(); }));

  EXPECT_TRUE(server.Problems().empty()) << server.ProblemText();
  const auto requests = server.Requests(test::CompanionService::Chat);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(requests[0].Header("Authorization"), "Bearer " + server.Keys().openAI);
  // Index 2 is the user's line, after the system and assistant lines. Reading it from the server's
  // parsed JSON shows that the escaped text decodes back to the original question.
  EXPECT_EQ(requests[0].json["messages"][2]["content"], question);

  ASSERT_EQ(deliveries.size(), 1u);
  // This compares the shared pointers, so a copy of the record with equal contents would fail.
  EXPECT_EQ(deliveries[0].db, db) << "the caller's own record comes back";
  ASSERT_NE(deliveries[0].root, nullptr);
  EXPECT_EQ((*deliveries[0].root)["choices"][0]["message"]["content"], "안녕! I'm fine 😀 \"quoted\"");
  EXPECT_EQ(db->GetString("status"), "success");
  EXPECT_FALSE(db->ContainsKey("msg"));
  EXPECT_EQ(db->GetString("question"), question) << "the caller's keys stay";
  EXPECT_EQ(db->GetString("role"), "user");
}

// Pins down the frame of the callback. If the transfer ends in frame 10, a success is delivered in
// frame 11 and a failure in frame 10, and in neither case during the spawn call.
TEST_F(ChatClientTest, SuccessCallsBackOneFrameAfterTheReplyFailureInTheSameFrame) {
  for (bool succeed : {true, false}) {
    SCOPED_TRACE(succeed ? "success" : "failure");
    deliveries.clear();
    chat->SpawnChatCompleteRequest(Body(), Collect(), Record(), succeed ? server.Keys().openAI : "sk-wrong");
    EXPECT_TRUE(deliveries.empty()) << "never inside the spawn call";
    ASSERT_TRUE(StepUntilTransfersDone());
    // Must be read before the next Step, which advances the clock and would shift the frame that
    // both branches compare with.
    const int64_t replyFrame = world.clock().frameCount;
    if (succeed) {
      EXPECT_TRUE(deliveries.empty()) << "a success waits one frame";
      Step();
      ASSERT_EQ(deliveries.size(), 1u);
      EXPECT_EQ(deliveries[0].frame, replyFrame + 1);
      EXPECT_NE(deliveries[0].root, nullptr);
    } else {
      ASSERT_EQ(deliveries.size(), 1u);
      EXPECT_EQ(deliveries[0].frame, replyFrame);
      EXPECT_EQ(deliveries[0].root, nullptr);
    }
    // Two further frames give a repeated callback the chance to appear before the count is
    // checked.
    Step();
    Step();
    EXPECT_EQ(deliveries.size(), 1u) << "exactly one callback per request";
  }
}

TEST_F(ChatClientTest, RefusedKeyGivesTheStatusLineAndTheServersBodyInTheErrorFile) {
  const std::string wrongKey = "sk-wrong-key-0123456789";
  auto db = Record();
  chat->SpawnChatCompleteRequest(Body(), Collect(), db, wrongKey);
  ASSERT_TRUE(StepUntil([&] { return !deliveries.empty(); }));
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].root, nullptr);
  EXPECT_EQ(db->GetString("status"), "failed");
  EXPECT_EQ(db->GetString("msg"), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(db->GetString("question"), "Hello");
  EXPECT_TRUE(LogContains("HTTP/1.1 401 Unauthorized"));

  const auto file = ReadFile(OpenAITextCompletionManager::kErrorFileName);
  ASSERT_TRUE(file.has_value());
  const auto error = nlohmann::json::parse(*file, nullptr, false);
  ASSERT_FALSE(error.is_discarded()) << *file;
  EXPECT_EQ(error["error"]["code"], "invalid_api_key");

  // The key is long and distinctive, so finding it in the record, the error file or a log line can
  // only mean that it was copied there.
  EXPECT_EQ(db->ToString().find(wrongKey), std::string::npos);
  EXPECT_EQ(file->find(wrongKey), std::string::npos);
  for (const LogEntry& e : log) EXPECT_EQ(e.text.find(wrongKey), std::string::npos) << e.text;
}

TEST_F(ChatClientTest, KeyEchoedByTheServiceNeverReachesTheErrorFile) {
  const std::string key = server.Keys().openAI;
  server.QueueReply(test::CompanionService::Chat,
                    {401, "{\"error\":{\"message\":\"key " + key + " was revoked\"}}", "", {}});
  chat->SpawnChatCompleteRequest(Body(), Collect(), Record(), key);
  ASSERT_TRUE(StepUntil([&] { return !deliveries.empty(); }));
  const auto file = ReadFile(OpenAITextCompletionManager::kErrorFileName);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(*file, "{\"error\":{\"message\":\"key [key removed] was revoked\"}}");
  // The file is its owner's only: a reply may quote what was sent.
  const auto perms = std::filesystem::status(OpenAITextCompletionManager::kErrorFileName).permissions();
  // Masks out the owner's bits and requires every read, write and execute bit of group and others
  // to be clear.
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);

  // A key beyond ASCII echoed JSON-escaped, as servers that write ASCII-only JSON do, in either case of hex and
  // with the slash escaped or not.
  const std::string wide = "sk-\xC3\xA9t\xC3\xA9-\xF0\x9F\x94\x91/key";  // "sk-été-🔑/key"
  // The first form has lower-case hex and a plain slash, the second upper-case hex and an escaped
  // slash, the third is the raw UTF-8. The key emoji lies beyond the 16-bit range, so JSON escapes
  // it as two units, d83d and dd11, and the removal has to match both as one character.
  for (const std::string& echoed : {std::string("sk-\\u00e9t\\u00e9-\\ud83d\\udd11/key"),
                                    std::string("sk-\\u00E9t\\u00E9-\\uD83D\\uDD11\\/key"), wide}) {
    SCOPED_TRACE(echoed);
    EXPECT_EQ(::companion::WithoutSecret("{\"error\":\"bad key " + echoed + "\"}", wide), "{\"error\":\"bad key [key removed]\"}");
  }
}

// One way for a request to fail. The arrange step runs just before the spawn and changes the
// server's next reply or the client's settings; the rest is what the record and the error file
// must hold afterwards.
struct FailureCase {
  const char* name;
  std::function<void(ChatClientTest&)> arrange;
  std::string msg;          // exact, or a part of it when partialMsg
  bool partialMsg;
  std::string fileContent;  // what last_error_returned.json holds
};

TEST_F(ChatClientTest, FailuresReportThroughTheRecordAndReplaceTheErrorFile) {
  // Lives until the end of the test, so the port stays taken while the last case connects to it.
  test::RawSocket closed;  // bound, never listening: connections are refused
  // The refused connection has to stay last: it changes chat_base_url and the loop does not set it
  // back, so a case placed after it would never reach the test server. The middle case shows that
  // a 200 status still counts as a failure when the body cannot be parsed.
  const std::vector<FailureCase> cases = {
      {"server error",
       [](ChatClientTest& t) {
         t.server.QueueReply(test::CompanionService::Chat, {500, "{\"error\":\"boom\"}", "", {}});
       },
       "HTTP/1.1 500 Internal Server Error", false, "{\"error\":\"boom\"}"},
      {"reply not JSON",
       [](ChatClientTest& t) {
         t.server.QueueReply(test::CompanionService::Chat, {200, "<html>gateway</html>", "text/html", {}});
       },
       "the reply is not JSON", false, "<html>gateway</html>"},
      {"connection refused",
       [&](ChatClientTest& t) { t.settings.Set("chat_base_url", "http://127.0.0.1:" + std::to_string(closed.Port())); },
       "Couldn't connect", true, ""},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the request starts. With a refused connection there is no reply to save, and the expected
    // empty content proves that "stale" was cleared.
    std::ofstream(OpenAITextCompletionManager::kErrorFileName) << "stale";
    deliveries.clear();
    c.arrange(*this);
    auto db = Record();
    chat->SpawnChatCompleteRequest(Body(), Collect(), db, server.Keys().openAI);
    ASSERT_TRUE(StepUntil([&] { return !deliveries.empty(); }));
    EXPECT_EQ(deliveries[0].root, nullptr);
    EXPECT_EQ(db->GetString("status"), "failed");
    const std::string msg = db->GetString("msg").value_or("");
    if (c.partialMsg) {
      EXPECT_NE(msg.find(c.msg), std::string::npos) << msg;
    } else {
      EXPECT_EQ(msg, c.msg);
    }
    // ReadFile returns an optional, and an empty optional does not equal an empty string. The
    // refused connection must therefore leave an empty file, not a missing one.
    EXPECT_EQ(ReadFile(OpenAITextCompletionManager::kErrorFileName), c.fileContent);
  }
}

// Each client's spawn with a record, reporting back whether its callback ran and whether it got a result.
struct Spawner {
  const char* name;
  // The settings key of the client's base address. The test also derives the environment
  // variable's name from it.
  const char* setting;
  // The clients deliver different result types, so each lambda reduces its own to whether the
  // pointer was set, which lets one loop check all four.
  std::function<void(ChatClientTest&, std::shared_ptr<ZuDB>, std::function<void(bool)>)> spawn;
};

TEST_F(ChatClientTest, UnsetOrBadAddressFailsInTheNextFrameWithoutSending) {
  const std::vector<Spawner> clients = {
      {"chat", "chat_base_url",
       [](ChatClientTest& t, std::shared_ptr<ZuDB> db, std::function<void(bool)> done) {
         t.chat->SpawnChatCompleteRequest(t.Body(), [done](auto, auto root) { done(root != nullptr); }, db, "k");
       }},
      {"transcription", "stt_base_url",
       [](ChatClientTest& t, std::shared_ptr<ZuDB> db, std::function<void(bool)> done) {
         t.stt->SpawnSpeechToTextRequest("p", [done](auto, auto root) { done(root != nullptr); }, db, "k", {1, 2});
       }},
      {"elevenlabs", "elevenlabs_base_url",
       [](ChatClientTest& t, std::shared_ptr<ZuDB> db, std::function<void(bool)> done) {
         t.elevenLabs->SpawnTTSRequest("{}", [done](auto, auto clip) { done(clip != nullptr); }, db, "k", "voice");
       }},
      {"google", "google_tts_base_url",
       [](ChatClientTest& t, std::shared_ptr<ZuDB> db, std::function<void(bool)> done) {
         t.google->SpawnTTSRequest("{}", [done](auto, auto wav) { done(wav != nullptr); }, db, "k");
       }},
  };
  // Each address is paired with the beginning of the message it must cause; the rest of the
  // message depends on the client.
  const std::vector<std::pair<std::string, std::string>> addresses = {
      {"", "no base address set (VELORIA_"},
      {"ftp://127.0.0.1", "bad base address in VELORIA_"},
  };
  for (const Spawner& client : clients) {
    for (const auto& [address, reason] : addresses) {
      SCOPED_TRACE(std::string(client.name) + " with \"" + address + "\"");
      settings.Set(client.setting, address);
      auto db = Record();
      int calls = 0;
      // Starts as true so that the check below passes only if the callback ran and reported no
      // result.
      bool gotResult = true;
      client.spawn(*this, db, [&](bool result) {
        ++calls;
        gotResult = result;
      });
      EXPECT_EQ(calls, 0) << "never inside the spawn call";
      Step();
      EXPECT_EQ(calls, 1);
      EXPECT_FALSE(gotResult);
      EXPECT_EQ(db->GetString("status"), "failed");
      const std::string msg = db->GetString("msg").value_or("");
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix.
      EXPECT_EQ(msg.rfind(reason, 0), 0u) << msg;
      if (address.empty()) {
        // For example, chat_base_url must be reported as VELORIA_CHAT_BASE_URL. The cast in the
        // loop is needed because toupper is undefined for negative char values.
        std::string environment = client.setting;
        for (char& ch : environment) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(msg, "no base address set (VELORIA_" + environment + ")");
      }
      // Puts the working address back. The last part of the test needs it, or the chat client
      // could fail for its address rather than for the absent HTTP client.
      settings.Set(client.setting, server.BaseUrl());
    }
  }
  world.Services().http = nullptr;
  auto db = Record();
  chat->SpawnChatCompleteRequest(Body(), Collect(), db, server.Keys().openAI);
  Step();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(db->GetString("msg"), "no HTTP client is running");
  // Covers the whole test: four clients with two addresses each, and the spawn without an HTTP
  // client, nine requests of which none may reach the server.
  EXPECT_EQ(server.RequestCount(), 0u);
}

// The key is sent in the Authorization header line, where a line break would end that line and
// start another header. The request must fail before anything is sent, and the message describes
// the problem without quoting the key.
TEST_F(ChatClientTest, KeyWithALineBreakIsNotSent) {
  auto db = Record();
  chat->SpawnChatCompleteRequest(Body(), Collect(), db, "sk-abc\r\nX-Injected: 1");
  ASSERT_TRUE(StepUntil([&] { return !deliveries.empty(); }));
  EXPECT_EQ(db->GetString("status"), "failed");
  EXPECT_EQ(db->GetString("msg"), "the key holds a line break or another control character");
  EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(ChatClientTest, RequestsInFlightTogetherEachGetTheirOwnReplyAndRecord) {
  // Answers with the last message's text, so each reply can be traced to the request that caused
  // it.
  server.SetChatReplier([](const test::CompanionRequest& r) {
    return "echo: " + r.json["messages"].back()["content"].get<std::string>();
  });
  const std::vector<std::string> questions = {"first", "second", "third"};
  // All three are spawned before any frame is stepped, so they are in flight at the same time.
  for (const std::string& q : questions) chat->SpawnChatCompleteRequest(Body(q), Collect(), Record(q), server.Keys().openAI);
  ASSERT_TRUE(StepUntil([&] { return deliveries.size() == questions.size(); }));
  for (const companion_test::Delivery& d : deliveries) {
    ASSERT_NE(d.root, nullptr);
    // Replies may arrive in any order, so each is matched with the question in its own record and
    // not with its position in the list.
    EXPECT_EQ((*d.root)["choices"][0]["message"]["content"], "echo: " + *d.db->GetString("question"));
    EXPECT_EQ(d.db->GetString("status"), "success");
  }
  EXPECT_TRUE(server.Problems().empty()) << server.ProblemText();
}

TEST_F(ChatClientTest, DestroyedOrDeactivatedClientEndsWithoutCallingBack) {
  // Holding the replies keeps each request open while its client goes away; otherwise it might
  // finish first and the test would prove nothing.
  server.HoldReplies(true);
  for (bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
    SceneObject& holder = world.CreateObject("Holder");
    auto& client = holder.AddComponent<OpenAITextCompletionManager>();
    // The server's count keeps growing across both passes, so the wait compares with the count at
    // the start of the pass instead of with zero.
    const size_t before = server.RequestCount();
    client.SpawnChatCompleteRequest(Body(), Collect(), Record(), server.Keys().openAI);
    ASSERT_TRUE(StepUntil([&] { return server.RequestCount() > before; })) << "the transfer moves only in frames";
    if (destroy)
      Destroy(&holder);
    else
      holder.SetActive(false);
    Step();
    EXPECT_EQ(http.Client().InFlight(), 0u) << "the request is released";
  }
  // Lets the held replies go and runs a few more frames, so that a callback still tied to a client
  // that has gone would show up in deliveries.
  server.HoldReplies(false);
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_TRUE(deliveries.empty());
}

}  // namespace
