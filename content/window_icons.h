// Procedural icons of Brakmoor's item windows and camp controls: a bag (inventory), a hammer (crafting), a campfire,
// a bed under a crescent moon (sleep), a house (building), a close cross, and two coloured badges, a blue crystal
// (the crystal counter) and a gold arrowhead (gold arrows chosen). They are drawn like the HUD's own icons (white
// with a thin dark edge for buttons, shaded colour for badges), made once and registered as assets ("WindowIcon"
// plus the icon's name); the same pixels come out on every run.
#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/sprite.h"

namespace veloria {

/// The pictures of the item windows and the camp controls.
enum class WindowIcon { Bag, Hammer, Fire, Bed, House, Close, Crystal, ArrowHead };

/// Every icon, in declaration order (for tables and tests).
inline constexpr WindowIcon kAllWindowIcons[] = {WindowIcon::Bag,   WindowIcon::Hammer,  WindowIcon::Fire,
                                                 WindowIcon::Bed,   WindowIcon::House,   WindowIcon::Close,
                                                 WindowIcon::Crystal, WindowIcon::ArrowHead};

/// The icon's name ("Bag", "Crystal"...).
std::string_view WindowIconName(WindowIcon icon);
/// Width and height of an icon's texture, pixels.
inline constexpr int kWindowIconSize = 64;

/// The icon's sprite, made and registered on first use (found in the asset table afterwards).
std::shared_ptr<Sprite> WindowIconSprite(WindowIcon icon);

}  // namespace veloria
