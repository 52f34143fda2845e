// Looking at and picking up things: the interaction manager casts a ray through the middle of the screen a few
// times a second and shows "<b>[E]</b>" with the prompt of what it sees; item objects become the equipment
// manager's item in reach when the survivor's reach volume enters them and go into the inventory when used; the
// player trigger heals at health crystals and collects blue crystals into a count kept across visits. The hand
// button stays shown while anything it picks up is still in reach.
#include "survival/items/interaction.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/physics/physics.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/ui_system.h"
#include "survival/items/inventory.h"
#include "survival/player/equipment.h"
#include "survival/player/vitals.h"

using namespace veloria;

namespace {

constexpr const char* kTag = "survival";
// What the heal of a health crystal gives.
constexpr float kHealthCrystalHeal = 10;

bool IsReachVolume(const Collider& other) { return other.Object().tag == "ItemTrigger"; }

// The item objects the survivor's reach is inside now, and the crystal triggers, kept as they change so that
// leaving one item never searches the whole world (a Ref reads false once its object is gone).
std::vector<Ref<ItemObject>>& ItemsInReach() {
  static std::vector<Ref<ItemObject>> items;
  return items;
}
std::vector<Ref<PlayerTrigger>>& CrystalTriggers() {
  static std::vector<Ref<PlayerTrigger>> triggers;
  return triggers;
}
template <class T>
void Forget(std::vector<Ref<T>>& list, const T* gone) {
  std::erase_if(list, [gone](const Ref<T>& r) { return !r || r.Get() == gone; });
}

// The first other item object in reach that would be the equipment manager's current item.
ItemObject* NextItemInReach(const World& world, const ItemObject* leaving) {
  for (const Ref<ItemObject>& ref : ItemsInReach()) {
    ItemObject* item = ref.Get();
    if (item && item != leaving && &item->GetWorld() == &world && item->isInteract && item->OffersPickup() &&
        !item->Object().IsBeingDestroyed())
      return item;
  }
  return nullptr;
}

// A stored value as text for log lines.
std::string StoredText(const KeyValueStore& store, const char* key) {
  switch (store.KindOf(key)) {
    case StoreKind::Int: return std::to_string(store.GetInt(key));
    case StoreKind::Float: return FormatNumber(store.GetFloat(key));
    case StoreKind::String: return "\"" + store.GetString(key) + "\"";
    case StoreKind::None: break;
  }
  return "none";
}

}  // namespace

// --- Shared helpers ---

void SetButtonShown(Button* button, bool shown) {
  if (!button) return;
  button->Object().transform().localScale = glm::vec3(shown ? 1.f : 0.f);
  button->interactable = shown;
}

void ShowPrompt(Label* label, const std::string& text) {
  if (!label) return;
  label->text = text;
  label->Object().SetActive(true);
}

void HidePrompt(Label* label) {
  if (label) label->Object().SetActive(false);
}

bool HandTargetInReach(const World& world, const Component* leaving) {
  for (const Ref<ItemObject>& ref : ItemsInReach()) {
    ItemObject* item = ref.Get();
    if (item && item != leaving && &item->GetWorld() == &world && item->isInteract && item->ShowsHandButton() &&
        !item->Object().IsBeingDestroyed())
      return true;
  }
  for (const Ref<PlayerTrigger>& ref : CrystalTriggers()) {
    PlayerTrigger* trigger = ref.Get();
    if (trigger && trigger != leaving && &trigger->GetWorld() == &world && trigger->HasCrystalInReach()) return true;
  }
  return false;
}

Label* PromptText::FindLabel(const World& world) {
  PromptText* marker = world.FindComponent<PromptText>(true);
  return marker ? marker->GetComponent<Label>() : nullptr;
}

// --- InteractionManager ---

void InteractionManager::OnStart() {
  cam = Camera::Main(GetWorld());
  if (!prompttext) prompttext = PromptText::FindLabel(GetWorld());
}

void InteractionManager::OnFrame() {
  World& world = GetWorld();
  const float now = static_cast<float>(world.clock().time);
  if (now - lastCheckTime > checkRate) {
    lastCheckTime = now;
    Look();
  }
  if (!interactButton.empty() && world.input().HasButton(interactButton) && world.input().GetButtonDown(interactButton))
    OnInteractInput();
}

