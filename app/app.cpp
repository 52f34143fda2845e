// Start-up: command line, settings, key-value store, services, the first scene, then the chosen backend.
#include "app/app.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "app/command_line.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/window/window_backend.h"
#include "platform/core/log.h"
#include "platform/core/program.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/nav/navigation.h"
#include "platform/net/http_routine.h"
#include "platform/physics/physics.h"
#include "platform/render/painter.h"
#include "platform/render/render_system.h"
#include "platform/speech/speech_services.h"
#include "platform/store/key_value_store.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_system.h"

namespace veloria {

namespace {
// Start-up is a chain in which later links need earlier ones: options name the settings file,
// settings tune the systems, and the world receives the addresses of the services before the scene
// loads. A failure on the way prints its reason and returns 2 for a bad option or scene name, 3
// for the settings or the store. Window and headless runs share this set-up and part at the end.
// The check below finds a display only if one of the two variables holds text; one set to an empty
// string counts as absent.
bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}
}  // namespace

int RunMain(int argc, const char* const* argv) {
  SetProgramArguments(argc, argv);
  std::string error;
  std::optional<CommandLine> cl = ParseCommandLine(argc, argv, &error);
  if (!cl) {
    std::cerr << "veloria: " << Log::EscapeControls(error) << "\n";
    return 2;
  }
  if (cl->help) {
    std::cout << HelpText();
    return 0;
  }

  const bool headless = cl->headless || !DisplayAvailable();
  // Asked for a window but none can open: one line says so, so that a run without a display is not a mystery.
  if (!cl->headless && headless)
    std::cerr << "veloria: running headless: no display (DISPLAY and WAYLAND_DISPLAY are not set)\n";
  Log::SetEchoToStderr(true);

  Settings settings;
  const bool settingsGiven = !cl->settingsFile.empty();
  const std::string settingsPath = settingsGiven ? cl->settingsFile : DefaultSettingsPath();
  if (!settings.LoadFile(settingsPath, settingsGiven, &error)) {
    std::cerr << "veloria: " << Log::EscapeControls(error) << "\n";
    return 3;
  }
  settings.LoadEnvironment();
  for (const auto& [flag, value] : cl->settingFlags) settings.SetFromCommandLine(flag, value);

  const std::string dataDir = cl->dataDir.empty() ? DataFolder().string() : cl->dataDir;
  std::unique_ptr<KeyValueStore> store = KeyValueStore::Open(dataDir, &error);
  if (!store) {
    std::cerr << "veloria: cannot open the key-value store: " << Log::EscapeControls(error) << "\n";
    return 3;
  }

  // Services outlive the world: its teardown still runs destruction calls that may reach them.
  HttpSystem http;
  http.Client().SetConnectTimeoutSeconds(settings.GetInt("http_connect_timeout", 0));
  MemoryClipboard clipboard;
  AdService ads;
  AudioSystem audio(headless, headless || !cl->mic.empty());
  if (!cl->mic.empty()) {
    // A missing or bad file is reported by the microphone, which then captures silence; the run goes on.
    audio.SetMicrophoneFile(cl->mic);
  }
  if (!headless) audio.OpenOutput();
  NavigationSystem navigation;
  AnimationSystem animation;
  SpeechServices speech(audio.GetMixer(), audio.Mic(), headless);
  PhysicsSystem physics;
  physics.fallLimit = float(settings.GetDouble("fall_limit", -100));

  World world;
  InputBindings bindings = InputBindings::Defaults();
  bindings.Configure(settings);
  world.input().SetBindings(std::move(bindings));
  world.AddSystem(&http);
  world.AddSystem(&audio);
  world.AddSystem(&navigation);  // agents move before animators read them in the same step
  world.AddSystem(&animation);
  world.AddSystem(&speech);
  world.AddSystem(&physics);

  Services& services = world.Services();
  services.store = store.get();
  services.settings = &settings;
  services.http = &http.Client();
  services.audio = &audio;
  services.resources = &audio.Resources();
  services.navigation = &navigation;
  services.animation = &animation;
  services.physics = &physics;
  services.speech = &speech;
  services.clipboard = &clipboard;
  services.ads = &ads;
  services.headless = headless;

  const std::string scene = cl->scene.empty() ? SceneRegistry::FirstScene() : cl->scene;
  if (!SceneRegistry::Find(scene)) {
    std::cerr << "veloria: no scene named \"" << Log::EscapeControls(scene) << "\"; scenes:";
    for (const std::string& name : SceneRegistry::Names()) std::cerr << " " << name;
    std::cerr << "\n";
    return 2;
  }

  UiSystem ui(world);
  // Headless, the screen has the window's size, so that layouts can be checked at any size.
  if (headless) ui.SetScreenSize(glm::vec2(settings.GetInt("window_width", 1280), settings.GetInt("window_height", 720)));
  TweenSystem tweens(world);
  PaintSystem painting(world);
  RenderSystem rendering(world);
  world.LoadSceneNow(scene);
  if (!headless) {
    WindowOptions window;
    window.width = settings.GetInt("window_width", 1280);
    window.height = settings.GetInt("window_height", 720);
    window.vsync = settings.GetBool("vsync", true);
    // Left unset, the window picks the cap for its renderer.
    window.maxFps = settings.Source("max_fps") == SettingSource::Default ? -1 : std::max(0, settings.GetInt("max_fps", 60));
    window.renderScale = float(settings.GetDouble("render_scale", 0));
    window.frames = cl->frames;
    window.screenshotPath = cl->screenshot;
    window.scriptPath = cl->script;
    const int code = RunWindow(world, window, std::cout);
    world.Clear();  // while the systems made after the world still exist
    return code;
  }

  if (!cl->screenshot.empty()) Log::Warning("--screenshot needs a window; a headless run has none");
  HeadlessOptions options;
  options.frameStep = cl->dt;
  options.frames = cl->frames;
  options.scriptPath = cl->script;
  const int code = RunHeadless(world, options, std::cout);
  world.Clear();
  return code;
}

}  // namespace veloria
