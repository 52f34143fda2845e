// "EffectsDemo": the engine's effects in one small camp at dusk, for scripts and for a look in the window: a campfire
// with flames and smoke, a ring of glowing line around it, a rope between two posts, a stone that throws sparks on
// every strike and a patch of ground that puffs dust, world markers over the fire and over a crystal behind the
// camera (clamped to the screen edge with an arrow), and a crosshair at the screen centre.
#include <cmath>

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/markers.h"
#include "platform/render/particles.h"

namespace veloria {

/// Replays the one-shot particle system on its object every `interval` seconds, like repeated hits.
class DemoStriker : public Behaviour {
 public:
  /// Seconds between strikes (the first comes after half of it).
  float interval = 1.5f;
  /// Strikes so far.
  int strikes = 0;

  void OnStart() override { Invoke("Strike", interval * 0.5, interval); }
  /// Plays the object's particle system once more.
  void Strike() {
    if (ParticleSystem* s = GetComponent<ParticleSystem>()) {
      s->Play();
      ++strikes;
    }
  }
};

VELORIA_REGISTER(DemoStriker, Behaviour) {
  type.Field("interval", &DemoStriker::interval);
  type.Field("strikes", &DemoStriker::strikes);
  type.Op("Strike", &DemoStriker::Strike);
}

VELORIA_SCENE("EffectsDemo") {
  SceneObject& cam = world.CreateObject("Main Camera");
  cam.transform().localPosition = {0, 1.6f, -5};
  cam.transform().LookAt({0, 0.7f, 0});
  cam.AddComponent<Camera>([](Camera& c) { c.backgroundColor = {0.2f, 0.15f, 0.22f, 1}; });
  cam.AddComponent<Crosshair>([](Crosshair& c) { c.style = CrosshairStyle::Cross; });

  SceneObject& fire = world.CreateObject("Campfire");
  AddParticleSystem(fire, ParticlePreset::Fire);
  fire.AddComponent<WorldMarker>([](WorldMarker& m) {
    m.offset = {0, 1.6f, 0};
    m.label = "Campfire";
    m.icon = MarkerIcon::Diamond;
    m.size = 9;
  });
  SceneObject& smoke = world.CreateObject("Smoke", &fire);
  smoke.transform().localPosition = {0, 0.8f, 0};
  AddParticleSystem(smoke, ParticlePreset::Smoke);

  // A warm ring on the ground round the fire, brighter towards the camera's side.
  world.CreateObject("FireRing").AddComponent<LineRenderer>([](LineRenderer& l) {
    for (int i = 0; i < 24; ++i) {
      const float a = float(i) / 24 * 6.2831853f;
      l.positions.push_back({0.7f * std::cos(a), 0.02f, 0.7f * std::sin(a)});
    }
    l.loop = true;
    l.startWidth = l.endWidth = 0.05f;
    l.startColor = {1, 0.55f, 0.2f, 0.9f};
    l.endColor = {0.6f, 0.2f, 0.08f, 0.6f};
  });

  // A rope that sags between two posts.
  world.CreateObject("Rope").AddComponent<LineRenderer>([](LineRenderer& l) {
    for (int i = 0; i <= 16; ++i) {
      const float u = float(i) / 16;
      l.positions.push_back({-3 + 2.4f * u, 1.4f - 0.35f * std::sin(u * 3.1415927f), 1.5f});
    }
    l.startWidth = 0.03f;
    l.endWidth = 0.03f;
    l.startColor = l.endColor = {0.55f, 0.42f, 0.28f, 1};
  });

  SceneObject& stone = world.CreateObject("Stone");
  stone.transform().localPosition = {1.8f, 0.5f, 0.5f};
  stone.transform().LookAt({1.2f, 0.9f, -0.5f});
  stone.AddComponent<ParticleSystem>([](ParticleSystem& s) {
    ApplyPreset(s, ParticlePreset::Sparks);
    s.playOnAwake = false;
  });
  stone.AddComponent<DemoStriker>();

  SceneObject& dust = world.CreateObject("DustPatch");
  dust.transform().localPosition = {-1.8f, 0.1f, 0.3f};
  dust.AddComponent<ParticleSystem>([](ParticleSystem& s) {
    ApplyPreset(s, ParticlePreset::Dust);
    s.playOnAwake = false;
  });
  dust.AddComponent<DemoStriker>([](DemoStriker& s) { s.interval = 2.2f; });

  SceneObject& crystal = world.CreateObject("Crystal");
  crystal.transform().localPosition = {-6, 0.5f, -12};
  crystal.AddComponent<WorldMarker>([](WorldMarker& m) {
    m.label = "Crystal";
    m.color = {0.45f, 0.8f, 1, 1};
    m.clampToScreen = true;
  });
}

}  // namespace veloria
