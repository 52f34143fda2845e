// What the items half of Brakmoor costs per headless frame: the real "Brakmoor" scene filled up to 200 resource nodes
// (fruit trees and stones that count hits, each with its trunk or rock collider and its gather trigger on the node
// itself, as the island makes them; and general nodes, round trees and rocks, each with a solid collider) and 500
// pick-ups and crystals (the scene's own populated ones count toward both; the rest is added, the pick-ups
// made from the drop templates ("WoodDrop", "AppleDrop", ... every kind in turn)), while the survivor walks a loop
// of about 50 m past a band of them, so her reach volume enters and leaves their triggers all the time.
// - BM_BrakmoorItemsFrame/extras:0 the scene alone on the same walk, /extras:1 with the nodes only, /extras:2 with
//   the pick-ups only, /extras:3 with both; /extras:5 and /extras:7 are 1 and 3 with each node on a kinematic
//   body, to show what bodies on still nodes would cost. The goal for /extras:3 is at most 1 ms a frame (Release,
//   headless).
//   Counters: the reach's trigger enters and leaves per second of game time (so the walk is seen to work), the
//   slowest frame, and the trigger pairs live at the end.
// - BM_BrakmoorItemsPacket/extras: the render packet alone; BM_BrakmoorItemsPhysicsStep/extras: one physics step
//   alone (50 a second of game time, so about 0.83 a frame) with her standing still.
// About a fifth of the extras lie along her loop (pick-ups 1.5 m to either side, nodes 3 m), the rest are spread
// over the island's land with a fixed seed, so every run places the same objects in the same places.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/brakmoor_run.h"
#include "content/brakmoor_items.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/media/noise.h"
#include "platform/physics/collider.h"
#include "platform/physics/height_field.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderers.h"
#include "survival/items/interaction.h"
#include "survival/items/resources.h"

using namespace veloria;

namespace {

/// Resource nodes and pick-ups the scene holds with the extras in (the scene's own count toward these).
constexpr int kNodes = 200;
constexpr int kDrops = 500;
/// Share of the extras laid along her loop.
constexpr int kNodesOnLoop = 40;
constexpr int kDropsOnLoop = 100;
/// Frames of one lap of her loop (the walk is recorded for this long before the extras are placed).
constexpr int kLapFrames = 720;
/// The view's turn while she walks: the camera's horizontal axis held at this value.
constexpr float kTurn = 0.1f;
constexpr double kStep = 1.0 / 60;

/// The drop templates, every item kind that lies in the world as itself.
const char* const kDropTemplates[] = {"WoodDrop",       "StoneDrop",       "AppleDrop",       "PearDrop",
                                      "WaterDrop",      "CookedMeatDrop",  "MedicineDrop",    "GoldDrop",
                                      "ArrowHeadDrop",  "SilverArrowDrop", "SwordDrop",       "AxeDrop",
                                      "PickaxeDrop",    "BowDrop",         "BuildingKitDrop", "BlueCrystalDrop",
                                      "HealthCrystalDrop"};

/// Counts the trigger enters and leaves of the survivor's reach volume.
class ReachCounter : public Behaviour {
 public:
  long enters = 0, exits = 0;
  void OnTriggerEnter(Collider&) override { ++enters; }
  void OnTriggerExit(Collider&) override { ++exits; }
};

// Loads Brakmoor, lets it settle and starts her walk: forward, the view turning slowly, so she walks a loop.
void StartWalk(World& world) {
  world.LoadSceneNow("Brakmoor");
  for (int i = 0; i < 30; ++i) world.Step(kStep);
  world.input().SetAxis("Vertical", 1);
  world.input().SetAxis("Mouse X", kTurn);
}

// Where the survivor walks in one lap, as positions frame by frame (from a run of the scene alone).
std::vector<glm::vec3> RecordLap() {
  BrakmoorRun run(true);
  World& world = *run.world;
  StartWalk(world);
  SceneObject* hero = world.FindWithTag("Player");
  std::vector<glm::vec3> lap;
  for (int i = 0; i < kLapFrames && hero; ++i) {
    world.Step(kStep);
    lap.push_back(hero->transform().Position());
  }
  return lap;
}

// A shared mesh and material of an island prop kind, taken from the first prop of that name.
struct Look {
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
};
Look LookOf(World& world, const char* prop) {
  Look look;
  if (SceneObject* o = world.Find(prop))
    if (MeshRenderer* r = o->GetComponent<MeshRenderer>()) look = {r->mesh, r->material};
  return look;
}

enum class NodeKind { FruitTree, Stone, RoundTree, Rock };

// The trigger she stands in to work a fruit tree or a stone.
void GatherVolume(World&, SceneObject& node, glm::vec3 centre, float radius) {
  node.AddComponent<SphereCollider>([&](SphereCollider& s) {
    s.isTrigger = true;
    s.center = centre;
    s.radius = radius;
  });
}

// One resource node as the island's props are made, with its behaviour (and a kinematic body when asked).
void AddNode(World& world, SceneObject& group, NodeKind kind, const Look& look, glm::vec3 at, float yaw,
             bool kinematic) {
  static const char* const kNames[] = {"FruitTree", "Stone", "RoundTree", "Rock"};
  SceneObject& o = world.CreateObject(kNames[int(kind)], &group);
  o.transform().localPosition = at;
  o.transform().localRotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
  o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
    r.mesh = look.mesh;
    r.material = look.material;
  });
  if (kinematic) o.AddComponent<RigidBody>([](RigidBody& b) { b.isKinematic = true; });
  switch (kind) {
    case NodeKind::FruitTree:
    case NodeKind::RoundTree:
      o.AddComponent<CapsuleCollider>([](CapsuleCollider& c) {
        c.radius = 0.3f;
        c.height = 3.2f;
        c.center = {0, 1.3f, 0};
      });
      break;
    case NodeKind::Stone:
    case NodeKind::Rock:
      o.AddComponent<SphereCollider>([](SphereCollider& s) {
        s.center = {0, 0.38f, 0};
        s.radius = 0.8f;
      });
      break;
  }
  switch (kind) {
    case NodeKind::FruitTree:
      GatherVolume(world, o, {0, 1, 0}, 1.5f);
      o.AddComponent<ResourceFruitTree>([](ResourceFruitTree& t) {
        t.itemToGive1 = BrakmoorItem("WoodItem");
        t.CapacityItem1 = 3;
        t.itemToGive2 = BrakmoorItem("AppleItem");
        t.CapacityItem2 = 2;
        t.hitParticle = TemplateRef("WoodChipsHit");
      });
      break;
    case NodeKind::Stone:
      GatherVolume(world, o, {0, 0.38f, 0}, 2.2f);
      o.AddComponent<ResourceStone>([](ResourceStone& s) {
        s.itemToGive1 = BrakmoorItem("StoneItem");
        s.CapacityItem1 = 3;
        s.itemToGive2 = BrakmoorItem("GoldItem");
        s.CapacityItem2 = 1;
        s.hitParticle = TemplateRef("StoneSparksHit");
      });
      break;
    case NodeKind::RoundTree:
    case NodeKind::Rock:
      o.AddComponent<ResourcesSurvival>([&](ResourcesSurvival& r) {
        r.itemToGive = BrakmoorItem(kind == NodeKind::RoundTree ? "WoodItem" : "StoneItem");
        r.capacity = 5;
        r.quantityPerHit = 1;
        r.hitParticle = TemplateRef(kind == NodeKind::RoundTree ? "WoodChipsHit" : "StoneSparksHit");
      });
      break;
  }
}

