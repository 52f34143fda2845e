// Brakmoor's camp structures (the crafting table, the campfire with its flames and light, the bed and the tent) and
// the building pieces on the 3 m grid (floor, wall, doorway, roof, stairs, fence) in the island's wood and stone,
// with the translucent green and red looks a piece takes while it is being placed.
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <string>

#include "content/brakmoor_props.h"
#include "content/brakmoor_props_parts.h"
#include "platform/core/world.h"
#include "platform/media/noise.h"
#include "platform/render/lighting.h"
#include "platform/render/particles.h"

namespace veloria {

using namespace props;

namespace {

// The structures and building pieces share this one material name; wood, stone and steel differ
// only in the vertex colours written into their meshes.
std::shared_ptr<Material> Wood() { return PropMaterial("BrakmoorPropWood", 0.1f); }

// A lumpy stone of the island appended to a builder.
void AddStone(MeshBuilder& mb, const glm::vec3& at, float radius, const glm::vec3& stretch, int seed, const C& c) {
  // The stone gets a builder of its own because Lumpy reshapes a finished mesh: run on the
  // caller's mesh, it would distort whatever had been added before.
  MeshBuilder one;
  one.SetColor(c);
  // The seed also turns the stone about y, so neighbours with consecutive seeds differ by 37
  // degrees: seed 90 gives 3330 % 360 = 90, seed 91 gives 127.
  one.SetTransform(At(at, {0, float(seed * 37 % 360), 0}, stretch));
  one.Sphere(radius, 7, 5);
  std::shared_ptr<Mesh> s = one.Build("stone");
  // This value comes to 1.2 / radius, so it follows the stone's size: 12 for a radius of 0.1 m and
  // 9.6 for 0.125 m.
  Lumpy(*s, at, 0.25f, 4.f / radius * 0.3f, seed);
  mb.Append(*s);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Camp structures
// ---------------------------------------------------------------------------------------------------------------

SceneObject& BuildCraftingTableModel(World& world, SceneObject* parent) {
  auto mesh = Cached("BrakmoorCraftingTable", [](MeshBuilder& mb) {
    // The seed is fixed, so the table comes out the same in each run. The shades depend on the
    // order of the draws: an extra draw in the loop changes the planks after it.
    SeededRandom random(71);
    // The top: four planks with thin gaps, on four legs with a shelf between them.
    for (int i = 0; i < 4; ++i) {
      // Each plank has a 0.2 m strip and loses 4 mm on both sides, which leaves 8 mm gaps. The
      // first spans z from -0.396 to -0.204.
      const float z0 = -0.4f + 0.2f * float(i);
      AddBox(mb, {-0.9f, 0.85f, z0 + 0.004f}, {0.9f, 0.93f, z0 + 0.196f}, Shade(kPlank, random.Range(0.9f, 1.12f)));
    }
    // The legs end at 0.85 m, exactly the underside of the top, so the two heights have to change
    // together.
    for (float x : {-0.8f, 0.8f})
      for (float z : {-0.32f, 0.32f}) AddBox(mb, {x - 0.055f, 0, z - 0.055f}, {x + 0.055f, 0.85f, z + 0.055f}, kPlankDark);
    AddBox(mb, {-0.8f, 0.22f, -0.3f}, {0.8f, 0.26f, 0.3f}, kPlank);
    for (float z : {-0.32f, 0.32f}) AddBox(mb, {-0.75f, 0.7f, z - 0.03f}, {0.75f, 0.8f, z + 0.03f}, kPlankDark);
    // Planks stacked on the shelf.
    for (int i = 0; i < 3; ++i)
      AddBox(mb, {-0.6f + 0.04f * float(i), 0.26f + 0.05f * float(i), -0.2f}, {0.5f, 0.3f + 0.05f * float(i), 0.06f},
             Shade(kPlankLight, 1.0f - 0.06f * float(i)));
    // A tool board at the back on two posts, a saw and a hammer hanging from it.
    for (float x : {-0.82f, 0.82f}) AddBox(mb, {x - 0.04f, 0.93f, -0.4f}, {x + 0.04f, 1.52f, -0.34f}, kPlankDark);
    AddBox(mb, {-0.86f, 1.08f, -0.4f}, {0.86f, 1.46f, -0.37f}, kPlankLight);
    AddBox(mb, {-0.9f, 1.46f, -0.41f}, {0.9f, 1.52f, -0.35f}, kPlankDark);
    // The hanging tools sit around z = -0.35, in front of the board's face at -0.37. Moving the
    // board forward without them would bury them in it.
    mb.SetTransform(At({-0.42f, 1.24f, -0.35f}, {0, 0, 12}));
    mb.SetColor(kSteel);
    mb.Box({0.42f, 0.1f, 0.008f});
    AddBox(mb, {-0.2f, 1.2f, -0.36f}, {-0.08f, 1.32f, -0.33f}, kLeather);
    AddBeam(mb, {0.25f, 1.06f, -0.35f}, {0.25f, 1.36f, -0.35f}, 0.016f, kPlank);
    AddBox(mb, {0.19f, 1.36f, -0.37f}, {0.32f, 1.41f, -0.33f}, kIron);
    AddBeam(mb, {0.5f, 1.12f, -0.35f}, {0.5f, 1.38f, -0.35f}, 0.012f, kPlank);
    AddBeam(mb, {0.5f, 1.06f, -0.35f}, {0.5f, 1.12f, -0.35f}, 0.008f, kSteel);
    // A vice on the right end, a saw lying on the top, a mallet, a chisel and a few shavings.
    AddBox(mb, {0.62f, 0.93f, 0.2f}, {0.82f, 1.05f, 0.34f}, kIron);
    AddBox(mb, {0.6f, 0.96f, 0.34f}, {0.84f, 1.04f, 0.38f}, kPlankDark);
    AddBeam(mb, {0.72f, 1.0f, 0.38f}, {0.72f, 1.0f, 0.41f}, 0.01f, kSteel);
    AddBeam(mb, {0.66f, 1.0f, 0.41f}, {0.78f, 1.0f, 0.41f}, 0.012f, kPlank);
    // The blade is 6 mm thick and centred 5 mm above the top at 0.93 m, so its underside clears
    // the planks by 2 mm and the two surfaces do not flicker against each other.
    mb.SetTransform(At({-0.2f, 0.935f, 0.12f}, {0, 18, 0}));
    mb.SetColor(kSteel);
    mb.Box({0.5f, 0.006f, 0.13f});
    // The handle has the blade's 18 degree turn and is shifted along the blade's own axis: half a
    // blade plus half a handle is 0.25 + 0.065 = 0.315 m, which turned by 18 degrees gives about
    // -0.3 in x and +0.1 in z. A new angle or length needs a new position here.
    mb.SetTransform(At({-0.5f, 0.955f, 0.22f}, {0, 18, 0}));
    mb.SetColor(kLeather);
    mb.Box({0.13f, 0.045f, 0.1f});
    AddBeam(mb, {0.2f, 0.96f, -0.2f}, {0.45f, 0.96f, -0.12f}, 0.02f, kPlankLight);
    AddBox(mb, {0.42f, 0.93f, -0.22f}, {0.5f, 1.0f, -0.06f}, kPlankDark);
    AddBeam(mb, {-0.75f, 0.945f, -0.15f}, {-0.55f, 0.945f, -0.2f}, 0.012f, kPlank);
    AddBeam(mb, {-0.55f, 0.945f, -0.2f}, {-0.47f, 0.945f, -0.22f}, 0.008f, kSteel);
    // Each shaving is 3 cm wide on a 5 cm step, and the odd ones move 2 cm in z so that the row
    // looks scattered.
    for (int i = 0; i < 5; ++i)
      AddBox(mb, {0.05f + 0.05f * float(i), 0.93f, 0.25f + 0.02f * float(i % 2)},
             {0.08f + 0.05f * float(i), 0.94f, 0.28f + 0.02f * float(i % 2)}, kCutWood);
  });
  return Model(world, "CraftingTable", parent, mesh, Wood());
}

SceneObject& BuildCampfireModel(World& world, SceneObject* parent) {
  auto mesh = Cached("BrakmoorCampfire", [](MeshBuilder& mb) {
    SeededRandom random(81);
    mb.SetColor({0.26f, 0.24f, 0.23f, 1});
    // The ash disc is raised by half its 2 cm height so that it rests on y = 0.
    mb.SetTransform(At({0, 0.01f, 0}));
    mb.Cylinder(0.45f, 0.02f, 12);
    constexpr int kStones = 11;
    for (int i = 0; i < kStones; ++i) {
      // The stones are spaced 2 pi / 11, about 0.57 rad, and the jitter of up to 0.08 rad on each
      // side keeps neighbours at least 0.41 rad apart, so they cannot swap places. Angle, radius
      // and shade are drawn in separate statements; two draws among the arguments of one call
      // would have no fixed order in C++, and the look could differ between compilers.
      const float a = glm::two_pi<float>() * float(i) / kStones + random.Range(-0.08f, 0.08f);
      const float r = random.Range(0.1f, 0.125f);
      AddStone(mb, {std::cos(a) * 0.54f, r * 0.55f, std::sin(a) * 0.54f}, r, {1.2f, 0.8f, 1.0f}, 90 + i,
               Shade(kStone, random.Range(0.78f, 1.12f)));
    }
    // Two logs crossed flat, and four leaning together in a cone over them.
    AddLog(mb, {-0.38f, 0.06f, -0.1f}, {0.38f, 0.06f, 0.1f}, 0.055f, kBarkDark);
    // The second log is 6 cm higher than the first, so it crosses over it instead of running
    // through it at the same height.
    AddLog(mb, {-0.1f, 0.12f, -0.36f}, {0.1f, 0.12f, 0.36f}, 0.055f, kBark);
    for (int i = 0; i < 4; ++i) {
      // The four logs stand a quarter turn apart, the first at 0.4 rad. Their feet are 0.36 m from
      // the centre and their tips 0.04 m, at a height of 0.42 m, so they almost meet.
      const float a = glm::half_pi<float>() * float(i) + 0.4f;
      AddLog(mb, {std::cos(a) * 0.36f, 0.04f, std::sin(a) * 0.36f}, {std::cos(a) * 0.04f, 0.42f, std::sin(a) * 0.04f},
             0.045f, Shade(kBark, 0.85f + 0.06f * float(i)));
    }
  }, true);
  SceneObject& root = Model(world, "Campfire", parent, mesh, Wood());

  // Fire particles and embers both hang under this object, so switching it off hides them
  // together. The light is a separate child of the root and has to be switched on its own.
  SceneObject& flames = world.CreateObject("Flames", &root);
  flames.transform().localPosition = {0, 0.12f, 0};
  // The preset comes first and the two values below then replace its own, fitting the fire inside
  // the ring of stones. Setting them earlier is not possible, as the system does not exist yet.
  ParticleSystem& fire = AddParticleSystem(flames, ParticlePreset::Fire);
  fire.radius = 0.16f;
  fire.startSize = {0.22f, 0.38f};
  auto embers = Cached("BrakmoorCampfireEmbers", [](MeshBuilder& mb) {
    SeededRandom random(83);
    for (int i = 0; i < 14; ++i) {
      const float a = random.Range(0, glm::two_pi<float>()), r = random.Range(0.02f, 0.26f);
      mb.SetColor(glm::mix(C(1.0f, 0.42f, 0.08f, 1), C(1.0f, 0.78f, 0.30f, 1), random.Next()));
      // Heights here are relative to "Flames", which sits at 0.12 m, so -0.06 puts the embers 0.06
      // m above the campfire's origin. Moving "Flames" moves them too.
      mb.SetTransform(At({std::cos(a) * r, -0.06f, std::sin(a) * r}, {0, glm::degrees(a), 0}));
      mb.Sphere(random.Range(0.03f, 0.055f), 5, 3);
    }
  });
  auto glow = PropMaterial("BrakmoorPropEmbers", 0.0f);
  // Unlit keeps the embers at their own colours in the dark, when no other light falls on them.
  // The flag is set again on each call, with the same value.
  glow->unlit = true;
  SceneObject& ember = Model(world, "Embers", &flames, embers, glow);
  // The embers stand for a source of light, so they should not throw shadows of their own.
  if (MeshRenderer* r = ember.GetComponent<MeshRenderer>()) r->castShadows = false;

  SceneObject& light = world.CreateObject("FireLight", &root);
  light.transform().localPosition = kCampfireLightPosition;
  light.AddComponent<Light>([](Light& l) {
    l.type = LightType::Point;
    l.color = {1.0f, 0.62f, 0.30f};
    l.intensity = 2.2f;
    l.range = 7;
  });
  return root;
}

SceneObject& BuildBedModel(World& world, SceneObject* parent) {
  auto frame = Cached("BrakmoorBedFrame", [](MeshBuilder& mb) {
    // Posts, a tall headboard at -z, a low footboard at +z and the side rails.
    for (float x : {-0.52f, 0.52f}) {
      AddBox(mb, {x - 0.05f, 0, -1.1f}, {x + 0.05f, 0.95f, -1.0f}, kPlankDark);
      AddBox(mb, {x - 0.05f, 0, 1.0f}, {x + 0.05f, 0.6f, 1.1f}, kPlankDark);
      AddBox(mb, {x - 0.035f, 0.16f, -1.0f}, {x + 0.035f, 0.3f, 1.0f}, kPlank);
    }
    // The headboard's three boards are 0.13 m high on a 0.17 m step, which leaves 4 cm gaps: 0.35
    // to 0.48, 0.52 to 0.65 and 0.69 to 0.82. They end at x = 0.47, the inner faces of the posts.
    for (int i = 0; i < 3; ++i)
      AddBox(mb, {-0.47f, 0.35f + 0.17f * float(i), -1.08f}, {0.47f, 0.48f + 0.17f * float(i), -1.02f},
             Shade(kPlank, 1.0f + 0.05f * float(i)));
    AddBox(mb, {-0.47f, 0.3f, 1.02f}, {0.47f, 0.52f, 1.08f}, kPlank);
    AddBox(mb, {-0.55f, 0.95f, -1.11f}, {0.55f, 1.0f, -0.99f}, kPlankDark);
    // The mattress, the red blanket folded back at the head, the pillow.
    AddBox(mb, {-0.48f, 0.26f, -1.0f}, {0.48f, 0.44f, 1.0f}, {0.94f, 0.90f, 0.80f, 1});
    // The bedding is nested: the mattress is 0.48 m to each side and 0.44 m high, the blanket 0.5
    // and 0.47, the stripes 0.505 and 0.475. Each layer stands slightly proud of the one below;
    // equal sizes would put two faces in one plane and make them flicker.
    AddBox(mb, {-0.5f, 0.3f, -0.3f}, {0.5f, 0.47f, 0.98f}, {0.70f, 0.24f, 0.20f, 1});
    AddBox(mb, {-0.505f, 0.32f, -0.05f}, {0.505f, 0.475f, 0.05f}, {0.86f, 0.68f, 0.30f, 1});
    AddBox(mb, {-0.505f, 0.32f, 0.6f}, {0.505f, 0.475f, 0.66f}, {0.86f, 0.68f, 0.30f, 1});
    AddBox(mb, {-0.5f, 0.44f, -0.36f}, {0.5f, 0.48f, -0.24f}, {0.95f, 0.93f, 0.86f, 1});
    mb.SetColor({0.98f, 0.97f, 0.93f, 1});
    // The sphere is squashed to half sizes of 0.36, 0.108 and 0.18 m. Centred at 0.5 m, its
    // underside is at 0.392 m, so the pillow sinks about 5 cm into the mattress.
    mb.SetTransform(At({0, 0.5f, -0.78f}, glm::vec3(0), {1, 0.3f, 0.5f}));
    mb.Sphere(0.36f, 10, 6);
  });
  return Model(world, "Bed", parent, frame, Wood());
}

SceneObject& BuildTentModel(World& world, SceneObject* parent) {
  // The canvas and the poles are separate meshes built from these same numbers, which is what
  // keeps the poles at the ends and the rolled flaps at the door.
  constexpr float kHalfWidth = 1.1f, kHalfLength = 1.2f, kRidge = 1.6f, kDoor = 0.45f;
  auto canvas = Cached("BrakmoorTentCanvas", [](MeshBuilder& mb) {
    mb.SetTransform(glm::mat4(1));
    // Single faces with outward normals; the canvas material draws their inner sides too.
    auto panel = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, const C& color) {
      mb.SetColor(color);
      mb.FlatQuad(a, b, c, d);
    };
    auto tri = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, const C& color) {
      mb.SetColor(color);
      mb.FlatTriangle(a, b, c);
    };
    const float w = kHalfWidth, l = kHalfLength, h = kRidge;
    // The two roof panels in stripes of canvas, light and a little darker.
    constexpr int kStripes = 4;
    for (int i = 0; i < kStripes; ++i) {
      // Both ends of a stripe come from the same formula, so one stripe ends exactly where the
      // next begins and no crack opens. With a length of 2.4 m, each is 0.6 m wide.
      const float z0 = -l + 2 * l * float(i) / kStripes, z1 = -l + 2 * l * float(i + 1) / kStripes;
      const C color = i % 2 ? kCanvas : Shade(kCanvas, 0.93f);
      // The corner order matters: in both roof panels the cross product of the first two edges
      // points outwards and up. Reversing a list would turn its normal into the tent.
      panel({0, h, z0}, {0, h, z1}, {w, 0.02f, z1}, {w, 0.02f, z0}, color);
      panel({-w, 0.02f, z0}, {-w, 0.02f, z1}, {0, h, z1}, {0, h, z0}, color);
    }
    // The closed back, and the front with its door: two flaps leaving a triangle open in the middle.
    tri({w, 0.02f, -l}, {0, h, -l}, {-w, 0.02f, -l}, kCanvasDark);
    // Each flap runs from the eave to 0.45 m from the middle and up to the ridge, so the opening
    // is 0.9 m wide at the ground and closes to a point at the top.
    tri({-w, 0.02f, l}, {-kDoor, 0.02f, l}, {0, h, l}, kCanvasDark);
    tri({kDoor, 0.02f, l}, {w, 0.02f, l}, {0, h, l}, kCanvasDark);
    // The dark ground sheet inside, seen through the door.
    mb.SetColor({0.30f, 0.26f, 0.20f, 1});
    // The sheet lies 1 cm up so that it does not share a plane with ground at y = 0, and it stays
    // below the canvas edge at 0.02 m.
    mb.FlatQuad({-w * 0.95f, 0.01f, l}, {w * 0.95f, 0.01f, l}, {w * 0.95f, 0.01f, -l}, {-w * 0.95f, 0.01f, -l});
  });
  auto wood = Cached("BrakmoorTentPoles", [](MeshBuilder& mb) {
    const float l = kHalfLength, h = kRidge;
    for (float z : {-l - 0.04f, l + 0.04f}) AddBeam(mb, {0, 0, z}, {0, h + 0.12f, z}, 0.03f, kBarkDark);
    mb.SetColor(kBark);
    // Between only takes the two end points, and the cylinder is given its length separately: from
    // -1.3 to 1.3 m is 2 * 1.2 + 0.2 = 2.6 m. Change both together.
    mb.SetTransform(Between({0, h + 0.03f, -l - 0.1f}, {0, h + 0.03f, l + 0.1f}));
    mb.Cylinder(0.035f, 2 * l + 0.2f, 6);
    // Guy ropes from the pole tops to pegs, and pegs along the eaves.
    for (float s : {-1.f, 1.f}) {
      AddBeam(mb, {0, h + 0.1f, s * (l + 0.04f)}, {0, 0.04f, s * 1.8f}, 0.008f, kRope);
      AddBeam(mb, {0, 0, s * 1.8f}, {0, 0.14f, s * 1.8f}, 0.02f, kPlankLight);
      for (float x : {-kHalfWidth - 0.04f, kHalfWidth + 0.04f})
        for (float z : {-l * 0.95f, 0.f, l * 0.95f}) AddBeam(mb, {x, 0, z}, {x, 0.1f, z}, 0.016f, kPlankLight);
    }
    // The door's flaps rolled and tied back at its sides.
    for (float x : {-kDoor, kDoor}) {
      mb.SetColor(kCanvas);
      // The roll leans along the edge of the opening, 5 cm in front of the canvas. At 0.62 of the
      // ridge height that edge is at 0.38 of its ground distance, which the factor 0.4 follows
      // closely.
      mb.SetTransform(Between({x * 1.05f, 0.05f, l + 0.05f}, {x * 0.4f, h * 0.62f, l + 0.05f}));
      mb.Cylinder(0.05f, glm::length(glm::vec2(x * 0.65f, h * 0.57f)), 7);
    }
  });
  SceneObject& root = Model(world, "Tent", parent, wood, Wood());
  // The canvas hangs on a child because it needs a different material from the wooden poles on the
  // root.
  Model(world, "Canvas", &root, canvas, PropMaterial("BrakmoorPropCanvas", 0.05f, true));
  return root;
}

// ---------------------------------------------------------------------------------------------------------------
// Building pieces
// ---------------------------------------------------------------------------------------------------------------

BuildingPreviewMaterials GetBuildingPreviewMaterials() {
  // The static is initialised by the first call. Later calls copy the struct but share the same
  // two materials, so changing one changes every preview that uses it.
  static const BuildingPreviewMaterials materials = [] {
    BuildingPreviewMaterials m;
    m.canPlace = MakeMaterial("BrakmoorCanPlace", {0.35f, 1.0f, 0.45f, 0.5f});
    // The flag belongs with the alpha of 0.5 in the colour above. The faint emission in the same
    // hue keeps the tint readable in dark places.
    m.canPlace->transparent = true;
    m.canPlace->emission = {0.04f, 0.22f, 0.06f};
    m.canPlace->smoothness = 0.3f;
    m.cannotPlace = MakeMaterial("BrakmoorCannotPlace", {1.0f, 0.32f, 0.26f, 0.5f});
    m.cannotPlace->transparent = true;
    m.cannotPlace->emission = {0.26f, 0.04f, 0.03f};
    m.cannotPlace->smoothness = 0.3f;
    return m;
  }();
  return materials;
}

namespace {

// A piece: one shared mesh with the island's wood material, or paled with a placement look.
SceneObject& Piece(World& world, SceneObject* parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                   const std::shared_ptr<Material>& look) {
  if (!look) return Model(world, name, parent, mesh, Wood());
  // The pale mesh is named after the original, so each piece has its own: "BrakmoorWall" gives
  // "BrakmoorWallPale". The normal mesh is only read for its name and passed on as the source.
  SceneObject& o = Model(world, name + "Preview", parent, Paled(mesh->name + "Pale", mesh), look);
  // A preview is not yet a real thing in the world, so it casts no shadow.
  if (MeshRenderer* r = o.GetComponent<MeshRenderer>()) r->castShadows = false;
  return o;
}

// Half a cell, 1.5 m. Pieces that reach exactly this far meet their neighbours on the grid without
// a gap.
constexpr float kHalf = kBuildingGrid * 0.5f;

// The stone course at a wall's foot from x0 to x1: blocks of varied length, shades and heights.
void StoneCourse(MeshBuilder& mb, float x0, float x1, float height, float halfDepth, uint32_t seed) {
  SeededRandom random(seed);
  const float rowHeight = height * 0.5f;
  for (int row = 0; row < 2; ++row) {
    // The upper row starts 0.18 m further left so that its joints do not start in line with those
    // below. The part before x0 is cut off by the max below: from x0 = -1.38 the row starts at
    // -1.56, and its first block keeps only 0.16 to 0.38 m.
    float x = x0 - (row ? 0.18f : 0.f);
    while (x < x1) {
      // Clamping to x1 ends the row flush, and it also ends the loop, because x then equals x1.
      const float next = std::min(x1, x + random.Range(0.34f, 0.56f));
      const float a = std::max(x, x0);
      // Remainders of 5 cm or less get no block, since the joints would eat much of them; the
      // mortar fills the place. A skipped block also draws no shade, so changing the length can
      // alter the shades that follow.
      if (next - a > 0.05f)
        AddBox(mb, {a + 0.01f, rowHeight * float(row) + 0.005f, -halfDepth},
               {next - 0.01f, rowHeight * float(row + 1) - 0.005f, halfDepth}, Shade(kStone, random.Range(0.8f, 1.12f)));
      x = next;
    }
  }
  // Mortar behind the joints.
  AddBox(mb, {x0, 0, -halfDepth * 0.8f}, {x1, height, halfDepth * 0.8f}, {0.44f, 0.42f, 0.40f, 1});
}

// Horizontal log boards from y0 to y1 between x0 and x1.
void LogCourses(MeshBuilder& mb, float x0, float x1, float y0, float y1, uint32_t seed) {
  SeededRandom random(seed);
  // The rows are fitted to the height, aiming at 0.25 m each. From 0.5 to 2.88 m gives 9.52, so 10
  // rows of 0.238 m; the 0.53 m above a door gives 2 rows of 0.265 m. The minimum of one prevents
  // a division by zero for very low strips.
  const int count = std::max(1, int(std::round((y1 - y0) / 0.25f)));
  const float step = (y1 - y0) / float(count), r = step * 0.5f;
  for (int i = 0; i < count; ++i) {
    const float y = y0 + step * (float(i) + 0.5f);
    mb.SetColor(Shade(kBark, random.Range(0.86f, 1.12f)));
    mb.SetTransform(Between({x0, y, 0}, {x1, y, 0}));
    // For the heights used here the radius stays below 0.14 m, so the logs lie behind the faces of
    // the posts and beams at 0.15 m.
    mb.Cylinder(r * 1.02f, x1 - x0, 7);
  }
}

std::shared_ptr<Mesh> WallMesh(bool door) {
  // The two shapes need different cache names, because the name decides which stored mesh is
  // handed out.
  return Cached(door ? "BrakmoorDoorway" : "BrakmoorWall", [door](MeshBuilder& mb) {
    constexpr float kStoneHeight = 0.5f, kDepth = 0.15f, kDoorHalf = 0.6f, kDoorTop = 2.2f;
    // The filling ends at 1.38 m while the corner posts cover 1.34 to 1.5 m, so its ends are
    // hidden 4 cm deep inside the posts.
    const float inner = kHalf - 0.12f;
    if (!door) {
      StoneCourse(mb, -inner, inner, kStoneHeight, kDepth, 91);
      LogCourses(mb, -inner, inner, kStoneHeight, 2.88f, 92);
    } else {
      // The filling stops at 0.68 m from the middle, within the frame posts that cover 0.58 to
      // 0.70 m, so its cut ends do not show in the opening.
      StoneCourse(mb, -inner, -kDoorHalf - 0.08f, kStoneHeight, kDepth, 93);
      StoneCourse(mb, kDoorHalf + 0.08f, inner, kStoneHeight, kDepth, 94);
      LogCourses(mb, -inner, -kDoorHalf - 0.08f, kStoneHeight, 2.88f, 95);
      LogCourses(mb, kDoorHalf + 0.08f, inner, kStoneHeight, 2.88f, 96);
      // These logs begin at 2.35 m, the top of the lintel, and leave the door opening free.
      LogCourses(mb, -kDoorHalf - 0.08f, kDoorHalf + 0.08f, kDoorTop + 0.15f, 2.88f, 97);
      // The door frame: two posts, the lintel and a threshold plank.
      for (float x : {-kDoorHalf - 0.04f, kDoorHalf + 0.04f})
        AddBox(mb, {x - 0.06f, 0, -kDepth}, {x + 0.06f, kDoorTop + 0.15f, kDepth}, kPlankDark);
      AddBox(mb, {-kDoorHalf - 0.1f, kDoorTop, -kDepth}, {kDoorHalf + 0.1f, kDoorTop + 0.15f, kDepth}, kPlank);
      AddBox(mb, {-kDoorHalf, 0, -kDepth}, {kDoorHalf, 0.04f, kDepth}, kPlankLight);
    }
    // Corner posts and the top beam.
    for (float x : {-kHalf + 0.08f, kHalf - 0.08f}) AddBox(mb, {x - 0.08f, 0, -kDepth}, {x + 0.08f, 3.0f, kDepth}, kPlankDark);
    AddBox(mb, {-kHalf, 2.88f, -kDepth}, {kHalf, 3.0f, kDepth}, kPlank);
  });
}

}  // namespace

SceneObject& BuildFloorPiece(World& world, SceneObject* parent, std::shared_ptr<Material> look) {
  auto mesh = Cached("BrakmoorFloor", [](MeshBuilder& mb) {
    SeededRandom random(101);
    for (float x : {-1.3f, 0.f, 1.3f}) {
      for (float z : {-1.3f, 0.f, 1.3f})
        AddBox(mb, {x - 0.17f, 0, z - 0.17f}, {x + 0.17f, 0.1f, z + 0.17f}, Shade(kStone, random.Range(0.85f, 1.1f)));
      // The joists start at 0.08 m, 2 cm below the tops of the footings, so they look seated on
      // them; they end at 0.16 m, where the planks begin.
      AddBox(mb, {x - 0.08f, 0.08f, -kHalf + 0.05f}, {x + 0.08f, 0.16f, kHalf - 0.05f}, kPlankDark);
    }
    constexpr int kPlanks = 10;
    for (int i = 0; i < kPlanks; ++i) {
      // Ten planks share the 3 m, 0.3 m each. The first covers -1.494 to -1.206 m after losing 6
      // mm per side, so two floors laid side by side show the same 12 mm gap between them.
      const float x0 = -kHalf + kBuildingGrid * float(i) / kPlanks;
      AddBox(mb, {x0 + 0.006f, 0.16f, -kHalf}, {x0 + kBuildingGrid / kPlanks - 0.006f, 0.25f, kHalf},
             Shade(i % 2 ? kPlank : kPlankLight, random.Range(0.92f, 1.06f)));
      // A nail line across each plank near both ends.
      for (float z : {-1.3f, 1.3f})
        AddBox(mb, {x0 + 0.1f, 0.25f, z - 0.02f}, {x0 + 0.2f, 0.252f, z + 0.02f}, kPlankDark);
    }
  });
  return Piece(world, parent, "Floor", mesh, look);
}

SceneObject& BuildWallPiece(World& world, SceneObject* parent, std::shared_ptr<Material> look) {
  return Piece(world, parent, "Wall", WallMesh(false), look);
}

SceneObject& BuildDoorwayPiece(World& world, SceneObject* parent, std::shared_ptr<Material> look) {
  return Piece(world, parent, "Doorway", WallMesh(true), look);
}

SceneObject& BuildRoofPiece(World& world, SceneObject* parent, std::shared_ptr<Material> look) {
  auto mesh = Cached("BrakmoorRoof", [](MeshBuilder& mb) {
    constexpr float kLow = 0.1f, kHigh = 1.6f;
    // A rise of 1.5 m over 3 m gives about 26.6 degrees and a slope length of 3 / cos = 3.35 m.
    // The angle is negated below because a negative turn about x lifts the +z end.
    const float angle = std::atan2(kHigh - kLow, kBuildingGrid);
    const float slope = kBuildingGrid / std::cos(angle);
    SeededRandom random(111);
    const C shingle(0.56f, 0.32f, 0.22f, 1);
    // Rafters along the slope, then overlapping rows of shingle planks across it.
    for (float x : {-1.38f, 0.f, 1.38f}) {
      mb.SetColor(kPlankDark);
      mb.SetTransform(At({x, (kLow + kHigh) * 0.5f - 0.06f, 0}, {-glm::degrees(angle), 0, 0}));
      mb.Box({0.12f, 0.12f, slope - 0.16f});
    }
    constexpr int kRows = 9;
    for (int i = 0; i < kRows; ++i) {
      // The row centres run from z = -1.28 to 1.28 m in steps of 0.32 m, and y follows the slope:
      // 0.21 m for the first, 0.85 m in the middle and 1.49 m for the last.
      const float z = -1.28f + 2.56f * float(i) / (kRows - 1), y = kLow + (kHigh - kLow) * (z + kHalf) / kBuildingGrid;
      mb.SetColor(Shade(shingle, random.Range(0.88f, 1.1f)));
      // Each row lies 4 degrees flatter than the roof, which raises its lower edge over the row
      // beneath, as shingles do.
      mb.SetTransform(At({0, y + 0.04f, z}, {-glm::degrees(angle) + 4, 0, 0}));
      // A row is 0.37 + 0.06 = 0.43 m deep, but the centres are only 0.36 m apart along the slope,
      // so rows overlap by about 7 cm.
      mb.Box({kBuildingGrid, 0.06f, slope / kRows + 0.06f});
    }
    // Boards along the low edge (where the roof sits on a wall) and along the high edge.
    AddBox(mb, {-kHalf, 0, -kHalf}, {kHalf, 0.16f, -kHalf + 0.12f}, kPlankDark);
    AddBox(mb, {-kHalf, kHigh - 0.02f, kHalf - 0.14f}, {kHalf, kHigh + 0.14f, kHalf}, kPlankDark);
  }, true);
  return Piece(world, parent, "Roof", mesh, look);
}

SceneObject& BuildStairsPiece(World& world, SceneObject* parent, std::shared_ptr<Material> look) {
  auto mesh = Cached("BrakmoorStairs", [](MeshBuilder& mb) {
    constexpr int kSteps = 12;
    constexpr float kHalfWidth = 0.8f, kRise = kBuildingGrid / kSteps, kRun = kBuildingGrid / kSteps;
    SeededRandom random(121);
    for (int i = 0; i < kSteps; ++i) {
      // Rise and run are both 0.25 m. The first tread tops out at 0.25 m at the +z edge and the
      // twelfth at 3 m. The extra 4 cm pushes each tread under the next one, and the max below
      // stops the last at -1.5 m instead of -1.54.
      const float top = kRise * float(i + 1), z1 = kHalf - kRun * float(i), z0 = z1 - kRun - 0.04f;
      AddBox(mb, {-kHalfWidth + 0.08f, top - 0.07f, std::max(z0, -kHalf)}, {kHalfWidth - 0.08f, top, z1},
             Shade(kPlankLight, random.Range(0.9f, 1.08f)));
    }
    // The two stringers along the slope, posts under the top and a handrail on one side.
    const float angle = std::atan2(kBuildingGrid, kBuildingGrid);
    for (float x : {-kHalfWidth + 0.04f, kHalfWidth - 0.04f}) {
      mb.SetColor(kPlankDark);
      // The positive turn lowers the +z end, so the stringers climb towards -z with the treads.
      // Their centre is 0.12 m below the middle of the slope, which keeps them mostly under the
      // steps.
      mb.SetTransform(At({x, kHalf - 0.12f, 0}, {glm::degrees(angle), 0, 0}));
      // The diagonal of the cell is 4.24 m; 0.34 m is taken off so that the square ends, turned by
      // 45 degrees, stay within the cell in z, at about 1.49 m.
      mb.Box({0.08f, 0.3f, kBuildingGrid * 1.414f - 0.34f});
      AddBox(mb, {x - 0.06f, 0, -kHalf}, {x + 0.06f, kBuildingGrid - 0.07f, -kHalf + 0.12f}, kPlankDark);
    }
  }, true);
  return Piece(world, parent, "Stairs", mesh, look);
}

SceneObject& BuildFencePiece(World& world, SceneObject* parent, std::shared_ptr<Material> look) {
  auto mesh = Cached("BrakmoorFence", [](MeshBuilder& mb) {
    SeededRandom random(131);
    // The outer posts end at 1.49 m, just inside the cell, while the rails run the full 1.5 m and
    // join those of the next fence.
    for (float x : {-1.42f, 0.f, 1.42f}) {
      AddBox(mb, {x - 0.07f, 0, -0.08f}, {x + 0.07f, 1.0f, 0.08f}, Shade(kPlankDark, random.Range(0.9f, 1.1f)));
      mb.SetColor(kPlankDark);
      // A cone with four sides is a pyramid, and the 45 degree turn lines its sides up with the
      // post. A corner radius of 0.106 m gives a half side of about 0.075 m, close to the post's
      // own 0.07 by 0.08 m.
      mb.SetTransform(At({x, 1.06f, 0}, {0, 45, 0}));
      mb.Cone(0.106f, 0.12f, 4);
    }
    for (float y : {0.38f, 0.78f})
      AddBox(mb, {-kHalf, y - 0.07f, -0.04f}, {kHalf, y + 0.07f, 0.04f}, Shade(kPlank, random.Range(0.94f, 1.08f)));
  });
  return Piece(world, parent, "Fence", mesh, look);
}

}  // namespace veloria
