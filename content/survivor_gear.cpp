// The survivor's gear: the sword, axe and pickaxe she swings, the wooden bow whose string follows the drawing
// hand, arrows with steel or gold heads, the gold arrowhead pick-up, the quiver with its arrows, and the satchel
// and knife on her hip. Every model is faceted vertex-coloured meshes built once and shared.
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "content/survivor_figure.h"
#include "content/survivor_model.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"

namespace veloria {

namespace {

using C = glm::vec4;
using survivor::Shade;

// The last component is alpha, kept at 1. Darker and lighter parts pass these through Shade rather
// than adding new constants, so changing one colour also shifts every shade taken from it.
const C kWood{0.58f, 0.40f, 0.24f, 1}, kWoodDark{0.40f, 0.26f, 0.15f, 1}, kLeather{0.30f, 0.19f, 0.12f, 1};
const C kSteelC{0.74f, 0.76f, 0.80f, 1}, kSteelEdge{0.90f, 0.92f, 0.95f, 1}, kBrassC{0.86f, 0.68f, 0.30f, 1};
const C kGoldC{1.0f, 0.80f, 0.26f, 1}, kFeather{0.96f, 0.94f, 0.90f, 1}, kFeatherRed{0.80f, 0.22f, 0.24f, 1};
const C kString{0.93f, 0.90f, 0.80f, 1};

// A quad whose winding is turned to face away from a point inside the solid.
void OutQuad(MeshBuilder& mb, const glm::vec3& inside, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
  // The cross product gives the side the quad faces with its present corner order. If it points
  // back towards `inside`, swapping b and d walks the same four corners the other way round and so
  // flips the face. Callers can therefore list corners in either direction, as long as they go
  // round the edge and `inside` lies behind the face.
  const glm::vec3 n = glm::cross(b - a, c - a);
  if (glm::dot(n, (a + b + c + d) * 0.25f - inside) < 0) std::swap(b, d);
  mb.FlatQuad(a, b, c, d);
}

// A six-sided block from the face round `a` to the face round `b`: half sizes across (x along `side`, y along
// the other), with a shift of b's face along `side`.
void Block(MeshBuilder& mb, const glm::vec3& a, const glm::vec3& b, const glm::vec2& halfA, const glm::vec2& halfB,
           const glm::vec3& sideHint = {1, 0, 0}) {
  // `a` and `b` must differ, since the axis between them is normalised. Each end face is
  // perpendicular to this axis, so a block that slopes has sloping ends too.
  const glm::vec3 axis = glm::normalize(b - a);
  // Takes out the part of the hint that runs along the axis, so that `u` is square to it. A hint
  // parallel to the axis leaves nothing to normalise; for the default X hint, Z is then a valid
  // side.
  glm::vec3 u = sideHint - axis * glm::dot(sideHint, axis);
  if (glm::length(u) < 1e-5f) u = glm::vec3(0, 0, 1);
  u = glm::normalize(u);
  // With the axis along Y and the hint along X, `v` lies on the Z axis, so half sizes {0.014,
  // 0.058} mean 0.028 thick in X and 0.116 wide in Z. With the axis along Z, the second half size
  // becomes the height in Y.
  const glm::vec3 v = glm::cross(axis, u);
  glm::vec3 p[8];
  for (int i = 0; i < 4; ++i) {
    // The signs for i = 0..3 are (-,-), (+,-), (+,+), (-,+), which goes round the rectangle
    // without crossing. Corner i + 4 is the same corner on b's face, so the side quads below can
    // join i, j, j + 4 and i + 4 untwisted.
    const float su = (i == 0 || i == 3) ? -1.f : 1.f, sv = i < 2 ? -1.f : 1.f;
    p[i] = a + u * (su * halfA.x) + v * (sv * halfA.y);
    p[i + 4] = b + u * (su * halfB.x) + v * (sv * halfB.y);
  }
  const glm::vec3 inside = (a + b) * 0.5f;
  OutQuad(mb, inside, p[0], p[1], p[2], p[3]);
  OutQuad(mb, inside, p[4], p[5], p[6], p[7]);
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    OutQuad(mb, inside, p[i], p[j], p[j + 4], p[i + 4]);
  }
}

// A tip: four triangles from a rectangle round `a` to the point `b`.
void Point(MeshBuilder& mb, const glm::vec3& a, const glm::vec3& b, const glm::vec2& half,
           const glm::vec3& sideHint = {1, 0, 0}) {
  // The tip is really a square 0.0016 across, small enough to look sharp. A size of zero would
  // collapse the end face to a point and leave OutQuad without a normal for it.
  Block(mb, a, b, half, glm::vec2(0.0008f), sideHint);
}

// Sets the transform and colour outright and leaves both in force afterwards. Code that goes on to
// call Block or Point, which set neither, has to reset the transform to identity and choose its
// colour again.
void Shape(MeshBuilder& mb, const glm::mat4& m, const C& color, const std::function<void(MeshBuilder&)>& add) {
  mb.SetTransform(m);
  mb.SetColor(color);
  add(mb);
}

glm::mat4 At(const glm::vec3& p) { return glm::translate(glm::mat4(1), p); }
glm::mat4 AtTurned(const glm::vec3& p, const glm::quat& q) { return glm::translate(glm::mat4(1), p) * glm::mat4_cast(q); }

// A mesh made once by `make` and shared by name afterwards.
std::shared_ptr<Mesh> Cached(const std::string& name, const std::function<void(MeshBuilder&)>& make) {
  static std::map<std::string, std::shared_ptr<Mesh>> cache;
  // The name is the whole key: once it is known, `make` is not run. Geometry that depends on a
  // parameter needs a different name for each variant, as ArrowHeadMesh does for gold and steel.
  // The map keeps its own pointer, so a mesh lives on after the objects using it are gone.
  auto found = cache.find(name);
  if (found != cache.end()) return found->second;
  MeshBuilder mb;
  make(mb);
  // Bounds are recalculated on the flat-shaded mesh because that is the one stored and handed out;
  // the builder's own result is dropped here.
  std::shared_ptr<Mesh> mesh = FlatShaded(*mb.Build(name));
  mesh->RecalculateBounds();
  cache[name] = mesh;
  return mesh;
}

// Looks materials up by name alone. The smoothness and sidedness given by the first call for a
// name stay; later calls get that same material and their other arguments are not used. Changing
// the returned material changes it for every model that shares it.
std::shared_ptr<Material> GearMaterial(const std::string& name, float smoothness, bool doubleSided = false) {
  static std::map<std::string, std::shared_ptr<Material>> cache;
  auto found = cache.find(name);
  if (found != cache.end()) return found->second;
  auto m = MakeMaterial(name);
  m->smoothness = smoothness;
  m->doubleSided = doubleSided;
  cache[name] = m;
  return m;
}

// The mesh and material pointers are taken by value, so moving them into the renderer leaves the
// caller's copies intact. BuildBowModel relies on this when it passes one strand mesh to two
// calls.
SceneObject& Model(World& world, const std::string& name, SceneObject* parent, std::shared_ptr<Mesh> mesh,
                   std::shared_ptr<Material> material) {
  SceneObject& o = world.CreateObject(name, parent);
  o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
    r.mesh = std::move(mesh);
    r.material = std::move(material);
  });
  return o;
}

