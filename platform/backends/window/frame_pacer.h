// The window's frame pacing: when vertical sync does not pace the swaps, the loop sleeps until the next frame is
// due instead of drawing as fast as it can. Frames are due at a steady period from the first one; a frame that
// runs late starts the schedule again from now, so a slow stretch is not followed by a burst of catching up.
// Vertical sync that is reported as set may still not wait (a virtual display, some drivers), so the time between
// swaps is watched; and a window that is hidden or in the background runs at a lower rate whatever the sync does.
#pragma once

#include <chrono>
#include <vector>

namespace veloria {

/// Sleeps between frames to hold a frame rate.
class FramePacer {
 public:
  /// The clock frames are scheduled on.
  using Clock = std::chrono::steady_clock;

  /// A pacer that holds at most maxFps frames per second; 0 or less leaves the rate uncapped.
  explicit FramePacer(double maxFps = 0) { SetMaxFps(maxFps); }

  /// Changes the cap (0: uncapped); the schedule starts again at the next Wait.
  void SetMaxFps(double maxFps);
  /// Frames per second at most (0: uncapped).
  double MaxFps() const { return m_maxFps; }
  /// Called once a frame, after it is shown: sleeps until the next frame is due.
  void Wait();
  /// How long a frame ending at `now` waits for the next one to be due, moving the schedule on (Wait's arithmetic).
  Clock::duration Delay(Clock::time_point now);

 private:
  double m_maxFps = 0;
  Clock::duration m_period{};
  Clock::time_point m_due{};
  bool m_started = false;
};

/// Tells from the time between swaps whether vertical sync really holds the frames back: swaps that come much
/// faster than the display refreshes did not wait.
class SwapWatch {
 public:
  /// A watch for a display refreshing refreshHz times a second (0 or less: 60), judging after `samples` intervals.
  explicit SwapWatch(double refreshHz = 60, int samples = 30);
  /// Adds the seconds between two swaps, taken while nothing else paced the frame; the first few are skipped
  /// (start-up), and nothing is added once a verdict is in.
  void AddInterval(double seconds);
  /// Whether enough intervals are in to judge.
  bool Decided() const { return m_decided; }
  /// Whether the swaps return without waiting for the display (false until decided).
  bool SwapsDoNotWait() const { return m_decided && m_doNotWait; }

 private:
  double m_threshold;
  int m_samples;
  int m_skipped = 0;
  std::vector<double> m_intervals;
  bool m_decided = false;
  bool m_doNotWait = false;
};

/// What the frame cap of a window depends on.
struct PacingState {
  bool vsyncHolds = false;  ///< vertical sync is set and its swaps wait for the display
  bool hidden = false;      ///< minimised or hidden: nothing of it is seen
  bool focused = true;      ///< has the keyboard focus (in front, in use)
  double maxFps = 60;       ///< the cap asked for when vertical sync does not pace (0: none; below 0: not asked)
  bool softwareRenderer = false;  ///< the frames are drawn on the CPU
};

/// Frames per second at most when no cap is asked for and vertical sync does not pace.
constexpr double kDefaultFps = 60;
/// Frames per second at most on a software renderer when no cap is asked for, vertical sync or not: every frame
/// there costs several cores, and such a renderer seldom holds 60 anyway.
constexpr double kSoftwareFps = 30;

/// Frames per second a hidden window runs at: the world still steps (sound, speech, requests), nothing is drawn
/// that anyone sees.
constexpr double kHiddenFps = 10;
/// Frames per second at most of a window in the background.
constexpr double kBackgroundFps = 30;

/// The cap to pace a window's frames at (0: none, vertical sync paces them). A cap asked for is kept (a software
/// renderer's own applies only when none is).
double ChooseFrameCap(const PacingState& state);

}  // namespace veloria
