// Crafting on a headless world: recipe widgets showing the product and its cost lines, affordability with lines of
// one kind added up and its tints, re-tinting when the window is shown again and after every craft, paying all or
// nothing in slot order, the advertisement rule, the window hiding when the inventory opens, the crafting table
// and the craft button, and recipes that cannot be paid as authored.
#include <gtest/gtest.h>

#include "platform/core/registry.h"
#include "survival/items/crafting.h"
#include "survival/items/interactable.h"
#include "survival/items/inventory.h"
#include "survival/player/equipment.h"
#include "tests/survival/survival_world.h"

using namespace veloria;
using namespace survival_test;

namespace {

using Slots = std::vector<std::pair<std::string, int>>;
using Lines = std::vector<std::pair<std::shared_ptr<ItemDatabase>, int>>;

// Cost lines go in exactly as given, with no checks, so a test can author a zero, negative or
// itemless line. Adding the recipe to the asset registry is what lets tests look it up by name, as
// with "Doubled".
std::shared_ptr<CraftingRecipe> Recipe(const std::string& name, std::shared_ptr<ItemDatabase> product, const Lines& lines) {
  auto recipe = std::make_shared<CraftingRecipe>();
  recipe->name = name;
  recipe->itemToCraft = std::move(product);
  for (const auto& [item, quantity] : lines) recipe->cost.push_back(ResourceCost{item, quantity});
  AssetRegistry::Add(recipe);
  return recipe;
}

// Each call makes a new sprite, so comparing icon pointers tells one item's icon from another's.
std::shared_ptr<ItemDatabase> WithIcon(std::shared_ptr<ItemDatabase> item) {
  item->icon = std::make_shared<Sprite>();
  item->icon->name = item->name + "Icon";
  return item;
}

// Build must come first in a test, since it fills the raw pointers below. After that the usual
// order is Fill, Reopen, press: changing the inventory does not update the tints, so a press
// straight after Fill would act on an old answer.
class CraftingTest : public ::testing::Test {
 protected:
  // The survivor with a six-slot inventory, a crafting window (shown) with one widget per recipe, a crafting table
  // and a craft button.
  void Build(const std::vector<std::shared_ptr<CraftingRecipe>>& recipes, int costWidgets = 3) {
    w.Build([&] {
      survivor = &w.MakeSurvivor();
      inventory = &survivor->AddComponent<Inventory>([](Inventory& i) { i.slotCount = 6; });
      survivor->AddComponent<EquipManager>();
      windowObject = &w.world.CreateObject("CraftingWindow", &w.CanvasObject());
      std::vector<Ref<CraftingRecipeUI>> uis;
      // Widgets, their parts and the recipes are made in the same order, so index k means the same
      // recipe in widgetParts, in widgets and in the list given to Build.
      for (size_t k = 0; k < recipes.size(); ++k) {
        SurvivalWorld::RecipeWidgetParts parts = w.MakeRecipeWidget("Recipe" + std::to_string(k), *windowObject, costWidgets);
        widgetParts.push_back(parts);
        uis.emplace_back(parts.object->AddComponent<CraftingRecipeUI>([&](CraftingRecipeUI& u) {
          u.recipe = recipes[k];
          u.backGroundImage = *parts.background;
          u.icon = *parts.icon;
          u.itemname = *parts.name;
          u.resourceCosts = parts.costs;
        }));
      }
      // The window receives the same silver item that the advertisement test crafts, which lets
      // that test tell the exempt product from an ordinary one.
      window = &windowObject->AddComponent<CraftingWindow>([&](CraftingWindow& c) {
        c.SilverArrowItem = silver;
        c.recipeUIs = uis;
      });
      // The table and the button get no references here. The table test relies on that when it
      // checks that they point at the window and the inventory once the scene has been built.
      table = &w.world.CreateObject("CraftingTable").AddComponent<CraftingTable>();
      button = &w.MakeButton("CraftButton").Object().AddComponent<CraftButton>();
    });
    for (const auto& ui : window->recipeUIs) widgets.push_back(ui.Get());
    adsAtStart = w.ads.ShowCount();  // the survivor's dressing at start is followed by one
  }
  // Advertisements shown since the scene started.
  int Ads() const { return w.ads.ShowCount() - adsAtStart; }
  // Baseline taken at the end of Build, so that Ads() counts from zero for the test's own actions.
  int adsAtStart = 0;
  // Replaces the inventory's contents, slot by slot, in order.
  void Fill(const Lines& contents) {
    // Empties the slot objects in place and keeps the six slots themselves. AddItem then fills
    // from the front, so the order of the lines decides the layout.
    for (auto& slot : inventory->slots) *slot = ItemSlot{};
    for (const auto& [item, quantity] : contents) inventory->AddItem(item, quantity);
  }
  // Lists empty slots too, as "-" with their quantity, so a comparison pins down the position of
  // each stack and shows that a spent slot went back to 0.
  Slots Contents() const {
    Slots out;
    for (const auto& s : inventory->slots) out.emplace_back(s->item ? s->item->name : "-", s->quantity);
    return out;
  }
  // Hides and shows the window again, as closing and reopening it does.
  void Reopen() {
    windowObject->SetActive(false);
    windowObject->SetActive(true);
  }

