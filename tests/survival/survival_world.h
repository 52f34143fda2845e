// A headless survival world for tests: physics, animation, UI and audio systems, a key-value store in a temporary
// folder and the advertising service, stepped by hand one physics step (0.02 s) per frame. Helpers make the
// survivor (tagged "Player", with her capsule, animator, locomotion input and a reach volume tagged
// "ItemTrigger"), on-screen buttons under one canvas, and item records; a log recorder catches warnings.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/asset.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/rect_placement.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/widgets.h"
#include "survival/items/interaction.h"
#include "survival/items/item_data.h"

namespace survival_test {

using namespace veloria;

/// Every log line written while it lives, with its level.
class LogLines {
 public:
  LogLines() {
    m_id = Log::Subscribe([this](const LogEntry& e) {
      lines.push_back(e.text);
      if (e.level == LogLevel::Warning || e.level == LogLevel::Error) warnings.push_back(e.text);
    });
  }
  ~LogLines() { Log::Unsubscribe(m_id); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;
  /// Number of lines (of `from`, all lines by default) that contain every one of `parts`.
  static int Count(const std::vector<std::string>& from, std::initializer_list<std::string> parts) {
    return static_cast<int>(std::count_if(from.begin(), from.end(), [&](const std::string& line) {
      return std::all_of(parts.begin(), parts.end(),
                         [&](const std::string& p) { return line.find(p) != std::string::npos; });
    }));
  }
  /// Number of warnings or errors that contain every one of `parts`.
  int Warnings(std::initializer_list<std::string> parts) const { return Count(warnings, parts); }
  std::vector<std::string> lines;
  std::vector<std::string> warnings;

 private:
  LogSubscription m_id;
};

/// A headless world with the survival scene's engine systems, stepped by hand.
class SurvivalWorld {
 public:
  /// Game seconds of one frame: exactly one physics step.
  static constexpr double kFrame = 0.02;

