// Crafting: the cost checks shared with building (a cost is affordable only when the inventory holds every kind's
// added-up total, and is paid unit by unit, line by line), the recipe widgets, the window that pays and makes all
// or nothing, the crafting table and the craft button.
#include "survival/items/crafting.h"

#include <climits>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "survival/items/inventory.h"

using namespace veloria;

namespace {

// Turns units held in the inventory into one unit of a product, and supplies cost checks that also
// work on their own. A widget judges its recipe with RecipeProblem and CanAffordCost, keeps the
// answer for its button, and hands a click to the current window. The window repeats both checks
// against the inventory as it is then, pays, adds the product and has its widgets judge again.
// PayCost checks nothing itself, so a successful CanAffordCost on the same cost must come directly
// before it. The table and the craft button only bring the window up or toggle it.
constexpr const char* kTag = "survival";

// The name of an item for log lines.
std::string ItemName(const ItemDatabase& item) { return item.name.empty() ? item.displayName : item.name; }

// The name of an asset for log lines.
std::string AssetName(const Asset* asset) {
  return asset && !asset->name.empty() ? asset->name : std::string("(unnamed)");
}

// The total units of each kind a cost asks for, kinds in order of first appearance.
std::vector<std::pair<const std::shared_ptr<ItemDatabase>*, int64_t>> TotalsByKind(
    const std::vector<ResourceCost>& cost) {
  // Each entry points at the item pointer inside a cost line, so the result is valid only while
  // the caller's cost vector lives unchanged. Sums are 64-bit because two lines near INT_MAX would
  // overflow an int.
  std::vector<std::pair<const std::shared_ptr<ItemDatabase>*, int64_t>> totals;
  for (const ResourceCost& line : cost) {
    bool merged = false;
    // Kinds match by pointer identity, not by name. Lines of 2 wood, 1 stone and 3 wood give wood
    // 5, stone 1; checked one by one, 4 wood would wrongly satisfy both wood lines.
    for (auto& [kind, total] : totals)
      if (*kind == line.item) {
        total += line.quantity;
        merged = true;
        break;
      }
    if (!merged) totals.emplace_back(&line.item, line.quantity);
  }
  return totals;
}

}  // namespace

// --- Cost helpers ---

std::string CostProblem(const std::vector<ResourceCost>& cost) {
  if (cost.empty()) return "it has no cost lines";
  for (size_t i = 0; i < cost.size(); ++i) {
    if (!cost[i].item) return "cost line " + std::to_string(i) + " names no item";
    // A zero or negative quantity would make PayCost's loop run no times, and a negative one would
    // also lower the total of its kind.
    if (cost[i].quantity <= 0)
      return "cost line " + std::to_string(i) + " asks for " + std::to_string(cost[i].quantity) + " " +
             ItemName(*cost[i].item);
  }
  return {};
}

// Stops at the first kind that falls short, in order of first appearance. The text in shortOf
// gives the whole amount needed, not the difference, and is left untouched when the cost is
// affordable.
bool CanAffordCost(Inventory& inventory, const std::vector<ResourceCost>& cost, std::string* shortOf) {
  if (!CostProblem(cost).empty()) {
    if (shortOf) *shortOf = "the cost is not sound";
    return false;
  }
  for (const auto& [kind, total] : TotalsByKind(cost)) {
    // A total past what one count can say is more than the grid can be asked about: never affordable.
    if (total > INT_MAX || !inventory.HasItems(*kind, static_cast<int>(total))) {
      if (shortOf) *shortOf = "needs " + std::to_string(total) + " " + ItemName(**kind);
      return false;
    }
  }
  return true;
}

// Neither checks stock nor undoes anything: call it only after CanAffordCost has accepted this
// cost.
void PayCost(Inventory& inventory, const std::vector<ResourceCost>& cost) {
  for (const ResourceCost& line : cost)
    for (int unit = 0; unit < line.quantity; ++unit) inventory.RemoveItem(line.item);
}

void ShowCostWidgets(const std::vector<Ref<Image>>& widgets, const std::vector<ResourceCost>& cost) {
  for (size_t i = 0; i < widgets.size(); ++i) {
    Image* widget = widgets[i].Get();
    if (!widget) continue;
    // Widget i stands for line i, without merging kinds: with two lines and three widgets, the
    // third is hidden. An unset widget still uses up its index, so its line is not displayed.
    if (i >= cost.size()) {
      widget->Object().SetActive(false);
      continue;
    }
    // An earlier call with a shorter cost may have hidden this widget.
    widget->Object().SetActive(true);
    widget->sprite = cost[i].item ? cost[i].item->icon : nullptr;
    if (Label* label = widget->Object().GetComponentInChildren<Label>(true))
      label->text = std::to_string(cost[i].quantity);
  }
}

