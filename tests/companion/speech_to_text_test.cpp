// The speech-to-text client: the multipart form as the companion test server parses it, and its failure path.
#include <gtest/gtest.h>

#include "platform/media/audio_file.h"
#include "service_fixture.h"

using namespace veloria;

namespace {

// Adds a repeatable recording to the service fixture. Since the same bytes come out on every call,
// an upload can be compared byte for byte with what was passed in.
class SpeechToTextTest : public companion_test::ServiceTest {
 public:
  static std::vector<uint8_t> Recording() {
    PcmBuffer pcm;
    pcm.sampleRate = 22050;
    // A tenth of a second at 22050 samples per second.
    pcm.samples.resize(2205);
    // A sawtooth that climbs from -0.5 to 0.49 and starts again every 100 samples, so it stays
    // within full scale.
    for (size_t i = 0; i < pcm.samples.size(); ++i) pcm.samples[i] = float(i % 100) / 100.0f - 0.5f;
    return EncodeWav16(pcm);
  }
};

TEST_F(SpeechToTextTest, FormFieldsInOrderWithThePromptOnlyWhenNotEmpty) {
  struct Case {
    std::string prompt;
    // The order counts as well as the names, since the whole list is compared. An empty prompt
    // must drop its field, not send it empty.
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"Mireth: Hello!\nPlayer: 안녕\n", {"model", "prompt", "file"}},
      {"", {"model", "file"}},
  };
  server.SetTranscription("How are you today? 😀");
  const std::vector<uint8_t> wav = Recording();
  for (const Case& c : cases) {
    SCOPED_TRACE("prompt \"" + c.prompt + "\"");
    // Left uncleared, the first row's delivery would end the second row's wait before its own
    // reply came.
    deliveries.clear();
    auto db = std::make_shared<ZuDB>();
    EXPECT_TRUE(stt->SpawnSpeechToTextRequest(c.prompt, Collect(), db, server.Keys().openAI, wav));
    ASSERT_TRUE(StepUntil([&] { return !deliveries.empty(); }));
    EXPECT_TRUE(server.Problems().empty()) << server.ProblemText();

    const test::CompanionRequest request = server.Requests().back();
    EXPECT_EQ(request.path, "/v1/audio/transcriptions");
    EXPECT_EQ(request.Header("Authorization"), "Bearer " + server.Keys().openAI);
    std::vector<std::string> names;
    for (const auto& part : request.form) names.push_back(part.name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(request.Part("model")->content, "whisper-1");
    // Part returns a pointer, and with an empty prompt there is no such part to read through it.
    if (!c.prompt.empty()) {
      EXPECT_EQ(request.Part("prompt")->content, c.prompt);
    }
    const test::CompanionFormPart* file = request.Part("file");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->fileName, "openai.wav");
    EXPECT_EQ(file->contentType, "audio/wav");
    // The file part must hold the recording unchanged, zero bytes included, so the string is built
    // from the full range.
    EXPECT_EQ(file->content, std::string(wav.begin(), wav.end()));

    ASSERT_NE(deliveries[0].root, nullptr);
    EXPECT_EQ((*deliveries[0].root)["text"], "How are you today? 😀");
    EXPECT_EQ(db->GetString("status"), "success");
  }
}

TEST_F(SpeechToTextTest, RefusedKeyReportsTheStatusLineAndWritesTheErrorFile) {
  auto db = std::make_shared<ZuDB>();
  // A value set by the caller beforehand must still be there after the client has added its status
  // and message.
  db->Set("caller", std::string("voice"));
  stt->SpawnSpeechToTextRequest("", Collect(), db, "sk-not-the-key", Recording());
  ASSERT_TRUE(StepUntilTransfersDone());
  ASSERT_EQ(deliveries.size(), 1u) << "a failure calls back in the frame the reply completed";
  EXPECT_EQ(deliveries[0].root, nullptr);
  EXPECT_EQ(db->GetString("status"), "failed");
  EXPECT_EQ(db->GetString("msg"), "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(db->GetString("caller"), "voice");
  // Transcription failures go to the same error file as text completion failures.
  const auto file = ReadFile(OpenAITextCompletionManager::kErrorFileName);
  ASSERT_TRUE(file.has_value());
  EXPECT_NE(file->find("invalid_api_key"), std::string::npos) << *file;
}

}  // namespace
