// Building on a headless world: the kit in hand entering and leaving placement mode, the building button toggling
// the window and the arrow, choosing a structure building it at the crosshair at once and paying all or nothing,
// the structure following the aim until the attack button fixes it, the window hiding when the inventory opens,
// the preview's looks and trigger tracking (layer 12 ignored), and recipes that cannot be built as authored.
#include <gtest/gtest.h>

#include "platform/core/registry.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/renderers.h"
#include "survival/items/building.h"
#include "survival/items/inventory.h"
#include "survival/player/bow.h"
#include "survival/player/controls.h"
#include "survival/player/equipment.h"
#include "tests/survival/survival_world.h"

using namespace veloria;
using namespace survival_test;

namespace {

// Turns its object a quarter turn about Y when created, as a preview authored facing sideways.
class QuarterTurn : public Behaviour {
 public:
  // The turn is visible in the final rotation, so a test can tell whether a built structure took
  // over the preview's rotation or kept its own unturned one.
  void OnCreate() override { transform().SetRotation(EulerToQuat(glm::vec3(0, 90, 0))); }
};

VELORIA_TEMPLATE("BuildTestKit") { root.AddComponent<EquipBuildingKit>(); }
// The root and its child each carry a collider, so a ray aimed at the wall may report either
// object. Tests that cast at it must accept or rule out both.
VELORIA_TEMPLATE("BuildTestWall") {
  root.AddComponent<Buildings>();
  root.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {3, 3, 0.3f}; });
  root.GetWorld().CreateObject("Plank", &root).AddComponent<BoxCollider>();
}
// The inactive child with a renderer checks that the preview also collects renderers from hidden
// parts. The trigger box measures 2 on each axis, so a preview at z = 20 covers z from 19 to 21,
// and the quarter turn leaves that range unchanged.
VELORIA_TEMPLATE("BuildTestPreview") {
  root.AddComponent<MeshRenderer>();
  SceneObject& part = root.GetWorld().CreateObject("Part", &root);
  part.AddComponent<MeshRenderer>();
  part.SetActive(false);
  root.AddComponent<BoxCollider>([](BoxCollider& b) {
    b.isTrigger = true;
    b.size = glm::vec3(2);
  });
  root.AddComponent<buildingPreview>();
  root.AddComponent<QuarterTurn>();
}

using Slots = std::vector<std::pair<std::string, int>>;
using Lines = std::vector<std::pair<std::shared_ptr<ItemDatabase>, int>>;

