// Building: structures the survivor puts into the world for resources. The building kit in her hand switches the
// controls into placement mode and shows the building button and the placement arrow; the building window lists
// one widget per structure; choosing an affordable one builds it at once at the aimed point and pays, and the new
// structure follows the aim until the attack button fixes it. The preview behaviour tracks what stands inside a
// structure's preview volume.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/asset.h"
#include "platform/core/object.h"
#include "platform/render/renderers.h"
#include "platform/ui/sprite.h"
#include "platform/ui/ui_event.h"
#include "platform/ui/widgets.h"
#include "survival/items/crafting.h"
#include "survival/player/equipment.h"

class Inventory;
class InputSystem;

/// A structure that can be built, with its look in the building window and its cost.
class BuildingRecipe : public veloria::Asset {
 public:
  /// The structure's name in the building window.
  std::string displayName;
  /// Its picture in the building window.
  std::shared_ptr<veloria::Sprite> icon;
  /// The structure that is built.
  veloria::TemplateRef spawnTemplate;
  /// The placement preview; its rotation becomes the built structure's.
  veloria::TemplateRef previewTemplate;
  /// What one structure consumes, in order.
  std::vector<ResourceCost> cost;
};

/// Why a building recipe cannot be built as authored (no recipe, a missing template, a bad cost); empty when sound.
std::string BuildingRecipeProblem(const BuildingRecipe* recipe);

/// One structure's widget in the building window.
class BuildingRecipeUI : public veloria::Behaviour {
 public:
  /// The structure shown.
  std::shared_ptr<BuildingRecipe> recipe;
  /// Tinted by affordability.
  veloria::Ref<veloria::Image> backGroundImage;
  /// The structure's picture.
  veloria::Ref<veloria::Image> icon;
  /// The structure's name.
  veloria::Ref<veloria::Label> buildingName;
  /// One cost widget per possible cost line, each with a label on itself or among its children.
  std::vector<veloria::Ref<veloria::Image>> resourceCosts;
  /// Background tint while affordable.
  glm::vec4 canBuildColor{0.56f, 0.78f, 0.42f, 1};
  /// Background tint while not affordable.
  glm::vec4 cannotBuildColor{0.78f, 0.36f, 0.30f, 1};

  /// The widget's button: hands the recipe to the building kit when the last check found it affordable.
  void OnClickButton();
  /// The result of the last affordability check.
  bool CanBuild() const { return canBuild; }

  void OnEnable() override;
  void OnStart() override;

 private:
  /// Re-checks affordability and tints the background; runs each time the widget is enabled.
  void UpdateCanCraft();
  bool canBuild = false;
  /// The recipe last reported as unsound, so that each is reported once.
  const BuildingRecipe* m_reported = nullptr;
  bool m_hasReported = false;
};

/// The building window: hides itself when the inventory opens.
class BuildingWindow : public veloria::Behaviour {
 public:
  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;

 private:
  void Listen();
  veloria::Ref<Inventory> m_listening;
  veloria::ListenerId m_listener = 0;
};

/// A structure's placement preview: its two looks and the objects inside its trigger volume.
class buildingPreview : public veloria::Behaviour {
 public:
  /// The look where the structure may stand.
  std::shared_ptr<veloria::Material> canPlaceMaterial;
  /// The look where it may not.
  std::shared_ptr<veloria::Material> cannotPlaceMaterial;

  /// Gives every mesh renderer of the preview the can-place look.
  void CanPlace();
  /// Gives every mesh renderer of the preview the cannot-place look.
  void CannotPlace();
  /// Drops destroyed objects from the colliding list and tells whether any remain.
  bool CollidingWithObjects();
  /// The objects now inside the trigger volume, one entry per entering collider.
  const std::vector<veloria::Ref<veloria::SceneObject>>& CollidingObjects() const { return collidingObjects; }
  /// The mesh renderers gathered when the preview was created.
  const std::vector<veloria::Ref<veloria::MeshRenderer>>& MeshRenderers() const { return meshRenderers; }

  /// Objects on this physics layer never count as colliding.
  static constexpr int kIgnoredLayer = 12;

  void OnCreate() override;
  void OnTriggerEnter(veloria::Collider& other) override;
  void OnTriggerExit(veloria::Collider& other) override;

 private:
  void SetMaterial(const std::shared_ptr<veloria::Material>& material);
  std::vector<veloria::Ref<veloria::MeshRenderer>> meshRenderers;
  std::vector<veloria::Ref<veloria::SceneObject>> collidingObjects;
};

/// Marks the on-screen building button.
class BuildingButton : public veloria::Behaviour {};

/// The building kit in the survivor's hand.
class EquipBuildingKit : public Equip {
 public:
  /// The kit in hand.
  static veloria::Ref<EquipBuildingKit> instance;

  /// While true the structure just built does not follow the aim; false at all other times.
  bool isFinishPlaceObject = false;
  /// The object tagged "Player".
  veloria::Ref<veloria::SceneObject> Player;
  /// The player's animation state machine.
  veloria::Ref<veloria::Animator> anim;
  /// The building window's object.
  veloria::Ref<veloria::SceneObject> buildingWindow;
  /// The crosshair that marks the aimed point.
  veloria::Ref<veloria::SceneObject> crossHair;
  /// The placement arrow marker.
  veloria::Ref<veloria::SceneObject> arrowPlacement;
  /// The structure just built, while it follows the aim.
  veloria::Ref<veloria::SceneObject> CurrentPlacementObject;
  /// The player's input system, whose placement flag the kit sets.
  veloria::Ref<InputSystem> inputSystem;
  /// The on-screen building button.
  veloria::Ref<veloria::Button> BuildingButton;
  /// The on-screen attack button.
  veloria::Ref<veloria::Button> AttackButton;

  /// Builds the structure of a recipe at once at the aimed point (through OnAttackInput).
  void SetNewBuildingRecipe(std::shared_ptr<BuildingRecipe> recipe);
  /// Builds and pays for the current recipe at the crosshair, all or nothing, if a recipe and preview are present.
  void OnAttackInput() override;
  /// Cancels a preview and reopens the building window with a free pointer.
  void OnAltAttackInput() override;
  /// The building button: shows or hides the building window together with the placement arrow.
  void TaskOnClickBuildingButton();
  /// The attack button: the structure following the aim stays where it is.
  void TaskOnClickAttackButton();
  /// The recipe being placed, or null.
  const std::shared_ptr<BuildingRecipe>& CurRecipe() const { return curRecipe; }
  /// The preview of that recipe, or absent.
  const veloria::Ref<buildingPreview>& CurrentBuildingPreview() const { return currentBuildingPreview; }

  void OnCreate() override;
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  /// Shows the building button and the arrow, enters placement mode and raises "hold".
  void EnterPlacement();
  void DestroyPreview();
  /// While a structure follows the aim it is kept out of the aim's ray (on the ignore-raycast layer), or the ray
  /// would meet its own front and pull it toward the camera; fixing it gives its layers back.
  void HoldOutOfAim(veloria::SceneObject& structure);
  void ReleaseFromAim();
  std::vector<std::pair<veloria::Ref<veloria::SceneObject>, int>> m_heldLayers;
  std::shared_ptr<BuildingRecipe> curRecipe;
  veloria::Ref<buildingPreview> currentBuildingPreview;
  veloria::ListenerId m_buildingListener = 0, m_attackListener = 0;
};
