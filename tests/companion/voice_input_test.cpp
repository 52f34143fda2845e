// Voice input: the recorder's WAV file (trimmed ends, truncated samples, the canonical header), a recording made by
// two taps of the record button from a headless microphone, and the transcription path to the question.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "tests/companion/companion_world.h"
#include "platform/device/device.h"
#include "platform/media/audio_file.h"
#include "toolkit/util.h"

using namespace companion_test;
using namespace veloria;

namespace {

// Puts four bytes together lowest first, as WAV headers store them: 44 AC 00 00 reads as
// 0x0000AC44, or 44100. Each byte is widened to uint32_t before its shift, so a high top byte
// cannot overflow a signed int. There is no bounds check, so callers assert the size first.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// Reads the samples back from byte 44, where the data starts after the canonical header. The cast
// restores the sign: the bytes 01 E0 give 0xE001, which is -8191. An odd last byte is dropped, and
// a buffer shorter than the header gives an empty list.
std::vector<int16_t> Samples(const std::vector<uint8_t>& wav) {
  std::vector<int16_t> out;
  for (size_t i = 44; i + 1 < wav.size(); i += 2) out.push_back(int16_t(U16(wav, i)));
  return out;
}
// A file that cannot be opened gives an empty vector rather than an error, so the caller's size
// assertion is what reports a missing recording.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The expected values are the input times 32767 with the fraction dropped: 0.5 gives 16383.5 and
// so 16383, 0.1 gives 3276. Silence is judged on the converted value, so 1e-5 (0.33 after scaling)
// is cut at an end, while a zero between two sounds stays. Input beyond full scale is clamped, and
// -1 maps to -32767, not -32768.
TEST(MicRecorderWav, SilentEndsAreCutAndValuesTruncatedTowardZero) {
  const struct {
    const char* what;
    std::vector<float> in;
    std::vector<int16_t> out;
  } cases[] = {
      {"zeros at both ends", {0, 0, 0.5f, -0.25f, 0, 0}, {16383, -8191}},
      {"values that become zero count as silence", {1e-5f, -2e-5f, 0.75f, 0, 0.1f, 3e-5f}, {24575, 0, 3276}},
      {"truncation, not rounding", {0.99999f, -0.5f, -0.99999f}, {32766, -16383, -32766}},
      {"full scale and beyond", {1.0f, -1.0f, 1.5f}, {32767, -32767, 32767}},
      {"all silent: nothing is cut", {0, 1e-6f, 0}, {0, 0, 0}},
      {"empty", {}, {}},
  };
  for (const auto& row : cases) {
    PcmBuffer pcm;
    pcm.sampleRate = MicRecorder::kSampleRate;
    pcm.samples = row.in;
    const std::vector<uint8_t> wav = EncodeWav16(MicRecorder::TrimmedForWav(pcm));
    EXPECT_EQ(Samples(wav), row.out) << row.what;
    ASSERT_GE(wav.size(), 44u);
    // The data chunk's length is in bytes, two for a sample: the first case keeps two samples and
    // must say 4. A length taken before trimming would fail here.
    EXPECT_EQ(U32(wav, 40), row.out.size() * 2) << row.what;
  }
}

// The ending is matched without regard to case and needs its dot, so "wav" becomes "wav.wav".
// Another extension is kept and added to, not replaced.
TEST(MicRecorderWav, FileNamesGetTheWavExtensionOnce) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"/tmp/temp.wav", "/tmp/temp.wav"}, {"/tmp/TEMP.WAV", "/tmp/TEMP.WAV"}, {"/tmp/a.Wav", "/tmp/a.Wav"},
               {"/tmp/temp", "/tmp/temp.wav"},      {"/tmp/temp.mp3", "/tmp/temp.mp3.wav"}, {"wav", "wav.wav"}};
  for (const auto& row : cases) EXPECT_EQ(MicRecorder::WithWavExtension(row.in), row.out);
}

class VoiceInputTest : public ::testing::Test {
 protected:
  // The key and the microphone file are both in place before the scene is built. A failed
  // assertion here ends the set-up, and the test body is then not run.
  void SetUp() override {
    c.store->SetString("apikey", c.server->Keys().openAI);
    // What the headless microphone hears: 4 seconds of a steady tone that never passes through zero.
    PcmBuffer voice;
    voice.sampleRate = MicRecorder::kSampleRate;
    // The tone stays between 0.1 and 0.5, so its smallest sample is still about 3276. Nothing
    // counts as silence at the ends, and trimming cannot shorten the recording whose length is
    // measured later.
    for (int i = 0; i < voice.sampleRate * 4; ++i)
      voice.samples.push_back(0.3f + 0.2f * float(std::sin(2 * 3.14159265 * 220 * i / voice.sampleRate)));
    micFile = (c.folder / "voice.wav").string();
    ASSERT_TRUE(WriteWav16(micFile, voice));
    c.audio.SetMicrophoneFile(micFile);
    c.Build();
  }
  CompanionWorld c;
  std::string micFile;
};

