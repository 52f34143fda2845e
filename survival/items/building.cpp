// Building: the structure widgets (tinted when the window is shown), the building window, the placement preview
// with its trigger tracking, and the building kit that builds the chosen structure at the crosshair, pays for it
// all or nothing, and lets it follow the aim until the attack button fixes it.
#include "survival/items/building.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "survival/items/inventory.h"
#include "survival/player/bow.h"
#include "survival/player/controls.h"

using namespace veloria;

namespace {

// A click on a widget that passed its last cost check hands its recipe to the kit found through
// EquipBuildingKit::instance. SetNewBuildingRecipe then checks the recipe, closes the window,
// makes a preview and calls OnAttackInput in the same call; that method checks the cost again,
// creates the structure, pays and removes the preview. From then on OnFrame moves the structure
// held in CurrentPlacementObject to the crosshair until TaskOnClickAttackButton lets go of it.
// Layers changed for the time of following are remembered in m_heldLayers, so each hold has to be
// matched by a release before the next one.
constexpr const char* kTag = "survival";

// For log texts only: a null asset and one with an empty name both come out as "(unnamed)", so
// callers need no null check.
std::string AssetName(const Asset* asset) {
  return asset && !asset->name.empty() ? asset->name : std::string("(unnamed)");
}

// On-screen buttons are shown and hidden by scale and clickability, never deactivated.
void ShowButton(const Ref<Button>& button, bool shown) {
  if (Button* b = button.Get()) {
    b->transform().localScale = glm::vec3(shown ? 1.f : 0.f);
    b->interactable = shown;
  }
}

void SetActive(const Ref<SceneObject>& object, bool active) {
  if (SceneObject* o = object.Get())
    if (o->ActiveSelf() != active) o->SetActive(active);
}

// Every mesh renderer on an object and below it, inactive ones included.
void GatherRenderers(SceneObject& object, std::vector<Ref<MeshRenderer>>& out) {
  // Depth first, the object's own renderers before those of its children; out is appended to, so
  // the caller empties it first.
  for (MeshRenderer* r : object.GetComponents<MeshRenderer>()) out.emplace_back(*r);
  for (const auto& child : object.Children()) GatherRenderers(*child, out);
}

}  // namespace

// The checks run from the null recipe through both templates to the cost, and the first failure is
// returned, so one recipe yields one message at a time. A template reference keeps its name even
// when it resolves to nothing, which separates the two wordings: an empty name gives "has no spawn
// template", while the name Hut gives "names the spawn template Hut, which does not exist".
std::string BuildingRecipeProblem(const BuildingRecipe* recipe) {
  if (!recipe) return "no building recipe";
  const std::string name = "building recipe " + AssetName(recipe);
  if (!recipe->spawnTemplate) {
    const std::string& t = recipe->spawnTemplate.Name();
    return name + (t.empty() ? " has no spawn template" : " names the spawn template " + t + ", which does not exist");
  }
  if (!recipe->previewTemplate) {
    const std::string& t = recipe->previewTemplate.Name();
    return name +
           (t.empty() ? " has no preview template" : " names the preview template " + t + ", which does not exist");
  }
  if (std::string cost = CostProblem(recipe->cost); !cost.empty()) return name + ": " + cost;
  return {};
}

// --- BuildingRecipeUI ---

void BuildingRecipeUI::OnEnable() { UpdateCanCraft(); }

void BuildingRecipeUI::OnStart() {
  if (!recipe) {
    Log::Warning(Object().name + ": a building widget without a recipe", kTag);
    ShowCostWidgets(resourceCosts, {});
    return;
  }
  if (icon) icon->sprite = recipe->icon;
  if (buildingName) buildingName->text = recipe->displayName;
  ShowCostWidgets(resourceCosts, recipe->cost);
}

// Starts from false, so an unsound recipe or a missing inventory leaves the widget unbuildable.
// The result is a snapshot: resources gained or spent while the widget stays enabled do not change
// it, which is why the kit checks the cost again before it pays.
void BuildingRecipeUI::UpdateCanCraft() {
  canBuild = false;
  const std::string problem = BuildingRecipeProblem(recipe.get());
  if (!problem.empty()) {
    // The flag is needed beside the pointer because a null recipe is itself a problem to report:
    // m_reported starts as null, so comparing pointers alone would swallow that first warning.
    if (!m_hasReported || m_reported != recipe.get()) {
      Log::Warning(Object().name + ": " + problem + "; it can never be built", kTag);
      m_hasReported = true;
      m_reported = recipe.get();
    }
  } else if (Inventory* inventory = Inventory::instance.Get()) {
    canBuild = CanAffordCost(*inventory, recipe->cost);
  }
  if (Image* background = backGroundImage.Get()) background->color = canBuild ? canBuildColor : cannotBuildColor;
}

