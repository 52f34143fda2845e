// Delayed-call scheduler costs: scheduling a large number of calls and firing them all, through the manager on a
// world stepped by hand, against the same calls kept in a sorted linked list that each insertion walks from its
// head. Delays are either spread at random over ten seconds or all equal (each insertion walks the whole list).
#include <benchmark/benchmark.h>

#include <list>
#include <random>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "toolkit/scheduler.h"

using namespace veloria;

namespace {

class Sink : public Behaviour {
 public:
  long long total = 0;
  void Add(int n) { total += n; }
};

enum Pattern { kRandom = 0, kEqual = 1 };

std::vector<float> Delays(int64_t count, int64_t pattern) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> spread(0.f, 10.f);
  std::vector<float> delays(static_cast<size_t>(count));
  for (float& d : delays) d = pattern == kEqual ? 1.f : spread(rng);
  return delays;
}

void BM_ManagerScheduleAndFire(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  const std::vector<float> delays = Delays(state.range(0), state.range(1));
  World world;
  Sink& sink = world.CreateObject("sink").AddComponent<Sink>();
  ZuMessageManager& manager = *ZuMessageManager::Get();
  world.Step(0.01);
  const ZuDelegate method(&sink, &Sink::Add);
  for (auto _ : state) {
    sink.total = 0;
    for (float d : delays) manager.Schedule(d, method, 1);
    while (manager.PendingCount() > 0) world.Step(1.0);
    if (sink.total != state.range(0)) state.SkipWithError("not every call fired");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same calls in a list sorted by delivery time, each insertion walking from the head to its place.
void BM_LinearListScheduleAndFire(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  const std::vector<float> delays = Delays(state.range(0), state.range(1));
  World world;
  Sink& sink = world.CreateObject("sink").AddComponent<Sink>();
  const ZuDelegate method(&sink, &Sink::Add);
  float clock = 0;
  for (auto _ : state) {
    sink.total = 0;
    std::list<ZuMessage> events;
    for (float d : delays) {
      ZuMessage message(method, clock + d, std::vector<std::any>{std::any(1)});
      auto at = events.begin();
      while (at != events.end() && at->deliveryTime <= message.deliveryTime) ++at;
      events.insert(at, std::move(message));
    }
    while (!events.empty()) {
      clock += 1.f;
      while (!events.empty() && events.front().deliveryTime < clock) {
        ZuMessage message = std::move(events.front());
        events.pop_front();
        message.Send();
      }
    }
    if (sink.total != state.range(0)) state.SkipWithError("not every call fired");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ManagerScheduleAndFire)
    ->ArgNames({"calls", "equal"})
    ->Args({10000, kRandom})
    ->Args({100000, kRandom})
    ->Args({10000, kEqual})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearListScheduleAndFire)
    ->ArgNames({"calls", "equal"})
    ->Args({10000, kRandom})
    ->Args({100000, kRandom})
    ->Args({10000, kEqual})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
