// Brakmoor populated on a headless world with physics: the counts of what is placed, the same places on every
// build, the resource nodes with their components, kinematic bodies and gather triggers that a survivor's reach
// volume sets as the current resource, general nodes the sword's ray meets, items and crystals on the ground, the
// camp beside the start on level open ground in view and out of the lane to the first fruit tree.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "content/brakmoor_island.h"
#include "content/brakmoor_items.h"
#include "content/brakmoor_population.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "survival/items/camp.h"
#include "survival/items/crafting.h"
#include "survival/items/interaction.h"
#include "survival/items/resources.h"
#include "survival/player/equipment.h"

using namespace veloria;

namespace {

// Seconds per step; every world in these tests is advanced by this amount, fifty steps to a
// second.
constexpr double kStep = 0.02;

/// A headless world with the island built and populated, and one frame run (the items have settled).
struct PopulatedIsland {
  PhysicsSystem physics;  // before the world: the world's teardown still reaches them
  NavigationSystem navigation;
  World world;
  BrakmoorIsland island;
  BrakmoorPopulation population;

  // Navigation is optional because comparing two builds needs only the placement; without it the
  // navigation system is neither added nor published.
  explicit PopulatedIsland(bool withNavigation) {
    if (withNavigation) {
      world.AddSystem(&navigation);
      world.Services().navigation = &navigation;
    }
    world.AddSystem(&physics);
    world.Services().physics = &physics;
    world.Services().headless = true;
    world.BeginBuild();
    island = BuildBrakmoorIsland(world);
    // The population is placed on the finished island, so the order of these two calls is fixed,
    // and both belong to the same build.
    population = PopulateBrakmoor(world, island);
    world.EndBuild();
    world.Step(kStep);
  }
  // Emptying the world here, before the members go, keeps both systems and all references alive
  // while the objects are torn down.
  ~PopulatedIsland() { world.Clear(); }
};

// Distance on the map, ignoring height.
float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

/// Every placed list by name, camp included.
std::vector<std::pair<std::string, const std::vector<Ref<SceneObject>>*>> Lists(const BrakmoorPopulation& p) {
  // The result points into p, which must outlive it. The order is the same for each call, so lists
  // of two builds can be paired by index. The crafting table, bed and campfire are single
  // references and not part of these lists.
  return {{"fruit trees", &p.fruitTrees},    {"stones", &p.stones},           {"gold veins", &p.goldVeins},
          {"wood piles", &p.woodPiles},      {"pick-ups", &p.pickUps},        {"blue crystals", &p.blueCrystals},
          {"health crystals", &p.healthCrystals}, {"camp ruins", &p.campRuins}, {"camp pick-ups", &p.campPickUps}};
}

/// The point where a ray straight down from above `at` first meets something that is not `self` (or its
/// children); false when nothing is below.
bool GroundBelow(World& world, const SceneObject& self, const glm::vec3& at, glm::vec3* point, std::string* what) {
  // The ray starts 0.3 m above the point and is 2 m long, so it looks as far as 1.7 m below.
  // Starting higher lets it meet a surface the object rests on exactly.
  for (const RaycastHit& hit : RaycastAll(world, Ray{at + glm::vec3(0, 0.3f, 0), glm::vec3(0, -1, 0)}, 2.0f)) {
    const SceneObject* o = hit.Object();
    bool own = false;
    // Walks up from the object that was hit to the root, so a hit on a child of self counts as
    // self as well.
    for (const SceneObject* up = o; up && !own; up = up->Parent()) own = up == &self;
    if (!o || own) continue;
    *point = hit.point;
    *what = o->name;
    return true;
  }
  return false;
}

// One populated island serves the whole suite. A test that adds something to the world has to take
// it out again, as the one with the survivor does.
class BrakmoorPopulationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Log::SetEchoToStderr(false);
    s_built = new PopulatedIsland(true);
  }
  static void TearDownTestSuite() {
    delete s_built;
    s_built = nullptr;
  }
  static PopulatedIsland* s_built;
  World& world() { return s_built->world; }
  const BrakmoorIsland& island() { return s_built->island; }
  const BrakmoorPopulation& made() { return s_built->population; }
  // The unit vector she faces at the start, level with the ground: a yaw of 0 gives +z and a yaw
  // of 90 degrees gives +x.
  glm::vec3 Forward() {
    const float yaw = glm::radians(island().playerStartYaw);
    return {std::sin(yaw), 0, std::cos(yaw)};
  }
};

