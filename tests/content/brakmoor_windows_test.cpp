// Brakmoor's item windows and camp controls on a headless world with the HUD: every part is made and named, in
// its starting state, with as many widgets as the layout asks; the fade overlay's "sleep_anim" darkens the screen
// and clears it again; the input buttons click the inventory, craft and close buttons; and at 1280x720 nothing
// lies over the vital bars, the counts or another button, with the windows centred.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "content/brakmoor_hud.h"
#include "content/brakmoor_windows.h"
#include "content/window_icons.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui_system.h"

using namespace veloria;

namespace {

// Members are destroyed in reverse order of declaration, and the order below depends on that: the
// world is given the address of the animation system, and the UI system is constructed on the
// world.
class BrakmoorWindowsTest : public ::testing::Test {
 protected:
  // The HUD has to come first because the windows are built under its root. If that root is
  // missing, the fatal assertion ends SetUp and gtest skips the test body, so no test runs with
  // half-built windows.
  void SetUp() override {
    Log::SetEchoToStderr(false);
    world.Services().animation = &animation;
    world.AddSystem(&animation);
    hud = BuildBrakmoorHud(world);
    SceneObject* root = FindHudRoot(*hud.canvas);
    ASSERT_NE(root, nullptr);
    windows = BuildBrakmoorWindows(world, *root, layout);
    // One frame runs before a test looks at anything, so the starting state checked below is the
    // state after the first update.
    Frame();
  }
  void Frame(double dt = 1.0 / 60) { world.Step(dt); }
  // Counts the clicks of a button.
  int* Count(const Ref<Button>& button) {
    // Each counter has its own heap allocation, so the pointer handed out stays valid when the
    // vector grows. Counters stored directly in a vector of int would move.
    counts.push_back(std::make_unique<int>(0));
    int* n = counts.back().get();
    button->onClick.AddListener([n] { ++*n; });
    return n;
  }
  static const SceneObject& Of(const Ref<Button>& b) { return b->Object(); }