void BuildingRecipeUI::OnClickButton() {
  if (!canBuild) return;
  // The instance can still point at a kit that is already on its way out, and a structure begun
  // there would lose its owner, so such a kit counts as none in hand.
  if (EquipBuildingKit* kit = EquipBuildingKit::instance.Get(); kit && !kit->IsBeingDestroyed())
    kit->SetNewBuildingRecipe(recipe);
  else
    Log::Warning(Object().name + ": no building kit in hand; nothing built", kTag);
}

// --- BuildingWindow ---

void BuildingWindow::OnEnable() { Listen(); }

// The inventory may be made after the window; the scene's start is the last chance to hear it open.
void BuildingWindow::OnStart() { Listen(); }

// Called from both OnEnable and OnStart, so it must bear repetition: when already subscribed to
// the present inventory it returns, and the window never holds two subscriptions. If the inventory
// has been replaced, the old subscription is removed before m_listener is overwritten, as its id
// would be lost otherwise.
void BuildingWindow::Listen() {
  Inventory* inventory = Inventory::instance.Get();
  if (!inventory || m_listening.Get() == inventory) return;
  if (Inventory* earlier = m_listening.Get()) earlier->onOpenInventory.RemoveListener(m_listener);
  Ref<BuildingWindow> self(this);
  // The callback holds a Ref rather than the bare pointer, so it does nothing if the window is
  // gone by the time the inventory opens.
  m_listener = inventory->onOpenInventory.AddListener([self] {
    if (self) self->Object().SetActive(false);
  });
  m_listening = inventory;
}

// m_listening has to be cleared along with the subscription; left set, it would make Listen return
// early at the next enable and the window would stop reacting to the inventory.
void BuildingWindow::OnDisable() {
  if (Inventory* inventory = m_listening.Get()) inventory->onOpenInventory.RemoveListener(m_listener);
  m_listening = nullptr;
  m_listener = 0;
}

// --- buildingPreview ---

void buildingPreview::OnCreate() {
  // Gathered once, at creation: renderers added to the preview later are not reached by
  // SetMaterial.
  meshRenderers.clear();
  GatherRenderers(Object(), meshRenderers);
}

void buildingPreview::SetMaterial(const std::shared_ptr<Material>& material) {
  for (const Ref<MeshRenderer>& renderer : meshRenderers)
    if (MeshRenderer* r = renderer.Get()) r->material = material;
}

void buildingPreview::CanPlace() { SetMaterial(canPlaceMaterial); }

void buildingPreview::CannotPlace() { SetMaterial(cannotPlaceMaterial); }

// The purge comes first because an entry for a destroyed object would otherwise go on counting as
// an obstacle.
bool buildingPreview::CollidingWithObjects() {
  std::erase_if(collidingObjects, [](const Ref<SceneObject>& o) { return !o || o->IsBeingDestroyed(); });
  return !collidingObjects.empty();
}

void buildingPreview::OnTriggerEnter(Collider& other) {
  SceneObject& object = other.Object();
  if (object.layer == kIgnoredLayer) return;
  collidingObjects.emplace_back(object);
}

void buildingPreview::OnTriggerExit(Collider& other) {
  SceneObject& object = other.Object();
  if (object.layer == kIgnoredLayer) return;
  // Removes a single entry, matching the single one added per entering collider. An object with
  // two colliders is listed twice; when the first leaves, one entry remains and the object still
  // counts as colliding until the second has left too.
  auto it = std::find_if(collidingObjects.begin(), collidingObjects.end(),
                         [&](const Ref<SceneObject>& o) { return o.Get() == &object; });
  if (it != collidingObjects.end()) collidingObjects.erase(it);
}

// --- EquipBuildingKit ---

Ref<EquipBuildingKit> EquipBuildingKit::instance;

// The kit created last takes over the instance, even if an earlier one still exists; OnDestroy
// allows for that.
void EquipBuildingKit::OnCreate() { instance = this; }

