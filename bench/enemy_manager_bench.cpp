// What the enemy roster's per-frame step costs headless: the survivor walks a loop at 4 m/s (one frame of 1/60 s a
// step) while the managers measure every enemy and spawn point and switch the enemies on and off and send them home.
// - BM_EnemyRosterStep/rosters:1 the scene's real roster (12 skeletons, 3 evil enemies, 2 orcs) on one manager,
//   its spawn points spread over a 120 m square round her loop of 40 m radius.
// - BM_EnemyRosterStep/rosters:59 1,003 rostered enemies: 59 managers of the real roster, their spawn points spread
//   over a 400 m square round her loop of 120 m radius. The goal is at most 0.2 ms a step (Release).
// - Every enemy carries a behaviour that hears it go on and off (and counts the switches); /bodies:1 also gives it
//   what switching costs the physics world in the scene, a solid capsule and a trigger hit zone on a child.
// Counters: enemies active at the end, switches (on or off) per step, and heap allocations per step (the step
// itself makes none; the physics world's own bookkeeping when colliders come and go does).
// Spawn points come from a fixed seed, so every run places the same roster in the same places.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "survival/player/hazards.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counting replacements of the global allocation functions (malloc and free underneath, as the defaults).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace veloria;

namespace {

constexpr double kStep = 1.0 / 60;
constexpr float kWalk = 4;  // metres a second

/// Hears its enemy go on and off, as a creature's behaviours do.
class SwitchProbe : public Behaviour {
 public:
  long switches = 0;
  void OnEnable() override { ++switches; }
  void OnDisable() override { ++switches; }
};

/// The survivor, `rosters` managers of the real roster, and her loop.
struct RosterScene {
  PhysicsSystem physics;  // before the world: the world's teardown still reaches it
  World world;
  SceneObject* survivor = nullptr;
  std::vector<EnermyManager*> managers;
  std::vector<Ref<SceneObject>> enemies;
  float loopRadius;
  float angle = 0;

  RosterScene(int rosters, bool bodies) {
    Log::SetEchoToStderr(false);
    world.AddSystem(&physics);
    world.Services().physics = &physics;
    const float square = rosters == 1 ? 120.f : 400.f;
    loopRadius = rosters == 1 ? 40.f : 120.f;
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<float> across(-square * 0.5f, square * 0.5f);
    world.BeginBuild();
    survivor = &world.CreateObject("Survivor");
    survivor->tag = "Player";
    survivor->transform().localPosition = {loopRadius, 0, 0};
    auto place = [&](const std::string& name, std::vector<Ref<SceneObject>>& list,
                     std::vector<Ref<SceneObject>>& spawns) {
      const glm::vec3 home(across(random), 0, across(random));
      SceneObject& spawn = world.CreateObject("Spawn" + name);
      spawn.transform().localPosition = home;
      SceneObject& enemy = world.CreateObject(name);
      enemy.transform().localPosition = home;
      enemy.AddComponent<SwitchProbe>();
      if (bodies) {
        enemy.AddComponent<CapsuleCollider>([](CapsuleCollider& c) { c.center = {0, 1, 0}; });
        SceneObject& zone = world.CreateObject(name + "Body", &enemy);
        zone.AddComponent<SphereCollider>([](SphereCollider& c) {
          c.isTrigger = true;
          c.center = {0, 1, 0};
        });
      }
      enemy.SetActive(false);
      list.emplace_back(enemy);
      spawns.emplace_back(spawn);
      enemies.emplace_back(enemy);
    };
    for (int r = 0; r < rosters; ++r) {
      SceneObject& root = world.CreateObject("EnemyManager" + std::to_string(r));
      managers.push_back(&root.AddComponent<EnermyManager>([&](EnermyManager& m) {
        const std::string tag = std::to_string(r) + "_";
        for (int i = 0; i < EnermyManager::kSkeletons; ++i)
          place("Skeleton" + tag + std::to_string(i), m.EnemySkeleton, m.SpawnSkeleton);
        for (int i = 0; i < EnermyManager::kEvil; ++i)
          place("Evil" + tag + std::to_string(i), m.EnemyEvil, m.SpawnEvil);
        for (int i = 0; i < EnermyManager::kOrcs; ++i)
          place("Orc" + tag + std::to_string(i), m.EnemyOrcPBR, m.SpawnOrcPBR);
      }));
    }
    world.EndBuild();
    world.Step(kStep);  // the managers start: they find her
  }

  /// One frame of her walk along the loop.
  void Walk() {
    angle += kWalk * float(kStep) / loopRadius;
    survivor->transform().localPosition = {loopRadius * std::cos(angle), 0, loopRadius * std::sin(angle)};
  }

  int Active() const {
    int n = 0;
    for (const Ref<SceneObject>& e : enemies) n += e->ActiveSelf() ? 1 : 0;
    return n;
  }
};

void BM_EnemyRosterStep(benchmark::State& state) {
  const int rosters = int(state.range(0));
  RosterScene scene(rosters, state.range(1) != 0);
  // Half a lap first, so the timed steps start in the middle of the walk with enemies already on.
  for (int i = 0; i < 1500; ++i) {
    scene.Walk();
    for (EnermyManager* m : scene.managers) m->OnFrame();
  }
  long switchesBefore = 0;
  for (const Ref<SceneObject>& e : scene.enemies)
    if (SwitchProbe* p = e->GetComponent<SwitchProbe>()) switchesBefore += p->switches;
  const long allocationsBefore = g_allocations.load();
  for (auto _ : state) {
    scene.Walk();
    for (EnermyManager* m : scene.managers) m->OnFrame();
  }
  const long allocations = g_allocations.load() - allocationsBefore;
  long switches = -switchesBefore;
  for (const Ref<SceneObject>& e : scene.enemies)
    if (SwitchProbe* p = e->GetComponent<SwitchProbe>()) switches += p->switches;
  const double steps = double(state.iterations());
  state.counters["enemies"] = double(scene.enemies.size());
  state.counters["active"] = scene.Active();
  state.counters["switches/step"] = double(switches) / steps;
  state.counters["allocs/step"] = double(allocations) / steps;
  state.SetItemsProcessed(state.iterations() * int64_t(scene.enemies.size()));
}

BENCHMARK(BM_EnemyRosterStep)
    ->ArgNames({"rosters", "bodies"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({59, 0})
    ->Args({59, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