PopulatedIsland* BrakmoorPopulationTest::s_built = nullptr;

TEST(BrakmoorFirstTreeLaneTest, CoversFourMetresAcrossAndThirtyAlong) {
  const glm::vec3 start(-4, 5, -92);
  const float yaw = glm::radians(brakmoor::kFirstTreeYaw);
  // A quarter turn of the lane's direction within the ground plane: with along at (0, 0, 1),
  // across is (1, 0, 0).
  const glm::vec3 along(std::sin(yaw), 0, std::cos(yaw)), across(along.z, 0, -along.x);
  struct Case {
    // Metres along the lane from the start, metres to the side of its middle line, and the margin
    // handed to the function.
    float t, side, margin;
    bool inside;
  };
  // The lane reaches 2 m to either side and 30 m ahead, and the margin widens both. At 2.8 to the
  // side with a margin of 1 the limit is 3, so the point is inside, while 3.2 is out; 31 along
  // with a margin of 1.5 is within 31.5. A point behind the start is outside.
  const Case cases[] = {{0.5f, 0, 0, true},     {15, 1.9f, 0, true},    {15, -1.9f, 0, true}, {29.5f, 0, 0, true},
                        {15, 2.1f, 0, false},   {15, -2.1f, 0, false},  {30.5f, 0, 0, false}, {-3, 0, 0, false},
                        {15, 2.8f, 1, true},    {31, 0, 1.5f, true},    {15, 3.2f, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + " along, " + std::to_string(c.side) + " across");
    // The point is lifted by 3 m to show that height plays no part in the answer.
    EXPECT_EQ(brakmoor::InFirstTreeLane(start, start + along * c.t + across * c.side + glm::vec3(0, 3, 0), c.margin),
              c.inside);
  }
}

TEST_F(BrakmoorPopulationTest, PlacesEveryKindInNumbersWithinRange) {
  struct Case {
    const char* kind;
    size_t count, least, most;
  };
  const BrakmoorPopulation& p = made();
  // Where both limits are the same the count is exact: every fruit tree and stone of the island
  // must be listed, none added or lost. Of 40 fruit trees, for example, between 10 and 20 must
  // bear pears.
  const Case cases[] = {
      {"fruit trees", p.fruitTrees.size(), island().fruitTrees.size(), island().fruitTrees.size()},
      {"stones", p.stones.size(), island().stones.size(), island().stones.size()},
      {"pear trees", size_t(p.pearTrees), island().fruitTrees.size() / 4, island().fruitTrees.size() / 2},
      {"gold veins", p.goldVeins.size(), 25, 35},
      {"wood piles", p.woodPiles.size(), 25, 35},
      {"pick-ups", p.pickUps.size(), 200, 450},
      {"blue crystals", p.blueCrystals.size(), 35, 45},
      {"health crystals", p.healthCrystals.size(), 12, 18},
      {"camp ruins", p.campRuins.size(), 4, 10},
      {"camp pick-ups", p.campPickUps.size(), 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_GE(c.count, c.least);
    EXPECT_LE(c.count, c.most);
  }
  // Denser near the start: more pick-ups within 45 m of it than an even spread over the island would put there.
  int near = 0;
  for (const Ref<SceneObject>& r : p.pickUps) near += Flat(r->transform().Position(), island().playerStart) < 45;
  // The share of an area of 400 by 400 m that a circle of 45 m covers, about 0.04. With 300
  // pick-ups an even spread would put 12 in the circle, and the test asks for more than three
  // times that, so at least 36.
  const float landShare = 3.14159f * 45 * 45 / (400.f * 400.f);
  EXPECT_GT(float(near), 3 * landShare * float(p.pickUps.size()));
}

TEST_F(BrakmoorPopulationTest, TwoBuildsPlaceEverythingInTheSamePlaces) {
  // Built without navigation, since nothing compared here depends on the mesh.
  PopulatedIsland again(false);
  const auto first = Lists(made()), second = Lists(again.population);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(first[i].first);
    ASSERT_EQ(first[i].second->size(), second[i].second->size());
    for (size_t k = 0; k < first[i].second->size(); ++k) {
      const SceneObject* a = (*first[i].second)[k].Get();
      const SceneObject* b = (*second[i].second)[k].Get();
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->name, b->name);
      // Compared without tolerance. The places come after the one settling step, so that step has
      // to give the same result each time too.
      EXPECT_EQ(a->transform().Position(), b->transform().Position());
      EXPECT_EQ(a->transform().Rotation(), b->transform().Rotation());
    }
  }
  EXPECT_EQ(made().campCentre, again.population.campCentre);
}

