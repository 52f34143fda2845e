// Populates the built island of Brakmoor with what the survivor gathers, picks up and uses, with a fixed seed.
// In order: the fruit trees and stones become resource nodes (each hears the survivor through the gather trigger
// it carries; a third of the fruit trees bear pears), the camp beside the start claims its flat
// ground, gold veins and wood piles take their places on the hills, beaches and forest edges, crystals gather in
// clusters on the hills and in clearings, and last the items lying about: fruit under the fruit trees, water by
// the shore, medicine, meat and arrows at the cold rings of old camps, gold on the hills, wood and stone here and
// there, more of everything near the start. Things keep apart through a coarse grid of the circles taken, which
// starts with the island's own props, and nothing lands in the lane from the start to the first fruit tree.
#include "content/brakmoor_population.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "content/brakmoor_items.h"
#include "content/brakmoor_props.h"
#include "platform/core/log.h"
#include "platform/media/noise.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "survival/items/interaction.h"
#include "survival/items/resources.h"

namespace veloria {

namespace brakmoor {

bool InFirstTreeLane(const glm::vec3& start, const glm::vec3& point, float margin) {
  const float yaw = glm::radians(kFirstTreeYaw);
  const glm::vec2 along(std::sin(yaw), std::cos(yaw));
  const glm::vec2 d(point.x - start.x, point.z - start.z);
  const float t = glm::dot(d, along);
  const float side = std::abs(d.x * along.y - d.y * along.x);
  return t > -margin && t < kFirstTreeLaneLength + margin && side < kFirstTreeLaneHalfWidth + margin;
}

}  // namespace brakmoor

namespace {

constexpr uint32_t kSeed = 5113;
constexpr float kLandHalf = 230;  // every bit of land lies within this many metres of the middle on x and z

// Circles taken on the ground, on a coarse grid: what is placed keeps clear of them.
class Occupancy {
 public:
  static constexpr float kGrid = 4;
  static constexpr float kMaxRadius = 4;
  static constexpr int kSide = int(2 * (kLandHalf + 20) / kGrid) + 1;

  bool Free(float x, float z, float radius) const { return Count(x, z, radius, true) == 0; }
  /// How many circles' centres lie within `range` of a point.
  int CentresWithin(float x, float z, float range) const { return Count(x, z, range, false); }
  void Take(float x, float z, float radius) {
    m_cells[size_t(Index(z) * kSide + Index(x))].push_back({x, z, std::min(radius, kMaxRadius)});
  }

 private:
  int Count(float x, float z, float range, bool addRadius) const {
    const int reach = int(std::ceil((range + (addRadius ? kMaxRadius : 0)) / kGrid));
    const int gx = Index(x), gz = Index(z);
    int count = 0;
    for (int j = std::max(gz - reach, 0); j <= std::min(gz + reach, kSide - 1); ++j)
      for (int i = std::max(gx - reach, 0); i <= std::min(gx + reach, kSide - 1); ++i)
        for (const glm::vec3& c : m_cells[size_t(j * kSide + i)])
          if (glm::distance(glm::vec2(x, z), glm::vec2(c.x, c.y)) < range + (addRadius ? c.z : 0)) ++count;
    return count;
  }
  static int Index(float v) { return std::clamp(int((v + kLandHalf + 20) / kGrid), 0, kSide - 1); }
  std::vector<std::vector<glm::vec3>> m_cells = std::vector<std::vector<glm::vec3>>(size_t(kSide) * kSide);
};

// The shared state of one population run.
struct Placer {
  Placer(World& w, const BrakmoorIsland& is, glm::vec2 facing)
      : world(w), island(is), ground(*is.ground), start(is.playerStart), forward(facing) {}

  World& world;
  const BrakmoorIsland& island;
  const HeightField& ground;
  glm::vec3 start;
  glm::vec2 forward;  // the way she faces at the start
  SeededRandom random{kSeed};
  Occupancy taken;
  Occupancy forest;  // the island's trees alone, to tell forest from open ground