  SurvivalWorld w;
  std::shared_ptr<ItemDatabase> wood = WithIcon(SurvivalWorld::MakeItem("Wood", ItemType::Resource, true, 3));
  std::shared_ptr<ItemDatabase> stone = WithIcon(SurvivalWorld::MakeItem("Stone", ItemType::Resource, true, 10));
  std::shared_ptr<ItemDatabase> silver = WithIcon(SurvivalWorld::MakeItem("SilverArrow", ItemType::SilverArrow, true, 50));
  std::shared_ptr<ItemDatabase> axe = WithIcon(SurvivalWorld::MakeItem("Axe", ItemType::Equipable, false, 1));
  std::shared_ptr<ItemDatabase> rope = WithIcon(SurvivalWorld::MakeItem("Rope", ItemType::Resource, true, 10));
  SceneObject* survivor = nullptr;
  SceneObject* windowObject = nullptr;
  Inventory* inventory = nullptr;
  CraftingWindow* window = nullptr;
  CraftingTable* table = nullptr;
  CraftButton* button = nullptr;
  std::vector<SurvivalWorld::RecipeWidgetParts> widgetParts;
  std::vector<CraftingRecipeUI*> widgets;
};

TEST_F(CraftingTest, AWidgetShowsItsProductAndOneCostWidgetPerLineAndHidesTheRest) {
  Build({Recipe("AxeRecipe", axe, {{wood, 3}, {stone, 2}})}, 3);
  const auto& parts = widgetParts[0];
  EXPECT_EQ(parts.icon->sprite, axe->icon);
  EXPECT_EQ(parts.name->text, "Axe");
  struct Case {
    size_t widget;
    bool shown;
    std::shared_ptr<Sprite> icon;
    std::string quantity;
  };
  // The recipe has two cost lines and the widget has three cost images, so index 2 is the surplus
  // one. It is checked just for being hidden; its sprite and text do not matter.
  for (const Case& c : std::vector<Case>{{0, true, wood->icon, "3"}, {1, true, stone->icon, "2"}, {2, false, nullptr, ""}}) {
    Image& cost = *parts.costs[c.widget];
    EXPECT_EQ(cost.Object().ActiveSelf(), c.shown) << c.widget;
    if (!c.shown) continue;
    EXPECT_EQ(cost.sprite, c.icon) << c.widget;
    EXPECT_EQ(cost.Object().GetComponentInChildren<Label>(true)->text, c.quantity) << c.widget;
  }
}

TEST_F(CraftingTest, AffordabilityAddsUpLinesOfOneKindAndTintsTheBackground) {
  Build({Recipe("Probe", axe, {{wood, 1}})});
  CraftingRecipeUI& ui = *widgets[0];
  struct Case {
    const char* name;
    Lines contents;
    Lines cost;
    bool affordable;
  };
  // The cases with 2 wood + 2 wood separate a sum from a line-by-line test. With 3 wood held, each
  // line alone passes (3 is at least 2), yet the total of 4 does not; one more wood makes it
  // affordable.
  const std::vector<Case> cases = {
      {"3 wood 2 stone, holding 3 wood 1 stone", {{wood, 3}, {stone, 1}}, {{wood, 3}, {stone, 2}}, false},
      {"3 wood 2 stone, holding 3 wood 2 stone", {{wood, 3}, {stone, 2}}, {{wood, 3}, {stone, 2}}, true},
      {"wood counted over two stacks", {{wood, 3}, {wood, 2}}, {{wood, 5}}, true},
      {"2 wood + 2 wood, holding 3", {{wood, 3}, {stone, 1}}, {{wood, 2}, {stone, 1}, {wood, 2}}, false},
      {"2 wood + 2 wood, holding 4", {{wood, 3}, {wood, 1}, {stone, 1}}, {{wood, 2}, {stone, 1}, {wood, 2}}, true},
      {"nothing held", {}, {{stone, 1}}, false},
  };
  for (const Case& c : cases) {
    Fill(c.contents);
    // Swapping the recipe on the one widget and calling UpdateCanCraft directly tests the
    // calculation by itself, without hiding and showing the window.
    ui.recipe = Recipe("Probe", axe, c.cost);
    ui.UpdateCanCraft();
    EXPECT_EQ(ui.CanCraft(), c.affordable) << c.name;
    EXPECT_EQ(widgetParts[0].background->color, c.affordable ? ui.canCraftColor : ui.cannotCraftColor) << c.name;
  }
}

TEST_F(CraftingTest, AnUnaffordablePressDoesNothingUntilTheMissingStoneArrivesAndTheWindowReopens) {
  Build({Recipe("AxeRecipe", axe, {{wood, 3}, {stone, 2}})});
  Fill({{wood, 3}, {stone, 1}});
  Reopen();
  CraftingRecipeUI& ui = *widgets[0];
  ASSERT_FALSE(ui.CanCraft());
  EXPECT_EQ(widgetParts[0].background->color, ui.cannotCraftColor);
  ui.OnClickButton();
  EXPECT_EQ(Contents(), (Slots{{"Wood", 3}, {"Stone", 1}, {"-", 0}, {"-", 0}, {"-", 0}, {"-", 0}}));
  EXPECT_EQ(Ads(), 0);

  // This raises the stone from 1 to the 2 that the recipe needs, but the widget keeps its earlier
  // answer until the next Reopen.
  inventory->AddItem(stone, 1);
  EXPECT_FALSE(ui.CanCraft()) << "the tint waits for the window to be shown again";
  Reopen();
  EXPECT_TRUE(ui.CanCraft());
  EXPECT_EQ(widgetParts[0].background->color, ui.canCraftColor);
  ui.OnClickButton();
  // The cost of 3 wood and 2 stone empties both used slots, so the axe lands in slot 0.
  EXPECT_EQ(Contents(), (Slots{{"Axe", 1}, {"-", 0}, {"-", 0}, {"-", 0}, {"-", 0}, {"-", 0}}));
}

TEST_F(CraftingTest, CraftingSpendsSlotBySlotInSlotOrderThenAddsTheProduct) {
  Build({Recipe("Rope", rope, {{wood, 4}, {stone, 1}})});
  Fill({{wood, 3}, {stone, 2}, {wood, 3}});
  // Confirms that the wood really lies in two stacks with stone between them; the spending order
  // could not be seen if the wood had merged into one.
  ASSERT_EQ(Contents(), (Slots{{"Wood", 3}, {"Stone", 2}, {"Wood", 3}, {"-", 0}, {"-", 0}, {"-", 0}}));
  Reopen();
  // The 4 wood come as 3 from slot 0 and 1 from slot 2, which leaves 2 there. Had the rope been
  // added before paying, slot 0 would still have been full and the rope would have gone to slot 3.
  widgets[0]->OnClickButton();
  // The first wood stack empties before the second is touched; the product takes the first free slot.
  EXPECT_EQ(Contents(), (Slots{{"Rope", 1}, {"Stone", 1}, {"Wood", 2}, {"-", 0}, {"-", 0}, {"-", 0}}));
}

TEST_F(CraftingTest, PayingIsAllOrNothingAtTheMomentOfPaying) {
  Build({Recipe("AxeRecipe", axe, {{wood, 3}, {stone, 2}}), Recipe("Doubled", rope, {{wood, 2}, {wood, 2}})});
  Fill({{wood, 3}, {stone, 2}});
  Reopen();
  ASSERT_TRUE(widgets[0]->CanCraft());
  LogLines log;
  // The inventory changes after the tint: the press pays nothing and makes nothing.
  inventory->RemoveItem(stone);
  // The widget still holds its affordable answer from the reopening, so this press gets as far as
  // paying, where the cost has to be checked again.
  widgets[0]->OnClickButton();
  // One stone is left of the two after the removal. The wood still at 3 is the important part: its
  // line comes first in the cost, so paying line by line would have taken it before finding the
  // stone short.
  const Slots before{{"Wood", 3}, {"Stone", 1}, {"-", 0}, {"-", 0}, {"-", 0}, {"-", 0}};
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(LogLines::Count(log.lines, {"cannot craft AxeRecipe", "Stone", "nothing spent"}), 1);
  // A doubled kind that the inventory only covers line by line is short as a whole.
  window->Craft(AssetRegistry::Find<CraftingRecipe>("Doubled"));
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(LogLines::Count(log.lines, {"cannot craft Doubled", "4 Wood"}), 1);
  EXPECT_EQ(Ads(), 0);
}

TEST_F(CraftingTest, EveryWidgetIsReTintedAfterACraft) {
  Build({Recipe("Rope", rope, {{wood, 2}}), Recipe("AxeRecipe", axe, {{wood, 1}, {stone, 1}}),
         Recipe("Pebbles", stone, {{stone, 1}})});
  // Enough for any one of the three recipes, but the rope takes both wood. That leaves 0 wood and
  // 1 stone, so the axe becomes unaffordable while the pebbles stay affordable.
  Fill({{wood, 2}, {stone, 1}});
  Reopen();
  ASSERT_TRUE(widgets[0]->CanCraft() && widgets[1]->CanCraft() && widgets[2]->CanCraft());
  widgets[0]->OnClickButton();
  EXPECT_FALSE(widgets[0]->CanCraft());
  EXPECT_FALSE(widgets[1]->CanCraft()) << "the shared wood is gone";
  EXPECT_EQ(widgetParts[1].background->color, widgets[1]->cannotCraftColor);
  // Shows that the tints are worked out anew for each recipe and not simply switched off after a
  // craft.
  EXPECT_TRUE(widgets[2]->CanCraft());
}

TEST_F(CraftingTest, EveryCraftButSilverArrowsShowsAnAdvertisement) {
  Build({Recipe("Arrows", silver, {{wood, 1}}), Recipe("Rope", rope, {{wood, 1}})});
  struct Case {
    size_t widget;
    int ads;
  };
  // The two products alternate so that the result is seen to depend on what is crafted and not on
  // how many crafts came before.
  for (const Case& c : std::vector<Case>{{0, 0}, {1, 1}, {0, 0}, {1, 1}}) {
    Fill({{wood, 1}});
    Reopen();
    const int before = w.ads.ShowCount();
    widgets[c.widget]->OnClickButton();
    // Without this check a press that crafted nothing would also show 0 advertisements and pass
    // the silver arrow case.
    EXPECT_TRUE(inventory->HasItems(c.widget == 0 ? silver : rope, 1)) << c.widget;
    EXPECT_EQ(w.ads.ShowCount() - before, c.ads) << c.widget;
  }
}

TEST_F(CraftingTest, OpeningTheInventoryHidesTheWindowEachTimeItIsShown) {
  Build({Recipe("Rope", rope, {{wood, 1}})});
  // The second round catches a listener that is not attached again when the window is shown again.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(windowObject->ActiveSelf()) << round;
    inventory->Toggle();
    EXPECT_FALSE(windowObject->ActiveSelf()) << round;
    inventory->Toggle();
    EXPECT_FALSE(windowObject->ActiveSelf()) << "closing the inventory does not bring it back";
    windowObject->SetActive(true);
  }
  // The window has been shown three times by now, once by Build and twice by the loop, so a
  // listener left behind at each hiding would make the count 3.
  EXPECT_EQ(inventory->onOpenInventory.ListenerCount(), 1u) << "one listener while shown";
  windowObject->SetActive(false);
  EXPECT_EQ(inventory->onOpenInventory.ListenerCount(), 0u) << "none while hidden";
}

