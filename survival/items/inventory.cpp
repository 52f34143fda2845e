// The survivor's inventory: a fixed grid of item stacks, filled by pick-ups, gathering, crafting and the stored
// arrowhead stock, spent by crafting, building and the bow; every change is shown again on the slot widgets, and
// the silver- and gold-arrow stacks are tracked for the bow.
#include "survival/items/inventory.h"

#include <charconv>
#include <climits>
#include <string>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/store/key_value_store.h"
#include "survival/player/controls.h"
#include "survival/player/equipment.h"
#include "survival/player/vitals.h"
#include "wardrobe/buying_consumables.h"
#include "wardrobe/outfit_buttons.h"

using namespace veloria;

namespace {

// The store key of the arrowhead stock granted at every start.
constexpr const char* kArrowHeadKey = "TotalArrowHead";

// The name of an item for log lines.
std::string ItemName(const ItemDatabase& item) { return item.name.empty() ? item.displayName : item.name; }

}  // namespace

// --- ItemSlotUI ---

void ItemSlotUI::OnCreate() {
  // Looked up once here; OnEnable and Set both test it, so a slot without an Outline works and
  // just shows no equipped mark.
  outline = GetComponent<Outline>();
  if (button) {
    // The listener holds a Ref and tests it at the click, so a click that comes after this slot
    // has gone does nothing.
    Ref<ItemSlotUI> self(this);
    button->onClick.AddListener([self] {
      if (self) self->OnClickButton();
    });
  }
}

// Brings the outline back in line with the equipped flag, because code such as UnEquip changes the
// flag alone and leaves the drawing to a later step.
void ItemSlotUI::OnEnable() {
  if (outline) outline->SetEnabled(equipped);
}

// Shows one stack; a null slot is the same as Clear. The widget keeps the shared slot itself, not
// a copy, but the text is made here, so a changed quantity shows after the next UpdateUI.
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
  // A count appears from two units up: 2 gives "2", while 1 and a spent stack at 0 give an empty
  // text.
  if (quantityText) quantityText->text = slot->quantity >= 2 ? std::to_string(slot->quantity) : std::string();
  if (outline) outline->SetEnabled(equipped);
}

// Leaves the equipped flag and the outline as they are, so a slot that was in hand has to go
// through UnEquip while it still holds its item.
void ItemSlotUI::Clear() {
  currentslot = nullptr;
  if (icon) icon->Object().SetActive(false);
  if (quantityText) quantityText->text.clear();
}

// The index was written by Inventory::OnStart and is the widget's position in uiSlots, which is
// also the position of its stack in slots.
void ItemSlotUI::OnClickButton() {
  if (Inventory::instance) Inventory::instance->SelectItem(index);
}

// --- Inventory ---

Ref<Inventory> Inventory::instance;

// The inventory created last becomes the shared instance. The vitals are looked up on the same
// object and may be missing, which OnUseButton handles.
void Inventory::OnCreate() {
  instance = this;
  needs = GetComponent<PlayerNeeds>();
}

// The order matters towards the end: the slots must exist before GrantStoredArrowHeads, because
// AddItem looks for room in them and with an empty list would treat the grid as full.
void Inventory::OnStart() {
  // The stored outfit first: the survivor is dressed before anything else is shown.
  SelectClothes = 0;
  if (KeyValueStore* store = GetWorld().Services().store; store && store->HasKey(kSelectClothesKey)) {
    // A value of another kind becomes -1 and so fails the range test below together with real
    // out-of-range numbers; 21 fails too, 0 to 20 pass.
    const int64_t stored =
        store->KindOf(kSelectClothesKey) == StoreKind::Int ? store->GetInt(kSelectClothesKey, 0) : -1;
    if (stored >= 0 && stored < kOutfitCount) {
      SelectClothes = static_cast<int>(stored);
    } else {
      // An unreadable choice would leave her with no outfit at all; she wears A and the stored value is kept.
      Log::Warning(std::string("the stored ") + kSelectClothesKey + " is not an outfit (0 to 20); outfit A is shown",
                   "survival");
    }
  }
  // Called directly rather than through OnClothes, which would write outfit 0 over a stored value
  // that could not be read.
  OnSelectClothes();

  // The window is closed without Toggle, so the close event is not raised and the pointer stays as
  // the scene set it.
  if (inventoryWindow) inventoryWindow->SetActive(false);
  isShowInventory = false;

  // The widgets decide the size of the grid when there are some: with 14 widgets there are 14
  // slots whatever slotCount says. slotCount counts when there are none, and a negative one gives
  // an empty grid.
  const size_t count = uiSlots.empty() ? static_cast<size_t>(std::max(slotCount, 0)) : uiSlots.size();
  slots.clear();
  // Each position gets its own slot object. An empty position is a slot without an item, not a
  // null pointer, and the loops over slots rely on that by not testing the pointer.
  for (size_t i = 0; i < count; ++i) slots.push_back(std::make_shared<ItemSlot>());
  for (size_t i = 0; i < uiSlots.size(); ++i)
    if (uiSlots[i]) {
      uiSlots[i]->index = static_cast<int>(i);
      uiSlots[i]->Clear();
    }

  ClearSelectedItemWindow();
  GrantStoredArrowHeads();
  WireOutfitButtons();
}