// A test calls Build first, which fills the raw pointers below, and then Fill and Aim as needed.
// Recipe can run before Build because it touches nothing but the asset registry and the item
// members.
class BuildingTest : public ::testing::Test {
 protected:
  // The survivor with input system, inventory and equipment manager, the crosshair, the placement arrow, the
  // building and attack buttons, a hidden building window with one widget per recipe; then the kit in hand.
  void Build(const std::vector<std::shared_ptr<BuildingRecipe>>& recipes, bool equip = true) {
    w.Build([&] {
      survivor = &w.MakeSurvivor();
      input = &survivor->AddComponent<InputSystem>();
      // Six slots is the number of entries a test must list when it compares the whole of
      // Contents().
      inventory = &survivor->AddComponent<Inventory>([](Inventory& i) { i.slotCount = 6; });
      manager = &survivor->AddComponent<EquipManager>();
      cross = &w.world.CreateObject("CrossHair");
      cross->AddComponent<CrossHair>();
      arrow = &w.world.CreateObject("PlacementArrow");
      arrow->AddComponent<ArrowPlacement>();
      // The arrow starts hidden, so finding it active after Equip shows that taking the kit in
      // hand turned it on.
      arrow->SetActive(false);
      buildingButton = &w.MakeButton("BuildButton");
      buildingButton->Object().AddComponent<BuildingButton>();
      // Scale zero is how this button is hidden while its object stays active. ButtonShown expects
      // scale one, so equipping has to change it.
      buildingButton->Object().transform().localScale = glm::vec3(0);
      attackButton = &w.MakeButton("AttackButton");
      windowObject = &w.world.CreateObject("BuildingWindow", &w.CanvasObject());
      windowObject->AddComponent<BuildingWindow>();
      // widgetParts and widgets are filled in recipe order, so index k means the same recipe in
      // all three lists.
      for (size_t k = 0; k < recipes.size(); ++k) {
        SurvivalWorld::RecipeWidgetParts parts = w.MakeRecipeWidget("Building" + std::to_string(k), *windowObject, 2);
        widgetParts.push_back(parts);
        widgets.push_back(&parts.object->AddComponent<BuildingRecipeUI>([&](BuildingRecipeUI& u) {
          u.recipe = recipes[k];
          u.backGroundImage = *parts.background;
          u.icon = *parts.icon;
          u.buildingName = *parts.name;
          u.resourceCosts = parts.costs;
        }));
      }
      // The window is hidden after its widgets have been added, so a test has to open it before
      // they can appear.
      windowObject->SetActive(false);
    });
    if (equip) Equip();
  }
  void Equip() {
    // This goes through the equipment manager, as in play, and runs a frame before reading the
    // kit's static instance. The kit pointer is set here and nowhere else, so after an unequip it
    // is out of date until Equip runs again.
    manager->EquipNewItem(kitItem);
    w.Frame();
    kit = EquipBuildingKit::instance.Get();
    ASSERT_NE(kit, nullptr);
  }
  void Fill(const Lines& contents) {
    // Slots are emptied first, so the result depends on the argument alone and not on what an
    // earlier step left behind.
    for (auto& slot : inventory->slots) *slot = ItemSlot{};
    for (const auto& [item, quantity] : contents) inventory->AddItem(item, quantity);
  }
  // An empty slot reads as "-" with its quantity. Comparing the full list catches a wrong amount
  // as well as an item that moved to another slot.
  Slots Contents() const {
    Slots out;
    for (const auto& s : inventory->slots) out.emplace_back(s->item ? s->item->name : "-", s->quantity);
    return out;
  }
  std::shared_ptr<BuildingRecipe> Recipe(const std::string& name, const Lines& lines,
                                         const std::string& spawn = "BuildTestWall",
                                         const std::string& preview = "BuildTestPreview") {
    // The recipe is registered under its name because tests look it up again with
    // AssetRegistry::Find and a script call passes just the name. The defaults give a buildable
    // recipe; passing an empty or unknown template name makes a broken one.
    auto recipe = std::make_shared<BuildingRecipe>();
    recipe->name = name;
    recipe->displayName = name + " display";
    recipe->icon = std::make_shared<Sprite>();
    recipe->spawnTemplate = TemplateRef(spawn);
    recipe->previewTemplate = TemplateRef(preview);
    for (const auto& [item, quantity] : lines) recipe->cost.push_back(ResourceCost{item, quantity});
    AssetRegistry::Add(recipe);
    return recipe;
  }
  void Aim(glm::vec3 at) { cross->transform().SetPosition(at); }
  // Positions are compared by distance with a small tolerance, since values that went through
  // transform arithmetic may differ in the last digits.
  static bool Near(glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-4f; }
  // Both conditions must hold: a button at full scale that takes no clicks, or a clickable one
  // shrunk to nothing, does not count as shown.
  bool ButtonShown(const Button& b) const {
    return b.interactable && b.Object().transform().localScale == glm::vec3(1);
  }

  SurvivalWorld w;
  std::shared_ptr<ItemDatabase> wood = SurvivalWorld::MakeItem("Wood", ItemType::Resource, true, 10);
  std::shared_ptr<ItemDatabase> stone = SurvivalWorld::MakeItem("Stone", ItemType::Resource, true, 10);
  // The lambda runs at once to finish the item while the member is initialised. The equip template
  // name ties it to the BuildTestKit template, which puts the EquipBuildingKit component into the
  // world.
  std::shared_ptr<ItemDatabase> kitItem = [] {
    auto item = SurvivalWorld::MakeItem("BuildingKit", ItemType::Equipable, false, 1);
    item->equipTemplate = TemplateRef("BuildTestKit");
    return item;
  }();
  // These pointers own nothing. They refer to objects created in the world held by w, and remain
  // null until Build has run.
  SceneObject *survivor = nullptr, *cross = nullptr, *arrow = nullptr, *windowObject = nullptr;
  InputSystem* input = nullptr;
  Inventory* inventory = nullptr;
  EquipManager* manager = nullptr;
  Button *buildingButton = nullptr, *attackButton = nullptr;
  EquipBuildingKit* kit = nullptr;
  std::vector<SurvivalWorld::RecipeWidgetParts> widgetParts;
  std::vector<BuildingRecipeUI*> widgets;
};

