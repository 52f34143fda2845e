// Procedural inventory icons of Brakmoor's items and building recipes: 64x64 RGBA pictures painted in C++ in one
// warm style (shapes shaded from the upper left, a painted grain, a dark edge so they read on the dark translucent
// slots), each distinct in shape and colour. Every sprite is made once and registered as an asset ("ItemIcon" plus
// the name); the same pixels come out on every run.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/ui/sprite.h"

namespace veloria {

/// Width and height of an item icon's texture, pixels.
inline constexpr int kItemIconSize = 64;

/// The names that have an icon: the items ("WoodItem", "StoneItem", "AppleItem", "PearItem", "WaterItem",
/// "CookedMeatItem", "MedicineItem", "GoldItem", "ArrowHeadItem", "SilverArrowItem", "SwordItem", "AxeItem",
/// "PickaxeItem", "BowItem", "BuildingKitItem", "TentItem", "CampFireItem", "BlueCrystalItem", "HealthCrystalItem")
/// and the building recipes ("Floor", "Wall", "Doorway", "Roof", "Stairs", "Fence").
std::span<const std::string_view> ItemIconNames();

/// Paints an icon's picture afresh (not registered); null for a name without an icon.
std::shared_ptr<Texture> PaintItemIcon(std::string_view itemName);

/// The icon of an item or building recipe, made and registered as "ItemIcon" + name on first use; null for a name
/// without an icon.
std::shared_ptr<Sprite> ItemIconSprite(std::string_view itemName);

}  // namespace veloria
