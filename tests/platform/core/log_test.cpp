// The engine log: levels, tags, stack traces and handlers that come and go while messages flow.
#include <gtest/gtest.h>

#include "platform/core/log.h"

using namespace veloria;

TEST(LogTest, HandlersSubscribeAndUnsubscribeDuringDelivery) {
  Log::SetEchoToStderr(false);
  std::vector<std::string> first, late;
  LogSubscription lateSub = 0;
  LogSubscription firstSub = 0;
  firstSub = Log::Subscribe([&](const LogEntry& e) {
    first.push_back(e.text);
    if (e.text == "two") {
      Log::Unsubscribe(firstSub);  // removes itself mid-delivery
      lateSub = Log::Subscribe([&](const LogEntry& l) { late.push_back(l.tag + ":" + l.text); });
    }
  });
  Log::Info("one");
  Log::Warning("two");
  Log::Error("three", "net");
  Log::Unsubscribe(lateSub);
  Log::Info("four");
  EXPECT_EQ(first, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(late, (std::vector<std::string>{"net:three"})) << "a handler added during delivery hears the next one";
}

TEST(LogTest, SevereLevelsCarryAStackTrace) {
  Log::SetEchoToStderr(false);
  std::vector<LogEntry> entries;
  LogSubscription sub = Log::Subscribe([&](const LogEntry& e) { entries.push_back(e); });
  Log::Info("fine");
  Log::Assert(1 + 1 == 3, "arithmetic");
  Log::Assert(true, "never written");
  Log::Unsubscribe(sub);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].stackTrace.empty());
  EXPECT_EQ(entries[1].level, LogLevel::Assert);
  EXPECT_FALSE(entries[1].stackTrace.empty());
}