TEST_F(BuildingTest, TheKitInHandEntersPlacementAndItsButtonTogglesTheWindowWithTheArrow) {
  Build({Recipe("Wall", {{wood, 1}})});
  // The kit's template sets no fields, so all these references must have been filled in at run
  // time from the objects Build created.
  EXPECT_EQ(kit->Player.Get(), survivor);
  EXPECT_EQ(kit->crossHair.Get(), cross);
  EXPECT_EQ(kit->arrowPlacement.Get(), arrow);
  EXPECT_EQ(kit->buildingWindow.Get(), windowObject);
  EXPECT_EQ(kit->BuildingButton.Get(), buildingButton);
  EXPECT_EQ(kit->AttackButton.Get(), attackButton);
  EXPECT_EQ(kit->inputSystem.Get(), input);
  EXPECT_TRUE(input->isPlacement);
  EXPECT_TRUE(ButtonShown(*buildingButton));
  EXPECT_TRUE(arrow->ActiveSelf());
  EXPECT_TRUE(survivor->GetComponent<Animator>()->GetBool("hold"));

  struct Step {
    bool window, arrow;
  };
  // The window starts hidden and the arrow shown. The first click opens the window and leaves the
  // arrow on, the second turns both off and the third turns both on. No frame runs between click
  // and check, because a frame in placement mode would show the arrow again.
  for (const Step& s : std::vector<Step>{{true, true}, {false, false}, {true, true}}) {
    ASSERT_TRUE(buildingButton->Click());
    EXPECT_EQ(windowObject->ActiveSelf(), s.window);
    EXPECT_EQ(arrow->ActiveSelf(), s.arrow);
  }
  // This fourth click hides the window and arrow, so the arrow seen after the next frame was
  // switched back on by that frame.
  ASSERT_TRUE(buildingButton->Click());
  Aim(glm::vec3(2, 0, 3));
  w.Frame();
  EXPECT_TRUE(arrow->ActiveSelf()) << "placement mode shows the arrow again every frame";
  EXPECT_TRUE(Near(arrow->transform().Position(), glm::vec3(2, 0, 3))) << "and keeps it on the crosshair";
}

TEST_F(BuildingTest, UnequippingEndsPlacementAndHidesTheButtonAndArrow) {
  Build({Recipe("Wall", {{wood, 1}})});
  manager->UnEquipItem();
  w.Frame();
  EXPECT_FALSE(EquipBuildingKit::instance);
  EXPECT_FALSE(input->isPlacement);
  EXPECT_FALSE(arrow->ActiveSelf());
  EXPECT_FALSE(ButtonShown(*buildingButton));
  // ButtonShown is already false when just one of its two conditions fails, so the scale is
  // checked separately.
  EXPECT_EQ(buildingButton->Object().transform().localScale, glm::vec3(0));
  EXPECT_FALSE(survivor->GetComponent<Animator>()->GetBool("hold"));
  EXPECT_EQ(buildingButton->onClick.ListenerCount(), 0u) << "the kit's listener went with it";
  // Placement mode shows the arrow again on each frame, so one more frame proves that the mode has
  // really ended and the arrow was not just hidden once.
  w.Frame();
  EXPECT_FALSE(arrow->ActiveSelf());
  // Taking it in hand again starts over.
  Equip();
  EXPECT_TRUE(input->isPlacement);
  EXPECT_TRUE(ButtonShown(*buildingButton));
  // A second listener would make one click toggle the window twice and leave it as it was, so
  // equipping again must not add to the first registration.
  EXPECT_EQ(buildingButton->onClick.ListenerCount(), 1u);
}

