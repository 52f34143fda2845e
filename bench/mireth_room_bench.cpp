// Mireth's 3D room in "Veloria": the headless frame (she stands, and she follows a marker that hops across the
// room every four seconds), and whole window frames of the scene beside the same screen with the painted 2D
// figure and room in place of the 3D ones, in the same run.
//
// - BM_RoomHeadlessFrame/following:0|1: one 1/60 s step of the scene as the game builds it, without rendering.
// - BM_RoomWindowFrame/view:3|2: frames in a 1280x720 window (step, GL draw, swap), vertical sync off; 3 the 3D
//   room, 2 the 2D figure and painted room (the 3D room and figure hidden). Needs a display (xvfb-run).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>

#include "bench/brakmoor_run.h"
#include "bench/frame_timer.h"
#include "companion/lip_sync.h"
#include "content/mireth_avatar.h"
#include "platform/backends/window/window_backend.h"
#include "survival/player/follow_ai.h"

using namespace veloria;

namespace {

void BM_RoomHeadlessFrame(benchmark::State& state) {
  BrakmoorRun run(true);
  run.world->LoadSceneNow("Veloria");
  for (int i = 0; i < 10; ++i) run.world->Step(1.0 / 60);
  const bool following = state.range(0) == 1;
  SceneObject* target = run.world->Find("FollowTarget");
  FollowAI* follower = run.world->FindComponent<FollowAI>();
  if (!target || !follower) {
    state.SkipWithError("the scene has no follower or marker");
    return;
  }
  if (following) follower->OnFollow(true);
  const glm::vec3 spots[2] = {{-1.5f, 0, -2.5f}, {2, 0, -3}};
  int frame = 0;
  for (auto _ : state) {
    if (following && frame % 240 == 0) target->transform().SetPosition(spots[(frame / 240) % 2]);
    run.world->Step(1.0 / 60);
    ++frame;
  }
}
BENCHMARK(BM_RoomHeadlessFrame)->ArgName("following")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same screen with the painted figure standing where she stands and the 3D room and figure hidden.
void UsePaintedView(World& world) {
  if (SceneObject* room = world.Find("MirethRoom")) room->SetActive(false);
  SceneObject* mireth = world.Find("Mireth");
  if (!mireth) return;
  for (size_t i = 0; i < mireth->transform().ChildCount(); ++i) mireth->transform().Child(i).Object().SetActive(false);
  mireth->AddComponent<MirethAvatar>();
}

void BM_RoomWindowFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  const bool painted = state.range(0) == 2;
  for (auto _ : state) {
    BrakmoorRun run(false);
    run.world->LoadSceneNow("Veloria");
    if (painted) UsePaintedView(*run.world);
    FrameTimer& timer = run.world->CreateObject("Timer").AddComponent<FrameTimer>();
    WindowOptions options;
    options.vsync = false;
    options.maxFps = 0;  // frame time as drawn, not as paced
    options.renderScale = float(state.range(1)) / 100;  // 0: as the window chooses for its renderer
    options.frames = FrameTimer::kWarmUp + FrameTimer::kFrames + 1;
    std::ostringstream out;
    if (RunWindow(*run.world, options, out) != 0) {
      state.SkipWithError("the window did not open");
      return;
    }
    state.SetIterationTime(timer.seconds / FrameTimer::kFrames);
    state.counters["drawCalls"] = run.rendering->Packet().stats.drawCalls;
    // Milliseconds of CPU a frame, a software renderer's threads included; at 30 frames a second, 33 is a core.
    state.counters["cpuMs"] = timer.cpuSeconds * 1000 / FrameTimer::kFrames;
  }
}
// The 3D room at full size and at the size chosen for the renderer (half on a software one), then the painted
// figure at full size.
BENCHMARK(BM_RoomWindowFrame)
    ->ArgNames({"view", "scale%"})
    ->Args({3, 100})
    ->Args({3, 0})
    ->Args({2, 100})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
