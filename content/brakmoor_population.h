// What lives on the island of Brakmoor besides its scenery: the fruit trees and stones made into resource nodes,
// gold veins and piles of driftwood and dead wood that the sword works, items lying about to be picked up, blue
// and health crystals, and a small camp beside the start with a crafting table, a bed and a campfire. Everything
// is placed with a fixed seed, so every run is the same; apart from what the templates bring, it is static (no
// bodies) and costs nothing per frame.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "content/brakmoor_island.h"
#include "platform/core/world.h"

namespace veloria {

class Mesh;

/// What PopulateBrakmoor placed.
struct BrakmoorPopulation {
  /// The island's fruit trees and stones, now resource nodes (the same objects as the island's lists).
  std::vector<Ref<SceneObject>> fruitTrees, stones;
  /// How many of the fruit trees give pears instead of apples.
  int pearTrees = 0;
  /// General nodes the sword's hits gather from: gold veins on the hills, wood piles on beaches and forest edges.
  std::vector<Ref<SceneObject>> goldVeins, woodPiles;
  /// The items lying about the island (camp items not included).
  std::vector<Ref<SceneObject>> pickUps;
  /// Blue crystals (tag "Crystal") and health crystals (tag "Health").
  std::vector<Ref<SceneObject>> blueCrystals, healthCrystals;
  /// Cold camp rings where medicine, cooked meat and arrows lie (scenery, no colliders).
  std::vector<Ref<SceneObject>> campRuins;
  /// The camp beside the start.
  Ref<SceneObject> craftingTable, bed, campfire;
  /// The wood, stone and water lying at the camp.
  std::vector<Ref<SceneObject>> campPickUps;
  /// The middle of the camp (on the ground).
  glm::vec3 campCentre{0};
};

/// Populates the built island (the same every run); call inside the scene's build, after BuildBrakmoorIsland.
BrakmoorPopulation PopulateBrakmoor(World& world, const BrakmoorIsland& island);

namespace brakmoor {
/// The way, in degrees about the up axis from the start, toward the fruit tree a survivor walks to first.
constexpr float kFirstTreeYaw = 352.4f;
/// Half the width and the length of the lane from the start along kFirstTreeYaw that is kept free (metres).
constexpr float kFirstTreeLaneHalfWidth = 2, kFirstTreeLaneLength = 30;
/// Whether a point on the ground lies in that lane, widened by `margin` on each side.
bool InFirstTreeLane(const glm::vec3& start, const glm::vec3& point, float margin = 0);

/// Radius of a gold vein's rock at scale 1.
constexpr float kGoldVeinRadius = 0.62f;
/// A weathered rock with a band of gold and quartz chips in its upper face.
std::shared_ptr<Mesh> GoldVeinMesh();
/// A pile of bleached grey driftwood logs.
std::shared_ptr<Mesh> DriftwoodMesh();
/// A pile of dead wood: dark bark, pale cut ends.
std::shared_ptr<Mesh> DeadWoodMesh();
/// The cold ring of an old camp: sooty stones round ash and charred logs, and a fallen seat log.
std::shared_ptr<Mesh> CampRuinMesh();
}  // namespace brakmoor

}  // namespace veloria
