// "BrakmoorWindowsPreview" and "BrakmoorCraftingPreview": the Brakmoor HUD with its item windows over a plain meadow,
// for looking at them. The preview fills the widgets itself (stand-in icons from the HUD's and the windows' icon
// sets) as the survival behaviours would. Its `state` picks the look: 0 the inventory open with a few items, the
// cooked meat selected and gold arrows chosen; 1 the crafting window open; 2 the building window open; 3 play with
// every camp control and the prompt shown; 4 the fade overlay half way to black.
#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "content/brakmoor_hud.h"
#include "content/brakmoor_windows.h"
#include "content/hud_icons.h"
#include "content/window_icons.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"

namespace veloria {

namespace {

// A stand-in item: a name, a picture, a count.
struct Stock {
  const char* name;
  std::shared_ptr<Sprite> icon;
  int quantity;
};

// A stand-in recipe: a product, whether it is affordable, its costs.
struct Plan {
  const char* name;
  std::shared_ptr<Sprite> icon;
  bool affordable;
  std::vector<std::pair<std::shared_ptr<Sprite>, int>> costs;
};

std::shared_ptr<Sprite> Hud(HudIcon i) { return HudIconSprite(i); }
std::shared_ptr<Sprite> Win(WindowIcon i) { return WindowIconSprite(i); }

void FillRecipes(const BrakmoorWindows& w, const BrakmoorRecipeWindow& window, const std::vector<Plan>& plans) {
  for (size_t i = 0; i < window.recipes.size(); ++i) {
    const BrakmoorRecipeWidget& r = window.recipes[i];
    const Plan* plan = i < plans.size() ? &plans[i] : nullptr;
    if (r.icon) r.icon->sprite = plan ? plan->icon : nullptr;
    if (r.itemname) r.itemname->text = plan ? plan->name : "";
    if (r.backGroundImage)
      r.backGroundImage->color = plan && plan->affordable ? w.canCraftColor : w.cannotCraftColor;
    for (size_t c = 0; c < r.resourceCosts.size(); ++c) {
      Image* cost = r.resourceCosts[c].Get();
      if (!cost) continue;
      const bool used = plan && c < plan->costs.size();
      cost->Object().SetActive(used);
      if (!used) continue;
      cost->sprite = plan->costs[c].first;
      if (Label* q = cost->Object().GetComponentInChildren<Label>(true))
        q->text = "<b>" + std::to_string(plan->costs[c].second) + "</b>";
    }
  }
}

}  // namespace

/// Puts the preview's HUD and windows into one of their looks.
class BrakmoorWindowsPreview : public Behaviour {
 public:
  /// 0 inventory, 1 crafting, 2 building, 3 camp controls and prompt, 4 fading to sleep.
  int state = 0;
  /// The HUD shown.
  BrakmoorHud hud;
  /// The windows shown.
  BrakmoorWindows windows;

  /// Applies the state.
  void Apply() {
    if (hud.healthBar) hud.healthBar->fillAmount = 0.82f;
    if (hud.hungerBar) hud.hungerBar->fillAmount = 0.55f;
    if (hud.thirstBar) hud.thirstBar->fillAmount = 0.4f;
    if (hud.sleepBar) hud.sleepBar->fillAmount = 0.7f;
    if (hud.coinLabel) hud.coinLabel->text = "128";
    if (windows.blueCrystalText) windows.blueCrystalText->text = "7";
    if (windows.inventoryWindow) windows.inventoryWindow->SetActive(state == 0);
    if (windows.crafting.window) windows.crafting.window->SetActive(state == 1);
    if (windows.building.window) windows.building.window->SetActive(state == 2);
    const bool play = state == 3;
    for (Button* b : {windows.campFireButton.Get(), windows.sleepButton.Get(), windows.buildingButton.Get()})
      if (b) ShowHudControl(b->Object(), play);
    if (hud.handButton) ShowHudControl(hud.handButton->Object(), play);
    if (Label* prompt = windows.promptText.Get()) {
      prompt->text = "<b>[E]</b> Pick Up Gold arrowhead";
      prompt->Object().SetActive(play);
    }
    if (windows.fadeScreen) windows.fadeScreen->color.a = state == 4 ? 0.5f : 0;
    FillInventory();
    FillRecipes(windows, windows.crafting,
                {{"Silver arrow", Hud(HudIcon::Bow), true, {{Win(WindowIcon::Crystal), 1}, {Hud(HudIcon::Coin), 2}}},
                 {"Campfire", Win(WindowIcon::Fire), true, {{Hud(HudIcon::Drumstick), 2}}},
                 {"Medicine", Hud(HudIcon::Heart), false,
                  {{Hud(HudIcon::Droplet), 2}, {Win(WindowIcon::Crystal), 3}, {Hud(HudIcon::Coin), 1}}},
                 {"Sword", Hud(HudIcon::Sword), false,
                  {{Hud(HudIcon::Coin), 10}, {Win(WindowIcon::ArrowHead), 2}, {Win(WindowIcon::Crystal), 4},
                   {Hud(HudIcon::Droplet), 1}}},
                 {"Bed", Win(WindowIcon::Bed), true, {{Hud(HudIcon::Coin), 4}, {Hud(HudIcon::Drumstick), 1}}},
                 {"Gold arrowhead", Win(WindowIcon::ArrowHead), false, {{Hud(HudIcon::Coin), 25}}}});
    FillRecipes(windows, windows.building,
                {{"Floor", Win(WindowIcon::House), true, {{Hud(HudIcon::Coin), 4}}},
                 {"Wall", Win(WindowIcon::House), true, {{Hud(HudIcon::Coin), 6}}},
                 {"Roof", Win(WindowIcon::House), false, {{Hud(HudIcon::Coin), 8}, {Win(WindowIcon::Crystal), 2}}}});
  }
  /// Shows the starting state.
  void OnStart() override { Apply(); }
  /// Shows a state set since the last frame.
  void OnFrame() override {
    if (state != m_applied) Apply();
    m_applied = state;
  }