  float Height(float x, float z) const { return ground.SampleHeight(x, z); }
  float Up(float x, float z) const { return ground.SampleNormal(x, z).y; }
  float FromStart(float x, float z) const { return glm::distance(glm::vec2(x, z), glm::vec2(start.x, start.z)); }
  bool InLane(float x, float z, float margin) const {
    return brakmoor::InFirstTreeLane(start, {x, 0, z}, margin);
  }
  // Whether a circle is on dry land, clear of everything taken and out of the lane.
  bool Open(float x, float z, float radius) const {
    return Height(x, z) > island.waterLevel + 0.3f && !InLane(x, z, radius + 0.5f) && taken.Free(x, z, radius);
  }
  // Whether the ground within `radius` of a point rises or falls by less than `tolerance`.
  bool Level(float x, float z, float radius, float tolerance) const {
    const float h = Height(x, z);
    for (int i = 0; i < 8; ++i) {
      const float a = glm::two_pi<float>() * float(i) / 8;
      if (std::abs(Height(x + std::cos(a) * radius, z + std::sin(a) * radius) - h) > tolerance) return false;
    }
    return true;
  }
  glm::vec2 RandomPoint() { return {random.Range(-kLandHalf, kLandHalf), random.Range(-kLandHalf, kLandHalf)}; }
  glm::vec2 Around(glm::vec2 centre, float least, float most) {
    const float a = random.Range(0, glm::two_pi<float>()), d = random.Range(least, most);
    return centre + glm::vec2(std::sin(a), std::cos(a)) * d;
  }
  glm::quat RandomYaw() { return glm::angleAxis(random.Range(0, glm::two_pi<float>()), glm::vec3(0, 1, 0)); }
};

// The footprint each island prop keeps clear, from its kind and scale.
void TakeIslandProps(Placer& p) {
  struct Kind {
    const std::vector<Ref<SceneObject>>* list;
    float radius;  // at scale 1
    bool tree;
  };
  const BrakmoorIsland& is = p.island;
  const Kind kinds[] = {{&is.trees, 0.9f, true},   {&is.fruitTrees, 0.7f, false}, {&is.stones, 1.2f, false},
                        {&is.rocks, 1.05f, false}, {&is.cacti, 0.7f, false}};
  for (const Kind& k : kinds)
    for (const Ref<SceneObject>& ref : *k.list) {
      const SceneObject* o = ref.Get();
      if (!o) continue;
      const glm::vec3 at = o->transform().Position();
      const glm::vec3 scale = o->transform().localScale;
      p.taken.Take(at.x, at.z, k.radius * std::max(scale.x, scale.z));
      if (k.tree) p.forest.Take(at.x, at.z, 0);
    }
}

// A fruit tree's mesh with its apples turned into yellow-green pears (one shared copy).
std::shared_ptr<Mesh> PearTreeMesh(const std::shared_ptr<Mesh>& appleTree) {
  auto pears = std::make_shared<Mesh>();
  pears->name = "brakmoor pear tree";
  pears->positions = appleTree->positions;
  pears->normals = appleTree->normals;
  pears->uvs = appleTree->uvs;
  pears->indices = appleTree->indices;
  pears->colors = appleTree->colors;
  for (glm::vec4& c : pears->colors)
    if (c.r > 0.8f && c.g < 0.5f) c = c.g < 0.3f ? glm::vec4(0.82f, 0.84f, 0.30f, 1) : glm::vec4(0.93f, 0.78f, 0.26f, 1);
  pears->MarkChanged();
  return pears;
}

// 1. The fruit trees and stones as resource nodes.
void MakeResourceNodes(Placer& p, BrakmoorPopulation& made) {
  const auto wood = BrakmoorItem("WoodItem"), apple = BrakmoorItem("AppleItem"), pear = BrakmoorItem("PearItem");
  const auto stone = BrakmoorItem("StoneItem"), gold = BrakmoorItem("GoldItem");
  std::shared_ptr<Mesh> pearMesh;
  for (size_t i = 0; i < p.island.fruitTrees.size(); ++i) {
    SceneObject* tree = p.island.fruitTrees[i].Get();
    if (!tree) continue;
    const bool pears = i % 3 == 1;
    tree->AddComponent<ResourceFruitTree>([&](ResourceFruitTree& t) {
      t.itemToGive1 = wood;
      t.CapacityItem1 = 3;
      t.itemToGive2 = pears ? pear : apple;
      t.CapacityItem2 = 2;
      t.HitCount = 10;
      t.hitParticle = TemplateRef("WoodChipsHit");
    });
    if (pears) {
      if (MeshRenderer* r = tree->GetComponent<MeshRenderer>(); r && r->mesh) {
        if (!pearMesh) pearMesh = PearTreeMesh(r->mesh);
        r->mesh = pearMesh;
      }
      ++made.pearTrees;
    }
    made.fruitTrees.emplace_back(*tree);
  }
  for (const Ref<SceneObject>& ref : p.island.stones) {
    SceneObject* node = ref.Get();
    if (!node) continue;
    node->AddComponent<ResourceStone>([&](ResourceStone& s) {
      s.itemToGive1 = stone;
      s.CapacityItem1 = 3;
      s.itemToGive2 = gold;
      s.CapacityItem2 = 1;
      s.HitCount = 8;
      s.hitParticle = TemplateRef("StoneSparksHit");
    });
    made.stones.emplace_back(*node);
  }
}

// Hides the island's grass, flowers and bushes within a radius of a point (a camp is not pitched in a flower bed).
void ClearMeadow(World& world, glm::vec3 centre, float radius) {
  for (const auto& root : world.Roots()) {
    if (root->name != "Meadow") continue;
    for (const auto& child : root->Children()) {
      const glm::vec3 at = child->transform().Position();
      if (glm::distance(glm::vec2(at.x, at.z), glm::vec2(centre.x, centre.z)) < radius) child->SetActive(false);
    }
  }
}

// An item of the island lying on the ground ("<Base>Drop"); it settles onto the ground itself when it starts.
SceneObject* Drop(Placer& p, const char* templateName, glm::vec2 at, SceneObject* group) {
  SceneObject* o = p.world.Instantiate(templateName, {at.x, p.Height(at.x, at.y) + 0.05f, at.y}, p.RandomYaw(), group);
  if (!o) {
    Log::Error(std::string("Brakmoor: no template ") + templateName + " to place", "content");
    return nullptr;
  }
  p.taken.Take(at.x, at.y, 0.45f);
  return o;
}

// 5. The camp beside the start: a campfire in the middle, the crafting table to one side, the bed to the other,
// wood, stone and water by the fire. The first spot (nearest the way she faces, on the side away from the lane,
// the camp turned as little as will do) where all of it stands on level open ground 6 to 12 m from the start and
// within 40 degrees of the way she faces wins.
void MakeCamp(Placer& p, BrakmoorPopulation& made) {
  struct Piece {
    float across, toward, radius;  // offsets from the fire along the camp's side axis and toward the start
  };
  const Piece table{2.6f, 0.3f, 1.15f}, bed{-2.6f, -0.3f, 1.3f}, fire{0, 0, 0.9f};
  const Piece pieces[] = {table, bed, fire};
  // Turn away from the lane: to the side of the way she faces that the lane is not on.
  const float startYaw = std::atan2(p.forward.x, p.forward.y);
  const float laneTurn = std::remainder(glm::radians(brakmoor::kFirstTreeYaw) - startYaw, glm::two_pi<float>());
  const float away = laneTurn > 0 ? -1.f : 1.f;
  const glm::vec2 start(p.start.x, p.start.z);
  auto fits = [&](glm::vec2 centre, glm::vec2 u, glm::vec2 v) {
    for (const Piece& piece : pieces) {
      const glm::vec2 at = centre + v * piece.across + u * piece.toward;
      const glm::vec2 fromStart = at - start;
      const float d = glm::length(fromStart);
      if (d < 6 + piece.radius * 0.5f || d > 12 - piece.radius * 0.5f) return false;
      if (glm::dot(fromStart / d, p.forward) < std::cos(glm::radians(38.f))) return false;
      if (!p.Open(at.x, at.y, piece.radius + 0.3f) || p.Up(at.x, at.y) < 0.97f) return false;
      if (!p.Level(at.x, at.y, piece.radius, 0.12f)) return false;
    }
    return true;
  };
  glm::vec2 centre(0), u(0), v(0);
  bool found = false;
  for (float spin = 0; spin <= 90 && !found; spin += 15)
    for (float turn = 16; turn <= 36 && !found; turn += 2)
      for (float distance : {9.f, 8.5f, 9.5f, 8.f, 10.f}) {
        const float yaw = startYaw + away * glm::radians(turn);
        const glm::vec2 c = start + glm::vec2(std::sin(yaw), std::cos(yaw)) * distance;
        const glm::vec2 toStart = glm::normalize(start - c);
        // The camp's toward-the-start axis, turned by `spin` (either way) from the line to the start.
        for (float sense : {1.f, -1.f}) {
          const float s = glm::radians(spin) * sense, cs = std::cos(s), sn = std::sin(s);
          const glm::vec2 toward(toStart.x * cs - toStart.y * sn, toStart.x * sn + toStart.y * cs);
          const glm::vec2 across(toward.y, -toward.x);
          if (fits(c, toward, across)) {
            centre = c, u = toward, v = across, found = true;
            break;
          }
        }
        if (found) break;
      }
  if (!found) {
    Log::Error("Brakmoor: no level open ground for the camp beside the start", "content");
    return;
  }
  SceneObject& camp = p.world.CreateObject("Camp");
  made.campCentre = {centre.x, p.Height(centre.x, centre.y), centre.y};
  ClearMeadow(p.world, made.campCentre, 4.6f);
  // Each faces the fire: its +z toward the camp's middle.
  auto place = [&](const char* templateName, const Piece& piece, float extraYaw) -> Ref<SceneObject> {
    const glm::vec2 at = centre + v * piece.across + u * piece.toward;
    const glm::vec2 toFire = centre - at;
    const float yaw = glm::length(toFire) > 0.01f ? std::atan2(toFire.x, toFire.y) : std::atan2(u.x, u.y);
    SceneObject* o = p.world.Instantiate(templateName, {at.x, p.Height(at.x, at.y), at.y},
                                         glm::angleAxis(yaw + extraYaw, glm::vec3(0, 1, 0)), &camp);
    if (!o) {
      Log::Error(std::string("Brakmoor: no template ") + templateName + " for the camp", "content");
      return {};
    }
    p.taken.Take(at.x, at.y, piece.radius);
    return Ref<SceneObject>(*o);
  };
  made.craftingTable = place("CraftingTableStructure", table, 0);
  made.bed = place("BedStructure", bed, glm::half_pi<float>());
  made.campfire = place("CampFireDrop", fire, 0);
  struct Item {
    const char* templateName;
    float across, toward;
  };
  const Item items[] = {{"WoodDrop", -0.6f, 1.45f}, {"WoodDrop", 0.55f, 1.5f}, {"StoneDrop", 1.35f, 0.6f},
                        {"WaterDrop", -1.4f, 0.7f}};
  for (const Item& item : items) {
    const glm::vec2 at = centre + v * item.across + u * item.toward;
    if (SceneObject* o = Drop(p, item.templateName, at, &camp)) made.campPickUps.emplace_back(*o);
  }
}

// A general node: the model, a solid box its hit ray meets, and the node itself.
SceneObject& GeneralNode(Placer& p, SceneObject& group, const char* name, const std::shared_ptr<Mesh>& mesh,
                         const std::shared_ptr<Material>& material, glm::vec2 at, float scale,
                         std::shared_ptr<ItemDatabase> item, int capacity, int perHit, const char* effect) {
  SceneObject& o = p.world.CreateObject(name, &group);
  o.transform().localPosition = {at.x, p.Height(at.x, at.y) - 0.04f, at.y};
  o.transform().localRotation = p.RandomYaw();
  o.transform().localScale = glm::vec3(scale);
  o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
    r.mesh = mesh;
    r.material = material;
    const float s = p.random.Range(0.92f, 1.06f);
    r.tint = {s, s, s, 1};
  });
  const Bounds b = mesh->bounds;
  o.AddComponent<BoxCollider>([&](BoxCollider& c) {
    c.center = b.Center() + glm::vec3(0, 0.02f, 0);
    c.size = b.Size() * 0.85f;
  });
  o.AddComponent<ResourcesSurvival>([&](ResourcesSurvival& r) {
    r.itemToGive = std::move(item);
    r.capacity = capacity;
    r.quantityPerHit = perHit;
    r.hitParticle = TemplateRef(effect);
  });
  return o;
}