// Connects the outfit buttons found in the world to OnClothes. Each call adds another listener to
// the same buttons, so it belongs in the one-time start and not in a refresh.
void Inventory::WireOutfitButtons() {
  KeyValueStore* store = GetWorld().Services().store;
  const auto buttons = FindOutfitSelectButtons(GetWorld());
  for (int i = 0; i < kOutfitCount; ++i) {
    if (!buttons[i]) continue;
    // A sold outfit is offered only once it has been bought.
    if (OutfitIsSold(i)) {
      const std::string key = OutfitOwnershipKey(i);
      // Owned means a whole number equal to 1; a missing store, a missing key, another kind or
      // another number hides the button.
      const bool owned = store && store->KindOf(key) == StoreKind::Int && store->GetInt(key, 0) == 1;
      buttons[i]->Object().SetActive(owned);
    }
    // The number i is captured by value, so each button keeps its own outfit number after the loop
    // has moved on.
    Ref<Inventory> self(this);
    buttons[i]->onClick.AddListener([self, i] {
      if (self) self->OnClothes(i);
    });
  }
}

// Adds the stored number of arrowheads to the grid and leaves the stored value untouched. Each way
// out before AddItem grants nothing; a stock of zero or less does so without a log line.
void Inventory::GrantStoredArrowHeads() {
  KeyValueStore* store = GetWorld().Services().store;
  if (!store || !store->HasKey(kArrowHeadKey)) return;
  if (store->KindOf(kArrowHeadKey) != StoreKind::Int) {
    Log::Warning(std::string("the stored ") + kArrowHeadKey + " is not a whole number; no arrowheads are granted",
                 "survival");
    return;
  }
  const int64_t stock = store->GetInt(kArrowHeadKey, 0);
  // Tested before the cast to int below: 3,000,000,000 fits the 64-bit stored value but not an
  // int, and would arrive as some other number.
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

// Copies the tracked quantities each frame, so a change made directly on a shared slot, without
// UpdateUI, still reaches them. Stale slots are dropped first so that another item's quantity is
// not copied.
void Inventory::OnFrame() {
  DropStaleArrowTracking();
  if (GoldArrowSlot) GoldArrowQuantity = GoldArrowSlot->quantity;
  if (SilverArrowSlot) SilverArrowQuantity = SilverArrowSlot->quantity;
}

// Finds the first open stack of the item, in grid order. Items are compared by pointer, so two
// equal descriptions loaded as separate objects do not stack. The item must not be null. A stack
// kept at 0 units counts as open and is filled again.
std::shared_ptr<ItemSlot> Inventory::GetItemstack(const std::shared_ptr<ItemDatabase>& item) const {
  for (const auto& slot : slots)
    if (slot->item == item && slot->quantity < item->maxStackamount) return slot;
  return nullptr;
}

// Free means without an item, whatever the quantity, so a gold-arrow stack spent down to 0 still
// occupies its slot.
std::shared_ptr<ItemSlot> Inventory::GetEmptySlot() const {
  for (const auto& slot : slots)
    if (!slot->item) return slot;
  return nullptr;
}

// Tries an open stack first, then a free slot, then the world. The maximum is tested before
// adding, not after: with a maximum of 20, a stack of 19 given 5 becomes 24, and the next pick-up
// starts a new slot. A free slot takes the whole remaining quantity at once, even for an item that
// cannot stack or a quantity above the maximum.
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
      // With 2,147,483,644 units in the stack there is room for 3, so adding 5 puts 3 here and
      // carries 2 on. Counting a negative quantity as 0 keeps the subtraction for room from
      // overflowing.
      const int added = std::min(itemQuantity, room);
      stack->quantity = std::max(stack->quantity, 0) + added;
      itemQuantity -= added;
      if (stack->quantity > item->maxStackamount)
        Log::Info("the stack of " + ItemName(*item) + " holds " + std::to_string(stack->quantity) + " of " +
                      std::to_string(item->maxStackamount) + " and takes no more; the next units start a new one",
                  "survival");
      // Units are left over just when the stack reached the largest int; they continue to the
      // free-slot step below.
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
  // A full grid: every unit goes into the world as one copy of its drop, so nothing is lost.
  Log::Info("the inventory is full; " + std::to_string(itemQuantity) + " " + ItemName(*item) +
                " dropped beside the survivor",
            "survival");
  // ThrowItem logs its own reason, so stopping at the first failure gives one warning rather than
  // one for each unit.
  for (int i = 0; i < itemQuantity; ++i)
    if (!ThrowItem(item)) break;
}