TEST_F(CraftingTest, TheTableOpensTheWindowAndFreesThePointerAndTheButtonToggles) {
  Build({Recipe("Rope", rope, {{wood, 1}})});
  // Build leaves the window shown, so it is hidden first; otherwise its being active after
  // OnInteract would prove nothing.
  windowObject->SetActive(false);
  EXPECT_EQ(table->craftingWindow.Get(), window);
  EXPECT_EQ(table->inventory.Get(), inventory);
  EXPECT_EQ(button->craftWindow.Get(), windowObject);
  IInteractable* interactable = FindInteractable(table->Object());
  ASSERT_EQ(interactable, static_cast<IInteractable*>(table));
  EXPECT_EQ(interactable->GetInteractPrompt(), "Craft");

  // Takes the pointer out of the free state first, so that the free pointer checked below is the
  // work of OnInteract.
  inventory->ToggleCursor(false);
  interactable->OnInteract();
  EXPECT_TRUE(windowObject->ActiveSelf());
  EXPECT_EQ(w.world.input().cursor, (CursorState{CursorLockMode::None, true}));
  button->Toggle();
  EXPECT_FALSE(windowObject->ActiveSelf());
  EXPECT_EQ(w.world.input().cursor, (CursorState{CursorLockMode::None, true})) << "closing does not lock the pointer";
  button->Toggle();
  EXPECT_TRUE(windowObject->ActiveSelf());
}

