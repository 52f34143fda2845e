// The survival scene's costs, on the scene itself as the game loads it:
// - BM_BrakmoorHeadlessFrame: one headless frame of "Brakmoor" (physics steps, locomotion, the survivor's
//   animator with its look-at pass, the control modes, camera rig, bow and vitals, the day turning, UI layout and
//   the render packet) while she runs a tight circle in the start clearing with the bow drawn and aimed, the view
//   turning with her; the goal is at most 1 ms.
// - BM_IslandWindowFrame/IslandDemo and /Brakmoor: whole frames in a window at 1280x720 (step, GL draw, swap),
//   vertical sync and the frame cap off, the 3D demo island beside Brakmoor in one run. They need a display: run
//   under `xvfb-run -a -s "-screen 0 1280x720x24" build/rel/bench/brakmoor_bench`, and are skipped without one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "bench/brakmoor_run.h"
#include "bench/frame_timer.h"
#include "platform/backends/window/window_backend.h"
#include "platform/core/input_bindings.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/painter.h"
#include "platform/render/render_system.h"
#include "platform/store/key_value_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_system.h"
#include "survival/player/controls.h"

using namespace veloria;

namespace {

using Run = BrakmoorRun;

void BM_BrakmoorHeadlessFrame(benchmark::State& state) {
  Run run(true);
  World& world = *run.world;
  world.LoadSceneNow("Brakmoor");
  for (int i = 0; i < 30; ++i) world.Step(1.0 / 60);
  // She draws the bow and runs a circle of about 1.6 m, the view turning 150 degrees a second with her.
  if (SceneObject* belt = world.Find("HUD"))
    belt->SendMessage("UseBow");
  for (int i = 0; i < 5; ++i) world.Step(1.0 / 60);
  if (InputSystem* input = InputSystem::instance.Get()) input->ToggleAim();
  world.input().SetAxis("Vertical", 1);
  world.input().SetButton("Fire1", true);
  world.input().SetAxis("Mouse X", 0.5f);
  for (auto _ : state) world.Step(1.0 / 60);
  InputSystem* input = InputSystem::instance.Get();
  state.counters["aiming"] = input && input->isAiming ? 1 : 0;
  state.counters["drawCalls"] = run.rendering->Packet().stats.drawCalls;
}
BENCHMARK(BM_BrakmoorHeadlessFrame)->Unit(benchmark::kMicrosecond)->MinTime(3);

void IslandWindowFrame(benchmark::State& state, const char* scene) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  for (auto _ : state) {
    Run run(false);
    World& world = *run.world;
    world.LoadSceneNow(scene);
    FrameTimer& timer = world.CreateObject("Timer").AddComponent<FrameTimer>();
    WindowOptions options;
    options.vsync = false;
    options.maxFps = 0;
    options.renderScale = float(state.range(0)) / 100;  // 0: as the window chooses for its renderer
    options.frames = FrameTimer::kWarmUp + FrameTimer::kFrames + 1;
    std::ostringstream out;
    if (RunWindow(world, options, out) != 0) {
      state.SkipWithError("the window did not open");
      return;
    }
    state.SetIterationTime(timer.seconds / FrameTimer::kFrames);
    state.counters["drawCalls"] = run.rendering->Packet().stats.drawCalls;
    state.counters["triangles"] = double(run.rendering->Packet().stats.triangles);
    state.counters["cpuMs"] = timer.cpuSeconds * 1000 / FrameTimer::kFrames;
  }
}
void BM_IslandWindowFrame_IslandDemo(benchmark::State& state) { IslandWindowFrame(state, "IslandDemo"); }
void BM_IslandWindowFrame_Brakmoor(benchmark::State& state) { IslandWindowFrame(state, "Brakmoor"); }
// At full size and at the size chosen for the renderer (half on a software one).
BENCHMARK(BM_IslandWindowFrame_IslandDemo)->ArgName("scale%")->Arg(100)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IslandWindowFrame_Brakmoor)->ArgName("scale%")->Arg(100)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
