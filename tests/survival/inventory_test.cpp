// The inventory core on a headless world: slots and widgets made at start, the stored arrowhead stock, adding
// with stacks, limits, bad input and a full grid, removing and counting, unequipping on the last unit, spending
// arrows, the arrow trackers following only their own kind, and calls by name with an item's asset name.
#include <gtest/gtest.h>

#include <climits>

#include "platform/core/registry.h"
#include "survival/items/inventory.h"
#include "survival/player/controls.h"
#include "survival/player/equipment.h"
#include "tests/survival/survival_world.h"

using namespace veloria;
using namespace survival_test;

namespace {

// The child has a different name from its template, so a search for "SurvivalTestDroppedItem"
// counts one object per dropped copy and the pouches don't inflate the total.
VELORIA_TEMPLATE("SurvivalTestDroppedItem") { root.GetWorld().CreateObject("Pouch", &root); }
// Stands in as the axe's equip template in the unequip test, giving the equipment manager a real
// component to hold.
VELORIA_TEMPLATE("SurvivalTestHeldItem") { root.AddComponent<EquipToolAxe>(); }

// Each test gets a new fixture, and so a new world, a new store and newly registered items. Tests
// that loop over cases reuse one fixture, so they clear the world themselves before building
// again.
class InventoryTest : public ::testing::Test {
 protected:
  // The survivor with her inventory (`widgets` slot widgets, or `slotCount` bare slots when 0), the equipment
  // manager, the input system and a drop point; `before` runs first inside the build (to fill the store).
  void BuildSurvivor(int widgets = 0, int slotCount = 4) {
    // Build ends by stepping one frame, so the inventory has already started when this returns and
    // its slots can be read at once. Whatever the start should see, such as stored values or a log
    // recorder, must be in place before the call.
    w.Build([&] {
      std::vector<Ref<ItemSlotUI>> ui;
      for (int k = 0; k < widgets; ++k) {
        SceneObject& slot = w.world.CreateObject("Slot" + std::to_string(k), &w.CanvasObject());
        SceneObject& iconObject = w.world.CreateObject("Icon", &slot);
        Image& icon = iconObject.AddComponent<Image>();
        Label& text = w.world.CreateObject("Quantity", &slot).AddComponent<Label>();
        slot.AddComponent<Outline>();
        ui.push_back(&slot.AddComponent<ItemSlotUI>([&](ItemSlotUI& s) {
          s.icon = icon;
          s.quantityText = text;
          // A deliberately wrong position: no test builds that many widgets, so an index of 0, 1
          // or 2 seen later must have been written by the inventory when it started.
          s.index = 99;
        }));
      }
      drop = &w.world.CreateObject("DropPoint");
      drop->transform().localPosition = glm::vec3(3, 0, 4);
      survivor = &w.MakeSurvivor();
      survivor->AddComponent<InputSystem>();
      // The fields are set in the initializer so that they are filled before the inventory starts.
      // Both sizes are passed on, and the widgets win: 3 widgets with the default slotCount of 4
      // give 3 slots.
      inventory = &survivor->AddComponent<Inventory>([&](Inventory& i) {
        i.uiSlots = ui;
        i.slotCount = slotCount;
        i.dropPosition = drop;
        i.ArrowHeadItem = arrowHead;
      });
      manager = &survivor->AddComponent<EquipManager>();
    });
  }
  // Slot contents as (item name or "-", quantity) pairs.
  std::vector<std::pair<std::string, int>> Contents() const {
    std::vector<std::pair<std::string, int>> out;
    // The name depends on the item, not on the quantity, so a slot that keeps its item at zero
    // units reads ("ArrowHeadItem", 0) while an emptied one reads ("-", 0). The arrow tests rely
    // on that difference.
    for (const auto& s : inventory->slots) out.emplace_back(s->item ? s->item->name : "-", s->quantity);
    return out;
  }
  using Slots = std::vector<std::pair<std::string, int>>;

