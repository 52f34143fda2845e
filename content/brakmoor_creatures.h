// The creatures of Brakmoor: herds of rabbits in the meadows, wolf packs and lone bears in the woods, zombies
// shambling about, and the roster of enemies that the enemy manager switches on near their spawn points (twelve
// skeletons at the old camps and along the shore, three fire-throwing evil enemies on the rocky hills, two orcs in
// the dry corner). Placed with a fixed seed, so every run meets the same creatures in the same places.
#pragma once

#include <glm/glm.hpp>

#include <vector>

#include "content/brakmoor_island.h"
#include "platform/core/world.h"

namespace veloria {

/// What PopulateBrakmoorCreatures placed.
struct BrakmoorCreatures {
  /// Animals and zombies (always active), named "Rabbit1", "Wolf1", "Bear1", "Zombie1" and so on.
  std::vector<Ref<SceneObject>> rabbits, wolves, bears, zombies;
  /// The roster, named "Skeleton1".., "Evil1".., "Orc1".., with spawn points "SkeletonSpawn1" and so on.
  std::vector<Ref<SceneObject>> skeletons, evil, orcs;
  std::vector<Ref<SceneObject>> skeletonSpawns, evilSpawns, orcSpawns;
  /// The object carrying the enemy manager ("EnemyManager").
  Ref<SceneObject> enemyManager;
};

namespace brakmoor {
/// The terrain's physics layer. Creatures (on kCreatureLayer) meet neither each other, nor the terrain, nor the
/// things lying about in the physics world (their agents keep them on the ground), so a herd or a thousand
/// creatures add no pairs there.
constexpr int kTerrainLayer = 13;
/// Names the layers, sets the collision rules above and moves the island's terrain to its layer.
void SetUpCreatureLayers(World& world);
}  // namespace brakmoor

/// Places the island's creatures and the enemy manager with its roster (call inside the scene's build, after the
/// island and the survivor, who carries the fire target "FireAttackPos").
BrakmoorCreatures PopulateBrakmoorCreatures(World& world, const BrakmoorIsland& island);

}  // namespace veloria
