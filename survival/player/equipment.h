// What the survivor holds: the held-item components (pickaxe, axe, sword, bow, arrow, and the building kit's own),
// and the equipment manager that mounts the held model in her hand, turns attack presses into tool swings or a
// sword combo of up to five swings, works the resource in reach at the swings' hit frames, and picks up the item
// in reach from the hand button.
#pragma once

#include <memory>

#include "platform/anim/animator.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"

class ItemDatabase;
class Inventory;

/// Base of every component that marks a holdable item's model.
class Equip : public veloria::Behaviour {
 public:
  /// The main action of the held item.
  virtual void OnAttackInput() {}
  /// The second action of the held item.
  virtual void OnAltAttackInput() {}
};

/// A pickaxe.
class EquipToolPickaxe : public Equip {
 public:
  /// Where mining effects appear.
  veloria::Ref<veloria::SceneObject> ParticlePos;
};

/// An axe.
class EquipToolAxe : public Equip {
 public:
  /// Where chopping effects appear.
  veloria::Ref<veloria::SceneObject> ParticlePos;
};

/// A sword with its own attack rate and hit ray.
class EquipToolSword : public Equip {
 public:
  /// Seconds between its own attacks.
  float attackRate = 0.6f;
  /// Reach of its hit ray.
  float attackdistance = 2.5f;
  bool attacking = false;
  bool doesDealDamage = true;
  int damage = 10;
  bool doesGatherresources = false;
  /// The sword model's own animator and the main camera, found on creation.
  veloria::Ref<veloria::Animator> anim;
  veloria::Ref<veloria::Camera> cam;

  void OnAttackInput() override;
  /// Allows the next attack.
  void OnCanAttack();
  /// Animation hook: the hit ray through the middle of the screen.
  void OnHit();

  void OnCreate() override;
};

/// Marks the bow.
class EquipToolBow : public Equip {};
/// Marks an arrow.
class EquipToolArrow : public Equip {};

/// The one item in the survivor's hand, her swings and her pick-ups.
class EquipManager : public veloria::Behaviour {
 public:
  /// The one in the scene.
  static veloria::Ref<EquipManager> instance;

  /// The resource, world item, campfire and bed in reach.
  veloria::Ref<veloria::SceneObject> CurrentResource, CurrentItem, CurrentCampfire, CurrentBed;
  /// Bow and quiver models on her body, shown only while the bow is held.
  veloria::Ref<veloria::SceneObject> WoodenBow, ArrowBox;
  veloria::Ref<veloria::Animator> animator;
  veloria::Ref<Equip> currentEquip;
  /// Where a newly equipped model is created.
  veloria::Ref<veloria::SceneObject> equipParent;
  /// Mount points, found by name at scene start.
  veloria::Ref<veloria::SceneObject> EquipPickAxePos, EquipAxePos, EquipSwordPos;
  veloria::Ref<Inventory> inventory;
  veloria::Ref<veloria::Button> ButtonHand, AttackButton;
  bool isAttack = false;
  bool isPickup = false;
  bool isMaleeA = false, isMaleeB = false, isMaleeC = false, isMaleeD = false, isMaleeE = false;
  /// Sword presses in the running combo; 0 when none runs.
  int SwordCombo = 0;

  /// Puts the held item away and takes the item's equip model in hand.
  void EquipNewItem(std::shared_ptr<ItemDatabase> item);
  /// Destroys the held model.
  void UnEquipItem();
  void TaskOnClickAttackButton();
  /// A swing of the held tool, or the next swing of the sword combo.
  void OnAttackInput();
  void TaskOnClickPickup();
  /// Picks up the item in reach.
  void OnPickup();
  /// Animation hooks.
  void OnFinishPickup();
  void OnEndMaleeA();
  void OnEndMaleeB();
  void OnEndMaleeC();
  void OnEndMaleeD();
  void OnEndMaleeE();
  void OnChop();
  void OnPixAxe();

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;

 private:
  void EndCombo();
  /// The held component, when it is of kind T.
  template <class T>
  T* Held() const {
    return dynamic_cast<T*>(currentEquip.Get());
  }
  /// The whole model made by the last EquipNewItem (the held component may sit on one of its children).
  veloria::Ref<veloria::SceneObject> m_heldModel;
};
