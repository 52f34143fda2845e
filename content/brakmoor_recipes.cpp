// The recipes of Brakmoor. Arrows are cheap (one wood and one stone an arrow), tools and the bow cost a handful of
// wood and stone, the camp's things more; building pieces are paid in wood, with stone for footings and roofs.
#include "content/brakmoor_recipes.h"

#include <string>

#include "content/brakmoor_items.h"
#include "content/item_icons.h"
#include "content/window_icons.h"

namespace veloria {

namespace {

// Turns each name and quantity pair into one ResourceCost, keeping the written order:
// {{"WoodItem", 3}, {"StoneItem", 2}} gives wood 3, then stone 2. Names are resolved through
// BrakmoorItem here, so a row must spell the item's name exactly.
std::vector<ResourceCost> Cost(std::initializer_list<std::pair<const char*, int>> lines) {
  std::vector<ResourceCost> cost;
  for (const auto& [item, quantity] : lines) cost.push_back(ResourceCost{BrakmoorItem(item), quantity});
  return cost;
}

}  // namespace

const std::vector<std::shared_ptr<CraftingRecipe>>& BrakmoorCraftingRecipes() {
  // The lambda runs on the first call only, so each recipe is made and registered once; later
  // calls return the same list.
  static const std::vector<std::shared_ptr<CraftingRecipe>> recipes = [] {
    struct Line {
      const char* product;
      std::vector<ResourceCost> cost;
    };
    const Line lines[] = {
        {"SilverArrowItem", Cost({{"WoodItem", 1}, {"StoneItem", 1}})},
        {"ArrowHeadItem", Cost({{"GoldItem", 1}})},
        {"AxeItem", Cost({{"WoodItem", 3}, {"StoneItem", 2}})},
        {"PickaxeItem", Cost({{"WoodItem", 3}, {"StoneItem", 3}})},
        {"SwordItem", Cost({{"WoodItem", 2}, {"StoneItem", 5}})},
        {"BowItem", Cost({{"WoodItem", 5}})},
        {"MedicineItem", Cost({{"AppleItem", 1}, {"PearItem", 1}, {"BlueCrystalItem", 1}})},
        {"CampFireItem", Cost({{"WoodItem", 4}, {"StoneItem", 3}})},
        {"TentItem", Cost({{"WoodItem", 8}, {"StoneItem", 1}})},
        {"BuildingKitItem", Cost({{"WoodItem", 5}, {"StoneItem", 5}})},
    };
    std::vector<std::shared_ptr<CraftingRecipe>> made;
    for (const Line& l : lines) {
      auto recipe = std::make_shared<CraftingRecipe>();
      std::string name = l.product;
      // Drops the four letters of the suffix, so "AxeItem" is registered as "AxeRecipe". A product
      // without the suffix keeps its whole name, and the item lookup below still uses the full
      // one.
      if (name.ends_with("Item")) name.resize(name.size() - 4);
      recipe->name = name + "Recipe";
      recipe->itemToCraft = BrakmoorItem(l.product);
      recipe->cost = l.cost;
      AssetRegistry::Add(recipe);
      made.push_back(recipe);
    }
    return made;
  }();
  // Callers cannot add or remove entries through this reference, but the recipes behind the
  // pointers are shared and mutable, so a change to one is seen by every caller.
  return recipes;
}

const std::vector<std::shared_ptr<BuildingRecipe>>& BrakmoorBuildingRecipes() {
  static const std::vector<std::shared_ptr<BuildingRecipe>> recipes = [] {
    struct Line {
      const char* piece;
      const char* displayName;
      std::vector<ResourceCost> cost;
    };
    // The first column is a key that asset, template and icon names are built from; only the
    // second is display text, hence "CraftingTable" beside "Crafting table".
    const Line lines[] = {
        {"Floor", "Floor", Cost({{"WoodItem", 4}, {"StoneItem", 2}})},
        {"Wall", "Wall", Cost({{"WoodItem", 6}, {"StoneItem", 2}})},
        {"Doorway", "Doorway", Cost({{"WoodItem", 5}, {"StoneItem", 2}})},
        {"Roof", "Roof", Cost({{"WoodItem", 6}})},
        {"Stairs", "Stairs", Cost({{"WoodItem", 5}})},
        {"Fence", "Fence", Cost({{"WoodItem", 2}})},
        {"Bed", "Bed", Cost({{"WoodItem", 6}})},
        {"CraftingTable", "Crafting table", Cost({{"WoodItem", 5}, {"StoneItem", 2}})},
    };
    std::vector<std::shared_ptr<BuildingRecipe>> made;
    for (const Line& l : lines) {
      auto recipe = std::make_shared<BuildingRecipe>();
      // As a std::string, the comparisons below test the text; on the raw pointers they would
      // compare addresses.
      const std::string piece = l.piece;
      recipe->name = piece + "Building";
      recipe->displayName = l.displayName;
      // A new piece falls through to the last case, which looks its icon up by the piece key.
      recipe->icon = piece == "Bed"             ? WindowIconSprite(WindowIcon::Bed)
                     : piece == "CraftingTable" ? WindowIconSprite(WindowIcon::Hammer)
                                                : ItemIconSprite(piece);
      // Both templates are found by name: "Wall" refers to "WallStructure" and "WallPreview", so
      // renaming a key means renaming those too.
      recipe->spawnTemplate = TemplateRef(piece + "Structure");
      recipe->previewTemplate = TemplateRef(piece + "Preview");
      recipe->cost = l.cost;
      AssetRegistry::Add(recipe);
      made.push_back(recipe);
    }
    return made;
  }();
  return recipes;
}

}  // namespace veloria
