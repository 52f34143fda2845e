// Engine core costs: per-frame dispatch against a bare virtual loop, handle resolution, object churn, routines.
#include <benchmark/benchmark.h>

#include "platform/core/log.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

constexpr int kCount = 10000;

class Empty : public Behaviour {
 public:
  void OnFrame() override {}
};

// The baseline: the same number of virtual calls through a plain vector, no engine.
struct Plain {
  virtual ~Plain() = default;
  virtual void Frame() {}
};

void BM_BareVirtualLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<Plain>> owned;
  std::vector<Plain*> items;
  for (int i = 0; i < kCount; ++i) {
    owned.push_back(std::make_unique<Plain>());
    items.push_back(owned.back().get());
  }
  for (auto _ : state) {
    for (Plain* p : items) p->Frame();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BareVirtualLoop);

void BM_PerFrameDispatch(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  for (int i = 0; i < kCount; ++i) world.CreateObject("o").AddComponent<Empty>();
  world.Step(0.01);  // start them
  for (auto _ : state) {
    world.RunPerFrameStep();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PerFrameDispatch);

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