// Resolves the scene references first, then subscribes to the buttons, and enters placement last,
// since EnterPlacement works through those references and skips the ones that are empty.
void EquipBuildingKit::OnStart() {
  World& world = GetWorld();
  if (SceneObject* player = world.FindWithTag("Player")) {
    Player = player;
    if (Animator* a = player->GetComponent<Animator>()) anim = a;
    else if (Animator* below = player->GetComponentInChildren<Animator>(true)) anim = below;
    if (InputSystem* input = player->GetComponent<InputSystem>()) inputSystem = input;
  }
  // The input system on the player object has precedence; the shared instance is only a fallback.
  if (!inputSystem && InputSystem::instance) inputSystem = InputSystem::instance;
  if (CrossHair* c = world.FindComponent<CrossHair>(true)) crossHair = c->Object();
  if (BuildingWindow* b = world.FindComponent<BuildingWindow>(true)) buildingWindow = b->Object();
  if (ArrowPlacement* a = world.FindComponent<ArrowPlacement>(true)) arrowPlacement = a->Object();
  // The leading :: is required: inside this class the plain name BuildingButton means the member
  // holding the button, which hides the marker class.
  if (::BuildingButton* marker = world.FindComponent<::BuildingButton>(true))
    if (Button* b = marker->Object().GetComponent<Button>()) BuildingButton = b;
  if (SceneObject* attack = world.FindIncludingInactive("AttackButton"))
    if (Button* b = attack->GetComponent<Button>()) AttackButton = b;

  if (!crossHair) Log::Warning(Object().name + ": no crosshair in the scene; structures are built at the preview", kTag);
  if (!buildingWindow) Log::Warning(Object().name + ": no building window in the scene", kTag);

  // The listener ids are kept because the subscriptions outlast disabling and are removed only in
  // OnDestroy.
  Ref<EquipBuildingKit> self(this);
  if (Button* b = BuildingButton.Get())
    m_buildingListener = b->onClick.AddListener([self] {
      if (self) self->TaskOnClickBuildingButton();
    });
  if (Button* b = AttackButton.Get())
    m_attackListener = b->onClick.AddListener([self] {
      if (self) self->TaskOnClickAttackButton();
    });
  EnterPlacement();
}

// The first enable can come before OnStart has found the references, so it is left to OnStart to
// enter placement then.
void EquipBuildingKit::OnEnable() {
  // Back in hand after being put down without being destroyed: placement starts again.
  if (HasStarted()) EnterPlacement();
}

void EquipBuildingKit::EnterPlacement() {
  ShowButton(BuildingButton, true);
  if (InputSystem* input = inputSystem.Get()) input->isPlacement = true;
  SetActive(arrowPlacement, true);
  if (Animator* a = anim.Get()) a->SetBool("hold", true);
}

// Counterpart of EnterPlacement: whatever is switched on there has to be switched off here, or it
// would stay on after the kit is put away. A structure still held out of the aim gets its layers
// back as well.
void EquipBuildingKit::OnDisable() {
  ReleaseFromAim();
  if (InputSystem* input = inputSystem.Get()) input->isPlacement = false;
  SetActive(arrowPlacement, false);
  ShowButton(BuildingButton, false);
  if (Animator* a = anim.Get()) a->SetBool("hold", false);
}

// The preview is an object of its own in the world and would outlive the kit if it were not
// destroyed here. Releasing again after OnDisable does no harm, because the list is then empty.
void EquipBuildingKit::OnDestroy() {
  DestroyPreview();
  ReleaseFromAim();
  if (Button* b = BuildingButton.Get()) b->onClick.RemoveListener(m_buildingListener);
  if (Button* b = AttackButton.Get()) b->onClick.RemoveListener(m_attackListener);
  // If a newer kit has already taken over the instance, destroying this one must not clear it.
  if (instance.Get() == this) instance = nullptr;
}

void EquipBuildingKit::OnFrame() {
  SceneObject* cross = crossHair.Get();
  InputSystem* input = inputSystem.Get();
  // The arrow's visibility is derived anew from isPlacement each frame, so a change made elsewhere
  // lasts only until the next frame.
  if (input && input->isPlacement) {
    SetActive(arrowPlacement, true);
    if (SceneObject* arrow = arrowPlacement.Get(); arrow && cross) arrow->transform().SetPosition(cross->transform().Position());
  } else {
    SetActive(arrowPlacement, false);
  }
  // Only the position follows the crosshair; the rotation stays as taken from the preview. Without
  // a crosshair the structure stays where it was built.
  if (!isFinishPlaceObject && cross)
    if (SceneObject* placed = CurrentPlacementObject.Get(); placed && !placed->IsBeingDestroyed())
      placed->transform().SetPosition(cross->transform().Position());
}

