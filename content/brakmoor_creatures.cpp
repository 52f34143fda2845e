// Placing Brakmoor's creatures: herds and packs around seeded centres on open, gentle ground, kept away from the
// start so that the first minutes are calm, and the enemy manager's roster on its spawn points.
#include "content/brakmoor_creatures.h"

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <string>

#include "content/brakmoor_fire.h"
#include "content/creatures.h"
#include "platform/core/log.h"
#include "platform/media/noise.h"
#include "platform/physics/physics.h"
#include "survival/player/creatures.h"
#include "survival/player/hazards.h"

namespace veloria {

namespace {

constexpr uint32_t kSeed = 0xC2EA7u;
/// Half the side of the square that holds the island's land.
constexpr float kLandHalf = 190;

struct Ground {
  explicit Ground(const BrakmoorIsland& is) : island(is) {
    for (const auto* list : {&is.trees, &is.fruitTrees, &is.stones, &is.rocks, &is.cacti})
      for (const Ref<SceneObject>& prop : *list)
        if (prop) props.push_back(glm::vec2(prop->transform().Position().x, prop->transform().Position().z));
  }
  const BrakmoorIsland& island;
  SeededRandom random{kSeed};
  /// Where the island's trees, stones, rocks and cacti stand: their trunks and bodies carve the mesh.
  std::vector<glm::vec2> props;

  bool ClearOfProps(glm::vec2 p) const {
    for (const glm::vec2& q : props)
      if (glm::distance(p, q) < 2.5f) return false;
    return true;
  }

