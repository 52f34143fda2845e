// The models of Brakmoor's things: the items as they lie on the ground to be picked up, the camp structures
// (crafting table, campfire, bed, tent) and the building pieces on a 3 m grid (floor, wall, doorway, roof, stairs,
// fence) with their translucent placement look. Models only: the scene adds colliders, bodies and behaviours and
// fits the colliders to each model's documented size. Every model stands at its object's origin with its lowest
// point on y = 0, centred on x and z (a wall or fence runs along x); meshes are faceted, vertex-coloured and built
// once, then shared.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <span>
#include <string_view>

#include "platform/core/geometry.h"
#include "platform/core/object.h"
#include "platform/render/renderers.h"

namespace veloria {

class World;

// ---------------------------------------------------------------------------------------------------------------
// Items lying on the ground (roots named after the item: "WoodItem", "StoneItem", ...)
// ---------------------------------------------------------------------------------------------------------------

/// A bundle of five wood logs tied with two cords ("WoodItem").
SceneObject& BuildWoodItemModel(World& world, SceneObject* parent);
/// A lumpy grey stone chunk with a lighter split face ("StoneItem").
SceneObject& BuildStoneItemModel(World& world, SceneObject* parent);
/// A red apple with a stem and a leaf ("AppleItem").
SceneObject& BuildAppleItemModel(World& world, SceneObject* parent);
/// A yellow-green pear with a stem and a leaf ("PearItem").
SceneObject& BuildPearItemModel(World& world, SceneObject* parent);
/// A round blue canteen with a cork and a leather strap, the drink ("WaterItem").
SceneObject& BuildWaterItemModel(World& world, SceneObject* parent);
/// A roasted leg of meat on its bone ("CookedMeatItem").
SceneObject& BuildCookedMeatItemModel(World& world, SceneObject* parent);
/// A little green bottle of medicine with a cork and a red-cross label ("MedicineItem").
SceneObject& BuildMedicineItemModel(World& world, SceneObject* parent);
/// A shiny gold nugget ("GoldItem").
SceneObject& BuildGoldItemModel(World& world, SceneObject* parent);
/// The gold arrowhead lying flat, shown at twice its size so it reads on the ground ("ArrowHeadItem").
SceneObject& BuildArrowHeadItemModel(World& world, SceneObject* parent);
/// Three steel-headed arrows tied in a bundle, lying ("SilverArrowItem").
SceneObject& BuildSilverArrowItemModel(World& world, SceneObject* parent);
/// The sword lying on its side at the size it is held ("SwordItem"); its blade trigger is disabled.
SceneObject& BuildSwordItemModel(World& world, SceneObject* parent);
/// The axe lying on its side ("AxeItem"); its head trigger is disabled.
SceneObject& BuildAxeItemModel(World& world, SceneObject* parent);
/// The pickaxe lying on its side ("PickaxeItem"); its head trigger is disabled.
SceneObject& BuildPickaxeItemModel(World& world, SceneObject* parent);
/// The wooden bow lying flat ("BowItem"); its string keeps following its pull point.
SceneObject& BuildBowItemModel(World& world, SceneObject* parent);
/// The building kit: a wooden tool box with a hammer, a saw's handle and nails ("BuildingKitItem").
SceneObject& BuildBuildingKitItemModel(World& world, SceneObject* parent);
/// A rolled tent bundle: canvas tied with two straps, poles sticking out of one end ("TentItem").
SceneObject& BuildTentItemModel(World& world, SceneObject* parent);
/// A campfire kit: three short logs tied crosswise with a flint and a steel striker ("CampFireItem").
SceneObject& BuildCampFireItemModel(World& world, SceneObject* parent);
/// A cluster of glowing blue crystals on a stone ("BlueCrystalItem").
SceneObject& BuildBlueCrystalItemModel(World& world, SceneObject* parent);
/// A glowing pink-red health crystal standing in a stone setting ("HealthCrystalItem").
SceneObject& BuildHealthCrystalItemModel(World& world, SceneObject* parent);

// ---------------------------------------------------------------------------------------------------------------
// Camp structures, full size
// ---------------------------------------------------------------------------------------------------------------

/// A workbench with a vice, a saw, a hammer, a chisel and planks on it ("CraftingTable"); 1.8 m long along x.
SceneObject& BuildCraftingTableModel(World& world, SceneObject* parent);
/// A campfire ("Campfire"): a ring of stones round crossed logs on ash. Child "Flames" holds the fire particles
/// (a looping fire ParticleSystem) and an ember glow; child "FireLight" holds a warm point light at 0.6 m. The
/// game switches those two children on and off; both are active as built.
SceneObject& BuildCampfireModel(World& world, SceneObject* parent);
/// A wooden bed with a mattress, a blanket and a pillow ("Bed"); the head at -z, 2.2 m long along z.
SceneObject& BuildBedModel(World& world, SceneObject* parent);
/// An A-frame tent of canvas on poles with pegs and guy ropes ("Tent"); the ridge along z, the opening at +z.
SceneObject& BuildTentModel(World& world, SceneObject* parent);

/// Where the campfire's light sits above its origin (the local position of "FireLight").
inline constexpr glm::vec3 kCampfireLightPosition{0, 0.6f, 0};

// ---------------------------------------------------------------------------------------------------------------
// Building pieces on a 3 m grid
// ---------------------------------------------------------------------------------------------------------------

/// The side of one cell of the building grid, metres.
inline constexpr float kBuildingGrid = 3.0f;

/// The two looks of a placement preview.
struct BuildingPreviewMaterials {
  /// Translucent green: the piece can be placed here.
  std::shared_ptr<Material> canPlace;
  /// Translucent red: something is in the way.
  std::shared_ptr<Material> cannotPlace;
};

/// The shared preview materials (made once).
BuildingPreviewMaterials GetBuildingPreviewMaterials();

/// A plank floor on stone footings, 3 x 3 m and 0.25 m high ("Floor").
SceneObject& BuildFloorPiece(World& world, SceneObject* parent, std::shared_ptr<Material> look = nullptr);
/// A wall 3 m long (along x), 3 m high and 0.3 m thick: a stone course under log boards ("Wall").
SceneObject& BuildWallPiece(World& world, SceneObject* parent, std::shared_ptr<Material> look = nullptr);
/// A wall like BuildWallPiece with a door opening 1.2 m wide and 2.2 m high in its middle ("Doorway").
SceneObject& BuildDoorwayPiece(World& world, SceneObject* parent, std::shared_ptr<Material> look = nullptr);
/// A roof of sloped shingle planks on rafters over one cell, rising from a board along its low edge at -z (on
/// y = 0) to a ridge board 1.75 m up at +z ("Roof").
SceneObject& BuildRoofPiece(World& world, SceneObject* parent, std::shared_ptr<Material> look = nullptr);
/// Stairs 1.6 m wide climbing one storey (3 m) over the 3 m of a cell towards -z ("Stairs").
SceneObject& BuildStairsPiece(World& world, SceneObject* parent, std::shared_ptr<Material> look = nullptr);
/// A fence 3 m long (along x) and 1.1 m high: three posts and two rails ("Fence").
SceneObject& BuildFencePiece(World& world, SceneObject* parent, std::shared_ptr<Material> look = nullptr);

/// A building piece's builder: with a `look` (a preview material) every renderer gets it and the meshes are drawn
/// in pale vertex colours so the look shows through, and the root is named like the piece plus "Preview"; with a
/// null look the piece has its own wood and stone.
using BuildingPieceBuilder = SceneObject& (*)(World&, SceneObject*, std::shared_ptr<Material>);

// ---------------------------------------------------------------------------------------------------------------
// The catalogue
// ---------------------------------------------------------------------------------------------------------------

/// What kind of model an entry is.
enum class PropKind { Item, Structure, BuildingPiece };

/// One model: its root's name, its builder and the box it fits in.
struct PropModel {
  /// The root object's name.
  const char* name;
  /// What it is.
  PropKind kind;
  /// Its builder (building pieces: built with their own look).
  SceneObject& (*build)(World&, SceneObject*);
  /// The box (in the root's space) every mesh of the model lies within: centred on x and z, from y = 0 up. The
  /// scene fits colliders to it.
  Bounds size;
};

/// Every model of this file, items first, then the structures and the building pieces.
std::span<const PropModel> PropModels();
/// The entry named, or null.
const PropModel* FindPropModel(std::string_view name);
/// The builder of a building piece by its name ("Floor", "Wall", "Doorway", "Roof", "Stairs", "Fence"), or null.
BuildingPieceBuilder FindBuildingPiece(std::string_view name);

/// The box round the meshes of `root` and its active descendants, in root's own space (all zero without meshes).
Bounds PropBounds(const SceneObject& root);

}  // namespace veloria