// Makes an object with a local pose and no renderer, used for points that other code looks up or
// moves, such as where particles appear or where the bowstring is held.
SceneObject& Marker(World& world, const std::string& name, SceneObject& parent, const glm::vec3& at,
                    const glm::quat& turn = glm::quat(1, 0, 0, 0)) {
  SceneObject& o = world.CreateObject(name, &parent);
  o.transform().localPosition = at;
  o.transform().localRotation = turn;
  return o;
}

void Trigger(SceneObject& o, const glm::vec3& centre, const glm::vec3& size) {
  o.AddComponent<BoxCollider>([&](BoxCollider& c) {
    c.isTrigger = true;
    c.center = centre;
    c.size = size;
  });
}

// A grip of leather wrapped in rings between two heights along Y.
void Grip(MeshBuilder& mb, float from, float to, float radius, const C& color) {
  Shape(mb, At({0, (from + to) * 0.5f, 0}), color, [&](MeshBuilder& m) { m.Cylinder(radius, to - from, 8); });
  const int rings = 5;
  for (int i = 0; i < rings; ++i) {
    // The half step centres each ring in its fifth of the grip. For the sword, from -0.11 to 0.12,
    // the first ring sits at -0.087 and the rest follow every 0.046. Their radius is 12% larger so
    // that they stand out from the leather instead of sharing its surface.
    const float y = from + (to - from) * (float(i) + 0.5f) / float(rings);
    Shape(mb, At({0, y, 0}), Shade(color, 0.75f), [&](MeshBuilder& m) { m.Cylinder(radius * 1.12f, (to - from) * 0.05f, 8); });
  }
}

