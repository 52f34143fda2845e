// Recognition end to end: phrases synthesised by espeak-ng, written to a WAV file and played by the WAV
// microphone, come back as text under a small grammar. Also model loading in the log, languages without a
// model, injected results, stopping, silence, and a missing model.
#include "platform/speech/speech_recognizer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/audio/microphone.h"
#include "platform/core/log.h"
#include "platform/media/audio_file.h"
#include "platform/speech/text_to_speech.h"

namespace veloria {
namespace {

// The phrases that the tests have spoken are alternatives of this rule, spelled exactly as the
// results are compared. A new spoken phrase has to be added here too.
const char* kGrammar =
    "#JSGF V1.0;\n"
    "grammar commands;\n"
    "public <command> = turn on the light | open the door | what time is it | good night;\n";

// Collects log entries for a test to count. The callback captures this object, so the destructor
// unsubscribes before the entries are destroyed. A capture sees nothing logged before it was
// created.
class LogCapture {
 public:
  LogCapture() {
    m_id = Log::Subscribe([this](const LogEntry& e) { entries.push_back(e); });
  }
  ~LogCapture() { Log::Unsubscribe(m_id); }
  int Count(const std::string& part, LogLevel level) const {
    int n = 0;
    // The comparison yields 0 or 1 and is added to the count, so an entry counts when both its
    // level and its text match.
    for (const LogEntry& e : entries) n += e.level == level && e.text.find(part) != std::string::npos;
    return n;
  }
  std::vector<LogEntry> entries;

 private:
  LogSubscription m_id;
};

class RecognizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both callbacks just record, so a test can tell a session that ended with a result from one
    // that ended without, and can notice a call that came twice.
    recognizer.SetResultCallback([this](const std::string& text) { results.push_back(text); });
    recognizer.SetEndCallback([this] { ++ended; });
  }
  void TearDown() override {
    for (const std::string& path : m_paths) std::filesystem::remove(path);
  }

  // A WAV of half a second of silence and then the phrase spoken by espeak-ng.
  std::string SpokenWav(const std::string& phrase) {
    PcmBuffer pcm = Synthesize(phrase);
    // The count is in samples, so half the rate is half a second because the synthesised speech
    // has one channel. The test that stops in mid-phrase counts its frames from this lead-in.
    pcm.samples.insert(pcm.samples.begin(), size_t(pcm.sampleRate / 2), 0.0f);
    // The process id keeps test processes running side by side apart, and the number of paths so
    // far keeps one test's files apart. The path is added to the list afterwards, so the next file
    // gets a new number and TearDown removes them all.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("veloria_asr_" + std::to_string(::getpid()) + "_" + std::to_string(m_paths.size()) + ".wav"))
                                 .string();
    EXPECT_TRUE(WriteWav16(path, pcm));
    m_paths.push_back(path);
    return path;
  }

  // Runs headless frames of 1/60 s until a result or the game-time limit, decoding each frame's sound.
  void RunFrames(double seconds) {
    // The limit is game time, so 10 seconds is at most 600 frames. The loop also ends on a result
    // or an end call left from an earlier round, so a test that listens twice has to clear both
    // first.
    for (int i = 0; i < int(seconds * 60) && results.empty() && ended == 0; ++i) {
      mic.Advance(1.0 / 60);
      recognizer.Poll();
      // Waiting for the decoder after each frame keeps it in step with game time, so the outcome
      // does not depend on the machine's speed. A failed ASSERT returns from this helper, not from
      // the test that called it.
      ASSERT_TRUE(recognizer.WaitForIdle(30));
    }
    // Results are delivered from Poll, so one more call picks up what the last wait finished.
    recognizer.Poll();
  }

  LogCapture log;  // before the recogniser, so its loading message is seen
  // Passed to the recogniser's constructor, so it has to be declared before it; members are built
  // in order of declaration and destroyed in reverse.
  WavFileMicrophone mic;
  SpeechRecognizer recognizer{mic};
  std::vector<std::string> results;
  int ended = 0;

 private:
  std::vector<std::string> m_paths;
};

TEST_F(RecognizerTest, SynthesisedPhrasesAreRecognisedUnderAGrammar) {
  recognizer.SetGrammar(kGrammar);
  for (const std::string phrase : {"turn on the light", "what time is it"}) {
    // Without this reset the second round would return from RunFrames before its first frame.
    results.clear();
    ended = 0;
    mic.SetFile(SpokenWav(phrase));
    ASSERT_TRUE(recognizer.StartListening("Say a command"));
    EXPECT_TRUE(recognizer.IsListening());
    EXPECT_TRUE(recognizer.PopupVisible());
    EXPECT_EQ(recognizer.PopupPrompt(), "Say a command");
    EXPECT_TRUE(mic.IsRecording());
    RunFrames(10);
    ASSERT_EQ(results.size(), 1u) << phrase;
    EXPECT_EQ(results[0], phrase);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(recognizer.IsListening());
    EXPECT_FALSE(recognizer.PopupVisible());
    // The session started the microphone itself, so it also stops it. Compare the next test, where
    // the microphone was running beforehand.
    EXPECT_FALSE(mic.IsRecording());
  }
  EXPECT_TRUE(recognizer.IsModelReady());
  // Two sessions have run by now, yet the model was loaded and announced once.
  EXPECT_EQ(log.Count("loading speech model", LogLevel::Message), 1);
  EXPECT_EQ(log.Count("speech model ready in ", LogLevel::Message), 1);
}