TEST_F(CraftingTest, ARecipeThatCannotBePaidAsAuthoredIsReportedOnceAndNeverCrafted) {
  Build({Recipe("Rope", rope, {{wood, 1}})});
  struct Case {
    const char* name;
    std::shared_ptr<ItemDatabase> product;
    Lines cost;
    const char* reason;
  };
  // Some cases pair a valid stone line with a bad one, and the refill holds enough stone to pay
  // it. Unchanged contents then show that the good line is not spent either.
  const std::vector<Case> cases = {
      {"Freebie", rope, {}, "no cost lines"},
      {"ZeroWood", rope, {{wood, 0}}, "asks for 0 Wood"},
      {"NegativeWood", rope, {{stone, 1}, {wood, -2}}, "asks for -2 Wood"},
      {"Nameless", rope, {{stone, 1}, {nullptr, 1}}, "names no item"},
      {"Nothing", nullptr, {{wood, 1}}, "has no product"},
  };
  CraftingRecipeUI& ui = *widgets[0];
  for (const Case& c : cases) {
    Fill({{wood, 3}, {stone, 3}});
    const Slots before = Contents();
    LogLines log;
    ui.recipe = Recipe(c.name, c.product, c.cost);
    // Each reopening evaluates the recipe again, so three rounds would give three warnings if the
    // report were not limited to one.
    for (int k = 0; k < 3; ++k) {
      Reopen();
      w.Frame();
    }
    EXPECT_FALSE(ui.CanCraft()) << c.name;
    EXPECT_EQ(widgetParts[0].background->color, ui.cannotCraftColor) << c.name;
    // Counted before the press and the direct call below, because crafting logs a further warning
    // with the same name and reason.
    EXPECT_EQ(log.Warnings({c.name, c.reason}), 1) << c.name << " is reported once";
    ui.OnClickButton();
    window->Craft(ui.recipe);
    EXPECT_EQ(Contents(), before) << c.name;
    // The press and the direct call together give one such warning, so the two paths do not both
    // report the refusal.
    EXPECT_EQ(log.Warnings({c.name, c.reason, "nothing crafted"}), 1) << c.name;
    EXPECT_EQ(Ads(), 0) << c.name;
  }
  LogLines log;
  window->Craft(nullptr);
  EXPECT_EQ(log.Warnings({"no recipe", "nothing crafted"}), 1);
}

