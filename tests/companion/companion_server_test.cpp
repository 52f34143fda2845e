// The companion test server's own checks: requests that differ from what the clients must send are answered 400
// and recorded with the reason, so the client and end-to-end tests built on it can trust a clean report.
#include <gtest/gtest.h>

#include "tests/e2e/companion_server.h"

using veloria::test::CompanionServer;
using veloria::test::CompanionService;

namespace {

// Posts hand-written requests over real HTTP to a companion test server and compares two things:
// the HTTP answer the client gets and the problems the server recorded for that request. Each test
// starts its own server, so recorded requests and problems begin empty. ChatBody supplies the chat
// layout the server accepts, and the refusal tables depart from it or from the required headers
// and form fields. Accepted requests are checked beside the refused ones, which shows that the
// refusals come from the departures and not from the rest of the request.
const std::string kPad13(13, ' ');

// Both arguments are pasted in as raw text. That lets a caller choose escapes and separators
// inside the messages, and send a temperature such as 1.10000002 digit for digit, which formatting
// a number might change. The closing brace is indented by 12 blanks, one fewer than the members,
// and this belongs to the layout the server compares.
std::string ChatBody(const std::string& messages, const std::string& temperature = "1.1") {
  return "{\n" + kPad13 + "\"model\": \"gpt-4\",\n" + kPad13 + "\"messages\":[" + messages + "],\n" + kPad13 +
         "\"temperature\": " + temperature + ",\n" + kPad13 + "\"max_tokens\": 300\n" + std::string(12, ' ') + "}";
}

// One refused request. The name only labels failures, while the problem text is searched for in
// the first problem recorded, so a row must name the reason the server reports first.
struct BadRequest {
  const char* name;
  std::string path;
  httplib::Headers headers;
  std::string body;
  std::string problem;  // a part of the recorded problem
};

TEST(CompanionServerTest, FlagsEveryDepartureFromWhatTheClientsMustSend) {
  CompanionServer server;
  // The key comes from the server itself, because a wrong key is answered 401 and would hide the
  // 400 these rows look for.
  const httplib::Headers chatHeaders = {{"Authorization", "Bearer " + server.Keys().openAI}};
  const std::string goodMessage = "{\"role\": \"user\", \"content\": \"hi\"}";
  const std::vector<BadRequest> cases = {
      {"a blank too many", "/v1/chat/completions", chatHeaders,
       ChatBody("{\"role\":  \"user\", \"content\": \"hi\"}"), "fixed layout"},
      {"slash escaped", "/v1/chat/completions", chatHeaders, ChatBody("{\"role\": \"user\", \"content\": \"a\\/b\"}"),
       "fixed layout"},
      {"unicode escape for a plain letter", "/v1/chat/completions", chatHeaders,
       ChatBody("{\"role\": \"user\", \"content\": \"\\u0041\"}"), "fixed layout"},
      {"messages joined without a line feed", "/v1/chat/completions", chatHeaders,
       ChatBody(goodMessage + "," + goodMessage), "fixed layout"},
      {"temperature with float noise", "/v1/chat/completions", chatHeaders, ChatBody(goodMessage, "1.10000002"),
       "fixed layout"},
      {"not JSON", "/v1/chat/completions", chatHeaders, "{\"model\": ", "not valid JSON"},
      {"extra member", "/v1/chat/completions", chatHeaders,
       "{\"model\": \"m\", \"messages\": [], \"temperature\": 1, \"max_tokens\": 1, \"n\": 2}", "exactly the members"},
      {"no Authorization", "/v1/chat/completions", {}, ChatBody(goodMessage), "Authorization must be sent once"},
      {"another service's key", "/v1/chat/completions",
       {{"Authorization", "Bearer " + server.Keys().openAI}, {"xi-api-key", "x"}}, ChatBody(goodMessage),
       "belongs to another service"},
      {"ElevenLabs without accept", "/v1/text-to-speech/v", {{"xi-api-key", server.Keys().elevenLabs}},
       "{\n       \n            \"text\": \"a\",\n       \"voice_settings\": {\n    \"stability\": 0.5,\n"
       "    \"similarity_boost\": 0.75\n  }\n\n    }",
       "header accept"},
      {"Google members out of order", "/v1/text:synthesize", {{"x-goog-api-key", server.Keys().google}},
       "{\n        \"voice\": {\n            \"languageCode\": \"en-US\",\n            \"name\": \"n\"\n        },\n"
       "        \"input\": {\n            \"text\": \"a\"\n        },\n        \"audioConfig\": {\n"
       "            \"audioEncoding\": \"LINEAR16\",\n            \"pitch\": 0,\n            \"effectsProfileId\": [\n"
       "                  \"small-bluetooth-speaker-class-device\"\n                ],\n"
       "            \"sampleRateHertz\": 24000,\n            \"speakingRate\": 1\n        }\n    }",
       "fixed layout"},
  };
  httplib::Client client(server.BaseUrl());
  for (const BadRequest& c : cases) {
    // Taken before the post so that the count can be seen to grow by exactly one. This proves that
    // a refused request is recorded too, and that the last entry read below belongs to this row.
    const size_t before = server.RequestCount();
    auto result = client.Post(c.path, c.headers, c.body, "application/json");
    // The result is false when no response arrived, so the test has to stop here before
    // dereferencing it.
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->status, 400) << c.name;
    ASSERT_EQ(server.RequestCount(), before + 1) << c.name;
    // A copy, so the list stays valid after the statement that fetched it.
    const auto problems = server.Requests().back().problems;
    ASSERT_FALSE(problems.empty()) << c.name;
    EXPECT_NE(problems.front().find(c.problem), std::string::npos) << c.name << ": " << problems.front();
    EXPECT_NE(result->body.find("companion test server"), std::string::npos) << c.name;
  }
}