// The arrow's shaft, nock and three vanes from z = 0 (the nock) to `length`.
void ArrowBody(MeshBuilder& mb, float length, const C& vanes) {
  // The cylinder is built along Y and centred on its origin, so it is turned from Y to Z and moved
  // forward by half its length to span z = 0 to `length`.
  Shape(mb, AtTurned({0, 0, length * 0.5f}, glm::quat(glm::vec3(0, 1, 0), glm::vec3(0, 0, 1))), kWood,
        [&](MeshBuilder& m) { m.Cylinder(0.0055f, length, 6); });
  Shape(mb, At({0, 0, 0.008f}), kWoodDark, [](MeshBuilder& m) { m.Box({0.011f, 0.014f, 0.016f}); });
  for (int i = 0; i < 3; ++i) {
    const float a = glm::two_pi<float>() * float(i) / 3;
    // The vanes stand 120 degrees apart, the first straight up along +Y and red, the other two in
    // the given colour.
    const glm::vec3 out(std::sin(a), std::cos(a), 0);
    MeshBuilder& m = mb;
    // Block works in the builder's current transform, which the nock's Shape has just moved.
    // ArrowBody overwrites any transform its caller had set and leaves identity behind.
    m.SetTransform(glm::mat4(1));
    m.SetColor(i == 0 ? kFeatherRed : vanes);
    // A vane: a thin slanted quad block from z 0.03 to 0.15, rising to 0.022 off the shaft.
    Block(m, out * 0.012f + glm::vec3(0, 0, 0.03f), out * 0.014f + glm::vec3(0, 0, 0.15f), {0.0012f, 0.008f},
          {0.0012f, 0.011f}, glm::cross(out, glm::vec3(0, 0, 1)));
  }
}

std::shared_ptr<Mesh> ArrowHeadMesh(bool gold) {
  return Cached(gold ? "SurvivorGoldArrowHead" : "SurvivorArrowHead", [gold](MeshBuilder& mb) {
    const C c = gold ? kGoldC : kSteelC;
    mb.SetColor(c);
    // Two flat points cross at right angles, one wide in X and one wide in Y, so the head reads
    // from any side. Its coordinates are the arrow's own: the socket starts at 0.715 and overlaps
    // the end of the 0.73 shaft, so the head object needs no offset under its arrow.
    Point(mb, {0, 0, 0.735f}, {0, 0, 0.8f}, {0.014f, 0.003f});
    Point(mb, {0, 0, 0.735f}, {0, 0, 0.8f}, {0.003f, 0.014f});
    mb.SetColor(Shade(c, 0.8f));
    Block(mb, {0, 0, 0.715f}, {0, 0, 0.737f}, {0.007f, 0.007f}, {0.009f, 0.009f});
  });
}

