// The items half of the scene "Brakmoor": the inventory window with its slots, detail panel and outfit buttons,
// the crafting and building windows with a widget per recipe, the interaction prompt and look, the crystal count,
// the camp buttons and the sleep fade, connected to the survivor's inventory and to the windows' behaviours. The
// scene calls AddBrakmoorCamp once the survivor, her inventory and the HUD exist.
#include "content/brakmoor_camp.h"

#include <string>

#include "content/brakmoor_items.h"
#include "content/brakmoor_recipes.h"
#include "content/brakmoor_windows.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/physics/layers.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "survival/items/building.h"
#include "survival/items/crafting.h"
#include "survival/items/interaction.h"
#include "survival/items/inventory.h"
#include "survival/player/bow.h"
#include "wardrobe/outfit_buttons.h"

namespace veloria {

namespace {

// Calls `op` on a behaviour when a button is clicked, for as long as the behaviour lives.
template <class B>
void OnClick(const Ref<Button>& button, B& behaviour, void (B::*op)()) {
  if (!button) return;
  Ref<B> ref(behaviour);
  button->onClick.AddListener([ref, op] {
    if (B* b = ref.Get()) (b->*op)();
  });
}

// A close button that hides its window and gives the pointer back to the view.
void CloseWith(const Ref<Button>& button, const Ref<SceneObject>& window) {
  if (!button) return;
  button->onClick.AddListener([window] {
    if (SceneObject* w = window.Get()) w->SetActive(false);
    if (Inventory* inventory = Inventory::instance.Get()) inventory->ToggleCursor(false);
  });
}

// The marker over the point the building kit aims at: a warm arrow pointing down, hidden until placement.
Ref<SceneObject> MakePlacementArrow(World& world) {
  SceneObject& arrow = world.CreateObject("ArrowPlacement");
  SceneObject& cone = world.CreateObject("ArrowMesh", &arrow);
  cone.transform().localPosition = {0, 0.55f, 0};
  cone.transform().localRotation = glm::angleAxis(glm::pi<float>(), glm::vec3(1, 0, 0));
  cone.AddComponent<MeshRenderer>([](MeshRenderer& r) {
    r.mesh = MakeCone(0.18f, 0.5f, glm::vec4(1), 12);
    r.material = MakeMaterial("PlacementArrow", {1.0f, 0.72f, 0.25f, 1});
    r.material->emission = {0.5f, 0.3f, 0.08f};
    r.castShadows = false;
  });
  arrow.AddComponent<ArrowPlacement>();
  arrow.SetActive(false);
  return Ref<SceneObject>(arrow);
}

}  // namespace

void AddBrakmoorCamp(World& world, SceneObject& hero, const SurvivorModel& model, const BrakmoorHud& hud) {
  SceneObject* hudRoot = hud.canvas ? FindHudRoot(*hud.canvas.Get()) : nullptr;
  Inventory* inventory = hero.GetComponent<Inventory>();
  if (!hudRoot || !inventory) {
    Log::Error("Brakmoor: the HUD root or the survivor's inventory is missing; no item windows are made");
    return;
  }
  const auto& crafting = BrakmoorCraftingRecipes();
  const auto& building = BrakmoorBuildingRecipes();
  BrakmoorWindowsLayout layout;
  layout.slotCount = 20;
  layout.craftingRecipeCount = int(crafting.size());
  layout.buildingRecipeCount = int(building.size());
  layout.costsPerRecipe = 4;
  const BrakmoorWindows win = BuildBrakmoorWindows(world, *hudRoot, layout);

  // The inventory: its slots, the detail panel and its buttons, the outfits she wears.
  for (const BrakmoorSlotWidget& slot : win.slots) {
    if (!slot.button) continue;
    ItemSlotUI& ui = slot.button->Object().AddComponent<ItemSlotUI>([&](ItemSlotUI& s) {
      s.button = slot.button;
      s.icon = slot.icon;
      s.quantityText = slot.quantityText;
    });
    inventory->uiSlots.emplace_back(ui);
  }
  auto objectOf = [](const Ref<Button>& b) { return b ? Ref<SceneObject>(b->Object()) : Ref<SceneObject>(); };
  inventory->inventoryWindow = win.inventoryWindow;
  inventory->selectedItemName = win.selectedItemName;
  inventory->selectedItemDescription = win.selectedItemDescription;
  inventory->selectedItemStatName = win.selectedItemStatName;
  inventory->selectedItemStatValue = win.selectedItemStatValue;
  inventory->useButton = objectOf(win.useButton);
  inventory->equipButton = objectOf(win.equipButton);
  inventory->unequipButton = objectOf(win.unequipButton);
  inventory->dropButton = objectOf(win.dropButton);
  inventory->swapCoinsButton = objectOf(win.swapCoinsButton);
  inventory->UseGoldArrowButton = objectOf(win.useGoldArrowButton);
  inventory->UnusedGoldArrowButton = objectOf(win.unusedGoldArrowButton);
  inventory->ArrowHeadIcon = win.arrowHeadIcon;
  Ref<SceneObject>* outfits[] = {&inventory->ClothesA, &inventory->ClothesB, &inventory->ClothesC, &inventory->ClothesD,
                                 &inventory->ClothesE, &inventory->ClothesF, &inventory->ClothesG, &inventory->ClothesH,
                                 &inventory->ClothesI, &inventory->ClothesJ, &inventory->ClothesK, &inventory->ClothesL,
                                 &inventory->ClothesM, &inventory->ClothesN, &inventory->ClothesO, &inventory->ClothesP,
                                 &inventory->ClothesQ, &inventory->ClothesR, &inventory->ClothesS, &inventory->ClothesT,
                                 &inventory->ClothesU};
  for (size_t i = 0; i < model.clothes.size() && i < std::size(outfits); ++i) *outfits[i] = model.clothes[i];
  for (size_t i = 0; i < win.outfitButtons.size(); ++i)
    if (win.outfitButtons[i]) AddOutfitSelectMarker(win.outfitButtons[i]->Object(), int(i));

  OnClick(win.useButton, *inventory, &Inventory::OnUseButton);
  OnClick(win.equipButton, *inventory, &Inventory::OnEquipButton);
  OnClick(win.unequipButton, *inventory, &Inventory::OnUnequipButton);
  OnClick(win.dropButton, *inventory, &Inventory::OnDropButton);
  OnClick(win.swapCoinsButton, *inventory, &Inventory::OnSwapCoin);
  OnClick(win.useGoldArrowButton, *inventory, &Inventory::OnUseGoldArrowButton);
  OnClick(win.unusedGoldArrowButton, *inventory, &Inventory::OnUnusedGoldArrowButton);
  OnClick(win.inventoryButton, *inventory, &Inventory::Toggle);
  OnClick(win.inventoryCloseButton, *inventory, &Inventory::Toggle);

  // Crafting: a widget per recipe; the craft button shows the window with a free pointer and hides it again.
  if (SceneObject* window = win.crafting.window.Get()) {
    std::vector<Ref<CraftingRecipeUI>> widgets;
    for (size_t i = 0; i < win.crafting.recipes.size() && i < crafting.size(); ++i) {
      const BrakmoorRecipeWidget& w = win.crafting.recipes[i];
      if (!w.button) continue;
      w.button->Object().name = crafting[i]->name;  // scripts press a card by its recipe's name
      CraftingRecipeUI& ui = w.button->Object().AddComponent<CraftingRecipeUI>([&](CraftingRecipeUI& u) {
        u.recipe = crafting[i];
        u.backGroundImage = w.backGroundImage;
        u.icon = w.icon;
        u.itemname = w.itemname;
        u.resourceCosts = w.resourceCosts;
        u.canCraftColor = win.canCraftColor;
        u.cannotCraftColor = win.cannotCraftColor;
      });
      OnClick(w.button, ui, &CraftingRecipeUI::OnClickButton);
      widgets.emplace_back(ui);
    }
    window->AddComponent<CraftingWindow>([&](CraftingWindow& c) {
      c.SilverArrowItem = BrakmoorItem("SilverArrowItem");
      c.recipeUIs = widgets;
    });
    CloseWith(win.crafting.closeButton, win.crafting.window);
  }
  if (Button* craft = win.craftButton.Get()) {
    CraftButton& button = craft->Object().AddComponent<CraftButton>();
    Ref<CraftButton> ref(button);
    Ref<SceneObject> window = win.crafting.window;
    craft->onClick.AddListener([ref, window] {
      CraftButton* b = ref.Get();
      if (!b) return;
      b->Toggle();
      // With a mouse, the recipes are pressed with the pointer: it is free while the window shows.
      if (Inventory* inv = Inventory::instance.Get(); inv && window) inv->ToggleCursor(window->ActiveSelf());
    });
  }

  // Building: a widget per recipe, the building button's marker, the placement arrow.
  if (SceneObject* window = win.building.window.Get()) {
    for (size_t i = 0; i < win.building.recipes.size() && i < building.size(); ++i) {
      const BrakmoorRecipeWidget& w = win.building.recipes[i];
      if (!w.button) continue;
      w.button->Object().name = building[i]->name;
      BuildingRecipeUI& ui = w.button->Object().AddComponent<BuildingRecipeUI>([&](BuildingRecipeUI& u) {
        u.recipe = building[i];
        u.backGroundImage = w.backGroundImage;
        u.icon = w.icon;
        u.buildingName = w.itemname;
        u.resourceCosts = w.resourceCosts;
        u.canBuildColor = win.canCraftColor;
        u.cannotBuildColor = win.cannotCraftColor;
      });
      OnClick(w.button, ui, &BuildingRecipeUI::OnClickButton);
    }
    window->AddComponent<BuildingWindow>();
    CloseWith(win.building.closeButton, win.building.window);
  }
  if (Button* b = win.buildingButton.Get()) b->Object().AddComponent<BuildingButton>();
  MakePlacementArrow(world);

  // Looking at things and acting on them, crystals, the prompt they share.
  if (Label* prompt = win.promptText.Get()) prompt->Object().AddComponent<PromptText>();
  hero.AddComponent<InteractionManager>([&](InteractionManager& m) {
    // From the camera, some four metres behind her, to a few steps past her.
    m.maxCheckDistance = 8;
    m.layerMask = LayerMask(Layers::DefaultRaycastLayers().value & ~(1u << hero.layer));
    m.prompttext = win.promptText;
  });
  hero.AddComponent<PlayerTrigger>([&](PlayerTrigger& t) { t.BlueCrystalStatusText = win.blueCrystalText; });
}

}  // namespace veloria