TEST_F(BuildingTest, ChoosingBuildsAtTheCrosshairAtOncePaysAndFollowsTheAimUntilAttack) {
  Build({Recipe("Wall", {{wood, 2}, {stone, 1}})});
  // The cost is 2 wood and 1 stone. From 3 and 2 that leaves 1 and 1, a result that differs from
  // paying nothing and from emptying the slots.
  Fill({{wood, 3}, {stone, 2}});
  buildingButton->Click();
  ASSERT_TRUE(widgets[0]->CanBuild());
  EXPECT_EQ(widgetParts[0].background->color, widgets[0]->canBuildColor);
  w.Frame();
  EXPECT_EQ(widgetParts[0].name->text, "Wall display") << "shown once the widget starts";
  EXPECT_EQ(widgetParts[0].icon->sprite, AssetRegistry::Find<BuildingRecipe>("Wall")->icon);
  EXPECT_EQ(widgetParts[0].costs[1]->Object().GetComponentInChildren<Label>(true)->text, "1");
  Aim(glm::vec3(5, 0, 7));
  w.world.input().cursor = CursorState{CursorLockMode::Locked, false};  // the game plays with it locked
  inventory->ToggleCursor(true);

  // No frame runs before the checks below, so closing the window, locking the cursor, building,
  // paying and removing the preview must all happen inside this call.
  widgets[0]->OnClickButton();
  EXPECT_FALSE(windowObject->ActiveSelf());
  EXPECT_EQ(w.world.input().cursor.lockState, CursorLockMode::Locked);
  const std::vector<SceneObject*> walls = w.Named("BuildTestWall");
  ASSERT_EQ(walls.size(), 1u);
  SceneObject* wall = walls[0];
  EXPECT_EQ(kit->CurrentPlacementObject.Get(), wall);
  EXPECT_TRUE(Near(wall->transform().Position(), glm::vec3(5, 0, 7)));
  const glm::quat turned = EulerToQuat(glm::vec3(0, 90, 0));
  // A quaternion and its negative describe the same rotation, so the absolute value of the dot
  // product is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(wall->transform().Rotation(), turned)), 1.f, 1e-5f) << "the preview's rotation";
  EXPECT_EQ(Contents(), (Slots{{"Wood", 1}, {"Stone", 1}, {"-", 0}, {"-", 0}, {"-", 0}, {"-", 0}}));
  EXPECT_TRUE(w.Named("BuildTestPreview").empty()) << "the preview is gone";
  EXPECT_FALSE(kit->CurRecipe());

  Aim(glm::vec3(8, 1, 2));
  w.Frame();
  EXPECT_TRUE(Near(wall->transform().Position(), glm::vec3(8, 1, 2)));
  EXPECT_NEAR(std::abs(glm::dot(wall->transform().Rotation(), turned)), 1.f, 1e-5f);
  // While it follows, the aim's ray passes through it (else the ray would meet its front and pull it closer).
  w.Frame();  // the physics takes the pose the follow step gave it
  // The ray starts 9 units above the wall's origin at y = 1 and runs 20 units down to y = -10,
  // passing straight through where the wall stands.
  const Ray down{glm::vec3(8, 10, 2), glm::vec3(0, -1, 0)};
  RaycastHit hit;
  // Hitting nothing or something else is acceptable here; what must not be hit is the wall or its
  // Plank child, whose collider has to be passed through as well.
  EXPECT_FALSE(Raycast(w.world, down, 20, &hit) && hit.Object() && (hit.Object() == wall || hit.Object()->name == "Plank"));
  attackButton->Click();
  w.Frame();
  ASSERT_TRUE(Raycast(w.world, down, 20, &hit)) << "fixed, it is solid to the aim again";
  EXPECT_TRUE(hit.Object() == wall || hit.Object()->name == "Plank");
  EXPECT_FALSE(kit->CurrentPlacementObject);
  EXPECT_FALSE(kit->isFinishPlaceObject);
  // The aim moves far away and two frames pass, so a structure that was still following would be
  // seen to leave its place.
  Aim(glm::vec3(-4, 0, -4));
  w.Frames(2);
  EXPECT_TRUE(Near(wall->transform().Position(), glm::vec3(8, 1, 2))) << "fixed where attack left it";
  // Attack is tried both through the button and through the input handler, since either can arrive
  // when nothing is being placed.
  attackButton->Click();
  kit->OnAttackInput();
  EXPECT_EQ(w.Named("BuildTestWall").size(), 1u) << "attack with nothing chosen builds nothing";
}

