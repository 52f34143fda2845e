// Engine core costs: per-frame dispatch against a bare virtual loop, handle resolution, object churn, routines.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/core/log.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

constexpr int kCount = 10000;

class Empty : public Behaviour {
 public:
  void OnFrame() override {}
};

// Engine dispatch against a bare loop of virtual OnFrame calls over the very same behaviours, timed side by side in
// one benchmark; the counter "ratio" is engine time over bare time.
void BM_PerFrameDispatchVsBareLoop(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  std::vector<Behaviour*> bare;
  for (int i = 0; i < kCount; ++i) bare.push_back(&world.CreateObject("o").AddComponent<Empty>());
  world.Step(0.01);  // start them
  double engineSeconds = 0, bareSeconds = 0;
  auto timeEngine = [&] {
    auto t0 = std::chrono::steady_clock::now();
    world.RunPerFrameStep();
    engineSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  auto timeBare = [&] {
    auto t0 = std::chrono::steady_clock::now();
    for (Behaviour* b : bare) {
      benchmark::DoNotOptimize(b);
      b->OnFrame();
    }
    bareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  bool engineFirst = true;
  for (auto _ : state) {
    // Alternate which loop runs first so neither always finds the other's warm cache.
    if (engineFirst) {
      timeEngine();
      timeBare();
    } else {
      timeBare();
      timeEngine();
    }
    engineFirst = !engineFirst;
  }
  state.counters["engine_us"] = engineSeconds / double(state.iterations()) * 1e6;
  state.counters["bare_us"] = bareSeconds / double(state.iterations()) * 1e6;
  state.counters["ratio"] = engineSeconds / bareSeconds;
}
BENCHMARK(BM_PerFrameDispatchVsBareLoop);

void BM_RefResolve(benchmark::State& state) {
  World world;
  std::vector<Ref<SceneObject>> refs;
  for (int i = 0; i < 1024; ++i) refs.emplace_back(world.CreateObject("o"));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(refs[i++ & 1023].Get());
  }
}
BENCHMARK(BM_RefResolve);

void BM_CreateAndDestroy10k(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      SceneObject& o = world.CreateObject("o");
      Destroy(&o);
    }
    world.FlushDestroyed();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_CreateAndDestroy10k)->Unit(benchmark::kMillisecond);

class Waiter : public Behaviour {
 public:
  Routine Loop() {
    for (;;) co_await NextFrame();
  }
};

void BM_Resume10kRoutines(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  world.maxPhysicsSteps = 0;
  Waiter& w = world.CreateObject("w").AddComponent<Waiter>();
  world.Step(0.01);
  for (int i = 0; i < kCount; ++i) w.StartRoutine(w.Loop());
  for (auto _ : state) world.Step(0.01);  // one frame: every routine resumes once
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Resume10kRoutines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
