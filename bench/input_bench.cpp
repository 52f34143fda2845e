// Input costs: a key event through the default binding table (every bound button is looked at again), the
// once-a-frame work of the bound axes, and a headless UI frame of the touch-control kit held by two fingers.
#include <benchmark/benchmark.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_system.h"

using namespace veloria;

namespace {

void BM_KeyEventThroughTheBindings(benchmark::State& state) {
  Input input;
  // Flipping this after each call makes every timed SetKey a real press or release, not a repeat
  // of the state already held.
  bool down = true;
  for (auto _ : state) {
    input.SetKey("space", down);
    down = !down;
  }
  benchmark::DoNotOptimize(input.GetButton("Jump"));
}
BENCHMARK(BM_KeyEventThroughTheBindings);

void BM_BoundAxesOfAFrame(benchmark::State& state) {
  Input input;
  input.ConnectController(0, "Pad");
  input.SetControllerAxis(0, 0, 0.5f);
  // The pad axis and this key are set once and stay held, so inside the loop only the pointer
  // motion is fed anew.
  input.SetKey("w", true);
  int64_t frame = 0;
  for (auto _ : state) {
    // The number rises on each pass, so no two iterations present the same frame to Input.
    input.BeginFrame(++frame);
    input.AddPointerMotion({3, 1});
    input.EndPoll(1.f / 60);
  }
  benchmark::DoNotOptimize(input.GetAxis("Vertical"));
}
BENCHMARK(BM_BoundAxesOfAFrame);

void BM_UiFrameTouchKitTwoFingers(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  UiSystem ui(world);
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  auto placed = [&](const char* name, glm::vec2 min, float size) -> SceneObject& {
    SceneObject& o = world.CreateObject(name, &canvas);
    o.AddComponent<RectPlacement>().Place({0, 0}, min, {size, size});
    return o;
  };
  placed("Stick", {60, 60}, 220).AddComponent<TouchStick>();
  placed("Jump", {1100, 40}, 110).AddComponent<TouchButton>();
  placed("Use", {980, 40}, 84).AddComponent<TouchButton>().buttonName = "Interact";
  placed("Run", {1100, 180}, 84).AddComponent<TouchButton>().buttonName = "Sprint";
  // Finger 1 starts at the stick's centre (60 + 220 / 2 = 170); finger 2 lands inside Jump, which
  // spans 1100 to 1210 by 40 to 150.
  world.input().SetTouch(1, {170, 170}, true);
  world.input().SetTouch(2, {1150, 90}, true);
  float x = 170;
  for (auto _ : state) {
    // x climbs to 261, then returns to 170, so the finger moves every frame yet stays within the
    // stick's 60 to 280.
    x = x > 260 ? 170 : x + 1;
    world.input().SetTouch(1, {x, 200}, true);
    world.Step(1.0 / 60);
  }
  // Finger 2 is never lifted, so a released Jump means the touches did not reach the kit and the
  // timing is void.
  if (!world.input().GetButton("Jump")) state.SkipWithError("the button's finger should hold Jump");
}
BENCHMARK(BM_UiFrameTouchKitTwoFingers);

}  // namespace

BENCHMARK_MAIN();
