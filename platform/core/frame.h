// The clock and the pure arithmetic of a frame: how many fixed physics steps a frame runs.
#pragma once

#include <cstdint>

namespace veloria {

/// Times the game reads; owned by the world and advanced once a frame.
struct Clock {
  double deltaTime = 0;          ///< scaled seconds of this frame (the fixed step inside a physics step)
  double unscaledDeltaTime = 0;  ///< unscaled seconds of this frame
  double time = 0;               ///< game time: scaled seconds since start-up
  double unscaledTime = 0;       ///< unscaled seconds since start-up
  double fixedDeltaTime = 0.02;  ///< length of one physics step in game seconds
  double timeScale = 1;          ///< 0 freezes game time and everything that waits on it
  double realtimeSinceStartup = 0;  ///< wall-clock seconds since start-up (not deterministic)
  int64_t frameCount = 0;        ///< frames begun since start-up
  bool inPhysicsStep = false;    ///< true while behaviours run their physics step
};

/// Result of FixedSteps: the number of steps to run and the accumulator left over.
struct FixedStepPlan {
  int steps = 0;
  double accumulator = 0;
};

/// Adds a frame's game time to the accumulator and returns the physics steps it pays for, at most maxSteps;
/// time beyond the cap is dropped so a slow frame cannot snowball.
FixedStepPlan FixedSteps(double accumulator, double scaledDelta, double fixedStep, int maxSteps);

}  // namespace veloria