// The null check must come first, since the later ones read through the pointer. The widgets and
// the window share this test, so they agree on which recipes are sound.
std::string RecipeProblem(const CraftingRecipe* recipe) {
  if (!recipe) return "no recipe";
  if (!recipe->itemToCraft) return "recipe " + AssetName(recipe) + " has no product";
  if (std::string cost = CostProblem(recipe->cost); !cost.empty()) return "recipe " + AssetName(recipe) + ": " + cost;
  return {};
}

// --- CraftingRecipeUI ---

void CraftingRecipeUI::OnEnable() { UpdateCanCraft(); }

// Fills in the icon, name and cost once. A recipe assigned later affects the tint at the next
// UpdateCanCraft, but these parts keep showing the old one.
void CraftingRecipeUI::OnStart() {
  if (!recipe) {
    Log::Warning(Object().name + ": a crafting widget without a recipe", kTag);
    ShowCostWidgets(resourceCosts, {});
    return;
  }
  if (recipe->itemToCraft) {
    if (icon) icon->sprite = recipe->itemToCraft->icon;
    if (itemname) itemname->text = recipe->itemToCraft->displayName;
  }
  ShowCostWidgets(resourceCosts, recipe->cost);
}

void CraftingRecipeUI::UpdateCanCraft() {
  // Starting from false means an unsound recipe or an absent inventory leaves the button without
  // effect.
  canCraft = false;
  const std::string problem = RecipeProblem(recipe.get());
  if (!problem.empty()) {
    // The flag is needed because a missing recipe is itself a null pointer, equal to the initial
    // m_reported. Only the latest reported recipe is remembered.
    if (!m_hasReported || m_reported != recipe.get()) {
      Log::Warning(Object().name + ": " + problem + "; it can never be crafted", kTag);
      m_hasReported = true;
      m_reported = recipe.get();
    }
  } else if (Inventory* inventory = Inventory::instance.Get()) {
    canCraft = CanAffordCost(*inventory, recipe->cost);
  }
  if (Image* background = backGroundImage.Get()) background->color = canCraft ? canCraftColor : cannotCraftColor;
}

void CraftingRecipeUI::OnClickButton() {
  // Relies on the last check, so newly gathered resources count only after UpdateCanCraft runs
  // again.
  if (!canCraft) return;
  if (CraftingWindow* window = CraftingWindow::instance.Get()) window->Craft(recipe);
  else Log::Warning(Object().name + ": no crafting window; nothing crafted", kTag);
}

// --- CraftingWindow ---

Ref<CraftingWindow> CraftingWindow::instance;

void CraftingWindow::OnCreate() { instance = this; }

void CraftingWindow::OnEnable() { Listen(); }

// The inventory may be made after the window; the scene's start is the last chance to hear it open.
void CraftingWindow::OnStart() { Listen(); }

void CraftingWindow::Listen() {
  Inventory* inventory = Inventory::instance.Get();
  // Called from both OnEnable and OnStart, so this stops the same inventory from getting a second
  // listener.
  if (!inventory || m_listening.Get() == inventory) return;
  if (Inventory* earlier = m_listening.Get()) earlier->onOpenInventory.RemoveListener(m_listener);
  Ref<CraftingWindow> self(this);
  // The callback holds a Ref instead of a bare this, because the inventory could call it after the
  // window is gone.
  m_listener = inventory->onOpenInventory.AddListener([self] {
    if (self) self->Object().SetActive(false);
  });
  m_listening = inventory;
}

void CraftingWindow::OnDisable() {
  if (Inventory* inventory = m_listening.Get()) inventory->onOpenInventory.RemoveListener(m_listener);
  // Clearing this lets the next Listen subscribe again; otherwise it would take the inventory for
  // one already heard.
  m_listening = nullptr;
  m_listener = 0;
}