void InteractionManager::Look() {
  World& world = GetWorld();
  if (!cam) cam = Camera::Main(world);
  Camera* camera = cam.Get();
  if (!camera) return;
  glm::vec2 screen(1280, 720);
  if (UiSystem* ui = world.Services().ui) screen = ui->ScreenSize();
  const int width = static_cast<int>(screen.x), height = static_cast<int>(screen.y);
  const glm::vec2 centre(static_cast<float>(width / 2), static_cast<float>(height / 2));
  const Ray ray = ScreenPointToRay(*camera, centre, static_cast<float>(width), static_cast<float>(height));
  RaycastHit hit;
  SceneObject* seen = Raycast(world, ray, maxCheckDistance, &hit, layerMask) ? hit.Object() : nullptr;
  // Something picked up this frame still waits for the flush; it is no longer there to look at.
  if (!seen || seen->IsBeingDestroyed()) {
    Clear();
    return;
  }
  if (currentInteractObject.Get() == seen) return;
  IInteractable* interactable = FindInteractable(*seen);
  if (!interactable) {
    Clear();
    return;
  }
  currentInteractObject = seen;
  currentInteractable = dynamic_cast<Component*>(interactable);
  m_hasCurrent = true;
  ShowPrompt(prompttext.Get(), "<b>[E]</b> " + interactable->GetInteractPrompt());
}

void InteractionManager::Interact() {
  Component* component = currentInteractable.Get();
  if (!component) {
    // What was looked at has left the world since the last look: its prompt goes with it.
    Clear();
    return;
  }
  auto* interactable = dynamic_cast<IInteractable*>(component);
  if (interactable && !component->Object().IsBeingDestroyed()) interactable->OnInteract();
  Clear();
}

void InteractionManager::Clear() {
  // Only a prompt this look showed is taken down: the campfire's and the bed's own prompts stay while nothing is
  // looked at.
  if (m_hasCurrent) HidePrompt(prompttext.Get());
  currentInteractObject = nullptr;
  currentInteractable = nullptr;
  m_hasCurrent = false;
}

void InteractionManager::OnInteractInput() { Interact(); }

void InteractionManager::OnInteractInputCF() { Interact(); }

// --- ItemObject ---

void ItemObject::FindControls() {
  World& world = GetWorld();
  if (!prompttext) prompttext = PromptText::FindLabel(world);
  if (!ButtonHand)
    if (SceneObject* hand = world.FindIncludingInactive("Hand")) ButtonHand = hand->GetComponent<Button>();
}

void ItemObject::OnStart() {
  FindControls();
  if (!item) Log::Warning(Object().name + ": an item object without an item; it cannot be picked up", kTag);
}

std::string ItemObject::GetInteractPrompt() { return item ? "Pick Up " + item->displayName : "Pick Up"; }

void ItemObject::OnInteract() {
  // A second use in the same frame (the hand button and the interact input) finds it already on its way out.
  if (Object().IsBeingDestroyed()) return;
  if (!item) {
    Log::Warning(Object().name + ": an item object without an item; nothing is picked up", kTag);
    return;
  }
  if (Inventory::instance) Inventory::instance->AddItem(item, 1);
  else Log::Warning(Object().name + ": no inventory in the scene; " + item->displayName + " is not kept", kTag);
  HidePrompt(prompttext.Get());
  // Gold shows an interstitial; when none is loaded yet, one is requested for the next time.
  if (item->type == ItemType::Gold)
    if (AdService* ads = GetWorld().Services().ads)
      if (!ads->ShowInterstitial()) ads->RequestInterstitial();
  Destroy(&Object());
}

void ItemObject::OnTriggerEnter(Collider& other) {
  if (!IsReachVolume(other) || Object().IsBeingDestroyed()) return;
  // An item dropped this frame meets her reach before its scene start: it finds its controls now.
  FindControls();
  isInteract = true;
  Forget(ItemsInReach(), this);
  ItemsInReach().emplace_back(*this);
  EquipManager* equip = EquipManager::instance.Get();
  if (isCampFire && !isTent) {
    if (equip) equip->CurrentCampfire = Object();
    return;
  }
  if (!item) return;
  if (equip) equip->CurrentItem = Object();
  if (ShowsHandButton()) SetButtonShown(ButtonHand.Get(), true);
}

