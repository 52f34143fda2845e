// Navigation costs on a 500 m x 500 m noise island with rocks and trees: the tiled bake, path and nearest-point
// queries, and one frame of a crowd of 1,000 agents walking to random destinations.
#include <benchmark/benchmark.h>
#include <stb_perlin.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_components.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"

using namespace veloria;

namespace {

constexpr float kSide = 500;
constexpr double kFrame = 1.0 / 60;

/// Noise hills up to ~25 m that sink below the shore toward the edges, 1 m between samples.
std::shared_ptr<HeightField> Island() {
  auto field = std::make_shared<HeightField>();
  field->columns = field->rows = int(kSide) + 1;
  field->cellSize = 1;
  field->origin = {-kSide / 2, 0, -kSide / 2};
  field->heights.reserve(size_t(field->columns) * size_t(field->rows));
  for (int r = 0; r < field->rows; ++r)
    for (int c = 0; c < field->columns; ++c) {
      const float x = float(c) / kSide, z = float(r) / kSide;
      const float edge = std::min(1.f, 2 * std::hypot(x - 0.5f, z - 0.5f));
      const float falloff = 1 - edge * edge * edge;
      const float hills = 0.5f + 0.5f * stb_perlin_fbm_noise3(x * 5, z * 5, 0.3f, 2.0f, 0.4f, 4);
      field->heights.push_back(25 * falloff * hills - 4 * (1 - falloff));
    }
  return field;
}

/// The island, 400 rocks and 200 trees standing on it, and the navigation system (not baked).
struct IslandWorld {
  NavigationSystem nav;
  World world;
  std::shared_ptr<HeightField> field = Island();

  IslandWorld() {
    Log::SetEchoToStderr(false);
    world.AddSystem(&nav);
    world.Services().navigation = &nav;
    world.CreateObject("terrain").AddComponent<TerrainCollider>([&](TerrainCollider& t) { t.heightField = field; });
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spot(-kSide * 0.4f, kSide * 0.4f), size(1, 4);
    for (int i = 0; i < 600; ++i) {
      const float x = spot(random), z = spot(random), ground = field->SampleHeight(x, z);
      SceneObject& o = world.CreateObject(i < 400 ? "rock" : "tree");
      if (i < 400) {
        const glm::vec3 extent(size(random), size(random) * 0.8f, size(random));
        o.transform().localPosition = {x, ground + extent.y / 2 - 0.2f, z};
        o.transform().localRotation = glm::angleAxis(size(random), glm::vec3(0, 1, 0));
        o.AddComponent<BoxCollider>([&](BoxCollider& b) { b.size = extent; });
      } else {
        o.transform().localPosition = {x, ground + 3, z};
        o.AddComponent<CapsuleCollider>([](CapsuleCollider& c) {
          c.radius = 0.4f;
          c.height = 6;
        });
      }
    }
  }

  /// A random walkable point within `range` of the centre.
  glm::vec3 RandomPoint(std::mt19937& random, float range) {
    std::uniform_real_distribution<float> spot(-range, range);
    NavMeshHit hit;
    for (;;) {
      const float x = spot(random), z = spot(random);
      if (nav.SamplePosition({x, field->SampleHeight(x, z), z}, 1, &hit)) return hit.position;
    }
  }
};

void BM_BakeIsland(benchmark::State& state) {
  IslandWorld island;
  NavMeshSettings settings;
  for (auto _ : state) benchmark::DoNotOptimize(island.nav.Bake(island.world, settings));
  const NavBakeReport& report = island.nav.LastBake();
  state.counters["tiles"] = report.tiles;
  state.counters["walkable_tiles"] = report.tilesWithPolygons;
  state.counters["polygons"] = report.polygons;
}
BENCHMARK(BM_BakeIsland)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PathAcrossIsland(benchmark::State& state) {
  IslandWorld island;
  island.nav.Bake(island.world, NavMeshSettings{});
  std::mt19937 random(11);
  std::vector<std::pair<glm::vec3, glm::vec3>> trips;
  for (int i = 0; i < 256; ++i) trips.emplace_back(island.RandomPoint(random, 200), island.RandomPoint(random, 200));
  size_t next = 0;
  NavPath path;
  for (auto _ : state) {
    const auto& [from, to] = trips[next++ % trips.size()];
    benchmark::DoNotOptimize(island.nav.CalculatePath(from, to, &path));
  }
}
BENCHMARK(BM_PathAcrossIsland)->Unit(benchmark::kMicrosecond);

void BM_SamplePosition(benchmark::State& state) {
  IslandWorld island;
  island.nav.Bake(island.world, NavMeshSettings{});
  std::mt19937 random(13);
  std::uniform_real_distribution<float> spot(-200, 200);
  std::vector<glm::vec3> probes;
  for (int i = 0; i < 1024; ++i) {
    const float x = spot(random), z = spot(random);
    probes.emplace_back(x, island.field->SampleHeight(x, z) + 1, z);
  }
  size_t next = 0;
  NavMeshHit hit;
  for (auto _ : state) benchmark::DoNotOptimize(island.nav.SamplePosition(probes[next++ % probes.size()], 2, &hit));
}
BENCHMARK(BM_SamplePosition)->Unit(benchmark::kMicrosecond);

// One frame of the world with 1,000 agents walking between random points of the island's middle (120 m across);
// an agent that arrives is sent on (outside the timing).
void BM_CrowdOf1000(benchmark::State& state) {
  IslandWorld island;
  island.nav.Bake(island.world, NavMeshSettings{});
  std::mt19937 random(17);
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 1000; ++i) {
    SceneObject& o = island.world.CreateObject("walker");
    o.transform().localPosition = island.RandomPoint(random, 60);
    agents.push_back(&o.AddComponent<NavMeshAgent>());
  }
  auto sendOn = [&] {
    for (NavMeshAgent* a : agents)
      while (!a->HasPath() && !a->PathPending()) a->SetDestination(island.RandomPoint(random, 60));
  };
  sendOn();
  for (int i = 0; i < 60; ++i) island.world.Step(kFrame);  // past the start, where everyone accelerates at once
  for (auto _ : state) {
    state.PauseTiming();
    sendOn();
    state.ResumeTiming();
    island.world.Step(kFrame);
  }
  state.counters["in_crowd"] = island.nav.CrowdAgentCount();
}
BENCHMARK(BM_CrowdOf1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