// A point of the lap and the unit vector across her way there (in the ground's plane).
glm::vec3 Across(const std::vector<glm::vec3>& lap, size_t i) {
  const glm::vec3 along = lap[(i + 1) % lap.size()] - lap[(i + lap.size() - 1) % lap.size()];
  const glm::vec3 side(-along.z, 0, along.x);
  const float length = glm::length(side);
  return length > 1e-4f ? side / length : glm::vec3(1, 0, 0);
}

// Adds the extras: `what` bit 1 the nodes, bit 2 the pick-ups; bit 4 puts each node on a kinematic body. Returns
// how many objects were added.
int AddExtras(World& world, const std::vector<glm::vec3>& lap, int what) {
  TerrainCollider* terrain = world.FindComponent<TerrainCollider>();
  if (!terrain || !terrain->heightField || lap.empty()) return 0;
  const HeightField& ground = *terrain->heightField;
  SeededRandom random(2024);
  // A random point of dry land, away from the beach.
  auto landPoint = [&] {
    for (;;) {
      const float x = random.Range(-170, 170), z = random.Range(-170, 170);
      const float h = ground.SampleHeight(x, z);
      if (h > 2) return glm::vec3(x, h, z);
    }
  };
  auto onLoop = [&](int k, int count, float offset) {
    const size_t i = size_t(k) * lap.size() / size_t(count);
    const glm::vec3 p = lap[i] + Across(lap, i) * (k % 2 ? offset : -offset);
    return glm::vec3(p.x, ground.SampleHeight(p.x, p.z), p.z);
  };
  int added = 0;
  // The scene's own nodes and pick-ups (and crystals) count toward the totals.
  const int ownNodes = int(world.FindComponents<HitCountResource>(true).size() +
                           world.FindComponents<ResourcesSurvival>(true).size());
  const int ownDrops = int(world.FindComponents<ItemObject>(true).size() + world.FindComponents<CrystalData>(true).size());
  const int nodes = std::max(0, kNodes - ownNodes), drops = std::max(0, kDrops - ownDrops);
  world.BeginBuild();
  if (what & 1) {
    const Look looks[] = {LookOf(world, "FruitTree"), LookOf(world, "Stone"), LookOf(world, "RoundTree"),
                          LookOf(world, "Rock")};
    SceneObject& group = world.CreateObject("ExtraNodes");
    for (int k = 0; k < nodes; ++k) {
      // Fruit trees and stones three in every four; general nodes the rest.
      const NodeKind kind = NodeKind(k % 4);
      const glm::vec3 at = k < kNodesOnLoop ? onLoop(k, kNodesOnLoop, 3.0f) : landPoint();
      AddNode(world, group, kind, looks[int(kind)], at, random.Range(0, 6.283f), (what & 4) != 0);
      ++added;
    }
  }
  if (what & 2) {
    constexpr int kinds = int(std::size(kDropTemplates));
    for (int k = 0; k < drops; ++k) {
      const glm::vec3 at = k < kDropsOnLoop ? onLoop(k, kDropsOnLoop, 1.5f) : landPoint();
      const glm::quat turn = glm::angleAxis(random.Range(0, 6.283f), glm::vec3(0, 1, 0));
      if (world.Instantiate(kDropTemplates[k % kinds], at + glm::vec3(0, 0.2f, 0), turn)) ++added;
    }
  }
  world.EndBuild();
  return added;
}

