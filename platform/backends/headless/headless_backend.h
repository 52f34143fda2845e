// The headless way to run frames: no graphics device, a fixed frame step, an optional input script. With no
// outside work in flight frames run as fast as they can; while any is in flight each frame takes at least its
// step of wall time, so a script that waits a second of game time after a request sees the reply.
#pragma once

#include <ostream>
#include <string>

namespace veloria {

class World;

/// Options of a headless run.
struct HeadlessOptions {
  double frameStep = 1.0 / 60.0;
  long long frames = -1;   ///< frames to run after the script (-1: 0 with a script, 300 without)
  std::string scriptPath;  ///< empty: no script
};

/// Runs the world headless; returns the process exit code (0, 1 failed expectation, 2 bad script).
int RunHeadless(World& world, const HeadlessOptions& options, std::ostream& out);

/// Runs one headless frame of `step` seconds, paced to wall time while outside work is in flight.
void StepHeadlessFrame(World& world, double step);

}  // namespace veloria