TEST_F(VoiceInputTest, TwoTapsRecordAboutTheTimeBetweenThemAndTheTranscriptionIsAsked) {
  c.server->SetTranscription("Hello Mireth");
  // Holding the replies keeps the transcription from coming back, so the status text and the
  // single upload can be examined before the question follows.
  c.server->HoldReplies(true);
  // Set by hand, so that the check after the first tap proves that starting a recording lowers it.
  c.manager->isTalking = true;
  c.manager->ToggleRecording();
  EXPECT_TRUE(c.recorder->isRecording);
  EXPECT_TRUE(c.animator->GetBool("Listening"));
  EXPECT_FALSE(c.manager->isTalking);
  for (int i = 0; i < 120; ++i) c.Frame();  // two seconds of game time
  c.manager->ToggleRecording();
  EXPECT_FALSE(c.recorder->isRecording);
  EXPECT_FALSE(c.animator->GetBool("Listening"));
  // No frame runs between the second tap and this check: the tap itself must save the file and set
  // the status.
  EXPECT_EQ(c.status->text, "Understanding speech...");

  const auto path = CacheFolder() / "temp.wav";
  ASSERT_EQ(path.parent_path(), c.folder / "cache" / "veloria");
  const std::vector<uint8_t> wav = ReadFile(path);
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // The RIFF length leaves out its own first eight bytes, the tag and the length field.
  EXPECT_EQ(U32(wav, 4), wav.size() - 8);
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U32(wav, 16), 16u);
  EXPECT_EQ(U16(wav, 20), 1);      // PCM
  EXPECT_EQ(U16(wav, 22), 1);      // mono
  EXPECT_EQ(U32(wav, 24), 22050u);
  // Bytes per second: 22050 samples of 2 bytes on one channel make 44100. The duration check below
  // divides by the same number.
  EXPECT_EQ(U32(wav, 28), 44100u);
  EXPECT_EQ(U16(wav, 32), 2);
  EXPECT_EQ(U16(wav, 34), 16);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(U32(wav, 40), wav.size() - 44);
  EXPECT_NEAR(double(wav.size() - 44) / 44100.0, 2.0, 0.1);  // not the full 30 seconds

  ASSERT_TRUE(c.FramesUntil([&] { return c.server->RequestCount() == 1; }));
  const test::CompanionRequest upload = c.server->Requests().back();
  ASSERT_EQ(upload.form.size(), 3u);
  EXPECT_EQ(upload.form[1].name, "prompt");
  EXPECT_EQ(upload.form[1].content, kMirethPersona);  // an empty history prompts with the persona
  // The upload must match the saved file byte for byte, header included.
  EXPECT_EQ(upload.form[2].content, std::string(wav.begin(), wav.end()));
  // Once released, the transcription arrives and its text is sent on as the second request, the
  // chat question.
  c.server->HoldReplies(false);
  ASSERT_TRUE(c.FramesUntil([&] { return c.server->RequestCount() == 2; }));
  EXPECT_EQ(c.status->text, ZuUtil::ConvertColorCodesToRichText("(AI is thinking) You said: `$Hello Mireth``"));
  EXPECT_EQ(CompanionWorld::Messages(c.server->Requests().back()).back(),
            (std::pair<std::string, std::string>{"user", "Hello Mireth"}));
  EXPECT_TRUE(c.server->Problems().empty()) << c.server->ProblemText();
}

