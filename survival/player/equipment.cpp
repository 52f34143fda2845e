// What the survivor holds: mounting the held model on the right attachment point, tool swings and the sword
// combo from the attack button, the axe's and pickaxe's hit frames working the resource in reach, the sword's
// own hit ray, and picking up the item in reach from the hand button.
#include "survival/player/equipment.h"

#include <climits>
#include <string>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui_system.h"
#include "survival/items/interactable.h"
#include "survival/items/inventory.h"
#include "survival/items/item_data.h"
#include "survival/items/resources.h"
#include "survival/player/vitals.h"

using namespace veloria;

namespace {

// An object by name at any depth under `root` (depth first, inactive ones included), or nullptr.
SceneObject* FindBelow(const SceneObject& root, std::string_view name) {
  // A child is tested before its own descendants and before its later siblings, so the first match
  // in that order wins when names repeat. The root itself is not tested. The pointer returned is
  // borrowed from the tree.
  for (const auto& child : root.Children()) {
    if (child->name == name) return child.get();
    if (SceneObject* found = FindBelow(*child, name)) return found;
  }
  return nullptr;
}

// An object by name under the survivor first, else anywhere in the world.
SceneObject* FindNamed(const SceneObject& survivor, std::string_view name) {
  // Looking under the survivor first keeps a same-named object elsewhere in the world from being
  // taken instead of her own.
  if (SceneObject* below = FindBelow(survivor, name)) return below;
  return survivor.GetWorld().FindIncludingInactive(name);
}

// Scales a model uniformly, when there is one.
void ScaleTo(const Ref<SceneObject>& object, float scale) {
  // A scale of 0 hides the model while its object stays active, so showing it again only takes
  // another scale.
  if (object) object->transform().localScale = glm::vec3(scale);
}

}  // namespace

// --- EquipToolSword ---

void EquipToolSword::OnCreate() {
  anim = GetComponent<Animator>();
  if (!anim) anim = Object().GetComponentInChildren<Animator>(true);
  cam = Camera::Main(GetWorld());
}

// Presses that arrive while an attack is running are dropped, not queued. With the default rate of
// 0.6, a press 0.4 seconds after the last one does nothing.
void EquipToolSword::OnAttackInput() {
  if (attacking) return;
  attacking = true;
  if (anim) anim->SetTrigger("Attack");
  // The string matches the name OnCanAttack is registered under below; keep the two the same, or
  // the flag is not cleared and the sword stays locked.
  Invoke("OnCanAttack", attackRate);
}

void EquipToolSword::OnCanAttack() { attacking = false; }

void EquipToolSword::OnHit() {
  if (!cam) return;
  World& world = GetWorld();
  // Stands in for the screen size when the world has no UI system, so the ray can still be built.
  glm::vec2 screen(1280, 720);
  if (UiSystem* ui = world.Services().ui) screen = ui->ScreenSize();
  // Whole pixels are used from here on, and the halving is an integer division: a height of 721
  // gives a centre at 360.
  const int width = static_cast<int>(screen.x), height = static_cast<int>(screen.y);
  const glm::vec2 centre(static_cast<float>(width / 2), static_cast<float>(height / 2));
  const Ray ray = ScreenPointToRay(*cam, centre, static_cast<float>(width), static_cast<float>(height));
  RaycastHit hit;
  if (!Raycast(world, ray, attackdistance, &hit, LayerMask::All())) return;
  SceneObject* target = hit.Object();
  if (!target) return;
  // The two effects are independent: with both flags set, one hit can gather from the target and
  // damage it as well.
  if (doesGatherresources)
    if (auto* node = target->GetComponent<ResourcesSurvival>()) node->Gather(hit.point, hit.normal);
  if (doesDealDamage)
    if (IDamagable* damagable = FindDamagable(*target)) damagable->TakePhysicDamage(damage);
}

// --- EquipManager ---

Ref<EquipManager> EquipManager::instance;

void EquipManager::OnCreate() {
  // The manager created last is the one that instance refers to.
  instance = this;
  inventory = GetComponent<Inventory>();
}

