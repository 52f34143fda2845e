// Times whole window frames for the benchmarks that run a window: put it on any object of the world drawn.
#pragma once

#include <time.h>

#include <chrono>

#include "platform/core/object.h"

namespace veloria {

/// Times frames from the 30th to the 150th in a window and keeps their total.
class FrameTimer : public Behaviour {
 public:
  int frame = 0;
  std::chrono::steady_clock::time_point start;
  /// Seconds the timed frames took (0 until they are done).
  double seconds = 0;
  /// CPU seconds the whole process (a software renderer's threads too) spent on them.
  double cpuSeconds = 0;
  static constexpr int kWarmUp = 30, kFrames = 120;
  void OnFrame() override {
    ++frame;
    if (frame == kWarmUp) {
      start = std::chrono::steady_clock::now();
      cpuStart = ProcessCpuSeconds();
    }
    if (frame == kWarmUp + kFrames) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      cpuSeconds = ProcessCpuSeconds() - cpuStart;
    }
  }

 private:
  static double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  }
  double cpuStart = 0;
};

}  // namespace veloria