TEST_F(BrakmoorPopulationTest, FruitTreesAndStonesAreStillNodesWithTheirValues) {
  struct Case {
    const char* kind;
    const std::vector<Ref<SceneObject>>* list;
    const char* item1;
    int capacity1;
    // The second item's capacity, then the hits a node takes, which together with the other values
    // define what gathering yields.
    int capacity2, hits;
    const char* effect;
  };
  const Case cases[] = {{"fruit tree", &made().fruitTrees, "WoodItem", 3, 2, 10, "WoodChipsHit"},
                        {"stone", &made().stones, "StoneItem", 3, 1, 8, "StoneSparksHit"}};
  // Items are compared by pointer, so a node must hold the very object that BrakmoorItem returns
  // for the name.
  const auto apple = BrakmoorItem("AppleItem"), pear = BrakmoorItem("PearItem"), gold = BrakmoorItem("GoldItem");
  int pears = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    for (const Ref<SceneObject>& ref : *c.list) {
      SceneObject* node = ref.Get();
      ASSERT_NE(node, nullptr);
      // The node is first found through the type that both kinds share, which carries the values;
      // the lines below then make sure it is the right one of the two and not the other.
      const HitCountResource* r = node->GetComponent<HitCountResource>();
      ASSERT_NE(r, nullptr);
      // The kind is recognised by its label, so the text here must match the one in the table.
      const bool isTree = std::string(c.kind) == "fruit tree";
      EXPECT_EQ(isTree, node->GetComponent<ResourceFruitTree>() != nullptr);
      EXPECT_EQ(!isTree, node->GetComponent<ResourceStone>() != nullptr);
      EXPECT_EQ(r->itemToGive1, BrakmoorItem(c.item1));
      EXPECT_EQ(r->CapacityItem1, c.capacity1);
      EXPECT_EQ(r->CapacityItem2, c.capacity2);
      EXPECT_EQ(r->HitCount, c.hits);
      EXPECT_EQ(r->hitParticle.Name(), c.effect);
      EXPECT_TRUE(r->hitParticle);
      if (isTree) {
        EXPECT_TRUE(r->itemToGive2 == apple || r->itemToGive2 == pear);
        // Pears are counted while the nodes are checked and compared after the loop with the
        // number the population reports, so that number cannot drift from what was placed.
        pears += r->itemToGive2 == pear;
      } else {
        EXPECT_EQ(r->itemToGive2, gold);
      }
      EXPECT_EQ(node->GetComponent<RigidBody>(), nullptr) << "a still node needs no body";
    }
  }
  EXPECT_EQ(pears, made().pearTrees);
  // Everything placed is static.
  int bodies = 0;
  // The callback always returns true, so the walk covers the whole world, props and camp included,
  // and not just the lists above.
  world().ForEachObject([&](SceneObject& o) {
    bodies += int(o.GetComponents<RigidBody>().size());
    return true;
  });
  EXPECT_EQ(bodies, 0);
}

