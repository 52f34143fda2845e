// Creature costs: building one creature of each kind (its shared model, clips and sounds already made), and one
// headless frame of a herd of every kind on a flat navigation mesh (animators, agents, kinematic bodies of the
// bodies, zones and weapons, the creatures' behaviours), the survivor far away so that they wander.
#include <benchmark/benchmark.h>

#include <cmath>

#include "content/brakmoor_items.h"
#include "content/creatures.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"

using namespace veloria;

namespace {

constexpr double kFrame = 1.0 / 60;

struct HerdWorld {
  PhysicsSystem physics;
  AnimationSystem animation;
  AudioSystem audio{true};
  NavigationSystem nav;
  World world;

  HerdWorld() {
    Log::SetEchoToStderr(false);
    world.AddSystem(&physics);
    world.AddSystem(&animation);
    world.AddSystem(&audio);
    world.AddSystem(&nav);
    Services& s = world.Services();
    s.physics = &physics;
    s.animation = &animation;
    s.audio = &audio;
    s.resources = &audio.Resources();
    s.navigation = &nav;
    s.headless = true;
    RegisterBrakmoorItems();
  }
  ~HerdWorld() { world.Clear(); }

  /// A 300 m floor with its navigation mesh and the survivor in a far corner.
  void Ground() {
    SceneObject& floor = world.CreateObject("Floor");
    floor.transform().localPosition = {0, -0.5f, 0};
    floor.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {300, 1, 300}; });
    world.CreateObject("Navigation").AddComponent<NavMeshSurface>();
    SceneObject& survivor = world.CreateObject("Survivor");
    survivor.tag = "Player";
    survivor.transform().localPosition = {145, 0, 145};
  }
  /// `count` creatures of every kind in turn on a grid 4 m apart.
  void Herd(int count) {
    world.BeginBuild();
    const int side = int(std::ceil(std::sqrt(double(count))));
    for (int i = 0; i < count; ++i) {
      const CreatureKind kind = AllCreatureKinds()[size_t(i % kCreatureKindCount)];
      const glm::vec3 at(float(i % side - side / 2) * 4, 0, float(i / side - side / 2) * 4);
      BuildCreature(world, kind, at, float(i * 37 % 360), uint32_t(i));
    }
    world.EndBuild();
  }
};

void BM_BuildCreature(benchmark::State& state) {
  const CreatureKind kind = AllCreatureKinds()[size_t(state.range(0))];
  HerdWorld w;
  BuildCreature(w.world, kind, {0, 0, 0}, 0, 1);  // the kind's shared parts are made here, outside the timing
  int i = 0;
  for (auto _ : state) {
    SceneObject& o = BuildCreature(w.world, kind, {float(i % 50), 0, float(i / 50)}, 0, uint32_t(i));
    benchmark::DoNotOptimize(&o);
    if (++i % 256 == 0) {
      state.PauseTiming();
      w.world.Clear();
      state.ResumeTiming();
    }
  }
  state.SetLabel(std::string(CreatureKindName(kind)));
}
BENCHMARK(BM_BuildCreature)->DenseRange(0, kCreatureKindCount - 1)->Unit(benchmark::kMicrosecond);

void BM_HerdFrame(benchmark::State& state) {
  HerdWorld w;
  // The creatures' own parts (their capsules, zones and weapons) never meet each other.
  if (state.range(1)) w.physics.SetLayerCollision(kCreatureLayer, kCreatureLayer, false);
  w.Ground();
  w.Herd(int(state.range(0)));
  for (int i = 0; i < 120; ++i) w.world.Step(kFrame);  // started, wandering
  for (auto _ : state) w.world.Step(kFrame);
}
BENCHMARK(BM_HerdFrame)->ArgsProduct({{100, 1000}, {0, 1}})->ArgNames({"creatures", "apart"})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