void EquipManager::OnStart() {
  SceneObject& survivor = Object();
  animator = GetComponent<Animator>();
  if (!animator) animator = survivor.GetComponentInChildren<Animator>(true);
  // A point that is not found leaves its reference empty, which EquipNewItem tolerates by not
  // moving the model there.
  EquipPickAxePos = FindNamed(survivor, "EquipPickAxePos");
  EquipAxePos = FindNamed(survivor, "EquipAxePos");
  EquipSwordPos = FindNamed(survivor, "EquipSwordPos");
  World& world = GetWorld();
  if (SceneObject* hand = world.FindIncludingInactive("Hand")) ButtonHand = hand->GetComponent<Button>();
  if (SceneObject* attack = world.FindIncludingInactive("AttackButton")) AttackButton = attack->GetComponent<Button>();
  // The listeners hold a reference instead of a bare this, and test it on each click, so a button
  // that outlives the manager calls nothing.
  Ref<EquipManager> self(this);
  if (ButtonHand)
    ButtonHand->onClick.AddListener([self] {
      if (self) self->TaskOnClickPickup();
    });
  if (AttackButton)
    AttackButton->onClick.AddListener([self] {
      if (self) self->TaskOnClickAttackButton();
    });
}

void EquipManager::OnFrame() {
  // UnEquipItem does not touch the bow and quiver; this check hides them on the next frame once
  // another item, or none, is held.
  if (!Held<EquipToolBow>()) {
    ScaleTo(WoodenBow, 0);
    ScaleTo(ArrowBox, 0);
  }
  if (Held<EquipToolSword>() && animator) {
    // A count of 1 needs no flag, because the first swing is started by the StartMalee trigger.
    // Flags are only raised here and stay up as the count grows, so a combo that reached 3 one
    // press at a time over separate frames has both isMaleeB and isMaleeC set until EndCombo
    // clears them.
    if (SwordCombo == 2) animator->SetBool("isMaleeB", true);
    else if (SwordCombo == 3) animator->SetBool("isMaleeC", true);
    else if (SwordCombo == 4) animator->SetBool("isMaleeD", true);
    else if (SwordCombo >= 5) animator->SetBool("isMaleeE", true);
  }
}

void EquipManager::EquipNewItem(std::shared_ptr<ItemDatabase> item) {
  // The old item goes first, so every early return below for a missing item or template leaves the
  // hand empty, not holding the previous tool.
  UnEquipItem();
  if (!item) {
    Log::Warning(Object().name + ": EquipNewItem without an item; nothing equipped", "survival");
    return;
  }
  World& world = GetWorld();
  SceneObject* parent = equipParent.Get();
  // Without a parent the model is created at the world origin, unrotated.
  const glm::vec3 position = parent ? parent->transform().Position() : glm::vec3(0);
  const glm::quat rotation = parent ? parent->transform().Rotation() : glm::quat(1, 0, 0, 0);
  SceneObject* model = item->equipTemplate.Instantiate(world, position, rotation, parent);
  if (!model) {
    Log::Warning(Object().name + ": item " + item->name + " has no equip template; nothing equipped", "survival");
    return;
  }
  // Stored before the component check, so that a model without an Equip component can still be
  // destroyed by the next UnEquipItem.
  m_heldModel = model;
  currentEquip = model->GetComponentInChildren<Equip>(true);
  if (!currentEquip) {
    Log::Warning(Object().name + ": the equip model of " + item->name + " carries no Equip component", "survival");
    return;
  }

  // Puts the whole model, not just the object carrying the component, exactly on the point: zero
  // offset, no rotation, and the scale chosen for the kind of tool.
  auto mount = [&](const Ref<SceneObject>& point, float scale) {
    if (!point) return;  // without its mount point the model stays where it was made
    Transform& t = model->transform();
    t.SetParent(&point->transform(), false);
    t.localPosition = glm::vec3(0);
    t.localRotation = glm::quat(1, 0, 0, 0);
    t.localScale = glm::vec3(scale);
  };
  // The kind of component decides the mount. The bow is not moved: it stays under equipParent and
  // the bow and quiver on her body are scaled up instead. Any other kind also stays where it was
  // created.
  if (Held<EquipToolPickaxe>()) {
    mount(EquipPickAxePos, 0.5f);
  } else if (Held<EquipToolAxe>()) {
    mount(EquipAxePos, 1.f);
  } else if (Held<EquipToolSword>()) {
    mount(EquipSwordPos, 0.5f);
  } else if (Held<EquipToolBow>()) {
    ScaleTo(WoodenBow, 0.8f);
    ScaleTo(ArrowBox, 0.8f);
  }
}

