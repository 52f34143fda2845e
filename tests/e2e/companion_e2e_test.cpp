// The companion scene end to end: the veloria binary runs headless scripts against the companion test server,
// and each test checks what the screen showed and, strictly, what the server received: questions by device
// recognition with their history and its trimming, a recorded question, a refused key, the screen's buttons,
// the key kept out of every output, and the same output from the same script twice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "companion/profile.h"
#include "companion_server.h"
#include "platform/speech/text_to_speech.h"
#include "run_veloria.h"

using e2e::E2eFile;
using e2e::RunResult;
using e2e::RunVeloria;
using e2e::TempFolder;
using nlohmann::json;
using veloria::test::CompanionKeys;
using veloria::test::CompanionRequest;
using veloria::test::CompanionServer;
using veloria::test::CompanionService;

namespace {

// The key the scripts store; the server accepts it.
constexpr const char* kKey = "sk-e2e-Quiet7Harbor9Lantern";
// The key the refusal scripts store; the server refuses it.
constexpr const char* kRefusedKey = "sk-e2e-Refused0Key3Wrong";
constexpr const char* kGreeting = "Click Start for the character to introduce themselves.";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Contains(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

// A chat message as the request's "messages" member holds it.
json Message(const std::string& role, const std::string& content) { return {{"role", role}, {"content", content}}; }

// The messages of a question: persona, history, the direction prompt "unset", the question.
json QuestionMessages(const std::vector<json>& history, const std::string& question) {
  json messages = json::array({Message("system", kMirethPersona)});
  for (const json& line : history) messages.push_back(line);
  messages.push_back(Message("system", "unset"));
  messages.push_back(Message("user", question));
  return messages;
}

// Checks a chat request: path, headers, the body's layout, model and limits of the built-in companion, messages.
void ExpectChat(const CompanionRequest& r, const json& messages, const std::string& key = kKey) {
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.service, CompanionService::Chat);
  EXPECT_EQ(r.path, "/v1/chat/completions");
  EXPECT_EQ(r.HeaderCount("Content-Type"), 1u);
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_EQ(r.HeaderCount("Authorization"), 1u);
  EXPECT_EQ(r.Header("Authorization"), "Bearer " + key);
  for (const std::string& problem : r.problems) ADD_FAILURE() << problem;
  ASSERT_TRUE(r.json.is_object()) << r.body;
  EXPECT_EQ(r.json.size(), 4u) << r.body;
  EXPECT_EQ(r.json.at("model"), "gpt-3.5-turbo");
  EXPECT_EQ(r.json.at("max_tokens"), 300);
  EXPECT_TRUE(Contains(r.body, "\"temperature\": 1.1,")) << r.body;
  EXPECT_EQ(r.json.at("messages"), messages);
}

// Checks a transcription upload: path, key, the form's fields in order, the file's name, type and bytes.
void ExpectTranscription(const CompanionRequest& r, const std::string& prompt, const std::string& wav,
                         const std::string& key = kKey) {
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.service, CompanionService::Transcription);
  EXPECT_EQ(r.path, "/v1/audio/transcriptions");
  EXPECT_TRUE(r.Header("Content-Type").starts_with("multipart/form-data; boundary=")) << r.Header("Content-Type");
  EXPECT_EQ(r.Header("Authorization"), "Bearer " + key);
  for (const std::string& problem : r.problems) ADD_FAILURE() << problem;
  ASSERT_EQ(r.form.size(), 3u);
  EXPECT_EQ(r.form[0].name, "model");
  EXPECT_EQ(r.form[0].content, "whisper-1");
  EXPECT_EQ(r.form[1].name, "prompt");
  EXPECT_EQ(r.form[1].content, prompt);
  EXPECT_EQ(r.form[2].name, "file");
  EXPECT_EQ(r.form[2].fileName, "openai.wav");
  EXPECT_EQ(r.form[2].contentType, "audio/wav");
  EXPECT_TRUE(r.form[2].content == wav) << "the uploaded file is not the recording (" << r.form[2].content.size()
                                        << " bytes uploaded, " << wav.size() << " recorded)";
}

// The lines of a text without those holding `needle`.
std::string WithoutLines(const std::string& text, const std::string& needle) {
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!Contains(line, needle)) out += line + "\n";
  return out;
}

