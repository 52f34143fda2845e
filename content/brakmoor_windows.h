// The item windows and camp controls of Brakmoor's HUD: the inventory window (a 5x4 grid of slot widgets, the
// detail panel of the selected item with its seven action buttons, the gold-arrow badge and the 21 outfit select
// buttons), the crafting and building windows (recipe cards with a product icon, a name and up to four costs), the
// interaction prompt, the on-screen buttons for the inventory, crafting, the campfire, sleeping and building, the
// blue-crystal counter, and the full-screen fade overlay that sleeping plays ("sleep_anim"). Only widgets are made
// here; the scene attaches the behaviours (the inventory, the slot and recipe widgets, the windows, the bed) and
// connects them through the Refs that BuildBrakmoorWindows returns.
//
// Everything sits under the HUD's scaled root, so it scales with the screen like the rest of the HUD, and keeps
// clear of the vital bars, the coin count and the thumb buttons at 1280x720: the windows are centred in the space
// between them. The inventory button is also clicked by the input button "Inventory" (tab, i, controller y) and the
// craft button by "Craft" (r, controller back); each window's close button by "Cancel" (escape, controller b),
// all only while shown and clickable. The windows, the detail panel's buttons, the gold-arrow badge and the
// prompt start hidden (inactive); the campfire, sleep and building buttons start hidden by scale 0, as the HUD's
// hand button does. The fade overlay lies on a canvas of its own above every other one and never takes the
// pointer.
#pragma once

#include <glm/glm.hpp>

#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace veloria {

/// Sizes its object's placement to its label's text plus padding, at the end of every frame, in the units of the
/// scaled HUD root it sits under (FitToText would measure the scaled text and then be scaled again). The anchors
/// should meet at one point.
class HudFitToText : public Behaviour {
 public:
  /// The label measured; absent: the label on this object.
  Ref<Label> label;
  /// Room added around the text, in the root's units: x to the width, y to the height.
  glm::vec2 padding{32, 14};

  /// Sizes the placement now.
  void Fit();
  /// Fits when shown again (its text may have changed while hidden).
  void OnEnable() override { Fit(); }
  /// Fits after the frame's behaviours have set the text, before the UI lays out.
  void OnAfterFrame() override { Fit(); }
};

/// How many widgets the windows get.
struct BrakmoorWindowsLayout {
  /// Slot widgets of the inventory grid (five to a row).
  int slotCount = 20;
  /// Recipe widgets of the crafting window.
  int craftingRecipeCount = 6;
  /// Recipe widgets of the building window.
  int buildingRecipeCount = 6;
  /// Cost widgets of every recipe widget.
  int costsPerRecipe = 4;
};

/// One inventory slot widget ("Slot0".."Slot19"): the button on the slot's object, the item's icon on its own child
/// object ("Icon", inactive until an item is shown), the quantity label ("Quantity") and the equipped outline.
struct BrakmoorSlotWidget {
  /// The slot's button; the slot behaviour listens to its clicks.
  Ref<Button> button;
  /// The item's picture; its object is inactive while the slot is empty.
  Ref<Image> icon;
  /// The quantity, right-aligned at the slot's lower right ("" for one unit).
  Ref<Label> quantityText;
  /// The warm ring lit while the slot's item is in her hand: the first Outline on the slot's object, disabled at
  /// start (a faint rim drawn by a second Outline shows while it is off).
  Ref<Outline> outline;
};

/// One recipe widget of the crafting or building window ("Recipe0"...).
struct BrakmoorRecipeWidget {
  /// The card's button (its face is clear: the background image shows through).
  Ref<Button> button;
  /// The card's background, tinted by affordability (starts in BrakmoorWindows::cannotCraftColor).
  Ref<Image> backGroundImage;
  /// The product's picture (no sprite until the behaviour gives one).
  Ref<Image> icon;
  /// The product's name.
  Ref<Label> itemname;
  /// The cost widgets, left to right: each an Image for the cost's item with a Label child for the quantity.
  std::vector<Ref<Image>> resourceCosts;
};