  SurvivalWorld w;
  // MakeItem also registers the record as an asset under its name, which is what lets the
  // call-by-name test find "SilverArrowItem". This item's type is GoldArrow, so its units show up
  // in the GoldArrow fields.
  std::shared_ptr<ItemDatabase> arrowHead = SurvivalWorld::MakeItem("ArrowHeadItem", ItemType::GoldArrow, true, 50);
  std::shared_ptr<ItemDatabase> silver = SurvivalWorld::MakeItem("SilverArrowItem", ItemType::SilverArrow, true, 50);
  std::shared_ptr<ItemDatabase> wood = SurvivalWorld::MakeItem("Wood", ItemType::Resource, true, 10);
  std::shared_ptr<ItemDatabase> axe = SurvivalWorld::MakeItem("AxeItem", ItemType::Equipable, false, 1);
  // These four point at objects living in the world. After w.world.Clear() they are stale until
  // the next BuildSurvivor assigns them again, so nothing may be read through them in between.
  SceneObject* survivor = nullptr;
  SceneObject* drop = nullptr;
  Inventory* inventory = nullptr;
  EquipManager* manager = nullptr;
};

TEST_F(InventoryTest, StartMakesOneClearedSlotPerWidgetOrTheSlotCount) {
  BuildSurvivor(3);
  EXPECT_EQ(Inventory::instance.Get(), inventory);
  ASSERT_EQ(inventory->slots.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(inventory->uiSlots[k]->index, k);
    EXPECT_FALSE(inventory->uiSlots[k]->icon->Object().ActiveSelf()) << "cleared";
  }
  // The first survivor and her inventory go before the second is built, so the slot count below
  // comes from the new inventory alone.
  w.world.Clear();
  BuildSurvivor(0, 6);
  EXPECT_EQ(inventory->slots.size(), 6u);
}

TEST_F(InventoryTest, TheStoredArrowheadStockIsGrantedAtStart) {
  struct Case {
    const char* name;
    std::function<void(KeyValueStore&)> store;
    // Units expected in the first slot; 0 means that no slot holds the item at all.
    int granted;
    // Whether a warning or error naming the key is expected. A missing, zero or negative stock is
    // passed over quietly, while a value that is no usable int is reported.
    bool logged;
  };
  // The last case stores 1099511627776, far above the largest int. Cutting it to 32 bits would
  // also leave 0, so the expected log line is what shows that the value was refused and not merely
  // truncated.
  const Case cases[] = {
      {"missing", [](KeyValueStore&) {}, 0, false},
      {"zero", [](KeyValueStore& s) { s.SetInt("TotalArrowHead", 0); }, 0, false},
      {"negative", [](KeyValueStore& s) { s.SetInt("TotalArrowHead", -3); }, 0, false},
      {"four", [](KeyValueStore& s) { s.SetInt("TotalArrowHead", 4); }, 4, false},
      {"text", [](KeyValueStore& s) { s.SetString("TotalArrowHead", "lots"); }, 0, true},
      {"a fraction", [](KeyValueStore& s) { s.SetFloat("TotalArrowHead", 2.5f); }, 0, true},
      {"beyond an int", [](KeyValueStore& s) { s.SetInt("TotalArrowHead", 1LL << 40); }, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.world.Clear();
    // The store outlives the cleared world, so the previous case's value would otherwise still be
    // there for "missing".
    w.store->DeleteAll();
    c.store(*w.store);
    // Made before the build, because the stock is read during the start and its warning would be
    // missed by a later recorder.
    LogLines log;
    BuildSurvivor();
    EXPECT_EQ(inventory->HasItems(arrowHead, 1), c.granted > 0);
    if (c.granted) {
      EXPECT_EQ(Contents()[0], (std::pair<std::string, int>{"ArrowHeadItem", c.granted}));
      EXPECT_EQ(inventory->GoldArrowQuantity, c.granted);
    }
    EXPECT_EQ(log.Warnings({"TotalArrowHead"}) > 0, c.logged);
  }
}

TEST_F(InventoryTest, AddingFillsStacksThenEmptySlots) {
  auto rope = SurvivalWorld::MakeItem("Rope", ItemType::Resource, false, 10);
  auto big = SurvivalWorld::MakeItem("Big", ItemType::Resource, true, INT_MAX);
  struct Step {
    std::shared_ptr<ItemDatabase> item;
    int quantity;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Slots expected;
  };
  // Room is judged before adding, not after. Wood has a maximum of 10: at 9 it is open and takes
  // all 5, giving 14; at 14 it is closed, so the next unit opens a second slot. Only the int limit
  // splits an addition: INT_MAX - 1 takes 1 of the 5 and the other 4 go to a new slot.
  const Case cases[] = {
      {"a stack below its maximum takes the whole quantity",
       {{wood, 9}, {wood, 5}, {wood, 1}},
       {{"Wood", 14}, {"Wood", 1}, {"-", 0}, {"-", 0}}},
      {"a full stack is closed", {{wood, 10}, {wood, 2}}, {{"Wood", 10}, {"Wood", 2}, {"-", 0}, {"-", 0}}},
      {"a kind that does not stack always takes a new slot",
       {{rope, 3}, {rope, 3}},
       {{"Rope", 3}, {"Rope", 3}, {"-", 0}, {"-", 0}}},
      {"a stack never passes the largest int",
       {{big, INT_MAX - 1}, {big, 5}},
       {{"Big", INT_MAX}, {"Big", 4}, {"-", 0}, {"-", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.world.Clear();
    BuildSurvivor();
    for (const Step& s : c.steps) inventory->AddItem(s.item, s.quantity);
    EXPECT_EQ(Contents(), c.expected);
  }
  // A stack that passes its maximum says so once, when it does.
  w.world.Clear();
  BuildSurvivor();
  LogLines log;
  inventory->AddItem(wood, 9);
  inventory->AddItem(wood, 5);
  inventory->AddItem(wood, 1);
  // Counts over all lines, not just warnings, so the level of the message is left open. The third
  // addition goes to a new slot and must not repeat it.
  EXPECT_EQ(LogLines::Count(log.lines, {"Wood", "holds 14 of 10"}), 1);
}

TEST_F(InventoryTest, BadAdditionsLogAndAddNothing) {
  BuildSurvivor();
  inventory->AddItem(wood, 2);
  const Slots before = Contents();
  struct Case {
    std::shared_ptr<ItemDatabase> item;
    int quantity;
  };
  // Two bad quantities with a good item, then a good quantity with no item, so each check is
  // exercised alone.
  for (const Case& c : {Case{wood, 0}, Case{wood, -3}, Case{nullptr, 5}}) {
    SCOPED_TRACE(c.quantity);
    LogLines log;
    inventory->AddItem(c.item, c.quantity);
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(log.Warnings({"AddItem", "nothing added"}), 1);
  }
}

TEST_F(InventoryTest, AFullGridDropsOneCopyPerUnitAtTheDropPoint) {
  // Two slots are enough to fill the grid with wood and an axe. The wood stays at 3 of 10, leaving
  // an open stack for the later addition.
  BuildSurvivor(0, 2);
  auto stone = SurvivalWorld::MakeItem("StoneItem", ItemType::Resource, true, 5);
  stone->dropTemplate = TemplateRef("SurvivalTestDroppedItem");
  inventory->AddItem(wood, 3);
  inventory->AddItem(axe, 1);
  const Slots full = Contents();

  // Seven is above the stone's stack maximum of 5, which shows that dropping ignores stack sizes:
  // each unit becomes its own object.
  inventory->AddItem(stone, 7);
  EXPECT_EQ(Contents(), full) << "the grid is unchanged";
  const std::vector<SceneObject*> dropped = w.Named("SurvivalTestDroppedItem");
  ASSERT_EQ(dropped.size(), 7u) << "every unit lies in the world, none is lost";
  for (SceneObject* d : dropped) EXPECT_EQ(d->transform().Position(), glm::vec3(3, 0, 4));

  LogLines log;
  inventory->AddItem(wood, 1);  // the stack of wood still has room and takes it
  EXPECT_EQ(Contents()[0].second, 4);
  // With no slot and no template there is nowhere for the feather to go, so it is reported and the
  // count of dropped objects stays at 7.
  inventory->AddItem(SurvivalWorld::MakeItem("Feather"), 1);  // no drop template
  EXPECT_EQ(w.Named("SurvivalTestDroppedItem").size(), 7u);
  EXPECT_EQ(log.Warnings({"Feather", "no drop template"}), 1);
}

TEST_F(InventoryTest, RemovingTakesOneUnitFromTheFirstSlotHoldingTheKind) {
  BuildSurvivor(4);
  inventory->AddItem(wood, 10);
  // The first stack is exactly full at 10, so these 2 open a second slot and the kind is held
  // twice.
  inventory->AddItem(wood, 2);
  inventory->RemoveItem(wood);
  EXPECT_EQ(Contents(), (Slots{{"Wood", 9}, {"Wood", 2}, {"-", 0}, {"-", 0}}));
  inventory->RemoveItem(silver);  // a kind no slot holds
  inventory->RemoveItem(nullptr);
  EXPECT_EQ(Contents(), (Slots{{"Wood", 9}, {"Wood", 2}, {"-", 0}, {"-", 0}}));
  // Nine calls use up exactly what slot 0 still holds. The second stack is neither touched nor
  // moved down into the freed slot.
  for (int k = 0; k < 9; ++k) inventory->RemoveItem(wood);
  EXPECT_EQ(Contents(), (Slots{{"-", 0}, {"Wood", 2}, {"-", 0}, {"-", 0}}));
  EXPECT_FALSE(inventory->uiSlots[0]->icon->Object().ActiveSelf());
  EXPECT_EQ(inventory->uiSlots[1]->quantityText->text, "2");
  inventory->RemoveItem(wood);
  EXPECT_EQ(inventory->uiSlots[1]->quantityText->text, "") << "a single unit shows no number";
  EXPECT_TRUE(inventory->uiSlots[1]->icon->Object().ActiveSelf());
}

TEST_F(InventoryTest, RemovingTheEquippedSlotsLastUnitPutsItAway) {
  axe->equipTemplate = TemplateRef("SurvivalTestHeldItem");
  BuildSurvivor(4);
  inventory->AddItem(wood, 1);
  inventory->AddItem(axe, 1);
  manager->EquipNewItem(axe);
  // The test equips through the manager directly, so the widget's flag is set by hand. Wood took
  // slot 0, which puts the axe at index 1.
  inventory->uiSlots[1]->equipped = true;
  // The equipped object is looked for only after a frame has passed.
  w.Frame();
  ASSERT_TRUE(manager->currentEquip);
  inventory->RemoveItem(axe);
  EXPECT_FALSE(manager->currentEquip);
  EXPECT_FALSE(inventory->uiSlots[1]->equipped);
  EXPECT_EQ(Contents()[1], (std::pair<std::string, int>{"-", 0}));
}

TEST_F(InventoryTest, HasItemsAddsUpEverySlotOfTheKind) {
  struct Case {
    int first, second, asked;
    bool expected;
  };
  // The rope doesn't stack, so 3 and 2 sit in separate slots and asking for 5 succeeds only if
  // both are added up. Asking for 0 or less is true as long as the grid has slots.
  const Case cases[] = {{3, 2, 5, true}, {3, 1, 5, false}, {3, 2, 6, false}, {3, 2, 0, true}, {3, 2, -1, true}};
  auto rope = SurvivalWorld::MakeItem("Rope", ItemType::Resource, false, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.second) + " asked " + std::to_string(c.asked));
    w.world.Clear();
    BuildSurvivor();
    inventory->AddItem(wood, 1);  // another kind first
    inventory->AddItem(rope, c.first);
    inventory->AddItem(rope, c.second);
    EXPECT_EQ(inventory->HasItems(rope, c.asked), c.expected);
  }
  EXPECT_FALSE(inventory->HasItems(nullptr, 1));
  w.world.Clear();
  BuildSurvivor(0, 0);
  EXPECT_FALSE(inventory->HasItems(wood, 0)) << "a grid with no slots has nothing";
}

TEST_F(InventoryTest, SpendingGoldArrowsKeepsTheirSlotAtZero) {
  BuildSurvivor(4);
  inventory->AddItem(arrowHead, 2);
  // RemoveArrow takes no argument; this flag tells it which kind to spend. It is expected to stay
  // set at 2 to 1 and to drop at 1 to 0.
  inventory->isGoldArrow = true;
  w.Frame();
  EXPECT_EQ(inventory->GoldArrowQuantity, 2);
  inventory->RemoveArrow();
  EXPECT_TRUE(inventory->isGoldArrow);
  inventory->RemoveArrow();
  EXPECT_FALSE(inventory->isGoldArrow);
  EXPECT_EQ(Contents()[0], (std::pair<std::string, int>{"ArrowHeadItem", 0})) << "the entry stays in the grid";
  EXPECT_TRUE(inventory->uiSlots[0]->icon->Object().ActiveSelf());
  EXPECT_EQ(inventory->uiSlots[0]->quantityText->text, "");
  EXPECT_EQ(inventory->GoldArrowSlotIndex, 0);
  // Calls the gold operation directly, since the flag that would lead RemoveArrow to it is already
  // off.
  inventory->RemoveGoldArrow();  // nothing left: nothing happens
  inventory->RemoveItem(arrowHead);
  EXPECT_EQ(Contents()[0].second, 0) << "an empty stack gives nothing and never goes below 0";
  // The entry left at zero counts as a stack with room, so the arrows return to slot 0 and don't
  // open a new one.
  inventory->AddItem(arrowHead, 3);
  w.Frame();
  EXPECT_EQ(Contents()[0], (std::pair<std::string, int>{"ArrowHeadItem", 3})) << "later arrows stack into it";
  EXPECT_EQ(inventory->GoldArrowQuantity, 3);
}

TEST_F(InventoryTest, SpendingTheLastSilverArrowEmptiesItsSlotAndStopsAiming) {
  BuildSurvivor(4);
  inventory->AddItem(wood, 1);
  inventory->AddItem(silver, 2);
  inventory->isSilverArrow = true;
  w.Frame();
  EXPECT_EQ(inventory->SilverArrowSlotIndex, 1);
  EXPECT_EQ(inventory->SilverArrowQuantity, 2);
  // The aiming flag is the controls' own between frames; set it just before each shot.
  InputSystem::instance->isAiming = true;
  inventory->RemoveArrow();
  EXPECT_TRUE(InputSystem::instance->isAiming);
  w.Frame();
  EXPECT_EQ(inventory->SilverArrowQuantity, 1);
  InputSystem::instance->isAiming = true;
  // The last unit goes here. Unlike gold arrows, silver ones leave no entry behind: the slot is
  // cleared, and aiming ends in the same call, without waiting for a frame.
  inventory->RemoveArrow();
  EXPECT_FALSE(InputSystem::instance->isAiming);
  EXPECT_FALSE(inventory->isSilverArrow);
  EXPECT_EQ(Contents()[1], (std::pair<std::string, int>{"-", 0}));
  EXPECT_EQ(inventory->SilverArrowQuantity, 0);
  inventory->RemoveSilverArrow();  // none left: nothing happens
  EXPECT_EQ(Contents()[1], (std::pair<std::string, int>{"-", 0}));
}

TEST_F(InventoryTest, ArrowTrackersFollowOnlySlotsHoldingTheirKind) {
  BuildSurvivor(4);
  inventory->AddItem(silver, 1);
  inventory->AddItem(arrowHead, 2);
  w.Frame();
  ASSERT_EQ(inventory->SilverArrowSlotIndex, 0);
  inventory->RemoveSilverArrow();  // slot 0 empties
  // Slot 0 is the first empty one, so the wood lands exactly where the silver tracker was
  // pointing, the case in which a stale tracker would count or spend the wrong item.
  inventory->AddItem(wood, 7);     // and takes wood
  ASSERT_EQ(Contents()[0], (std::pair<std::string, int>{"Wood", 7}));
  w.Frames(2);
  EXPECT_EQ(inventory->SilverArrowQuantity, 0) << "the wood is not counted as arrows";
  EXPECT_EQ(inventory->SilverArrowSlot, nullptr);
  EXPECT_EQ(inventory->SilverArrowSlotIndex, -1);
  inventory->RemoveSilverArrow();
  EXPECT_EQ(Contents()[0], (std::pair<std::string, int>{"Wood", 7})) << "spending arrows never takes wood";

  // A slot changed behind the inventory's back drops its tracker at the next frame.
  inventory->slots[1]->item = wood;
  w.Frame();
  EXPECT_EQ(inventory->GoldArrowSlot, nullptr);
  EXPECT_EQ(inventory->GoldArrowQuantity, 0);

  // Silver arrows added later are tracked again, wherever they land.
  inventory->AddItem(silver, 4);
  w.Frame();
  // Slot 0 holds wood and slot 1 was turned into wood above, so slot 2 is the first empty one.
  EXPECT_EQ(inventory->SilverArrowSlotIndex, 2);
  EXPECT_EQ(inventory->SilverArrowQuantity, 4);
}

TEST_F(InventoryTest, OperationsAreCalledByNameWithAnItemsAssetName) {
  BuildSurvivor();
  const TypeInfo* type = inventory->Type();
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->name, "Inventory");
  const OperationInfo* add = type->FindOperation("AddItem");
  ASSERT_NE(add, nullptr);
  // One parser per parameter, in order: item, then quantity. The check stops the test before the
  // indexing below could run past the end.
  ASSERT_EQ(add->parsers.size(), 2u);
  std::string why;
  // Turns text into an argument value. An empty result means refusal, with the reason left in
  // `why`.
  std::optional<Value> item = add->parsers[0]("SilverArrowItem", &w.world, &why);
  ASSERT_TRUE(item) << why;
  std::optional<Value> quantity = add->parsers[1]("10", &w.world, &why);
  ASSERT_TRUE(quantity) << why;
  const Value args[] = {*item, *quantity};
  w.world.CallOperation(*inventory, "AddItem", args);
  EXPECT_EQ(Contents()[0], (std::pair<std::string, int>{"SilverArrowItem", 10}));
  EXPECT_FALSE(add->parsers[0]("NoSuchItem", &w.world, &why)) << "an unknown asset name is refused";

  // Here the item is given as a plain string value, without going through the parser, and the call
  // must still resolve it by asset name. The slot holds 10, so asking for 10 is just met.
  const Value hasArgs[] = {Value(std::string("SilverArrowItem")), Value(10LL)};
  EXPECT_EQ(w.world.CallOperation(*inventory, "HasItems", hasArgs)->AsBool(), true);
  for (const char* name : {"RemoveItem", "RemoveGoldArrow", "RemoveSilverArrow", "RemoveArrow", "UpdateUI"})
    EXPECT_NE(type->FindOperation(name), nullptr) << name;
  for (const char* name : {"slots", "uiSlots", "slotCount", "SilverArrowQuantity", "GoldArrowSlot", "ArrowHeadItem"})
    EXPECT_NE(type->FindField(name), nullptr) << name;
  ASSERT_NE(Registry::FindRecord("ItemDatabase"), nullptr);
  EXPECT_NE(Registry::FindRecord("ItemDatabase")->FindField("maxStackamount"), nullptr);
}

}  // namespace
