// The catalogue of Brakmoor's prop models (names, builders and the boxes they fit in), the measure of a built
// model's box, and the shared pieces the prop files build from: cached faceted meshes and materials, placement
// matrices, logs, cords, beams and lumpy stones.
#include "content/brakmoor_props.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "content/brakmoor_props_parts.h"
#include "platform/core/world.h"
#include "platform/media/noise.h"

namespace veloria {

namespace props {

// Multiplies red, green and blue by f and caps each at 1, so 0.8 brightened by 1.5 gives 1 rather
// than 1.2. Alpha passes through unchanged.
C Shade(const C& c, float f) { return C(glm::min(glm::vec3(c) * f, glm::vec3(1)), c.a); }

// The name alone is the key: make runs only on the first call for a name, and later calls get that
// same mesh even if they pass another builder or cutAtGround. Two different shapes therefore need
// two names, and a change to a returned mesh shows in every model that shares it.
std::shared_ptr<Mesh> Cached(const std::string& name, const std::function<void(MeshBuilder&)>& make,
                             bool cutAtGround) {
  static std::map<std::string, std::shared_ptr<Mesh>> cache;
  auto found = cache.find(name);
  if (found != cache.end()) return found->second;
  MeshBuilder mb;
  make(mb);
  std::shared_ptr<Mesh> built = mb.Build(name);
  // Vertices below the ground are raised to y = 0 with x and z kept, which flattens the underside.
  // This comes before FlatShaded so that the facets are made from the moved positions.
  if (cutAtGround)
    for (glm::vec3& p : built->positions) p.y = std::max(p.y, 0.f);
  std::shared_ptr<Mesh> mesh = FlatShaded(*built);
  mesh->name = name;
  // PropBounds measures models by these stored bounds, so they have to match the final positions.
  mesh->RecalculateBounds();
  cache[name] = mesh;
  return mesh;
}

// Works on a copy, since the source mesh may be shared through Cached. The cache here is a
// separate one, again keyed by name only, so each source mesh needs its own pale name.
std::shared_ptr<Mesh> Paled(const std::string& name, const std::shared_ptr<Mesh>& mesh) {
  static std::map<std::string, std::shared_ptr<Mesh>> cache;
  auto found = cache.find(name);
  if (found != cache.end()) return found->second;
  auto pale = std::make_shared<Mesh>(*mesh);
  pale->name = name;
  for (glm::vec4& c : pale->colors) {
    const float luminance = glm::dot(glm::vec3(c), glm::vec3(0.3f, 0.59f, 0.11f));
    // Drops the hue and squeezes brightness into a narrow pale range: black becomes 0.78, and
    // (0.5, 0.4, 0.3) has luminance 0.419 and becomes about 0.91. White reaches 1.08, as nothing
    // caps the result.
    c = glm::vec4(glm::vec3(0.78f + 0.3f * luminance), c.a);
  }
  pale->MarkChanged();
  cache[name] = pale;
  return pale;
}

// Smoothness, sidedness and emission count only on the first call for a name; later calls return
// the stored material whatever they ask for.
std::shared_ptr<Material> PropMaterial(const std::string& name, float smoothness, bool doubleSided,
                                       const glm::vec3& emission) {
  static std::map<std::string, std::shared_ptr<Material>> cache;
  auto found = cache.find(name);
  if (found != cache.end()) return found->second;
  auto m = MakeMaterial(name);
  m->smoothness = smoothness;
  m->doubleSided = doubleSided;
  m->emission = emission;
  cache[name] = m;
  return m;
}

SceneObject& Model(World& world, const std::string& name, SceneObject* parent, std::shared_ptr<Mesh> mesh,
                   std::shared_ptr<Material> material) {
  SceneObject& o = world.CreateObject(name, parent);
  o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
    r.mesh = std::move(mesh);
    r.material = std::move(material);
  });
  return o;
}

// Scale applies first, then the turn, then the move. With scale 2, a turn of 90 degrees about Y
// and p = (0, 1, 0), the point (1, 0, 0) goes to (2, 0, 0), then (0, 0, -2), then (0, 1, -2).
glm::mat4 At(const glm::vec3& p, const glm::vec3& degrees, const glm::vec3& scale) {
  glm::mat4 m = glm::translate(glm::mat4(1), p);
  m = m * glm::mat4_cast(glm::quat(glm::radians(degrees)));
  return glm::scale(m, scale);
}

// Gives a frame at the midpoint with +Y running from a to b. It carries no scale, so callers pass
// the length to the primitive themselves.
glm::mat4 Between(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = b - a;
  const float length = glm::length(d);
  glm::quat turn(1, 0, 0, 0);
  // Coincident points have no direction, and dividing by their length would fill the matrix with
  // NaN, so the frame stays unturned.
  if (length > 1e-6f) {
    const glm::vec3 dir = d / length;
    // The shortest turn from up to straight down has no unique axis, so directions within about
    // 0.8 degrees of down take a fixed half turn about X.
    turn = dir.y < -0.9999f ? glm::angleAxis(glm::pi<float>(), glm::vec3(1, 0, 0)) : glm::quat(glm::vec3(0, 1, 0), dir);
  }
  return glm::translate(glm::mat4(1), (a + b) * 0.5f) * glm::mat4_cast(turn);
}

