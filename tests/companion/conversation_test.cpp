// The conversation manager on a hand-stepped companion scene against the companion test server: word counting,
// history trimming, the request's lines, the thinking line, replies and the 5-character rule, failures, talking,
// copy, profiles and language tints; the key never reaches the log.
#include <gtest/gtest.h>

#include "tests/companion/companion_world.h"
#include "toolkit/util.h"

using namespace companion_test;
using namespace veloria;

namespace {

// Wraps the two texts in shared ownership, the form in which the tests push lines into the
// history. Both arguments are taken by value and moved on, so literals and temporaries both work.
std::shared_ptr<GTPChatLine> ChatLine(std::string role, std::string content) {
  return std::make_shared<GTPChatLine>(std::move(role), std::move(content));
}

// A line of n words.
std::string Words(int n) {
  // The blank goes before every word but the first, so nothing leads or trails and the line counts
  // as exactly n words: Words(3) gives "w0 w1 w2", Words(0) an empty string.
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " w" : "w") + std::to_string(i);
  return out;
}

// Each test gets its own instance, hence a new world, server and history, so request counts start
// from zero in every test.
class ConversationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key has to be in the store before Build(), which already runs the first frame. The
    // pointers to scene objects are null until Build() returns.
    c.store->SetString("apikey", c.server->Keys().openAI);
    c.Build();
  }
  CompanionWorld c;
};

// Runs without the fixture and without a server, since counting sends no request.
TEST(CountWords, SplitsOnlyAtBlankTabLineFeedAndCarriageReturn) {
  CompanionWorld c(false);
  c.Build();
  // Runs of separators count once and those at the ends add nothing. Text without one of the four
  // separators is a single word, however long: the Japanese greeting counts 1, and the
  // non-breaking space joins its neighbours.
  const struct {
    const char* text;
    int words;
  } cases[] = {
      {"", 0},
      {"   \t\r\n ", 0},
      {"one", 1},
      {"a  b", 2},
      {"one\ttwo\nthree\rfour", 4},
      {"  leading and trailing  ", 3},
      {"comma,separated;words", 1},
      {"こんにちは世界", 1},
      {"สวัสดีครับ เพื่อน", 2},
      {"non\u00a0breaking", 1},
  };
  for (const auto& row : cases) EXPECT_EQ(c.manager->CountWords(row.text), row.words) << row.text;
}

// Trimming goes on while base prompt plus history exceed the budget, and being equal to it is
// allowed. Seven lines of two words over a budget of 3 go from 14 words to 8, then to 2, leaving
// one line. With a base prompt of three words, 3 + 16 exceeds 10, and one pass leaves 3 + 4. A
// negative budget can never be met, so an empty history must end the loop as well.
TEST_F(ConversationTest, TrimmingRemovesThreeOldestLinesAPassAndLogsTheSizes) {
  const struct {
    const char* what;
    int budget;
    std::string basePrompt;
    std::vector<int> lineWords;
    size_t linesLeft;
    std::string log;
  } cases[] = {
      {"four lines of four words over a budget of ten", 10, "", {4, 4, 4, 4}, 1, "Prompt tokens: 0 History token size:4"},
      {"the base prompt counts but is not trimmed", 10, "one two three", {4, 4, 4, 4}, 1,
       "Prompt tokens: 3 History token size:4"},
      {"at the budget nothing goes", 16, "", {4, 4, 4, 4}, 4, "Prompt tokens: 0 History token size:16"},
      {"many short lines under the budget stay", 1000, "", std::vector<int>(40, 2), 40,
       "Prompt tokens: 0 History token size:80"},
      {"two passes", 3, "", {2, 2, 2, 2, 2, 2, 2}, 1, "Prompt tokens: 0 History token size:2"},
      {"fewer than three lines left in a pass", 0, "", {5, 5}, 0, "Prompt tokens: 0 History token size:0"},
      {"a negative budget empties the history and ends", -5, "", {1, 1, 1, 1}, 0,
       "Prompt tokens: 0 History token size:0"},
  };
  for (const auto& row : cases) {
    auto profile = std::make_shared<Friend>();
    profile->_friendTokenMemory = row.budget;
    profile->_basePrompt = row.basePrompt;
    // Selected before the lines are pushed: the expected sizes hold only if no line of the
    // previous row is left.
    c.manager->SetActiveFriend(profile);
    for (size_t i = 0; i < row.lineWords.size(); ++i)
      c.manager->_chatHistory.push_back(ChatLine(i % 2 ? "assistant" : "user", Words(row.lineWords[i])));
    // Copied before trimming, because the line itself may be removed. Every row has at least two
    // lines, so back() is valid here.
    const std::string newestLine = c.manager->_chatHistory.back()->_content;
    LogLines log;
    c.manager->TrimHistoryIfNeeded();
    EXPECT_EQ(c.manager->_chatHistory.size(), row.linesLeft) << row.what;
    EXPECT_TRUE(log.Has(row.log)) << row.what;
    // Rows that empty the history have no last line to read.
    if (row.linesLeft > 0) {
      EXPECT_EQ(c.manager->_chatHistory.back()->_content, newestLine) << row.what;
    }
  }
}

