// The island of Brakmoor, where the survival game is played: about 400 m of land in a sea that reaches the
// horizon, with sandy beaches all round, rolling hills and two high rocky hills, a forest of pines and round trees
// with clearings, fruit trees, mineable stones, rocks and boulders, grass and flowers, and a dry sandy corner where
// cacti grow. The terrain, its collider and the navigation mesh share one height field; every prop is a static
// collider with a shared mesh and material, so the scenery costs nothing per frame. The same island is built on
// every run (a fixed seed).
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/nav/nav_components.h"
#include "platform/physics/height_field.h"
#include "platform/render/lighting.h"

namespace veloria {

class Mesh;

/// What the Brakmoor builder made that the survival scene uses.
struct BrakmoorIsland {
  /// The ground, shared by the terrain renderer, the terrain collider and navigation.
  std::shared_ptr<HeightField> ground;
  /// The sky on the object "Sky"; its time of day is the scene's to drive.
  Ref<SkyRenderer> sky;
  /// Directional lights on the objects "Sun" (warm white, shadows) and "Moon" (cool blue, dim).
  Ref<Light> sun, moon;
  /// Where the survivor starts: on the ground in the clearing south of the island's middle.
  glm::vec3 playerStart{0};
  /// Degrees about the up axis the survivor faces at the start (toward the forest edge and the hills).
  float playerStartYaw = 0;
  /// The props by kind: forest trees, fruit trees ("FruitTree"), mineable stones ("Stone"), rocks and cacti.
  std::vector<Ref<SceneObject>> trees, fruitTrees, stones, rocks, cacti;
  /// The navigation mesh surface, baked over the island when the scene's build ends.
  Ref<NavMeshSurface> navigation;
  /// Height of the sea's surface.
  float waterLevel = 0;
};

/// Builds the island into the world (the same island every run).
BrakmoorIsland BuildBrakmoorIsland(World& world);

/// How far a point of the island lies in the dry corner: 1 well inside it, 0 outside, in between at its edge.
float BrakmoorDryness(float x, float z);

/// The low-poly meshes of the island's props, one shared mesh per kind (built on each call).
namespace brakmoor {
/// A pine: a trunk and stacked cones. Its base is at the origin; the trunk reaches below it into the ground.
std::shared_ptr<Mesh> PineMesh();
/// A round leafy tree.
std::shared_ptr<Mesh> RoundTreeMesh();
/// A broad fruit tree with red apples in its crown.
std::shared_ptr<Mesh> FruitTreeMesh();
/// A blue-grey boulder with golden and blue ore facets.
std::shared_ptr<Mesh> StoneMesh();
/// A lumpy weathered rock.
std::shared_ptr<Mesh> RockMesh();
/// A columnar cactus with two arms.
std::shared_ptr<Mesh> CactusMesh();
/// A green grass tuft.
std::shared_ptr<Mesh> GrassMesh();
/// A tuft of dry, straw-coloured grass.
std::shared_ptr<Mesh> DryGrassMesh();
/// A few flowers on stems; `warm` picks red and yellow petals, otherwise white and violet.
std::shared_ptr<Mesh> FlowersMesh(bool warm);
/// A low round bush.
std::shared_ptr<Mesh> BushMesh();

/// Trunk radii and heights of the collider on each tree kind (at scale 1), shared by the builder and tests.
constexpr float kPineTrunkRadius = 0.24f, kRoundTrunkRadius = 0.26f, kFruitTrunkRadius = 0.3f;
constexpr float kTrunkColliderHeight = 3.2f;
/// Radius of a stone at scale 1 (its collider's).
constexpr float kStoneRadius = 0.85f;
/// The physics layer of things lying about to be picked up (items, crystals): seen by the look and the survivor's
/// reach, left out of the navigation mesh so that small things do not carve it.
constexpr int kItemsLayer = 9;
/// How far past a trunk or a stone the gather trigger reaches (metres).
constexpr float kGatherReach = 1.2f;
}  // namespace brakmoor

}  // namespace veloria
