// The window's frame pacing: the cap holds the rate by sleeping (little CPU time), a late frame starts the schedule
// again instead of being followed by a burst, and no cap means no waiting; the schedule's arithmetic on made-up
// times; the swap watch telling swaps that wait for the display from swaps that do not; the cap chosen for the
// window's state.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/backends/window/frame_pacer.h"

using namespace veloria;

namespace {

// Checks how frames are paced, partly against the real clock and partly on made-up times. Wait is
// timed in seconds with generous limits, while Delay is handed its time points, so its answers can
// be compared exactly. The swap watch is fed intervals until it reaches a verdict, and the choice
// of cap is a table from window state to frames per second.
double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(FramePacerTest, HoldsTheRateBySleeping) {
  FramePacer pacer(100);
  const auto start = std::chrono::steady_clock::now();
  // std::clock counts the processor time of the process, not time passed, so a wait that spins
  // would show up here as about 0.3 s.
  const std::clock_t cpu = std::clock();
  for (int i = 0; i < 30; ++i) pacer.Wait();
  // The first Wait also takes a whole period, so 30 calls take 30 * 10 ms. Only a lower limit is
  // set on the time passed, since a busy machine may wake the thread late.
  EXPECT_GE(Since(start), 0.3 - 1e-3) << "30 frames at 100 per second";
  EXPECT_LT(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0.05) << "the wait sleeps, it does not spin";
}

TEST(FramePacerTest, ALateFrameStartsTheScheduleAgainInsteadOfCatchingUp) {
  FramePacer pacer(100);
  pacer.Wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(80));  // a slow frame: eight periods late
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) pacer.Wait();
  // Had the missed periods been kept on the schedule, these five calls would return at once
  // instead of taking 50 ms.
  EXPECT_GE(Since(start), 0.05 - 1e-3) << "five more frames still take five periods";
}

TEST(FramePacerTest, NoCapMeansNoWaiting) {
  FramePacer pacer(60);
  pacer.SetMaxFps(0);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) pacer.Wait();
  EXPECT_LT(Since(start), 0.1);
  EXPECT_EQ(pacer.MaxFps(), 0);
}

using Clock = FramePacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Delays the schedule gives for frames ending at the given times (milliseconds from an origin).
std::vector<long> Delays(double fps, const std::vector<long>& endsUs) {
  // One pacer takes the whole list, because each delay depends on the schedule left by the frames
  // before it. Times go in and come out in microseconds.
  FramePacer pacer(fps);
  // A fixed origin instead of the current time keeps the results the same on every run.
  const Clock::time_point origin{};
  std::vector<long> out;
  for (long t : endsUs)
    out.push_back(long(std::chrono::duration_cast<microseconds>(pacer.Delay(origin + microseconds(t))).count()));
  return out;
}