TEST_F(BrakmoorPopulationTest, GoldVeinsAndWoodPilesAreGeneralNodesTheSwordsRayMeets) {
  struct Case {
    const char* kind;
    const std::vector<Ref<SceneObject>>* list;
    const char* item;
    int capacity, perHit;
    const char* effect;
  };
  const Case cases[] = {{"gold vein", &made().goldVeins, "GoldItem", 4, 1, "StoneSparksHit"},
                        {"wood pile", &made().woodPiles, "WoodItem", 6, 2, "WoodChipsHit"}};
  int onBeach = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    for (const Ref<SceneObject>& ref : *c.list) {
      SceneObject* node = ref.Get();
      ASSERT_NE(node, nullptr);
      const ResourcesSurvival* r = node->GetComponent<ResourcesSurvival>();
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->itemToGive, BrakmoorItem(c.item));
      EXPECT_EQ(r->capacity, c.capacity);
      EXPECT_EQ(r->quantityPerHit, c.perHit);
      EXPECT_TRUE(r->hitParticle);
      EXPECT_EQ(r->hitParticle.Name(), c.effect);
      EXPECT_EQ(node->GetComponent<RigidBody>(), nullptr);
      // A swing's ray from beside the node, level with its middle, meets the node itself.
      const BoxCollider* box = node->GetComponent<BoxCollider>();
      ASSERT_NE(box, nullptr);
      EXPECT_FALSE(box->isTrigger);
      // From the downhill side and a little above, as she would swing at it.
      const glm::vec3 middle = box->WorldBounds().Center();
      const glm::vec3 n = island().ground->SampleNormal(middle.x, middle.z);
      // The level part of the ground's normal points downhill. On nearly flat ground it is too
      // short to give a direction and normalising it would be meaningless, so +x is taken instead.
      const glm::vec3 downhill = glm::length(glm::vec2(n.x, n.z)) > 0.05f ? glm::normalize(glm::vec3(n.x, 0, n.z))
                                                                        : glm::vec3(1, 0, 0);
      // This is 1.6 m out and 0.6 m up, about 1.71 m from the middle, well within the ray's 3 m.
      // Coming from uphill, the ray could meet the slope before the node.
      const glm::vec3 from = middle + downhill * 1.6f + glm::vec3(0, 0.6f, 0);
      RaycastHit hit;
      // All layers are included, so anything at all standing in the way would be hit first and
      // fail the next check.
      ASSERT_TRUE(Raycast(world(), Ray{from, glm::normalize(middle - from)}, 3.f, &hit, LayerMask::All()));
      EXPECT_EQ(hit.Object(), node);
      const glm::vec3 at = node->transform().Position();
      EXPECT_GT(at.y, island().waterLevel);
      // Only wood piles named Driftwood count as beach wood, and only where the ground is lower
      // than 1.6.
      if (node->name == "Driftwood") onBeach += island().ground->SampleHeight(at.x, at.z) < 1.6f;
    }
  }
  EXPECT_GE(onBeach, 10);
  // Gold veins keep to the hills, except the few near the start.
  int high = 0;
  // A vein counts as high above y = 15. Of 30 veins at least 26 must be.
  for (const Ref<SceneObject>& r : made().goldVeins) high += r->transform().Position().y > 15;
  EXPECT_GE(high, int(made().goldVeins.size()) - 4);
}

