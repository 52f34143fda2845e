// The inventory window on a headless world: the detail panel's texts and buttons per item type, using, equipping,
// unequipping, dropping, swapping gold for coins, choosing gold arrows, opening and closing the window, and the
// survivor's outfits chosen from the store and from the select buttons.
#include <gtest/gtest.h>

#include <set>

#include "survival/items/inventory.h"
#include "survival/player/equipment.h"
#include "survival/player/vitals.h"
#include "tests/survival/survival_world.h"
#include "wardrobe/buying_consumables.h"
#include "wardrobe/outfit_buttons.h"

using namespace veloria;
using namespace survival_test;

namespace {

// The copy a drop places is recognised by this template's name, while the child it creates is
// called Dropped, a different name.
VELORIA_TEMPLATE("PanelTestDrop") { root.GetWorld().CreateObject("Dropped", &root); }
// A held tool for the equip test. The axe and the pick share it, so what tells them apart there is
// the slot each one sits in, not the object held.
VELORIA_TEMPLATE("PanelTestHeld") { root.AddComponent<EquipToolAxe>(); }

// These names are the keys of the buttons map and also the strings in the expected sets. A name
// added here must also be wired to its Inventory field in Build, or the inventory cannot show or
// hide that object.
const char* const kButtons[] = {"Use", "Equip", "Unequip", "Drop", "Swap", "UseGold", "StopGold"};

// Kept apart from the test fixture so that one test can build several independent worlds, as the
// stored outfit test does. Build must run before anything else is used, because the pointers are
// null until then.
struct PanelScene {
  // The survivor with vitals, equipment, an inventory of four slot widgets, the detail panel, the window, the coin
  // label, the outfits A..U under her and a select button per outfit. `before` fills the store first.
  void Build(const std::function<void()>& before = {}) {
    // The store is filled before the world exists, so values that components read at start, such
    // as the chosen outfit or the bought flags, are already there.
    if (before) before();
    w.Build([&] {
      SceneObject& window = w.world.CreateObject("InventoryWindow", &w.CanvasObject());
      // Collects the widgets in slot order, so that uiSlots[k] shows slots[k] once the list is
      // handed to the inventory.
      std::vector<Ref<ItemSlotUI>> ui;
      for (int k = 0; k < 4; ++k) {
        SceneObject& slot = w.world.CreateObject("Slot" + std::to_string(k), &window);
        Button& button = slot.AddComponent<Button>();
        Image& icon = w.world.CreateObject("Icon", &slot).AddComponent<Image>();
        Label& text = w.world.CreateObject("Quantity", &slot).AddComponent<Label>();
        // The outline is not wired to a field of the widget. The equip test finds it on the slot
        // object and expects it to follow the equipped state.
        slot.AddComponent<Outline>();
        ui.push_back(&slot.AddComponent<ItemSlotUI>([&](ItemSlotUI& s) {
          s.button = button;
          s.icon = icon;
          s.quantityText = text;
        }));
      }
      auto label = [&](const char* name) {
        return Ref<Label>(w.world.CreateObject(name, &window).AddComponent<Label>());
      };
      Ref<Label> name = label("Name"), description = label("Description"), stats = label("Stats"),
                 values = label("Values");
      // Plain objects without a Button component: the tests call the inventory's handlers directly
      // and look only at whether these objects are active.
      for (const char* b : kButtons) buttons[b] = w.world.CreateObject(b, &window);
      arrowHeadIcon = &w.world.CreateObject("ArrowHeadIcon", &window);
      coinLabel = &w.world.CreateObject("GoldCoinsStatusText", &w.CanvasObject()).AddComponent<Label>();
      // The index ties everything about an outfit together: its letter, its select button, its
      // object under the survivor and the number stored for it. Index 2 is C in each of them.
      for (int i = 0; i < kOutfitCount; ++i) {
        Button& select = w.MakeButton(std::string("Select") + OutfitLetter(i));
        AddOutfitSelectMarker(select.Object(), i);
        selects.push_back(select);
      }
      drop = &w.world.CreateObject("DropPoint");
      drop->transform().localPosition = glm::vec3(1, 0, 2);
      SceneObject& survivor = w.MakeSurvivor();
      for (int i = 0; i < kOutfitCount; ++i)
        outfits.push_back(w.world.CreateObject(std::string("Outfit") + OutfitLetter(i), &survivor));
      needs = &survivor.AddComponent<PlayerNeeds>();
      // The references are filled in by the initializer, so what they point to has to be created
      // earlier in this block.
      inventory = &survivor.AddComponent<Inventory>([&](Inventory& inv) {
        inv.uiSlots = ui;
        inv.inventoryWindow = window;
        inv.dropPosition = drop;
        inv.selectedItemName = name;
        inv.selectedItemDescription = description;
        inv.selectedItemStatName = stats;
        inv.selectedItemStatValue = values;
        inv.useButton = buttons["Use"];
        inv.equipButton = buttons["Equip"];
        inv.unequipButton = buttons["Unequip"];
        inv.dropButton = buttons["Drop"];
        inv.swapCoinsButton = buttons["Swap"];
        inv.UseGoldArrowButton = buttons["UseGold"];
        inv.UnusedGoldArrowButton = buttons["StopGold"];
        inv.ArrowHeadIcon = arrowHeadIcon;
        // Pointers to the lettered fields in alphabetical order, so that one loop can fill them.
        // The order must match the outfit index, and the list has 21 entries, so kOutfitCount must
        // not grow past that without new entries here.
        Ref<SceneObject>* fields[] = {
            &inv.ClothesA, &inv.ClothesB, &inv.ClothesC, &inv.ClothesD, &inv.ClothesE, &inv.ClothesF, &inv.ClothesG,
            &inv.ClothesH, &inv.ClothesI, &inv.ClothesJ, &inv.ClothesK, &inv.ClothesL, &inv.ClothesM, &inv.ClothesN,
            &inv.ClothesO, &inv.ClothesP, &inv.ClothesQ, &inv.ClothesR, &inv.ClothesS, &inv.ClothesT, &inv.ClothesU};
        for (int i = 0; i < kOutfitCount; ++i) *fields[i] = outfits[i];
      });
      manager = &survivor.AddComponent<EquipManager>();
    });
  }
  // The panel buttons shown now.
  std::set<std::string> Shown() {
    std::set<std::string> shown;
    for (auto& [name, object] : buttons)
      if (object->ActiveSelf()) shown.insert(name);
    return shown;
  }
  // Outfits shown now, as letters.
  std::string OutfitsShown() const {
    // Letters are added in index order, and two outfits worn at once would give a string such as
    // "AC". Comparing with a single letter therefore also proves that the other outfits are
    // hidden.
    std::string letters;
    for (int i = 0; i < kOutfitCount; ++i)
      if (outfits[i]->ActiveSelf()) letters += OutfitLetter(i);
    return letters;
  }
  // Items made here can be dropped. A test that needs one without a drop template calls
  // SurvivalWorld::MakeItem itself.
  std::shared_ptr<ItemDatabase> Item(const std::string& name, ItemType type, bool stack = true) {
    auto item = SurvivalWorld::MakeItem(name, type, stack, 10);
    item->dropTemplate = TemplateRef("PanelTestDrop");
    return item;
  }