void ItemObject::OnTriggerExit(Collider& other) {
  if (!IsReachVolume(other)) return;
  isInteract = false;
  Forget(ItemsInReach(), this);
  World& world = GetWorld();
  // Leaving one item hands the survivor's reach over to another she still stands at.
  ItemObject* next = NextItemInReach(world, this);
  if (EquipManager* equip = EquipManager::instance.Get())
    if (equip->CurrentItem == Ref<SceneObject>(Object()) || (!equip->CurrentItem && next))
      equip->CurrentItem = next ? Ref<SceneObject>(next->Object()) : Ref<SceneObject>();
  if (isCampFire && isTent) return;
  SetButtonShown(ButtonHand.Get(), HandTargetInReach(world, this));
}

void ItemObject::OnDestroy() { Forget(ItemsInReach(), this); }

// --- PlayerTrigger ---

void PlayerTrigger::OnDestroy() { Forget(CrystalTriggers(), this); }

void PlayerTrigger::OnStart() {
  World& world = GetWorld();
  Forget(CrystalTriggers(), this);
  CrystalTriggers().emplace_back(*this);
  animator = GetComponent<Animator>();
  playerNeeds = GetComponent<PlayerNeeds>();
  BlueCrystal = ReadSavedCount();
  if (BlueCrystalStatusText) BlueCrystalStatusText->text = std::to_string(BlueCrystal);
  if (!ButtonHand)
    if (SceneObject* hand = world.FindIncludingInactive("Hand")) ButtonHand = hand->GetComponent<Button>();
  if (ButtonHand) {
    Ref<PlayerTrigger> self(this);
    ButtonHand->onClick.AddListener([self] {
      if (self) self->TaskOnClickPickup();
    });
  }
}

int PlayerTrigger::ReadSavedCount(bool* plain, bool quiet) {
  if (plain) *plain = true;
  KeyValueStore* store = GetWorld().Services().store;
  if (!store) return BlueCrystal;
  const std::string where = Object().name + ": the stored " + kSaveKey + " ";
  switch (store->KindOf(kSaveKey)) {
    case StoreKind::None: return 0;
    case StoreKind::Int: {
      const int64_t count = store->GetInt(kSaveKey, 0);
      if (count >= 0 && count <= INT_MAX) return static_cast<int>(count);
      break;
    }
    case StoreKind::Float: {
      if (plain) *plain = false;
      const double count = store->GetFloat(kSaveKey, 0);
      if (std::isfinite(count) && count >= 0 && count <= INT_MAX && std::floor(count) == count) {
        if (!quiet)
          Log::Warning(where + "is stored as a float (" + StoredText(*store, kSaveKey) + "); it is read as " +
                         std::to_string(static_cast<int>(count)),
                     kTag);
        return static_cast<int>(count);
      }
      break;
    }
    case StoreKind::String: {
      if (plain) *plain = false;
      const std::string text = store->GetString(kSaveKey);
      int count = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
      if (error == std::errc() && end == text.data() + text.size() && count >= 0) {
        if (!quiet)
          Log::Warning(where + "is stored as text (" + StoredText(*store, kSaveKey) + "); it is read as " +
                         std::to_string(count),
                     kTag);
        return count;
      }
      break;
    }
  }
  if (plain) *plain = false;
  if (quiet) return 0;
  Log::Warning(where + "(" + StoredText(*store, kSaveKey) +
                   ") is not a count of crystals; counting starts from 0 and the value is kept until a crystal is "
                   "collected",
               kTag);
  return 0;
}

bool PlayerTrigger::HasCrystalInReach() const {
  const SceneObject* crystal = Crystal.Get();
  return crystal && m_crystalOverlaps > 0 && crystal->tag == "Crystal" && !crystal->IsBeingDestroyed();
}

void PlayerTrigger::OnTriggerEnter(Collider& other) {
  SceneObject& object = other.Object();
  CrystalData* data = object.GetComponent<CrystalData>();
  // A crystal already collected or used waits for the flush; a second collider of hers meeting it counts nothing.
  if (!data || object.IsBeingDestroyed()) return;
  if (object.tag == "Crystal") {
    if (Crystal.Get() == &object) {
      ++m_crystalOverlaps;
    } else {
      Crystal = object;
      crystalData = data;
      m_crystalOverlaps = 1;
    }
    SetButtonShown(ButtonHand.Get(), true);
  } else if (object.tag == "Health") {
    // A blue crystal she still stands at stays the one the hand button collects.
    if (!HasCrystalInReach()) {
      Crystal = object;
      crystalData = data;
      m_crystalOverlaps = 0;
    }
    if (playerNeeds) playerNeeds->Heal(kHealthCrystalHeal);
    Destroy(&object);
    SetButtonShown(ButtonHand.Get(), HandTargetInReach(GetWorld(), nullptr));
  }
}

