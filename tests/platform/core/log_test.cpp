// The engine log: levels, tags, stack traces and handlers that come and go while messages flow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"

using namespace veloria;

TEST(LogTest, HandlersSubscribeAndUnsubscribeDuringDelivery) {
  Log::SetEchoToStderr(false);
  std::vector<std::string> first, late;
  LogSubscription lateSub = 0;
  // The handler captures both ids by reference, because the id it removes is known only once
  // Subscribe has returned. By the time "two" arrives, firstSub holds it.
  LogSubscription firstSub = 0;
  firstSub = Log::Subscribe([&](const LogEntry& e) {
    first.push_back(e.text);
    if (e.text == "two") {
      Log::Unsubscribe(firstSub);  // removes itself mid-delivery
      // The new handler must not hear "two", the entry still being delivered. Its first is
      // "three", recorded with its tag as "net:three".
      lateSub = Log::Subscribe([&](const LogEntry& l) { late.push_back(l.tag + ":" + l.text); });
    }
  });
  Log::Info("one");
  Log::Warning("two");
  Log::Error("three", "net");
  // After this neither handler is left, so "four" must appear in neither list.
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
  // Assert writes only when its condition is false. Of the two calls this one alone makes an
  // entry, which together with "fine" gives the 2 expected below.
  Log::Assert(1 + 1 == 3, "arithmetic");
  Log::Assert(true, "never written");
  Log::Unsubscribe(sub);
  // Stops the test here on a wrong count, since the lines below index into entries.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].stackTrace.empty());
  EXPECT_EQ(entries[1].level, LogLevel::Assert);
  EXPECT_FALSE(entries[1].stackTrace.empty());
}

TEST(LogTest, EntriesFromOtherThreadsReachHandlersOnTheMainThreadInOrder) {
  Log::SetEchoToStderr(false);
  ASSERT_TRUE(Log::IsMainThread());
  std::vector<std::string> heard;
  bool offMainThread = false;
  LogSubscription sub = Log::Subscribe([&](const LogEntry& e) {
    if (!Log::IsMainThread()) offMainThread = true;
    heard.push_back(e.text);
  });
  std::thread writer([] {
    EXPECT_FALSE(Log::IsMainThread());
    Log::Info("from the writer 1");
    Log::Warning("from the writer 2");
    Log::DeliverPending();  // off the main thread: delivers nothing
  });
  // Joining first means both entries are written and the writer's own DeliverPending has returned,
  // so an empty heard proves that nothing was delivered over there.
  writer.join();
  EXPECT_TRUE(heard.empty()) << "queued until the main thread takes them";
  Log::Info("from the main thread");  // delivers what was queued before it, then itself
  std::thread([] { Log::Error("late"); }).join();
  // The first call hands over "late"; the second must find the queue empty and not deliver it
  // again.
  Log::DeliverPending();
  Log::DeliverPending();
  Log::Unsubscribe(sub);
  EXPECT_FALSE(offMainThread);
  EXPECT_EQ(heard, (std::vector<std::string>{"from the writer 1", "from the writer 2", "from the main thread", "late"}));
}

TEST(LogTest, ManyThreadsWritingAtOnceLoseNothing) {
  Log::SetEchoToStderr(false);
  std::vector<std::string> heard;
  LogSubscription sub = Log::Subscribe([&](const LogEntry& e) { heard.push_back(e.text); });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < 200; ++i) Log::Info(std::to_string(t) + ":" + std::to_string(i));
    });
  // Delivery runs while the writers are still writing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // 4 writers with 200 entries each make 800. The deadline keeps a lost entry from hanging the
  // loop; the size check below then fails instead.
  while (heard.size() < 800 && std::chrono::steady_clock::now() < deadline) {
    Log::DeliverPending();
    std::this_thread::yield();
  }
  // Writers may still be running if the deadline ended the loop, so they are joined before the
  // last delivery takes what remains.
  for (std::thread& w : writers) w.join();
  Log::DeliverPending();
  Log::Unsubscribe(sub);
  ASSERT_EQ(heard.size(), 800u);
  // Each writer's own entries stay in its order.
  for (int t = 0; t < 4; ++t) {
    // The number expected next from writer t. Entries of the other writers are skipped, so "2:0",
    // "2:1" and so on must follow each other, and ending at 200 shows none missing or repeated.
    int next = 0;
    for (const std::string& text : heard) {
      if (!text.starts_with(std::to_string(t) + ":")) continue;
      EXPECT_EQ(text, std::to_string(t) + ":" + std::to_string(next++));
    }
    EXPECT_EQ(next, 200);
  }
}

