// The survivor's inventory: a fixed grid of slots holding stacks of item kinds, the operations through which
// pick-ups, gathering, crafting, building and the bow add and spend items, and the arrow stacks the bow reads
// every frame. One slot widget per slot shows it.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/widgets.h"
#include "survival/items/item_data.h"

class PlayerNeeds;
class Inventory;

/// One cell of the inventory.
struct ItemSlot {
  /// The kind held; none for an empty slot.
  std::shared_ptr<ItemDatabase> item;
  /// Units held; 0 in an empty slot.
  int quantity = 0;
};

/// Shows one slot in the inventory window.
class ItemSlotUI : public veloria::Behaviour {
 public:
  /// The widget's button; its click calls OnClickButton (listener added on creation).
  veloria::Ref<veloria::Button> button;
  veloria::Ref<veloria::Image> icon;
  veloria::Ref<veloria::Label> quantityText;
  /// The slot's position in the grid.
  int index = 0;
  /// Whether this slot's item is the one in the survivor's hand.
  bool equipped = false;

  /// Shows a slot.
  void Set(const std::shared_ptr<ItemSlot>& slot);
  /// Shows an empty slot.
  void Clear();
  /// Selects this slot in the inventory.
  void OnClickButton();

  void OnCreate() override;
  void OnEnable() override;

 private:
  std::shared_ptr<ItemSlot> currentslot;
  veloria::Ref<veloria::Outline> outline;
};

/// The survivor's inventory.
class Inventory : public veloria::Behaviour {
 public:
  /// The one in the scene.
  static veloria::Ref<Inventory> instance;

  bool isShowInventory = false;
  /// Gold arrows are chosen as the bow's ammunition.
  bool isGoldArrow = false;
  bool isSilverArrow = false;
  /// The slot widgets in grid order.
  std::vector<veloria::Ref<ItemSlotUI>> uiSlots;
  /// Number of slots made at start when there are no slot widgets (a scene without an inventory window).
  int slotCount = 20;
  /// One slot per widget, made at start.
  std::vector<std::shared_ptr<ItemSlot>> slots;
  veloria::Ref<veloria::SceneObject> inventoryWindow;
  /// Where dropped items appear.
  veloria::Ref<veloria::SceneObject> dropPosition;
  /// The tracked arrow slots, their indices and quantities.
  std::shared_ptr<ItemSlot> SilverArrowSlot, GoldArrowSlot;
  int SilverArrowSlotIndex = -1, GoldArrowSlotIndex = -1;
  int SilverArrowQuantity = 0, GoldArrowQuantity = 0;
  /// The kind granted at start from the stored arrow-head count.
  std::shared_ptr<ItemDatabase> ArrowHeadItem;
  /// The detail panel's four texts.
  veloria::Ref<veloria::Label> selectedItemName, selectedItemDescription, selectedItemStatName, selectedItemStatValue;
  /// The detail panel's buttons, shown by the selected item's type.
  veloria::Ref<veloria::SceneObject> useButton, equipButton, unequipButton, dropButton, swapCoinsButton,
      UseGoldArrowButton, UnusedGoldArrowButton;
  /// Shown while gold arrows are chosen.
  veloria::Ref<veloria::SceneObject> ArrowHeadIcon;
  /// Raised when the window opens and closes.
  veloria::UiEvent<> onOpenInventory, onCloseInventory;
  /// The stored outfit shown on the survivor (0 for A .. 20 for U).
  int SelectClothes = 0;
  /// The survivor's outfit objects, one per letter A..U.
  veloria::Ref<veloria::SceneObject> ClothesA, ClothesB, ClothesC, ClothesD, ClothesE, ClothesF, ClothesG, ClothesH,
      ClothesI, ClothesJ, ClothesK, ClothesL, ClothesM, ClothesN, ClothesO, ClothesP, ClothesQ, ClothesR, ClothesS,
      ClothesT, ClothesU;

