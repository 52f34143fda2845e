// The prompt manager: its size estimate, prompt building and trimming, and the journal summary request sent
// through the chat client to the companion test server.
#include <gtest/gtest.h>

#include "companion/prompt_manager.h"
#include "service_fixture.h"

using namespace veloria;

namespace {

// Takes a string and not a char because the Korean and emoji cases repeat characters that are
// several bytes long in UTF-8.
std::string Repeat(const std::string& piece, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// The estimate comes to 1.25 per character: 4916 characters give 6145, which is too big, while
// 4915 give 6143.75, which still fits. The cases sit on either side of that edge.
TEST(PromptManagerTest, SizeEstimateCountsCharactersOfJournalAndInteractions) {
  struct Case {
    const char* name;
    std::string base;
    std::string journal;
    std::vector<std::string> contents;
    bool tooBig;
  };
  // The last two rows fix the unit. 4915 emoji are 19660 bytes and 9830 UTF-16 units, yet they
  // must fit, so each one counts as a single character. The base prompt row stays at the edge with
  // 10000 extra characters that must not be added.
  const std::vector<Case> cases = {
      {"4916 characters", "", "", {Repeat("a", 2458), Repeat("b", 2458)}, true},
      {"4915 characters", "", "", {Repeat("a", 2458), Repeat("b", 2457)}, false},
      {"journal counts", "", Repeat("j", 4916), {}, true},
      {"journal and interactions add up", "", Repeat("j", 916), {Repeat("a", 4000)}, true},
      {"base prompt does not count", Repeat("p", 10000), "", {Repeat("a", 4915)}, false},
      {"4916 Korean characters", "", "", {Repeat("가", 4916)}, true},
      {"4915 emoji", "", "", {Repeat("😀", 4915)}, false},
  };
  for (const Case& c : cases) {
    GPTPromptManager manager;
    manager.SetBaseSystemPrompt(c.base);
    manager.SetJournalSystemPrompt(c.journal);
    for (const std::string& content : c.contents) manager.AddInteraction("user", content);
    EXPECT_EQ(manager.IsTooBig(), c.tooBig) << c.name << " (estimate " << manager.EstimatedTokens() << ")";
  }
  GPTPromptManager manager;
  manager.AddInteraction("user", Repeat("a", 4916));
  EXPECT_FLOAT_EQ(manager.EstimatedTokens(), 6145.0f);
}

// Copies role and text out of the queue's pointers, so that comparisons look at the contents and
// not at addresses, and a failure prints readable pairs.
std::vector<std::pair<std::string, std::string>> Contents(const GTPChatQueue& lines) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& line : lines) out.emplace_back(line->_role, line->_content);
  return out;
}

TEST(PromptManagerTest, BuildPromptLeavesOutTheNewestLines) {
  GPTPromptManager manager;
  manager.SetBaseSystemPrompt("base");
  for (int i = 0; i < 5; ++i) manager.AddInteraction(i % 2 ? "assistant" : "user", "line " + std::to_string(i));
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The argument is the number of newest lines to leave out. With five lines stored, 8 asks for
  // more than there are and must give no lines at all, just as 5 does. Both system lines are
  // present even when the journal is empty.
  EXPECT_EQ(Contents(manager.BuildPrompt(8)), (Pairs{{"system", "base"}, {"system", ""}}));
  EXPECT_EQ(Contents(manager.BuildPrompt(5)), (Pairs{{"system", "base"}, {"system", ""}}));
  EXPECT_EQ(Contents(manager.BuildPrompt(2)),
            (Pairs{{"system", "base"}, {"system", ""}, {"user", "line 0"}, {"assistant", "line 1"}, {"user", "line 2"}}));
  EXPECT_EQ(manager.BuildPrompt(0).size(), 7u);
}

TEST(PromptManagerTest, TrimKeepsTheNewestAndResetClearsEverything) {
  GPTPromptManager manager;
  for (int i = 0; i < 5; ++i) manager.AddInteraction("user", std::to_string(i));
  // A limit above the current count must leave the list alone; the next call, with 3, drops "0"
  // and "1" from the front.
  manager.TrimInteractionsToLastNLines(10);
  EXPECT_EQ(manager.Interactions().size(), 5u);
  manager.TrimInteractionsToLastNLines(3);
  ASSERT_EQ(manager.Interactions().size(), 3u);
  EXPECT_EQ(manager.Interactions().front()._content, "2");
  EXPECT_EQ(manager.Interactions().back()._content, "4");
  manager.TrimInteractionsToLastNLines(0);
  EXPECT_TRUE(manager.Interactions().empty());

  // All three parts are filled again first, so that each check after Reset shows something being
  // cleared.
  manager.SetBaseSystemPrompt("b");
  manager.SetJournalSystemPrompt("j");
  manager.AddInteraction("user", "x");
  manager.Reset();
  EXPECT_TRUE(manager.Interactions().empty());
  EXPECT_EQ(manager.BaseSystemPrompt(), "");
  EXPECT_EQ(manager.JournalSystemPrompt(), "");
}