// 2. Gold veins on the rocky hills and a few near the start; driftwood on the beaches and dead wood at the
// forest edges.
void MakeGeneralNodes(Placer& p, BrakmoorPopulation& made) {
  const auto stoneLook = MakeMaterial("brakmoor gold vein");
  stoneLook->smoothness = 0.35f;
  const auto woodLook = MakeMaterial("brakmoor wood pile");
  woodLook->smoothness = 0.08f;
  const auto veinMesh = brakmoor::GoldVeinMesh();
  const auto driftMesh = brakmoor::DriftwoodMesh(), deadMesh = brakmoor::DeadWoodMesh();
  const auto gold = BrakmoorItem("GoldItem"), wood = BrakmoorItem("WoodItem");
  SceneObject& veins = p.world.CreateObject("GoldVeins");
  SceneObject& piles = p.world.CreateObject("WoodPiles");
  const glm::vec2 start(p.start.x, p.start.z);

  auto vein = [&](glm::vec2 at) {
    const float scale = p.random.Range(0.85f, 1.2f);
    made.goldVeins.emplace_back(GeneralNode(p, veins, "GoldVein", veinMesh, stoneLook, at, scale, gold, 4, 1,
                                            "StoneSparksHit"));
    p.taken.Take(at.x, at.y, 1.1f * scale);
  };
  for (int attempts = 0; made.goldVeins.size() < 4 && attempts < 400; ++attempts) {
    const glm::vec2 at = p.Around(start, 14, 40);
    if (p.Open(at.x, at.y, 1.6f) && p.Up(at.x, at.y) > 0.9f) vein(at);
  }
  for (int attempts = 0; made.goldVeins.size() < 30 && attempts < 20000; ++attempts) {
    const glm::vec2 at = p.RandomPoint();
    if (p.Height(at.x, at.y) < 16 || p.Up(at.x, at.y) < 0.72f || !p.Open(at.x, at.y, 2.2f)) continue;
    vein(at);
  }

  for (int attempts = 0; made.woodPiles.size() < 30 && attempts < 30000; ++attempts) {
    const glm::vec2 at = p.RandomPoint();
    const bool beach = made.woodPiles.size() % 2 == 0;
    const float h = p.Height(at.x, at.y);
    if (p.Up(at.x, at.y) < 0.92f || !p.Open(at.x, at.y, 1.6f)) continue;
    if (beach) {
      if (h < p.island.waterLevel + 0.45f || h > 1.5f) continue;
    } else {
      if (h < 2.2f || p.forest.CentresWithin(at.x, at.y, 2.6f) > 0 || p.forest.CentresWithin(at.x, at.y, 9) < 4)
        continue;
    }
    const float scale = p.random.Range(0.9f, 1.15f);
    made.woodPiles.emplace_back(GeneralNode(p, piles, beach ? "Driftwood" : "DeadWood", beach ? driftMesh : deadMesh,
                                            woodLook, at, scale, wood, 6, 2, "WoodChipsHit"));
    p.taken.Take(at.x, at.y, 1.1f * scale);
  }
}