  AnimationSystem animation;
  World world;
  UiSystem ui{world};
  BrakmoorHud hud;
  // Four different numbers, so a builder that mixes up two of the counts is caught.
  const BrakmoorWindowsLayout layout{20, 5, 3, 4};
  BrakmoorWindows windows;
  std::vector<std::unique_ptr<int>> counts;
};

TEST_F(BrakmoorWindowsTest, EveryPartIsMadeNamedAndCountedAsTheLayoutAsks) {
  const std::pair<const SceneObject*, const char*> named[] = {
      {windows.inventoryWindow.Get(), "InventoryWindow"},
      {windows.crafting.window.Get(), "CraftingWindow"},
      {windows.building.window.Get(), "BuildingWindow"},
      {windows.arrowHeadIcon.Get(), "ArrowHeadIcon"},
      {&windows.promptText->Object(), "PromptText"},
      {&Of(windows.inventoryButton), "InventoryButton"},
      {&Of(windows.craftButton), "CraftButton"},
      {&Of(windows.campFireButton), "CampFireButton"},
      {&Of(windows.sleepButton), "SleepButton"},
      {&Of(windows.buildingButton), "BuildingButton"},
      {&windows.blueCrystalText->Object(), "BlueCrystalStatusText"},
      {&windows.fadeScreen->Object(), "FadeScreen"},
  };
  for (const auto& [object, name] : named) {
    ASSERT_NE(object, nullptr) << name;
    // The lookup has to include inactive objects because the windows start switched off. Comparing
    // the pointer also shows that no other object of the same name is found first.
    EXPECT_EQ(world.FindIncludingInactive(name), object) << name << " is found by its name";
  }
  for (const Label* l : {windows.selectedItemName.Get(), windows.selectedItemDescription.Get(),
                         windows.selectedItemStatName.Get(), windows.selectedItemStatValue.Get()})
    ASSERT_NE(l, nullptr);
  EXPECT_NE(windows.inventoryCloseButton.Get(), nullptr);
  EXPECT_EQ(windows.fadeAnimation->Object().name, "FadeScreen") << "the animation sits on the overlay";

  // The detail panel's buttons, each on its own object, with its caption.
  const std::pair<Ref<Button>, const char*> actions[] = {
      {windows.useButton, "Use"},          {windows.equipButton, "Equip"},
      {windows.unequipButton, "Unequip"},  {windows.dropButton, "Drop"},
      {windows.swapCoinsButton, "Swap for coin"}, {windows.useGoldArrowButton, "Use gold arrows"},
      {windows.unusedGoldArrowButton, "Stop gold arrows"}};
  std::vector<const SceneObject*> actionObjects;
  for (const auto& [button, caption] : actions) {
    ASSERT_TRUE(button) << caption;
    // The true argument reaches inactive objects, which is needed because these buttons start
    // hidden.
    const Label* l = button->Object().GetComponentInChildren<Label>(true);
    ASSERT_NE(l, nullptr) << caption;
    EXPECT_EQ(l->PlainText(), caption);
    // These buttons are hidden by deactivating their objects, so two sharing one object could only
    // appear and disappear together.
    for (const SceneObject* other : actionObjects) EXPECT_NE(other, &button->Object()) << caption;
    actionObjects.push_back(&button->Object());
  }

  // Slots: a button, an icon on a child of its own, a quantity, and the equipped ring as the first outline.
  ASSERT_EQ(windows.slots.size(), size_t(layout.slotCount));
  for (size_t i = 0; i < windows.slots.size(); ++i) {
    const BrakmoorSlotWidget& s = windows.slots[i];
    ASSERT_TRUE(s.button && s.icon && s.quantityText && s.outline) << "slot " << i;
    const SceneObject& slot = s.button->Object();
    EXPECT_EQ(slot.name, "Slot" + std::to_string(i));
    // The icon needs its own object so that an empty slot can hide it while the slot's button
    // stays active.
    EXPECT_EQ(s.icon->Object().Parent(), &slot);
    // Any further outline on a slot must be added after the ring, because GetComponent returns the
    // first one.
    EXPECT_EQ(slot.GetComponent<Outline>(), s.outline.Get()) << "the slot behaviour finds the ring first";
    // An empty slot shows no text at all, not a zero.
    EXPECT_TRUE(s.quantityText->text.empty());
  }

  // Recipe widgets: a button over the background image, a product icon, a name, the cost widgets with labels.
  const std::pair<const BrakmoorRecipeWindow*, int> recipeWindows[] = {
      {&windows.crafting, layout.craftingRecipeCount}, {&windows.building, layout.buildingRecipeCount}};
  for (const auto& [window, count] : recipeWindows) {
    ASSERT_EQ(window->recipes.size(), size_t(count)) << window->window->name;
    ASSERT_TRUE(window->closeButton && window->title);
    for (const BrakmoorRecipeWidget& r : window->recipes) {
      ASSERT_TRUE(r.button && r.backGroundImage && r.icon && r.itemname);
      // Button and background share one object, so the colour that marks a recipe is on the very
      // card that takes the click.
      EXPECT_EQ(&r.button->Object(), &r.backGroundImage->Object());
      // A recipe starts out looking uncraftable and keeps that colour until something changes it.
      EXPECT_EQ(r.backGroundImage->color, windows.cannotCraftColor);
      ASSERT_EQ(r.resourceCosts.size(), size_t(layout.costsPerRecipe));
      for (const Ref<Image>& cost : r.resourceCosts) {
        ASSERT_TRUE(cost);
        EXPECT_NE(cost->Object().GetComponentInChildren<Label>(true), nullptr) << "a quantity label";
      }
    }
  }
  EXPECT_EQ(windows.crafting.title->PlainText(), "Crafting");
  EXPECT_EQ(windows.building.title->PlainText(), "Building");

  ASSERT_EQ(windows.outfitButtons.size(), 21u);
  for (int i = 0; i < 21; ++i) {
    // Index 0 gives "A" and index 20 gives "U"; index 2, for example, must be named
    // "ButtonSelectClothesC" and show "C".
    const std::string letter(1, char('A' + i));
    ASSERT_TRUE(windows.outfitButtons[size_t(i)]);
    EXPECT_EQ(windows.outfitButtons[size_t(i)]->Object().name, "ButtonSelectClothes" + letter);
    const Label* l = windows.outfitButtons[size_t(i)]->Object().GetComponentInChildren<Label>(true);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->PlainText(), letter);
  }
}

