// Synthesis with espeak-ng (languages, fallback, rate and pitch), splitting a text into pieces, and speaking
// through the mixer piece by piece: when the done callback fires in headless time, stopping, cutting off, a
// synthesis failure part way, and a huge text spoken with flat memory.
#include "platform/speech/text_to_speech.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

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

// --- Pieces ---------------------------------------------------------------------------------------------------

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

TEST(SpeechPieces, SentencesLongRunsAndEveryScript) {
  const std::string longWord(25, 'x');
  const std::string kana = "あいうえおかきくけこさしすせそ";  // 15 characters of 3 bytes, no mark at all
  const std::string emoji = "😊😊😊😊😊";                    // 4 bytes each
  struct Case {
    std::string text;
    size_t maxBytes;
    std::vector<std::string> pieces;
  } cases[] = {
      {"Hello there. How are you? Fine!", 300, {"Hello there.", "How are you?", "Fine!"}},
      {"Pi is 3.14 today. Yes.", 300, {"Pi is 3.14 today.", "Yes."}},
      {"He said \"Stop.\" Then he left.", 300, {"He said \"Stop.\"", "Then he left."}},
      {"Wait... what?! Oh.", 300, {"Wait...", "what?!", "Oh."}},
      {"Title\nThe body, with no stop", 300, {"Title", "The body, with no stop"}},
      {"  \n\t ", 300, {}},
      {"", 300, {}},
      {"안녕하세요. 반가워요! 잘 지내요?", 300, {"안녕하세요.", "반가워요!", "잘 지내요?"}},
      {"こんにちは。元気ですか？はい！「そう。」", 300, {"こんにちは。", "元気ですか？", "はい！", "「そう。」"}},
      // No sentence end in reach: cut at the last blank...
      {"one two three four five six", 10, {"one two", "three four", "five six"}},
      {"สวัสดีครับ วันนี้อากาศดี ไปเที่ยวกัน", 40, {"สวัสดีครับ", "วันนี้อากาศดี", "ไปเที่ยวกัน"}},
      // ...else after a comma...
      {"きょうは、いいてんきですね", 20, {"きょうは、", "いいてんきで", "すね"}},
      // ...else between characters, never inside one.
      {longWord, 10, {std::string(10, 'x'), std::string(10, 'x'), std::string(5, 'x')}},
      {kana, 10, {"あいう", "えおか", "きくけ", "こさし", "すせそ"}},
      {emoji, 10, {"😊😊", "😊😊", "😊"}},
      // A sentence that would end just past the limit does not count as ending inside it.
      {"abcd efgh. ij", 8, {"abcd", "efgh.", "ij"}},
  };
  // Bytes that are not UTF-8 are still cut within the bound.
  const std::vector<std::string> invalid = SplitSpeechPieces(std::string(25, '\x80'), 10);
  ASSERT_EQ(invalid.size(), 3u);
  for (const std::string& piece : invalid) EXPECT_LE(piece.size(), 10u);
  for (const Case& c : cases) {
    const std::vector<std::string> pieces = SplitSpeechPieces(c.text, c.maxBytes);
    EXPECT_EQ(pieces, c.pieces) << c.text;
    std::string joined;
    for (const std::string& piece : pieces) {
      EXPECT_FALSE(piece.empty()) << c.text;
      EXPECT_LE(piece.size(), c.maxBytes) << c.text;
      EXPECT_FALSE(IsContinuationByte(piece.front())) << c.text;
      EXPECT_EQ(piece.front() == ' ' || piece.back() == ' ', false) << c.text;
      joined += piece;
    }
    EXPECT_EQ(WithoutBlanks(joined), WithoutBlanks(c.text)) << c.text;  // nothing lost, nothing doubled
  }
}

TEST(SpeechPieces, NextPieceWalksAHugeTextInBoundedSteps) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += i % 7 ? "word " : "averyveryverylongwordwithoutanybreakinsideitatall ";
  size_t pieces = 0, at = 0;
  for (SpeechPiece piece = NextSpeechPiece(text, 0, 64); piece.begin < text.size();
       piece = NextSpeechPiece(text, piece.end, 64)) {
    ASSERT_GE(piece.begin, at);
    ASSERT_GT(piece.end, piece.begin);
    ASSERT_LE(piece.end - piece.begin, 64u);
    at = piece.end;
    ++pieces;
  }
  EXPECT_EQ(NextSpeechPiece(text, at, 64).begin, text.size());
  EXPECT_GE(pieces, text.size() / 64);
}