TEST_F(ConversationTest, AQuestionSendsPersonaTrimmedHistoryDirectionAndQuestionAndShowsTheThinkingLine) {
  ASSERT_TRUE(c.AskAndWait("first question"));
  ASSERT_EQ(c.manager->_chatHistory.size(), 2u);
  // The server chose this answer, so it is read back from the history for the expected messages
  // below.
  const std::string firstAnswer = c.manager->_chatHistory[1]->_content;

  // With the reply held back, the thinking line cannot be overwritten while it is checked.
  c.server->HoldReplies(true);
  c.manager->GetGPT3Text("How are you?");
  EXPECT_EQ(c.status->text, ZuUtil::ConvertColorCodesToRichText("(AI is thinking) You said: `$How are you?``"));
  // The check above runs the same conversion on both sides; this one shows that the question
  // survives it.
  EXPECT_NE(c.status->text.find("How are you?"), std::string::npos);
  ASSERT_TRUE(c.FramesUntil([&] { return c.server->RequestCount() == 2; }));
  c.server->HoldReplies(false);

  const auto messages = CompanionWorld::Messages(c.server->Requests().back());
  // The order matters: persona first, then the earlier exchange from oldest to newest, then the
  // direction, and the new question last.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"system", kMirethPersona},
      {"user", "first question"},
      {"assistant", firstAnswer},
      {"system", "unset"},
      {"user", "How are you?"},
  };
  EXPECT_EQ(messages, expected);
  const nlohmann::json body = nlohmann::json::parse(c.server->Requests().back().body);
  EXPECT_EQ(body["model"], "gpt-3.5-turbo");
  EXPECT_EQ(body["max_tokens"], 300);
  EXPECT_TRUE(c.server->Problems().empty()) << c.server->ProblemText();
}

// The limit counts characters, not bytes: the two-syllable Korean greeting takes six bytes in
// UTF-8 and is still rejected, while the five-syllable one passes.
TEST_F(ConversationTest, RepliesShorterThanFiveCharactersAreReplacedAndLeaveNoHistory) {
  const struct {
    const char* reply;
    bool accepted;
  } cases[] = {
      {"", false}, {"abc", false}, {"abcd", false}, {"abcde", true}, {"안녕", false}, {"안녕하세요", true},
  };
  for (const auto& row : cases) {
    // Clears what an accepted row leaves behind; otherwise the next rejected row would not find an
    // empty history.
    c.manager->ForgetStuff();
    c.server->SetChatReply(row.reply);
    LogLines log;
    ASSERT_TRUE(c.AskAndWait("Say something")) << row.reply;
    if (row.accepted) {
      EXPECT_EQ(c.dialog->text, row.reply);
      ASSERT_EQ(c.manager->_chatHistory.size(), 2u) << row.reply;
      EXPECT_EQ(c.manager->_chatHistory[0]->_role, "user");
      EXPECT_EQ(c.manager->_chatHistory[0]->_content, "Say something");
      EXPECT_EQ(c.manager->_chatHistory[1]->_role, "assistant");
      EXPECT_EQ(c.manager->_chatHistory[1]->_content, row.reply);
    } else {
      EXPECT_EQ(c.dialog->text, "Error. I don't know what to say.") << row.reply;
      EXPECT_TRUE(c.manager->_chatHistory.empty()) << row.reply;
      EXPECT_TRUE(log.Has(std::string("Error parsing reply: ") + row.reply)) << row.reply;
    }
    EXPECT_EQ(c.status->text, "");
    // Holds for both outcomes: the replacement sentence raises the flag too.
    EXPECT_TRUE(c.manager->isTalking);
  }
}

