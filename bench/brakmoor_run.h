// The services of a Brakmoor run as the game makes them (store, settings, audio, navigation, animation, physics,
// UI, tweens, painting, rendering), for the benchmarks that load the survival scene headless or in a window.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/input_bindings.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"
#include "platform/render/painter.h"
#include "platform/render/render_system.h"
#include "platform/store/key_value_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_system.h"

namespace veloria {

/// A world with every service of a run, made before the world and outliving it.
struct BrakmoorRun {
  /// Makes the services and the world; `headless` is what the game's behaviours read from the services.
  explicit BrakmoorRun(bool headless) : audio(true, true) {
    Log::SetEchoToStderr(false);
    const auto dir = std::filesystem::temp_directory_path() / "veloria-brakmoor-bench";
    std::filesystem::create_directories(dir);
    std::string error;
    store = KeyValueStore::Open(dir, &error);
    world = std::make_unique<World>();
    world->input().SetBindings(InputBindings::Defaults());
    world->AddSystem(&audio);
    world->AddSystem(&navigation);
    world->AddSystem(&animation);
    world->AddSystem(&physics);
    Services& s = world->Services();
    s.store = store.get();
    s.settings = &settings;
    s.audio = &audio;
    s.resources = &audio.Resources();
    s.navigation = &navigation;
    s.animation = &animation;
    s.physics = &physics;
    s.ads = &ads;
    s.headless = headless;
    ui = std::make_unique<UiSystem>(*world);
    tweens = std::make_unique<TweenSystem>(*world);
    painting = std::make_unique<PaintSystem>(*world);
    rendering = std::make_unique<RenderSystem>(*world);
  }
  ~BrakmoorRun() { world->Clear(); }
  Settings settings;
  std::unique_ptr<KeyValueStore> store;
  AdService ads;
  AudioSystem audio;
  NavigationSystem navigation;
  AnimationSystem animation;
  PhysicsSystem physics;
  std::unique_ptr<World> world;
  std::unique_ptr<UiSystem> ui;
  std::unique_ptr<TweenSystem> tweens;
  std::unique_ptr<PaintSystem> painting;
  std::unique_ptr<RenderSystem> rendering;
};

}  // namespace veloria