TEST_F(BuildingTest, AShortOrChangedInventoryBuildsNothingAndSpendsNothing) {
  // The second recipe lists wood twice. Taken line by line, 3 held wood covers each 2, but the
  // total is 4, so the lines must be added up per item before the comparison.
  Build({Recipe("Wall", {{wood, 2}, {stone, 1}}), Recipe("Doubled", {{wood, 2}, {stone, 1}, {wood, 2}})});
  Fill({{wood, 3}, {stone, 1}});
  buildingButton->Click();
  EXPECT_TRUE(widgets[0]->CanBuild());
  EXPECT_FALSE(widgets[1]->CanBuild()) << "2 + 2 wood with 3 held";
  EXPECT_EQ(widgetParts[1].background->color, widgets[1]->cannotBuildColor);
  const Slots full = Contents();
  widgets[1]->OnClickButton();
  EXPECT_TRUE(windowObject->ActiveSelf()) << "an unaffordable press does nothing";
  EXPECT_EQ(Contents(), full);

  LogLines log;
  // The widget judged the recipe affordable while the stone was still held. Taking the stone away
  // without reopening the window leaves that answer stale, so the press must be checked against
  // the inventory again before anything is spent.
  inventory->RemoveItem(stone);  // after the tint
  const Slots before = Contents();
  widgets[0]->OnClickButton();
  EXPECT_EQ(Contents(), before);
  EXPECT_TRUE(w.Named("BuildTestWall").empty());
  EXPECT_TRUE(w.Named("BuildTestPreview").empty());
  EXPECT_FALSE(kit->CurrentPlacementObject);
  EXPECT_EQ(LogLines::Count(log.lines, {"cannot build Wall", "Stone", "nothing spent"}), 1);
  // Calling the kit directly skips the widget's own refusal. The message must name 4 Wood, the sum
  // of the two wood lines, not the 2 of a single line.
  kit->SetNewBuildingRecipe(AssetRegistry::Find<BuildingRecipe>("Doubled"));
  EXPECT_EQ(Contents(), before);
  EXPECT_TRUE(w.Named("BuildTestWall").empty());
  EXPECT_EQ(LogLines::Count(log.lines, {"cannot build Doubled", "4 Wood"}), 1);
}

TEST_F(BuildingTest, ChoosingAgainWhileOneFollowsLeavesTheFirstWhereItWas) {
  Build({Recipe("Wall", {{wood, 1}})});
  Fill({{wood, 2}});
  auto wall = AssetRegistry::Find<BuildingRecipe>("Wall");
  Aim(glm::vec3(1, 0, 1));
  // Each choice costs 1 wood, so the 2 held are just enough for both and the closing inventory
  // check shows that each was paid for.
  kit->SetNewBuildingRecipe(wall);
  SceneObject* first = kit->CurrentPlacementObject.Get();
  Aim(glm::vec3(2, 0, 2));
  // This frame carries the first wall from (1, 0, 1) to (2, 0, 2). It is then replaced by the
  // second choice without an attack, and must stay there when the aim moves on to (3, 0, 3).
  w.Frame();
  kit->SetNewBuildingRecipe(wall);
  SceneObject* second = kit->CurrentPlacementObject.Get();
  ASSERT_TRUE(first && second && first != second);
  Aim(glm::vec3(3, 0, 3));
  w.Frame();
  EXPECT_TRUE(Near(first->transform().Position(), glm::vec3(2, 0, 2)));
  EXPECT_TRUE(Near(second->transform().Position(), glm::vec3(3, 0, 3)));
  EXPECT_FALSE(inventory->HasItems(wood, 1));
}

TEST_F(BuildingTest, OpeningTheInventoryHidesTheBuildingWindowAndAltAttackReopensIt) {
  Build({Recipe("Wall", {{wood, 1}})});
  buildingButton->Click();
  ASSERT_TRUE(windowObject->ActiveSelf());
  inventory->Toggle();
  EXPECT_FALSE(windowObject->ActiveSelf());
  inventory->Toggle();
  // The inventory is closed and its cursor switched off first, so the free, visible cursor
  // expected below has to come from the alternate attack.
  inventory->ToggleCursor(false);
  kit->OnAltAttackInput();
  EXPECT_TRUE(windowObject->ActiveSelf());
  EXPECT_EQ(w.world.input().cursor, (CursorState{CursorLockMode::None, true}));
  // The inventory is opened a second time to check that a window reopened by alternate attack is
  // hidden just like one opened by the button.
  inventory->Toggle();
  EXPECT_FALSE(windowObject->ActiveSelf());
}

