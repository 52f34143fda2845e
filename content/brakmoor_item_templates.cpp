// The templates the items half of Brakmoor builds from: every item lying in the world ("WoodDrop" for "WoodItem",
// and so on: its model, a solid box the look can hit, a reach trigger and its pick-up), the campfire and the tent
// that dropping their items makes, the crafting table and the bed, the building pieces with their placement
// previews, the building kit in her hand and the effects a hit on a tree or a stone sparks.
//
// Items lying in the world have no physics body: when made they settle onto the ground below them, so hundreds
// of them cost nothing per step. Only the tent falls under physics (it settles, then freezes itself).
#include "content/brakmoor_item_templates.h"

#include <string>

#include "content/brakmoor_island.h"
#include "content/brakmoor_items.h"
#include "content/brakmoor_props.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"
#include "survival/items/building.h"
#include "survival/items/camp.h"
#include "survival/items/crafting.h"
#include "survival/items/interaction.h"

namespace veloria {

void SettleOnGround::OnStart() { Settle(); }

void SettleOnGround::Settle() {
  PhysicsSystem* physics = GetWorld().Services().physics;
  if (!physics) return;
  Transform& t = transform();
  const glm::vec3 from = t.Position() + glm::vec3(0, lift, 0);
  // Only the ground and solid scenery below: the item's own colliders and triggers are not in the way.
  for (const RaycastHit& hit : physics->RaycastAll(Ray{from, glm::vec3(0, -1, 0)}, lift + maxDrop, groundLayers)) {
    const SceneObject* hitObject = hit.Object();
    bool own = false;
    for (const SceneObject* o = hitObject; o && !own; o = o->Parent()) own = o == &Object();
    if (!hitObject || own) continue;
    t.SetPosition(hit.point);
    return;
  }
}

VELORIA_REGISTER(SettleOnGround, Behaviour) {
  type.Field("lift", &SettleOnGround::lift);
  type.Field("maxDrop", &SettleOnGround::maxDrop);
  type.Field("groundLayers", &SettleOnGround::groundLayers);
  type.Op("Settle", &SettleOnGround::Settle);
}

namespace {

// The box a model of the catalogue fits in, or a small default.
Bounds SizeOf(const char* model) {
  if (const PropModel* m = FindPropModel(model)) return m->size;
  return Bounds{{-0.25f, 0, -0.25f}, {0.25f, 0.3f, 0.25f}};
}

// A solid box over the model's size (what the look's ray hits and what she walks against).
void SolidBox(SceneObject& root, const Bounds& size) {
  root.AddComponent<BoxCollider>([&](BoxCollider& b) {
    b.center = size.Center();
    b.size = glm::max(size.Size(), glm::vec3(0.12f));
  });
}

// The trigger her reach volume enters to stand at the object.
void ReachTrigger(SceneObject& root, float radius, float height = 0.4f) {
  root.AddComponent<SphereCollider>([&](SphereCollider& s) {
    s.isTrigger = true;
    s.center = {0, height, 0};
    s.radius = radius;
  });
}

// Every mesh renderer under `root` drawn with `look`.
void ApplyLook(SceneObject& root, const std::shared_ptr<Material>& look) {
  if (MeshRenderer* r = root.GetComponent<MeshRenderer>()) r->material = look;
  for (const auto& child : root.Children()) ApplyLook(*child, look);
}

// The pick-up of one item kind: the model, a solid box, the reach trigger and the item object.
void BuildDrop(SceneObject& root, const std::string& itemName) {
  const std::shared_ptr<ItemDatabase> item = BrakmoorItem(itemName);
  const PropModel* model = FindPropModel(itemName);
  if (!item || !model) {
    Log::Error("Brakmoor: no item record or model named " + itemName + " for its drop");
    return;
  }
  root.name = item->displayName;
  root.layer = brakmoor::kItemsLayer;
  model->build(root.GetWorld(), &root);
  SolidBox(root, model->size);
  ReachTrigger(root, 0.9f);
  root.AddComponent<SettleOnGround>();
  root.AddComponent<ItemObject>([&](ItemObject& o) { o.item = item; });
}

// A lit-or-not campfire ring that dropping a campfire item makes.
void BuildCampfire(SceneObject& root) {
  World& world = root.GetWorld();
  root.name = "Campfire";
  root.tag = "Campfire";
  SceneObject& model = BuildCampfireModel(world, &root);
  SolidBox(root, SizeOf("Campfire"));
  ReachTrigger(root, 2.0f);
  root.AddComponent<SettleOnGround>();
  // The campfire answers the look before the item object does: its prompt is "Turn On" or "Turn Off".
  root.AddComponent<Campfire>([&](Campfire& c) {
    if (SceneObject* f = model.FindChild("Flames")) c.particle = Ref<SceneObject>(*f);
    if (SceneObject* l = model.FindChild("FireLight")) c.light = Ref<SceneObject>(*l);
    c.damage = 5;
    c.damagerate = 1;
    c.cullingDistance = 45;
  });
  root.AddComponent<ItemObject>([&](ItemObject& o) {
    o.item = BrakmoorItem("CampFireItem");
    o.isCampFire = true;
  });
}

// A tent that falls where it is dropped, settles and freezes; she can pick it up again.
void BuildTent(SceneObject& root) {
  World& world = root.GetWorld();
  root.name = "Tent";
  BuildTentModel(world, &root);
  const Bounds size = SizeOf("Tent");
  root.AddComponent<BoxCollider>([&](BoxCollider& b) {
    b.center = {0, size.Size().y * 0.45f, 0};
    b.size = {size.Size().x * 0.8f, size.Size().y * 0.9f, size.Size().z * 0.8f};
  });
  ReachTrigger(root, 2.4f, 0.6f);
  root.AddComponent<RigidBody>([](RigidBody& r) {
    r.mass = 25;
    r.drag = 0.4f;
    r.angularDrag = 2;
  });
  root.AddComponent<Tent>();
  root.AddComponent<ItemObject>([&](ItemObject& o) {
    o.item = BrakmoorItem("TentItem");
    o.isTent = true;
  });
}

// A bed: sleeping through the night from dusk, waking in the early morning.
void BuildBed(SceneObject& root, const std::shared_ptr<Material>& look) {
  World& world = root.GetWorld();
  root.name = look ? "BedPreview" : "Bed";
  SceneObject& model = BuildBedModel(world, &root);
  if (look) {
    ApplyLook(model, look);
    return;
  }
  SolidBox(root, SizeOf("Bed"));
  ReachTrigger(root, 1.8f);
  // The day starts at sunrise (0) and turns to night at 0.5.
  root.AddComponent<Bed>([](Bed& b) {
    b.startSleepTime = 0.52f;
    b.endSleepTime = 0.02f;
    b.wakupTime = 0.03f;
    b.sleepToGive = 85;
  });
}

// A workbench: looking at it and interacting opens the crafting window.
void BuildCraftingTable(SceneObject& root, const std::shared_ptr<Material>& look) {
  World& world = root.GetWorld();
  root.name = look ? "CraftingTablePreview" : "CraftingTable";
  SceneObject& model = BuildCraftingTableModel(world, &root);
  if (look) {
    ApplyLook(model, look);
    return;
  }
  SolidBox(root, SizeOf("CraftingTable"));
  root.AddComponent<CraftingTable>();
}

// A built piece: its model and a solid box she walks on or against (walls and fences block, floors carry).
void BuildPiece(SceneObject& root, const char* piece) {
  BuildingPieceBuilder build = FindBuildingPiece(piece);
  if (!build) return;
  World& world = root.GetWorld();
  SceneObject& model = build(world, &root, nullptr);
  root.name = piece;
  model.name = std::string(piece) + "Model";
  if (std::string(piece) == "Roof") {
    // The roof reads best from its sloped side; it is built turned half round, as its preview is.
    model.transform().localRotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
  }
  const Bounds size = PropBounds(root);
  if (std::string(piece) == "Doorway") {
    // Two jambs and the lintel, so she can walk through the opening.
    const float half = size.Size().x * 0.5f, opening = 0.6f;
    for (float side : {-1.f, 1.f})
      root.AddComponent<BoxCollider>([&](BoxCollider& b) {
        b.center = {side * (half + opening) * 0.5f, size.Center().y, size.Center().z};
        b.size = {half - opening, size.Size().y, size.Size().z};
      });
    root.AddComponent<BoxCollider>([&](BoxCollider& b) {
      b.center = {0, (2.2f + size.max.y) * 0.5f, size.Center().z};
      b.size = {opening * 2, size.max.y - 2.2f, size.Size().z};
    });
  } else if (std::string(piece) == "Stairs") {
    // A ramp under the steps, rising toward -z as they do.
    const float run = size.Size().z, rise = size.Size().y;
    SceneObject& ramp = world.CreateObject("Ramp", &root);
    ramp.transform().localPosition = size.Center() - glm::vec3(0, 0.1f, 0);
    ramp.transform().localRotation = glm::angleAxis(std::atan2(rise, run), glm::vec3(1, 0, 0));
    ramp.AddComponent<BoxCollider>(
        [&](BoxCollider& b) { b.size = {size.Size().x, 0.2f, std::sqrt(run * run + rise * rise)}; });
  } else {
    SolidBox(root, size);
  }
  root.AddComponent<Buildings>();
}

// A piece's placement preview: the piece in the translucent look, a trigger over it and the preview behaviour.
void BuildPiecePreview(SceneObject& root, const char* piece) {
  const BuildingPreviewMaterials looks = GetBuildingPreviewMaterials();
  World& world = root.GetWorld();
  if (std::string(piece) == "Bed") {
    BuildBed(root, looks.canPlace);
  } else if (std::string(piece) == "CraftingTable") {
    BuildCraftingTable(root, looks.canPlace);
  } else if (BuildingPieceBuilder build = FindBuildingPiece(piece)) {
    SceneObject& model = build(world, &root, looks.canPlace);
    if (std::string(piece) == "Roof")
      model.transform().localRotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
  }
  root.name = std::string(piece) + "Preview";
  const Bounds size = PropBounds(root);
  root.AddComponent<BoxCollider>([&](BoxCollider& b) {
    b.isTrigger = true;
    b.center = size.Center();
    b.size = glm::max(size.Size(), glm::vec3(0.1f));
  });
  root.AddComponent<buildingPreview>([&](buildingPreview& p) {
    p.canPlaceMaterial = looks.canPlace;
    p.cannotPlaceMaterial = looks.cannotPlace;
  });
}

// The effect a hit sparks: a short spray of chips or sparks.
void BuildHitEffect(SceneObject& root, const glm::vec4& start, const glm::vec4& end) {
  ParticleSystem& p = AddParticleSystem(root, ParticlePreset::Sparks);
  p.startColorA = start;
  p.startColorB = end;
  p.colorOverLifetime = Gradient({{0, {1, 1, 1}}, {1, {0.7f, 0.7f, 0.7f}}}, {{0, 1}, {1, 0}});
}

}  // namespace

// --- Items lying in the world ---

#define VELORIA_DROP(Base) \
  VELORIA_TEMPLATE(#Base "Drop") { BuildDrop(root, #Base "Item"); }
VELORIA_DROP(Wood)
VELORIA_DROP(Stone)
VELORIA_DROP(Apple)
VELORIA_DROP(Pear)
VELORIA_DROP(Water)
VELORIA_DROP(CookedMeat)
VELORIA_DROP(Medicine)
VELORIA_DROP(Gold)
VELORIA_DROP(ArrowHead)
VELORIA_DROP(SilverArrow)
VELORIA_DROP(Sword)
VELORIA_DROP(Axe)
VELORIA_DROP(Pickaxe)
VELORIA_DROP(Bow)
VELORIA_DROP(BuildingKit)
VELORIA_DROP(BlueCrystal)
VELORIA_DROP(HealthCrystal)
#undef VELORIA_DROP

// Dropping a campfire or a tent puts the structure itself into the world.
VELORIA_TEMPLATE("CampFireDrop") { BuildCampfire(root); }
VELORIA_TEMPLATE("TentDrop") { BuildTent(root); }

// --- Camp structures and building pieces ---

VELORIA_TEMPLATE("BedStructure") { BuildBed(root, nullptr); }
VELORIA_TEMPLATE("CraftingTableStructure") { BuildCraftingTable(root, nullptr); }
VELORIA_TEMPLATE("BedPreview") { BuildPiecePreview(root, "Bed"); }
VELORIA_TEMPLATE("CraftingTablePreview") { BuildPiecePreview(root, "CraftingTable"); }

#define VELORIA_PIECE(Piece) \
  VELORIA_TEMPLATE(#Piece "Structure") { BuildPiece(root, #Piece); }
#define VELORIA_PIECE_PREVIEW(Piece) \
  VELORIA_TEMPLATE(#Piece "Preview") { BuildPiecePreview(root, #Piece); }
VELORIA_PIECE(Floor)
VELORIA_PIECE_PREVIEW(Floor)
VELORIA_PIECE(Wall)
VELORIA_PIECE_PREVIEW(Wall)
VELORIA_PIECE(Doorway)
VELORIA_PIECE_PREVIEW(Doorway)
VELORIA_PIECE(Roof)
VELORIA_PIECE_PREVIEW(Roof)
VELORIA_PIECE(Stairs)
VELORIA_PIECE_PREVIEW(Stairs)
VELORIA_PIECE(Fence)
VELORIA_PIECE_PREVIEW(Fence)
#undef VELORIA_PIECE
#undef VELORIA_PIECE_PREVIEW

// --- In her hand and on a hit ---

VELORIA_TEMPLATE("BuildingKitEquip") {
  root.name = "BuildingKit";
  SceneObject& model = BuildBuildingKitItemModel(root.GetWorld(), &root);
  model.transform().localScale = glm::vec3(0.45f);
  model.transform().localPosition = {0, -0.08f, 0.05f};
  root.AddComponent<EquipBuildingKit>();
}

VELORIA_TEMPLATE("WoodChipsHit") { BuildHitEffect(root, {0.72f, 0.52f, 0.30f, 1}, {0.45f, 0.30f, 0.16f, 0}); }
VELORIA_TEMPLATE("StoneSparksHit") { BuildHitEffect(root, {1.0f, 0.86f, 0.55f, 1}, {0.55f, 0.55f, 0.58f, 0}); }

}  // namespace veloria