// A 16-bit mono PCM WAV at 22050 Hz: `silence` seconds of zeros, then `tone` seconds of a 440 Hz tone.
std::vector<int16_t> QuestionSamples(double silence, double tone) {
  std::vector<int16_t> samples(size_t(silence * 22050), 0);
  for (size_t i = 0; i < size_t(tone * 22050); ++i)
    samples.push_back(int16_t(std::lround(9000 * std::sin(2 * 3.14159265358979323846 * 440.0 * double(i) / 22050))));
  return samples;
}

std::string WavBytes(const std::vector<int16_t>& samples) {
  std::string out;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
  };
  out += "RIFF";
  put(uint32_t(36 + samples.size() * 2), 4);
  out += "WAVEfmt ";
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(22050, 4);
  put(44100, 4);
  put(2, 2);
  put(16, 2);
  out += "data";
  put(uint32_t(samples.size() * 2), 4);
  for (int16_t s : samples) put(uint16_t(s), 2);
  return out;
}

uint32_t Le(const std::string& bytes, size_t at, int size) {
  uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
  return v;
}

class CompanionE2eTest : public ::testing::Test {
 protected:
  CompanionE2eTest() : server(CompanionKeys{kKey}) {}

  // Runs a script in the test's working directory, cache and data folder; no key ever shows in the output.
  RunResult Run(const std::string& script, const std::string& scene = "Veloria") {
    const std::string base = server.BaseUrl();
    RunResult r = RunVeloria({"--headless", "--scene", scene, "--script", script, "--data-dir", data},
                             {"VELORIA_CHAT_BASE_URL=" + base, "VELORIA_STT_BASE_URL=" + base,
                              "VELORIA_ELEVENLABS_BASE_URL=" + base, "VELORIA_GOOGLE_TTS_BASE_URL=" + base,
                              "XDG_CACHE_HOME=" + cache},
                             cwd);
    for (const char* secret : {kKey, kRefusedKey}) {
      EXPECT_FALSE(Contains(r.out, secret)) << "a key reached stdout:\n" << r.out;
      EXPECT_FALSE(Contains(r.err, secret)) << "a key reached stderr:\n" << r.err;
    }
    return r;
  }
  // Writes a script into the working directory and returns its path.
  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = cwd + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The e2e folder's question script with its speech timings filled in for `firstReply`.
  std::string QuestionScript(const std::string& firstReply) {
    const double spoken = veloria::Synthesize(firstReply).Seconds();
    EXPECT_GT(spoken, 1.0);
    std::string text = ReadFile(E2eFile("companion_question.script"));
    auto fill = [&](const std::string& mark, double seconds) {
      text.replace(text.find(mark), mark.size(), std::to_string(seconds));
    };
    fill("@SPEAKING@", spoken - 0.15);
    fill("@DONE@", 0.3);
    return Script("question.script", text);
  }
  // Puts the microphone's WAV file into the working directory.
  void WriteQuestionWav(const std::vector<int16_t>& samples) {
    std::ofstream(cwd + "/question.wav", std::ios::binary) << WavBytes(samples);
  }

  CompanionServer server;
  std::string cwd = TempFolder("companion-cwd"), cache = TempFolder("companion-cache"),
              data = TempFolder("companion-data");
};

// The first reply of the question script and a replier giving it and the second.
constexpr const char* kFirstReply = "Pink, like the flower in my hair!";
std::string TwoReplies(const CompanionRequest& r) {
  return r.json.at("messages").back().at("content") == "What is your favourite colour?" ? kFirstReply
                                                                                       : "Strawberries, obviously.";
}

TEST_F(CompanionE2eTest, SpokenQuestionsAreAnsweredSpokenAndRemembered) {
  server.SetChatReplier(TwoReplies);
  RunResult r = Run(QuestionScript(kFirstReply));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  for (const char* line :
       {"StatusText: (AI is thinking) You said: <color=#fffcc5ff>What is your favourite colour?</color>\n",
        "DialogText: Pink, like the flower in my hair!\n",
        "GameLogic.AIManager.dialogText = Pink, like the flower in my hair!\n",
        "Mireth.Animator.GetBool -> true\nMireth.Animator.GetBool -> false\n",
        "DialogText: Strawberries, obviously.\n",
        "GameLogic.AIManager._chatHistory = user: What is your favourite colour? | assistant: Pink, like the flower "
        "in my hair! | user: And what do you like to eat? | assistant: Strawberries, obviously.\n"})
    EXPECT_TRUE(Contains(r.out, line)) << line << "\n" << r.out;
  EXPECT_TRUE(Contains(r.err, "[message] Prompt tokens: 178 History token size:0\n")) << r.err;
  EXPECT_TRUE(Contains(r.err, "[message] Prompt tokens: 178 History token size:12\n")) << r.err;

  const std::vector<CompanionRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u) << server.ProblemText();
  ExpectChat(requests[0], QuestionMessages({}, "What is your favourite colour?"));
  ExpectChat(requests[1], QuestionMessages({Message("user", "What is your favourite colour?"),
                                            Message("assistant", kFirstReply)},
                                           "And what do you like to eat?"));
}

