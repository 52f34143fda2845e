// The window's frame-rate cap: when vertical sync does not pace the swaps, the loop sleeps until the next frame is
// due instead of drawing as fast as it can. Frames are due at a steady period from the first one; a frame that
// runs late starts the schedule again from now, so a slow stretch is not followed by a burst of catching up.
#pragma once

#include <chrono>

namespace veloria {

/// Sleeps between frames to hold a frame rate.
class FramePacer {
 public:
  /// A pacer that holds at most maxFps frames per second; 0 or less leaves the rate uncapped.
  explicit FramePacer(double maxFps = 0) { SetMaxFps(maxFps); }

  /// Changes the cap (0: uncapped); the schedule starts again at the next Wait.
  void SetMaxFps(double maxFps);
  /// Frames per second at most (0: uncapped).
  double MaxFps() const { return m_maxFps; }
  /// Called once a frame, after it is shown: sleeps until the next frame is due.
  void Wait();

 private:
  using Clock = std::chrono::steady_clock;
  double m_maxFps = 0;
  Clock::duration m_period{};
  Clock::time_point m_due{};
  bool m_started = false;
};

}  // namespace veloria