// A run of the scene with the extras of `what`, her walk started, the new objects started and settled.
struct ItemsRun {
  explicit ItemsRun(int what) : run(true) {
    static const std::vector<glm::vec3> recorded = RecordLap();
    lap = &recorded;
    World& world = *run.world;
    StartWalk(world);
    added = AddExtras(world, recorded, what);
    if (SceneObject* reach = world.FindWithTag("ItemTrigger")) counter = &reach->AddComponent<ReachCounter>();
    for (int i = 0; i < 10; ++i) world.Step(kStep);
  }
  BrakmoorRun run;
  const std::vector<glm::vec3>* lap = nullptr;
  ReachCounter* counter = nullptr;
  int added = 0;
};

void BM_BrakmoorItemsFrame(benchmark::State& state) {
  ItemsRun items(int(state.range(0)));
  World& world = *items.run.world;
  if (!items.counter) {
    state.SkipWithError("no reach volume in the scene");
    return;
  }
  ReachCounter& counter = *items.counter;
  counter.enters = counter.exits = 0;
  double slowest = 0;
  long frames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    world.Step(kStep);
    slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    ++frames;
  }
  const std::vector<glm::vec3>& lap = *items.lap;
  const double gameSeconds = double(frames) * kStep;
  double lapLength = 0;
  for (size_t i = 1; i < lap.size(); ++i) lapLength += glm::distance(lap[i - 1], lap[i]);
  state.counters["added"] = items.added;
  state.counters["lapM"] = lapLength;
  state.counters["lapGapM"] = glm::distance(lap.front(), lap.back());
  state.counters["entersPerS"] = double(counter.enters) / gameSeconds;
  state.counters["exitsPerS"] = double(counter.exits) / gameSeconds;
  state.counters["slowestUs"] = slowest * 1e6;
  state.counters["triggerPairs"] = double(items.run.physics.TriggerPairCount());
  state.counters["drawCalls"] = items.run.rendering->Packet().stats.drawCalls;
}
BENCHMARK(BM_BrakmoorItemsFrame)
    ->ArgName("extras")
    ->Arg(0)
    ->Arg(1)
    ->Arg(5)
    ->Arg(2)
    ->Arg(3)
    ->Arg(7)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3);

// The two parts of a frame the extras reach most: the render packet alone, and one physics step alone with the
// world otherwise still (she stands where the walk left her).
void BM_BrakmoorItemsPacket(benchmark::State& state) {
  ItemsRun items(int(state.range(0)));
  for (auto _ : state) items.run.rendering->BuildPacket(*items.run.world);
  state.counters["drawCalls"] = items.run.rendering->Packet().stats.drawCalls;
}
BENCHMARK(BM_BrakmoorItemsPacket)->ArgName("extras")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_BrakmoorItemsPhysicsStep(benchmark::State& state) {
  ItemsRun items(int(state.range(0)));
  World& world = *items.run.world;
  world.input().SetAxis("Vertical", 0);
  world.input().SetAxis("Mouse X", 0);
  for (int i = 0; i < 60; ++i) world.Step(kStep);
  for (auto _ : state) items.run.physics.PhysicsStep(world, world.clock().fixedDeltaTime);
  state.counters["triggerPairs"] = double(items.run.physics.TriggerPairCount());
}
BENCHMARK(BM_BrakmoorItemsPhysicsStep)
    ->ArgName("extras")
    ->Arg(0)
    ->Arg(1)
    ->Arg(5)
    ->Arg(2)
    ->Arg(3)
    ->Arg(7)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