TEST_F(BrakmoorWindowsTest, WindowsPromptAndCampButtonsStartHidden) {
  for (const SceneObject* o : {windows.inventoryWindow.Get(), windows.crafting.window.Get(),
                               windows.building.window.Get(), windows.arrowHeadIcon.Get(),
                               &windows.promptText->Object()})
    EXPECT_FALSE(o->ActiveSelf()) << o->name;
  for (const Ref<Button>& b : {windows.useButton, windows.equipButton, windows.unequipButton, windows.dropButton,
                               windows.swapCoinsButton, windows.useGoldArrowButton, windows.unusedGoldArrowButton})
    EXPECT_FALSE(b->Object().ActiveSelf()) << b->Object().name;
  for (const BrakmoorSlotWidget& s : windows.slots) {
    EXPECT_FALSE(s.icon->Object().ActiveSelf()) << "an empty slot shows no icon";
    // The ring is switched off as a component because it sits on the slot's own object;
    // deactivating that object would hide the whole slot.
    EXPECT_FALSE(s.outline->IsEnabled()) << "nothing is in her hand";
  }
  for (const BrakmoorRecipeWidget& r : windows.crafting.recipes)
    for (const Ref<Image>& cost : r.resourceCosts) EXPECT_FALSE(cost->Object().ActiveSelf());

  // These three are hidden differently from the parts above: they stay active at scale zero.
  // Showing one means restoring its scale, since SetActive(true) would change nothing. The zero
  // scale must also keep them from being pressed.
  for (const Ref<Button>& b : {windows.campFireButton, windows.sleepButton, windows.buildingButton}) {
    EXPECT_EQ(b->Object().transform().localScale, glm::vec3(0)) << b->Object().name;
    EXPECT_TRUE(b->Object().ActiveSelf()) << "hidden by scale, not deactivated";
    EXPECT_FALSE(b->IsInteractable());
  }
  // The counterpart to the check above: with these two reachable, the camp buttons' refusal cannot
  // come from the whole UI being out of reach.
  for (const Ref<Button>& b : {windows.inventoryButton, windows.craftButton})
    EXPECT_TRUE(b->IsInteractable()) << b->Object().name << ": " << WhyUnreachable(*b);

  // The overlay: clear, black, enabled, above every other canvas and never taking the pointer.
  const RawImage& fade = *windows.fadeScreen;
  EXPECT_EQ(fade.color, glm::vec4(0, 0, 0, 0));
  // Enabled although invisible, so that playing the clip is all it takes to darken the screen.
  EXPECT_TRUE(fade.IsActiveAndEnabled());
  // Without this the topmost canvas would catch the taps meant for the buttons below it.
  EXPECT_FALSE(fade.pointerTarget);
  const Canvas* fadeCanvas = fade.Object().GetComponentInParent<Canvas>();
  ASSERT_NE(fadeCanvas, nullptr);
  const std::vector<Canvas*> roots = Canvas::RootsOf(world);
  ASSERT_FALSE(roots.empty());
  // The roots are expected in drawing order, which makes the last entry the topmost canvas.
  EXPECT_EQ(roots.back(), fadeCanvas) << "drawn last, over the HUD";
  EXPECT_GT(fadeCanvas->sortOrder, hud.dieCanvas->GetComponent<Canvas>()->sortOrder) << "and over the death panel";
  EXPECT_FALSE(windows.fadeAnimation->IsPlaying()) << "nothing plays until she sleeps";
}

