// The survivor's animation: her clips (idle, walk, run and sprint cycles whose planted feet keep pace with the
// ground, a jump, five sword swings, axe and pickaxe swings, a pick-up, a death, a hit reaction, a carrying pose
// and the bow's draw, pull, hold, release, nock and lower) and the two controllers the game swaps between outside
// and inside bow-aim mode. Assets are made and registered on first use, for the humanoid skeleton.
//
// Both controllers declare the same parameters and share the layers "Base" (full body: "Locomotion", "JumpStart",
// "Airborne", "Land", "SwingA".."SwingE", "Axe", "Pickaxe", "Pickup", "Die") and "UpperBody" ("Empty", "Hold",
// "React"), so that swapping them keeps her locomotion going; the aim controller adds the layer "Bow" ("BowOff",
// "DrawArrow", "Aim", "Pull", "FullDraw", "Release", "Nock", "LowerBow") over the spine, head and arms.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/controller.h"

namespace veloria {

/// Horizontal speeds (m/s) at which the walk, run and sprint cycles keep their planted feet still.
constexpr float kSurvivorWalkSpeed = 1.7f;
constexpr float kSurvivorRunSpeed = 4.2f;
constexpr float kSurvivorSprintSpeed = 6.5f;

/// The controller outside aim mode, registered as the asset "LocomotionFemaleBow" (made on first use).
std::shared_ptr<AnimatorController> LocomotionFemaleBowController();
/// The controller while aiming the bow, registered as the asset "LocomotionFemaleBowAim".
std::shared_ptr<AnimatorController> LocomotionFemaleBowAimController();

/// The names of every clip the survivor's controllers play (each registered as an asset of that name).
std::vector<std::string> SurvivorClipNames();
/// One of the survivor's clips by name (made with the others on first use), or null.
std::shared_ptr<AnimationClip> SurvivorClip(const std::string& name);

}  // namespace veloria