TEST_F(RecognizerTest, MicrophoneAlreadyRecordingAtAnotherRateIsResampledAndLeftRunning) {
  recognizer.SetGrammar(kGrammar);
  mic.SetFile(SpokenWav("open the door"));
  // Recording starts before the recogniser listens, at a rate the test chooses. The session has to
  // use that recording as it is and leave it running at the end.
  ASSERT_TRUE(mic.Start("", false, 10, 44100));
  ASSERT_TRUE(recognizer.StartListening());
  RunFrames(8);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], "open the door");
  EXPECT_TRUE(mic.IsRecording());
}

TEST_F(RecognizerTest, LanguageWithoutModelIsReportedOnceAndDeliversNothing) {
  recognizer.SetGrammar(kGrammar);
  mic.SetFile(SpokenWav("open the door"));
  recognizer.SetLanguage("ko-KR");
  // The language is set twice and listening is tried twice, while the log may hold one warning for
  // all four calls.
  recognizer.SetLanguage("ko-KR");
  EXPECT_FALSE(recognizer.HasModel());
  EXPECT_FALSE(recognizer.StartListening());
  EXPECT_FALSE(recognizer.StartListening());
  EXPECT_FALSE(recognizer.IsListening());
  EXPECT_EQ(log.Count("ko-KR", LogLevel::Warning), 1);
  // The refused session did not start the microphone, so the test does. Sound then flows for all
  // 240 frames and still no callback may be called.
  mic.Start("", false, 5, 16000);
  RunFrames(4);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(ended, 0);
  // English is still there once chosen again.
  recognizer.SetLanguage("en-GB");
  EXPECT_TRUE(recognizer.HasModel());
}

TEST_F(RecognizerTest, InjectedResultIsDeliveredFromPollAndEndsListening) {
  recognizer.InjectResult("hello without listening");
  // Injecting just queues the text; the callback runs inside Poll. With no session open, the
  // result arrives but the end callback stays silent.
  EXPECT_TRUE(results.empty());
  recognizer.Poll();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], "hello without listening");
  EXPECT_EQ(ended, 0);

  ASSERT_TRUE(recognizer.StartListening("Speak now"));
  // During a session an injected text acts like a recognised one: one result, one end call, and
  // the microphone is released.
  recognizer.InjectResult("go to the beach");
  recognizer.Poll();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1], "go to the beach");
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(recognizer.IsListening());
  EXPECT_FALSE(mic.IsRecording());
}

TEST_F(RecognizerTest, StopListeningMidPhraseDeliversNothing) {
  recognizer.SetGrammar(kGrammar);
  mic.SetFile(SpokenWav("good night"));
  ASSERT_TRUE(recognizer.StartListening());
  // 45 frames are 0.75 s, a quarter of a second past the leading silence. The loop does not wait
  // for the decoder, so work may still be under way when listening stops.
  for (int i = 0; i < 45; ++i) {  // into the phrase
    mic.Advance(1.0 / 60);
    recognizer.Poll();
  }
  recognizer.StopListening();
  EXPECT_FALSE(recognizer.IsListening());
  EXPECT_FALSE(mic.IsRecording());
  // Lets any decoding already begun finish, so that the polls after it would deliver a late result
  // if one were kept. Stopping by hand does not call the end callback either.
  ASSERT_TRUE(recognizer.WaitForIdle(30));
  for (int i = 0; i < 10; ++i) recognizer.Poll();
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(ended, 0);
}

TEST(Recognizer, SilenceUntilTheBufferIsFullEndsWithoutAResult) {
  WavFileMicrophone mic;  // no file: silence
  SpeechRecognizer recognizer(mic, {.maxSeconds = 2});
  std::vector<std::string> results;
  int ended = 0;
  recognizer.SetResultCallback([&](const std::string& text) { results.push_back(text); });
  recognizer.SetEndCallback([&] { ++ended; });
  ASSERT_TRUE(recognizer.StartListening());
  // Two seconds of buffer are 120 frames; the bound of 150 leaves half a second of slack before
  // the test gives up.
  for (int i = 0; i < 150 && ended == 0; ++i) {
    mic.Advance(1.0 / 60);
    recognizer.Poll();
    ASSERT_TRUE(recognizer.WaitForIdle(30));
  }
  // A further poll after the end must not report it a second time.
  recognizer.Poll();
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(recognizer.IsListening());
}

TEST(Recognizer, MissingModelIsAClearErrorAndListeningIsRefused) {
  LogCapture log;
  WavFileMicrophone mic;
  SpeechRecognizer recognizer(mic, {.modelDir = "/nonexistent/model"});
  // The wait succeeds even though the model cannot be loaded: idle means that no work is left, not
  // that the model is ready.
  ASSERT_TRUE(recognizer.WaitForIdle(30));
  recognizer.Poll();
  EXPECT_FALSE(recognizer.IsModelReady());
  EXPECT_EQ(log.Count("/nonexistent/model", LogLevel::Error), 1);
  // The refusal comes before the microphone is touched, so a failed start leaves nothing to stop.
  EXPECT_FALSE(recognizer.StartListening());
  EXPECT_FALSE(mic.IsRecording());
}

TEST(Recognizer, RefusedGrammarsAreLogged) {
  LogCapture log;
  WavFileMicrophone mic;
  SpeechRecognizer recognizer(mic);
  // The first text has no header and the second is well formed but uses invented words, and each
  // has its own message. The counts of one also show that the first does not set off the second
  // message.
  recognizer.SetGrammar("this is not JSGF at all <<<");
  recognizer.SetGrammar("#JSGF V1.0;\ngrammar g;\npublic <w> = zzyzxqv blorptang;\n");
  ASSERT_TRUE(recognizer.WaitForIdle(30));
  recognizer.Poll();
  EXPECT_EQ(log.Count("'#JSGF' header", LogLevel::Error), 1);
  EXPECT_EQ(log.Count("JSGF grammar was refused", LogLevel::Error), 1);
}

}  // namespace
}  // namespace veloria