// --- Speaking -------------------------------------------------------------------------------------------------

class SpeakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tts.SetDoneCallback([this] { ++done; });
  }
  // Polls until the first piece is playing (synthesis runs on another thread).
  bool WaitUntilPlaying() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tts.IsSynthesizing() && std::chrono::steady_clock::now() < deadline) tts.Poll();
    return tts.CurrentVoice() != 0;
  }
  // One headless frame: the mixer advances by game time, then the speech is polled.
  void Frame() {
    mixer.AdvanceSeconds(1.0 / 60);
    tts.Poll();
  }
  Mixer mixer{48000};
  TextToSpeech tts{mixer};
  int done = 0;
};

TEST_F(SpeakTest, DoneFiresOnTheFirstPollAfterTheSpeechHasBeenHeard) {
  tts.SetWaitInPoll(true);
  for (float rate : {1.0f, 1.5f}) {
    tts.SetRate(rate);
    tts.Speak("Welcome back to the island.");
    EXPECT_TRUE(tts.IsSpeaking());
    tts.Poll();
    ASSERT_NE(tts.CurrentVoice(), 0u);
    ASSERT_TRUE(tts.SynthesisComplete());  // one sentence: one piece
    const double length = tts.QueuedSeconds();
    const int steps = int(std::ceil(length * 60 - 1e-9));
    const int before = done;
    for (int i = 1; i < steps; ++i) {
      Frame();
      ASSERT_EQ(done, before) << "done after " << i << " of " << steps << " frames";
      ASSERT_TRUE(tts.IsSpeaking());
    }
    Frame();
    EXPECT_EQ(done, before + 1);
    EXPECT_FALSE(tts.IsSpeaking());
    EXPECT_EQ(mixer.VoiceCount(), 0u);
    tts.Poll();
    EXPECT_EQ(done, before + 1);
  }
}

TEST_F(SpeakTest, WaitInPollStartsPlaybackOnTheNextPoll) {
  tts.SetWaitInPoll(true);
  tts.Speak("One two three.");
  EXPECT_TRUE(tts.IsSynthesizing());
  tts.Poll();
  ASSERT_NE(tts.CurrentVoice(), 0u);
  EXPECT_TRUE(mixer.IsPlaying(tts.CurrentVoice()));
  EXPECT_FALSE(tts.IsSynthesizing());
  EXPECT_GT(tts.QueuedSeconds(), 0.3);
}

TEST_F(SpeakTest, ALongTextIsHeardWholePieceByPieceNeverFarAhead) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "This sentence is one of many in a long speech. ";
  const double whole = Synthesize(text).Seconds();
  tts.SetWaitInPoll(true);
  tts.Speak(text);
  tts.Poll();
  ASSERT_FALSE(tts.IsSynthesizing());
  size_t mostPieces = 0;
  double mostSeconds = 0, heard = 0;
  uint64_t lastPiece = 0;
  std::vector<std::string> heardTexts;
  while (done == 0 && heard < whole + 5) {
    mostPieces = std::max(mostPieces, tts.QueuedPieces());
    mostSeconds = std::max(mostSeconds, tts.QueuedSeconds());
    if (const uint64_t piece = tts.HeardPiece(); piece != lastPiece && piece != 0) {
      EXPECT_GT(piece, lastPiece);
      lastPiece = piece;
      heardTexts.push_back(tts.HeardPieceText());
    }
    Frame();
    heard += 1.0 / 60;
  }
  EXPECT_EQ(done, 1);
  // Gapless: the pieces one after the other last as long as the text synthesised at once, to a frame.
  EXPECT_NEAR(heard, whole, 1.0 / 60 + whole * 0.01);
  EXPECT_LE(mostPieces, kMaxSpeechPiecesAhead);
  EXPECT_LT(mostSeconds, kSpeechLeadSeconds + 5.0);  // the lead and one sentence at most
  EXPECT_EQ(heardTexts, SplitSpeechPieces(text));
  EXPECT_EQ(tts.HeardPiece(), 0u);
}