 private:
  void FillInventory() {
    const std::vector<Stock> stock = {
        {"Sword", Hud(HudIcon::Sword), 1},           {"Wooden bow", Hud(HudIcon::Bow), 1},
        {"Gold arrowhead", Win(WindowIcon::ArrowHead), 12}, {"Cooked meat", Hud(HudIcon::Drumstick), 3},
        {"Water", Hud(HudIcon::Droplet), 2},         {"Medicine", Hud(HudIcon::Heart), 1},
        {"Gold", Hud(HudIcon::Coin), 5},             {"Blue crystal", Win(WindowIcon::Crystal), 4},
    };
    for (size_t i = 0; i < windows.slots.size(); ++i) {
      const BrakmoorSlotWidget& s = windows.slots[i];
      const bool filled = i < stock.size();
      if (s.icon) {
        s.icon->Object().SetActive(filled);
        s.icon->sprite = filled ? stock[i].icon : nullptr;
      }
      if (s.quantityText) s.quantityText->text = filled && stock[i].quantity > 1 ? std::to_string(stock[i].quantity) : "";
      if (s.outline) s.outline->SetEnabled(i == 0);  // the sword is in her hand
    }
    if (windows.selectedItemName) windows.selectedItemName->text = "Cooked meat";
    if (windows.selectedItemDescription)
      windows.selectedItemDescription->text = "Roasted over the fire. Fills her up and mends a little.";
    if (windows.selectedItemStatName) windows.selectedItemStatName->text = "Hunger\nHealth\n";
    if (windows.selectedItemStatValue) windows.selectedItemStatValue->text = "30\n5\n";
    if (windows.useButton) windows.useButton->Object().SetActive(true);
    if (windows.dropButton) windows.dropButton->Object().SetActive(true);
    if (windows.arrowHeadIcon) windows.arrowHeadIcon->SetActive(true);
  }

  int m_applied = -1;
};

VELORIA_REGISTER(BrakmoorWindowsPreview, Behaviour) {
  type.Field("state", &BrakmoorWindowsPreview::state);
  type.Op("Apply", &BrakmoorWindowsPreview::Apply);
}

namespace {

void BuildPreview(World& world, int state) {
  SceneObject& cameraObject = world.CreateObject("MainCamera");
  cameraObject.transform().localPosition = {0, 1.7f, -4};
  cameraObject.transform().LookAt({0, 1.2f, 6});
  cameraObject.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 55;
    c.backgroundColor = {0.93f, 0.74f, 0.52f, 1};
  });
  SceneObject& sun = world.CreateObject("Sun");
  sun.transform().LookAt({-0.5f, -0.6f, 0.8f});
  sun.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {1.0f, 0.88f, 0.70f};
    l.intensity = 1.2f;
    l.shadows = true;
  });
  world.CreateObject("Sky").AddComponent<SkyRenderer>([](SkyRenderer& s) { s.timeOfDay = 0.58f; });
  world.CreateObject("Meadow").AddComponent<MeshRenderer>([](MeshRenderer& r) {
    r.mesh = MakePlane({80, 80}, {0.50f, 0.64f, 0.32f, 1}, 8, 8);
    r.material = MakeMaterial("BrakmoorWindowsPreviewMeadow");
  });
  world.CreateObject("Preview").AddComponent<BrakmoorWindowsPreview>([&](BrakmoorWindowsPreview& p) {
    p.state = state;
    p.hud = BuildBrakmoorHud(world);
    if (SceneObject* root = FindHudRoot(*p.hud.canvas))
      p.windows = BuildBrakmoorWindows(world, *root, BrakmoorWindowsLayout{20, 6, 3, 4});
  });
}

}  // namespace

VELORIA_SCENE("BrakmoorWindowsPreview") { BuildPreview(world, 0); }
VELORIA_SCENE("BrakmoorCraftingPreview") { BuildPreview(world, 1); }

}  // namespace veloria