// The first exchange succeeds, so there is a dialog text and a history of two lines that the
// failure could damage. The failed question is not added, and the size stays 2.
TEST_F(ConversationTest, AFailedRequestShowsTheReasonAndKeepsDialogAndHistory) {
  ASSERT_TRUE(c.AskAndWait("hello"));
  const std::string dialogBefore = c.dialog->text;
  c.server->SetReply(test::CompanionService::Chat, Status(401));
  c.manager->_openAI_APIKey = "sk-wrong-key-that-must-stay-secret";
  // Subscribed after the successful exchange, so the lines come from the failing request alone.
  LogLines log;
  ASSERT_TRUE(c.AskAndWait("are you there?"));
  EXPECT_EQ(c.status->text, "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(c.dialog->text, dialogBefore);
  EXPECT_EQ(c.manager->_chatHistory.size(), 2u);
  EXPECT_TRUE(log.Contains("Got callback! Data: ZuDB contains")) << testing::PrintToString(log.lines);
  EXPECT_TRUE(log.Contains("question=are you there?"));
  // Searches for the beginning of the key, so a shortened key in the log would be noticed as well.
  EXPECT_FALSE(log.Contains("sk-wrong-key")) << testing::PrintToString(log.lines);
  EXPECT_FALSE(log.Contains(c.server->Keys().openAI));
}

TEST_F(ConversationTest, TalkingRisesWithAReplyAndFallsWhenTheDeviceHasSpoken) {
  c.server->SetChatReply("Hi! So good to hear you.");
  ASSERT_TRUE(c.AskAndWait("hello"));
  EXPECT_TRUE(c.manager->isTalking);
  EXPECT_TRUE(c.animator->GetBool("Talking"));
  EXPECT_TRUE(c.lipSync->isRunning);
  // No button is pressed here; stepping frames lets the device finish speaking, which lowers the
  // flag.
  ASSERT_TRUE(c.FramesUntil([&] { return !c.manager->isTalking; }));
  EXPECT_FALSE(c.animator->GetBool("Talking"));

  // The stop button lowers the flag at once; so does the stop-speaking button, which silences the device: her
  // speech has ended, although a stopped voice gets no done callback.
  ASSERT_TRUE(c.AskAndWait("again"));
  // No frame runs between the call and the checks, so the flag, the animator and the device must
  // change within the call itself.
  c.manager->OnClickStopSpeak();
  EXPECT_FALSE(c.speech.Speech().IsSpeaking());
  EXPECT_FALSE(c.manager->isTalking);
  EXPECT_FALSE(c.animator->GetBool("Talking"));
  ASSERT_TRUE(c.AskAndWait("and again"));
  EXPECT_TRUE(c.manager->isTalking);
  c.manager->OnStopButton();
  EXPECT_FALSE(c.manager->isTalking);
  EXPECT_FALSE(c.animator->GetBool("Talking"));
}

TEST_F(ConversationTest, CopyPutsExactlyTheDialogOnTheClipboard) {
  // A marker that differs from both the empty dialog and the later reply, so any write to the
  // clipboard shows.
  c.ui.GetClipboard().Set("untouched");
  c.dialog->text = "";
  c.manager->OnCopyButton();
  EXPECT_EQ(c.status->text, "Nothing to copy");
  EXPECT_EQ(c.ui.GetClipboard().Get(), "untouched");

  // Tags, quotes, an ampersand and a multi-byte emoji must arrive unchanged, neither escaped nor
  // stripped.
  const std::string reply = "Missed u! <b>lol</b> \"quotes\" & emoji 😊";
  c.server->SetChatReply(reply);
  ASSERT_TRUE(c.AskAndWait("hi"));
  c.manager->OnCopyButton();
  EXPECT_EQ(c.status->text, "Copied to clipboard");
  EXPECT_EQ(c.ui.GetClipboard().Get(), reply);
}

// With a single profile, stepping either way wraps round to index 0, yet it still counts as a new
// selection and resets everything.
TEST_F(ConversationTest, NextAndPreviousWithOneProfileReselectItAndClearTheConversation) {
  for (bool next : {true, false}) {
    ASSERT_TRUE(c.AskAndWait("remember me"));
    ASSERT_FALSE(c.manager->_chatHistory.empty());
    // Raised by hand, so the later check does not depend on whether the device is still speaking.
    c.manager->isTalking = true;
    if (next)
      c.manager->OnNextFriend();
    else
      c.manager->OnPreviousFriend();
    EXPECT_TRUE(c.manager->_chatHistory.empty());
    EXPECT_EQ(c.dialog->text, "Click Start for the character to introduce themselves.");
    EXPECT_EQ(c.status->text, "");
    EXPECT_FALSE(c.manager->isTalking);
    ASSERT_TRUE(c.manager->_activeFriend);
    EXPECT_EQ(c.manager->_activeFriend->_name, "Mireth");
    EXPECT_EQ(c.manager->GetFriendIndex(), 0);
  }
}

TEST_F(ConversationTest, AdviceAsksWithTheAdvicePromptAndNoUserLine) {
  ASSERT_TRUE(c.AskAndWait("something to forget"));
  c.server->SetChatReply("Drink some water, babe.");
  c.server->HoldReplies(true);
  c.manager->OnAdviceButton();
  // Checked before any frame runs: the button itself clears the dialog and the history and sets
  // the status.
  EXPECT_EQ(c.status->text, "Thinking...");
  EXPECT_EQ(c.dialog->text, "");
  EXPECT_TRUE(c.manager->_chatHistory.empty());
  ASSERT_TRUE(c.FramesUntil([&] { return c.server->RequestCount() == 2; }));
  c.server->HoldReplies(false);
  // Waits on the dialog, since this status text differs from the thinking line that AskAndWait()
  // watches.
  ASSERT_TRUE(c.FramesUntil([&] { return c.dialog->text == "Drink some water, babe."; }));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"system", kMirethPersona}, {"system", "unset"}, {"system", "unset"}};
  EXPECT_EQ(CompanionWorld::Messages(c.server->Requests().back()), expected);
  // The advice prompt is remembered under the system role, in the place a user's question would
  // take.
  ASSERT_EQ(c.manager->_chatHistory.size(), 2u);
  EXPECT_EQ(c.manager->_chatHistory[0]->_role, "system");
  EXPECT_EQ(c.manager->_chatHistory[0]->_content, "unset");
  EXPECT_EQ(c.manager->_chatHistory[1]->_content, "Drink some water, babe.");
}