TEST(FramePacerTest, TheScheduleKeepsASteadyPeriodAndStartsAgainAfterALateFrame) {
  struct Case {
    const char* name;
    double fps;
    std::vector<long> endsUs;      // when each frame ended
    std::vector<long> expectedUs;  // how long each then waits
  };
  // At 100 frames per second the second case has its frames due at 10000, 20000 and 30000, so
  // ending at 13000 leaves 7000 to wait. In the third, 25000 is 5000 past the due time, less than
  // a period: no wait, and the next is still due at 30000. In the fourth, 90000 is 70000 late, so
  // the schedule starts again from there.
  const std::vector<Case> cases = {
      {"frames that take no time wait a whole period", 100, {0, 10000, 20000}, {10000, 10000, 10000}},
      {"a frame's own time comes off its wait", 100, {0, 13000, 24000}, {10000, 7000, 6000}},
      {"a frame a little late waits less, the schedule holds", 100, {0, 25000, 30000}, {10000, 0, 0}},
      {"a frame over a period late starts the schedule again", 100, {0, 90000, 100000}, {10000, 10000, 10000}},
      {"no cap never waits", 0, {0, 1, 2}, {0, 0, 0}},
      {"a negative cap is no cap", -5, {0, 1000}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(Delays(c.fps, c.endsUs), c.expectedUs) << c.name;
}

TEST(FramePacerTest, ChangingTheCapStartsTheScheduleAgain) {
  FramePacer pacer(100);
  const Clock::time_point origin{};
  pacer.Delay(origin);
  pacer.SetMaxFps(50);
  EXPECT_EQ(pacer.MaxFps(), 50);
  // The frame due at 10 ms under the old cap is forgotten: the new period of 20 ms runs from 3 ms,
  // and the frame ending at 23 ms is exactly on time for the next.
  EXPECT_EQ(pacer.Delay(origin + milliseconds(3)), milliseconds(20)) << "a whole new period from now";
  EXPECT_EQ(pacer.Delay(origin + milliseconds(23)), milliseconds(20));
}

TEST(SwapWatchTest, SwapsFasterThanHalfTheRefreshDoNotWait) {
  struct Case {
    const char* name;
    double refreshHz;
    std::vector<double> intervals;  // after the start-up ones
    bool doNotWait;
  };
  const std::vector<double> synced60(30, 1.0 / 60), spinning(30, 0.002);
  std::vector<double> syncedWithHitches = synced60;
  for (int i = 0; i < 10; ++i) syncedWithHitches[size_t(i) * 3] = 0.001;  // a third of the swaps came early
  std::vector<double> spinningWithHitches = spinning;
  // Ten intervals of 200 ms among twenty of 2 ms average 68 ms, which would look slower than the
  // display. The verdict has to follow the bulk of the intervals, not their mean.
  for (int i = 0; i < 10; ++i) spinningWithHitches[size_t(i) * 3] = 0.2;  // a third were slow frames
  const std::vector<Case> cases = {
      {"swaps at the refresh wait", 60, synced60, false},
      {"swaps every 2 ms do not", 60, spinning, true},
      {"a few early swaps do not change the verdict", 60, syncedWithHitches, false},
      {"a few slow frames do not hide the spinning", 60, spinningWithHitches, true},
      {"144 Hz swaps wait on a 144 Hz display", 144, std::vector<double>(30, 1.0 / 144), false},
      {"an unknown refresh counts as 60 Hz", 0, std::vector<double>(30, 0.005), true},
  };
  for (const Case& c : cases) {
    SwapWatch watch(c.refreshHz, 30);
    // If these five zeros were counted, the watch would have its 30 intervals too early and the
    // check for being undecided would fail.
    for (int i = 0; i < 5; ++i) watch.AddInterval(0.0);  // start-up frames, skipped
    for (size_t i = 0; i + 1 < c.intervals.size(); ++i) watch.AddInterval(c.intervals[i]);
    EXPECT_FALSE(watch.Decided()) << c.name << ": one interval short";
    // Until it has decided, the watch must answer false, so that working sync is not given up on
    // too little evidence.
    EXPECT_FALSE(watch.SwapsDoNotWait()) << c.name;
    watch.AddInterval(c.intervals.back());
    EXPECT_TRUE(watch.Decided()) << c.name;
    EXPECT_EQ(watch.SwapsDoNotWait(), c.doNotWait) << c.name;
  }
}

TEST(SwapWatchTest, TheVerdictStays) {
  SwapWatch watch(60, 10);
  // Five start-up intervals are skipped and the other ten fill the watch, which is just enough for
  // a verdict.
  for (int i = 0; i < 15; ++i) watch.AddInterval(0.001);
  ASSERT_TRUE(watch.SwapsDoNotWait());
  // A hundred intervals at the refresh rate would give the opposite answer if they were still
  // weighed.
  for (int i = 0; i < 100; ++i) watch.AddInterval(1.0 / 60);
  EXPECT_TRUE(watch.SwapsDoNotWait());
}

// The state lists working sync, hidden, in front, the cap asked for and a software renderer.
// Hidden wins over everything, then being in the background, where a lower cap asked for still
// counts. In front, 0 asks for no cap, while -1 leaves the choice open: a software renderer then
// gets its own cap even with working sync, and otherwise sync or the default cap applies.
TEST(FramePacingTest, TheCapFollowsTheWindowsState) {
  struct Case {
    const char* name;
    PacingState state;
    double cap;
  };
  const std::vector<Case> cases = {
      {"in front with working sync: the sync paces", {true, false, true, 60}, 0},
      {"in front without sync: the asked-for cap", {false, false, true, 60}, 60},
      {"in front without sync, no cap asked for", {false, false, true, 0}, 0},
      {"in front without sync, a low cap asked for", {false, false, true, 20}, 20},
      {"in the background with sync", {true, false, false, 60}, kBackgroundFps},
      {"in the background without sync", {false, false, false, 144}, kBackgroundFps},
      {"in the background, a cap below the background one", {false, false, false, 20}, 20},
      {"in the background, no cap asked for", {false, false, false, 0}, kBackgroundFps},
      {"hidden with sync", {true, true, true, 60}, kHiddenFps},
      {"hidden without a cap", {false, true, false, 0}, kHiddenFps},
      {"no cap asked for, with working sync", {true, false, true, -1}, 0},
      {"no cap asked for, without sync", {false, false, true, -1}, kDefaultFps},
      {"no cap asked for, a software renderer", {false, false, true, -1, true}, kSoftwareFps},
      {"no cap asked for, a software renderer with working sync", {true, false, true, -1, true}, kSoftwareFps},
      {"a software renderer asked for 60", {false, false, true, 60, true}, 60},
      {"a software renderer asked for no cap", {false, false, true, 0, true}, 0},
      {"a software renderer in the background", {false, false, false, -1, true}, kBackgroundFps},
      {"a software renderer hidden", {false, true, true, -1, true}, kHiddenFps},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseFrameCap(c.state), c.cap) << c.name;
}

}  // namespace
