// Synthesis with espeak-ng (languages, fallback, rate and pitch) and speaking through the mixer: handing
// the clip over, stopping, and when the done callback fires in headless time.
#include "platform/speech/text_to_speech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/core/log.h"

namespace veloria {
namespace {

// Keeps what is logged above plain messages, so an empty list means that synthesis ran without a
// warning or an error. The destructor unsubscribes first because the callback writes into this
// object.
class LogCapture {
 public:
  LogCapture() {
    m_id = Log::Subscribe([this](const LogEntry& e) {
      if (e.level != LogLevel::Message) problems.push_back(e.text);
    });
  }
  ~LogCapture() { Log::Unsubscribe(m_id); }
  std::vector<std::string> problems;

 private:
  LogSubscription m_id;
};

// Largest absolute sample. An empty buffer gives 0, so the tests' lower bound on the peak also
// catches missing sound.
float Peak(const PcmBuffer& pcm) {
  float peak = 0;
  for (float s : pcm.samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

// Median fundamental frequency of the voiced frames, by autocorrelation.
double MedianPitch(const PcmBuffer& pcm) {
  const int rate = pcm.sampleRate, frame = 1024;
  std::vector<double> estimates;
  // Takes whole frames one after another without overlap; a shorter rest at the end is ignored.
  for (size_t start = 0; start + frame < pcm.samples.size(); start += frame) {
    const float* x = pcm.samples.data() + start;
    double energy = 0;
    for (int i = 0; i < frame; ++i) energy += x[i] * x[i];
    // Skips silence and quiet sounds, whose mean square is below 0.001 (an RMS of about 0.03),
    // since their lags would add noise to the median.
    if (energy / frame < 1e-3) continue;
    int bestLag = 0;
    double best = 0;
    // Tries periods for pitches from 400 down to 60 Hz; at 22050 Hz, for example, lags 55 to 367.
    // The longest lag has to stay below the frame length, or no products are left to sum.
    for (int lag = rate / 400; lag <= rate / 60; ++lag) {
      double sum = 0;
      for (int i = 0; i + lag < frame; ++i) sum += x[i] * x[i + lag];
      // The sum is not divided by its number of terms, so longer lags, with fewer products, are at
      // a disadvantage. This favours one period over two, which would halve the pitch.
      if (sum > best) best = sum, bestLag = lag;
    }
    // The lag stays 0 if no sum was positive; such a frame is left out, which also avoids a
    // division by zero.
    if (bestLag) estimates.push_back(double(rate) / bestLag);
  }
  if (estimates.empty()) return 0;
  // Partial sorting is enough to put the median in its place. With an even count this is the upper
  // of the two middle values.
  std::nth_element(estimates.begin(), estimates.begin() + long(estimates.size() / 2), estimates.end());
  return estimates[estimates.size() / 2];
}

TEST(Synthesis, EveryListedLanguageHasAVoiceAndSpeaks) {
  struct Case {
    const char* code;
    const char* text;
  } cases[] = {
      {"en-US", "Hello, how are you today?"}, {"en-GB", "Good morning."},     {"ko-KR", "안녕하세요"},
      {"ja-JP", "こんにちは"},                {"th-TH", "สวัสดีครับ"},        {"de-DE", "Guten Tag."},
      {"fr-FR", "Bonjour à tous."},           {"es-ES", "Buenos días."},      {"zh-CN", "你好"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each language ties a reported problem to the code that caused it.
    LogCapture log;
    const PcmBuffer pcm = Synthesize(c.text, {.language = c.code});
    EXPECT_TRUE(log.problems.empty()) << c.code << ": " << (log.problems.empty() ? "" : log.problems[0]);
    EXPECT_EQ(pcm.sampleRate, kSpeechSampleRate);
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_GT(pcm.Seconds(), 0.3) << c.code;
    EXPECT_LT(pcm.Seconds(), 5.0) << c.code;
    EXPECT_GT(Peak(pcm), 0.05f) << c.code;
  }
}

TEST(Synthesis, UnknownLanguageIsReportedOnceAndSpokenInEnglish) {
  static int run = 0;  // reported once per process, so a repeated run needs a fresh code
  const std::string code = "xx-Q" + std::to_string(++run);
  LogCapture log;
  // Both calls use the same unknown code: the first logs the problem and the second must not
  // repeat it, yet both have to return speech.
  const PcmBuffer first = Synthesize("Hello there", {.language = code});
  const PcmBuffer second = Synthesize("Hello there", {.language = code});
  ASSERT_EQ(log.problems.size(), 1u);
  EXPECT_NE(log.problems[0].find(code), std::string::npos) << log.problems[0];
  // espeak-ng's output varies by a few samples from call to call, so the English voice shows in the length.
  const double english = Synthesize("Hello there", {.language = "en-US"}).Seconds();
  EXPECT_NEAR(first.Seconds(), english, english * 0.01);
  EXPECT_NEAR(second.Seconds(), english, english * 0.01);
  EXPECT_GT(Peak(first), 0.05f);
}

TEST(Synthesis, RateChangesLengthAndPitchChangesFundamental) {
  const std::string text = "The quick brown fox jumps over the lazy dog.";
  const double normal = Synthesize(text).Seconds();
  // Double rate would ideally halve the length and 0.6 would stretch it to about 1.67 times. The
  // limits of 0.7 and 1.3 leave room for pauses that do not scale exactly.
  EXPECT_LT(Synthesize(text, {.rate = 2.0f}).Seconds(), normal * 0.7);
  EXPECT_GT(Synthesize(text, {.rate = 0.6f}).Seconds(), normal * 1.3);
  const double low = MedianPitch(Synthesize(text, {.pitch = 0.3f}));
  const double high = MedianPitch(Synthesize(text, {.pitch = 1.8f}));
  // MedianPitch returns 0 when it finds no voiced frame. This check rules that out; otherwise the
  // comparison after it would hold for almost any value.
  EXPECT_GT(low, 50);
  EXPECT_GT(high, low * 1.3) << "low " << low << " Hz, high " << high << " Hz";
}

class SpeakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tts.SetDoneCallback([this] { ++done; });
  }
  // Polls until the synthesised clip is playing (synthesis runs on another thread).
  bool WaitUntilPlaying() {
    // Synthesis takes real time, not mixer time, so the limit uses the steady clock. Poll has to
    // be called in the loop because it is what hands the finished clip to the mixer; a voice of 0
    // means that nothing is playing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tts.IsSynthesizing() && std::chrono::steady_clock::now() < deadline) tts.Poll();
    return tts.CurrentVoice() != 0;
  }
  // Declared before the speaker that is built on it, so it also outlives it.
  Mixer mixer{48000};
  TextToSpeech tts{mixer};
  int done = 0;
};

TEST_F(SpeakTest, DoneFiresOnTheFirstPollAfterTheClipsTimeHasPassed) {
  for (float rate : {1.0f, 1.5f}) {
    tts.SetRate(rate);
    tts.Speak("Welcome back to the island.");
    EXPECT_TRUE(tts.IsSpeaking());
    ASSERT_TRUE(WaitUntilPlaying());
    const double length = tts.CurrentClip()->LengthSeconds();
    // The number of 1/60 s frames that covers the clip: 2.01 s is 120.6, so 121. The small
    // subtraction keeps a length of whole frames from being rounded up by one when the product
    // comes out a hair too large.
    const int steps = int(std::ceil(length * 60 - 1e-9));
    // The counter runs on through both rates, so each round compares with its own starting value.
    const int before = done;
    // Runs one frame fewer than needed, checking that the callback has not fired early; the step
    // after the loop crosses the end.
    for (int i = 1; i < steps; ++i) {
      mixer.AdvanceSeconds(1.0 / 60);
      tts.Poll();
      ASSERT_EQ(done, before) << "done after " << i << " of " << steps << " frames";
      ASSERT_TRUE(tts.IsSpeaking());
    }
    mixer.AdvanceSeconds(1.0 / 60);
    tts.Poll();
    EXPECT_EQ(done, before + 1);
    EXPECT_FALSE(tts.IsSpeaking());
    EXPECT_EQ(mixer.VoiceCount(), 0u);
    // A finished clip is reported once, however often Poll is called afterwards.
    tts.Poll();
    EXPECT_EQ(done, before + 1);
  }
}

TEST_F(SpeakTest, WaitInPollStartsPlaybackOnTheNextPoll) {
  tts.SetWaitInPoll(true);
  tts.Speak("One two three.");
  // In this mode one Poll is enough, with no loop or deadline, because it waits for the synthesis
  // to finish before it starts the voice.
  tts.Poll();
  ASSERT_NE(tts.CurrentVoice(), 0u);
  EXPECT_TRUE(mixer.IsPlaying(tts.CurrentVoice()));
  // The clip keeps the rate of the synthesis although the mixer runs at 48000.
  EXPECT_EQ(tts.CurrentClip()->Frequency(), kSpeechSampleRate);
}

TEST_F(SpeakTest, SpeakReturnsAtOnceForALongText) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "This sentence is one of many in a long speech. ";
  const auto t0 = std::chrono::steady_clock::now();
  // Measured before Speak, because jobs are queued: the other way round this call would also wait
  // for the background job and the comparison would mean nothing.
  const PcmBuffer direct = Synthesize(text);
  const auto t1 = std::chrono::steady_clock::now();
  tts.Speak(text);
  const auto t2 = std::chrono::steady_clock::now();
  // Speak may take at most a tenth of the time of the full synthesis, a ratio that holds on slow
  // and fast machines alike.
  EXPECT_LT((t2 - t1) * 10, t1 - t0);
  ASSERT_TRUE(WaitUntilPlaying());
  EXPECT_NEAR(double(tts.CurrentClip()->SampleCount()), double(direct.Frames()), direct.Frames() * 0.001);
}

TEST_F(SpeakTest, StopWhileSynthesisingPlaysNothingAndReportsNothing) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "A long text that is stopped before it is heard. ";
  tts.Speak(text);
  tts.Stop();
  EXPECT_FALSE(tts.IsSpeaking());
  Synthesize("flush");  // queued behind the stopped job, so that job is over when this returns
  // Gives a clip from the stopped job several chances to be handed over; none may start a voice or
  // call the callback.
  for (int i = 0; i < 5; ++i) tts.Poll();
  EXPECT_EQ(mixer.VoiceCount(), 0u);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(tts.CurrentClip(), nullptr);
}

TEST_F(SpeakTest, SpeakingAgainCutsOffTheFirstAndStopEndsPlayback) {
  tts.Speak("The first sentence, which is cut off.");
  ASSERT_TRUE(WaitUntilPlaying());
  // Kept because CurrentVoice no longer names this voice after the second Speak. The check that
  // follows comes before any Poll, so Speak itself must silence the old clip.
  const VoiceId first = tts.CurrentVoice();
  tts.Speak("The second.");
  EXPECT_FALSE(mixer.IsPlaying(first));
  ASSERT_TRUE(WaitUntilPlaying());
  EXPECT_EQ(mixer.VoiceCount(), 1u);
  tts.Stop();
  EXPECT_EQ(mixer.VoiceCount(), 0u);
  tts.Poll();
  // Neither being replaced nor being stopped counts as done, so code that waits for the callback
  // has to handle both cases itself.
  EXPECT_EQ(done, 0);
}

TEST_F(SpeakTest, EmptyTextIsDoneWithoutPlaying) {
  tts.SetWaitInPoll(true);
  // Text of white space alone counts as empty. It still completes through Poll with one callback,
  // so a caller waiting for the end is not left hanging.
  tts.Speak(" \n ");
  tts.Poll();
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(tts.IsSpeaking());
  EXPECT_EQ(mixer.VoiceCount(), 0u);
}

}  // namespace
}  // namespace veloria