// Questions of 200 words (the fifth of 600) with answers of 3 against the budget of 1000 words: the history is
// sent whole while it holds at most 1000 words (812 before the fifth question); then the oldest lines go three
// at a time, as many passes as it takes: two passes (six lines) before the sixth question, one before the
// seventh, whose history therefore starts with an answer.
TEST_F(CompanionE2eTest, LongExchangeTrimsTheOldestLinesThreeAtATime) {
  server.SetChatReplier([](const CompanionRequest& r) {
    const std::string question = r.json.at("messages").back().at("content");
    return "Answer number " + question.substr(1, question.find(' ') - 1);
  });
  const int words[] = {200, 200, 200, 200, 600, 200, 10};
  std::vector<std::string> questions;
  std::string script = "store-set string apikey " + std::string(kKey) + "\nframes 2\n";
  for (int k = 0; k < 7; ++k) {
    std::string q = std::to_string(k + 1);
    q.insert(0, 1, 'Q');
    const char* filler[] = {"tell", "me", "more", "about", "the", "island", "and", "its", "old", "lighthouse"};
    for (int w = 1; w < words[k]; ++w) q.append(" ").append(filler[w % 10]);
    questions.push_back(q);
    script += "click ListenButton\nsay \"" + q + "\"\nsettle\nframes 1\n";
  }
  script += "get GameLogic AIManager _chatHistoryCount\n";
  RunResult r = Run(Script("long.script", script));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  // Lines of the history in order: Q1, A1, Q2, A2, ...; request k sends them from `first[k]` on.
  std::vector<json> lines;
  for (int k = 0; k < 7; ++k) {
    lines.push_back(Message("user", questions[size_t(k)]));
    lines.push_back(Message("assistant", "Answer number " + std::to_string(k + 1)));
  }
  const size_t first[] = {0, 0, 0, 0, 0, 6, 9};
  const std::vector<CompanionRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 7u) << server.ProblemText();
  for (size_t k = 0; k < 7; ++k) {
    SCOPED_TRACE("request " + std::to_string(k + 1));
    ExpectChat(requests[k], QuestionMessages({lines.begin() + long(first[k]), lines.begin() + long(2 * k)},
                                             questions[k]));
  }
  for (const char* size : {"History token size:812\n", "History token size:806\n", "History token size:206\n"})
    EXPECT_TRUE(Contains(r.err, size)) << size << r.err;
  EXPECT_TRUE(Contains(r.out, "GameLogic.AIManager._chatHistoryCount = 5\n")) << r.out;
}

// A recording as the recorder must write it: a 16-bit mono 22050 Hz WAV of about `seconds`, holding sample by
// sample the tone that was played from its first sample that is not zero (the leading silence cut).
void ExpectRecording(const std::string& wav, double seconds, const std::vector<int16_t>& played, size_t toneStart) {
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le(wav, 16, 4), 16u);
  EXPECT_EQ(Le(wav, 20, 2), 1u);      // PCM
  EXPECT_EQ(Le(wav, 22, 2), 1u);      // mono
  EXPECT_EQ(Le(wav, 24, 4), 22050u);  // rate
  EXPECT_EQ(Le(wav, 28, 4), 44100u);  // bytes a second
  EXPECT_EQ(Le(wav, 32, 2), 2u);
  EXPECT_EQ(Le(wav, 34, 2), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  ASSERT_EQ(Le(wav, 40, 4), wav.size() - 44);
  const size_t frames = (wav.size() - 44) / 2;
  EXPECT_NEAR(double(frames) / 22050, seconds, 0.05) << frames << " frames";
  size_t differing = 0;
  for (size_t i = 0; i < frames && toneStart + i < played.size(); ++i)
    if (std::abs(int16_t(Le(wav, 44 + 2 * i, 2)) - played[toneStart + i]) > 1) ++differing;
  EXPECT_EQ(differing, 0u);
}