TEST_F(ConversationTest, LanguageButtonsTintTheChosenOneGreen) {
  const glm::vec4 green{0, 1, 0, 1}, white{1, 1, 1, 1};
  // The rows build on each other: an unknown or empty code leaves the tint where the previous row
  // put it, so "fr-FR" still expects the Japanese button.
  const struct {
    const char* code;
    int green;  // index of the green button after the call
  } cases[] = {{"ko-KR", 1}, {"ja-JP", 2}, {"fr-FR", 2}, {"th-TH", 3}, {"", 3}, {"en-US", 0}};
  // The scene starts in English.
  EXPECT_EQ(c.languageImages[0]->color, green);
  for (const auto& row : cases) {
    c.manager->Setting(row.code);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.languageImages[k]->color, k == row.green ? green : white) << row.code;
    // The device takes over every code, even those that move no tint.
    EXPECT_EQ(c.speech.Speech().Language(), row.code);
  }
}

TEST_F(ConversationTest, TheRecognisedTextIsShownThenAsked) {
  c.server->HoldReplies(true);
  // Hands over the text directly, so no recording or recognition takes part.
  c.manager->OnResultSpeech("what's up");
  EXPECT_EQ(c.status->text, ZuUtil::ConvertColorCodesToRichText("(AI is thinking) You said: `$what's up``"));
  ASSERT_TRUE(c.FramesUntil([&] { return c.server->RequestCount() == 1; }));
  EXPECT_EQ(CompanionWorld::Messages(c.server->Requests().back()).back(),
            (std::pair<std::string, std::string>{"user", "what's up"}));
  c.server->HoldReplies(false);
}

}  // namespace