// Places one copy of the item's drop at dropPosition, or at the inventory's own object when that
// is not set. It does not touch the slots: the caller takes the unit away, and the result tells it
// whether it may.
bool Inventory::ThrowItem(const std::shared_ptr<ItemDatabase>& item) {
  if (!item) return false;
  if (!item->dropTemplate) {
    Log::Warning(Object().name + ": " + ItemName(*item) + " has no drop template; nothing was placed in the world",
                 "survival");
    return false;
  }
  const Transform& at = dropPosition ? dropPosition->transform() : transform();
  if (!item->dropTemplate.Instantiate(GetWorld(), at.Position(), at.Rotation())) {
    Log::Warning(Object().name + ": the drop template of " + ItemName(*item) + " could not be built", "survival");
    return false;
  }
  return true;
}

// Takes one unit from the first slot in grid order that has any, and does nothing when none has. A
// recipe that needs several units has to call it once for each, after HasItems.
void Inventory::RemoveItem(std::shared_ptr<ItemDatabase> item) {
  if (!item) return;
  for (size_t i = 0; i < slots.size(); ++i) {
    ItemSlot& slot = *slots[i];
    // A slot kept at 0 units (a spent gold-arrow stack) has nothing to give.
    if (slot.item != item || slot.quantity <= 0) continue;
    if (slot.quantity == 1) {
      // Must come before the item is cleared. UnEquip redraws the slot through Set, which turns
      // the outline off; an emptied slot is redrawn through Clear, which would leave the outline
      // on.
      if (i < uiSlots.size() && uiSlots[i] && uiSlots[i]->equipped) UnEquip(static_cast<int>(i));
      slot.item = nullptr;
      ClearSelectedItemWindow();
    }
    // Runs for the last unit too, so an emptied slot ends with no item and a quantity of 0.
    --slot.quantity;
    UpdateUI();
    return;
  }
}

// Adds up the stacks until the quantity is reached: stacks of 3 and 4 satisfy 6 at the second one.
// The sum is wider than int because a single stack may already hold the largest int.
bool Inventory::HasItems(std::shared_ptr<ItemDatabase> item, int quantity) {
  if (!item) return false;
  long long sum = 0;
  for (const auto& slot : slots) {
    if (slot->item == item) sum += slot->quantity;
    if (sum >= quantity) return true;
  }
  return false;
}

// Clears the slot's flag and tells the equipment manager to unequip, whatever the index, so
// callers should pass the slot that is in hand. currentEquipIndex is not reset; IsEquippedSlot
// checks the flag before that index is used again.
void Inventory::UnEquip(int index) {
  if (index >= 0 && static_cast<size_t>(index) < uiSlots.size() && uiSlots[index]) uiSlots[index]->equipped = false;
  if (EquipManager::instance) EquipManager::instance->UnEquipItem();
  UpdateUI();
  // Selecting the same slot again swaps the unequip button for the equip button. It works because
  // callers empty the slot after this call, not before.
  if (index == selectedItemIndex && selectedItem) SelectItem(index);
}

// A tracked slot is a position in the grid that can be emptied or refilled with something else.
// Once it no longer holds its kind of arrow, the slot, index and quantity are reset together so
// that they cannot disagree.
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