// One crystal: its model at a larger size, the trigger she meets and its marker.
SceneObject& Crystal(Placer& p, SceneObject& group, bool blue, glm::vec2 at) {
  SceneObject& o = p.world.CreateObject(blue ? "BlueCrystal" : "HealthCrystal", &group);
  o.tag = blue ? "Crystal" : "Health";
  o.layer = brakmoor::kItemsLayer;
  o.transform().localPosition = {at.x, p.Height(at.x, at.y) - 0.03f, at.y};
  o.transform().localRotation = p.RandomYaw();
  SceneObject& model = blue ? BuildBlueCrystalItemModel(p.world, &o) : BuildHealthCrystalItemModel(p.world, &o);
  const float size = blue ? p.random.Range(2.2f, 3.0f) : 2.4f;
  model.transform().localScale = glm::vec3(size);
  o.AddComponent<SphereCollider>([&](SphereCollider& s) {
    s.isTrigger = true;
    s.center = {0, 0.45f, 0};
    s.radius = blue ? 0.9f : 0.75f;
  });
  o.AddComponent<CrystalData>([&](CrystalData& c) { c.CrystalNumber = blue ? 0 : 1; });
  p.taken.Take(at.x, at.y, 0.6f);
  return o;
}

// 4. Blue crystals in clusters of four on the hills and in forest clearings; health crystals alone in the open.
void MakeCrystals(Placer& p, BrakmoorPopulation& made) {
  SceneObject& group = p.world.CreateObject("Crystals");
  std::vector<glm::vec2> clusters;
  auto apart = [](const std::vector<glm::vec2>& taken, glm::vec2 at, float distance) {
    return std::none_of(taken.begin(), taken.end(), [&](glm::vec2 c) { return glm::distance(c, at) < distance; });
  };
  for (int attempts = 0; clusters.size() < 10 && attempts < 30000; ++attempts) {
    const glm::vec2 at = p.RandomPoint();
    const bool hill = clusters.size() % 2 == 0;
    const float h = p.Height(at.x, at.y);
    if (!p.Open(at.x, at.y, 3) || p.Up(at.x, at.y) < (hill ? 0.75f : 0.92f) || !apart(clusters, at, 30)) continue;
    if (hill ? h < 15 : (h < 2 || h > 14 || p.forest.CentresWithin(at.x, at.y, 6) > 0 ||
                         p.forest.CentresWithin(at.x, at.y, 16) < 3 || p.FromStart(at.x, at.y) < 40))
      continue;
    clusters.push_back(at);
    int placed = 0;
    for (int tries = 0; placed < 4 && tries < 60; ++tries) {
      const glm::vec2 c = placed == 0 ? at : p.Around(at, 1.0f, 2.8f);
      if (!p.Open(c.x, c.y, 0.6f) || p.Up(c.x, c.y) < 0.7f) continue;
      made.blueCrystals.emplace_back(Crystal(p, group, true, c));
      ++placed;
    }
  }
  std::vector<glm::vec2> singles;
  for (int attempts = 0; singles.size() < 15 && attempts < 30000; ++attempts) {
    // The first lies a little way from the start, the rest anywhere in the open.
    const glm::vec2 at = singles.empty() ? p.Around({p.start.x, p.start.z}, 14, 24) : p.RandomPoint();
    const float h = p.Height(at.x, at.y);
    if (h < 1.5f || h > 30 || p.Up(at.x, at.y) < 0.85f || !p.Open(at.x, at.y, 1.2f) || !apart(singles, at, 25))
      continue;
    singles.push_back(at);
    made.healthCrystals.emplace_back(Crystal(p, group, false, at));
  }
}

