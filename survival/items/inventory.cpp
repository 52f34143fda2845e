// The survivor's inventory: a fixed grid of item stacks, filled by pick-ups, gathering, crafting and the stored
// arrowhead stock, spent by crafting, building and the bow; every change is shown again on the slot widgets, and
// the silver- and gold-arrow stacks are tracked for the bow.
#include "survival/items/inventory.h"

#include <climits>
#include <string>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/store/key_value_store.h"
#include "survival/player/controls.h"
#include "survival/player/equipment.h"
#include "survival/player/vitals.h"

using namespace veloria;

namespace {

// The store key of the arrowhead stock granted at every start.
constexpr const char* kArrowHeadKey = "TotalArrowHead";

// The name of an item for log lines.
std::string ItemName(const ItemDatabase& item) { return item.name.empty() ? item.displayName : item.name; }

}  // namespace

// --- ItemSlotUI ---

void ItemSlotUI::OnCreate() {
  outline = GetComponent<Outline>();
  if (button) {
    Ref<ItemSlotUI> self(this);
    button->onClick.AddListener([self] {
      if (self) self->OnClickButton();
    });
  }
}

void ItemSlotUI::OnEnable() {
  if (outline) outline->SetEnabled(equipped);
}

void ItemSlotUI::Set(const std::shared_ptr<ItemSlot>& slot) {
  if (!slot) {
    Clear();
    return;
  }
  currentslot = slot;
  if (icon) {
    icon->Object().SetActive(true);
    icon->sprite = slot->item ? slot->item->icon : nullptr;
  }
  if (quantityText) quantityText->text = slot->quantity >= 2 ? std::to_string(slot->quantity) : std::string();
  if (outline) outline->SetEnabled(equipped);
}

void ItemSlotUI::Clear() {
  currentslot = nullptr;
  if (icon) icon->Object().SetActive(false);
  if (quantityText) quantityText->text.clear();
}

void ItemSlotUI::OnClickButton() {
  // Selecting a slot opens the detail panel, which this inventory does not show yet.
  Log::Info("inventory slot " + std::to_string(index) + " clicked" +
                (currentslot && currentslot->item ? " (" + ItemName(*currentslot->item) + ")" : std::string()),
            "survival");
}

// --- Inventory ---

Ref<Inventory> Inventory::instance;

void Inventory::OnCreate() {
  instance = this;
  needs = GetComponent<PlayerNeeds>();
}

void Inventory::OnStart() {
  if (inventoryWindow) inventoryWindow->SetActive(false);
  isShowInventory = false;

  const size_t count = uiSlots.empty() ? static_cast<size_t>(std::max(slotCount, 0)) : uiSlots.size();
  slots.clear();
  for (size_t i = 0; i < count; ++i) slots.push_back(std::make_shared<ItemSlot>());
  for (size_t i = 0; i < uiSlots.size(); ++i)
    if (uiSlots[i]) {
      uiSlots[i]->index = static_cast<int>(i);
      uiSlots[i]->Clear();
    }

  KeyValueStore* store = GetWorld().Services().store;
  if (!store || !store->HasKey(kArrowHeadKey)) return;
  if (store->KindOf(kArrowHeadKey) != StoreKind::Int) {
    Log::Warning(std::string("the stored ") + kArrowHeadKey + " is not a whole number; no arrowheads are granted",
                 "survival");
    return;
  }
  const int64_t stock = store->GetInt(kArrowHeadKey, 0);
  if (stock > INT_MAX) {
    Log::Warning(std::string("the stored ") + kArrowHeadKey + " (" + std::to_string(stock) +
                     ") is too large; no arrowheads are granted",
                 "survival");
    return;
  }
  if (stock <= 0) return;
  if (!ArrowHeadItem) {
    Log::Warning(Object().name + ": no ArrowHeadItem set; the stored arrowheads are not granted", "survival");
    return;
  }
  AddItem(ArrowHeadItem, static_cast<int>(stock));
}

void Inventory::OnFrame() {
  DropStaleArrowTracking();
  if (GoldArrowSlot) GoldArrowQuantity = GoldArrowSlot->quantity;
  if (SilverArrowSlot) SilverArrowQuantity = SilverArrowSlot->quantity;
}

std::shared_ptr<ItemSlot> Inventory::GetItemstack(const std::shared_ptr<ItemDatabase>& item) const {
  for (const auto& slot : slots)
    if (slot->item == item && slot->quantity < item->maxStackamount) return slot;
  return nullptr;
}

std::shared_ptr<ItemSlot> Inventory::GetEmptySlot() const {
  for (const auto& slot : slots)
    if (!slot->item) return slot;
  return nullptr;
}