TEST_F(SpeakTest, StopWhileSynthesisingPlaysNothingAndReportsNothing) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "A long text that is stopped before it is heard. ";
  tts.Speak(text);
  tts.Stop();
  EXPECT_FALSE(tts.IsSpeaking());
  Synthesize("flush");  // queued behind the stopped job, so that job is over when this returns
  for (int i = 0; i < 5; ++i) tts.Poll();
  EXPECT_EQ(mixer.VoiceCount(), 0u);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(tts.CurrentVoice(), 0u);
  EXPECT_EQ(tts.QueuedPieces(), 0u);
}

TEST_F(SpeakTest, SpeakingAgainCutsOffTheFirstAndStopEndsPlayback) {
  tts.Speak("The first sentence, which is cut off. It has a second one.");
  ASSERT_TRUE(WaitUntilPlaying());
  const VoiceId first = tts.CurrentVoice();
  const uint64_t firstPiece = tts.HeardPiece();
  EXPECT_EQ(tts.HeardPieceText(), "The first sentence, which is cut off.");
  tts.Speak("The second.");
  EXPECT_FALSE(mixer.IsPlaying(first));
  ASSERT_TRUE(WaitUntilPlaying());
  EXPECT_EQ(mixer.VoiceCount(), 1u);
  EXPECT_GT(tts.HeardPiece(), firstPiece);
  EXPECT_EQ(tts.HeardPieceText(), "The second.");
  tts.Stop();
  EXPECT_EQ(mixer.VoiceCount(), 0u);
  tts.Poll();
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

// A stand-in synthesiser: 0.1 s of a constant per piece, failing on the piece whose text is `failOn`. It counts
// the pieces it is given and keeps the texts of the first few.
struct CountingSynthesizer {
  struct Seen {
    std::mutex mutex;
    size_t count = 0;
    std::vector<std::string> first;
  };
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  std::string failOn;
  size_t Count() const {
    std::lock_guard lock(seen->mutex);
    return seen->count;
  }
  std::vector<std::string> Texts() const {
    std::lock_guard lock(seen->mutex);
    return seen->first;
  }
  SpeechSynthesizer Get() const {
    return [seen = seen, failOn = failOn](const std::string& text, const SpeechSettings&, std::vector<float>* samples,
                                          std::string* error) {
      {
        std::lock_guard lock(seen->mutex);
        if (++seen->count <= 16) seen->first.push_back(text);
      }
      if (text == failOn) {
        *error = "the stand-in cannot say '" + text + "'";
        return false;
      }
      samples->assign(kSpeechSampleRate / 10, 0.25f);
      return true;
    };
  }
};

TEST_F(SpeakTest, ASynthesisFailurePartWayEndsTheSpeechAfterWhatWasMade) {
  for (bool wait : {true, false}) {
    CountingSynthesizer synth{.failOn = "Three."};
    tts.SetSynthesizer(synth.Get());
    tts.SetWaitInPoll(wait);
    LogCapture log;
    const int before = done;
    tts.Speak("One. Two. Three. Four. Five.");
    double heard = 0;
    while (done == before && heard < 10) {
      Frame();
      if (tts.IsSpeaking() && !tts.IsSynthesizing()) heard += 1.0 / 60;
      if (!wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(done, before + 1) << wait;
    EXPECT_FALSE(tts.IsSpeaking());
    EXPECT_EQ(synth.Texts(), (std::vector<std::string>{"One.", "Two.", "Three."})) << wait;
    EXPECT_NEAR(heard, 0.2, 2.0 / 60) << wait;  // the two pieces made before the failure were heard
    ASSERT_EQ(log.problems.size(), 1u);
    EXPECT_NE(log.problems[0].find("cannot say 'Three.'"), std::string::npos) << log.problems[0];
  }
}

TEST_F(SpeakTest, AFailureOnTheFirstPieceIsDoneWithoutPlaying) {
  CountingSynthesizer synth{.failOn = "Nothing comes of this."};
  tts.SetSynthesizer(synth.Get());
  tts.SetWaitInPoll(true);
  LogCapture log;
  tts.Speak("Nothing comes of this. Nor of this.");
  tts.Poll();
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(tts.IsSpeaking());
  EXPECT_EQ(mixer.VoiceCount(), 0u);
  EXPECT_EQ(synth.Count(), 1u);
}

// Resident memory of this process in bytes.
size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * size_t(::sysconf(_SC_PAGESIZE));
}

// 5 MB of text in sentences of varied length, some without any stop.
std::string HugeText() {
  const char* sentences[] = {"The tide is out and the rocks are dry. ", "Do you hear the gulls? ",
                             "Take the bow, the light is failing and the wolves come down after dark ",
                             "안녕하세요. ", "สวัสดีครับ วันนี้อากาศดี "};
  std::string text;
  text.reserve((5 << 20) + 256);
  for (size_t i = 0; text.size() < (5u << 20); ++i) text += sentences[i % 5];
  return text;
}

TEST_F(SpeakTest, AHugeTextIsSpokenToTheEndWithFlatMemory) {
  // Every piece of 5 MB through a quick stand-in synthesiser: the queue stays within its bound the whole way, and
  // the second half of the text adds nothing to the memory the first half needed.
  const std::string text = HugeText();
  size_t pieces = 0;
  for (SpeechPiece p = NextSpeechPiece(text, 0); p.begin < text.size(); p = NextSpeechPiece(text, p.end)) ++pieces;
  CountingSynthesizer synth;
  tts.SetSynthesizer(synth.Get());
  tts.SetWaitInPoll(true);
  size_t halfWay = 0, peakAfter = 0, mostPieces = 0;
  double mostSeconds = 0;
  tts.Speak(text);
  size_t frames = 0;
  while (done == 0 && frames < 10 * pieces) {
    tts.Poll();
    mostPieces = std::max(mostPieces, tts.QueuedPieces());
    mostSeconds = std::max(mostSeconds, tts.QueuedSeconds());
    mixer.AdvanceSeconds(0.1);  // long frames: a piece a frame
    if (++frames == pieces / 2) halfWay = ResidentBytes();
    if (frames > pieces / 2 && frames % 2048 == 0) peakAfter = std::max(peakAfter, ResidentBytes());
  }
  EXPECT_EQ(done, 1);
  EXPECT_EQ(synth.Count(), pieces);  // each piece synthesised once
  EXPECT_EQ(frames, pieces + 1);     // and heard a frame each, gapless to the end
  EXPECT_EQ(synth.Texts().front(), "The tide is out and the rocks are dry.");
  EXPECT_LE(mostPieces, kMaxSpeechPiecesAhead);
  EXPECT_LE(mostSeconds, kMaxSpeechPiecesAhead * 0.1 + 1e-9);
  // About 600 MB of samples pass through the second half alone; kept, they would show here.
  ASSERT_GT(halfWay, 0u);
  EXPECT_LT(peakAfter, halfWay + (size_t(32) << 20))
      << "resident memory grew by " << (peakAfter - halfWay) / 1024 << " KB in the second half";
}

TEST_F(SpeakTest, AHugeTextThroughEspeakKeepsSamplesAndMemoryBounded) {
  // The real voice for two minutes of speech: about forty pieces, never more than a few of them held.
  const std::string text = HugeText();
  tts.SetWaitInPoll(true);
  Synthesize("warm up");  // espeak-ng's own start-up memory is not the speech's
  const size_t start = ResidentBytes();
  size_t peak = start, mostFrames = 0, mostPieces = 0;
  tts.Speak(text);
  for (int frame = 0; frame < 120 * 60; ++frame) {
    Frame();
    ASSERT_TRUE(tts.IsSpeaking());
    mostPieces = std::max(mostPieces, tts.QueuedPieces());
    mostFrames = std::max(mostFrames, size_t(tts.QueuedSeconds() * kSpeechSampleRate));
    if (frame % 600 == 0) peak = std::max(peak, ResidentBytes());
  }
  EXPECT_GT(tts.SpokenSeconds(), 110.0);
  EXPECT_LE(mostPieces, kMaxSpeechPiecesAhead);
  EXPECT_LT(mostFrames, size_t(40 * kSpeechSampleRate));  // the lead and a few sentences, not the text
  // Freed pieces may sit in a sanitiser's quarantine, so the ceiling is on growth and generous; the whole text
  // at once would need gigabytes.
  EXPECT_LT(peak - start, size_t(160) << 20) << "resident memory grew by " << (peak - start) / 1024 << " KB";
  tts.Stop();
  EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace veloria