  // Declared first and so destroyed last: the references below are released before the world they
  // point into.
  SurvivalWorld w;
  std::map<std::string, Ref<SceneObject>> buttons;
  std::vector<Ref<SceneObject>> outfits;
  std::vector<Ref<Button>> selects;
  Ref<SceneObject> arrowHeadIcon;
  Ref<Label> coinLabel;
  SceneObject* drop = nullptr;
  PlayerNeeds* needs = nullptr;
  Inventory* inventory = nullptr;
  EquipManager* manager = nullptr;
};

// The test framework makes a new fixture for each test, so each test calls Build itself and can
// choose what the store holds first.
class InventoryPanelTest : public ::testing::Test, public PanelScene {};

TEST_F(InventoryPanelTest, SelectingShowsTheItemAndTheButtonsOfItsType) {
  Build();
  EXPECT_TRUE(Shown().empty()) << "the panel starts cleared";
  struct Case {
    ItemType type;
    bool goldChosen;
    std::set<std::string> shown;
  } cases[] = {
      {ItemType::Resource, false, {"Drop"}},
      {ItemType::Equipable, false, {"Equip", "Drop"}},
      {ItemType::Consumable, false, {"Use", "Drop"}},
      {ItemType::Tent, false, {"Drop"}},
      {ItemType::CampFire, false, {"Drop"}},
      {ItemType::GoldArrow, false, {"Use", "UseGold"}},
      {ItemType::GoldArrow, true, {"Use", "StopGold"}},
      {ItemType::SilverArrow, false, {"Drop"}},
      {ItemType::Gold, false, {"Swap", "Drop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // The slot is written directly instead of through AddItem, so that each case replaces the
    // previous item in slot 0.
    inventory->slots[0]->item = Item("Thing", c.type);
    inventory->slots[0]->quantity = 2;
    // Must be set before selecting, because the choice between UseGold and StopGold is made during
    // the selection.
    inventory->isGoldArrow = c.goldChosen;
    inventory->SelectItem(0);
    EXPECT_EQ(Shown(), c.shown);
  }
  inventory->SelectItem(3);  // an empty slot changes nothing
  EXPECT_EQ(inventory->SelectedItemIndex(), 0);

  auto food = Item("Berries", ItemType::Consumable);
  food->description = "Sweet.";
  // Each effect adds one line to both stat labels, with a newline after the last one too. Whole
  // amounts are shown without decimals: 10 gives "10" and 2.5 gives "2.5".
  food->consumables = {{ConsumableType::Hunger, 10}, {ConsumableType::Sleep, 2.5f}};
  // Slot 0 still holds the item of the last case, so the berries land in slot 1, whose widget is
  // pressed next.
  inventory->AddItem(food, 1);
  inventory->uiSlots[1]->OnClickButton();
  EXPECT_EQ(inventory->selectedItemName->text, "Berries");
  EXPECT_EQ(inventory->selectedItemDescription->text, "Sweet.");
  EXPECT_EQ(inventory->selectedItemStatName->text, "Hunger\nSleep\n");
  EXPECT_EQ(inventory->selectedItemStatValue->text, "10\n2.5\n");
}

TEST_F(InventoryPanelTest, UsingAConsumableAppliesItsEffectsAndSpendsOneUnit) {
  Build();
  auto potion = Item("Potion", ItemType::Consumable);
  potion->consumables = {{ConsumableType::Health, 10}, {ConsumableType::Sleep, 5}};
  inventory->AddItem(potion, 2);
  // Health would reach 95 + 10 = 105 and stops at 100. A sleep effect lowers the need, so 3 - 5 =
  // -2 stops at 0.
  needs->health.currentValue = 95;
  needs->sleep.currentValue = 3;
  inventory->SelectItem(0);
  inventory->OnUseButton();
  EXPECT_FLOAT_EQ(needs->health.currentValue, 100) << "capped at the maximum";
  EXPECT_FLOAT_EQ(needs->sleep.currentValue, 0) << "floored at 0";
  EXPECT_EQ(inventory->slots[0]->quantity, 1);
  EXPECT_EQ(inventory->selectedItemName->text, "Potion") << "the panel keeps the item while units remain";
  // The second use takes the quantity from 1 to 0, which empties the slot and clears the panel's
  // buttons and name.
  inventory->OnUseButton();
  EXPECT_FALSE(inventory->slots[0]->item);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(inventory->selectedItemName->text, "");

  auto gold = Item("Gold", ItemType::Gold);  // Use does nothing for anything but a consumable
  // Slot 0 is free again after the last potion, so the gold goes there.
  inventory->AddItem(gold, 1);
  inventory->SelectItem(0);
  inventory->OnUseButton();
  EXPECT_EQ(inventory->slots[0]->quantity, 1);
}

TEST_F(InventoryPanelTest, EquippingAnotherItemPutsTheFirstAwayAndTheLastUnitsRemovalUnequips) {
  Build();
  auto axe = Item("Axe", ItemType::Equipable, false);
  auto pick = Item("Pick", ItemType::Equipable, false);
  axe->equipTemplate = pick->equipTemplate = TemplateRef("PanelTestHeld");
  // The order of adding fixes the slots used below: the axe in 0 and the pick in 1.
  inventory->AddItem(axe, 1);
  inventory->AddItem(pick, 1);
  inventory->SelectItem(0);
  inventory->OnEquipButton();
  EXPECT_TRUE(inventory->uiSlots[0]->equipped);
  EXPECT_TRUE(inventory->uiSlots[0]->GetComponent<Outline>()->IsEnabled());
  // Equipping redraws the panel by itself: Unequip replaces Equip without a new selection.
  EXPECT_EQ(Shown(), (std::set<std::string>{"Unequip", "Drop"}));
  ASSERT_TRUE(manager->currentEquip);

  inventory->SelectItem(1);
  // No unequip is asked for here; equipping the pick has to release the axe's slot on its own.
  inventory->OnEquipButton();
  EXPECT_FALSE(inventory->uiSlots[0]->equipped);
  EXPECT_FALSE(inventory->uiSlots[0]->GetComponent<Outline>()->IsEnabled()) << "A's outline goes out";
  EXPECT_TRUE(inventory->uiSlots[1]->equipped);

  // Removal goes by item and not by the selected slot. The only pick goes, so the slot must lose
  // its mark and the hand its tool.
  inventory->RemoveItem(pick);  // spent by a craft
  EXPECT_FALSE(inventory->uiSlots[1]->equipped);
  EXPECT_FALSE(manager->currentEquip);

  inventory->SelectItem(0);
  inventory->OnEquipButton();
  inventory->OnUnequipButton();
  EXPECT_FALSE(inventory->uiSlots[0]->equipped);
  EXPECT_EQ(Shown(), (std::set<std::string>{"Equip", "Drop"})) << "the panel is shown again with Equip";
}

TEST_F(InventoryPanelTest, DroppingPlacesOneCopyAndKeepsAnItemThatCannotBeDropped) {
  Build();
  auto wood = Item("Wood", ItemType::Resource);
  inventory->AddItem(wood, 2);
  inventory->SelectItem(0);
  inventory->OnDropButton();
  EXPECT_EQ(w.Named("PanelTestDrop").size(), 1u);
  EXPECT_EQ(inventory->slots[0]->quantity, 1);

  auto feather = SurvivalWorld::MakeItem("Feather");  // no drop template
  // One wood is left in slot 0, so the feather takes slot 1.
  inventory->AddItem(feather, 1);
  inventory->SelectItem(1);
  LogLines log;
  inventory->OnDropButton();
  EXPECT_EQ(inventory->slots[1]->quantity, 1) << "kept rather than lost";
  EXPECT_EQ(log.Warnings({"Feather", "no drop template"}), 1);
}

TEST_F(InventoryPanelTest, SwappingGoldAddsOneCoinPerUnitToTheStoredBalance) {
  Build([&] { w.store->SetInt("TotalGoldCoins", 40); });
  // The coin controller that keeps the balance and its label.
  w.Build([&] {
    // Built after the survivor because it needs the coin label that the first build created.
    w.world.CreateObject("Coins").AddComponent<BuyingConsumables>(
        [&](BuyingConsumables& b) { b.GoldCoinsStatusText = coinLabel; });
  });
  auto gold = Item("Gold", ItemType::Gold);
  inventory->AddItem(gold, 3);
  inventory->SelectItem(0);
  // Each press trades one unit for one coin, so the balance goes from 40 to 43 and the third press
  // uses up the gold.
  for (int k = 0; k < 3; ++k) inventory->OnSwapCoin();
  EXPECT_EQ(w.store->GetInt("TotalGoldCoins"), 43);
  EXPECT_EQ(coinLabel->text, "43");
  EXPECT_FALSE(inventory->slots[0]->item) << "the slot empties with the last unit";
  EXPECT_TRUE(Shown().empty());
  inventory->OnSwapCoin();  // nothing selected any more
  EXPECT_EQ(w.store->GetInt("TotalGoldCoins"), 43);

  // Balances that cannot take one more coin. At INT_MAX, adding one would overflow the int.
  struct Case {
    const char* label;
    std::function<void()> store;
  } refused[] = {
      {"a balance that is not a whole number", [&] { w.store->SetString("TotalGoldCoins", "lots"); }},
      {"a negative balance", [&] { w.store->SetInt("TotalGoldCoins", -5); }},
      {"a balance at the limit", [&] { w.store->SetInt("TotalGoldCoins", INT_MAX); }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.label);
    // The balance is changed while the world is running, so a refusal depends on what is stored at
    // the time of the press.
    c.store();
    inventory->AddItem(gold, 1);
    inventory->SelectItem(0);
    LogLines log;
    inventory->OnSwapCoin();
    EXPECT_EQ(inventory->slots[0]->quantity, 1) << "the gold is kept";
    EXPECT_EQ(log.Warnings({"the gold is kept"}), 1);
    // Emptied by hand because the refused unit is still there; otherwise the next case would stack
    // onto it and the quantity would be 2, not 1.
    inventory->slots[0]->item = nullptr;
    inventory->slots[0]->quantity = 0;
  }
}

TEST_F(InventoryPanelTest, ChoosingGoldArrowsShowsTheBadge) {
  Build();
  auto heads = Item("Heads", ItemType::GoldArrow);
  inventory->AddItem(heads, 2);
  inventory->SelectItem(0);
  // Sets the flag and the badge at once but leaves the panel's buttons alone, unlike equipping,
  // which redraws them.
  inventory->OnUseGoldArrowButton();
  EXPECT_TRUE(inventory->isGoldArrow);
  EXPECT_TRUE(arrowHeadIcon->ActiveSelf());
  EXPECT_EQ(Shown(), (std::set<std::string>{"Use", "UseGold"})) << "the buttons change on the next selection";
  inventory->SelectItem(0);
  EXPECT_EQ(Shown(), (std::set<std::string>{"Use", "StopGold"}));
  inventory->OnUnusedGoldArrowButton();
  EXPECT_FALSE(inventory->isGoldArrow);
  EXPECT_FALSE(arrowHeadIcon->ActiveSelf());
}

TEST_F(InventoryPanelTest, ToggleOpensAndClosesTheWindowWithThePointer) {
  Build();
  int opened = 0, closed = 0;
  inventory->onOpenInventory.AddListener([&] { ++opened; });
  inventory->onCloseInventory.AddListener([&] { ++closed; });
  inventory->AddItem(Item("Wood", ItemType::Resource), 1);
  EXPECT_FALSE(inventory->isOpen());
  // The game plays with the pointer locked to the view: opening frees it, closing locks it again.
  w.world.input().cursor = CursorState{CursorLockMode::Locked, false};
  inventory->Toggle();
  EXPECT_TRUE(inventory->isOpen());
  EXPECT_TRUE(inventory->isShowInventory);
  EXPECT_EQ(w.world.input().cursor, (CursorState{CursorLockMode::None, true}));
  // Selected while the window is open, so that the -1 expected after reopening shows a real reset.
  inventory->SelectItem(0);
  inventory->Toggle();
  EXPECT_FALSE(inventory->isOpen());
  EXPECT_EQ(w.world.input().cursor, (CursorState{CursorLockMode::Locked, false}));
  inventory->Toggle();
  EXPECT_EQ(inventory->SelectedItemIndex(), -1) << "opening clears the panel";
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(closed, 1);
  // A game played with a free pointer (mouse-look with a held button) gets it back free, not locked.
  inventory->Toggle();
  // Set while the window is closed, because opening is the moment when the pointer state to return
  // to is taken.
  w.world.input().cursor = CursorState{CursorLockMode::None, true};
  inventory->Toggle();
  inventory->Toggle();
  EXPECT_EQ(w.world.input().cursor, (CursorState{CursorLockMode::None, true}));
  inventory->ToggleCursor(false);  // closing without having freed it locks it, as before
  EXPECT_EQ(w.world.input().cursor, (CursorState{CursorLockMode::Locked, false}));
}

TEST_F(InventoryPanelTest, TheStoredOutfitIsWornAndTheSelectButtonsChangeIt) {
  struct Case {
    const char* label;
    std::function<void(KeyValueStore&)> store;
    std::string worn;
    int warnings;
  } cases[] = {
      {"no stored choice", [](KeyValueStore&) {}, "A", 0},
      {"outfit Q", [](KeyValueStore& s) { s.SetInt("selectClothes", 16); }, "Q", 0},
      {"out of range", [](KeyValueStore& s) { s.SetInt("selectClothes", 99); }, "A", 1},
      {"not a number", [](KeyValueStore& s) { s.SetString("selectClothes", "red"); }, "A", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new world for each case, since the stored choice is read when the survivor starts.
    PanelScene fresh;
    LogLines log;
    fresh.Build([&] { c.store(*fresh.w.store); });
    // Index 0 is A, so 16 is Q. A value of 99 lies past the last index, 20, and falls back to A
    // with a warning, as text does.
    EXPECT_EQ(fresh.OutfitsShown(), c.worn);
    EXPECT_EQ(log.Warnings({"selectClothes"}), c.warnings);
    EXPECT_EQ(fresh.w.ads.ShowCount(), 1) << "every dressing is followed by an advertisement";
  }

  // This is the first build of the fixture's own scene; the worlds made in the loop had their own
  // stores.
  Build([&] { w.store->SetInt("ClothesP", 1); });
  EXPECT_FALSE(selects[5]->Object().ActiveSelf()) << "F is sold and not bought";
  EXPECT_TRUE(selects[15]->Object().ActiveSelf()) << "P is bought";
  EXPECT_TRUE(selects[2]->Object().ActiveSelf()) << "C is free";
  selects[2]->onClick.Invoke();
  EXPECT_EQ(OutfitsShown(), "C");
  EXPECT_EQ(w.store->GetInt("selectClothes"), 2);
  EXPECT_EQ(inventory->SelectClothes, 2);
  // One advertisement for the dressing at start and one for the change to C.
  EXPECT_EQ(w.ads.ShowCount(), 2);
}

}  // namespace
