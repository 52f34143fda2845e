// Mireth's room in 3D, where the companion scenes show her: a cosy low-poly bedroom (plank floor, rose walls over
// a wooden wainscot, beams, a window onto the night sky with the moon and stars, curtains, a bed, a desk, a
// dresser, shelves of books, plants, a rug, lamps, a paper lantern and fairy lights) lit by warm point lights; its
// floor is a static collider that the room's navigation mesh is baked from. Also Mireth herself for those scenes
// (the survivor's humanoid in the stored outfit, with the companion's face components and her animator), the
// marker she follows and the pointer that moves it.
//
// Frames: the room's floor is y = 0; she stands at the origin facing -Z, toward the cameras; the back wall with
// the window is at +Z and the viewer's right is +X.
#pragma once

#include <glm/glm.hpp>

#include <vector>

#include "content/survivor_model.h"
#include "platform/anim/animator.h"
#include "platform/core/object.h"
#include "platform/render/lighting.h"

namespace veloria {

class World;
class KeyValueStore;

/// The objects of the room that the scenes and tests reach.
struct MirethRoom {
  /// "MirethRoom": the parent of every piece of the room.
  Ref<SceneObject> root;
  /// "RoomFloor": the floor's static collider (top at y = 0), what a click moves the follow target on.
  Ref<SceneObject> floor;
  /// "RoomNavigation": the navigation surface baked over the floor.
  Ref<SceneObject> navigation;
  /// The warm lamps, the lantern, the fairy lights and the moonlight.
  std::vector<Ref<Light>> lights;
};

/// Layer of Mireth's own colliders, left out of the room's navigation mesh.
constexpr int kMirethLayer = 8;

/// Builds the room under a new root object "MirethRoom", its lights, its render settings and, when `navigation`
/// is set, the navigation surface over its floor.
MirethRoom BuildMirethRoom(World& world, bool navigation = true);

/// The outfit the store holds under "selectClothes" (0..20); 0 when it is absent, and 0 with a warning when it
/// is not an integer of that range (the stored value is left as it is).
int StoredOutfit(KeyValueStore* store);

/// Mireth as the companion scenes show her.
struct Mireth3D {
  /// "Mireth": her root, carrying the blend-shape proxy, the lip-sync, the blinker and the animator.
  Ref<SceneObject> object;
  /// Her rig, body and outfits.
  SurvivorModel model;
  /// Her animator: "Idle", "Listening", "Talking" (bools of those names) and "Walk" (triggers "walk" and "idle").
  Ref<Animator> animator;
  /// The outfit she wears (0..20).
  int outfit = 0;
};

/// Builds Mireth at a point of the floor, turned by `yaw` degrees, in the stored outfit, with the companion's face
/// components (BlendShapeProxy, TalkWithLipSync with Fun at `fun`, MirethBlinker) and her animator.
Mireth3D BuildMireth3D(World& world, const glm::vec3& position, float yaw, float fun = 0.5f);

/// The animator states Mireth plays in the companion scenes, on an animator without a controller asset.
void AddMirethStates(Animator& animator);

/// "StarMobile": a little mobile of a moon and stars hanging before the window, turned about the vertical by a
/// RotateAnim (its forward axis points up).
SceneObject& BuildStarMobile(World& world, SceneObject& parent);

/// "FollowTarget": a pink and gold ring on the floor that Mireth follows, at a point of the floor.
SceneObject& BuildFollowTarget(World& world, const glm::vec3& position);

/// Moves the follow target to the point of the room's floor under a click that lands on no control.
class FollowTargetPointer : public Behaviour {
 public:
  /// The marker to move.
  Ref<SceneObject> target;
  /// The floor's collider object clicks must land on.
  Ref<SceneObject> floor;

  /// Moves the target to the floor point seen at a window pixel (origin bottom left) through the main camera;
  /// false when that ray does not meet the floor on the navigation mesh.
  bool MoveTo(glm::vec2 pixel);

  void OnFrame() override;
};

}  // namespace veloria