TEST_F(BrakmoorWindowsTest, SleepAnimDarkensTheScreenQuicklyHoldsAndClearsAgain) {
  Animation& animation = *windows.fadeAnimation;
  ASSERT_NE(animation.GetClip("sleep_anim"), nullptr);
  ASSERT_TRUE(animation.Play("sleep_anim"));
  struct Mark {
    double until;  // seconds since the clip started
    float alpha;
    // Loose on the two ramps, where alpha changes from frame to frame, and zero where the screen
    // should be fully dark or fully clear.
    float tolerance;
  };
  double t = 0;
  // The marks must be in rising order because time only moves forward from one to the next. They
  // sample halfway into the darkening, the start and a late point of the dark hold, halfway
  // through the clearing, and the end.
  for (const Mark m : {Mark{0.3, 0.5f, 0.05f}, Mark{0.7, 1, 0}, Mark{2.0, 1, 0}, Mark{2.6, 0.5f, 0.05f},
                       Mark{3.2, 0, 0}}) {
    // Adding 0.05 repeatedly can land a hair below a mark, and the 1e-9 stops that from costing an
    // extra frame. The first mark, 0.3, takes six frames.
    while (t + 1e-9 < m.until) {
      Frame(0.05);
      t += 0.05;
    }
    EXPECT_NEAR(windows.fadeScreen->color.a, m.alpha, m.tolerance + 1e-4f) << "at " << t << " s";
  }
  EXPECT_EQ(glm::vec3(windows.fadeScreen->color), glm::vec3(0)) << "black throughout";
  EXPECT_FALSE(animation.IsPlaying()) << "the clip holds at its end";
}

TEST_F(BrakmoorWindowsTest, InputButtonsClickTheInventoryCraftAndCloseButtons) {
  int* inventory = Count(windows.inventoryButton);
  int* craft = Count(windows.craftButton);
  int* closeInventory = Count(windows.inventoryCloseButton);
  int* closeCrafting = Count(windows.crafting.closeButton);
  // Press and release each get a frame of their own, so the key is seen going down and then up
  // before the next tap. Escape is tapped twice below and must count as two separate presses.
  auto tap = [&](const char* key) {
    world.input().SetKey(key, true);
    Frame();
    world.input().SetKey(key, false);
    Frame();
  };
  // Both keys belong to the same input button, so together they must give two clicks.
  tap("i");
  tap("tab");
  EXPECT_EQ(*inventory, 2) << "\"Inventory\" clicks the bag";
  tap("r");
  EXPECT_EQ(*craft, 1) << "\"Craft\" clicks the hammer";
  tap("escape");
  // Both close buttons listen to the same key, yet neither may fire while its window is inactive.
  EXPECT_EQ(*closeInventory + *closeCrafting, 0) << "a closed window's close button cannot be reached";
  // The window is opened directly, so the test does not depend on a click on the bag opening it.
  windows.inventoryWindow->SetActive(true);
  tap("escape");
  EXPECT_EQ(*closeInventory, 1) << "\"Cancel\" closes the open window";
  // The crafting window is still closed, so the key that just closed the inventory must pass it
  // by.
  EXPECT_EQ(*closeCrafting, 0);
  EXPECT_EQ(*inventory, 2);
  EXPECT_EQ(*craft, 1);
}