/// A recipe window: a titled panel with its recipe cards in two columns (scrolling when they do not fit).
struct BrakmoorRecipeWindow {
  /// The window's object ("CraftingWindow", "BuildingWindow"), inactive at start.
  Ref<SceneObject> window;
  /// The title ("Crafting", "Building").
  Ref<Label> title;
  /// The close button at the top right, also clicked by "Cancel".
  Ref<Button> closeButton;
  /// The recipe widgets in order.
  std::vector<BrakmoorRecipeWidget> recipes;
};

/// What BuildBrakmoorWindows made, for the scene to connect its behaviours to.
struct BrakmoorWindows {
  /// The inventory window ("InventoryWindow"), inactive at start.
  Ref<SceneObject> inventoryWindow;
  /// The slot widgets in grid order (left to right, top to bottom).
  std::vector<BrakmoorSlotWidget> slots;
  /// The detail panel's texts: name, description, and the stat names and values side by side.
  Ref<Label> selectedItemName, selectedItemDescription, selectedItemStatName, selectedItemStatValue;
  /// The detail panel's buttons "Use", "Equip", "Unequip", "Drop", "Swap for coin", "Use gold arrows" and
  /// "Stop gold arrows", each on its own object, all inactive at start. Use, Equip, Unequip and Swap share the
  /// upper place, Drop and the two gold-arrow buttons the lower one (no item type shows two in one place).
  Ref<Button> useButton, equipButton, unequipButton, dropButton, swapCoinsButton, useGoldArrowButton,
      unusedGoldArrowButton;
  /// The gold arrowhead badge in the window's title bar ("ArrowHeadIcon"), inactive at start.
  Ref<SceneObject> arrowHeadIcon;
  /// The inventory's close button, also clicked by "Cancel".
  Ref<Button> inventoryCloseButton;
  /// The outfit select buttons A..U ("ButtonSelectClothesA".."ButtonSelectClothesU"), swatches with the letter.
  std::vector<Ref<Button>> outfitButtons;

  /// The crafting window (title "Crafting") and the building window (title "Building").
  BrakmoorRecipeWindow crafting, building;
  /// Background tints for affordable and unaffordable recipe cards, made for these windows.
  glm::vec4 canCraftColor{0.30f, 0.44f, 0.20f, 0.92f}, cannotCraftColor{0.22f, 0.15f, 0.12f, 0.78f};

  /// The interaction prompt ("PromptText"), centre-low, rich text on a pill; inactive at start.
  Ref<Label> promptText;
  /// The bag button ("InventoryButton"), top right; clicked by "Inventory".
  Ref<Button> inventoryButton;
  /// The hammer button ("CraftButton"), beside the bag; clicked by "Craft".
  Ref<Button> craftButton;
  /// The campfire button ("CampFireButton"), scale 0 at start.
  Ref<Button> campFireButton;
  /// The sleep button ("SleepButton"), scale 0 at start.
  Ref<Button> sleepButton;
  /// The building button ("BuildingButton"), scale 0 at start.
  Ref<Button> buildingButton;
  /// The blue-crystal count ("BlueCrystalStatusText"), top right under the coin count.
  Ref<Label> blueCrystalText;

  /// The fade overlay ("FadeScreen"): a full-screen black RawImage, clear at start, on the "FadeCanvas".
  Ref<RawImage> fadeScreen;
  /// The overlay's legacy Animation, holding the clip "sleep_anim" (not played automatically).
  Ref<Animation> fadeAnimation;
};

/// Builds the windows and controls under the HUD's scaled root (BrakmoorHud::canvas's "Root"), and the fade
/// overlay's canvas; see the header comment.
BrakmoorWindows BuildBrakmoorWindows(World& world, SceneObject& hudRoot, const BrakmoorWindowsLayout& layout);

/// The scaled root ("Root") under the HUD's canvas, that BuildBrakmoorWindows builds into; nullptr without one.
SceneObject* FindHudRoot(SceneObject& hudCanvas);

/// The clip the fade overlay plays when she goes to sleep: the overlay's alpha rises to black in 0.6 s, holds for
/// 1.6 s and clears again by 3 s.
std::shared_ptr<AnimationClip> SleepFadeClip();

/// The colour of an outfit's select swatch (0..20): the outfit's main cloth colour; grey out of range.
glm::vec4 OutfitSwatchColor(int index);

}  // namespace veloria
