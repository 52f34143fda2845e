// The cost of Brakmoor's creatures, on the survival scene as the game loads it:
// - BM_BrakmoorCreatures/N: one headless frame of "Brakmoor" with N creatures in all (the island's own and more
//   made the same way up to N, spread over the land round the start: rabbits, wolves, bears, zombies and
//   skeletons), every one with its navigation agent, hit zones, weapon triggers and animator, while the survivor
//   walks a wide circle through them, so some wander or rest, herds flee and predators chase her. The goal at
//   1,000 is at most 8 ms (half a 60 fps frame), growing close to linearly from 100 and 300.
#include <benchmark/benchmark.h>

#include <glm/gtc/constants.hpp>

#include <cmath>

#include "bench/brakmoor_run.h"
#include "content/creatures.h"
#include "platform/media/noise.h"
#include "survival/player/creatures.h"
#include "survival/player/vitals.h"

using namespace veloria;

namespace {

// Makes creatures on the land within `radius` of `centre` until the scene holds `total`.
void FillWithCreatures(World& world, const glm::vec3& centre, float radius, int total) {
  static constexpr CreatureKind kMix[] = {CreatureKind::Rabbit, CreatureKind::Rabbit, CreatureKind::Rabbit,
                                          CreatureKind::Wolf,   CreatureKind::Bear,   CreatureKind::Zombie,
                                          CreatureKind::Skeleton, CreatureKind::Rabbit};
  NavigationSystem* nav = world.Services().navigation;
  SeededRandom random(4242);
  SceneObject& group = world.CreateObject("BenchCreatures");
  int have = static_cast<int>(world.FindComponents<NPC>().size());
  for (int made = 0; have < total && made < 20 * total; ++made) {
    const float a = random.Range(0, glm::two_pi<float>()), d = std::sqrt(random.Next()) * radius;
    const glm::vec3 probe = centre + glm::vec3(std::sin(a) * d, 0, std::cos(a) * d);
    NavMeshHit hit;
    if (!nav || !nav->SamplePosition(probe + glm::vec3(0, 20, 0), 40, &hit)) continue;
    if (glm::distance(glm::vec2(hit.position.x, hit.position.z), glm::vec2(probe.x, probe.z)) > 2) continue;
    BuildCreature(world, kMix[have % std::size(kMix)], hit.position, random.Range(0, 360),
                  static_cast<uint32_t>(have), &group);
    ++have;
  }
}

void BM_BrakmoorCreatures(benchmark::State& state) {
  BrakmoorRun run(true);
  World& world = *run.world;
  world.LoadSceneNow("Brakmoor");
  world.Step(1.0 / 60);
  SceneObject* hero = world.FindWithTag("Player");
  if (!hero) {
    state.SkipWithError("no survivor");
    return;
  }
  // She cannot die during the run.
  if (PlayerNeeds* needs = hero->GetComponent<PlayerNeeds>()) needs->health.maxValue = needs->health.currentValue = 1e9f;
  world.BeginBuild();
  FillWithCreatures(world, hero->transform().Position(), 160, static_cast<int>(state.range(0)));
  world.EndBuild();
  // She walks a wide circle: forward with the view turning slowly.
  world.input().SetAxis("Vertical", 1);
  world.input().SetAxis("Mouse X", 0.08f);
  for (int i = 0; i < 240; ++i) world.Step(1.0 / 60);
  for (auto _ : state) world.Step(1.0 / 60);
  int counts[4] = {0, 0, 0, 0};
  int total = 0;
  for (NPC* npc : world.FindComponents<NPC>()) {
    ++total;
    ++counts[static_cast<int>(npc->aiState)];
  }
  state.counters["creatures"] = total;
  state.counters["idle"] = counts[0];
  state.counters["wandering"] = counts[1];
  state.counters["attacking"] = counts[2];
  state.counters["fleeing"] = counts[3];
}
// A fixed ten seconds of game time per run, so every run sees the same frames; several runs show the spread.
BENCHMARK(BM_BrakmoorCreatures)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(600)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
