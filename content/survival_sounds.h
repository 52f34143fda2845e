// The survival scene's procedural sound clips: footsteps on grass, sword swings, the bow's draw, creak and twang,
// arrow and weapon impacts and the survivor's hurt sound. Every clip is synthesised from seeded noise and simple
// oscillators and filters, so the same name always gives the same samples.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/clip.h"

namespace veloria {

/// Sample rate of the survival clips.
constexpr int kSurvivalClipRate = 22050;

/// The clip of a name: "footstep_grass" (and "footstep_grass_2" .. "footstep_grass_4"), "sword_swing_a" ..
/// "sword_swing_e", "bow_draw_arrow", "bow_pull_string", "bow_release", "arrow_impact", "orc_weapon_hit",
/// "player_hurt"; null for any other name. Mono, peaks below 1, identical on every call.
ClipPtr MakeSurvivalClip(const std::string& name);

/// Every name MakeSurvivalClip knows.
const std::vector<std::string>& SurvivalClipNames();

}  // namespace veloria