TEST_F(BuildingTest, ThePreviewSwitchesLooksAndNeverCountsLayerTwelve) {
  // There are no recipes and the kit is not equipped, so the preview made here is the sole one in
  // the world and kit remains null in this test.
  Build({}, false);
  SceneObject* previewObject = TemplateRef("BuildTestPreview").Instantiate(w.world, glm::vec3(0, 0, 20));
  buildingPreview& preview = *previewObject->GetComponent<buildingPreview>();
  ASSERT_EQ(preview.MeshRenderers().size(), 2u) << "its own and its inactive child's";
  preview.canPlaceMaterial = std::make_shared<Material>();
  preview.cannotPlaceMaterial = std::make_shared<Material>();
  // Going true, false, true covers the change in both directions, including the return to a look
  // used before.
  for (bool can : {true, false, true}) {
    can ? preview.CanPlace() : preview.CannotPlace();
    for (const auto& r : preview.MeshRenderers())
      EXPECT_EQ(r->material, can ? preview.canPlaceMaterial : preview.cannotPlaceMaterial);
  }

  // Bodies are kinematic and free of gravity, so they stay where the test puts them. They start at
  // z = 40, well outside the preview's volume.
  auto body = [&](const char* name, int layer) {
    SceneObject& o = w.world.CreateObject(name);
    o.layer = layer;
    o.transform().localPosition = glm::vec3(0, 0, 40);
    o.AddComponent<BoxCollider>();
    o.AddComponent<RigidBody>([](RigidBody& b) {
      b.isKinematic = true;
      b.useGravity = false;
    });
    return &o;
  };
  SceneObject* rock = body("Rock", 0);
  // The ghost is built exactly like the rock apart from its layer, so any difference in what the
  // preview reports is due to the layer.
  SceneObject* ghost = body("Ghost", buildingPreview::kIgnoredLayer);
  w.Frames(2);
  EXPECT_FALSE(preview.CollidingWithObjects());
  struct Step {
    bool rockInside, ghostInside;
    std::vector<SceneObject*> expected;
  };
  // The steps are ghost alone, both, ghost alone again, then rock alone. This covers the rock
  // entering and leaving while the ghost is inside, and the ghost leaving as the rock enters. The
  // inside positions 20.3 and 19.7 both lie within the preview's 19 to 21.
  for (const Step& s : std::vector<Step>{{false, true, {}}, {true, true, {rock}}, {false, true, {}}, {true, false, {rock}}}) {
    rock->transform().SetPosition(glm::vec3(0, 0, s.rockInside ? 20.3f : 40));
    ghost->transform().SetPosition(glm::vec3(0, 0, s.ghostInside ? 19.7f : 40));
    w.Frames(2);
    std::vector<SceneObject*> seen;
    for (const auto& o : preview.CollidingObjects()) seen.push_back(o.Get());
    EXPECT_EQ(seen, s.expected) << s.rockInside << s.ghostInside;
    EXPECT_EQ(preview.CollidingWithObjects(), !s.expected.empty());
  }
  // The last step left the rock inside the volume, so it is destroyed without ever moving out and
  // has to be dropped from the list all the same.
  Destroy(rock);
  w.Frame();
  EXPECT_FALSE(preview.CollidingWithObjects()) << "a destroyed object no longer counts";
}

