// Mireth in her room: the clips she plays as the companion ("MirethRoomIdle", "MirethListening", "MirethTalking")
// on the humanoid rig she shares with the survivor, the controller that switches them by the conversation's bools
// "Listening" and "Talking", and the one-call hook-ups of her animator and her face.
//
// The controller "MirethRoom" has one layer, "Base", with the states "Idle" (the default), "Listening" and
// "Talking"; "Listening" wins over "Talking" when both are set (she hears the player out before she answers), and
// each change cross-fades over a third of a second.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/anim/controller.h"

namespace veloria {

struct SurvivorModel;

/// Seconds every change between her room states cross-fades over.
constexpr float kMirethRoomFade = 0.3f;

/// The room controller, registered as the asset "MirethRoom" (made on first use).
std::shared_ptr<AnimatorController> MirethRoomController();
/// One of her room clips by name (made on first use), or null.
std::shared_ptr<AnimationClip> MirethRoomClip(const std::string& name);
/// The names of her room clips.
std::vector<std::string> MirethRoomClipNames();

/// Adds an animator playing the room controller to `mireth` (the survivor model's root or an object above it; its
/// bones are found by name under it) and returns it, for the conversation manager's `animator` field.
Animator& AttachMirethRoomAnimator(SceneObject& mireth);
/// Gives `avatar` (the object the lip-sync sits on) a blend-shape proxy aimed at the model's body, adding the proxy
/// when the object has none, and returns it; the lip-sync's weights then move her face.
BlendShapeProxy& AttachMirethFace(SceneObject& avatar, const SurvivorModel& model);

}  // namespace veloria
