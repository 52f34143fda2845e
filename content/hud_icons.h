// Procedural icons of the survival HUD: small pictures drawn in C++ into textures (a sword, a bow, a running
// figure, a camera, an open hand, a jump arrow, an aiming reticle, the four vitals, a coin) and the red vignette
// shown when the player is hurt. Button icons are white with a thin dark edge so they read on a translucent disc
// over any ground; the vital and coin icons are coloured. Every sprite is made once and registered as an asset
// ("HudIcon" plus the icon's name, "HudBloodVignette"), so scripts and records can name it; the same pixels come
// out on every run.
#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/sprite.h"

namespace veloria {

/// The pictures the HUD draws on its buttons and beside its bars.
enum class HudIcon { Sword, Bow, Runner, Camera, Hand, Jump, Target, Heart, Drumstick, Droplet, Moon, Coin };

/// Every icon, in declaration order (for tables and tests).
inline constexpr HudIcon kAllHudIcons[] = {HudIcon::Sword,   HudIcon::Bow,       HudIcon::Runner,  HudIcon::Camera,
                                           HudIcon::Hand,    HudIcon::Jump,      HudIcon::Target,  HudIcon::Heart,
                                           HudIcon::Drumstick, HudIcon::Droplet, HudIcon::Moon,    HudIcon::Coin};

/// The icon's name ("Sword", "Heart"...).
std::string_view HudIconName(HudIcon icon);
/// Width and height of an icon's texture, pixels.
inline constexpr int kHudIconSize = 64;

/// The icon's sprite, made and registered on first use (found in the asset table afterwards).
std::shared_ptr<Sprite> HudIconSprite(HudIcon icon);
/// The full-screen hurt vignette: clear in the middle, deepening to a dark blood red at the edges.
std::shared_ptr<Sprite> BloodVignetteSprite();

}  // namespace veloria
