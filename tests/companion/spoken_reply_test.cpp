// Replies spoken piece by piece on a hand-stepped companion scene: the talking flag and the animator's "Talking"
// fall however the speech ends (heard to the end, stop speaking, a synthesis failure part way) and stay up across
// a new reply; the lip-sync walks the piece being heard and closes the mouth when the voice stops; a 5 MB reply is
// spoken with bounded samples and flat memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "tests/companion/companion_world.h"

using namespace companion_test;
using namespace veloria;

namespace {

class SpokenReplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.store->SetString("apikey", c.server->Keys().openAI);
    c.Build();
  }
  TextToSpeech& Speech() { return c.speech.Speech(); }
  bool Talking() { return c.manager->isTalking && c.animator->GetBool("Talking"); }
  bool NotTalking() { return !c.manager->isTalking && !c.animator->GetBool("Talking"); }
  // Asks and waits for the reply, which is then being spoken.
  void Reply(const std::string& reply) {
    c.server->SetChatReply(reply);
    ASSERT_TRUE(c.AskAndWait("tell me"));
    ASSERT_EQ(c.dialog->text, reply);
    ASSERT_TRUE(Talking());
  }
  // Runs frames until a piece is heard; its number.
  uint64_t HeardPiece() {
    EXPECT_TRUE(c.FramesUntil([&] { return Speech().HeardPiece() != 0; }));
    return Speech().HeardPiece();
  }
  CompanionWorld c;
};

TEST_F(SpokenReplyTest, TheFlagFallsHoweverTheSpeechEnds) {
  // Heard to the end: the flag stays up until the last piece has played.
  Reply("The tide is out. The rocks are dry. Come and see.");
  int heardPieces = 0;
  uint64_t last = 0;
  while (Speech().IsSpeaking()) {
    ASSERT_TRUE(Talking());
    if (const uint64_t piece = Speech().HeardPiece(); piece && piece != last) ++heardPieces, last = piece;
    c.Frame();
  }
  EXPECT_EQ(heardPieces, 3);
  EXPECT_TRUE(NotTalking());

  // Stop speaking, part way through the second piece.
  Reply("First this. Then that. And then the rest.");
  const uint64_t first = HeardPiece();
  ASSERT_TRUE(c.FramesUntil([&] { return Speech().HeardPiece() > first; }));
  c.manager->OnClickStopSpeak();
  EXPECT_FALSE(Speech().IsSpeaking());
  EXPECT_TRUE(NotTalking());
  for (int i = 0; i < 5; ++i) c.Frame();
  EXPECT_TRUE(NotTalking());

  // A new reply while one is spoken: the flag stays up, then falls once, after the new reply.
  Reply("This one is cut off by the next reply. It never ends.");
  Reply("Short.");
  ASSERT_TRUE(c.FramesUntil([&] { return !Speech().IsSpeaking(); }));
  EXPECT_TRUE(NotTalking());
}

TEST_F(SpokenReplyTest, ASynthesisFailurePartWayLowersTheFlag) {
  const std::string reply = "This piece is spoken. This one cannot be. Nor this one.";
  Speech().SetSynthesizer([](const std::string& text, const SpeechSettings&, std::vector<float>* samples,
                             std::string* error) {
    if (text == "This one cannot be.") {
      *error = "no voice for this piece";
      return false;
    }
    samples->assign(kSpeechSampleRate / 2, 0.1f);
    return true;
  });
  LogLines log;
  Reply(reply);
  ASSERT_TRUE(c.FramesUntil([&] { return !c.manager->isTalking; }));
  EXPECT_TRUE(NotTalking());
  EXPECT_FALSE(Speech().IsSpeaking());
  EXPECT_TRUE(log.Has("no voice for this piece"));
  EXPECT_EQ(c.dialog->text, reply);  // the reply stays shown
}