void AddLog(MeshBuilder& mb, const glm::vec3& a, const glm::vec3& b, float radius, const C& bark, int segments) {
  const float length = glm::length(b - a);
  const glm::mat4 m = Between(a, b);
  mb.SetTransform(m);
  mb.SetColor(bark);
  mb.Cylinder(radius, length, segments);
  mb.SetColor(kCutWood);
  for (float end : {-1.f, 1.f}) {
    // The cut disc overlaps the bark slightly: for a log of length 1 it spans 0.499 to 0.509 from
    // the middle. The ring below spans 0.506 to 0.510, so it stands 0.001 proud of the disc and
    // the faces never coincide.
    mb.SetTransform(glm::translate(m, glm::vec3(0, end * (length * 0.5f + 0.004f), 0)));
    mb.Cylinder(radius * 0.84f, 0.01f, segments);
  }
  mb.SetColor(kRing);
  for (float end : {-1.f, 1.f}) {
    mb.SetTransform(glm::translate(m, glm::vec3(0, end * (length * 0.5f + 0.008f), 0)));
    mb.Cylinder(radius * 0.36f, 0.004f, segments);
  }
}

// The axis may have any length except zero, which cannot be normalized. The band reaches half its
// width to each side of the centre.
void AddBand(MeshBuilder& mb, const glm::vec3& centre, const glm::vec3& axis, float radius, float width,
             const C& color) {
  const glm::vec3 d = glm::normalize(axis) * (width * 0.5f);
  mb.SetTransform(Between(centre - d, centre + d));
  mb.SetColor(color);
  mb.Cylinder(radius, width, 10);
}

// The corners may come in either order, as the midpoint is the same and the size is made positive.
void AddBox(MeshBuilder& mb, const glm::vec3& lo, const glm::vec3& hi, const C& color) {
  mb.SetTransform(glm::translate(glm::mat4(1), (lo + hi) * 0.5f));
  mb.SetColor(color);
  mb.Box(glm::abs(hi - lo));
}

void AddBeam(MeshBuilder& mb, const glm::vec3& a, const glm::vec3& b, float half, const C& color) {
  mb.SetTransform(Between(a, b));
  mb.SetColor(color);
  mb.Box({half * 2, glm::length(b - a), half * 2});
}

// Moves each vertex along its line from the centre; amount 0.24 with noise 0.5 pushes it out by 12
// percent. The noise depends only on position and seed, so duplicated vertices stay together and
// no seams open. Normals and bounds are not updated here.
void Lumpy(Mesh& mesh, const glm::vec3& centre, float amount, float frequency, int seed) {
  for (glm::vec3& p : mesh.positions) {
    const glm::vec3 d = p - centre;
    p = centre + d * (1 + amount * PerlinNoise(p.x * frequency, p.y * frequency, p.z * frequency, seed));
  }
}

}  // namespace props

// Measures in the root's own frame, so where the model stands does not matter. An inactive object
// hides its whole subtree, and a model without active, non-empty meshes yields a default Bounds.
Bounds PropBounds(const SceneObject& root) {
  Bounds box;
  bool any = false;
  const glm::mat4 toRoot = root.transform().WorldToLocal();
  std::function<void(const SceneObject&)> visit = [&](const SceneObject& o) {
    if (!o.ActiveSelf()) return;
    if (const MeshRenderer* r = o.GetComponent<MeshRenderer>(); r && r->mesh && !r->mesh->positions.empty()) {
      const Bounds b = r->mesh->bounds.Transformed(toRoot * o.transform().LocalToWorld());
      // The first box replaces the default one, which would otherwise be merged into the result.
      if (!any) box = b;
      box.Encapsulate(b.min);
      box.Encapsulate(b.max);
      any = true;
    }
    for (const auto& child : o.Children()) visit(*child);
  };
  visit(root);
  return box;
}