TEST_F(BuildingTest, ARecipeThatCannotBeBuiltAsAuthoredIsReportedOnceAndSpendsNothing) {
  struct Case {
    const char* name;
    Lines cost;
    const char* spawn;
    const char* preview;
    const char* reason;
  };
  // Each case breaks one part of an otherwise valid recipe. The 5 wood given below would pay for
  // the 1 wood asked, so a refusal must come from the broken part and not from a shortage.
  const std::vector<Case> cases = {
      {"NoSpawn", {{wood, 1}}, "", "BuildTestPreview", "no spawn template"},
      {"LostSpawn", {{wood, 1}}, "NoSuchWall", "BuildTestPreview", "NoSuchWall, which does not exist"},
      {"NoPreview", {{wood, 1}}, "BuildTestWall", "", "no preview template"},
      {"LostPreview", {{wood, 1}}, "BuildTestWall", "NoSuchPreview", "NoSuchPreview, which does not exist"},
      {"Free", {}, "BuildTestWall", "BuildTestPreview", "no cost lines"},
      {"ZeroWood", {{wood, 0}}, "BuildTestWall", "BuildTestPreview", "asks for 0 Wood"},
      {"Nameless", {{nullptr, 2}}, "BuildTestWall", "BuildTestPreview", "names no item"},
  };
  std::vector<std::shared_ptr<BuildingRecipe>> recipes;
  for (const Case& c : cases) recipes.push_back(Recipe(c.name, c.cost, c.spawn, c.preview));
  // The log is opened before Build so that warnings given while the widgets are set up are counted
  // too.
  LogLines log;
  Build(recipes);
  Fill({{wood, 5}});
  const Slots before = Contents();
  // The window is opened and closed three times with a frame while open, giving each widget
  // repeated chances to judge its recipe. The count of one below therefore shows that the warning
  // is not repeated.
  for (int k = 0; k < 3; ++k) {
    buildingButton->Click();
    w.Frame();
    buildingButton->Click();
  }
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    EXPECT_FALSE(widgets[k]->CanBuild()) << c.name;
    EXPECT_EQ(widgetParts[k].background->color, widgets[k]->cannotBuildColor) << c.name;
    EXPECT_EQ(log.Warnings({c.name, c.reason, "never be built"}), 1) << c.name << " is reported once";
    // The kit is asked directly as well, because it must refuse on its own account. Its warning is
    // told apart from the earlier one by the words "nothing built".
    kit->SetNewBuildingRecipe(recipes[k]);
    EXPECT_EQ(log.Warnings({c.name, c.reason, "nothing built"}), 1) << c.name;
  }
  w.Frame();
  EXPECT_EQ(Contents(), before);
  EXPECT_TRUE(w.Named("BuildTestWall").empty());
  EXPECT_TRUE(w.Named("BuildTestPreview").empty());
  EXPECT_FALSE(kit->CurrentPlacementObject);
  EXPECT_EQ(log.Warnings({"no template named"}), 0) << "nothing was asked of a missing template";
}

TEST_F(BuildingTest, ScriptsReachTheKitAndWidgetsByName) {
  Build({Recipe("Wall", {{wood, 1}})});
  Fill({{wood, 1}});
  const TypeInfo* kitType = Registry::Find("EquipBuildingKit");
  ASSERT_NE(kitType, nullptr);
  // Scripts use these names as plain strings, so renaming a field would still compile while
  // breaking them; this list is what notices.
  for (const char* field : {"isFinishPlaceObject", "Player", "anim", "buildingWindow", "crossHair", "arrowPlacement",
                            "CurrentPlacementObject", "curRecipe", "currentBuildingPreview", "inputSystem",
                            "BuildingButton", "AttackButton"})
    EXPECT_NE(kitType->FindField(field), nullptr) << field;
  Aim(glm::vec3(1, 0, 0));
  const Value wall(std::string("Wall"));
  // The recipe is passed as its name, which works because Recipe registered it under "Wall". The
  // value is a named local so that the span points at something that outlives the call.
  ASSERT_TRUE(w.world.CallOperation(*kit, "SetNewBuildingRecipe", std::span<const Value>(&wall, 1)));
  EXPECT_EQ(kitType->FindField("CurrentPlacementObject")->get(*kit).ToString(), "BuildTestWall");
  // No frame follows, so the field must already read "none" when the click handler returns. Read
  // as text, a reference gives the name of its object, or "none" when it is empty.
  ASSERT_TRUE(w.world.CallOperation(*kit, "TaskOnClickAttackButton", {}));
  EXPECT_EQ(kitType->FindField("CurrentPlacementObject")->get(*kit).ToString(), "none");
  const TypeInfo* ui = Registry::Find("BuildingRecipeUI");
  ASSERT_NE(ui, nullptr);
  for (const char* field : {"recipe", "backGroundImage", "icon", "buildingName", "resourceCosts", "canBuildColor",
                            "cannotBuildColor", "canBuild"})
    EXPECT_NE(ui->FindField(field), nullptr) << field;
  for (const char* op : {"CanPlace", "CannotPlace", "CollidingWithObjects"})
    EXPECT_NE(Registry::Find("buildingPreview")->FindOperation(op), nullptr) << op;
}

}  // namespace