// 3. The items lying about the island.
void MakePickUps(Placer& p, BrakmoorPopulation& made) {
  SceneObject& group = p.world.CreateObject("PickUps");
  auto drop = [&](const char* templateName, glm::vec2 at) {
    if (SceneObject* o = Drop(p, templateName, at, &group)) made.pickUps.emplace_back(*o);
  };
  // Where a circle of this radius is open and the ground not too steep.
  auto fine = [&](glm::vec2 at, float steepest = 0.8f) { return p.Open(at.x, at.y, 0.45f) && p.Up(at.x, at.y) > steepest; };
  const glm::vec2 start(p.start.x, p.start.z);
  const std::shared_ptr<ItemDatabase> pear = BrakmoorItem("PearItem");

  // Fruit under each fruit tree, of the kind it bears; more under the trees round the start.
  for (const Ref<SceneObject>& ref : made.fruitTrees) {
    const SceneObject* tree = ref.Get();
    const HitCountResource* node = tree ? tree->GetComponent<HitCountResource>() : nullptr;
    if (!node) continue;
    const glm::vec3 t = tree->transform().Position();
    const bool pears = node->itemToGive2 == pear;
    const int count = p.FromStart(t.x, t.z) < 45 ? 4 : 2 + int(p.random.Next() * 2);
    for (int placed = 0, tries = 0; placed < count && tries < 30; ++tries) {
      const glm::vec2 at = p.Around({t.x, t.z}, 1.3f, 3.0f);
      if (!fine(at)) continue;
      drop(pears ? "PearDrop" : "AppleDrop", at);
      ++placed;
    }
  }

  // Water flasks along the shore and by the start.
  for (int placed = 0, attempts = 0; placed < 26 && attempts < 20000; ++attempts) {
    const glm::vec2 at = p.RandomPoint();
    const float h = p.Height(at.x, at.y);
    if (h < p.island.waterLevel + 0.5f || h > 1.7f || !fine(at, 0.9f)) continue;
    drop("WaterDrop", at);
    ++placed;
  }
  for (int placed = 0, attempts = 0; placed < 4 && attempts < 400; ++attempts) {
    const glm::vec2 at = p.Around(start, 4, 14);
    if (!fine(at, 0.9f)) continue;
    drop("WaterDrop", at);
    ++placed;
  }

  // Old camps: medicine, cooked meat and arrows round a cold ring of stones.
  const auto ruinMesh = brakmoor::CampRuinMesh();
  const auto ruinLook = MakeMaterial("brakmoor camp ruin");
  SceneObject& ruins = p.world.CreateObject("CampRuins");
  std::vector<glm::vec2> spots;
  for (int attempts = 0; spots.size() < 7 && attempts < 20000; ++attempts) {
    const glm::vec2 at = p.RandomPoint();
    const float h = p.Height(at.x, at.y);
    if (h < 2 || h > 20 || p.Up(at.x, at.y) < 0.95f || p.FromStart(at.x, at.y) < 30 || !p.Open(at.x, at.y, 2.8f))
      continue;
    if (std::any_of(spots.begin(), spots.end(), [&](glm::vec2 s) { return glm::distance(s, at) < 40; })) continue;
    spots.push_back(at);
    SceneObject& ruin = p.world.CreateObject("CampRuin", &ruins);
    ruin.transform().localPosition = {at.x, h - 0.03f, at.y};
    ruin.transform().localRotation = p.RandomYaw();
    ruin.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
      r.mesh = ruinMesh;
      r.material = ruinLook;
    });
    made.campRuins.emplace_back(ruin);
    p.taken.Take(at.x, at.y, 1.4f);
    const char* extras[] = {"SilverArrowDrop", "ArrowHeadDrop", "MedicineDrop", "SilverArrowDrop"};
    const char* kinds[] = {"MedicineDrop", "CookedMeatDrop", extras[spots.size() % 4]};
    for (const char* kind : kinds)
      for (int tries = 0; tries < 20; ++tries) {
        const glm::vec2 c = p.Around(at, 1.7f, 2.6f);
        if (!fine(c)) continue;
        drop(kind, c);
        break;
      }
  }

  // Gold nuggets on the hills.
  for (int placed = 0, attempts = 0; placed < 24 && attempts < 30000; ++attempts) {
    const glm::vec2 at = p.RandomPoint();
    if (p.Height(at.x, at.y) < 14 || !fine(at, 0.75f)) continue;
    drop("GoldDrop", at);
    ++placed;
  }

  // A few arrows and arrowheads about the island, wood near the forest, stone in the open.
  struct Scatter {
    const char* templateName;
    int count;
  };
  for (const Scatter& s : {Scatter{"SilverArrowDrop", 3}, Scatter{"ArrowHeadDrop", 3}, Scatter{"WoodDrop", 36},
                           Scatter{"StoneDrop", 26}}) {
    for (int placed = 0, attempts = 0; placed < s.count && attempts < 20000; ++attempts) {
      const glm::vec2 at = p.RandomPoint();
      if (p.Height(at.x, at.y) < 1.2f || !fine(at)) continue;
      drop(s.templateName, at);
      ++placed;
    }
  }

  // Near the start, a little of everything.
  const char* nearStart[] = {"WoodDrop", "StoneDrop", "AppleDrop", "WoodDrop", "StoneDrop", "WaterDrop",
                             "WoodDrop", "SilverArrowDrop", "StoneDrop", "PearDrop", "WoodDrop", "ArrowHeadDrop"};
  for (const char* kind : nearStart)
    for (int tries = 0; tries < 60; ++tries) {
      const glm::vec2 at = p.Around(start, 7, 40);
      if (!fine(at, 0.9f)) continue;
      drop(kind, at);
      break;
    }
}

}  // namespace