TEST(CompanionServerTest, AcceptsTheExactLayoutAndAnswersLikeTheService) {
  CompanionServer server;
  server.SetChatReply("Hi!");
  httplib::Client client(server.BaseUrl());
  const std::string body = ChatBody("{\"role\": \"user\", \"content\": \"a \\\"q\\\" \\u001F 😀\"},\n"
                                    "{\"role\": \"assistant\", \"content\": \"b\"}");
  auto result = client.Post("/v1/chat/completions", {{"Authorization", "Bearer " + server.Keys().openAI}}, body,
                            "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_TRUE(server.Problems().empty()) << server.ProblemText();
  const auto reply = nlohmann::json::parse(result->body);
  EXPECT_EQ(reply["choices"][0]["message"]["role"], "assistant");
  EXPECT_EQ(reply["choices"][0]["message"]["content"], "Hi!");

  // The body is the one just accepted, so only the key differs. The answer must be 401 and not
  // 400, and the problem list must stay empty.
  auto refused = client.Post("/v1/chat/completions", {{"Authorization", "Bearer sk-other"}}, body, "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  EXPECT_TRUE(server.Problems().empty()) << "a wrong key is the service's answer, not a fault of the request";
}

// The accepted order is model, then the optional prompt, then file. A client without a prompt must
// leave the field out, since an empty one is refused.
TEST(CompanionServerTest, FormFieldsOutOfOrderOrMislabelledAreFlagged) {
  CompanionServer server;
  // Shared by the refused rows and the accepted post at the end, so the audio itself cannot be the
  // cause of a refusal.
  const std::string wav = veloria::test::companion_detail::WavTone(22050, 0.01);
  struct Case {
    const char* name;
    // A vector of name, content, file name and content type. Its order is the order in which the
    // fields are sent, which the first row relies on.
    httplib::MultipartFormDataItems items;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"file before prompt", {{"model", "whisper-1", "", ""}, {"file", wav, "openai.wav", "audio/wav"}, {"prompt", "p", "", ""}},
       "in that order"},
      {"empty prompt sent", {{"model", "whisper-1", "", ""}, {"prompt", "", "", ""}, {"file", wav, "openai.wav", "audio/wav"}},
       "non-empty"},
      {"other file name", {{"model", "whisper-1", "", ""}, {"file", wav, "a.wav", "audio/wav"}}, "openai.wav"},
      {"other type", {{"model", "whisper-1", "", ""}, {"file", wav, "openai.wav", "audio/x-wav"}}, "audio/wav"},
      {"other model", {{"model", "whisper-2", "", ""}, {"file", wav, "openai.wav", "audio/wav"}}, "whisper-1"},
  };
  httplib::Client client(server.BaseUrl());
  for (const Case& c : cases) {
    auto result = client.Post("/v1/audio/transcriptions", {{"Authorization", "Bearer " + server.Keys().openAI}}, c.items);
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->status, 400) << c.name;
    const auto problems = server.Requests().back().problems;
    ASSERT_FALSE(problems.empty()) << c.name;
    EXPECT_NE(problems.front().find(c.problem), std::string::npos) << c.name << ": " << problems.front();
  }
  // Leaves the prompt out and must pass on the same server that has just refused five forms. The
  // check therefore reads the last request's own problems and not the server-wide list.
  auto good = client.Post("/v1/audio/transcriptions", {{"Authorization", "Bearer " + server.Keys().openAI}},
                          httplib::MultipartFormDataItems{{"model", "whisper-1", "", ""},
                                                          {"file", wav, "openai.wav", "audio/wav"}});
  ASSERT_TRUE(good);
  EXPECT_EQ(good->status, 200);
  EXPECT_TRUE(server.Requests().back().problems.empty());
}

TEST(CompanionServerTest, UnknownEndpointsAndExpectedBodiesAreChecked) {
  CompanionServer server;
  httplib::Client client(server.BaseUrl());
  auto result = client.Get("/v1/models");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 404);
  // Stops the test unless there is exactly one problem, which also makes the index below valid.
  ASSERT_EQ(server.Problems().size(), 1u);
  EXPECT_NE(server.Problems()[0].find("no such endpoint: GET /v1/models"), std::string::npos);

  const std::string body = ChatBody("{\"role\": \"user\", \"content\": \"hi\"}");
  // Both bodies follow the accepted layout and differ only in "hi" against "bye", so the 400 can
  // only come from the comparison with the expected body.
  server.ExpectBody(CompanionService::Chat, ChatBody("{\"role\": \"user\", \"content\": \"bye\"}"));
  auto other = client.Post("/v1/chat/completions", {{"Authorization", "Bearer " + server.Keys().openAI}}, body,
                           "application/json");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 400);
  EXPECT_NE(server.Requests().back().problems.at(0).find("not the expected one"), std::string::npos);
}

}  // namespace