TEST(LogTest, ControlCharactersAreEscapedOnTheTerminalLine) {
  struct Row {
    std::string text, escaped;
  } rows[] = {
      {"plain text, tabs\tkept", "plain text, tabs\tkept"},
      {"\x1b[2Jcleared", "\\x1b[2Jcleared"},
      {"ok\r[error] forged", "ok\\r[error] forged"},
      {"one\ntwo", "one\\ntwo"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"bell\x07 del\x7f", "bell\\x07 del\\x7f"},
      {"csi \xC2\x9B" "31m", "csi \\u009b31m"},                  // the C1 control U+009B in UTF-8
      {"caf\xC3\xA9 \xC2\xA0 \xED\x95\x9C", "caf\xC3\xA9 \xC2\xA0 \xED\x95\x9C"},  // é, no-break space, Korean kept
      {"back\\slash \\x1b", "back\\slash \\x1b"},
      {"trailing \xC2", "trailing \xC2"},
  };
  // Backslashes already in a message are kept as they are, so the escaped text cannot be turned
  // back with certainty: a typed \x1b and a real escape byte look the same. A lone \xC2 at the end
  // is no complete UTF-8 character and passes unchanged.
  for (const Row& row : rows) EXPECT_EQ(Log::EscapeControls(row.text), row.escaped) << row.escaped;
  // The tag is escaped like the text and stands before it with a colon; without a tag the colon is
  // left out as well.
  EXPECT_EQ(Log::EchoLine({LogLevel::Warning, "unknown setting \x1b]0;title\x07", "", "set\rtings"}),
            "[warning] set\\rtings: unknown setting \\x1b]0;title\\x07");
  EXPECT_EQ(Log::EchoLine({LogLevel::Error, "two\nlines", "", ""}), "[error] two\\nlines");
}

// The stderr echo itself: whatever a message holds, each entry is one line without a raw control character.
TEST(LogTest, TheStderrEchoWritesOneEscapedLinePerEntry) {
  const std::string path = testing::TempDir() + "/veloria-log-echo.txt";
  // Anything still buffered goes to the old stderr before the descriptor is swapped.
  std::fflush(stderr);
  // Keeps the real stderr open under another number, so it can be put back at the end.
  const int saved = dup(STDERR_FILENO);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Checked before the swap, so a failed open leaves stderr as it was.
  ASSERT_GE(file, 0);
  dup2(file, STDERR_FILENO);
  close(file);
  Log::SetEchoToStderr(true);
  Log::Warning("unknown setting \x1b[2J\x1b[H in /tmp/settings.ini");
  Log::Info("reply\r[error] the key was wrong\nsecond line", "net");
  Log::SetEchoToStderr(false);
  // Flushed while the descriptor still points at the file; text flushed after the next line would
  // land in the real stderr.
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);

  std::ifstream in(path, std::ios::binary);
  // The braces matter: with parentheses this line would declare a function.
  const std::string written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::remove(path.c_str());
  EXPECT_EQ(written,
            "[warning] unknown setting \\x1b[2J\\x1b[H in /tmp/settings.ini\n"
            "[message] net: reply\\r[error] the key was wrong\\nsecond line\n");
}
