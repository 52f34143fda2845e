// Acting on things in the world: the interaction manager that looks through the middle of the screen, shows the
// prompt of what it sees and acts on it at the interact input; the item object that lies in the world and goes
// into the inventory when picked up (by look or by the on-screen hand button); the player trigger that collects
// crystals; and the markers of crystals and of the shared prompt label.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/object.h"
#include "platform/physics/layers.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"
#include "survival/items/interactable.h"
#include "survival/items/item_data.h"

class PlayerNeeds;

/// Marks the shared prompt label: the label on the object that carries this marker.
class PromptText : public veloria::Behaviour {
 public:
  /// The label on the first object of the world that carries the marker (inactive ones included), or nullptr.
  static veloria::Label* FindLabel(const veloria::World& world);
};

/// Marks a crystal; number 0 is a blue crystal that can be collected.
class CrystalData : public veloria::Behaviour {
 public:
  /// 0 marks a collectable blue crystal.
  int CrystalNumber = 0;
};

/// Looks through the middle of the screen and acts on the interactable it sees.
class InteractionManager : public veloria::Behaviour {
 public:
  /// Least game seconds between two looks.
  float checkRate = 0.05f;
  /// Reach of the look.
  float maxCheckDistance = 4;
  /// The layers the look can hit.
  veloria::LayerMask layerMask = veloria::Layers::DefaultRaycastLayers();
  /// The prompt label (found through the PromptText marker when not set).
  veloria::Ref<veloria::Label> prompttext;
  /// The input button whose press is the interact input (e and the controller's x by default).
  std::string interactButton = "Interact";

  /// Acts on what is looked at (the interact input).
  void OnInteractInput();
  /// Acts on what is looked at (the on-screen interact control).
  void OnInteractInputCF();

  /// Game seconds of the last look.
  float LastCheckTime() const { return lastCheckTime; }
  /// The object looked at now, or none.
  veloria::Ref<veloria::SceneObject> CurrentInteractObject() const { return currentInteractObject; }
  /// The camera the look goes through.
  veloria::Ref<veloria::Camera> Cam() const { return cam; }

  void OnStart() override;
  void OnFrame() override;

 private:
  void Look();
  void Interact();
  void Clear();
  float lastCheckTime = 0;
  veloria::Ref<veloria::SceneObject> currentInteractObject;
  /// The component that implements the interaction on currentInteractObject.
  veloria::Ref<veloria::Component> currentInteractable;
  veloria::Ref<veloria::Camera> cam;
  /// Something was looked at and has not been cleared since (it may have left the world).
  bool m_hasCurrent = false;
};

/// A pick-up lying in the world.
class ItemObject : public veloria::Behaviour, public IInteractable {
 public:
  /// The survivor's reach volume is inside this object's trigger volume.
  bool isInteract = false;
  /// The object is a tent.
  bool isTent = false;
  /// The object is a campfire.
  bool isCampFire = false;
  /// The kind it gives.
  std::shared_ptr<ItemDatabase> item;
  /// The on-screen hand button (the object "Hand"), found when the scene starts.
  veloria::Ref<veloria::Button> ButtonHand;
  /// The shared prompt label, found when the scene starts.
  veloria::Ref<veloria::Label> prompttext;

  /// "Pick Up " and the item's name.
  std::string GetInteractPrompt() override;
  /// One unit into the inventory; the object leaves the world.
  void OnInteract() override;
  /// Whether standing at it makes it the equipment manager's current item.
  bool OffersPickup() const { return item != nullptr && !(isCampFire && !isTent); }
  /// Whether standing at it shows the hand button.
  bool ShowsHandButton() const { return item != nullptr && !isTent && !isCampFire; }

  void OnStart() override;
  void OnTriggerEnter(veloria::Collider& other) override;
  void OnTriggerExit(veloria::Collider& other) override;
  void OnDestroy() override;

 private:
  /// Finds the prompt label and the hand button when they are not set.
  void FindControls();
};

/// Collects the crystals the survivor walks into.
class PlayerTrigger : public veloria::Behaviour {
 public:
  /// The store key of the crystals collected over all visits.
  static constexpr const char* kSaveKey = "BlueCrystalSaved";

  /// The crystal last met.
  veloria::Ref<CrystalData> crystalData;
  /// The survivor's animator, found on the same object.
  veloria::Ref<veloria::Animator> animator;
  /// Crystals collected, as shown.
  int BlueCrystal = 0;
  /// Shows BlueCrystal.
  veloria::Ref<veloria::Label> BlueCrystalStatusText;
  /// The on-screen hand button.
  veloria::Ref<veloria::Button> ButtonHand;
  /// The crystal last met, as an object.
  veloria::Ref<veloria::SceneObject> Crystal;
  /// The survivor's vitals on the same object.
  veloria::Ref<PlayerNeeds> playerNeeds;

  /// The hand button: collects the remembered blue crystal.
  void TaskOnClickPickup();
  /// Whether a crystal that shows the hand button is in reach now.
  bool HasCrystalInReach() const;

  void OnStart() override;
  void OnTriggerEnter(veloria::Collider& other) override;
  void OnTriggerExit(veloria::Collider& other) override;
  void OnDestroy() override;

 private:
  /// The stored count, or 0 with a log line when the stored value cannot be read as a count; `plain` tells
  /// whether the value was absent or a plain count; `quiet` leaves the log line out.
  int ReadSavedCount(bool* plain = nullptr, bool quiet = false);
  /// Overlaps between the remembered crystal and the survivor's colliders.
  int m_crystalOverlaps = 0;
};

/// Shows (scale 1, takes clicks) or hides (scale 0, no clicks) an on-screen button.
void SetButtonShown(veloria::Button* button, bool shown);
/// Shows a prompt label with a text (activates its object).
void ShowPrompt(veloria::Label* label, const std::string& text);
/// Hides a prompt label (deactivates its object).
void HidePrompt(veloria::Label* label);
/// Whether the survivor stands at something the hand button picks up: an item object other than `leaving`, or a
/// collectable crystal.
bool HandTargetInReach(const veloria::World& world, const veloria::Component* leaving);