// The child's name matters: BuildLyingArrow finds the steel head again by "ArrowHead".
SceneObject& ArrowHeadObject(World& world, SceneObject& arrow, bool gold) {
  return Model(world, gold ? "GoldArrowHead" : "ArrowHead", &arrow, ArrowHeadMesh(gold),
               GearMaterial(gold ? "SurvivorGold" : "SurvivorSteel", gold ? 0.75f : 0.6f));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Tools
// ---------------------------------------------------------------------------------------------------------------

SceneObject& BuildSwordModel(World& world, SceneObject* parent) {
  // The sword stands along +Y with its origin inside the grip. Neighbouring parts overlap a little
  // along Y, so no gaps open between pommel, grip, collar and blade.
  auto mesh = Cached("SurvivorSword", [](MeshBuilder& mb) {
    Grip(mb, -0.11f, 0.12f, 0.03f, kLeather);
    Shape(mb, At({0, -0.15f, 0}), kBrassC, [](MeshBuilder& m) { m.Sphere(0.048f, 8, 6); });
    mb.SetTransform(glm::mat4(1));
    mb.SetColor(kBrassC);
    // The guard runs along X, where the default hint would be parallel to it. The Y hint makes the
    // first half size its height and the second its depth.
    Block(mb, {-0.19f, 0.15f, 0}, {0.19f, 0.15f, 0}, {0.035f, 0.03f}, {0.035f, 0.03f}, {0, 1, 0});
    Block(mb, {0, 0.12f, 0}, {0, 0.19f, 0}, {0.03f, 0.05f}, {0.022f, 0.06f});
    // The blade: flat across X, its edges facing ±Z, narrowing to the point.
    mb.SetColor(kSteelC);
    Block(mb, {0, 0.18f, 0}, {0, 1.48f, 0}, {0.014f, 0.058f}, {0.012f, 0.048f});
    // Starts with exactly the half sizes at which the blade ended, so the edges run on into the
    // point without a step. Change both together.
    Point(mb, {0, 1.48f, 0}, {0, 1.66f, 0}, {0.012f, 0.048f});
    mb.SetColor(Shade(kSteelC, 0.72f));  // the fuller down the middle of both faces
    // One block passes right through the blade and shows on both faces. It must stay slightly
    // thicker than the steel around it, 0.0155 against about 0.014 near the guard, or it would
    // vanish inside the blade or flicker against its surface.
    Block(mb, {0, 0.2f, 0}, {0, 1.2f, 0}, {0.0155f, 0.012f}, {0.0135f, 0.01f});
  });
  SceneObject& o = Model(world, "Sword", parent, mesh, GearMaterial("SurvivorSteelTools", 0.55f));
  // Covers the blade only: 0.92 ± 0.74 gives y from 0.18 to 1.66, the blade's foot to its tip, and
  // leaves out the guard and grip. It has to be changed by hand if the blade's length changes.
  Trigger(o, {0, 0.92f, 0}, {0.04f, 1.48f, 0.13f});
  Marker(world, "ParticlePos", o, {0, 1.3f, 0.05f});
  return o;
}

SceneObject& BuildAxeModel(World& world, SceneObject* parent) {
  auto mesh = Cached("SurvivorAxe", [](MeshBuilder& mb) {
    mb.SetColor(kWood);
    Block(mb, {0, -0.07f, 0}, {0, 0.64f, 0}, {0.016f, 0.019f}, {0.014f, 0.017f});
    Shape(mb, At({0, -0.07f, 0}), kWoodDark, [](MeshBuilder& m) { m.Sphere(0.022f, 6, 4); });
    Grip(mb, -0.06f, 0.1f, 0.019f, kLeather);
    // The head: an eye round the handle, the cheek widening to a long curved edge at +Z, a flat poll at -Z.
    mb.SetTransform(glm::mat4(1));
    mb.SetColor(Shade(kSteelC, 0.85f));
    Block(mb, {0, 0.5f, -0.04f}, {0, 0.5f, 0.04f}, {0.02f, 0.05f}, {0.015f, 0.05f}, {1, 0, 0});
    mb.SetColor(kSteelC);
    // The blocks of the head run along Z, so the half sizes are thickness in X and then height in
    // Y. The cheek thins from 0.013 to 0.005 while its height doubles from 0.045 to 0.09, and the
    // bright edge starts at that same size.
    Block(mb, {0, 0.5f, 0.035f}, {0, 0.5f, 0.13f}, {0.013f, 0.045f}, {0.005f, 0.09f}, {1, 0, 0});
    mb.SetColor(kSteelEdge);
    Block(mb, {0, 0.5f, 0.13f}, {0, 0.5f, 0.145f}, {0.005f, 0.09f}, {0.0015f, 0.095f}, {1, 0, 0});
    mb.SetColor(Shade(kSteelC, 0.7f));
    Block(mb, {0, 0.5f, -0.04f}, {0, 0.5f, -0.07f}, {0.022f, 0.035f}, {0.022f, 0.032f}, {1, 0, 0});
  });
  SceneObject& o = Model(world, "Axe", parent, mesh, GearMaterial("SurvivorSteelTools", 0.55f));
  // Spans y 0.4 to 0.6 and z -0.07 to 0.15, which takes in the head from the poll to just past the
  // edge at 0.145, but not the rest of the handle.
  Trigger(o, {0, 0.5f, 0.04f}, {0.05f, 0.2f, 0.22f});
  Marker(world, "ParticlePos", o, {0, 0.5f, 0.145f});
  return o;
}

SceneObject& BuildPickaxeModel(World& world, SceneObject* parent) {
  auto mesh = Cached("SurvivorPickaxe", [](MeshBuilder& mb) {
    mb.SetColor(kWood);
    Block(mb, {0, -0.16f, 0}, {0, 1.34f, 0}, {0.03f, 0.034f}, {0.026f, 0.03f});
    Grip(mb, -0.12f, 0.14f, 0.035f, kLeather);
    // The head: a collar on the handle, a long pick curving down to a point at +Z and a chisel at -Z.
    mb.SetTransform(glm::mat4(1));
    mb.SetColor(Shade(kSteelC, 0.8f));
    Block(mb, {0, 1.16f, 0}, {0, 1.3f, 0}, {0.05f, 0.05f}, {0.05f, 0.05f});
    mb.SetColor(kSteelC);
    // The curve is a chain of straight blocks, each beginning at the point and half sizes where
    // the last one ended. The centre line drops from y 1.24 through 1.22 and 1.16 to 1.08 at the
    // tip, so moving one joint means editing both blocks that meet there.
    Block(mb, {0, 1.24f, 0.04f}, {0, 1.22f, 0.25f}, {0.034f, 0.045f}, {0.026f, 0.032f}, {1, 0, 0});
    Block(mb, {0, 1.22f, 0.25f}, {0, 1.16f, 0.4f}, {0.026f, 0.032f}, {0.014f, 0.018f}, {1, 0, 0});
    mb.SetColor(kSteelEdge);
    Point(mb, {0, 1.16f, 0.4f}, {0, 1.08f, 0.5f}, {0.014f, 0.018f}, {1, 0, 0});
    mb.SetColor(kSteelC);
    // Towards the chisel the height shrinks from 0.045 to 0.02 and then 0.004, while the width
    // grows slightly, which leaves a cutting edge lying across the handle along X.
    Block(mb, {0, 1.24f, -0.04f}, {0, 1.21f, -0.26f}, {0.034f, 0.045f}, {0.04f, 0.02f}, {1, 0, 0});
    mb.SetColor(kSteelEdge);
    Block(mb, {0, 1.21f, -0.26f}, {0, 1.19f, -0.32f}, {0.04f, 0.02f}, {0.042f, 0.004f}, {1, 0, 0});
  });
  SceneObject& o = Model(world, "Pickaxe", parent, mesh, GearMaterial("SurvivorSteelTools", 0.55f));
  // Reaches from z -0.35 to 0.51 and from y 1.05 to 1.31, so both ends of the head and the collar
  // are inside.
  Trigger(o, {0, 1.18f, 0.08f}, {0.1f, 0.26f, 0.86f});
  Marker(world, "ParticlePos", o, {0, 1.08f, 0.5f});
  return o;
}

// ---------------------------------------------------------------------------------------------------------------
// Arrows
// ---------------------------------------------------------------------------------------------------------------

SceneObject& BuildArrowModel(World& world, SceneObject* parent, bool gold) {
  // Steel and gold arrows share this body mesh; only the object's name and the head child differ.
  auto body = Cached("SurvivorArrow", [](MeshBuilder& mb) { ArrowBody(mb, 0.73f, kFeather); });
  SceneObject& o = Model(world, gold ? "GoldArrow" : "Arrow", parent, body, GearMaterial("SurvivorWood", 0.15f, true));
  ArrowHeadObject(world, o, gold);
  // The stub left showing once the arrow has sunk in: the rear third with its vanes.
  auto stub = Cached("SurvivorArrowShort", [](MeshBuilder& mb) { ArrowBody(mb, 0.26f, kFeather); });
  // The stub has its nock at z = 0 like the full arrow, so it lies exactly over the arrow's rear
  // 0.26. It starts inactive, to be shown in place of the full length.
  SceneObject& shortArrow = Model(world, "ArrowShort", &o, stub, GearMaterial("SurvivorWood", 0.15f, true));
  shortArrow.SetActive(false);
  return o;
}

// Unlike the head fitted to an arrow, this one points up along +Y and sits around its own origin,
// with a short piece of broken wood below the socket.
SceneObject& BuildGoldArrowHeadModel(World& world, SceneObject* parent) {
  auto mesh = Cached("SurvivorGoldArrowHeadItem", [](MeshBuilder& mb) {
    mb.SetColor(kGoldC);
    Point(mb, {0, 0.05f, 0}, {0, 0.14f, 0}, {0.03f, 0.006f}, {1, 0, 0});
    Point(mb, {0, 0.05f, 0}, {0, 0.14f, 0}, {0.006f, 0.03f}, {1, 0, 0});
    // Barbs and the socket.
    mb.SetColor(Shade(kGoldC, 0.85f));
    // Each barb runs outwards and back down from the head. The Z hint makes the first half size
    // its depth, and x of -1 and 1 mirrors it.
    for (float x : {-1.f, 1.f}) Point(mb, {x * 0.022f, 0.06f, 0}, {x * 0.032f, 0.02f, 0}, {0.004f, 0.005f}, {0, 0, 1});
    Block(mb, {0, 0.0f, 0}, {0, 0.055f, 0}, {0.011f, 0.011f}, {0.014f, 0.014f});
    mb.SetColor(kWoodDark);
    Block(mb, {0, -0.02f, 0}, {0, 0.002f, 0}, {0.006f, 0.006f}, {0.006f, 0.006f});
  });
  SceneObject& o = Model(world, "GoldArrowHeadItem", parent, mesh, GearMaterial("SurvivorGold", 0.75f));
  // The tint goes on this renderer because the "SurvivorGold" material is shared with the heads of
  // gold arrows, which should not change with it.
  if (MeshRenderer* r = o.GetComponent<MeshRenderer>()) r->tint = glm::vec4(1.05f, 1.0f, 0.9f, 1);
  return o;
}

// ---------------------------------------------------------------------------------------------------------------
// The bow
// ---------------------------------------------------------------------------------------------------------------

namespace {
// The tip height feeds Limb, but the depth is a separate number used only for the string's rest
// point. Limb works out its own tip depth of -0.125, so reshaping the curve does not move the
// string's rest.
constexpr float kBowTipY = 0.66f, kBowTipZ = -0.13f;

// A point of the bow's back along a limb (t 0 at the grip, 1 at the tip), on the upper (+1) or lower (-1) limb.
glm::vec3 Limb(float t, float side) {
  const float y = 0.07f + (kBowTipY - 0.07f) * t;
  // The square term bends the limb back steadily, while the sixth power stays tiny until near the
  // tip: z is -0.02 at t = 0, about -0.054 at 0.5 and -0.125 at 1. `side` mirrors the height only,
  // so both limbs bend the same way.
  const float z = -0.02f - 0.14f * t * t + 0.035f * std::pow(t, 6.f);  // bending back, a small recurve at the tip
  return {0, side * y, z};
}
}  // namespace

SceneObject& BuildBowModel(World& world, SceneObject* parent) {
  auto mesh = Cached("SurvivorWoodenBow", [](MeshBuilder& mb) {
    mb.SetColor(kLeather);
    Block(mb, {0, -0.085f, -0.005f}, {0, 0.085f, -0.005f}, {0.02f, 0.026f}, {0.02f, 0.026f});
    for (float side : {-1.f, 1.f}) {
      const int segments = 7;
      for (int i = 0; i < segments; ++i) {
        const float t0 = float(i) / segments, t1 = float(i + 1) / segments;
        // Half sizes shrink linearly from {0.016, 0.022} at the grip to {0.007, 0.010} at the tip.
        // A segment's end uses the same t as the next one's start, so their sizes match at each
        // joint.
        const glm::vec2 w0(0.016f - 0.009f * t0, 0.022f - 0.012f * t0), w1(0.016f - 0.009f * t1, 0.022f - 0.012f * t1);
        mb.SetColor(i % 2 ? kWood : Shade(kWood, 0.9f));
        Block(mb, Limb(t0, side), Limb(t1, side), w0, w1);
      }
      mb.SetColor(kWoodDark);  // horn nocks at the tips
      Block(mb, Limb(0.98f, side), Limb(1.0f, side) + glm::vec3(0, side * 0.02f, 0.01f), {0.009f, 0.012f},
            {0.004f, 0.006f});
      Shape(mb, At(Limb(0, side) + glm::vec3(0, -side * 0.01f, 0)), kBrassC,
            [](MeshBuilder& m) { m.Cylinder(0.024f, 0.012f, 8); });
    }
    // An arrow rest on the left of the grip.
    mb.SetTransform(glm::mat4(1));
    mb.SetColor(kWoodDark);
    Block(mb, {-0.018f, 0.09f, -0.01f}, {-0.03f, 0.09f, -0.01f}, {0.01f, 0.006f}, {0.008f, 0.005f}, {0, 0, 1});
  });
  SceneObject& bow = Model(world, "WoodenBow", parent, mesh, GearMaterial("SurvivorWood", 0.2f, true));
  // The initial position and the pull point both start on the rest point. Only "BowString" is
  // followed by the string, so moving it draws the bow while its sibling still marks where it
  // began.
  SceneObject& rest = Marker(world, "StringRest", bow, {0, 0, kBowTipZ});
  Marker(world, "StringInitialPos", rest, {0, 0, 0});
  SceneObject& pull = Marker(world, "BowString", rest, {0, 0, 0});
  auto strand = Cached("SurvivorBowStrand", [](MeshBuilder& mb) {
    // A cube of side 1, so that each half's local scale is directly its thickness and length.
    mb.SetColor(kString);
    mb.Box({1, 1, 1});
  });
  auto stringMaterial = GearMaterial("SurvivorBowString", 0.1f);
  // The halves hang directly under the bow and not under the rest point, because Refresh writes
  // their local poses in the bow's space.
  SceneObject& upper = Model(world, "StringUpper", &bow, strand, stringMaterial);
  SceneObject& lower = Model(world, "StringLower", &bow, strand, stringMaterial);
  for (SceneObject* half : {&upper, &lower})
    if (MeshRenderer* r = half->GetComponent<MeshRenderer>()) r->castShadows = false;
  BowStringFollower& follower = bow.AddComponent<BowStringFollower>([&](BowStringFollower& f) {
    f.pullPoint = Ref<SceneObject>(&pull);
    f.upperHalf = Ref<SceneObject>(&upper);
    f.lowerHalf = Ref<SceneObject>(&lower);
    // For the upper limb this gives (0, 0.664, -0.121) in the bow's space. The lower tip mirrors
    // the height.
    f.upperTip = Limb(1, 1) + glm::vec3(0, 0.004f, 0.004f);
    f.lowerTip = Limb(1, -1) + glm::vec3(0, -0.004f, 0.004f);
  });
  // Until this runs, both halves are unit cubes at the bow's origin. It must come after the pull
  // point, halves and tips are set.
  follower.Refresh();
  return bow;
}

// Poses each half as a straight strand from its limb tip to the pull point. It keeps nothing
// between calls, and when it returns early the halves stay in the pose they last had.
void BowStringFollower::Refresh() {
  SceneObject* pull = pullPoint.Get();
  if (!pull) return;
  Transform& bow = transform();
  const glm::vec3 scale = bow.LossyScale();
  // A bow shrunk away to nothing has no space to measure the pull point in; the halves shrink with it anyway.
  if (std::fabs(scale.x) < 1e-5f || std::fabs(scale.y) < 1e-5f || std::fabs(scale.z) < 1e-5f) return;
  // Goes through the world position because the pull point is not a direct child of the bow, so
  // its local position is measured in another space. This also holds if it is moved under a
  // different parent.
  const glm::vec3 p = bow.InverseTransformPoint(pull->transform().Position());
  // A bad number here would otherwise be written into the position, rotation and scale of both
  // halves.
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
  auto stretch = [&](SceneObject* half, const glm::vec3& tip) {
    if (!half) return;
    const glm::vec3 d = p - tip;
    const float len = glm::length(d);
    Transform& t = half->transform();
    // The strand is centred on its origin, so it goes midway. At rest, the upper tip (0, 0.664,
    // -0.121) and pull point (0, 0, -0.13) give a centre of (0, 0.332, -0.1255) and a length of
    // about 0.664.
    t.localPosition = (tip + p) * 0.5f;
    // When the pull point sits on the tip there is no direction to divide out, so the strand is
    // left unturned; the minimum length below keeps its scale above zero.
    t.localRotation = len > 1e-6f ? glm::quat(glm::vec3(0, 1, 0), d / len) : glm::quat(1, 0, 0, 0);
    t.localScale = glm::vec3(thickness, std::max(len, 1e-4f), thickness);
  };
  stretch(upperHalf.Get(), upperTip);
  stretch(lowerHalf.Get(), lowerTip);
}

void BowStringFollower::OnStart() { Refresh(); }

void BowStringFollower::OnAfterFrame() { Refresh(); }

VELORIA_REGISTER(BowStringFollower, Behaviour) {
  // The compiler checks the member pointers but not the strings, so a renamed member needs its
  // string changed by hand as well.
  type.Field("pullPoint", &BowStringFollower::pullPoint);
  type.Field("upperHalf", &BowStringFollower::upperHalf);
  type.Field("lowerHalf", &BowStringFollower::lowerHalf);
  type.Field("upperTip", &BowStringFollower::upperTip);
  type.Field("lowerTip", &BowStringFollower::lowerTip);
  type.Field("thickness", &BowStringFollower::thickness);
  type.Op("Refresh", &BowStringFollower::Refresh);
}

// ---------------------------------------------------------------------------------------------------------------
// Quiver and hip gear (used by the model)
// ---------------------------------------------------------------------------------------------------------------

namespace survivor {

SceneObject& BuildQuiver(World& world, SceneObject& parent, SceneObject** arrowsShown) {
  auto mesh = Cached("SurvivorQuiver", [](MeshBuilder& mb) {
    // Half the height as the offset puts the bottom at y = 0 and the mouth at 0.48. The bands
    // below have slightly larger radii so that they show outside the leather.
    Shape(mb, At({0, 0.24f, 0}), kLeather, [](MeshBuilder& m) { m.Cylinder(0.062f, 0.48f, 10); });
    for (float y : {0.04f, 0.44f})
      Shape(mb, At({0, y, 0}), kBrassC, [](MeshBuilder& m) { m.Cylinder(0.067f, 0.03f, 10); });
    Shape(mb, At({0, 0.24f, 0}), Shade(kLeather, 1.4f), [](MeshBuilder& m) { m.Cylinder(0.066f, 0.05f, 10); });
    Shape(mb, At({0, 0.24f, 0.06f}), kBrassC, [](MeshBuilder& m) { m.Box({0.03f, 0.03f, 0.02f}); });
  });
  SceneObject& quiver = Model(world, "ArrowBox", &parent, mesh, GearMaterial("SurvivorLeather", 0.2f));
  auto arrows = Cached("SurvivorQuiverArrows", [](MeshBuilder& mb) {
    const glm::vec2 spots[5] = {{0, 0}, {0.03f, 0.02f}, {-0.03f, 0.018f}, {0.018f, -0.03f}, {-0.02f, -0.028f}};
    for (int i = 0; i < 5; ++i) {
      const glm::vec3 base(spots[i].x, 0.3f + 0.015f * float(i % 3), spots[i].y);
      // ArrowBody sets its own transforms and would undo one set here, so each arrow is built
      // alone in a local builder and then appended as a whole under its upright transform.
      MeshBuilder one;
      ArrowBody(one, 0.3f, i % 2 ? kFeather : C{0.55f, 0.40f, 0.75f, 1});
      std::shared_ptr<Mesh> piece = one.Build("piece");
      // Stood upright: the nock up, out of the quiver's mouth.
      mb.SetTransform(AtTurned(base + glm::vec3(0, 0.3f, 0), glm::quat(glm::vec3(0, 0, 1), glm::vec3(0, -1, 0)) *
                                                                  glm::angleAxis(float(i) * 1.3f, glm::vec3(0, 0, 1))));
      mb.SetColor(glm::vec4(1));
      mb.Append(*piece);
    }
  });
  SceneObject& shown = Model(world, "ArrowAvalable", &quiver, arrows, GearMaterial("SurvivorWood", 0.15f, true));
  // The arrows are a separate child so that they can be hidden without the quiver. The caller may
  // pass null if it has no need of them.
  if (arrowsShown) *arrowsShown = &shown;
  return quiver;
}

SceneObject& BuildHipGear(World& world, SceneObject& hips) {
  SceneObject& gear = world.CreateObject("secondary", &hips);
  auto satchel = Cached("SurvivorSatchel", [](MeshBuilder& mb) {
    Shape(mb, At({0, 0, 0}), {0.56f, 0.38f, 0.22f, 1}, [](MeshBuilder& m) { m.Box({0.05f, 0.13f, 0.15f}); });
    // The flap and buckle are on the -X side, which faces away from the body because the bag hangs
    // at negative x.
    Shape(mb, AtTurned({-0.018f, 0.035f, 0}, glm::angleAxis(glm::radians(-8.f), glm::vec3(0, 0, 1))),
          {0.44f, 0.28f, 0.16f, 1}, [](MeshBuilder& m) { m.Box({0.02f, 0.08f, 0.158f}); });
    Shape(mb, At({-0.03f, 0.0f, 0}), kBrassC, [](MeshBuilder& m) { m.Box({0.01f, 0.02f, 0.02f}); });
    Shape(mb, At({0.01f, 0.09f, 0}), kLeather, [](MeshBuilder& m) { m.Box({0.012f, 0.06f, 0.03f}); });
  });
  SceneObject& bag = Model(world, "Satchel", &gear, satchel, GearMaterial("SurvivorLeather", 0.2f));
  bag.transform().localPosition = {-0.19f, -0.08f, 0.0f};
  auto knife = Cached("SurvivorKnife", [](MeshBuilder& mb) {
    mb.SetColor(kLeather);
    // The origin is where the handle meets the sheath, with the sheath running down to -0.2 and
    // the handle up to 0.1, so the tilt set below turns the knife about that point.
    Block(mb, {0, 0.0f, 0}, {0, -0.2f, 0}, {0.012f, 0.026f}, {0.008f, 0.012f}, {1, 0, 0});
    mb.SetColor(kWoodDark);
    Block(mb, {0, 0.0f, 0}, {0, 0.1f, 0}, {0.012f, 0.014f}, {0.013f, 0.015f}, {1, 0, 0});
    Shape(mb, At({0, 0.004f, 0}), kBrassC, [](MeshBuilder& m) { m.Box({0.03f, 0.014f, 0.06f}); });
    Shape(mb, At({0, 0.108f, 0}), kBrassC, [](MeshBuilder& m) { m.Sphere(0.016f, 6, 4); });
  });
  SceneObject& blade = Model(world, "Knife", &gear, knife, GearMaterial("SurvivorLeather", 0.2f));
  blade.transform().localPosition = {0.18f, -0.03f, -0.05f};
  blade.transform().localRotation = glm::angleAxis(glm::radians(-14.f), glm::vec3(1, 0, 0)) *
                                    glm::angleAxis(glm::radians(8.f), glm::vec3(0, 0, 1));
  return gear;
}

SceneObject& BuildLyingArrow(World& world, SceneObject& hand, const glm::vec3& at, const glm::quat& turn,
                             SceneObject** steelHead, SceneObject** goldHead) {
  // Both output pointers are written without a check, so the caller must supply them. Renaming the
  // arrow affects only this object, as the cached meshes go by their own names.
  SceneObject& arrow = BuildArrowModel(world, &hand, false);
  arrow.name = "ArrowPos";
  arrow.transform().localPosition = at;
  arrow.transform().localRotation = turn;
  *steelHead = arrow.transform().Find("ArrowHead") ? &arrow.transform().Find("ArrowHead")->Object() : nullptr;
  // Adds the gold head in the same place as the steel one. Only the steel head is active at first,
  // and the caller switches heads through the two returned pointers.
  SceneObject& gold = ArrowHeadObject(world, arrow, true);
  gold.SetActive(false);
  *goldHead = &gold;
  return arrow;
}

}  // namespace survivor

}  // namespace veloria