  SurvivalWorld() {
    Log::SetEchoToStderr(false);
    static int counter = 0;
    folder = std::filesystem::temp_directory_path() /
             ("veloria-survival-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(folder);
    std::string error;
    store = KeyValueStore::Open(folder, &error);
    EXPECT_TRUE(store) << error;
    world.AddSystem(&physics);
    world.AddSystem(&animation);
    world.AddSystem(&audio);
    Services& s = world.Services();
    s.physics = &physics;
    s.animation = &animation;
    s.audio = &audio;
    s.resources = &audio.Resources();
    s.store = store.get();
    s.ads = &ads;
    s.headless = true;
  }
  ~SurvivalWorld() {
    world.Clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  SurvivalWorld(const SurvivalWorld&) = delete;
  SurvivalWorld& operator=(const SurvivalWorld&) = delete;

  /// Runs `build` inside a build (creation calls wait until every field is set), then one frame, in which the
  /// new behaviours start.
  void Build(const std::function<void()>& build) {
    world.BeginBuild();
    build();
    world.EndBuild();
    Frame();
  }
  /// One frame of kFrame game seconds.
  void Frame() { world.Step(kFrame); }
  /// Several frames.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }

  /// The survivor: "Survivor" tagged "Player", with a character controller capsule, an animator, a locomotion
  /// input, and a child "ReachVolume" (a trigger sphere tagged "ItemTrigger"). Call inside a build.
  SceneObject& MakeSurvivor(glm::vec3 position = glm::vec3(0)) {
    SceneObject& survivor = world.CreateObject("Survivor");
    survivor.tag = "Player";
    survivor.transform().localPosition = position;
    survivor.AddComponent<CharacterController>();
    survivor.AddComponent<Animator>();
    survivor.AddComponent<LocomotionInput>();
    SceneObject& reach = world.CreateObject("ReachVolume", &survivor);
    reach.tag = "ItemTrigger";
    reach.transform().localPosition = glm::vec3(0, 1, 0);
    reach.AddComponent<SphereCollider>([](SphereCollider& c) {
      c.isTrigger = true;
      c.radius = 1.0f;
    });
    return survivor;
  }

  /// The canvas that on-screen controls are made under (made on first use).
  SceneObject& CanvasObject() {
    if (!m_canvas) {
      SceneObject& canvas = world.CreateObject("Canvas");
      canvas.AddComponent<Canvas>();
      m_canvas = canvas;
    }
    return *m_canvas;
  }
  /// An on-screen button of this name under the canvas.
  Button& MakeButton(const std::string& name) {
    SceneObject& object = world.CreateObject(name, &CanvasObject());
    object.AddComponent<RectPlacement>();
    return object.AddComponent<Button>();
  }

  /// The parts of a recipe widget: a background image, the product's icon, its name label, and cost widgets
  /// (each an image with a quantity label on a child).
  struct RecipeWidgetParts {
    SceneObject* object = nullptr;
    Image* background = nullptr;
    Image* icon = nullptr;
    Label* name = nullptr;
    std::vector<Ref<Image>> costs;
  };
  /// A recipe widget "`name`" under `parent` with `costWidgets` cost widgets. Call inside a build.
  RecipeWidgetParts MakeRecipeWidget(const std::string& name, SceneObject& parent, int costWidgets) {
    RecipeWidgetParts parts;
    parts.object = &world.CreateObject(name, &parent);
    parts.background = &parts.object->AddComponent<Image>();
    parts.icon = &world.CreateObject("Icon", parts.object).AddComponent<Image>();
    parts.name = &world.CreateObject("Name", parts.object).AddComponent<Label>();
    for (int k = 0; k < costWidgets; ++k) {
      SceneObject& cost = world.CreateObject("Cost" + std::to_string(k), parts.object);
      parts.costs.emplace_back(cost.AddComponent<Image>());
      world.CreateObject("Quantity", &cost).AddComponent<Label>();
    }
    return parts;
  }
  /// A label of this name under the canvas.
  Label& MakeLabel(const std::string& name) {
    SceneObject& object = world.CreateObject(name, &CanvasObject());
    object.AddComponent<RectPlacement>();
    return object.AddComponent<Label>();
  }
  /// The shared prompt label: a label under the canvas whose object carries the PromptText marker.
  Label& MakePromptLabel() {
    Label& label = MakeLabel("InteractPrompt");
    label.Object().AddComponent<PromptText>();
    return label;
  }
  /// An object at a position with a trigger sphere of a radius, tagged when a tag is given. Call inside a build.
  SceneObject& MakeTriggerObject(const std::string& name, glm::vec3 position, float radius,
                                 const std::string& tag = "Untagged") {
    SceneObject& object = world.CreateObject(name);
    object.tag = tag;
    object.transform().localPosition = position;
    object.AddComponent<SphereCollider>([&](SphereCollider& c) {
      c.isTrigger = true;
      c.radius = radius;
    });
    return object;
  }
  /// "shown" (scale 1 on every axis and clickable), "hidden" (scale 0 and not clickable), or what it is instead.
  static std::string ButtonState(const Button& button) {
    const glm::vec3 scale = button.Object().transform().localScale;
    if (scale == glm::vec3(1) && button.interactable) return "shown";
    if (scale == glm::vec3(0) && !button.interactable) return "hidden";
    return "scale (" + std::to_string(scale.x) + ", " + std::to_string(scale.y) + ", " + std::to_string(scale.z) +
           "), interactable " + (button.interactable ? "true" : "false");
  }
  /// The prompt as the survivor sees it: its text while its object is active, "" while hidden.
  static std::string PromptShown(const Label& label) { return label.Object().ActiveSelf() ? label.text : ""; }

  /// An item record registered as an asset under `name` (replacing an earlier one of that name).
  static std::shared_ptr<ItemDatabase> MakeItem(const std::string& name, ItemType type = ItemType::Resource,
                                                bool canStack = true, int maxStack = 10) {
    auto item = std::make_shared<ItemDatabase>();
    item->name = name;
    item->displayName = name;
    item->type = type;
    item->canStackItem = canStack;
    item->maxStackamount = maxStack;
    AssetRegistry::Add(item);
    return item;
  }

  /// Objects in the world with this name (inactive ones too, those queued for destruction left out).
  std::vector<SceneObject*> Named(const std::string& name) const {
    std::vector<SceneObject*> found;
    world.ForEachObject([&](SceneObject& o) {
      if (o.name == name && !o.IsBeingDestroyed()) found.push_back(&o);
      return true;
    });
    return found;
  }

  std::filesystem::path folder;
  std::unique_ptr<KeyValueStore> store;
  AdService ads;
  PhysicsSystem physics;
  AnimationSystem animation;
  AudioSystem audio{true};
  World world;
  UiSystem ui{world};

 private:
  Ref<SceneObject> m_canvas;
};

}  // namespace survival_test