BrakmoorPopulation PopulateBrakmoor(World& world, const BrakmoorIsland& island) {
  BrakmoorPopulation made;
  if (!island.ground) {
    Log::Error("Brakmoor: no island ground to populate", "content");
    return made;
  }
  RegisterBrakmoorItems();
  const float yaw = glm::radians(island.playerStartYaw);
  Placer p(world, island, glm::vec2(std::sin(yaw), std::cos(yaw)));
  TakeIslandProps(p);
  p.taken.Take(p.start.x, p.start.z, 2.5f);  // her own spot

  MakeResourceNodes(p, made);
  MakeCamp(p, made);
  MakeGeneralNodes(p, made);
  MakeCrystals(p, made);
  MakePickUps(p, made);

  Log::Info("Brakmoor population: " + std::to_string(made.fruitTrees.size()) + " fruit trees (" +
                std::to_string(made.pearTrees) + " pear), " + std::to_string(made.stones.size()) + " stones, " +
                std::to_string(made.goldVeins.size()) + " gold veins, " + std::to_string(made.woodPiles.size()) +
                " wood piles, " + std::to_string(made.pickUps.size()) + " pick-ups, " +
                std::to_string(made.blueCrystals.size()) + " blue and " + std::to_string(made.healthCrystals.size()) +
                " health crystals, " + std::to_string(made.campRuins.size()) + " old camps, camp " +
                (made.campfire ? "pitched" : "missing"),
            "content");
  return made;
}

}  // namespace veloria