void Inventory::AddItem(std::shared_ptr<ItemDatabase> item, int itemQuantity) {
  if (!item) {
    Log::Warning(Object().name + ": AddItem without an item; nothing added", "survival");
    return;
  }
  if (itemQuantity <= 0) {
    Log::Warning(Object().name + ": AddItem of " + std::to_string(itemQuantity) + " " + ItemName(*item) +
                     "; nothing added",
                 "survival");
    return;
  }
  if (item->canStackItem)
    if (std::shared_ptr<ItemSlot> stack = GetItemstack(item)) {
      // The stack's maximum only closes it to later additions; a stack never passes the largest int, and what
      // would pass it goes on to the next free slot.
      const int room = INT_MAX - std::max(stack->quantity, 0);
      const int added = std::min(itemQuantity, room);
      stack->quantity = std::max(stack->quantity, 0) + added;
      itemQuantity -= added;
      if (itemQuantity == 0) {
        UpdateUI();
        return;
      }
    }
  if (std::shared_ptr<ItemSlot> empty = GetEmptySlot()) {
    empty->item = item;
    empty->quantity = itemQuantity;
    UpdateUI();
    return;
  }
  // A full grid: one copy goes into the world and the rest of the quantity is not kept.
  ThrowItem(item);
}

void Inventory::ThrowItem(const std::shared_ptr<ItemDatabase>& item) {
  if (!item) return;
  if (!item->dropTemplate) {
    Log::Warning(Object().name + ": " + ItemName(*item) + " has no drop template; nothing was placed in the world",
                 "survival");
    return;
  }
  const Transform& at = dropPosition ? dropPosition->transform() : transform();
  item->dropTemplate.Instantiate(GetWorld(), at.Position(), at.Rotation());
}

void Inventory::RemoveItem(std::shared_ptr<ItemDatabase> item) {
  if (!item) return;
  for (size_t i = 0; i < slots.size(); ++i) {
    ItemSlot& slot = *slots[i];
    // A slot kept at 0 units (a spent gold-arrow stack) has nothing to give.
    if (slot.item != item || slot.quantity <= 0) continue;
    if (slot.quantity == 1) {
      if (i < uiSlots.size() && uiSlots[i] && uiSlots[i]->equipped) UnEquip(static_cast<int>(i));
      slot.item = nullptr;
    }
    --slot.quantity;
    UpdateUI();
    return;
  }
}

bool Inventory::HasItems(std::shared_ptr<ItemDatabase> item, int quantity) {
  if (!item) return false;
  long long sum = 0;
  for (const auto& slot : slots) {
    if (slot->item == item) sum += slot->quantity;
    if (sum >= quantity) return true;
  }
  return false;
}

void Inventory::UnEquip(int index) {
  if (index >= 0 && static_cast<size_t>(index) < uiSlots.size() && uiSlots[index]) uiSlots[index]->equipped = false;
  if (EquipManager::instance) EquipManager::instance->UnEquipItem();
  UpdateUI();
}

void Inventory::DropStaleArrowTracking() {
  if (SilverArrowSlot && !(SilverArrowSlot->item && SilverArrowSlot->item->type == ItemType::SilverArrow)) {
    SilverArrowSlot = nullptr;
    SilverArrowSlotIndex = -1;
    SilverArrowQuantity = 0;
  }
  if (GoldArrowSlot && !(GoldArrowSlot->item && GoldArrowSlot->item->type == ItemType::GoldArrow)) {
    GoldArrowSlot = nullptr;
    GoldArrowSlotIndex = -1;
    GoldArrowQuantity = 0;
  }
}

void Inventory::UpdateUI() {
  for (size_t i = 0; i < slots.size(); ++i) {
    const std::shared_ptr<ItemSlot>& slot = slots[i];
    if (i < uiSlots.size() && uiSlots[i]) {
      if (slot->item) uiSlots[i]->Set(slot);
      else uiSlots[i]->Clear();
    }
    if (!slot->item) continue;
    if (slot->item->type == ItemType::SilverArrow) {
      SilverArrowSlot = slot;
      SilverArrowSlotIndex = static_cast<int>(i);
      SilverArrowQuantity = slot->quantity;
    } else if (slot->item->type == ItemType::GoldArrow) {
      GoldArrowSlot = slot;
      GoldArrowSlotIndex = static_cast<int>(i);
      GoldArrowQuantity = slot->quantity;
    }
  }
  DropStaleArrowTracking();
}

void Inventory::RemoveGoldArrow() {
  DropStaleArrowTracking();
  if (GoldArrowSlot && GoldArrowSlot->quantity > 0) {
    // The spent stack stays in the grid at 0 units, so gold arrows made later stack into it.
    if (GoldArrowSlot->quantity == 1) isGoldArrow = false;
    --GoldArrowSlot->quantity;
  }
  UpdateUI();
}