// Puts the prompt manager on the same object as the chat client, which is where it looks for one;
// the last test uses a separate object to show the failure. It starts with 20 numbered
// interactions, even ones from the user and odd ones from the assistant, so that order and role
// can be checked from the number.
class JournalTest : public companion_test::ServiceTest {
 public:
  void SetUp() override {
    // The base SetUp must run first, since it creates the "GameLogic" object used on the next
    // line.
    ServiceTest::SetUp();
    manager = &gameLogic->AddComponent<GPTPromptManager>();
    manager->SetBaseSystemPrompt("You are Mireth.");
    manager->SetJournalSystemPrompt("Journal: we met.");
    for (int i = 0; i < 20; ++i) manager->AddInteraction(i % 2 ? "assistant" : "user", "interaction " + std::to_string(i));
  }
  std::vector<std::string> InteractionTexts() const {
    std::vector<std::string> out;
    for (const GPTInteractions& i : manager->Interactions()) out.push_back(i._content);
    return out;
  }
  // The range is half open: Numbered(12, 20) gives interactions 12 to 19, eight in all.
  static std::vector<std::string> Numbered(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back("interaction " + std::to_string(i));
    return out;
  }
  GPTPromptManager* manager = nullptr;
};

TEST_F(JournalTest, SummaryRequestHoldsTheOlderPartAndOnlyTheNewestEightRemainAtOnce) {
  server.SetChatReply("We talked about twenty things.");
  manager->SummarizeHistoryIntoJournal(server.Keys().openAI, Collect());
  // No frame has run since the call, so the trimming is part of the call itself. Of 20
  // interactions the oldest 12 go into the request and the newest 8 stay, which keeps the list
  // usable while the reply is pending.
  EXPECT_EQ(InteractionTexts(), Numbered(12, 20)) << "trimmed before the reply arrives";
  ASSERT_TRUE(StepUntil([&] { return !deliveries.empty(); }));

  EXPECT_TRUE(server.Problems().empty()) << server.ProblemText();
  const test::CompanionRequest request = server.Requests().back();
  const nlohmann::json& messages = request.json["messages"];
  ASSERT_EQ(messages.size(), 15u) << "2 system lines, the 12 oldest interactions, the summary line";
  EXPECT_EQ(messages[0], (nlohmann::json{{"role", "system"}, {"content", "You are Mireth."}}));
  EXPECT_EQ(messages[1], (nlohmann::json{{"role", "system"}, {"content", "Journal: we met."}}));
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(messages[size_t(2 + i)]["content"], "interaction " + std::to_string(i));
    EXPECT_EQ(messages[size_t(2 + i)]["role"], i % 2 ? "assistant" : "user");
  }
  EXPECT_EQ(messages[14], (nlohmann::json{{"role", "user"},
                                          {"content", "Summarize the entire conversation of you playing this game "
                                                      "thus far into 1000 words or less."}}));
  EXPECT_EQ(request.json["model"], "gpt-4");
  EXPECT_EQ(request.json["max_tokens"], 1500);
  // This looks at the raw body because the parsed JSON would no longer show how the number was
  // written or the layout around it.
  EXPECT_NE(request.body.find("\"temperature\": 0.2,\n"), std::string::npos);

  ASSERT_NE(deliveries[0].root, nullptr);
  EXPECT_EQ((*deliveries[0].root)["choices"][0]["message"]["content"], "We talked about twenty things.");
  EXPECT_EQ(deliveries[0].db->GetString("status"), "success");
  // On success the 12 summarised interactions stay out of the list; only a failure brings them
  // back.
  EXPECT_EQ(InteractionTexts(), Numbered(12, 20));
  EXPECT_EQ(manager->JournalSystemPrompt(), "Journal: we met.") << "storing the summary is the caller's choice";
}

TEST_F(JournalTest, FailedSummaryPutsTheOlderInteractionsBack) {
  manager->SummarizeHistoryIntoJournal("sk-wrong", Collect());
  // Added while the request is under way, this line shows where the older ones return:
  // interactions 0 to 11 must go in front of 12 to 19 and of this one, not at the end.
  manager->AddInteraction("user", "asked while waiting");
  ASSERT_TRUE(StepUntil([&] { return !deliveries.empty(); }));
  EXPECT_EQ(deliveries[0].root, nullptr);
  EXPECT_EQ(deliveries[0].db->GetString("msg"), "HTTP/1.1 401 Unauthorized");
  std::vector<std::string> expected = Numbered(0, 20);
  expected.push_back("asked while waiting");
  EXPECT_EQ(InteractionTexts(), expected);
}

TEST_F(JournalTest, FailedSummaryAfterAResetLeavesTheNewList) {
  manager->SummarizeHistoryIntoJournal("sk-wrong", Collect());
  // Reset comes while the request still holds the 12 older interactions. When the failure arrives
  // they must be dropped, or lines of the cleared conversation would turn up in the new one.
  manager->Reset();
  manager->AddInteraction("user", "fresh start");
  ASSERT_TRUE(StepUntil([&] { return !deliveries.empty(); }));
  EXPECT_EQ(InteractionTexts(), std::vector<std::string>{"fresh start"});
}

// The manager sits on an object without a chat client, and the client on "GameLogic" must not be
// used in its place.
TEST_F(JournalTest, NoChatClientReportsThroughTheCallbackAndKeepsEverything) {
  SceneObject& alone = world.CreateObject("Alone");
  auto& lonely = alone.AddComponent<GPTPromptManager>();
  lonely.AddInteraction("user", "hello");
  lonely.SummarizeHistoryIntoJournal(server.Keys().openAI, Collect());
  // The failure is not reported from inside the call but in the next frame, so a caller never has
  // its callback run before SummarizeHistoryIntoJournal returns.
  EXPECT_TRUE(deliveries.empty());
  Step();
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].root, nullptr);
  EXPECT_EQ(deliveries[0].db->GetString("status"), "failed");
  EXPECT_EQ(lonely.Interactions().size(), 1u);
  EXPECT_EQ(server.RequestCount(), 0u);
}

}  // namespace
