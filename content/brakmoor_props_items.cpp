// The items of Brakmoor as they lie on the ground to be picked up: wood, a stone, fruit, the canteen, cooked meat,
// medicine, gold, the arrowhead and arrows, the tools and the bow laid down, the building kit, the tent and
// campfire kits and the two crystals. Each is built a little larger than life (0.3 to 0.7 m) so it reads from a
// few metres away, and settled so its lowest point touches y = 0 at the origin.
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <functional>
#include <string>

#include "content/brakmoor_props.h"
#include "content/brakmoor_props_parts.h"
#include "content/survivor_model.h"
#include "platform/core/world.h"
#include "platform/media/noise.h"
#include "platform/physics/collider.h"

namespace veloria {

using namespace props;

namespace {

// An empty root for an item, named after it.
SceneObject& ItemRoot(World& world, const char* name, SceneObject* parent) { return world.CreateObject(name, parent); }

// Moves every child of an item's root by the same amount so the item rests on y = 0, centred at the origin.
SceneObject& Rest(SceneObject& root) {
  // The shift is measured once over the whole item, so every part has to be attached, turned and
  // scaled before this call. A child added later would be neither counted nor moved. With a lowest
  // point at y = -0.02, shift.y is -0.02 and the subtraction raises each child by 0.02.
  const Bounds b = PropBounds(root);
  const glm::vec3 shift(b.Center().x, b.min.y, b.Center().z);
  // The direct children are moved rather than the root, and deeper parts follow their parents.
  // This leaves the root's own transform free, so a caller can set its position without undoing
  // the settling.
  for (const auto& child : root.Children()) child->transform().localPosition -= shift;
  return root;
}

// PropMaterial makes a material once per name, so calls that share a name should pass the same
// values, as the ones for the fruit and painted materials here do.
std::shared_ptr<Material> Matte() { return PropMaterial("BrakmoorPropMatte", 0.12f); }

// A smooth sphere appended with per-vertex colours from `paint` (given the point on the unit sphere).
void PaintedSphere(MeshBuilder& mb, const glm::mat4& m, float radius, int segments, int rings,
                   const std::function<C(const glm::vec3&)>& paint) {
  // The sphere gets a builder of its own because its colours are set vertex by vertex on the
  // finished mesh, which is then appended to the caller's builder.
  MeshBuilder one;
  one.SetTransform(m);
  one.Sphere(radius, segments, rings);
  std::shared_ptr<Mesh> s = one.Build("sphere");
  // The sphere's own points before the transform: undo it to colour by direction.
  const glm::mat4 inverse = glm::inverse(m);
  for (size_t i = 0; i < s->positions.size(); ++i) {
    // Undoing the transform and dividing by the radius gives a direction of about length 1,
    // however the sphere is placed or stretched. The top of the apple lies at y = 0.14 + 0.15 *
    // 0.88 = 0.272; the inverse brings it back to 0.15, and dividing by 0.15 gives 1. The matrix
    // must be invertible, so no scale in it may be zero.
    const glm::vec3 local = glm::vec3(inverse * glm::vec4(s->positions[i], 1)) / radius;
    s->colors[i] = paint(local);
  }
  mb.Append(*s);
}

// Switches off the object's own colliders and then recurses into its children, so the whole
// subtree is covered. The components stay in place, merely disabled.
void DisableColliders(SceneObject& o) {
  for (Collider* c : o.GetComponents<Collider>()) c->SetEnabled(false);
  for (const auto& child : o.Children()) DisableColliders(*child);
}

// A tool model laid on its side under a new item root.
SceneObject& LyingTool(World& world, const char* name, SceneObject* parent, SceneObject& tool, float scale,
                       const glm::vec3& degrees) {
  SceneObject& root = ItemRoot(world, name, parent);
  // The tool comes in built without a parent and is hung under the new root, so that Rest can move
  // it as a direct child.
  tool.transform().SetParent(&root.transform(), false);
  // Position, angles and scale are assigned outright, so whatever the model's builder left on its
  // own root is replaced, not combined. All three must be set before Rest measures the bounds, or
  // the tool would be settled for a pose it no longer has.
  tool.transform().localPosition = glm::vec3(0);
  tool.transform().SetLocalEulerAngles(degrees);
  tool.transform().localScale = glm::vec3(scale);
  DisableColliders(tool);
  return Rest(root);
}

// Stone: a grey lumpy mesh with darker and lighter patches.
std::shared_ptr<Mesh> Rock(const std::string& name, float radius, const glm::vec3& stretch, float lump, int seed,
                           const C& a, const C& b) {
  // The mesh is shared by name, so the other arguments count only the first time a name is asked
  // for. Two differently shaped stones need two names.
  return Cached(name, [&](MeshBuilder& mb) {
    MeshBuilder one;
    // The centre is raised by the stretched half-height, so the smooth sphere starts with its
    // lowest point at y = 0. For the large stone that is 0.17 * 0.8 = 0.136. The noise then moves
    // the surface a little, which Rest evens out.
    one.SetTransform(At({0, radius * stretch.y, 0}, glm::vec3(0), stretch));
    one.Sphere(radius, 9, 6);
    std::shared_ptr<Mesh> s = one.Build("rock");
    // The centre must match the one in the transform above, as the lumps are pushed in and out
    // round it. The frequency works out as 1.75 / radius, about 10.3 for a radius of 0.17 and 23.3
    // for 0.075, so small and large stones get lumps of the same relative size.
    Lumpy(*s, {0, radius * stretch.y, 0}, lump, 7.f / radius * 0.25f, seed);
    for (size_t i = 0; i < s->positions.size(); ++i) {
      // Dividing by the radius keeps the colour patches in proportion to the stone as well. The
      // noise takes another seed than the lumps, so the patches don't simply follow the bumps.
      const glm::vec3 p = s->positions[i] / radius;
      const float n = PerlinNoise(p.x * 1.7f, p.y * 1.7f, p.z * 1.7f, seed + 5) * 0.5f + 0.5f;
      // The stretch by 1.3 gives more of the surface a pure colour: below n = 0.115 it is all `a`,
      // above 0.885 all `b`, and 0.5 stays an even mix. The clamp is needed because mix would
      // otherwise run past both colours.
      s->colors[i] = glm::mix(a, b, glm::clamp(n * 1.3f - 0.15f, 0.f, 1.f));
    }
    mb.Append(*s);
  });
}

}  // namespace

SceneObject& BuildWoodItemModel(World& world, SceneObject* parent) {
  auto mesh = Cached("BrakmoorWoodItem", [](MeshBuilder& mb) {
    // The fixed seed gives the same bundle each time it is built. The numbers are drawn in the
    // order shift, length, bark shade for each log, so an extra draw would change everything after
    // it.
    SeededRandom random(3);
    const float r = 0.065f;
    // Pairs of height and depth. The three lower logs lie one diameter apart, 0.13, and so just
    // touch. The upper two rest in the grooves: 0.065 + sqrt(0.13² - 0.065²) is about 0.178.
    const glm::vec2 rows[5] = {{0.065f, -0.13f}, {0.065f, 0}, {0.065f, 0.13f}, {0.178f, -0.065f}, {0.178f, 0.065f}};
    for (const glm::vec2& yz : rows) {
      // In the worst case a log of 0.56 shifted by 0.04 still reaches 0.28 - 0.04 = 0.24 from the
      // middle at its short end, so the cords at 0.17 always have wood under them. Widening either
      // range needs that check again.
      const float shift = random.Range(-0.04f, 0.04f), length = random.Range(0.56f, 0.62f);
      const C bark = Shade(kBark, random.Range(0.88f, 1.12f));
      const glm::vec3 a(-length * 0.5f + shift, yz.x, yz.y), b(length * 0.5f + shift, yz.x, yz.y);
      AddLog(mb, a, b, r, bark);
      for (float x : {-0.17f, 0.17f}) AddBand(mb, {x, yz.x, yz.y}, {1, 0, 0}, r + 0.007f, 0.035f, Shade(kRope, 0.85f));
    }
    // A knot of the cord on top.
    AddBox(mb, {0.15f, 0.24f, -0.02f}, {0.19f, 0.255f, 0.02f}, Shade(kRope, 0.8f));
  });
  SceneObject& root = ItemRoot(world, "WoodItem", parent);
  Model(world, "Logs", &root, mesh, Matte());
  return Rest(root);
}

SceneObject& BuildStoneItemModel(World& world, SceneObject* parent) {
  auto big = Rock("BrakmoorStoneItem", 0.17f, {1.25f, 0.8f, 1.0f}, 0.28f, 21, kStoneDark, Shade(kStone, 1.12f));
  auto chip = Rock("BrakmoorStoneChip", 0.075f, {1.2f, 0.75f, 1.0f}, 0.3f, 22, kStoneDark, kStoneWarm);
  SceneObject& root = ItemRoot(world, "StoneItem", parent);
  Model(world, "Stone", &root, big, Matte());
  SceneObject& small = Model(world, "Chip", &root, chip, Matte());
  // Both rocks are built standing at about y = 0, so the chip needs just a sideways offset to
  // share the ground with the big stone.
  small.transform().localPosition = {0.17f, 0, 0.14f};
  return Rest(root);
}

SceneObject& BuildAppleItemModel(World& world, SceneObject* parent) {
  auto mesh = Cached("BrakmoorAppleItem", [](MeshBuilder& mb) {
    PaintedSphere(mb, At({0, 0.14f, 0}, glm::vec3(0), {1, 0.88f, 1}), 0.15f, 12, 8, [](const glm::vec3& d) {
      const C red(0.82f, 0.10f, 0.08f, 1), blush(0.95f, 0.55f, 0.16f, 1);
      // The weights pick the side that catches the blush, and nothing shows below 0.2. Straight
      // towards +x the sum is 0.6, smoothstep gives about 0.61, and the factor 0.6 leaves a mix of
      // some 36 % blush.
      const float k = glm::smoothstep(0.2f, 0.9f, d.x * 0.6f + d.z * 0.5f - d.y * 0.3f);
      C c = glm::mix(red, blush, k * 0.6f);
      if (d.y > 0.9f) c = Shade(c, 0.6f);  // the dimple round the stem
      return c;
    });
    mb.SetColor({0.36f, 0.22f, 0.12f, 1});
    // The cylinder is centred on its transform, so the stem runs from about 0.245 to 0.325. Its
    // lower end is sunk into the apple, whose top is at 0.272, and no gap shows.
    mb.SetTransform(At({0.01f, 0.285f, 0}, {0, 0, -14}));
    mb.Cylinder(0.012f, 0.08f, 5);
    mb.SetColor({0.30f, 0.62f, 0.22f, 1});
    // The leaf is a sphere squashed to 0.16 of its height and half its depth.
    mb.SetTransform(At({0.055f, 0.29f, 0.0f}, {0, 20, -28}, {1, 0.16f, 0.5f}));
    mb.Sphere(0.055f, 6, 4);
  });
  SceneObject& root = ItemRoot(world, "AppleItem", parent);
  Model(world, "Apple", &root, mesh, PropMaterial("BrakmoorPropFruit", 0.45f));
  return Rest(root);
}

SceneObject& BuildPearItemModel(World& world, SceneObject* parent) {
  auto mesh = Cached("BrakmoorPearItem", [](MeshBuilder& mb) {
    // The colour depends on direction alone, so the three spheres that share this painter turn
    // gold and blush on the same side and read as one skin.
    auto pear = [](const glm::vec3& d) {
      const C green(0.72f, 0.78f, 0.24f, 1), gold(0.93f, 0.80f, 0.28f, 1), blush(0.90f, 0.52f, 0.22f, 1);
      C c = glm::mix(green, gold, glm::smoothstep(-0.8f, 0.8f, d.x + d.z * 0.4f));
      return glm::mix(c, blush, glm::smoothstep(0.5f, 1.0f, d.x * 0.7f + d.z * 0.7f) * 0.4f);
    };
    PaintedSphere(mb, At({0, 0.125f, 0}), 0.125f, 12, 8, pear);
    // The spheres overlap well: the lowest ends at 0.25, this one spans about 0.119 to 0.321 and
    // the top one 0.228 to 0.352. Moving one by itself can open a waist between them.
    PaintedSphere(mb, At({0, 0.22f, 0}, glm::vec3(0), {1, 1.1f, 1}), 0.092f, 10, 7, pear);
    PaintedSphere(mb, At({0, 0.29f, 0}), 0.062f, 10, 6, pear);
    mb.SetColor({0.36f, 0.22f, 0.12f, 1});
    mb.SetTransform(At({-0.012f, 0.37f, 0}, {0, 0, 16}));
    mb.Cylinder(0.011f, 0.08f, 5);
    mb.SetColor({0.28f, 0.58f, 0.20f, 1});
    mb.SetTransform(At({-0.06f, 0.375f, 0.01f}, {0, -20, 30}, {1, 0.16f, 0.5f}));
    mb.Sphere(0.05f, 6, 4);
  });
  SceneObject& root = ItemRoot(world, "PearItem", parent);
  Model(world, "Pear", &root, mesh, PropMaterial("BrakmoorPropFruit", 0.45f));
  return Rest(root);
}

SceneObject& BuildWaterItemModel(World& world, SceneObject* parent) {
  auto mesh = Cached("BrakmoorWaterItem", [](MeshBuilder& mb) {
    const C blue(0.22f, 0.48f, 0.80f, 1), light(0.55f, 0.78f, 0.96f, 1);
    // The round body standing on its rim, its faces toward ±z.
    mb.SetTransform(At({0, 0.155f, 0}, {90, 0, 0}));
    mb.SetColor(blue);
    mb.Cylinder(0.15f, 0.1f, 14);
    mb.SetColor(kLeather);
    // The transform set for the body still applies, so the leather ring shares its axis. It is
    // 0.007 wider in radius and less than half as thick, and shows as a raised band round the rim.
    mb.Cylinder(0.157f, 0.04f, 14);
    // A pale wave on each face.
    for (float z : {-0.051f, 0.051f}) {
      // The colour is set again here because the previous pass through the loop ended on blue.
      mb.SetColor(light);
      mb.SetTransform(At({0, 0.16f, z}, {90, 0, 0}));
      mb.Cylinder(0.075f, 0.004f, 10);
      mb.SetColor(blue);
      // The blue disc covers part of the pale one and leaves a crescent as the wave. Its centre
      // lies at 0.052 against 0.051, so its face stands about 0.001 in front; at equal depth the
      // two would flicker through each other.
      mb.SetTransform(At({0.02f, 0.185f, z * 1.02f}, {90, 0, 0}));
      mb.Cylinder(0.06f, 0.004f, 10);
    }
    mb.SetColor(kSteel);
    mb.SetTransform(At({0, 0.325f, 0}));
    mb.Cylinder(0.034f, 0.05f, 8);
    mb.SetColor({0.62f, 0.44f, 0.26f, 1});
    mb.SetTransform(At({0, 0.365f, 0}));
    mb.Cylinder(0.03f, 0.045f, 8);
    // The carrying strap over the top.
    AddBeam(mb, {-0.155f, 0.17f, 0}, {-0.11f, 0.38f, 0}, 0.012f, kLeather);
    AddBeam(mb, {-0.11f, 0.38f, 0}, {0.11f, 0.38f, 0}, 0.012f, kLeather);
    AddBeam(mb, {0.11f, 0.38f, 0}, {0.155f, 0.17f, 0}, 0.012f, kLeather);
  });
  SceneObject& root = ItemRoot(world, "WaterItem", parent);
  Model(world, "Canteen", &root, mesh, PropMaterial("BrakmoorPropPainted", 0.4f));
  return Rest(root);
}

SceneObject& BuildCookedMeatItemModel(World& world, SceneObject* parent) {
  auto mesh = Cached("BrakmoorCookedMeatItem", [](MeshBuilder& mb) {
    // The meat is built apart from the bone so that the lumps and the recolouring touch its
    // vertices alone.
    MeshBuilder meat;
    meat.SetTransform(At({0.08f, 0.11f, 0}, {0, 0, -6}, {1.4f, 0.82f, 1.0f}));
    meat.Sphere(0.13f, 10, 7);
    std::shared_ptr<Mesh> m = meat.Build("meat");
    Lumpy(*m, {0.08f, 0.11f, 0}, 0.12f, 9, 31);
    for (size_t i = 0; i < m->positions.size(); ++i) {
      const glm::vec3 p = m->positions[i];
      const float n = PerlinNoise(p.x * 22, p.y * 22, p.z * 22, 32);
      const C roast(0.66f, 0.32f, 0.14f, 1), crust(0.44f, 0.20f, 0.09f, 1), glaze(0.86f, 0.52f, 0.22f, 1);
      // The glaze goes by height in the item, not by direction. The meat is centred at 0.11 and
      // reaches about 0.217 before the lumps, so the glaze begins just above the middle and is
      // nearly at its full 0.7 on top.
      C c = glm::mix(roast, glaze, glm::smoothstep(0.12f, 0.22f, p.y) * 0.7f);
      // The crust replaces the blended colour instead of mixing with it, so its patches have hard
      // edges and also cut through the glaze.
      if (n > 0.25f) c = crust;
      m->colors[i] = c;
    }
    mb.Append(*m);
    const C bone(0.95f, 0.90f, 0.78f, 1);
    mb.SetColor(bone);
    // Between gives position and direction but no length, so the cylinder's height has to be kept
    // in step by hand: the two points are about 0.181 apart, the bone is 0.18 long.
    mb.SetTransform(Between({-0.07f, 0.1f, 0}, {-0.25f, 0.085f, 0}));
    mb.Cylinder(0.03f, 0.18f, 7);
    for (float z : {-0.032f, 0.032f}) {
      mb.SetTransform(At({-0.27f, 0.085f, z}));
      mb.Sphere(0.042f, 7, 5);
    }
  });
  SceneObject& root = ItemRoot(world, "CookedMeatItem", parent);
  Model(world, "Meat", &root, mesh, PropMaterial("BrakmoorPropFruit", 0.45f));
  return Rest(root);
}

SceneObject& BuildMedicineItemModel(World& world, SceneObject* parent) {
  auto mesh = Cached("BrakmoorMedicineItem", [](MeshBuilder& mb) {
    const C glass(0.30f, 0.70f, 0.48f, 1), label(0.97f, 0.93f, 0.84f, 1), cross(0.86f, 0.14f, 0.12f, 1);
    mb.SetColor(glass);
    mb.SetTransform(At({0, 0.095f, 0}));
    mb.Cylinder(0.09f, 0.19f, 10);
    // The flattened sphere is centred on the body's top edge at 0.19, so its lower half is hidden
    // and the upper half forms the shoulder, up to about 0.24. The neck starts at 0.225, inside
    // it.
    mb.SetTransform(At({0, 0.19f, 0}, glm::vec3(0), {1, 0.55f, 1}));
    mb.Sphere(0.09f, 10, 6);
    mb.SetTransform(At({0, 0.255f, 0}));
    mb.Cylinder(0.034f, 0.06f, 8);
    mb.SetColor({0.66f, 0.48f, 0.30f, 1});
    mb.SetTransform(At({0, 0.3f, 0}));
    mb.Cylinder(0.038f, 0.05f, 8);
    mb.SetColor(label);
    mb.SetTransform(At({0, 0.09f, 0}));
    // The label is a slightly wider sleeve, 0.093 against the glass's 0.09, so it covers the glass
    // instead of sharing its surface.
    mb.Cylinder(0.093f, 0.09f, 10);
    // A red cross on the label, front and back.
    for (float side : {1.f, -1.f}) {
      AddBox(mb, {-0.032f, 0.08f, side * 0.088f}, {0.032f, 0.1f, side * 0.1f}, cross);
      AddBox(mb, {-0.01f, 0.058f, side * 0.088f}, {0.01f, 0.122f, side * 0.1f}, cross);
    }
  });
  SceneObject& root = ItemRoot(world, "MedicineItem", parent);
  Model(world, "Bottle", &root, mesh, PropMaterial("BrakmoorPropGlass", 0.75f));
  return Rest(root);
}

SceneObject& BuildGoldItemModel(World& world, SceneObject* parent) {
  const C gold(1.0f, 0.76f, 0.22f, 1), pale(1.0f, 0.92f, 0.55f, 1);
  auto big = Rock("BrakmoorGoldNugget", 0.13f, {1.3f, 0.75f, 1.05f}, 0.32f, 41, Shade(gold, 0.82f), pale);
  auto small = Rock("BrakmoorGoldNuggetSmall", 0.06f, {1.1f, 0.8f, 1}, 0.35f, 42, Shade(gold, 0.82f), pale);
  // A faint warm emission keeps the gold bright in shade. Nugget and crumb share the one material.
  auto material = PropMaterial("BrakmoorPropGold", 0.85f, false, {0.16f, 0.11f, 0.02f});
  SceneObject& root = ItemRoot(world, "GoldItem", parent);
  Model(world, "Nugget", &root, big, material);
  Model(world, "Crumb", &root, small, material).transform().localPosition = {0.15f, 0, -0.1f};
  return Rest(root);
}

SceneObject& BuildArrowHeadItemModel(World& world, SceneObject* parent) {
  // The pick-up model's point is along +Y; laid flat it points along +Z.
  return LyingTool(world, "ArrowHeadItem", parent, BuildGoldArrowHeadModel(world, nullptr), 2.0f, {90, 0, 0});
}

SceneObject& BuildSilverArrowItemModel(World& world, SceneObject* parent) {
  SceneObject& root = ItemRoot(world, "SilverArrowItem", parent);
  const float yaws[3] = {-5, 0, 5};
  for (int i = 0; i < 3; ++i) {
    SceneObject& arrow = BuildArrowModel(world, &root, false);
    // The arrows lie side by side at x = -0.04, 0 and 0.04, and the yaws fan them by 5 degrees.
    arrow.transform().localPosition = {0.04f * float(i - 1), 0.022f, -0.4f};
    // The comparison becomes 0 or 1, so the middle arrow alone is rolled by 180 degrees.
    arrow.transform().SetLocalEulerAngles({0, yaws[i], 180.f * float(i == 1)});
  }
  auto band = Cached("BrakmoorArrowBundleBand", [](MeshBuilder& mb) {
    AddBand(mb, {0, 0.022f, 0.04f}, {0, 0, 1}, 0.05f, 0.03f, kLeather);
  });
  SceneObject& tie = Model(world, "Band", &root, band, Matte());
  // The scale squashes the round ring into an oval reaching 0.06 to each side and 0.025 up and
  // down. It acts about the origin, so it also lowers the ring's centre from 0.022 to 0.011.
  tie.transform().localScale = {1.2f, 0.5f, 1};
  return Rest(root);
}

SceneObject& BuildSwordItemModel(World& world, SceneObject* parent) {
  // A turn of 90 degrees about z lays the model's +Y along -X. The axe, pickaxe and bow are laid
  // down the same way, each with a scale of its own.
  return LyingTool(world, "SwordItem", parent, BuildSwordModel(world, nullptr), 0.5f, {0, 0, 90});
}

SceneObject& BuildAxeItemModel(World& world, SceneObject* parent) {
  return LyingTool(world, "AxeItem", parent, BuildAxeModel(world, nullptr), 1.f, {0, 0, 90});
}

SceneObject& BuildPickaxeItemModel(World& world, SceneObject* parent) {
  return LyingTool(world, "PickaxeItem", parent, BuildPickaxeModel(world, nullptr), 0.5f, {0, 0, 90});
}

SceneObject& BuildBowItemModel(World& world, SceneObject* parent) {
  return LyingTool(world, "BowItem", parent, BuildBowModel(world, nullptr), 0.8f, {0, 0, 90});
}

SceneObject& BuildBuildingKitItemModel(World& world, SceneObject* parent) {
  auto mesh = Cached("BrakmoorBuildingKitItem", [](MeshBuilder& mb) {
    const C paint(0.72f, 0.26f, 0.16f, 1), edge(0.56f, 0.38f, 0.22f, 1);
    // The open box: a bottom, two long sides, two tall ends and the handle between them.
    AddBox(mb, {-0.25f, 0, -0.14f}, {0.25f, 0.03f, 0.14f}, edge);
    for (float z : {-0.14f, 0.14f}) AddBox(mb, {-0.25f, 0.03f, z - 0.012f}, {0.25f, 0.16f, z + 0.012f}, paint);
    for (float x : {-0.25f, 0.25f}) {
      mb.SetColor(edge);
      mb.SetTransform(glm::mat4(1));
      AddBox(mb, {x - 0.014f, 0.0f, -0.14f}, {x + 0.014f, 0.19f, 0.14f}, edge);
      AddBox(mb, {x - 0.014f, 0.19f, -0.045f}, {x + 0.014f, 0.3f, 0.045f}, edge);
    }
    mb.SetColor(kPlankLight);
    // The handle's length of 0.5 spans the gap between the two ends at x = ±0.25, and at 0.27 it
    // runs just below the tops of their posts at 0.3.
    mb.SetTransform(At({0, 0.27f, 0}, {0, 0, 90}));
    mb.Cylinder(0.016f, 0.5f, 7);
    // The hammer leaning out of the box, the head up.
    mb.SetColor(kPlank);
    mb.SetTransform(Between({-0.12f, 0.04f, -0.05f}, {-0.02f, 0.37f, -0.07f}));
    // The height matches the distance between the two points, about 0.345, and must be changed
    // along with them.
    mb.Cylinder(0.016f, 0.345f, 6);
    AddBeam(mb, {-0.06f, 0.37f, -0.1f}, {0.03f, 0.39f, -0.04f}, 0.026f, kIron);
    // A saw's wooden handle and blade sticking up at the other end.
    mb.SetTransform(At({0.15f, 0.2f, 0.04f}, {0, 0, -10}));
    mb.SetColor(kSteel);
    mb.Box({0.14f, 0.26f, 0.006f});
    // The grip's depth, 0.025 to 0.055, is centred on the blade's plane at z = 0.04.
    AddBox(mb, {0.14f, 0.31f, 0.025f}, {0.22f, 0.37f, 0.055f}, kPlankDark);
    // Nails in a little heap.
    for (int i = 0; i < 4; ++i)
      AddBeam(mb, {-0.04f + 0.03f * float(i), 0.035f, 0.06f}, {-0.01f + 0.03f * float(i), 0.05f, -0.02f}, 0.004f,
              kSteel);
  });
  SceneObject& root = ItemRoot(world, "BuildingKitItem", parent);
  Model(world, "ToolBox", &root, mesh, PropMaterial("BrakmoorPropPainted", 0.4f));
  return Rest(root);
}

SceneObject& BuildTentItemModel(World& world, SceneObject* parent) {
  auto mesh = Cached("BrakmoorTentItem", [](MeshBuilder& mb) {
    mb.SetColor(kCanvas);
    mb.SetTransform(At({0, 0.12f, 0}, {0, 0, 90}));
    mb.Cylinder(0.12f, 0.54f, 12);
    // The rolled end showing its spiral as rings.
    for (float x : {-0.272f, 0.272f}) {
      mb.SetColor(kCanvasDark);
      mb.SetTransform(At({x, 0.12f, 0}, {0, 0, 90}));
      mb.Cylinder(0.085f, 0.006f, 12);
      mb.SetColor(kCanvas);
      // The factor moves the inner disc about 0.0014 further out than the dark one, on both ends
      // alike because x carries the sign. The lighter disc thus stays visible on top, leaving a
      // dark ring round it.
      mb.SetTransform(At({x * 1.005f, 0.12f, 0}, {0, 0, 90}));
      mb.Cylinder(0.05f, 0.006f, 12);
    }
    // The outer flap along the roll.
    AddBox(mb, {-0.27f, 0.2f, 0.07f}, {0.27f, 0.235f, 0.11f}, kCanvasDark);
    for (float x : {-0.15f, 0.15f}) {
      AddBand(mb, {x, 0.12f, 0}, {1, 0, 0}, 0.128f, 0.045f, kLeather);
      AddBox(mb, {x - 0.02f, 0.23f, 0.06f}, {x + 0.02f, 0.26f, 0.1f}, kBrass);
    }
    // Poles sticking out of one end.
    const glm::vec2 poles[3] = {{0.15f, 0.03f}, {0.09f, -0.04f}, {0.1f, 0.05f}};
    for (int i = 0; i < 3; ++i) {
      mb.SetColor(Shade(kBarkDark, 1.0f + 0.1f * float(i)));
      // Each pole begins at x = 0.2, inside the roll that ends at 0.27, and sticks out by 0.09,
      // 0.11 or 0.13. The cylinder's length below grows by the same 0.02 a step as the end point
      // does.
      mb.SetTransform(Between({0.2f, poles[i].x, poles[i].y}, {0.36f + 0.02f * float(i), poles[i].x, poles[i].y}));
      mb.Cylinder(0.014f, 0.16f + 0.02f * float(i), 6);
    }
  });
  SceneObject& root = ItemRoot(world, "TentItem", parent);
  Model(world, "Roll", &root, mesh, Matte());
  return Rest(root);
}

SceneObject& BuildCampFireItemModel(World& world, SceneObject* parent) {
  auto mesh = Cached("BrakmoorCampFireItem", [](MeshBuilder& mb) {
    const float r = 0.05f;
    // Two logs one diameter apart with the third in the groove: sqrt(0.1² - 0.05²) is about 0.087
    // above the lower pair.
    const glm::vec2 rows[3] = {{r, -0.05f}, {r, 0.05f}, {r + 0.087f, 0}};
    for (int i = 0; i < 3; ++i) {
      const float half = 0.17f + 0.01f * float(i);
      AddLog(mb, {-half, rows[i].x, rows[i].y}, {half, rows[i].x, rows[i].y}, r, Shade(kBark, 0.9f + 0.08f * float(i)));
    }
    // A red cord tied round the middle, and tinder (straw) tucked under it.
    AddBand(mb, {0, 0.09f, 0}, {1, 0, 0}, 0.115f, 0.03f, {0.78f, 0.20f, 0.14f, 1});
    for (int i = 0; i < 5; ++i)
      AddBeam(mb, {-0.06f + 0.025f * float(i), 0.19f, -0.03f}, {-0.03f + 0.025f * float(i), 0.2f, 0.04f}, 0.006f,
              {0.95f, 0.80f, 0.36f, 1});
  });
  auto flint = Rock("BrakmoorFlint", 0.05f, {1.3f, 0.7f, 1}, 0.3f, 51, {0.16f, 0.16f, 0.2f, 1}, {0.34f, 0.34f, 0.4f, 1});
  auto striker = Cached("BrakmoorFireStriker", [](MeshBuilder& mb) {
    AddBox(mb, {-0.05f, 0, -0.012f}, {0.05f, 0.014f, 0.012f}, kSteel);
    // This leg and the next reach back to z = -0.03 from the ends of the bar, giving the striker
    // its bracket shape.
    AddBox(mb, {-0.05f, 0, -0.03f}, {-0.035f, 0.014f, 0.012f}, kSteel);
    AddBox(mb, {0.035f, 0, -0.03f}, {0.05f, 0.014f, 0.012f}, kSteel);
  });
  SceneObject& root = ItemRoot(world, "CampFireItem", parent);
  Model(world, "Logs", &root, mesh, Matte());
  Model(world, "Flint", &root, flint, PropMaterial("BrakmoorPropPainted", 0.4f)).transform().localPosition = {0.1f, 0, 0.15f};
  SceneObject& s = Model(world, "Striker", &root, striker, PropMaterial("BrakmoorPropPainted", 0.4f));
  s.transform().localPosition = {-0.08f, 0, 0.16f};
  s.transform().SetLocalEulerAngles({0, 25, 0});
  return Rest(root);
}

namespace {

// A crystal: a six-sided prism with a pointed top, leaning by `lean` degrees.
void Crystal(MeshBuilder& mb, const glm::vec3& base, const glm::vec3& lean, float radius, float height, const C& c) {
  // The later translations are multiplied onto this frame, so they run along the leaning axis.
  // Prism and tip stay in line at any lean.
  const glm::mat4 m = At(base, lean);
  mb.SetColor(c);
  mb.SetTransform(glm::translate(m, glm::vec3(0, height * 0.5f, 0)));
  mb.Cylinder(radius, height, 6);
  mb.SetColor(Shade(c, 1.25f));
  // The cone is 1.6 radii high and centred 0.8 radii above the prism, so its base meets the
  // prism's top exactly. With radius 0.05 and height 0.24 the tip runs from 0.24 to 0.32.
  mb.SetTransform(glm::translate(m, glm::vec3(0, height + radius * 0.8f, 0)));
  mb.Cone(radius, radius * 1.6f, 6);
}

}  // namespace

SceneObject& BuildBlueCrystalItemModel(World& world, SceneObject* parent) {
  auto crystals = Cached("BrakmoorBlueCrystals", [](MeshBuilder& mb) {
    const C blue(0.30f, 0.58f, 1.0f, 1), deep(0.20f, 0.36f, 0.90f, 1), ice(0.55f, 0.85f, 1.0f, 1);
    // The bases at 0.04 are buried in the rock, which is about 0.108 high, so the flat undersides
    // don't show. The outer crystals lean away from the middle: the one at x = 0.06 is turned by
    // -32 degrees about z and so tips towards +x.
    Crystal(mb, {0, 0.04f, 0}, {4, 0, -6}, 0.05f, 0.24f, blue);
    Crystal(mb, {0.06f, 0.04f, 0.03f}, {10, 0, -32}, 0.035f, 0.15f, ice);
    Crystal(mb, {-0.06f, 0.04f, 0.02f}, {-8, 0, 30}, 0.04f, 0.17f, deep);
    Crystal(mb, {0.0f, 0.04f, -0.06f}, {-30, 0, 6}, 0.032f, 0.13f, ice);
    Crystal(mb, {-0.02f, 0.04f, 0.07f}, {30, 0, 10}, 0.028f, 0.1f, blue);
  });
  auto base = Rock("BrakmoorCrystalRock", 0.12f, {1.3f, 0.45f, 1.2f}, 0.3f, 61, kStoneDark, kStone);
  SceneObject& root = ItemRoot(world, "BlueCrystalItem", parent);
  Model(world, "Rock", &root, base, Matte());
  // Crystals and rock are separate models because the emission belongs to the material and would
  // make the stone glow too.
  Model(world, "Crystals", &root, crystals, PropMaterial("BrakmoorPropBlueGlow", 0.8f, false, {0.10f, 0.24f, 0.6f}))
      .transform()
      .localPosition = {0, 0.0f, 0};
  return Rest(root);
}

SceneObject& BuildHealthCrystalItemModel(World& world, SceneObject* parent) {
  auto gem = Cached("BrakmoorHealthGem", [](MeshBuilder& mb) {
    const C pink(0.98f, 0.36f, 0.50f, 1), red(0.88f, 0.16f, 0.26f, 1);
    // A tall double point standing on its lower tip in the setting, and two small shards.
    mb.SetColor(red);
    // Turned over, this cone has its tip at 0.04 and its base at 0.16. The upper cone spans 0.16
    // to 0.4 with the same radius and sides, so the two bases close on each other; moving one
    // needs the other to follow.
    mb.SetTransform(At({0, 0.1f, 0}, {180, 0, 0}));
    mb.Cone(0.1f, 0.12f, 6);
    mb.SetColor(pink);
    mb.SetTransform(At({0, 0.28f, 0}));
    mb.Cone(0.1f, 0.24f, 6);
    Crystal(mb, {0.09f, 0.04f, 0.02f}, {0, 0, -35}, 0.025f, 0.07f, pink);
    Crystal(mb, {-0.08f, 0.04f, -0.03f}, {10, 0, 35}, 0.022f, 0.06f, red);
  });
  auto setting = Cached("BrakmoorHealthSetting", [](MeshBuilder& mb) {
    SeededRandom random(7);
    for (int i = 0; i < 7; ++i) {
      const float a = glm::two_pi<float>() * float(i) / 7;
      mb.SetColor(Shade(kStoneWarm, random.Range(0.85f, 1.1f)));
      // Seven stones stand on a circle of radius 0.1, about 51.4 degrees apart. The yaw is the
      // negative angle because a positive turn about y takes +x towards -z; this way each stone's
      // x side points straight outwards.
      mb.SetTransform(At({std::cos(a) * 0.1f, 0.03f, std::sin(a) * 0.1f}, {0, -glm::degrees(a), 0}));
      mb.Box({0.06f, 0.06f + random.Range(0, 0.03f), 0.07f});
    }
    mb.SetColor(kStoneDark);
    mb.SetTransform(At({0, 0.015f, 0}));
    mb.Cylinder(0.1f, 0.03f, 7);
  });
  SceneObject& root = ItemRoot(world, "HealthCrystalItem", parent);
  Model(world, "Setting", &root, setting, Matte());
  Model(world, "Gem", &root, gem, PropMaterial("BrakmoorPropRedGlow", 0.8f, false, {0.55f, 0.08f, 0.16f}));
  return Rest(root);
}

}  // namespace veloria