// The single-letter lines the lip-sync writes, from line `from` on.
std::vector<std::string> Letters(const LogLines& log, size_t from = 0) {
  std::vector<std::string> out;
  for (size_t i = from; i < log.lines.size(); ++i)
    if (log.lines[i].size() == 1) out.push_back(log.lines[i]);
  return out;
}

TEST_F(SpokenReplyTest, TheMouthWalksThePieceBeingHeardAndClosesWhenTheVoiceStops) {
  // Ten frames a letter is slower than the voice: the walk over the first piece is cut short when the second is
  // heard, and the second's walk when the voice stops.
  LogLines log;
  Reply("Eee eee eee eee eee eee. Ooo ooo ooo ooo ooo ooo.");
  const uint64_t first = HeardPiece();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(Speech().HeardPieceText(), "Eee eee eee eee eee eee.");
  ASSERT_TRUE(c.FramesUntil([&] { return Speech().HeardPiece() != first; }));
  ASSERT_EQ(Speech().HeardPieceText(), "Ooo ooo ooo ooo ooo ooo.");
  const size_t switched = log.lines.size();
  const std::vector<std::string> before = Letters(log);
  ASSERT_FALSE(before.empty());
  EXPECT_LT(before.size(), 18u);  // the first piece's eighteen letters were not all walked
  for (const std::string& letter : before) EXPECT_EQ(letter, "E");
  c.Frame();
  ASSERT_TRUE(c.FramesUntil([&] { return !Speech().IsSpeaking(); }));
  const std::vector<std::string> after = Letters(log, switched);
  ASSERT_FALSE(after.empty());
  for (const std::string& letter : after) EXPECT_EQ(letter, "O");
  c.Frame();
  EXPECT_FALSE(c.lipSync->isRunning);
  for (float weight : {c.lipSync->_A_Value, c.lipSync->_I_Value, c.lipSync->_U_Value, c.lipSync->_E_Value,
                       c.lipSync->_O_Value})
    EXPECT_EQ(weight, 0.0f);
}

size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * size_t(::sysconf(_SC_PAGESIZE));
}

TEST_F(SpokenReplyTest, AFiveMegabyteReplyIsSpokenWithBoundedSamplesAndFlatMemory) {
  std::string reply;
  const char* sentences[] = {"Hello, friend. ", "Where have you been all this time? ",
                             "The wolves come down from the hills after dark, so stay close to the fire ",
                             "오늘 날씨가 좋네요. ", "こんにちは、げんきですか。"};
  for (size_t i = 0; reply.size() < (5u << 20); ++i) reply += sentences[i % 5];
  c.server->SetChatReply(reply);
  Synthesize("warm up");
  const size_t start = ResidentBytes();
  ASSERT_TRUE(c.AskAndWait("tell me everything"));
  ASSERT_TRUE(Talking());
  size_t peak = ResidentBytes(), mostPieces = 0;
  double mostSeconds = 0;
  for (int frame = 0; frame < 60 * 60; ++frame) {  // a minute of her speaking
    c.Frame();
    ASSERT_TRUE(Talking()) << frame;
    mostPieces = std::max(mostPieces, Speech().QueuedPieces());
    mostSeconds = std::max(mostSeconds, Speech().QueuedSeconds());
    if (frame % 600 == 0) peak = std::max(peak, ResidentBytes());
  }
  EXPECT_GT(Speech().SpokenSeconds(), 55.0);
  EXPECT_LE(mostPieces, kMaxSpeechPiecesAhead);
  EXPECT_LT(mostSeconds, 40.0);
  // The reply itself is held a few times over (reply, record, history, dialog, speech); the samples stay bounded.
  // A sanitiser's quarantine may keep freed pieces, hence a ceiling on growth with room to spare: the whole
  // reply's samples at once would take gigabytes.
  EXPECT_LT(peak - start, size_t(200) << 20) << "resident memory grew by " << (peak - start) / 1024 << " KB";
  c.manager->OnClickStopSpeak();
  c.Frame();
  EXPECT_TRUE(NotTalking());
  EXPECT_FALSE(c.lipSync->isRunning);
}

}  // namespace