TEST_F(BrakmoorWindowsTest, TapsOnPicturesAndTextReachTheButtonsUnderThemAndTheOverlayLetsThemThrough) {
  // Aims at the centre of the object's placed rectangle and lets the UI work out what lies there.
  // The object tapped is often not the button itself, which is the point of the test.
  auto tap = [this](const SceneObject& o) {
    world.input().pointerPosition = o.GetComponent<RectPlacement>()->Rect().Center();
    world.input().SetPointerButton(0, true);
    Frame();
    world.input().SetPointerButton(0, false);
    Frame();
  };
  windows.inventoryWindow->SetActive(true);
  windows.crafting.window->SetActive(true);
  // Both windows are open in the middle of the screen. Scaled to zero, the inventory leaves its
  // place free for taps on the crafting window while staying active.
  windows.inventoryWindow->transform().localScale = glm::vec3(0);  // the crafting window lies under it
  const BrakmoorSlotWidget& slot = windows.slots[7];
  // Slot icons start inactive, so this one has to be shown and given a picture before it can lie
  // in the way of a tap. The recipe cost below needs showing for the same reason.
  slot.icon->Object().SetActive(true);
  slot.icon->sprite = WindowIconSprite(WindowIcon::Crystal);
  const BrakmoorRecipeWidget& recipe = windows.crafting.recipes[1];
  recipe.resourceCosts[0]->Object().SetActive(true);
  int* slotClicks = Count(slot.button);
  int* outfitClicks = Count(windows.outfitButtons[2]);
  int* recipeClicks = Count(recipe.button);
  int* bagClicks = Count(windows.inventoryButton);
  // Lets the layout catch up with the parts just shown, since tap reads their positions before it
  // runs a frame.
  Frame();

  tap(recipe.icon->Object());
  tap(recipe.resourceCosts[0]->Object());
  tap(recipe.itemname->Object());
  // One counter collects all three taps, so a picture or label that swallows its tap leaves the
  // total at 2 or less.
  EXPECT_EQ(*recipeClicks, 3) << "the product, a cost and the name all press the card";

  // Now the other way round: the crafting window goes away and the inventory returns to full size.
  windows.crafting.window->SetActive(false);
  windows.inventoryWindow->transform().localScale = glm::vec3(1);
  Frame();
  tap(slot.icon->Object());
  // The count is still empty text at this point, and its rectangle must let the tap through all
  // the same.
  tap(slot.quantityText->Object());
  EXPECT_EQ(*slotClicks, 2) << "the icon and the count press the slot";
  tap(*windows.outfitButtons[2]->Object().FindChild("Letter"));
  EXPECT_EQ(*outfitClicks, 1);

  // Sets full darkness by hand instead of playing the clip, so the overlay is opaque and on top
  // when the tap comes.
  windows.fadeScreen->color.a = 1;  // asleep
  tap(windows.inventoryButton->Object());
  EXPECT_EQ(*bagClicks, 1) << "the dark overlay takes no taps";
}

