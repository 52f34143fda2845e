// The survival scene's item records and the templates they appear as: the tools and the bow in her hand, the
// ordinary and gold arrows, the arrows that fly when shot ("Arrow" and "GoldArrow"), and every item lying in the
// world ("WoodDrop" for "WoodItem", and so on).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "survival/items/item_data.h"

namespace veloria {

/// Registers the item records (once) and returns the one named, or null.
std::shared_ptr<ItemDatabase> BrakmoorItem(std::string_view name);

/// Registers every item record of the island (once).
void RegisterBrakmoorItems();

/// The asset names of every item record, in a fixed order.
const std::vector<std::string>& BrakmoorItemNames();

}  // namespace veloria
