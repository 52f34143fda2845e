// The window's frame-rate cap: it holds the rate by sleeping (little CPU time), a late frame starts the schedule
// again instead of being followed by a burst, and no cap means no waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/backends/window/frame_pacer.h"

using namespace veloria;

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(FramePacerTest, HoldsTheRateBySleeping) {
  FramePacer pacer(100);
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpu = std::clock();
  for (int i = 0; i < 30; ++i) pacer.Wait();
  EXPECT_GE(Since(start), 0.3 - 1e-3) << "30 frames at 100 per second";
  EXPECT_LT(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0.05) << "the wait sleeps, it does not spin";
}

TEST(FramePacerTest, ALateFrameStartsTheScheduleAgainInsteadOfCatchingUp) {
  FramePacer pacer(100);
  pacer.Wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(80));  // a slow frame: eight periods late
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) pacer.Wait();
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

}  // namespace