TEST_F(CraftingTest, ScriptsReachTheFieldsAndOperationsByName) {
  Build({Recipe("Rope", rope, {{wood, 1}})});
  Fill({{wood, 1}});
  const TypeInfo* ui = Registry::Find("CraftingRecipeUI");
  ASSERT_NE(ui, nullptr);
  for (const char* field : {"recipe", "backGroundImage", "icon", "itemname", "resourceCosts", "canCraftColor",
                            "cannotCraftColor", "canCraft"})
    EXPECT_NE(ui->FindField(field), nullptr) << field;
  EXPECT_EQ(ui->FindField("recipe")->get(*widgets[0]).AsString(), "Rope");
  // Fill did not update the tint, so this call is what makes canCraft true for the next check.
  ASSERT_TRUE(w.world.CallOperation(*widgets[0], "UpdateCanCraft", {}));
  EXPECT_TRUE(ui->FindField("canCraft")->get(*widgets[0]).AsBool());
  // Scripts pass a recipe by its asset name, which works here because Recipe registered it under
  // "Rope". The span below just points at this value, so it must stay alive during the call.
  const Value recipe(std::string("Rope"));
  ASSERT_TRUE(w.world.CallOperation(*window, "Craft", std::span<const Value>(&recipe, 1)));
  EXPECT_TRUE(inventory->HasItems(rope, 1));
  EXPECT_TRUE(w.world.CallOperation(*table, "OnInteract", {}));
  EXPECT_TRUE(w.world.CallOperation(*button, "Toggle", {}));
}

}  // namespace
