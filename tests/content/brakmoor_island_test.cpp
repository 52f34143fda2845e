// The island of Brakmoor on a headless world with physics and navigation: it builds every kind of prop in its
// group with its collider, the same on every build; the start is dry, level, clear of trees and on the navigation
// mesh, with fruit trees and stones in reach; props stand on the ground above the sea; trees block a ray; the
// navigation mesh covers the forest and not the deep sea; cacti grow only in the dry corner.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

#include "content/brakmoor_island.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"
#include "platform/render/terrain_renderer.h"
#include "survival/player/hazards.h"

using namespace veloria;

namespace {

/// A headless world with the island built into it.
struct BuiltIsland {
  PhysicsSystem physics;  // before the world: the world's teardown still reaches them
  NavigationSystem navigation;
  World world;
  BrakmoorIsland island;

  // Both systems are added to the world and published as services before the build starts, so they
  // are in place when the props, their colliders and the navigation mesh are made. The island
  // itself is built between BeginBuild and EndBuild.
  BuiltIsland() {
    world.AddSystem(&navigation);
    world.AddSystem(&physics);
    world.Services().navigation = &navigation;
    world.Services().physics = &physics;
    world.BeginBuild();
    island = BuildBrakmoorIsland(world);
    world.EndBuild();
  }
  // The destructor's body runs before any member is destroyed, so the world is emptied while the
  // island's references and both systems still exist.
  ~BuiltIsland() { world.Clear(); }
};

// Returns the first object visited with this name, or null when there is none. The callback's
// result means "go on", so the walk stops as soon as something is found.
SceneObject* FindObject(World& world, const std::string& name) {
  SceneObject* found = nullptr;
  world.ForEachObject([&](SceneObject& o) {
    if (o.name == name) found = &o;
    return !found;
  });
  return found;
}

// Distance on the map, over x and z only, so a slope between two points does not count.
float GroundDistance(const glm::vec3& a, const glm::vec3& b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

// One island is built for the whole suite and shared by its tests. They read it and must not move
// or remove props, or the result of a later test would depend on the order they run in.
class BrakmoorIslandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Log::SetEchoToStderr(false);
    s_built = new BuiltIsland();
  }
  static void TearDownTestSuite() {
    delete s_built;
    s_built = nullptr;
  }

  /// Every prop of every kind with colliders.
  static std::vector<SceneObject*> AllProps() {
    std::vector<SceneObject*> out;
    const BrakmoorIsland& is = s_built->island;
    // A new kind of prop has to be added to this list, or the check that props stand on dry ground
    // will pass it by.
    for (const auto* list : {&is.trees, &is.fruitTrees, &is.stones, &is.rocks, &is.cacti})
      for (const Ref<SceneObject>& r : *list) out.push_back(r.Get());
    return out;
  }

  // Set only between SetUpTestSuite and TearDownTestSuite; the accessors below dereference it
  // unchecked.
  static BuiltIsland* s_built;
  World& world() { return s_built->world; }
  const BrakmoorIsland& island() { return s_built->island; }
};

BuiltIsland* BrakmoorIslandTest::s_built = nullptr;