// Three recordings (two seconds, then one, then one) while the microphone plays 0.4 s of silence and a tone.
TEST_F(CompanionE2eTest, RecordedQuestionsAreSavedUploadedTranscribedAndAsked) {
  const std::vector<int16_t> played = QuestionSamples(0.4, 3.0);
  const size_t toneStart = size_t(0.4 * 22050) + 1;
  WriteQuestionWav(played);
  const std::string question = "Do you like the sea?";
  const std::string longReply =
      "I love the sea, it sparkles! I could sit on the rocks and listen to the waves for hours and hours, and one "
      "day I want to walk along the shore with you while the sun goes down over the water.";
  ASSERT_GT(question.size() + longReply.size() + 2, 180u);
  server.SetTranscription(question);
  server.SetChatReplier([longReply](const CompanionRequest& r) {
    return r.json.at("messages").size() == 3 ? longReply : std::string("Waves and sunsets, always.");
  });
  RunResult r = Run(E2eFile("companion_recording.script"));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "Recording audio...\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "Mireth.Animator.GetBool -> true\nMireth.Animator.GetBool -> false\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "DialogText: " + longReply + "\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "_chatHistory = user: " + question + " | assistant: " + longReply + "\n")) << r.out;

  const std::vector<CompanionRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 6u) << server.ProblemText();
  // The first prompt is the persona (the history is empty); then the history's lines, each with a line feed, up
  // to the first that takes the text past 180 characters: the first exchange only, also once there are two.
  const std::string fromHistory = question + "\n" + longReply + "\n";
  const struct {
    size_t request;
    std::string prompt;
    double seconds;
  } uploads[] = {{0, kMirethPersona, 2.0 - 0.4}, {2, fromHistory, 1.0 - 0.4}, {4, fromHistory, 1.0 - 0.4}};
  for (const auto& upload : uploads) {
    SCOPED_TRACE("request " + std::to_string(upload.request));
    const CompanionRequest& sent = requests[upload.request];
    ASSERT_EQ(sent.form.size(), 3u);
    ExpectRecording(sent.form[2].content, upload.seconds, played, toneStart);
    ExpectTranscription(sent, upload.prompt, sent.form[2].content);
  }
  // Each recording replaces the file in the cache folder: the last one is there.
  EXPECT_TRUE(ReadFile(cache + "/veloria/temp.wav") == requests[4].form[2].content);
  // Each transcription is asked with the history of the moment.
  const json first = Message("user", question), firstReply = Message("assistant", longReply);
  ExpectChat(requests[1], QuestionMessages({}, question));
  ExpectChat(requests[3], QuestionMessages({first, firstReply}, question));
  ExpectChat(requests[5], QuestionMessages({first, firstReply, first, Message("assistant", "Waves and sunsets, always.")},
                                           question));
}

// A refused key: the status line shows the HTTP status line, the service's body lands in the working
// directory's error file, nothing is said or remembered, and the refused key shows nowhere.
TEST_F(CompanionE2eTest, RefusedKeyShowsTheStatusAndKeepsTheServiceBody) {
  struct Row {
    const char* script;
    CompanionService service;
  } rows[] = {{"companion_refused_question.script", CompanionService::Chat},
              {"companion_refused_recording.script", CompanionService::Transcription}};
  // The real service's refusal names the key masked: its first three and last four characters.
  const std::string masked = std::string(kRefusedKey).substr(0, 3) + std::string(std::strlen(kRefusedKey) - 7, '*') +
                             std::string(kRefusedKey).substr(std::strlen(kRefusedKey) - 4);
  const json body = {{"error",
                      {{"message", "Incorrect API key provided: " + masked + "."},
                       {"type", "invalid_request_error"},
                       {"param", nullptr},
                       {"code", "invalid_api_key"}}}};
  WriteQuestionWav(QuestionSamples(0, 1.5));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    std::filesystem::remove(cwd + "/last_error_returned.json");
    const size_t before = server.RequestCount();
    RunResult r = Run(E2eFile(row.script));
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "StatusText: HTTP/1.1 401 Unauthorized\n")) << r.out;
    EXPECT_TRUE(Contains(r.err, "failed: HTTP/1.1 401 Unauthorized\n")) << r.err;

    const std::vector<CompanionRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1) << server.ProblemText();
    const CompanionRequest& sent = requests.back();
    EXPECT_EQ(sent.service, row.service);
    EXPECT_EQ(sent.status, 401);
    EXPECT_EQ(sent.Header("Authorization"), std::string("Bearer ") + kRefusedKey);
    EXPECT_TRUE(sent.problems.empty()) << server.ProblemText();

    const std::string saved = ReadFile(cwd + "/last_error_returned.json");
    EXPECT_EQ(json::parse(saved, nullptr, false), body) << saved;
    EXPECT_FALSE(Contains(saved, kRefusedKey));
  }
}

