// The recipes of Brakmoor: what the crafting window makes (arrows, the tools, the bow, a gold arrowhead, a remedy,
// the campfire, the tent and the building kit) and what the building kit builds (a floor, a wall, a doorway, a
// roof, stairs, a fence, a bed and a crafting table), each registered as an asset by name.
#pragma once

#include <memory>
#include <vector>

#include "survival/items/building.h"
#include "survival/items/crafting.h"

namespace veloria {

/// The crafting recipes, in the window's order (registered once as "<Product>Recipe").
const std::vector<std::shared_ptr<CraftingRecipe>>& BrakmoorCraftingRecipes();
/// The building recipes, in the window's order (registered once as "<Piece>Building").
const std::vector<std::shared_ptr<BuildingRecipe>>& BrakmoorBuildingRecipes();

}  // namespace veloria
