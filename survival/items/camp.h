// The survivor's camp: a campfire that is lit and put out, flickers while it burns, hides its light and flames
// when she is far away and hurts what stands in its flames; a bed that lets her sleep through the night hours;
// and a tent that settles under physics and is then fixed in place.
#pragma once

#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/object.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/lighting.h"
#include "platform/ui/widgets.h"
#include "survival/items/buildings.h"
#include "survival/items/interactable.h"

/// A campfire that can be lit and put out.
class Campfire : public Buildings, public IInteractable {
 public:
  /// The survivor's reach volume is inside the campfire's trigger volume.
  bool isInteract = false;
  /// The flames effect and the fire's light.
  veloria::Ref<veloria::SceneObject> particle;
  veloria::Ref<veloria::SceneObject> light;
  /// Damage dealt in each damage pass to each damageable in the flames.
  int damage = 5;
  /// Game seconds between two damage passes.
  float damagerate = 1;
  /// Both the object tagged "Player"; `player` is the one measured against.
  veloria::Ref<veloria::SceneObject> Player, player;
  /// The survivor's animator.
  veloria::Ref<veloria::Animator> animator;
  /// The on-screen campfire button (the object "CampFireButton").
  veloria::Ref<veloria::Button> CampFireButton;
  /// The shared prompt label.
  veloria::Ref<veloria::Label> prompttext;
  /// Beyond this distance a burning fire shows neither light nor flames.
  float cullingDistance = 40;
  /// Radius of the flames around the flames effect (or the campfire): what stands in it is hurt while it burns.
  float damageRadius = 0.6f;

  /// "Turn Off" while burning, else "Turn On".
  std::string GetInteractPrompt() override;
  /// Lights or puts out the fire.
  void OnInteract() override;
  /// The campfire button: the campfire the survivor stands at is lit or put out.
  void TaskOnClickCampFireButton();

  /// Whether the fire burns.
  bool IsOn() const { return isOn; }
  /// The light's local position when the scene started.
  glm::vec3 LightStartPosition() const { return lightstartPosition; }
  /// The last measured distance to the player.
  float PlayerDistance() const { return playerDistance; }
  /// The damageables found in the flames at the last damage pass.
  const std::vector<veloria::Ref<veloria::Component>>& ThingsToDoDamage() const { return thingsToDoDamage; }
  /// One damage pass: when burning, finds what stands in the flames and hurts each once.
  void DamagePass();

  void OnEnable() override;
  void OnStart() override;
  void OnFrame() override;
  void OnTriggerEnter(veloria::Collider& other) override;
  void OnTriggerExit(veloria::Collider& other) override;

 private:
  veloria::Routine DamageRoutine();
  void FillThingsToDoDamage();
  void ShowLightAndFlames(bool shown);
  /// Becomes the equipment manager's campfire and shows the button and the prompt.
  void TakeReach();
  bool isOn = false;
  glm::vec3 lightstartPosition{0};
  std::vector<veloria::Ref<veloria::Component>> thingsToDoDamage;
  float playerDistance = 0;
  veloria::RoutineHandle m_damageRoutine;
};

/// A bed to sleep in through the night hours.
class Bed : public Buildings, public IInteractable {
 public:
  /// The clock value after sleeping, a fraction of a day.
  float wakupTime = 0.3f;
  /// The sleeping hours: from startSleepTime through midnight to endSleepTime.
  float startSleepTime = 0.8f;
  float endSleepTime = 0.2f;
  /// How much the sleep need drops on sleeping.
  float sleepToGive = 50;
  /// The fade overlay with its legacy animation and the clip "sleep_anim" (the scene's raw image when not set).
  veloria::Ref<veloria::RawImage> FadeScreen2;
  /// The object tagged "Player".
  veloria::Ref<veloria::SceneObject> Player;
  /// The survivor's animator.
  veloria::Ref<veloria::Animator> animator;
  /// The on-screen sleep button (the object "SleepButton").
  veloria::Ref<veloria::Button> SleepButton;
  /// The shared prompt label.
  veloria::Ref<veloria::Label> prompttext;
  /// The sky restarted on waking (the scene's sky when not set).
  veloria::Ref<veloria::SkyRenderer> sky;

  /// "Sleep" within the sleeping hours, else "It's too early to sleep".
  std::string GetInteractPrompt() override;
  /// Nothing: sleeping goes through the sleep button.
  void OnInteract() override;
  /// The sleep button: the bed the survivor stands at puts her to sleep until the wake-up time.
  void TaskOnClickSleepButton();
  /// Whether the survivor stands at this bed.
  bool IsInReach() const { return m_inReach; }

  void OnStart() override;
  void OnTriggerEnter(veloria::Collider& other) override;
  void OnTriggerExit(veloria::Collider& other) override;

 private:
  /// Whether the clock is within the sleeping hours.
  bool CanSleep() const;
  /// Becomes the equipment manager's bed and shows the button (when sleeping is allowed) and the prompt.
  void TakeReach();
  bool m_inReach = false;
};

/// A tent that settles under physics for a few seconds and is then fixed in place.
class Tent : public veloria::Behaviour {
 public:
  /// Game seconds it may move before it is fixed.
  static constexpr double kSettleSeconds = 3;
  /// The physics body on the tent's own object, found when the scene starts.
  veloria::Ref<veloria::RigidBody> rb;

  void OnStart() override;

 private:
  veloria::Routine Settle();
};