void EquipManager::UnEquipItem() {
  // The model's root is preferred, since destroying only the component's object could leave the
  // rest of the model behind. The second branch serves a currentEquip that was set without
  // EquipNewItem.
  if (m_heldModel) Destroy(m_heldModel.Get());
  else if (currentEquip) Destroy(&currentEquip->Object());
  // Clearing both references at once makes Held return null from here on, whenever the destruction
  // itself takes effect.
  m_heldModel = nullptr;
  currentEquip = nullptr;
}

void EquipManager::TaskOnClickAttackButton() { OnAttackInput(); }

// Only starts the animation and counts sword presses. The work of the axe and pickaxe is done
// later, by OnChop and OnPixAxe at the hit frame.
void EquipManager::OnAttackInput() {
  if (!currentEquip) return;
  if (Held<EquipToolPickaxe>()) {
    if (animator) animator->SetTrigger("pickaxe");
    isAttack = true;
  } else if (Held<EquipToolAxe>()) {
    if (animator) animator->SetTrigger("axe");
    isAttack = true;
  } else if (Held<EquipToolSword>()) {
    // Only the first press of a combo fires the trigger. Later presses just raise the count, which
    // OnFrame turns into flags and the OnEndMalee hooks read.
    if (SwordCombo == 0 && animator) animator->SetTrigger("StartMalee");
    isAttack = true;
    // The cap avoids signed overflow, which is undefined behaviour in C++.
    if (SwordCombo < INT_MAX) ++SwordCombo;
  }
}

void EquipManager::TaskOnClickPickup() {
  if (!CurrentItem) return;
  if (ButtonHand) {
    // The button is hidden and disabled before the pick-up runs, so a second click cannot repeat
    // it. With no item in reach the method has already returned and the button is untouched.
    ButtonHand->Object().transform().localScale = glm::vec3(0);
    ButtonHand->interactable = false;
  }
  OnPickup();
}

void EquipManager::OnPickup() {
  // Checked again because this method is also registered on its own and can be called without
  // going through the button.
  if (!CurrentItem) return;
  if (IInteractable* interactable = FindInteractable(*CurrentItem)) interactable->OnInteract();
  else Log::Warning(CurrentItem->name + " is in reach but cannot be picked up", "survival");
}

void EquipManager::OnFinishPickup() { isPickup = false; }

void EquipManager::EndCombo() {
  // The count is reset even without an animator, so the next press starts a new combo in either
  // case.
  SwordCombo = 0;
  if (!animator) return;
  // All four flags are cleared since a long combo leaves several of them set; one left up would
  // carry over into the next combo.
  for (const char* name : {"isMaleeB", "isMaleeC", "isMaleeD", "isMaleeE"}) animator->SetBool(name, false);
  animator->SetTrigger("EndMalee");
}

// Each hook from A to D ends the combo only when the count equals its own swing, meaning no
// further press came in. With three presses, the ends of A and B pass without effect and the end
// of C finishes the combo.
void EquipManager::OnEndMaleeA() {
  if (SwordCombo == 1) EndCombo();
}
void EquipManager::OnEndMaleeB() {
  if (SwordCombo == 2) EndCombo();
}
void EquipManager::OnEndMaleeC() {
  if (SwordCombo == 3) EndCombo();
}
void EquipManager::OnEndMaleeD() {
  if (SwordCombo == 4) EndCombo();
}
// The fifth swing is the last, so it ends the combo without looking at the count, which may be
// well above 5 after rapid presses.
void EquipManager::OnEndMaleeE() { EndCombo(); }

// Held tool and resource are both looked up at the hit frame, not at the press, so changing tools
// or losing the resource in mid-swing makes the hit do nothing. A resource that is not a fruit
// tree is ignored.
void EquipManager::OnChop() {
  auto* axe = Held<EquipToolAxe>();
  if (!axe || !CurrentResource) return;
  if (auto* tree = CurrentResource->GetComponent<ResourceFruitTree>()) tree->Gather(axe->ParticlePos);
}

// The counterpart of OnChop for stone: the pickaxe must still be in hand and the resource in reach
// must carry ResourceStone.
void EquipManager::OnPixAxe() {
  auto* pickaxe = Held<EquipToolPickaxe>();
  if (!pickaxe || !CurrentResource) return;
  if (auto* stone = CurrentResource->GetComponent<ResourceStone>()) stone->Gather(pickaxe->ParticlePos);
}

// --- Registration ---