TEST_F(BrakmoorIslandTest, BuildsEveryKindInItsGroupWithASolidCollider) {
  struct Case {
    const char* kind;
    // A pointer to the island's own vector rather than a copy, which lets the loop below recognise
    // the cacti by the address of their list.
    const std::vector<Ref<SceneObject>>* list;
    size_t least, most;
    const char* group;
    const char* name;  // the name every one has ("" when the kind has several names)
  };
  const BrakmoorIsland& is = island();
  // Counts are held to a range and not to one number, so the placement can be tuned without
  // touching the test as long as it stays within reason.
  const Case cases[] = {
      {"trees", &is.trees, 300, 2500, "Forest", ""},   {"fruit trees", &is.fruitTrees, 30, 60, "FruitTrees", "FruitTree"},
      {"stones", &is.stones, 30, 60, "Stones", "Stone"}, {"rocks", &is.rocks, 50, 1000, "Rocks", "Rock"},
      {"cacti", &is.cacti, 10, 25, "Cacti", "Cactus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_GE(c.list->size(), c.least);
    EXPECT_LE(c.list->size(), c.most);
    for (const Ref<SceneObject>& ref : *c.list) {
      SceneObject* o = ref.Get();
      ASSERT_NE(o, nullptr);
      ASSERT_NE(o->Parent(), nullptr);
      // The parent's name is the group, so a prop hung under another group fails even if the prop
      // itself is right.
      EXPECT_EQ(o->Parent()->name, c.group);
      if (*c.name) {
        EXPECT_EQ(o->name, c.name);
      }
      EXPECT_EQ(o->layer, 0);
      const MeshRenderer* r = o->GetComponent<MeshRenderer>();
      ASSERT_NE(r, nullptr);
      EXPECT_NE(r->mesh, nullptr);
      EXPECT_NE(r->material, nullptr);
      const Collider* collider = o->GetComponent<Collider>();
      ASSERT_NE(collider, nullptr);
      EXPECT_FALSE(collider->isTrigger);
      EXPECT_EQ(collider->AttachedBody(), nullptr) << "scenery is static";
      // A cactus carries exactly one behaviour, while every other prop must have none; asking for
      // the base type Behaviour catches any script added to the scenery by mistake.
      if (c.list == &is.cacti) {
        EXPECT_NE(o->GetComponent<Cactus>(), nullptr) << "a cactus stings what touches it";
        EXPECT_EQ(o->GetComponents<Behaviour>().size(), 1u);
      } else {
        EXPECT_EQ(o->GetComponent<Behaviour>(), nullptr) << "scenery runs nothing per frame";
      }
    }
  }
  // One mesh and material per kind, shared by all its props, so they draw instanced.
  for (const auto* list : {&is.fruitTrees, &is.stones, &is.rocks, &is.cacti}) {
    // The first prop is the yardstick and the others must point at the same mesh and material
    // objects, not equal ones. Reading element 0 needs a non-empty list, which the lower bounds
    // above ask for. The forest trees are not held to this.
    const MeshRenderer* first = (*list)[0]->GetComponent<MeshRenderer>();
    for (const Ref<SceneObject>& ref : *list) {
      EXPECT_EQ(ref->GetComponent<MeshRenderer>()->mesh, first->mesh);
      EXPECT_EQ(ref->GetComponent<MeshRenderer>()->material, first->material);
    }
  }
}

TEST_F(BrakmoorIslandTest, TheGroundSkyAndLightsAreShared) {
  const BrakmoorIsland& is = island();
  ASSERT_NE(is.ground, nullptr);
  ASSERT_TRUE(is.ground->IsValid());
  const glm::vec2 extent = is.ground->Extent();
  EXPECT_GE(extent.x, 450.f);
  EXPECT_GE(extent.y, 450.f);
  SceneObject* terrain = FindObject(world(), "Terrain");
  ASSERT_NE(terrain, nullptr);
  ASSERT_NE(terrain->GetComponent<TerrainCollider>(), nullptr);
  ASSERT_NE(terrain->GetComponent<TerrainRenderer>(), nullptr);
  // The collider and the renderer must hold the very height field the island hands out, so the
  // ground that is walked on, drawn and sampled by these tests is one and the same.
  EXPECT_EQ(terrain->GetComponent<TerrainCollider>()->heightField, is.ground);
  EXPECT_EQ(terrain->GetComponent<TerrainRenderer>()->heightField, is.ground);
  EXPECT_EQ(terrain->layer, 0);
  // The sea all round: every edge of the ground lies under water.
  for (float t = 0; t <= 1; t += 0.125f)
    for (const glm::vec2 p : {glm::vec2(t, 0), glm::vec2(t, 1), glm::vec2(0, t), glm::vec2(1, t)}) {
      // The fractions are turned into world positions from the ground's origin. With an extent of
      // 500, the point (0.5, 0) lies 250 along x on the near edge. The step of 0.125 is exact in
      // floating point, so t does reach 1 and each edge gets nine points, corners included.
      const glm::vec3 at = is.ground->origin + glm::vec3(p.x * extent.x, 0, p.y * extent.y);
      EXPECT_LT(is.ground->SampleHeight(at.x, at.z), is.waterLevel - 2) << at.x << ", " << at.z;
    }

  ASSERT_TRUE(is.sun && is.moon && is.sky);
  EXPECT_EQ(is.sun->Object().name, "Sun");
  EXPECT_EQ(is.moon->Object().name, "Moon");
  EXPECT_EQ(is.sky->Object().name, "Sky");
  EXPECT_EQ(is.sun->type, LightType::Directional);
  EXPECT_EQ(is.moon->type, LightType::Directional);
  EXPECT_TRUE(is.sun->shadows);
  // With the moon at 0.2, for example, the sun has to be brighter than 0.8.
  EXPECT_GT(is.sun->Brightness(), 4 * is.moon->Brightness()) << "the sun is the brightest, the moon dim";
  EXPECT_GT(is.moon->color.b, is.moon->color.r) << "the moon is cool blue";
  EXPECT_GE(is.sun->color.r, is.sun->color.b) << "the sun is warm";
  EXPECT_LT(is.sun->Direction().y, 0) << "the sun shines down";
}

TEST_F(BrakmoorIslandTest, FruitTreesAndStonesEachCarryOneGatherTrigger) {
  struct Case {
    const char* kind;
    const std::vector<Ref<SceneObject>>* list;
    float bodyRadius;  // at scale 1
  };
  const BrakmoorIsland& is = island();
  for (const Case c : {Case{"fruit trees", &is.fruitTrees, brakmoor::kFruitTrunkRadius},
                       Case{"stones", &is.stones, brakmoor::kStoneRadius}}) {
    SCOPED_TRACE(c.kind);
    for (const Ref<SceneObject>& ref : *c.list) {
      SceneObject* o = ref.Get();
      // With no children allowed, the trigger found below has to be on the node itself.
      EXPECT_TRUE(o->Children().empty());
      // The trigger sits on the node beside its solid collider, with no body needed to hear who enters.
      const SphereCollider* sphere = nullptr;
      int triggers = 0;
      // The components are walked one by one because a node may hold several colliders; a solid
      // sphere is passed over and only spheres marked as triggers are counted.
      for (const auto& component : o->Components())
        if (auto* s = dynamic_cast<const SphereCollider*>(component.get()); s && s->isTrigger) {
          sphere = s;
          ++triggers;
        }
      ASSERT_EQ(triggers, 1);
      EXPECT_EQ(o->layer, 0);
      // Someone standing beside the trunk or the stone, at waist height, is inside.
      const Bounds b = sphere->WorldBounds();
      // Half the width of a sphere's bounding box is its radius in the world, with the node's
      // scale already applied.
      const float worldRadius = b.Extents().x;
      const float scale = o->transform().localScale.x;
      // For a body radius of 0.4 at scale 1 the trigger must measure between 1.4 and 0.4 * 1.2 +
      // 1.5 = 1.98. Any smaller and someone beside the node is missed; any larger and it is felt
      // from too far away.
      EXPECT_GE(worldRadius, c.bodyRadius * scale + 1.0f);
      EXPECT_LE(worldRadius, c.bodyRadius * 1.2f * scale + 1.5f);
      // With the same 0.4 the point is 0.4 * 1.15 + 0.5 = 0.96 to the side and 1 up from the
      // node's base.
      const glm::vec3 beside = o->transform().Position() + glm::vec3(c.bodyRadius * 1.15f * scale + 0.5f, 1, 0);
      EXPECT_LT(glm::distance(beside, b.Center()), worldRadius);
    }
  }
}

TEST_F(BrakmoorIslandTest, TwoBuildsMakeTheSameIsland) {
  // A second island is built in its own world while the shared one stays alive, so the two can be
  // compared directly.
  BuiltIsland second;
  const BrakmoorIsland& a = island();
  const BrakmoorIsland& b = second.island;
  EXPECT_EQ(a.ground->heights, b.ground->heights);
  EXPECT_EQ(a.playerStart, b.playerStart);
  EXPECT_EQ(a.playerStartYaw, b.playerStartYaw);
  // The first index is the build and the second the kind. Both rows must list the kinds in the
  // same order, since the loop pairs them by position.
  const std::vector<Ref<SceneObject>>* lists[2][5] = {{&a.trees, &a.fruitTrees, &a.stones, &a.rocks, &a.cacti},
                                                      {&b.trees, &b.fruitTrees, &b.stones, &b.rocks, &b.cacti}};
  for (int k = 0; k < 5; ++k) {
    // The sizes are asserted first because the loop below indexes both lists by the length of the
    // first.
    ASSERT_EQ(lists[0][k]->size(), lists[1][k]->size());
    for (size_t i = 0; i < lists[0][k]->size(); ++i) {
      const Transform& p = (*lists[0][k])[i]->transform();
      const Transform& q = (*lists[1][k])[i]->transform();
      // Exact equality, with no tolerance: the same code must produce the same numbers, and any
      // unseeded randomness in the placement shows up here.
      ASSERT_EQ(p.localPosition, q.localPosition) << "kind " << k << " prop " << i;
      ASSERT_EQ(p.localScale, q.localScale);
      ASSERT_EQ(p.localRotation, q.localRotation);
    }
  }
}

TEST_F(BrakmoorIslandTest, TheStartIsALevelDryClearingOnTheNavigationMesh) {
  const BrakmoorIsland& is = island();
  const glm::vec3 start = is.playerStart;
  EXPECT_NEAR(start.y, is.ground->SampleHeight(start.x, start.z), 0.01f);
  EXPECT_GT(start.y, is.waterLevel + 1.5f);
  EXPECT_LT(start.z, 0) << "south of the middle";
  EXPECT_LT(glm::length(glm::vec2(start.x, start.z)), 150.f);
  // Level enough to walk and build on.
  for (float dx = -8; dx <= 8; dx += 2)
    for (float dz = -8; dz <= 8; dz += 2) EXPECT_GT(is.ground->SampleNormal(start.x + dx, start.z + dz).y, 0.97f);
  // Stones are left out on purpose: they may lie closer than 12 m, and the count below accepts
  // them from 8 m.
  for (const auto* list : {&is.trees, &is.fruitTrees, &is.rocks, &is.cacti})
    for (const Ref<SceneObject>& t : *list) ASSERT_GT(GroundDistance(t->transform().Position(), start), 12.f);
  // Fruit trees and stones within a short walk.
  auto within = [&](const std::vector<Ref<SceneObject>>& list, float lo, float hi) {
    int n = 0;
    for (const Ref<SceneObject>& o : list) {
      const float d = GroundDistance(o->transform().Position(), start);
      n += d >= lo && d <= hi;
    }
    return n;
  };
  // The lower limits matter too: a fruit tree nearer than 20 m or a stone nearer than 8 m does not
  // count towards the four.
  EXPECT_GE(within(is.fruitTrees, 20, 40), 4);
  EXPECT_GE(within(is.stones, 8, 32), 4);
  EXPECT_GE(is.playerStartYaw, -360.f);
  EXPECT_LE(is.playerStartYaw, 360.f);

  ASSERT_TRUE(is.navigation);
  ASSERT_TRUE(s_built->navigation.HasMesh());
  NavMeshHit hit;
  // The start itself need not be a point of the mesh, but a search of 1 m around it must find one
  // less than half a metre away on the map.
  ASSERT_TRUE(SamplePosition(world(), start, 1.0f, &hit));
  EXPECT_LT(GroundDistance(hit.position, start), 0.5f);
}

TEST_F(BrakmoorIslandTest, PropsStandOnDryGround) {
  const BrakmoorIsland& is = island();
  for (SceneObject* o : AllProps()) {
    const glm::vec3 p = o->transform().Position();
    // Three centimetres of slack for the height; anything more would leave a prop floating or
    // sunk.
    ASSERT_NEAR(p.y, is.ground->SampleHeight(p.x, p.z), 0.03f) << o->name << " at " << p.x << ", " << p.z;
    ASSERT_GT(p.y, is.waterLevel + 0.3f) << o->name << " at " << p.x << ", " << p.z;
  }
}

TEST_F(BrakmoorIslandTest, ARayDownAtATreeHitsItsTrunk) {
  const BrakmoorIsland& is = island();
  // No frame is ever stepped in this world, so the physics shapes are brought in line with the
  // transforms by hand before rays are cast.
  s_built->physics.SyncTransforms();
  int checked = 0;
  for (const auto* list : {&is.trees, &is.fruitTrees})
    for (size_t i = 0; i < list->size(); i += 37) {
      // Every 37th tree is sampled to keep the test short; a forest of 1000 gives 28 rays. The
      // count at the end makes sure enough trees were really tried.
      SceneObject* tree = (*list)[i].Get();
      const glm::vec3 p = tree->transform().Position();
      RaycastHit hit;
      // The ray starts 40 m above the tree's base and is 80 m long, so it would go on well past
      // the ground if it missed the trunk.
      ASSERT_TRUE(s_built->physics.Raycast(Ray{p + glm::vec3(0, 40, 0), {0, -1, 0}}, 80, &hit)) << tree->name;
      EXPECT_EQ(hit.Object(), tree) << tree->name << " at " << p.x << ", " << p.z;
      EXPECT_GT(hit.point.y, p.y + 2) << "the trunk stands well above the ground";
      ++checked;
    }
  EXPECT_GT(checked, 10);
}

TEST_F(BrakmoorIslandTest, NavigationCoversTheForestButNotTheDeepSea) {
  const BrakmoorIsland& is = island();
  int found = 0, tried = 0;
  for (size_t i = 0; i < is.trees.size(); i += 61) {
    const glm::vec3 p = is.trees[i]->transform().Position();
    // The collider's radius is in the tree's own units and has to be scaled to compare it with
    // distances in the world.
    const float radius = is.trees[i]->GetComponent<CapsuleCollider>()->radius * is.trees[i]->transform().localScale.x;
    NavMeshHit hit;
    ++tried;
    // The search starts 1.8 m to the side of the trunk. A miss does not fail at once, since a
    // single tree may stand in an awkward spot; the share of hits is judged after the loop.
    if (!SamplePosition(world(), p + glm::vec3(1.8f, 0, 0), 2.5f, &hit)) continue;
    ++found;
    EXPECT_GT(GroundDistance(hit.position, p), radius) << "off the trunk";
  }
  // Whole-number division rounds the demand down: of 17 trees tried, 15 must have succeeded.
  EXPECT_GE(found, tried * 9 / 10) << "beside most trees there is walkable ground";

  // A path from the start into the forest.
  const glm::vec3 forest = is.trees[is.trees.size() / 2]->transform().Position() + glm::vec3(1.8f, 0, 0);
  NavMeshHit near;
  ASSERT_TRUE(SamplePosition(world(), forest, 2.5f, &near));
  NavPath path;
  EXPECT_TRUE(CalculatePath(world(), is.playerStart, near.position, &path));
  // A path can also lead only part of the way, so its status is checked besides the return value.
  EXPECT_EQ(path.status, NavPathStatus::Complete);

  // Out where the water is deep there is nothing to walk on.
  const glm::vec2 extent = is.ground->Extent();
  // Fractions of the ground's extent, each 3 percent in from a different side of the island.
  for (const glm::vec2 p : {glm::vec2(0.5f, 0.03f), glm::vec2(0.03f, 0.5f), glm::vec2(0.97f, 0.6f)}) {
    const glm::vec3 at = is.ground->origin + glm::vec3(p.x * extent.x, 0, p.y * extent.y);
    NavMeshHit hit;
    // The search starts on the sea bed, not at the surface, so a mesh laid along the bottom would
    // be found and fail the test.
    EXPECT_FALSE(SamplePosition(world(), {at.x, is.ground->SampleHeight(at.x, at.z), at.z}, 6, &hit))
        << at.x << ", " << at.z << " found " << hit.position.x << ", " << hit.position.y << ", " << hit.position.z;
  }
}

TEST_F(BrakmoorIslandTest, CactiGrowOnlyInTheDryCorner) {
  const BrakmoorIsland& is = island();
  for (const Ref<SceneObject>& c : is.cacti) {
    const glm::vec3 p = c->transform().Position();
    EXPECT_GE(BrakmoorDryness(p.x, p.z), 0.7f) << p.x << ", " << p.z;
    // One solid box that fits the plant: the mesh's extent across and up, at most a few centimetres off.
    const BoxCollider* box = c->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    const Bounds mesh = c->GetComponent<MeshRenderer>()->mesh->bounds;
    // The box is turned into its two corners to compare with the mesh: a centre of 1 and a size of
    // 2 along an axis give 0 to 2.
    const glm::vec3 lo = box->center - box->size * 0.5f, hi = box->center + box->size * 0.5f;
    // Axes 0 and 1 are x and y. Depth is judged on its own below, by a least value and not by the
    // mesh's extent.
    for (int axis : {0, 1}) {
      EXPECT_NEAR(lo[axis], mesh.min[axis], 0.05f) << "axis " << axis;
      EXPECT_NEAR(hi[axis], mesh.max[axis], 0.05f) << "axis " << axis;
    }
    EXPECT_GE(hi.z - lo.z, 0.58f) << "as deep as the column";
    EXPECT_EQ(c->GetComponents<Collider>().size(), 1u) << "one contact wherever she touches it";
  }
  // The dry corner is one corner: south-east of the middle, away from the start.
  for (const Ref<SceneObject>& c : is.cacti) {
    EXPECT_GT(c->transform().Position().x, 0);
    EXPECT_LT(c->transform().Position().z, 0);
    EXPECT_GT(GroundDistance(c->transform().Position(), is.playerStart), 60.f);
  }
  for (const Ref<SceneObject>& t : is.trees) {
    const glm::vec3 p = t->transform().Position();
    // Cacti need a dryness of at least 0.7 and forest trees less than 0.5, so the two never share
    // a spot and the band between belongs to neither.
    ASSERT_LT(BrakmoorDryness(p.x, p.z), 0.5f) << "no forest in the dry corner";
  }
}

}  // namespace
