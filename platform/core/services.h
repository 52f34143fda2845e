// The services the platform hands to the game: one struct, filled by the backend that runs the frame, so that
// tests can put in their own. Any pointer may be null when that service is not running.
#pragma once

namespace veloria {

class KeyValueStore;
class Settings;
class HttpClient;
class AudioSystem;
class SpeechServices;
class UiSystem;
class Clipboard;
class AdService;
class ResourceStore;
class AnimationSystem;
class PhysicsSystem;
class NavigationSystem;
class RenderSystem;

/// Platform services reachable from game code through World::Services().
struct Services {
  KeyValueStore* store = nullptr;
  Settings* settings = nullptr;
  HttpClient* http = nullptr;
  AudioSystem* audio = nullptr;
  SpeechServices* speech = nullptr;
  UiSystem* ui = nullptr;
  Clipboard* clipboard = nullptr;
  AdService* ads = nullptr;
  ResourceStore* resources = nullptr;
  AnimationSystem* animation = nullptr;
  PhysicsSystem* physics = nullptr;
  NavigationSystem* navigation = nullptr;
  RenderSystem* render = nullptr;
  bool headless = true;
};

}  // namespace veloria
