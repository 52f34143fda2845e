// The survivor's bow and its arrows: the bow moves between her back and her hand, its string between rest and
// the drawing hand, shows the arrow on the string and the crosshair, and shoots arrows paid from the inventory
// (an ordinary arrow for every shot, plus a gold arrowhead for a gold shot). A shot arrow points along its flight,
// sticks into what it hits and is removed a while later.
#pragma once

#include "platform/audio/audio_system.h"
#include "platform/core/asset.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"

/// The bow's arrows, templates, poses and sounds.
struct BowSettings {
  /// Ordinary and gold arrows available, copied from the inventory every frame.
  float SilverArrowCount = 0;
  float GoldArrowCount = 0;
  /// Templates copied for a gold and an ordinary shot.
  veloria::TemplateRef GoldArrowTemplate, ArrowTemplate;
  /// The arrow lying on the string.
  veloria::Ref<veloria::SceneObject> arrowPos, arrowEquipParent;
  /// Force per metre of distance to the aim point.
  float arrowForce = 240;
  veloria::Ref<veloria::SceneObject> EquipPos, EquipParent, UnEquipPos, UnEquipParent;
  veloria::Ref<veloria::SceneObject> bowString, stringInitialPos, stringInitialParent, stringHandPullPos;
  veloria::ClipPtr pullStringAudio, releaseStringAudio, drawArrowAudio;
};

/// The survivor's bow.
class Bow : public veloria::Behaviour {
 public:
  BowSettings bowSettings;
  bool canPullString = false, canFireArrow = false;
  /// The object with the crosshair marker, found at scene start.
  veloria::Ref<veloria::SceneObject> crossHair;
  veloria::Ref<veloria::SceneObject> GoldArrowHead, ArrowHead, ArrowAvalable, ArrowSpawnPos;
  /// The arrow of the last shot.
  veloria::Ref<veloria::RigidBody> currentArrow;
  /// The sound source on the same object, found at scene start.
  veloria::Ref<veloria::AudioEmitter> bowAudio;

  /// The bow in her hand / on her back.
  void EquipBow();
  void UnEquipBow();
  /// The crosshair at a point, facing the camera / hidden.
  void ShowCrosshair(glm::vec3 crosshairPos);
  void RemoveCrosshair();
  /// The arrow on the string shown (with its sound) / hidden.
  void PickArrow();
  void DisableArrow();
  /// The string at the drawing hand / at rest.
  void PullString();
  void ReleaseString();
  void PullAudio();
  /// Shoots toward a point.
  void Fire(glm::vec3 hitPoint);

  void OnStart() override;
  void OnFrame() override;
};

/// A shot arrow.
class Arrow : public veloria::Behaviour {
 public:
  /// Stops pointing along the velocity (set when stuck).
  bool disableRotation = false;
  veloria::Ref<veloria::RigidBody> rb;
  veloria::Ref<veloria::BoxCollider> bx;
  /// Seconds it stays after sticking into scenery / into a creature.
  float ObjectDestroyTime = 10;
  float NPCDestroyTime = 1;
  veloria::Ref<veloria::AudioEmitter> arrowAudio;
  /// The short stuck-arrow model, shown on sticking.
  veloria::Ref<veloria::SceneObject> ArrowShort;

  /// Removes the arrow after `destroyTime` seconds.
  void OnDestroyArrow(float destroyTime);
  /// Removes an arrow still in flight long after its shot (one that met nothing).
  void OnLongFlight();

  void OnStart() override;
  void OnFrame() override;
  void OnContactBegin(veloria::Contact& contact) override;

 private:
  bool m_stuck = false;
};

/// Marks the crosshair object.
class CrossHair : public veloria::Behaviour {};
/// Marks the building placement marker.
class ArrowPlacement : public veloria::Behaviour {};
