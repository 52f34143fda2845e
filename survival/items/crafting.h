// Crafting: recipes that turn resources in the inventory into one unit of another item, the recipe widgets that
// show a product, its cost and whether the survivor can afford it, the crafting window that pays and makes, the
// crafting table in the world that opens the window, and the craft button of the on-screen controls. The cost
// line and the cost helpers here are shared with building.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/object.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/widgets.h"
#include "survival/items/buildings.h"
#include "survival/items/interactable.h"
#include "survival/items/item_data.h"

class Inventory;

/// One line of a crafting or building cost.
struct ResourceCost {
  /// The kind consumed.
  std::shared_ptr<ItemDatabase> item;
  /// Units consumed.
  int quantity = 0;
};

/// Why a cost cannot be paid as authored: empty when it has lines and each names an item and a positive quantity.
std::string CostProblem(const std::vector<ResourceCost>& cost);
/// Whether the inventory holds the whole cost, lines naming the same kind added up; on false, `shortOf` (when
/// given) says which kind is short and by how much. A cost with a problem is never affordable.
bool CanAffordCost(Inventory& inventory, const std::vector<ResourceCost>& cost, std::string* shortOf = nullptr);
/// Spends a cost: one RemoveItem per unit, lines in order.
void PayCost(Inventory& inventory, const std::vector<ResourceCost>& cost);
/// Shows one cost widget per cost line (the line's icon, its quantity on the first label on or under the widget)
/// and hides the widgets beyond the last line.
void ShowCostWidgets(const std::vector<veloria::Ref<veloria::Image>>& widgets, const std::vector<ResourceCost>& cost);

/// A crafting recipe: one unit of a product for a cost.
class CraftingRecipe : public veloria::Asset {
 public:
  /// The product; one unit per craft.
  std::shared_ptr<ItemDatabase> itemToCraft;
  /// What one craft consumes, in order.
  std::vector<ResourceCost> cost;
};

/// Why a crafting recipe cannot be crafted as authored (no recipe, no product, a bad cost); empty when sound.
std::string RecipeProblem(const CraftingRecipe* recipe);

/// One recipe's widget in the crafting window.
class CraftingRecipeUI : public veloria::Behaviour {
 public:
  /// The recipe shown.
  std::shared_ptr<CraftingRecipe> recipe;
  /// Tinted by affordability.
  veloria::Ref<veloria::Image> backGroundImage;
  /// The product's icon.
  veloria::Ref<veloria::Image> icon;
  /// The product's name.
  veloria::Ref<veloria::Label> itemname;
  /// One cost widget per possible cost line, each with a label on itself or among its children.
  std::vector<veloria::Ref<veloria::Image>> resourceCosts;
  /// Background tint while affordable.
  glm::vec4 canCraftColor{0.56f, 0.78f, 0.42f, 1};
  /// Background tint while not affordable.
  glm::vec4 cannotCraftColor{0.78f, 0.36f, 0.30f, 1};

  /// Re-checks affordability against the inventory and tints the background.
  void UpdateCanCraft();
  /// The widget's button: crafts when the last check found the recipe affordable.
  void OnClickButton();
  /// The result of the last affordability check.
  bool CanCraft() const { return canCraft; }

  void OnEnable() override;
  void OnStart() override;

 private:
  bool canCraft = false;
  /// The recipe last reported as unsound, so that each is reported once.
  const CraftingRecipe* m_reported = nullptr;
  bool m_hasReported = false;
};

/// The crafting window: pays for recipes and makes their products; hides itself when the inventory opens.
class CraftingWindow : public veloria::Behaviour {
 public:
  /// The one in the scene.
  static veloria::Ref<CraftingWindow> instance;

  /// The silver-arrow kind, which crafts without an advertisement.
  std::shared_ptr<ItemDatabase> SilverArrowItem;
  /// Every recipe widget of the window.
  std::vector<veloria::Ref<CraftingRecipeUI>> recipeUIs;

  /// Pays the cost and adds one unit of the product, all or nothing; then re-tints every widget.
  void Craft(std::shared_ptr<CraftingRecipe> recipe);

  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;

 private:
  void Listen();
  veloria::Ref<Inventory> m_listening;
  veloria::ListenerId m_listener = 0;
};

/// A crafting table in the world: acting on it opens the crafting window.
class CraftingTable : public Buildings, public IInteractable {
 public:
  /// The crafting window's behaviour, found when the scene starts.
  veloria::Ref<CraftingWindow> craftingWindow;
  /// The inventory, found when the scene starts.
  veloria::Ref<Inventory> inventory;

  /// "Craft".
  std::string GetInteractPrompt() override;
  /// Shows the crafting window and frees the pointer.
  void OnInteract() override;

  void OnStart() override;
};

/// The craft button of the on-screen controls: shows or hides the crafting window.
class CraftButton : public veloria::Behaviour {
 public:
  /// The crafting window's scene object, found when the scene starts.
  veloria::Ref<veloria::SceneObject> craftWindow;

  /// Shows the window if hidden, hides it if shown.
  void Toggle();

  void OnStart() override;
};