void PlayerTrigger::OnTriggerExit(Collider& other) {
  SceneObject& object = other.Object();
  if (Crystal.Get() != &object) return;
  if (--m_crystalOverlaps > 0) return;
  // Out of reach, the crystal can no longer be collected from here.
  m_crystalOverlaps = 0;
  Crystal = nullptr;
  crystalData = nullptr;
  SetButtonShown(ButtonHand.Get(), HandTargetInReach(GetWorld(), nullptr));
}

void PlayerTrigger::TaskOnClickPickup() {
  SceneObject* crystal = Crystal.Get();
  CrystalData* data = crystalData.Get();
  if (!crystal || !data || crystal->IsBeingDestroyed() || data->CrystalNumber != 0) return;
  if (animator) animator->SetTrigger("Pickup");
  bool plain = true;
  const int saved = ReadSavedCount(&plain, true);
  BlueCrystal = saved < INT_MAX ? saved + 1 : saved;
  if (KeyValueStore* store = GetWorld().Services().store) {
    const bool unreadable = !plain;
    const std::string before = StoredText(*store, kSaveKey);
    if (!store->SetInt(kSaveKey, BlueCrystal))
      Log::Warning(Object().name + ": the crystal count " + std::to_string(BlueCrystal) + " could not be stored",
                   kTag);
    else if (unreadable)
      Log::Warning(Object().name + ": the stored " + kSaveKey + " " + before + " is replaced by the count " +
                       std::to_string(BlueCrystal),
                   kTag);
  }
  if (BlueCrystalStatusText) BlueCrystalStatusText->text = std::to_string(BlueCrystal);
  Destroy(crystal);
  SetButtonShown(ButtonHand.Get(), HandTargetInReach(GetWorld(), nullptr));
}

// --- Registration ---

VELORIA_REGISTER(PromptText, Behaviour) {}

VELORIA_REGISTER(CrystalData, Behaviour) { type.Field("CrystalNumber", &CrystalData::CrystalNumber); }

VELORIA_REGISTER(InteractionManager, Behaviour) {
  type.Field("checkRate", &InteractionManager::checkRate);
  type.Property("lastCheckTime", ValueType::Float,
                [](const InteractionManager& m) { return Value(static_cast<double>(m.LastCheckTime())); });
  type.Field("maxCheckDistance", &InteractionManager::maxCheckDistance);
  type.Field("layerMask", &InteractionManager::layerMask);
  type.Property("currentInteractObject", ValueType::Entity,
                [](const InteractionManager& m) { return Value(Ref<Entity>(m.CurrentInteractObject())); });
  type.Field("prompttext", &InteractionManager::prompttext);
  type.Property("cam", ValueType::Entity, [](const InteractionManager& m) { return Value(Ref<Entity>(m.Cam())); });
  type.Field("interactButton", &InteractionManager::interactButton);
  type.Op("OnInteractInput", &InteractionManager::OnInteractInput);
  type.Op("OnInteractInputCF", &InteractionManager::OnInteractInputCF);
}

VELORIA_REGISTER(ItemObject, Behaviour) {
  type.Field("isInteract", &ItemObject::isInteract);
  type.Field("isTent", &ItemObject::isTent);
  type.Field("isCampFire", &ItemObject::isCampFire);
  type.Field("item", &ItemObject::item);
  type.Field("ButtonHand", &ItemObject::ButtonHand);
  type.Field("prompttext", &ItemObject::prompttext);
  type.Op("GetInteractPrompt", &ItemObject::GetInteractPrompt);
  type.Op("OnInteract", &ItemObject::OnInteract);
}

VELORIA_REGISTER(PlayerTrigger, Behaviour) {
  type.Field("crystalData", &PlayerTrigger::crystalData);
  type.Field("animator", &PlayerTrigger::animator);
  type.Field("BlueCrystal", &PlayerTrigger::BlueCrystal);
  type.Field("BlueCrystalStatusText", &PlayerTrigger::BlueCrystalStatusText);
  type.Field("ButtonHand", &PlayerTrigger::ButtonHand);
  type.Field("Crystal", &PlayerTrigger::Crystal);
  type.Field("playerNeeds", &PlayerTrigger::playerNeeds);
  type.Op("TaskOnClickPickup", &PlayerTrigger::TaskOnClickPickup);
}