namespace {

// Default arguments are not part of a function's type, so these wrappers give the piece builders
// the two-parameter form the catalogue stores.
SceneObject& FloorDefault(World& w, SceneObject* p) { return BuildFloorPiece(w, p); }
SceneObject& WallDefault(World& w, SceneObject* p) { return BuildWallPiece(w, p); }
SceneObject& DoorwayDefault(World& w, SceneObject* p) { return BuildDoorwayPiece(w, p); }
SceneObject& RoofDefault(World& w, SceneObject* p) { return BuildRoofPiece(w, p); }
SceneObject& StairsDefault(World& w, SceneObject* p) { return BuildStairsPiece(w, p); }
SceneObject& FenceDefault(World& w, SceneObject* p) { return BuildFencePiece(w, p); }

// The box of a model: width (x), height (y) and depth (z), centred on x and z, from the ground up.
constexpr Bounds Box(float x, float y, float z) { return Bounds{{-x * 0.5f, 0, -z * 0.5f}, {x * 0.5f, y, z * 0.5f}}; }

// The boxes are written by hand, not measured, so a change to a model's size needs its row changed
// too. The crafting table's box, for example, runs from (-0.95, 0, -0.45) to (0.95, 1.55, 0.45).
const PropModel kModels[] = {
    {"WoodItem", PropKind::Item, BuildWoodItemModel, Box(0.72f, 0.28f, 0.42f)},
    {"StoneItem", PropKind::Item, BuildStoneItemModel, Box(0.5f, 0.3f, 0.42f)},
    {"AppleItem", PropKind::Item, BuildAppleItemModel, Box(0.32f, 0.34f, 0.32f)},
    {"PearItem", PropKind::Item, BuildPearItemModel, Box(0.27f, 0.43f, 0.27f)},
    {"WaterItem", PropKind::Item, BuildWaterItemModel, Box(0.36f, 0.42f, 0.12f)},
    {"CookedMeatItem", PropKind::Item, BuildCookedMeatItemModel, Box(0.6f, 0.23f, 0.27f)},
    {"MedicineItem", PropKind::Item, BuildMedicineItemModel, Box(0.2f, 0.34f, 0.21f)},
    {"GoldItem", PropKind::Item, BuildGoldItemModel, Box(0.4f, 0.21f, 0.31f)},
    {"ArrowHeadItem", PropKind::Item, BuildArrowHeadItemModel, Box(0.15f, 0.13f, 0.34f)},
    {"SilverArrowItem", PropKind::Item, BuildSilverArrowItemModel, Box(0.27f, 0.07f, 0.82f)},
    {"SwordItem", PropKind::Item, BuildSwordItemModel, Box(0.95f, 0.2f, 0.07f)},
    {"AxeItem", PropKind::Item, BuildAxeItemModel, Box(0.75f, 0.05f, 0.23f)},
    {"PickaxeItem", PropKind::Item, BuildPickaxeItemModel, Box(0.77f, 0.06f, 0.43f)},
    {"BowItem", PropKind::Item, BuildBowItemModel, Box(1.1f, 0.05f, 0.15f)},
    {"BuildingKitItem", PropKind::Item, BuildBuildingKitItemModel, Box(0.55f, 0.44f, 0.32f)},
    {"TentItem", PropKind::Item, BuildTentItemModel, Box(0.7f, 0.28f, 0.26f)},
    {"CampFireItem", PropKind::Item, BuildCampFireItemModel, Box(0.42f, 0.25f, 0.33f)},
    {"BlueCrystalItem", PropKind::Item, BuildBlueCrystalItemModel, Box(0.36f, 0.38f, 0.32f)},
    {"HealthCrystalItem", PropKind::Item, BuildHealthCrystalItemModel, Box(0.3f, 0.43f, 0.28f)},
    {"CraftingTable", PropKind::Structure, BuildCraftingTableModel, Box(1.9f, 1.55f, 0.9f)},
    {"Campfire", PropKind::Structure, BuildCampfireModel, Box(1.35f, 0.5f, 1.35f)},
    {"Bed", PropKind::Structure, BuildBedModel, Box(1.15f, 1.0f, 2.25f)},
    {"Tent", PropKind::Structure, BuildTentModel, Box(2.35f, 1.75f, 3.7f)},
    {"Floor", PropKind::BuildingPiece, FloorDefault, Box(3, 0.26f, 3)},
    {"Wall", PropKind::BuildingPiece, WallDefault, Box(3, 3, 0.3f)},
    {"Doorway", PropKind::BuildingPiece, DoorwayDefault, Box(3, 3, 0.3f)},
    {"Roof", PropKind::BuildingPiece, RoofDefault, Box(3, 1.76f, 3)},
    {"Stairs", PropKind::BuildingPiece, StairsDefault, Box(1.66f, 3, 3)},
    {"Fence", PropKind::BuildingPiece, FenceDefault, Box(3, 1.14f, 0.16f)},
};

}  // namespace

std::span<const PropModel> PropModels() { return kModels; }

// Needs an exact, case-sensitive match and returns null for an unknown name. The pointer leads
// into the static table, so it stays valid and must not be freed.
const PropModel* FindPropModel(std::string_view name) {
  for (const PropModel& m : kModels)
    if (name == m.name) return &m;
  return nullptr;
}

// Returns the piece builders themselves rather than the wrappers, and null for any other name,
// including catalogue items such as "WoodItem". A new building piece needs an entry both here and
// in kModels.
BuildingPieceBuilder FindBuildingPiece(std::string_view name) {
  if (name == "Floor") return BuildFloorPiece;
  if (name == "Wall") return BuildWallPiece;
  if (name == "Doorway") return BuildDoorwayPiece;
  if (name == "Roof") return BuildRoofPiece;
  if (name == "Stairs") return BuildStairsPiece;
  if (name == "Fence") return BuildFencePiece;
  return nullptr;
}

}  // namespace veloria