TEST_F(BrakmoorPopulationTest, AReachVolumeWalkedIntoANodeMakesItTheCurrentResource) {
  SceneObject* survivor = nullptr;
  // A resting place 6 m from the start, used before the first node and between nodes, where her
  // reach must touch no resource.
  const glm::vec3 away = island().playerStart + glm::vec3(0, 0, -6);
  // The survivor is put together inside a build, so the body, the reach volume and the equipment
  // manager come up together and not one by one.
  world().BeginBuild();
  survivor = &world().CreateObject("Survivor");
  survivor->tag = "Player";
  survivor->transform().localPosition = away;
  survivor->AddComponent<CharacterController>();
  // The volume is a child, so it follows her when she is moved, and it has a tag of its own, apart
  // from her "Player".
  SceneObject& reach = world().CreateObject("ReachVolume", survivor);
  reach.tag = "ItemTrigger";
  reach.transform().localPosition = {0, 1, 0};
  reach.AddComponent<SphereCollider>([](SphereCollider& s) {
    s.isTrigger = true;
    s.radius = 0.6f;
  });
  survivor->AddComponent<EquipManager>();
  world().EndBuild();
  for (int i = 0; i < 3; ++i) world().Step(kStep);
  ASSERT_TRUE(EquipManager::instance);
  // The baseline: if something were already in reach here, the checks below would prove nothing.
  ASSERT_FALSE(EquipManager::instance->CurrentResource);

  struct Case {
    const char* kind;
    SceneObject* node;
    float reachFromCentre;  // how far from the node's axis she stands
  };
  // A fruit tree is approached closer than a stone. These are distances at scale 1 and are
  // multiplied by the node's scale.
  const Case cases[] = {{"fruit tree", made().fruitTrees.front().Get(), 1.1f},
                        {"stone", made().stones.front().Get(), 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_NE(c.node, nullptr);
    const glm::vec3 at = c.node->transform().Position();
    // She is put on the side of the node that faces the start. A node scaled by 1.2 with a reach
    // of 1.1 has her standing 1.32 m from its axis.
    const glm::vec3 beside = at + glm::normalize(glm::vec3(island().playerStart.x - at.x, 0, island().playerStart.z - at.z)) *
                                      c.reachFromCentre * c.node->transform().localScale.x;
    survivor->transform().SetPosition({beside.x, island().ground->SampleHeight(beside.x, beside.z), beside.z});
    // She is placed directly and not walked, so a few steps are needed for the physics to notice
    // the overlap and report it.
    for (int i = 0; i < 3; ++i) world().Step(kStep);
    EXPECT_EQ(EquipManager::instance->CurrentResource.Get(), c.node);
    survivor->transform().SetPosition(away);
    for (int i = 0; i < 3; ++i) world().Step(kStep);
    // Leaving must clear the resource again, or she could go on gathering from a node she has
    // left. It also resets the state for the next case.
    EXPECT_FALSE(EquipManager::instance->CurrentResource);
  }
  // The island is shared with the other tests, so the survivor is removed, and one step is run to
  // let the removal take effect.
  Destroy(survivor);
  world().Step(kStep);
}

TEST_F(BrakmoorPopulationTest, ItemsAndCrystalsLieOnTheGround) {
  struct Case {
    const char* kind;
    const std::vector<Ref<SceneObject>>* list;
  };
  const Case cases[] = {{"pick-ups", &made().pickUps},
                        {"camp pick-ups", &made().campPickUps},
                        {"blue crystals", &made().blueCrystals},
                        {"health crystals", &made().healthCrystals}};
  int onProps = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    for (const Ref<SceneObject>& ref : *c.list) {
      SceneObject* o = ref.Get();
      ASSERT_NE(o, nullptr);
      const glm::vec3 at = o->transform().Position();
      SCOPED_TRACE(o->name + " at " + std::to_string(at.x) + ", " + std::to_string(at.z));
      const float ground = island().ground->SampleHeight(at.x, at.z);
      EXPECT_GT(ground, island().waterLevel);
      glm::vec3 below;
      std::string what;
      // The ray is cast for each object, even one that matches the terrain's height, so something
      // solid has to be under all of them.
      ASSERT_TRUE(GroundBelow(world(), *o, at, &below, &what));
      // Crystals stand a few centimetres into the ground; items rest on it or on a prop.
      const float tolerance = std::string(c.kind).find("crystal") != std::string::npos ? 0.08f : 0.05f;
      // At terrain height the object lies on the ground and is done. Otherwise it has to rest on
      // something that is not the terrain, with its base within 5 cm of that surface.
      if (std::abs(at.y - ground) < tolerance) continue;
      ++onProps;
      EXPECT_NE(what, "Terrain");
      EXPECT_NEAR(at.y, below.y, 0.05f) << "resting on " << what;
    }
  }
  // The count runs over all four lists together: resting on a prop is allowed as an exception, not
  // as the usual case.
  EXPECT_LE(onProps, 5);
  for (const Ref<SceneObject>& r : made().pickUps) EXPECT_NE(r->GetComponent<ItemObject>(), nullptr) << r->name;
  // The tag and the number go together: blue crystals carry 0 and health crystals 1, so mixing up
  // the two kinds fails on both.
  for (const auto& [list, tag, number] : {std::tuple{&made().blueCrystals, "Crystal", 0},
                                          std::tuple{&made().healthCrystals, "Health", 1}}) {
    for (const Ref<SceneObject>& r : *list) {
      SCOPED_TRACE(r->name);
      EXPECT_EQ(r->tag, tag);
      const CrystalData* data = r->GetComponent<CrystalData>();
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(data->CrystalNumber, number);
      const SphereCollider* trigger = r->GetComponent<SphereCollider>();
      ASSERT_NE(trigger, nullptr);
      EXPECT_TRUE(trigger->isTrigger);
    }
  }
}