// Repeats a whole string, since the std::string fill constructor repeats a single byte and a
// Korean syllable takes three.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// History lines are joined, each with a newline, until the count passes 180; the line that passes
// it is kept whole. With two lines of 100, the first leaves the count short, the second passes it,
// and "third" is left out.
TEST_F(VoiceInputTest, TheTranscriptionPromptIsTheHistoryUpToTheLineThatPasses180Characters) {
  const auto wavPath = (c.folder / "q.wav").string();
  PcmBuffer pcm;
  pcm.sampleRate = 22050;
  pcm.samples.assign(2205, 0.25f);
  ASSERT_TRUE(WriteWav16(wavPath, pcm));
  const struct {
    const char* what;
    std::vector<std::string> history;
    std::string basePrompt;
    std::optional<std::string> prompt;  // absent: the form has no prompt field
  } cases[] = {
      {"a first line of 200 characters", {std::string(200, 'a'), "second"}, "persona", std::string(200, 'a') + "\n"},
      {"lines until the mark is passed", {std::string(100, 'a'), std::string(100, 'b'), "third"}, "persona",
       std::string(100, 'a') + "\n" + std::string(100, 'b') + "\n"},
      {"short history", {"hi", "hello"}, "persona", std::string("hi\nhello\n")},
      // 100 Korean syllables are 300 bytes but 100 characters: the mark is not passed until the second line.
      {"Korean lines count characters, not bytes", {Repeat("\xEC\x95\x88", 100), Repeat("\xEB\x85\x95", 100), "third"},
       "persona", Repeat("\xEC\x95\x88", 100) + "\n" + Repeat("\xEB\x85\x95", 100) + "\n"},
      {"empty history: the persona", {}, "persona", std::string("persona")},
      {"empty history and persona: no prompt field", {}, "", std::nullopt},
  };
  for (const auto& row : cases) {
    auto profile = std::make_shared<Friend>();
    profile->_basePrompt = row.basePrompt;
    // The history is filled after the profile is switched. The rows with an empty history rely on
    // the switch leaving no lines from the row before.
    c.manager->SetActiveFriend(profile);
    for (const std::string& line : row.history) c.manager->_chatHistory.push_back(std::make_shared<GTPChatLine>("user", line));
    // Counted afresh for each row because the server keeps its requests. A question left over from
    // the row before would end the wait below too early, and the newest transcription would still
    // be the old upload.
    const size_t before = c.server->RequestCount();
    c.manager->ProcessMicAudioByFileName(wavPath);
    ASSERT_TRUE(c.FramesUntil([&] { return c.server->RequestCount() > before; })) << row.what;
    const test::CompanionRequest upload = c.server->Requests(test::CompanionService::Transcription).back();
    if (row.prompt) {
      ASSERT_EQ(upload.form.size(), 3u) << row.what;
      EXPECT_EQ(upload.form[1].content, *row.prompt) << row.what;
    } else {
      ASSERT_EQ(upload.form.size(), 2u) << row.what;
      EXPECT_EQ(upload.form[0].name, "model");
      EXPECT_EQ(upload.form[1].name, "file");
    }
    // Let the transcription's question go by before the next case.
    c.FramesUntil([&] { return c.server->RequestCount() >= before + 2; });
    // Waits for the answer too, so that the row's exchange is over before the next profile is made
    // active.
    c.FramesUntil([&] { return c.status->text.find("(AI is thinking)") == std::string::npos; });
  }
}

TEST_F(VoiceInputTest, AFailedTranscriptionShowsTheReasonAndAsksNothing) {
  c.server->SetReply(test::CompanionService::Transcription, Status(401));
  c.manager->ToggleRecording();
  for (int i = 0; i < 30; ++i) c.Frame();
  c.manager->ToggleRecording();
  ASSERT_TRUE(c.FramesUntil([&] { return c.status->text == "HTTP/1.1 401 Unauthorized"; }));
  // A few more frames give a wrongly sent question time to reach the server before the count is
  // checked.
  for (int i = 0; i < 5; ++i) c.Frame();
  EXPECT_EQ(c.server->Requests(test::CompanionService::Chat).size(), 0u);
}

TEST_F(VoiceInputTest, AnUnwritableOrUnreadableFileLeavesTheScreenUsable) {
  c.recorder->StartRecording();
  for (int i = 0; i < 10; ++i) c.Frame();
  // The parent folder does not exist, so the write fails. The recording must still end, as the
  // idle stop further down relies on.
  c.recorder->StopRecordingAndProcess((c.folder / "no-such-folder" / "temp").string());
  EXPECT_EQ(c.status->text, "Could not save the recording");
  c.manager->ProcessMicAudioByFileName((c.folder / "missing.wav").string());
  EXPECT_EQ(c.status->text, "Could not read the recording");
  for (int i = 0; i < 5; ++i) c.Frame();
  // Neither failure may send anything: without a readable file there is nothing to transcribe.
  EXPECT_EQ(c.server->RequestCount(), 0u);
  // Stopping while idle does nothing; Destroy ends a recording without a file.
  c.recorder->StopRecordingAndProcess((c.folder / "idle.wav").string());
  EXPECT_FALSE(std::filesystem::exists(c.folder / "idle.wav"));
  c.recorder->StartRecording();
  c.recorder->Destroy();
  EXPECT_FALSE(c.recorder->isRecording);
}

}  // namespace