VELORIA_REGISTER(Equip, Behaviour) {
  type.Op("OnAttackInput", &Equip::OnAttackInput);
  type.Op("OnAltAttackInput", &Equip::OnAltAttackInput);
}

VELORIA_REGISTER(EquipToolPickaxe, Equip) { type.Field("ParticlePos", &EquipToolPickaxe::ParticlePos); }

VELORIA_REGISTER(EquipToolAxe, Equip) { type.Field("ParticlePos", &EquipToolAxe::ParticlePos); }

VELORIA_REGISTER(EquipToolSword, Equip) {
  type.Field("attackRate", &EquipToolSword::attackRate);
  type.Field("attackdistance", &EquipToolSword::attackdistance);
  type.Field("attacking", &EquipToolSword::attacking);
  type.Field("doesDealDamage", &EquipToolSword::doesDealDamage);
  type.Field("damage", &EquipToolSword::damage);
  type.Field("doesGatherresources", &EquipToolSword::doesGatherresources);
  type.Field("anim", &EquipToolSword::anim);
  type.Field("cam", &EquipToolSword::cam);
  type.Op("OnAttackInput", &EquipToolSword::OnAttackInput);
  type.Op("OnCanAttack", &EquipToolSword::OnCanAttack);
  type.Op("OnHit", &EquipToolSword::OnHit);
}

VELORIA_REGISTER(EquipToolBow, Equip) {}

VELORIA_REGISTER(EquipToolArrow, Equip) {}

// The held model's root is not registered, so code that sets currentEquip by name leaves it alone;
// UnEquipItem's fallback covers that case.
VELORIA_REGISTER(EquipManager, Behaviour) {
  type.Field("CurrentResource", &EquipManager::CurrentResource);
  type.Field("CurrentItem", &EquipManager::CurrentItem);
  type.Field("CurrentCampfire", &EquipManager::CurrentCampfire);
  type.Field("CurrentBed", &EquipManager::CurrentBed);
  type.Field("WoodenBow", &EquipManager::WoodenBow);
  type.Field("ArrowBox", &EquipManager::ArrowBox);
  type.Field("animator", &EquipManager::animator);
  type.Field("currentEquip", &EquipManager::currentEquip);
  type.Field("equipParent", &EquipManager::equipParent);
  type.Field("EquipPickAxePos", &EquipManager::EquipPickAxePos);
  type.Field("EquipAxePos", &EquipManager::EquipAxePos);
  type.Field("EquipSwordPos", &EquipManager::EquipSwordPos);
  type.Field("inventory", &EquipManager::inventory);
  type.Field("ButtonHand", &EquipManager::ButtonHand);
  type.Field("AttackButton", &EquipManager::AttackButton);
  type.Field("isAttack", &EquipManager::isAttack);
  type.Field("isPickup", &EquipManager::isPickup);
  type.Field("isMaleeA", &EquipManager::isMaleeA);
  type.Field("isMaleeB", &EquipManager::isMaleeB);
  type.Field("isMaleeC", &EquipManager::isMaleeC);
  type.Field("isMaleeD", &EquipManager::isMaleeD);
  type.Field("isMaleeE", &EquipManager::isMaleeE);
  type.Field("SwordCombo", &EquipManager::SwordCombo);
  type.Op("EquipNewItem", &EquipManager::EquipNewItem);
  type.Op("UnEquipItem", &EquipManager::UnEquipItem);
  type.Op("TaskOnClickAttackButton", &EquipManager::TaskOnClickAttackButton);
  type.Op("OnAttackInput", &EquipManager::OnAttackInput);
  type.Op("TaskOnClickPickup", &EquipManager::TaskOnClickPickup);
  type.Op("OnPickup", &EquipManager::OnPickup);
  type.Op("OnFinishPickup", &EquipManager::OnFinishPickup);
  type.Op("OnEndMaleeA", &EquipManager::OnEndMaleeA);
  type.Op("OnEndMaleeB", &EquipManager::OnEndMaleeB);
  type.Op("OnEndMaleeC", &EquipManager::OnEndMaleeC);
  type.Op("OnEndMaleeD", &EquipManager::OnEndMaleeD);
  type.Op("OnEndMaleeE", &EquipManager::OnEndMaleeE);
  type.Op("OnChop", &EquipManager::OnChop);
  type.Op("OnPixAxe", &EquipManager::OnPixAxe);
}