TEST_F(BrakmoorWindowsTest, AtTheReferenceSizeNothingOverlapsAndTheWindowsAreCentred) {
  // Everything shown at once: the windows, the prompt with a long text, every button.
  for (SceneObject* w : {windows.inventoryWindow.Get(), windows.crafting.window.Get(), windows.building.window.Get()})
    w->SetActive(true);
  // A long line with markup, because the width check below compares the pill with the text as it
  // is laid out.
  windows.promptText->text = "<b>[E]</b> It's too early to sleep";
  windows.promptText->Object().SetActive(true);
  Frame();
  // The camp buttons are still at scale zero here, so their reserved place is read through
  // LayoutRect and not through the Rect that the tap helper uses.
  auto rect = [](const SceneObject& o) { return o.GetComponent<RectPlacement>()->LayoutRect(); };
  auto named = [&](const char* name) { return world.FindIncludingInactive(name); };

  std::vector<const SceneObject*> controls;
  for (const char* name : {"Vitals", "Coins", "MoveStick", "AttackButton", "Aim", "SprintButton", "JumpButton",
                           "Hand", "CameraButton", "BlueCrystals", "InventoryButton", "CraftButton",
                           "CampFireButton", "SleepButton", "BuildingButton", "PromptText"}) {
    const SceneObject* o = named(name);
    ASSERT_NE(o, nullptr) << name;
    controls.push_back(o);
  }
  const UiRect screen{{0, 0}, {1280, 720}};
  for (size_t a = 0; a < controls.size(); ++a) {
    // Cutting a rectangle to the screen leaves its size unchanged only if it lies wholly inside.
    // One 100 wide with 10 beyond the edge comes back 90 wide and fails.
    EXPECT_EQ(rect(*controls[a]).Intersect(screen).Size(), rect(*controls[a]).Size()) << controls[a]->name;
    // Starting at a + 1 compares each pair once and never a control with itself: 16 controls make
    // 120 pairs.
    for (size_t b = a + 1; b < controls.size(); ++b)
      EXPECT_TRUE(rect(*controls[a]).Intersect(rect(*controls[b])).Empty())
          << controls[a]->name << " overlaps " << controls[b]->name;
  }
  // The pill is the text's preferred width plus 40 units of padding in total, so it has to follow
  // the text as it changes.
  EXPECT_NEAR(rect(windows.promptText->Object()).Size().x, windows.promptText->PreferredWidth() + 40, 0.01f)
      << "the pill fits its text";

  for (const SceneObject* w : {windows.inventoryWindow.Get(), windows.crafting.window.Get(),
                               windows.building.window.Get()}) {
    const UiRect r = rect(*w);
    // Only the horizontal centre is fixed, at 1280 / 2 = 640; vertically a window just has to stay
    // on the screen.
    EXPECT_FLOAT_EQ(r.Center().x, 640) << w->name;
    EXPECT_EQ(r.Intersect(screen).Size(), r.Size()) << w->name;
    // The prompt is left out because a window may cover it. The windows are not compared with each
    // other either, since they share the middle of the screen.
    for (const SceneObject* c : controls)
      if (c->name != "PromptText")
        EXPECT_TRUE(r.Intersect(rect(*c)).Empty()) << w->name << " covers " << c->name;
  }
  // Inside the inventory: the grid, the detail panel and the outfit swatches stay within the window.
  const UiRect inventory = rect(*windows.inventoryWindow);
  // Uses the same size comparison as the screen check: a swatch cut off by the window's edge comes
  // back smaller.
  for (const Ref<Button>& b : windows.outfitButtons)
    EXPECT_EQ(rect(b->Object()).Intersect(inventory).Size(), rect(b->Object()).Size()) << b->Object().name;
  // The slots need only stay clear of the detail panel, so a larger slot count or wider cells must
  // not run under it.
  for (const BrakmoorSlotWidget& s : windows.slots)
    EXPECT_TRUE(rect(s.button->Object()).Intersect(rect(*named("Detail"))).Empty()) << s.button->Object().name;
}

TEST(WindowIcons, AreRealPicturesMadeOnceEach) {
  std::vector<const Texture*> textures;
  for (WindowIcon icon : kAllWindowIcons) {
    const std::shared_ptr<Sprite> sprite = WindowIconSprite(icon);
    ASSERT_TRUE(sprite && sprite->texture) << WindowIconName(icon);
    EXPECT_EQ(WindowIconSprite(icon), sprite) << "found again, not made again";
    EXPECT_EQ(sprite->name, "WindowIcon" + std::string(WindowIconName(icon)));
    const Texture& t = *sprite->texture;
    ASSERT_EQ(t.Width(), kWindowIconSize);
    int opaque = 0, clear = 0;
    for (int y = 0; y < t.Height(); ++y)
      for (int x = 0; x < t.Width(); ++x) {
        const float a = t.GetPixel(x, y).a;
        // Smooth edge pixels between the two limits are in neither count, so the thresholds below
        // concern solid and empty areas.
        opaque += a > 0.9f;
        clear += a < 0.05f;
      }
    EXPECT_GT(opaque, 300) << WindowIconName(icon) << " draws a shape";
    EXPECT_GT(clear, 600) << WindowIconName(icon) << " leaves the disc around it clear";
    // Compares texture addresses, not pixels: an icon that reuses the texture of an earlier one
    // fails here.
    for (const Texture* other : textures) EXPECT_NE(other, &t);
    textures.push_back(&t);
  }
}

}  // namespace