// Redraws the whole grid and finds the arrow stacks again; methods that change a slot call it at
// the end. Slots beyond the last widget are tracked but not shown. With several stacks of one
// arrow kind the last one wins: silver arrows in slots 2 and 5 leave slot 5 tracked, and the bow
// spends from there.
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
  // The loop sets tracking but does not remove it, so a slot emptied with no other stack to
  // replace it is let go here.
  DropStaleArrowTracking();
}

// Spends one gold arrow; a stack already at 0 stays there. Going from 1 to 0 also turns gold
// arrows off, so the next RemoveArrow spends silver.
void Inventory::RemoveGoldArrow() {
  DropStaleArrowTracking();
  if (GoldArrowSlot && GoldArrowSlot->quantity > 0) {
    // The spent stack stays in the grid at 0 units, so gold arrows made later stack into it.
    if (GoldArrowSlot->quantity == 1) isGoldArrow = false;
    --GoldArrowSlot->quantity;
  }
  UpdateUI();
}

// Unlike the gold stack, the last silver arrow frees its slot for other items. It also ends
// aiming, provided there is an input system.
void Inventory::RemoveSilverArrow() {
  DropStaleArrowTracking();
  if (SilverArrowSlot && SilverArrowSlot->quantity > 0) {
    if (SilverArrowSlot->quantity == 1) {
      SilverArrowSlot->item = nullptr;
      isSilverArrow = false;
      if (InputSystem::instance) InputSystem::instance->isAiming = false;
    }
    // Follows the clearing of the item, so the freed slot is left at 0 units.
    --SilverArrowSlot->quantity;
  }
  UpdateUI();
}

void Inventory::RemoveArrow() {
  if (isGoldArrow) RemoveGoldArrow();
  else RemoveSilverArrow();
}

// Opens or closes according to the window's present state. The selection is cleared on opening, so
// the panel does not show an item chosen during the last visit.
void Inventory::Toggle() {
  const bool open = !isOpen();
  if (inventoryWindow) inventoryWindow->SetActive(open);
  if (open) {
    onOpenInventory.Invoke();
    ClearSelectedItemWindow();
    isShowInventory = true;
  } else {
    onCloseInventory.Invoke();
    isShowInventory = false;
  }
  ToggleCursor(open);
}

// The window object has the last word, so hiding it by other means is noticed; the flag answers
// just when no window is set.
bool Inventory::isOpen() const { return inventoryWindow ? inventoryWindow->ActiveSelf() : isShowInventory; }

void Inventory::ToggleCursor(bool toggle) {
  // A reference into the world's input state: the assignments below change the real pointer at
  // once.
  CursorState& cursor = GetWorld().input().cursor;
  const CursorState freed{CursorLockMode::None, true};
  if (toggle) {
    // The pointer as the game plays with it is given back when the windows close.
    if (!m_pointerFreed) m_playCursor = cursor;
    // Marks that m_playCursor holds the play state. A second opening call finds the mark and does
    // not save the already freed pointer over it, which would leave the pointer free after
    // closing.
    m_pointerFreed = true;
    cursor = freed;
    return;
  }
  // Back to the view: locked, unless the scene plays with a free pointer (mouse-look with a held button and a
  // HUD the mouse presses), which it gets back as it was.
  cursor = m_pointerFreed ? m_playCursor : CursorState{CursorLockMode::Locked, false};
  m_pointerFreed = false;
}

// --- The detail panel ---

