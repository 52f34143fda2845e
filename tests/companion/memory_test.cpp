// Long-term memory: off by default (the store's journal is not sent), on with companion_memory: the journal goes
// out as the second system line, exchanges are kept in the store across sessions, a conversation that grows too
// big is summarised into a new journal, and a failed summary loses no exchange.
#include <gtest/gtest.h>

#include "companion/companion_memory.h"
#include "tests/companion/companion_world.h"

using namespace companion_test;
using namespace veloria;

namespace {

using Lines = CompanionMemory::Lines;

Lines StoredLines(KeyValueStore& store) {
  Lines out;
  const nlohmann::json j = nlohmann::json::parse(store.GetString(CompanionMemory::kLinesKey, "[]"), nullptr, false);
  for (const auto& line : j) out.emplace_back(line[0].get<std::string>(), line[1].get<std::string>());
  return out;
}

// The chat server answers summary requests (model gpt-4) with `summary` and others with a short reply.
void AnswerSummaries(test::CompanionServer& server, const std::string& summary) {
  server.SetChatReplier([summary](const test::CompanionRequest& r) {
    const nlohmann::json body = nlohmann::json::parse(r.body, nullptr, false);
    return body.is_object() && body.value("model", "") == "gpt-4" ? summary : std::string("mhm, tell me more");
  });
}

TEST(CompanionMemory, OffByDefaultTheStoredJournalIsNotSent) {
  CompanionWorld c;
  c.store->SetString("apikey", c.server->Keys().openAI);
  c.store->SetString(CompanionMemory::kJournalKey, "We met at the lake.");
  c.Build();
  EXPECT_EQ(c.manager->Memory(), nullptr);
  ASSERT_TRUE(c.AskAndWait("hi"));
  const auto messages = CompanionWorld::Messages(c.server->Requests().back());
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1], (std::pair<std::string, std::string>{"system", "unset"}));
  EXPECT_EQ(c.store->KindOf(CompanionMemory::kLinesKey), StoreKind::None);
}

TEST(CompanionMemory, TheJournalIsSentAndExchangesOutliveTheSession) {
  std::unique_ptr<test::CompanionServer> server;
  std::filesystem::path data;
  {
    CompanionWorld first(true, {{"companion_memory", "1"}});
    first.store->SetString("apikey", first.server->Keys().openAI);
    first.store->SetString(CompanionMemory::kJournalKey, "We met at the lake.");
    first.Build();
    ASSERT_NE(first.manager->Memory(), nullptr);
    first.server->SetChatReply("the lake was so pretty");
    ASSERT_TRUE(first.AskAndWait("remember the lake?"));
    const auto messages = CompanionWorld::Messages(first.server->Requests().back());
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].second, kMirethPersona);
    EXPECT_EQ(messages[1], (std::pair<std::string, std::string>{"system", "We met at the lake."}));
    const Lines expected = {{"user", "remember the lake?"}, {"assistant", "the lake was so pretty"}};
    EXPECT_EQ(StoredLines(*first.store), expected);

    // A second session on the same store starts from the same memory.
    CompanionWorld second(false, {{"companion_memory", "1"}});
    second.world.Services().store = first.store.get();
    second.Build();
    ASSERT_NE(second.manager->Memory(), nullptr);
    EXPECT_EQ(second.manager->Memory()->Journal(), "We met at the lake.");
    EXPECT_EQ(second.manager->Memory()->Exchanges(), expected);
    const GTPChatQueue prompt = second.prompts->BuildPrompt(0);
    ASSERT_EQ(prompt.size(), 4u);
    EXPECT_EQ(prompt[1]->_content, "We met at the lake.");
    EXPECT_EQ(prompt[3]->_content, "the lake was so pretty");
  }
}

TEST(CompanionMemory, ATooBigConversationIsSummarisedIntoANewJournal) {
  CompanionWorld c(true, {{"companion_memory", "1"}});
  c.store->SetString("apikey", c.server->Keys().openAI);
  c.Build();
  AnswerSummaries(*c.server, "You two talk about lakes a lot.");
  // Ten exchanges of about 500 characters pass the prompt manager's size estimate.
  const std::string longQuestion(480, 'q');
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(c.AskAndWait(longQuestion + std::to_string(i)));
  ASSERT_TRUE(c.FramesUntil([&] { return c.manager->Memory()->Journal() == "You two talk about lakes a lot."; }));
  EXPECT_EQ(c.store->GetString(CompanionMemory::kJournalKey), "You two talk about lakes a lot.");
  const Lines stored = StoredLines(*c.store);
  EXPECT_EQ(stored.size(), 8u);  // the prompt manager keeps its eight most recent lines
  EXPECT_EQ(stored, c.manager->Memory()->Exchanges());
  EXPECT_EQ(stored.back().second, "mhm, tell me more");
  // The next question carries the journal.
  ASSERT_TRUE(c.AskAndWait("and now?"));
  EXPECT_EQ(CompanionWorld::Messages(c.server->Requests().back())[1].second, "You two talk about lakes a lot.");
  EXPECT_TRUE(c.server->Problems().empty()) << c.server->ProblemText();
}

TEST(CompanionMemory, AFailedSummaryKeepsEveryExchange) {
  CompanionWorld c(true, {{"companion_memory", "1"}});
  c.store->SetString("apikey", c.server->Keys().openAI);
  c.Build();
  c.server->SetChatReply("ok sure");
  // Seven exchanges of about 700 characters pass the size estimate; the summary the seventh sends is refused.
  const std::string longQuestion(700, 'q');
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(c.AskAndWait(longQuestion + std::to_string(i)));
  EXPECT_FALSE(c.manager->Memory()->Summarising());
  c.server->QueueReply(test::CompanionService::Chat, test::CompanionReply{});
  c.server->SetReply(test::CompanionService::Chat, Status(500));
  ASSERT_TRUE(c.AskAndWait(longQuestion + "6"));
  ASSERT_TRUE(c.FramesUntil([&] { return c.server->RequestCount() == 8 && !c.manager->Memory()->Summarising(); }));
  const nlohmann::json summary = nlohmann::json::parse(c.server->Requests().back().body);
  EXPECT_EQ(summary["model"], "gpt-4");

  const Lines stored = StoredLines(*c.store);
  ASSERT_EQ(stored.size(), 14u);
  EXPECT_EQ(stored.front().second, longQuestion + "0");
  EXPECT_EQ(stored, c.manager->Memory()->Exchanges());
  EXPECT_EQ(c.prompts->BuildPrompt(0).size(), 2u + 14u);
  EXPECT_EQ(c.manager->Memory()->Journal(), "");
}

}  // namespace