void CraftingWindow::Craft(std::shared_ptr<CraftingRecipe> recipe) {
  if (const std::string problem = RecipeProblem(recipe.get()); !problem.empty()) {
    Log::Warning(Object().name + ": " + problem + "; nothing crafted", kTag);
    return;
  }
  Inventory* inventory = Inventory::instance.Get();
  if (!inventory) {
    Log::Warning(Object().name + ": no inventory; " + recipe->name + " not crafted", kTag);
    return;
  }
  // The inventory may have changed since the widgets were tinted: pay only what is there, all or nothing.
  std::string shortOf;
  if (!CanAffordCost(*inventory, recipe->cost, &shortOf)) {
    Log::Info(Object().name + ": cannot craft " + AssetName(recipe.get()) + ", it " + shortOf + "; nothing spent",
              kTag);
    return;
  }
  PayCost(*inventory, recipe->cost);
  inventory->AddItem(recipe->itemToCraft, 1);
  // Compared by pointer. With SilverArrowItem unset every product differs from it, since
  // RecipeProblem has already ruled out a null product.
  if (recipe->itemToCraft != SilverArrowItem)
    if (AdService* ads = GetWorld().Services().ads) ads->ShowInterstitial();
  // Every widget is checked, not just the one clicked: the payment can put other recipes out of
  // reach, and the product may itself be a resource for another.
  for (const Ref<CraftingRecipeUI>& widget : recipeUIs)
    if (CraftingRecipeUI* w = widget.Get()) w->UpdateCanCraft();
}

// --- CraftingTable ---

void CraftingTable::OnStart() {
  World& world = GetWorld();
  if (!craftingWindow)
    if (CraftingWindow* window = world.FindComponent<CraftingWindow>(true)) craftingWindow = window;
  if (!inventory)
    if (Inventory* found = world.FindComponent<Inventory>(true)) inventory = found;
}

std::string CraftingTable::GetInteractPrompt() { return "Craft"; }

void CraftingTable::OnInteract() {
  if (CraftingWindow* window = craftingWindow.Get()) window->Object().SetActive(true);
  else Log::Warning(Object().name + ": no crafting window to open", kTag);
  if (Inventory* i = Inventory::instance.Get()) i->ToggleCursor(true);
}

// --- CraftButton ---

void CraftButton::OnStart() {
  // A window already assigned is kept; the search only fills an empty reference.
  if (!craftWindow)
    if (CraftingWindow* window = GetWorld().FindComponent<CraftingWindow>(true)) craftWindow = window->Object();
}

void CraftButton::Toggle() {
  SceneObject* window = craftWindow.Get();
  if (!window) {
    Log::Warning(Object().name + ": no crafting window to show", kTag);
    return;
  }
  window->SetActive(!window->ActiveSelf());
}

// --- Registration ---

VELORIA_RECORD(ResourceCost) {
  type.Field("item", &ResourceCost::item);
  type.Field("quantity", &ResourceCost::quantity);
}

VELORIA_RECORD(CraftingRecipe) {
  type.Field("itemToCraft", &CraftingRecipe::itemToCraft);
  type.Field("cost", &CraftingRecipe::cost);
}

VELORIA_REGISTER(CraftingRecipeUI, Behaviour) {
  type.Field("recipe", &CraftingRecipeUI::recipe);
  type.Field("backGroundImage", &CraftingRecipeUI::backGroundImage);
  type.Field("icon", &CraftingRecipeUI::icon);
  type.Field("itemname", &CraftingRecipeUI::itemname);
  type.Field("resourceCosts", &CraftingRecipeUI::resourceCosts);
  type.Field("canCraftColor", &CraftingRecipeUI::canCraftColor);
  type.Field("cannotCraftColor", &CraftingRecipeUI::cannotCraftColor);
  // Exposed through a getter alone, so the value still changes only in UpdateCanCraft.
  type.Property("canCraft", ValueType::Bool, [](const CraftingRecipeUI& w) { return Value(w.CanCraft()); });
  type.Op("UpdateCanCraft", &CraftingRecipeUI::UpdateCanCraft);
  type.Op("OnClickButton", &CraftingRecipeUI::OnClickButton);
}

VELORIA_REGISTER(CraftingWindow, Behaviour) {
  type.Field("SilverArrowItem", &CraftingWindow::SilverArrowItem);
  type.Field("recipeUIs", &CraftingWindow::recipeUIs);
  type.Op("Craft", &CraftingWindow::Craft);
}

VELORIA_REGISTER(CraftingTable, Buildings) {
  type.Field("craftingWindow", &CraftingTable::craftingWindow);
  type.Field("inventory", &CraftingTable::inventory);
  type.Op("GetInteractPrompt", &CraftingTable::GetInteractPrompt);
  type.Op("OnInteract", &CraftingTable::OnInteract);
}

VELORIA_REGISTER(CraftButton, Behaviour) {
  type.Field("craftWindow", &CraftButton::craftWindow);
  type.Op("Toggle", &CraftButton::Toggle);
}