  /// Adds units of a kind: to a stack with room, else to an empty slot, else one copy is dropped in the world.
  void AddItem(std::shared_ptr<ItemDatabase> item, int itemQuantity);
  /// Removes one unit of a kind.
  void RemoveItem(std::shared_ptr<ItemDatabase> item);
  /// Whether the slots hold at least `quantity` units of a kind.
  bool HasItems(std::shared_ptr<ItemDatabase> item, int quantity);
  /// Spends one gold arrowhead / one ordinary arrow / the chosen kind.
  void RemoveGoldArrow();
  void RemoveSilverArrow();
  void RemoveArrow();
  /// Shows every slot on its widget and tracks the arrow stacks.
  void UpdateUI();
  /// Shows a slot in the detail panel.
  void SelectItem(int index);
  /// Opens or closes the window.
  void Toggle();
  /// Whether the window is shown.
  bool isOpen() const;
  /// Frees the pointer (true), or gives it back to the view (false): as the game played with it before it was
  /// freed, locked when it was never freed.
  void ToggleCursor(bool toggle);
  /// The detail panel's buttons: use a consumable, equip or unequip, drop one unit, swap a gold unit for a coin,
  /// choose or unchoose gold arrows as the bow's ammunition.
  void OnUseButton();
  void OnEquipButton();
  void OnUnequipButton();
  void OnDropButton();
  void OnSwapCoin();
  void OnUseGoldArrowButton();
  void OnUnusedGoldArrowButton();
  /// Records outfit `index` (0 for A .. 20 for U) and dresses the survivor in it.
  void OnClothes(int index);
  void OnClothesA() { OnClothes(0); }
  void OnClothesB() { OnClothes(1); }
  void OnClothesC() { OnClothes(2); }
  void OnClothesD() { OnClothes(3); }
  void OnClothesE() { OnClothes(4); }
  void OnClothesF() { OnClothes(5); }
  void OnClothesG() { OnClothes(6); }
  void OnClothesH() { OnClothes(7); }
  void OnClothesI() { OnClothes(8); }
  void OnClothesJ() { OnClothes(9); }
  void OnClothesK() { OnClothes(10); }
  void OnClothesL() { OnClothes(11); }
  void OnClothesM() { OnClothes(12); }
  void OnClothesN() { OnClothes(13); }
  void OnClothesO() { OnClothes(14); }
  void OnClothesP() { OnClothes(15); }
  void OnClothesQ() { OnClothes(16); }
  void OnClothesR() { OnClothes(17); }
  void OnClothesS() { OnClothes(18); }
  void OnClothesT() { OnClothes(19); }
  void OnClothesU() { OnClothes(20); }
  /// Dresses the survivor in the recorded outfit.
  void OnSelectClothes();
  /// The slot in the detail panel and its index (-1: none).
  const std::shared_ptr<ItemSlot>& SelectedItem() const { return selectedItem; }
  int SelectedItemIndex() const { return selectedItemIndex; }

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;

 private:
  std::shared_ptr<ItemSlot> GetItemstack(const std::shared_ptr<ItemDatabase>& item) const;
  std::shared_ptr<ItemSlot> GetEmptySlot() const;
  /// Places one copy of the item's drop at the drop position; false when it has none.
  bool ThrowItem(const std::shared_ptr<ItemDatabase>& item);
  void GrantStoredArrowHeads();
  void WireOutfitButtons();
  void UnEquip(int index);
  void ClearSelectedItemWindow();
  /// Whether slot `index`'s widget is the one in her hand.
  bool IsEquippedSlot(int index) const;
  /// Whether a slot with units is selected; logs the refused action otherwise.
  bool HasSelection(const char* action) const;
  void RemoveSelectedItem();
  /// The outfit objects A..U in order.
  std::array<veloria::Ref<veloria::SceneObject>*, 21> Outfits();
  /// Drops an arrow tracker whose slot no longer holds its arrow kind.
  void DropStaleArrowTracking();
  veloria::Ref<PlayerNeeds> needs;
  int currentEquipIndex = 0;
  std::shared_ptr<ItemSlot> selectedItem;
  int selectedItemIndex = -1;
  /// The pointer as the game played with it when a window freed it.
  veloria::CursorState m_playCursor{veloria::CursorLockMode::Locked, false};
  bool m_pointerFreed = false;
};