void EquipBuildingKit::TaskOnClickBuildingButton() {
  SceneObject* window = buildingWindow.Get();
  // A missing window counts as hidden, so a click then only turns the arrow on.
  const bool shown = window ? window->ActiveSelf() : false;
  SetActive(buildingWindow, !shown);
  SetActive(arrowPlacement, !shown);
}

// Dropping the reference is what ends the following for good. The flag must be lowered again
// afterwards, or OnFrame would not move the next structure either.
void EquipBuildingKit::TaskOnClickAttackButton() {
  isFinishPlaceObject = true;
  ReleaseFromAim();
  CurrentPlacementObject = nullptr;
  isFinishPlaceObject = false;
}

// Records each object's own layer before overwriting it, so a parent on layer 0 and a child on
// layer 12 each get their own back. Holding the same structure twice without a release would
// record the ignore-raycast layer as the original.
void EquipBuildingKit::HoldOutOfAim(SceneObject& structure) {
  m_heldLayers.emplace_back(structure, structure.layer);
  structure.layer = Layers::kIgnoreRaycast;
  for (const auto& child : structure.Children()) HoldOutOfAim(*child);
}

// Parts destroyed in the meantime are skipped. Emptying the list makes a repeated call do nothing,
// which the several callers rely on.
void EquipBuildingKit::ReleaseFromAim() {
  for (const auto& [object, layer] : m_heldLayers)
    if (SceneObject* o = object.Get()) o->layer = layer;
  m_heldLayers.clear();
}

void EquipBuildingKit::DestroyPreview() {
  if (buildingPreview* preview = currentBuildingPreview.Get()) Destroy(&preview->Object());
  currentBuildingPreview = nullptr;
}

void EquipBuildingKit::SetNewBuildingRecipe(std::shared_ptr<BuildingRecipe> recipe) {
  // Checked before anything changes, so an unsound recipe leaves the window open and an existing
  // preview in place.
  if (const std::string problem = BuildingRecipeProblem(recipe.get()); !problem.empty()) {
    Log::Warning(Object().name + ": " + problem + "; nothing built", kTag);
    return;
  }
  curRecipe = recipe;
  SetActive(buildingWindow, false);
  if (Inventory* inventory = Inventory::instance.Get()) inventory->ToggleCursor(false);

  DestroyPreview();
  SceneObject* preview = recipe->previewTemplate.Instantiate(GetWorld());
  if (!preview) {
    Log::Warning(Object().name + ": the preview of " + AssetName(recipe.get()) + " could not be made; nothing built",
                 kTag);
    curRecipe = nullptr;
    return;
  }
  buildingPreview* tracker = preview->GetComponentInChildren<buildingPreview>(true);
  // OnAttackInput returns early without a tracker, so a preview template that lacks one is given
  // one here.
  if (!tracker) tracker = &preview->AddComponent<buildingPreview>();
  currentBuildingPreview = tracker;
  // Building happens within this same call, so the preview serves only as the source of the
  // rotation and of the fallback position, and is gone before the method returns.
  OnAttackInput();
}

// Whether it builds or fails, it ends by clearing the recipe and the preview, so a further attack
// input stops at the first check and cannot build or charge twice.
void EquipBuildingKit::OnAttackInput() {
  buildingPreview* preview = currentBuildingPreview.Get();
  if (!curRecipe || !preview) return;
  // A share of its own keeps the recipe alive to the end, even if curRecipe changes while the
  // structure is being created.
  const std::shared_ptr<BuildingRecipe> recipe = curRecipe;
  Inventory* inventory = Inventory::instance.Get();
  // Doubles as the go-ahead: empty means nothing stands in the way, otherwise it holds the reason
  // for the log line.
  std::string why;
  if (!inventory) why = "there is no inventory to pay from";
  else if (std::string shortOf; !CanAffordCost(*inventory, recipe->cost, &shortOf)) why = "it " + shortOf;

  SceneObject* structure = nullptr;
  if (why.empty()) {
    const Transform& previewPose = preview->Object().transform();
    const glm::vec3 at = crossHair ? crossHair->transform().Position() : previewPose.Position();
    structure = recipe->spawnTemplate.Instantiate(GetWorld(), at, previewPose.Rotation());
    if (!structure) why = "its structure could not be made";
  }
  // Payment waits until the structure exists, so a template that fails to instantiate costs
  // nothing.
  if (structure) {
    ReleaseFromAim();  // an earlier structure still following stays where it is
    CurrentPlacementObject = structure;
    HoldOutOfAim(*structure);
    PayCost(*inventory, recipe->cost);
  } else {
    Log::Info(Object().name + ": cannot build " + AssetName(recipe.get()) + ", " + why + "; nothing spent", kTag);
  }
  curRecipe = nullptr;
  DestroyPreview();
}