void Inventory::RemoveSilverArrow() {
  DropStaleArrowTracking();
  if (SilverArrowSlot && SilverArrowSlot->quantity > 0) {
    if (SilverArrowSlot->quantity == 1) {
      SilverArrowSlot->item = nullptr;
      isSilverArrow = false;
      if (InputSystem::instance) InputSystem::instance->isAiming = false;
    }
    --SilverArrowSlot->quantity;
  }
  UpdateUI();
}

void Inventory::RemoveArrow() {
  if (isGoldArrow) RemoveGoldArrow();
  else RemoveSilverArrow();
}

void Inventory::Toggle() {
  const bool open = !isOpen();
  if (inventoryWindow) inventoryWindow->SetActive(open);
  if (open) {
    onOpenInventory.Invoke();
    isShowInventory = true;
  } else {
    onCloseInventory.Invoke();
    isShowInventory = false;
  }
  ToggleCursor(open);
}

bool Inventory::isOpen() const { return inventoryWindow ? inventoryWindow->ActiveSelf() : isShowInventory; }

void Inventory::ToggleCursor(bool toggle) {
  GetWorld().input().cursor = toggle ? CursorState{CursorLockMode::None, true} : CursorState{CursorLockMode::Locked, false};
}

// --- Registration ---

VELORIA_RECORD(ItemDataConsumable) {
  type.Field("type", &ItemDataConsumable::type);
  type.Field("value", &ItemDataConsumable::value);
}

VELORIA_RECORD(ItemDatabase) {
  type.Field("displayName", &ItemDatabase::displayName);
  type.Field("description", &ItemDatabase::description);
  type.Field("type", &ItemDatabase::type);
  type.Field("icon", &ItemDatabase::icon);
  type.Field("dropTemplate", &ItemDatabase::dropTemplate);
  type.Field("canStackItem", &ItemDatabase::canStackItem);
  type.Field("maxStackamount", &ItemDatabase::maxStackamount);
  type.Field("consumables", &ItemDatabase::consumables);
  type.Field("equipTemplate", &ItemDatabase::equipTemplate);
}

VELORIA_RECORD(ItemSlot) {
  type.Field("item", &ItemSlot::item);
  type.Field("quantity", &ItemSlot::quantity);
}

VELORIA_REGISTER(ItemSlotUI, Behaviour) {
  type.Field("button", &ItemSlotUI::button);
  type.Field("icon", &ItemSlotUI::icon);
  type.Field("quantityText", &ItemSlotUI::quantityText);
  type.Field("index", &ItemSlotUI::index);
  type.Field("equipped", &ItemSlotUI::equipped);
  type.Op("Clear", &ItemSlotUI::Clear);
  type.Op("OnClickButton", &ItemSlotUI::OnClickButton);
}

VELORIA_REGISTER(Inventory, Behaviour) {
  type.Field("isShowInventory", &Inventory::isShowInventory);
  type.Field("isGoldArrow", &Inventory::isGoldArrow);
  type.Field("isSilverArrow", &Inventory::isSilverArrow);
  type.Field("uiSlots", &Inventory::uiSlots);
  type.Field("slotCount", &Inventory::slotCount);
  type.Field("slots", &Inventory::slots);
  type.Field("inventoryWindow", &Inventory::inventoryWindow);
  type.Field("dropPosition", &Inventory::dropPosition);
  type.Field("SilverArrowSlot", &Inventory::SilverArrowSlot);
  type.Field("GoldArrowSlot", &Inventory::GoldArrowSlot);
  type.Field("SilverArrowSlotIndex", &Inventory::SilverArrowSlotIndex);
  type.Field("GoldArrowSlotIndex", &Inventory::GoldArrowSlotIndex);
  type.Field("SilverArrowQuantity", &Inventory::SilverArrowQuantity);
  type.Field("GoldArrowQuantity", &Inventory::GoldArrowQuantity);
  type.Field("ArrowHeadItem", &Inventory::ArrowHeadItem);
  type.Op("AddItem", &Inventory::AddItem);
  type.Op("RemoveItem", &Inventory::RemoveItem);
  type.Op("HasItems", &Inventory::HasItems);
  type.Op("RemoveGoldArrow", &Inventory::RemoveGoldArrow);
  type.Op("RemoveSilverArrow", &Inventory::RemoveSilverArrow);
  type.Op("RemoveArrow", &Inventory::RemoveArrow);
  type.Op("UpdateUI", &Inventory::UpdateUI);
}