TEST_F(CompanionE2eTest, ScreenButtonsAdviseCopyStopForgetChangeProfileLanguageAndPopup) {
  server.SetChatReplier([](const CompanionRequest& r) {
    const json& last = r.json.at("messages").back();
    return last.at("role") == "system" ? std::string("Drink some water, love.") : "Reply to " + last.at("content").get<std::string>();
  });
  RunResult r = Run(E2eFile("companion_buttons.script"));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "DialogText: Drink some water, love.\n"
                              "GameLogic.AIManager._chatHistory = system: unset | assistant: Drink some water, love.\n"
                              "Mireth.Animator.GetBool -> false\n"))
      << r.out;

  // The language buttons: the chosen one green, the others white; an unknown code changes no tint.
  const std::string green = "(0, 1, 0, 1)", white = "(1, 1, 1, 1)";
  const char* names[] = {"English", "Korean", "Japanese", "Thai"};
  std::string tints;
  for (int chosen = 0; chosen < 4; ++chosen)
    for (int k = 0; k < 4; ++k)
      tints += std::string(names[k]) + "Button.Image.color = " + (k == chosen ? green : white) + "\n";
  tints += "ThaiButton.Image.color = " + green + "\nEnglishButton.Image.color = " + green +
           "\nThaiButton.Image.color = " + white + "\n";
  EXPECT_TRUE(Contains(r.out, tints)) << tints << "\n" << r.out;

  // Advice: persona, direction and advice prompts, no user line; then questions with no history after forget,
  // next and previous.
  const std::vector<CompanionRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u) << server.ProblemText();
  ExpectChat(requests[0], json::array({Message("system", kMirethPersona), Message("system", "unset"),
                                       Message("system", "unset")}));
  ExpectChat(requests[1], QuestionMessages({}, "Tell me a secret."));
  ExpectChat(requests[2], QuestionMessages({}, "Tell me another one."));
  ExpectChat(requests[3], QuestionMessages({}, "One more?"));
}

// The key typed on the key-entry screen is stored, used by the companion scene it loads and shown masked on a
// later start; it shows in no output.
TEST_F(CompanionE2eTest, KeyEnteredOnTheStartScreenIsUsedAndNeverShown) {
  server.SetChatReply("Hi there, I missed you!");
  RunResult first = Run(E2eFile("companion_start.script"), "Start");
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  const std::string masked = std::string(std::strlen(kKey) - 4, '*') + "tern";
  EXPECT_TRUE(Contains(first.out, "StartScene.StartScene.OpenAIAPI = " + masked + "\n")) << first.out;
  EXPECT_TRUE(Contains(first.out, "DialogText: Hi there, I missed you!\n")) << first.out;
  const std::vector<CompanionRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u) << server.ProblemText();
  ExpectChat(requests[0], QuestionMessages({}, "Hello Mireth"));

  RunResult again = Run(E2eFile("companion_start_again.script"), "Start");
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_TRUE(Contains(again.out, "StartScene.StartScene.OpenAIAPI = " + masked + "\n")) << again.out;
  EXPECT_TRUE(Contains(again.out, "OpenAIAPI: " + masked + "\n")) << again.out;
  EXPECT_TRUE(Contains(again.out, "OpenAIAPI.TextInput.text = " + masked + "\n")) << again.out;
  EXPECT_TRUE(Contains(again.out, "apikey = " + masked + "\n")) << again.out;
  for (const RunResult* run : {&first, &again}) {
    EXPECT_FALSE(Contains(run->out, kKey)) << run->out;
    EXPECT_FALSE(Contains(run->err, kKey)) << run->err;
  }
}

TEST_F(CompanionE2eTest, SameScriptGivesTheSameOutput) {
  server.SetChatReplier(TwoReplies);
  const std::string script = QuestionScript(kFirstReply);
  RunResult first = Run(script);
  data = TempFolder("companion-data");
  RunResult second = Run(script);
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_FALSE(first.out.empty());
  EXPECT_EQ(first.out, second.out);
  // The speech model's load and the room's navigation bake log their wall times; every other line is the same.
  auto steady = [](const std::string& log) {
    return WithoutLines(WithoutLines(log, "speech model ready in "), "navigation mesh baked: ");
  };
  EXPECT_EQ(steady(first.err), steady(second.err));
  EXPECT_EQ(server.RequestCount(), 4u);
}

}  // namespace