namespace {

void ShowObject(const Ref<SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

void SetText(const Ref<Label>& label, std::string text) {
  if (label) label->text = std::move(text);
}

const char* NeedName(ConsumableType type) {
  switch (type) {
    case ConsumableType::Hunger: return "Hunger";
    case ConsumableType::Thirst: return "Thirst";
    case ConsumableType::Health: return "Health";
    case ConsumableType::Sleep: return "Sleep";
  }
  // Reached for a value outside the listed kinds, such as a bad number in the item's data.
  return "?";
}

// A float in its shortest decimal form ("10", "2.5").
std::string ShortestDecimal(float value) {
  // to_chars writes no terminating zero, so the string is built from the end pointer it returns.
  // The shortest form of a float, sign and exponent included, fits well within 32 characters.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

// Accepts any index, including the -1 that stands for no selection. The flag lives on the widget,
// so a slot without one does not count as equipped.
bool Inventory::IsEquippedSlot(int index) const {
  return index >= 0 && static_cast<size_t>(index) < uiSlots.size() && uiSlots[index] && uiSlots[index]->equipped;
}

// Makes a slot the selection and fills the panel from it. An empty slot or an index outside the
// grid is ignored and the earlier selection stays. Equipping and unequipping call it again for the
// same slot to refresh the buttons.
void Inventory::SelectItem(int index) {
  if (index < 0 || static_cast<size_t>(index) >= slots.size() || !slots[index]->item) return;
  // Shares the slot with the grid, so the button handlers change the real stack and see quantities
  // changed elsewhere.
  selectedItem = slots[index];
  selectedItemIndex = index;
  const ItemDatabase& item = *selectedItem->item;
  SetText(selectedItemName, item.displayName);
  SetText(selectedItemDescription, item.description);
  std::string names, values;
  // Names and values go to two labels that match line by line: Hunger 10 and Thirst 2.5 give
  // "Hunger", "Thirst" in one and "10", "2.5" in the other.
  for (const ItemDataConsumable& effect : item.consumables) {
    names += std::string(NeedName(effect.type)) + "\n";
    values += ShortestDecimal(effect.value) + "\n";
  }
  SetText(selectedItemStatName, names);
  SetText(selectedItemStatValue, values);
  const ItemType type = item.type;
  const bool equipped = IsEquippedSlot(index);
  ShowObject(useButton, type == ItemType::Consumable || type == ItemType::GoldArrow);
  ShowObject(equipButton, type == ItemType::Equipable && !equipped);
  ShowObject(unequipButton, type == ItemType::Equipable && equipped);
  ShowObject(swapCoinsButton, type == ItemType::Gold);
  // Gold arrows cannot be dropped; OnDropButton refuses them as well, so the rule holds for calls
  // that do not come from the button.
  ShowObject(dropButton, type != ItemType::GoldArrow);
  ShowObject(UseGoldArrowButton, type == ItemType::GoldArrow && !isGoldArrow);
  ShowObject(UnusedGoldArrowButton, type == ItemType::GoldArrow && isGoldArrow);
}

// Drops the selection and empties the panel. It may be called with nothing selected, and it does
// not change the slot that was selected.
void Inventory::ClearSelectedItemWindow() {
  selectedItem = nullptr;
  selectedItemIndex = -1;
  for (const Ref<Label>* label :
       {&selectedItemName, &selectedItemDescription, &selectedItemStatName, &selectedItemStatValue})
    SetText(*label, {});
  for (const Ref<SceneObject>* button : {&useButton, &equipButton, &unequipButton, &dropButton, &swapCoinsButton,
                                         &UseGoldArrowButton, &UnusedGoldArrowButton})
    ShowObject(*button, false);
}

// After a true result the handlers may use selectedItem and its item without further tests. The
// quantity test turns away a gold-arrow stack kept at 0 units.
bool Inventory::HasSelection(const char* action) const {
  if (selectedItem && selectedItem->item && selectedItem->quantity > 0) return true;
  Log::Info(std::string("inventory: ") + action + " with no item selected; nothing happens", "survival");
  return false;
}

// Takes one unit from the selected stack. Callers have passed HasSelection, so the quantity is at
// least 1 and the decrement cannot go below zero.
void Inventory::RemoveSelectedItem() {
  if (!selectedItem) return;
  if (selectedItem->quantity == 1) {
    if (IsEquippedSlot(selectedItemIndex)) UnEquip(selectedItemIndex);
    // The slot is emptied before the panel is cleared, because ClearSelectedItemWindow sets
    // selectedItem to null.
    selectedItem->item = nullptr;
    selectedItem->quantity = 0;
    ClearSelectedItemWindow();
  } else {
    --selectedItem->quantity;
  }
  UpdateUI();
}

// Applies each effect of the item and then takes one unit, however many effects there are: Hunger
// 10 with Thirst 5 calls Eat(10) and Drink(5) and costs one. The unit goes last, since removing
// the final one clears the item being read.
void Inventory::OnUseButton() {
  if (!HasSelection("Use") || selectedItem->item->type != ItemType::Consumable) return;
  if (needs) {
    for (const ItemDataConsumable& effect : selectedItem->item->consumables) switch (effect.type) {
        case ConsumableType::Hunger: needs->Eat(effect.value); break;
        case ConsumableType::Thirst: needs->Drink(effect.value); break;
        case ConsumableType::Health: needs->Heal(effect.value); break;
        case ConsumableType::Sleep: needs->Sleep(effect.value); break;
      }
  } else {
    Log::Warning(Object().name + ": no vitals beside the inventory; " + ItemName(*selectedItem->item) +
                     " is used without effect",
                 "survival");
  }
  RemoveSelectedItem();
}

void Inventory::OnEquipButton() {
  if (!HasSelection("Equip") || selectedItem->item->type != ItemType::Equipable) return;
  // currentEquipIndex may be out of date after the earlier item was used up or unequipped, so the
  // slot's flag decides whether there is something to put away.
  if (IsEquippedSlot(currentEquipIndex)) UnEquip(currentEquipIndex);
  // Equipping only changes which slot is in her hand; the selection may have moved while unequipping.
  const int index = selectedItemIndex;
  if (index < 0) return;
  if (static_cast<size_t>(index) < uiSlots.size() && uiSlots[index]) uiSlots[index]->equipped = true;
  currentEquipIndex = index;
  if (EquipManager::instance) EquipManager::instance->EquipNewItem(slots[index]->item);
  else Log::Warning(Object().name + ": no equipment manager in the scene; nothing is taken in hand", "survival");
  // Comes after the flag is set, so Set draws the outline; SelectItem then shows the unequip
  // button in place of the equip button.
  UpdateUI();
  SelectItem(index);
}

void Inventory::OnUnequipButton() {
  if (!HasSelection("Unequip")) return;
  UnEquip(selectedItemIndex);
}

// The copy is placed in the world first, and the unit leaves the slot just when that worked.
void Inventory::OnDropButton() {
  if (!HasSelection("Drop") || selectedItem->item->type == ItemType::GoldArrow) return;
  // An item that cannot appear in the world stays in the inventory rather than vanish.
  if (!ThrowItem(selectedItem->item)) return;
  RemoveSelectedItem();
}

// Trades one unit of gold for one coin. The coin is added first and the unit taken afterwards, so
// a failure at any step before that leaves the stack as it was.
void Inventory::OnSwapCoin() {
  if (!HasSelection("Swap") || selectedItem->item->type != ItemType::Gold) return;
  // The coin controller keeps the balance: it checks the stored balance, writes it and shows it on its labels.
  BuyingConsumables* coins = BuyingConsumables::instance.Get();
  if (!coins) {
    Log::Warning(Object().name + ": no coin controller in the scene; the gold is kept", "survival");
    return;
  }
  if (!coins->AddGoldCoins(1)) {
    Log::Warning(Object().name + ": the coin was not added; the gold is kept", "survival");
    return;
  }
  // The same emptying as in RemoveSelectedItem without the unequip step, which gold does not need
  // because OnEquipButton accepts just equipable items.
  --selectedItem->quantity;
  if (selectedItem->quantity <= 0) {
    selectedItem->item = nullptr;
    selectedItem->quantity = 0;
    ClearSelectedItemWindow();
  }
  UpdateUI();
}

// Sets the flag that RemoveArrow reads to choose the stack; no arrow is spent here. A stack at 0
// units is refused by HasSelection.
void Inventory::OnUseGoldArrowButton() {
  if (!HasSelection("Use gold arrows") || selectedItem->item->type != ItemType::GoldArrow) return;
  isGoldArrow = true;
  ShowObject(ArrowHeadIcon, true);
}

// Does not ask HasSelection, so gold arrows can be turned off even when the selected stack is down
// to 0 units.
void Inventory::OnUnusedGoldArrowButton() {
  if (!selectedItem || !selectedItem->item || selectedItem->item->type != ItemType::GoldArrow) return;
  isGoldArrow = false;
  ShowObject(ArrowHeadIcon, false);
}

// --- Outfits ---

std::array<Ref<SceneObject>*, 21> Inventory::Outfits() {
  // The position in this list is the outfit's number, 0 for ClothesA to 20 for ClothesU, and that
  // number is what the store keeps. Another order would make stored choices show a different
  // outfit.
  return {&ClothesA, &ClothesB, &ClothesC, &ClothesD, &ClothesE, &ClothesF, &ClothesG,
          &ClothesH, &ClothesI, &ClothesJ, &ClothesK, &ClothesL, &ClothesM, &ClothesN,
          &ClothesO, &ClothesP, &ClothesQ, &ClothesR, &ClothesS, &ClothesT, &ClothesU};
}

// The choice of an outfit button: remembered, stored when there is a store, then shown. Numbers
// outside the list are ignored before anything is written.
void Inventory::OnClothes(int index) {
  if (index < 0 || index >= kOutfitCount) return;
  SelectClothes = index;
  if (KeyValueStore* store = GetWorld().Services().store) store->SetInt(kSelectClothesKey, index);
  OnSelectClothes();
}

// Activates the chosen outfit and deactivates the others, passing over those not set. It also
// tries to show an interstitial ad each time, including the call from OnStart.
void Inventory::OnSelectClothes() {
  const auto outfits = Outfits();
  for (int i = 0; i < kOutfitCount; ++i)
    if (*outfits[i]) (*outfits[i])->SetActive(i == SelectClothes);
  // With none loaded to show, one is asked for the next time.
  if (AdService* ads = GetWorld().Services().ads)
    if (!ads->ShowInterstitial()) ads->RequestInterstitial();
}

// --- Registration ---

VELORIA_RECORD(ItemDataConsumable) {
  type.Field("type", &ItemDataConsumable::type);
  type.Field("value", &ItemDataConsumable::value);
}

VELORIA_RECORD(ItemDatabase) {
  // The item's name, which log lines prefer to displayName, is not among the fields registered
  // here.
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
  // The selection and currentEquipIndex are not registered; they are working state that SelectItem
  // and OnEquipButton set.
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
  type.Field("selectedItemName", &Inventory::selectedItemName);
  type.Field("selectedItemDescription", &Inventory::selectedItemDescription);
  type.Field("selectedItemStatName", &Inventory::selectedItemStatName);
  type.Field("selectedItemStatValue", &Inventory::selectedItemStatValue);
  type.Field("useButton", &Inventory::useButton);
  type.Field("equipButton", &Inventory::equipButton);
  type.Field("unequipButton", &Inventory::unequipButton);
  type.Field("dropButton", &Inventory::dropButton);
  type.Field("swapCoinsButton", &Inventory::swapCoinsButton);
  type.Field("UseGoldArrowButton", &Inventory::UseGoldArrowButton);
  type.Field("UnusedGoldArrowButton", &Inventory::UnusedGoldArrowButton);
  type.Field("ArrowHeadIcon", &Inventory::ArrowHeadIcon);
  type.Field("SelectClothes", &Inventory::SelectClothes);
// Registers an outfit's object and its handler together: OUTFIT(A) gives the field "ClothesA" and
// the operation "OnClothesA". A new outfit needs a line here as well as a place in Outfits and a
// matching kOutfitCount.
#define OUTFIT(L)                                   \
  type.Field("Clothes" #L, &Inventory::Clothes##L); \
  type.Op("OnClothes" #L, &Inventory::OnClothes##L);
  OUTFIT(A) OUTFIT(B) OUTFIT(C) OUTFIT(D) OUTFIT(E) OUTFIT(F) OUTFIT(G) OUTFIT(H) OUTFIT(I) OUTFIT(J) OUTFIT(K)
  OUTFIT(L) OUTFIT(M) OUTFIT(N) OUTFIT(O) OUTFIT(P) OUTFIT(Q) OUTFIT(R) OUTFIT(S) OUTFIT(T) OUTFIT(U)
#undef OUTFIT
  type.Op("SelectItem", &Inventory::SelectItem);
  type.Op("Toggle", &Inventory::Toggle);
  type.Op("isOpen", &Inventory::isOpen);
  type.Op("ToggleCursor", &Inventory::ToggleCursor);
  type.Op("OnUseButton", &Inventory::OnUseButton);
  type.Op("OnEquipButton", &Inventory::OnEquipButton);
  type.Op("OnUnequipButton", &Inventory::OnUnequipButton);
  type.Op("OnDropButton", &Inventory::OnDropButton);
  type.Op("OnSwapCoin", &Inventory::OnSwapCoin);
  type.Op("OnUseGoldArrowButton", &Inventory::OnUseGoldArrowButton);
  type.Op("OnUnusedGoldArrowButton", &Inventory::OnUnusedGoldArrowButton);
  type.Op("OnSelectClothes", &Inventory::OnSelectClothes);
}