TEST_F(BrakmoorPopulationTest, NothingIsPlacedInTheLaneToTheFirstFruitTree) {
  for (const auto& [kind, list] : Lists(made())) {
    // These two lists hold the trees and stones the island itself placed, among them the tree the
    // lane leads to, so they are exempt.
    if (kind == "fruit trees" || kind == "stones") continue;  // the island's own
    for (const Ref<SceneObject>& r : *list) {
      // No margin is passed, so it is the object's position that must stay out, not its whole
      // outline.
      EXPECT_FALSE(brakmoor::InFirstTreeLane(island().playerStart, r->transform().Position()))
          << kind << " " << r->name;
    }
  }
  for (const Ref<SceneObject>& r : {made().craftingTable, made().bed, made().campfire})
    ASSERT_TRUE(r) << "the camp is pitched";
}

TEST_F(BrakmoorPopulationTest, TheCampStandsBesideTheStartOnLevelOpenGroundInView) {
  struct Case {
    const char* kind;
    Ref<SceneObject> object;
    // The footprint used for the lane, the level ground and the distance to props, in metres.
    float radius;
  };
  const Case cases[] = {{"crafting table", made().craftingTable, 1.0f},
                        {"bed", made().bed, 1.2f},
                        {"campfire", made().campfire, 0.7f}};
  const glm::vec3 start = island().playerStart;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SceneObject* o = c.object.Get();
    ASSERT_NE(o, nullptr);
    const glm::vec3 at = o->transform().Position();
    const float d = Flat(at, start);
    EXPECT_GE(d, 6.f);
    EXPECT_LE(d, 12.f);
    // In view of the start camera: within 40 degrees of the way she faces.
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(at.x - start.x, 0, at.z - start.z)), Forward()),
              std::cos(glm::radians(40.f)));
    // The radius is passed as the margin, so the whole footprint must be clear of the lane and not
    // just its centre.
    EXPECT_FALSE(brakmoor::InFirstTreeLane(start, at, c.radius));
    // Level: the ground within its footprint rises or falls by less than 15 cm, and it stands on it.
    const float h = island().ground->SampleHeight(at.x, at.z);
    EXPECT_NEAR(at.y, h, 0.05f);
    // Eight points around the edge of the footprint, 45 degrees apart, each compared with the
    // height at the centre.
    for (int i = 0; i < 8; ++i) {
      const float a = 6.2832f * float(i) / 8;
      EXPECT_NEAR(island().ground->SampleHeight(at.x + std::cos(a) * c.radius, at.z + std::sin(a) * c.radius), h, 0.15f);
    }
    // Clear of the island's props.
    const BrakmoorIsland& is = island();
    // Measured from centre to centre, so the bed with its radius of 1.2 needs every prop to be
    // more than 2.2 m away. All five kinds the island places are checked.
    for (const auto* list : {&is.trees, &is.fruitTrees, &is.stones, &is.rocks, &is.cacti})
      for (const Ref<SceneObject>& prop : *list)
        EXPECT_GT(Flat(prop->transform().Position(), at), c.radius + 1.0f) << prop->name;
  }
  EXPECT_NE(made().craftingTable->GetComponent<CraftingTable>(), nullptr);
  EXPECT_NE(made().bed->GetComponent<Bed>(), nullptr);
  Campfire* fire = made().campfire->GetComponent<Campfire>();
  ASSERT_NE(fire, nullptr);
  // The prompt names the action on offer, so "Turn On" can stand for a fire that is out.
  EXPECT_EQ(fire->GetInteractPrompt(), "Turn On") << "the camp's fire is unlit";
  // Wood, stone and water lie by the fire.
  std::vector<std::shared_ptr<ItemDatabase>> items;
  for (const Ref<SceneObject>& r : made().campPickUps) {
    EXPECT_LT(Flat(r->transform().Position(), made().campfire->transform().Position()), 2.5f);
    const ItemObject* item = r->GetComponent<ItemObject>();
    ASSERT_NE(item, nullptr);
    // Collected first and searched after the loop, because the order of the pick-ups does not
    // matter and there may be more of them than the three wanted.
    items.push_back(item->item);
  }
  for (const char* wanted : {"WoodItem", "StoneItem", "WaterItem"})
    EXPECT_NE(std::find(items.begin(), items.end(), BrakmoorItem(wanted)), items.end()) << wanted;
}

}  // namespace