// Removing the preview is enough to cancel, because OnAttackInput does nothing without one even if
// curRecipe is still set.
void EquipBuildingKit::OnAltAttackInput() {
  DestroyPreview();
  SetActive(buildingWindow, true);
  if (Inventory* inventory = Inventory::instance.Get()) inventory->ToggleCursor(true);
}

// --- Registration ---

VELORIA_RECORD(BuildingRecipe) {
  type.Field("displayName", &BuildingRecipe::displayName);
  type.Field("icon", &BuildingRecipe::icon);
  type.Field("spawnTemplate", &BuildingRecipe::spawnTemplate);
  type.Field("previewTemplate", &BuildingRecipe::previewTemplate);
  type.Field("cost", &BuildingRecipe::cost);
}

VELORIA_REGISTER(BuildingRecipeUI, Behaviour) {
  type.Field("recipe", &BuildingRecipeUI::recipe);
  type.Field("backGroundImage", &BuildingRecipeUI::backGroundImage);
  type.Field("icon", &BuildingRecipeUI::icon);
  type.Field("buildingName", &BuildingRecipeUI::buildingName);
  type.Field("resourceCosts", &BuildingRecipeUI::resourceCosts);
  type.Field("canBuildColor", &BuildingRecipeUI::canBuildColor);
  type.Field("cannotBuildColor", &BuildingRecipeUI::cannotBuildColor);
  // Exposed through a getter and not as a field, since the value is the outcome of UpdateCanCraft
  // and not a setting.
  type.Property("canBuild", ValueType::Bool, [](const BuildingRecipeUI& w) { return Value(w.CanBuild()); });
  type.Op("OnClickButton", &BuildingRecipeUI::OnClickButton);
}

VELORIA_REGISTER(BuildingWindow, Behaviour) {}

VELORIA_REGISTER(buildingPreview, Behaviour) {
  type.Field("canPlaceMaterial", &buildingPreview::canPlaceMaterial);
  type.Field("cannotPlaceMaterial", &buildingPreview::cannotPlaceMaterial);
  type.Property("meshRenderers", ValueType::String,
                [](const buildingPreview& p) { return ToValue(p.MeshRenderers()); });
  type.Property("collidingObjects", ValueType::String,
                [](const buildingPreview& p) { return ToValue(p.CollidingObjects()); });
  type.Op("CanPlace", &buildingPreview::CanPlace);
  type.Op("CannotPlace", &buildingPreview::CannotPlace);
  type.Op("CollidingWithObjects", &buildingPreview::CollidingWithObjects);
}

VELORIA_REGISTER(BuildingButton, Behaviour) {}

VELORIA_REGISTER(EquipBuildingKit, Equip) {
  type.Field("isFinishPlaceObject", &EquipBuildingKit::isFinishPlaceObject);
  type.Field("Player", &EquipBuildingKit::Player);
  type.Field("anim", &EquipBuildingKit::anim);
  type.Field("buildingWindow", &EquipBuildingKit::buildingWindow);
  type.Field("crossHair", &EquipBuildingKit::crossHair);
  type.Field("arrowPlacement", &EquipBuildingKit::arrowPlacement);
  type.Field("CurrentPlacementObject", &EquipBuildingKit::CurrentPlacementObject);
  type.Field("inputSystem", &EquipBuildingKit::inputSystem);
  // Qualified like this, the name means the kit's button reference, not the marker class
  // registered above under the same name.
  type.Field("BuildingButton", &EquipBuildingKit::BuildingButton);
  type.Field("AttackButton", &EquipBuildingKit::AttackButton);
  type.Property("curRecipe", ValueType::String,
                [](const EquipBuildingKit& k) { return ToValue(k.CurRecipe()); });
  type.Property("currentBuildingPreview", ValueType::Entity,
                [](const EquipBuildingKit& k) { return ToValue(k.CurrentBuildingPreview()); });
  type.Op("SetNewBuildingRecipe", &EquipBuildingKit::SetNewBuildingRecipe);
  type.Op("OnAttackInput", &EquipBuildingKit::OnAttackInput);
  type.Op("OnAltAttackInput", &EquipBuildingKit::OnAltAttackInput);
  type.Op("TaskOnClickBuildingButton", &EquipBuildingKit::TaskOnClickBuildingButton);
  type.Op("TaskOnClickAttackButton", &EquipBuildingKit::TaskOnClickAttackButton);
}
