// The headless frame loop and its pacing.
#include "platform/backends/headless/headless_backend.h"

#include <chrono>
#include <thread>

#include "platform/backends/headless/script.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace veloria {

void StepHeadlessFrame(World& world, double step) {
  // Work is checked before and after the step, because the step itself may finish the last work or
  // start the first; either case paces this frame.
  const bool paced = world.WorkInFlight();
  const auto start = std::chrono::steady_clock::now();
  world.Step(step);
  if (!paced && !world.WorkInFlight()) return;
  // The deadline counts from before the step, so the step's own time is included: a 20 ms step
  // that took 5 ms sleeps about 15 ms.
  const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(step));
  std::this_thread::sleep_until(due);
}

int RunHeadless(World& world, const HeadlessOptions& options, std::ostream& out) {
  int code = 0;
  long long extraFrames = options.frames;
  if (!options.scriptPath.empty()) {
    std::vector<ScriptLine> lines;
    if (!LoadScriptFile(options.scriptPath, &lines, out)) return 2;
    ScriptRunner runner(world, [&] { StepHeadlessFrame(world, options.frameStep); }, out);
    code = runner.Run(lines);
    if (extraFrames < 0 || runner.QuitRequested()) extraFrames = 0;
  } else if (extraFrames < 0) {
    extraFrames = 300;
  }
  // A script that ended with a nonzero code gets no extra frames, but the world is still told to
  // quit below.
  if (code == 0)
    for (long long i = 0; i < extraFrames; ++i) StepHeadlessFrame(world, options.frameStep);
  world.Quit();
  out.flush();
  return code;
}

}  // namespace veloria