  float Height(float x, float z) const { return island.ground->SampleHeight(x, z); }
  // Dry, gentle ground a creature can stand on.
  bool Walkable(float x, float z) const {
    return Height(x, z) > island.waterLevel + 0.6f && island.ground->SampleNormal(x, z).y > 0.85f &&
           ClearOfProps({x, z});
  }
  float FromStart(float x, float z) const {
    return glm::distance(glm::vec2(x, z), glm::vec2(island.playerStart.x, island.playerStart.z));
  }
  // A walkable point at least `least` from the start, optionally within `dryness` bounds; the last draw when none.
  glm::vec2 Spot(float least, float minDry = 0, float maxDry = 1) {
    glm::vec2 p{0};
    for (int i = 0; i < 400; ++i) {
      p = {random.Range(-kLandHalf, kLandHalf), random.Range(-kLandHalf, kLandHalf)};
      const float dry = BrakmoorDryness(p.x, p.y);
      if (Walkable(p.x, p.y) && FromStart(p.x, p.y) >= least && dry >= minDry && dry <= maxDry) return p;
    }
    return p;
  }
  // A walkable point within `radius` of a centre (the centre itself when none is found).
  glm::vec2 Near(glm::vec2 centre, float radius) {
    for (int i = 0; i < 60; ++i) {
      const float a = random.Range(0, glm::two_pi<float>()), d = random.Range(0.5f, radius);
      const glm::vec2 p = centre + glm::vec2(std::sin(a), std::cos(a)) * d;
      if (Walkable(p.x, p.y)) return p;
    }
    return centre;
  }
  glm::vec3 At(glm::vec2 p) const { return {p.x, Height(p.x, p.y), p.y}; }
  float Yaw() { return random.Range(0, 360); }
};

SceneObject& Creature(World& world, Ground& g, SceneObject& group, CreatureKind kind, const std::string& name,
                      glm::vec2 at, std::vector<Ref<SceneObject>>& into) {
  SceneObject& c = BuildCreature(world, kind, g.At(at), g.Yaw(), static_cast<uint32_t>(into.size() * 7919u + 13u) ^ kSeed,
                                 &group);
  c.name = name + std::to_string(into.size() + 1);
  into.emplace_back(c);
  return c;
}

void Herds(World& world, Ground& g, SceneObject& group, CreatureKind kind, const char* name, int herds, int size,
           float spread, float leastFromStart, std::vector<Ref<SceneObject>>& into, float minDry = 0,
           float maxDry = 1) {
  for (int h = 0; h < herds; ++h) {
    const glm::vec2 centre = g.Spot(leastFromStart, minDry, maxDry);
    for (int i = 0; i < size; ++i) Creature(world, g, group, kind, name, i ? g.Near(centre, spread) : centre, into);
  }
}

// One roster: spawn points and the enemy standing on each.
void Roster(World& world, Ground& g, SceneObject& group, CreatureKind kind, const char* name, int count,
            float leastFromStart, float minDry, float maxDry, std::vector<Ref<SceneObject>>& enemies,
            std::vector<Ref<SceneObject>>& spawns) {
  for (int i = 0; i < count; ++i) {
    const glm::vec2 at = g.Spot(leastFromStart, minDry, maxDry);
    SceneObject& spawn = world.CreateObject(std::string(name) + "Spawn" + std::to_string(i + 1), &group);
    spawn.transform().localPosition = g.At(at);
    spawns.emplace_back(spawn);
    Creature(world, g, group, kind, name, at, enemies);
  }
}

// The first object of a name under `root` (depth first).
SceneObject* FindBelow(SceneObject& root, std::string_view name) {
  for (const auto& child : root.Children()) {
    if (child->name == name) return child.get();
    if (SceneObject* found = FindBelow(*child, name)) return found;
  }
  return nullptr;
}

}  // namespace

namespace brakmoor {
void SetUpCreatureLayers(World& world) {
  Layers::SetName(kCreatureLayer, "Creature");
  Layers::SetName(kTerrainLayer, "Terrain");
  if (PhysicsSystem* physics = world.Services().physics) {
    physics->SetLayerCollision(kCreatureLayer, kCreatureLayer, false);
    physics->SetLayerCollision(kCreatureLayer, kTerrainLayer, false);
    physics->SetLayerCollision(kCreatureLayer, kItemsLayer, false);
    // A fire ball leaves the evil enemy's staff inside its own body: it flies at the survivor only.
    physics->SetLayerCollision(kCreatureLayer, kFireLayer, false);
  }
  if (SceneObject* terrain = world.Find("Terrain")) terrain->layer = kTerrainLayer;
}
}  // namespace brakmoor

BrakmoorCreatures PopulateBrakmoorCreatures(World& world, const BrakmoorIsland& island) {
  brakmoor::SetUpCreatureLayers(world);
  BrakmoorCreatures made;
  Ground g(island);
  SceneObject& animals = world.CreateObject("Creatures");
  // Rabbits graze in small herds in the open; wolves run in packs, bears and zombies keep to themselves.
  Herds(world, g, animals, CreatureKind::Rabbit, "Rabbit", 8, 4, 6, 40, made.rabbits, 0, 0.6f);
  Herds(world, g, animals, CreatureKind::Wolf, "Wolf", 4, 3, 5, 60, made.wolves, 0, 0.5f);
  Herds(world, g, animals, CreatureKind::Bear, "Bear", 5, 1, 0, 70, made.bears, 0, 0.4f);
  Herds(world, g, animals, CreatureKind::Zombie, "Zombie", 4, 2, 8, 55, made.zombies);

  SceneObject& roster = world.CreateObject("EnemyRoster");
  Roster(world, g, roster, CreatureKind::Skeleton, "Skeleton", 12, 45, 0, 1, made.skeletons, made.skeletonSpawns);
  Roster(world, g, roster, CreatureKind::Evil, "Evil", 3, 80, 0, 0.5f, made.evil, made.evilSpawns);
  Roster(world, g, roster, CreatureKind::Orc, "Orc", 2, 60, 0.5f, 1, made.orcs, made.orcSpawns);

  // The evil enemies throw fire at the survivor's fire target from their staffs.
  for (const Ref<SceneObject>& e : made.evil) {
    SceneObject* weapon = FindBelow(*e, "Weapon");
    e->AddComponent<EvilAttack>([&](EvilAttack& a) {
      a.Weapon = weapon ? Ref<SceneObject>(*weapon) : Ref<SceneObject>(*e);
      a.FireTemplate = TemplateRef("Fire");
    });
  }

  SceneObject& manager = world.CreateObject("EnemyManager");
  manager.AddComponent<EnermyManager>([&](EnermyManager& m) {
    m.EnemySkeleton = made.skeletons;
    m.EnemyEvil = made.evil;
    m.EnemyOrcPBR = made.orcs;
    m.SpawnSkeleton = made.skeletonSpawns;
    m.SpawnEvil = made.evilSpawns;
    m.SpawnOrcPBR = made.orcSpawns;
    m.SkeletonDistance.assign(made.skeletons.size(), 0);
    m.EvilDistance.assign(made.evil.size(), 0);
    m.OrcPBRDistance.assign(made.orcs.size(), 0);
    m.CurrentSkeletonDistance.assign(made.skeletons.size(), 0);
    m.CurrentEvilDistance.assign(made.evil.size(), 0);
    m.CurrentOrcPBRDistance.assign(made.orcs.size(), 0);
  });
  made.enemyManager = manager;
  return made;
}

}  // namespace veloria
