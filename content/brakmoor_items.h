// The survival scene's item records and the templates they appear as: the tools and the bow in her hand, the
// ordinary and gold arrows, and the arrows that fly when shot ("Arrow" and "GoldArrow").
#pragma once

#include <memory>
#include <string_view>

#include "survival/items/item_data.h"

namespace veloria {

/// Registers the item records (once) and returns the one named, or null.
std::shared_ptr<ItemDatabase> BrakmoorItem(std::string_view name);

/// Registers every item record of the island (once).
void RegisterBrakmoorItems();

}  // namespace veloria
