// "IslandDemo": the 3D engine in one scene. The demo island, the demo humanoid walking on it under the on-screen
// stick, the keyboard or a controller (a character controller on the terrain, the walk and run blend following
// its speed), a camera that follows and orbits with the look axes, the sky turning from noon toward night, and a
// campfire beside the start with a flickering light, flames, smoke and sparks. The wave button (or the interact
// key) makes her wave.
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include "content/demo_humanoid.h"
#include "content/demo_island.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/media/noise.h"
#include "platform/physics/character_controller.h"
#include "platform/render/lighting.h"
#include "platform/render/particles.h"
#include "platform/ui/rect_placement.h"
#include "platform/ui/touch_controls.h"

namespace veloria {

/// Follows a target from behind and above, orbiting with the look axes, and keeps above the ground.
class IslandDemoCamera : public Behaviour {
 public:
  /// The object followed (the humanoid).
  Ref<SceneObject> target;
  /// Metres from the point looked at.
  float distance = 6.5f;
  /// Height of the point looked at above the target's feet.
  float lookHeight = 1.3f;
  /// Orbit angles, degrees: yaw about the world's up axis, pitch above the horizon.
  float yaw = 0;
  float pitch = 18;
  /// Degrees per unit of look axis.
  float lookSensitivity = 3;
  /// The ground the camera keeps above (may be null).
  std::shared_ptr<HeightField> ground;

  void OnAfterFrame() override {
    SceneObject* t = target.Get();
    if (!t) return;
    const Input& in = GetWorld().input();
    yaw = std::fmod(yaw + in.GetAxis("Mouse X") * lookSensitivity + 360.f, 360.f);
    pitch = std::clamp(pitch - in.GetAxis("Mouse Y") * lookSensitivity, -5.f, 60.f);
    const float y = glm::radians(yaw), p = glm::radians(pitch);
    const glm::vec3 focus = t->transform().Position() + glm::vec3(0, lookHeight, 0);
    glm::vec3 eye = focus + glm::vec3(-std::sin(y) * std::cos(p), std::sin(p), -std::cos(y) * std::cos(p)) * distance;
    if (ground) eye.y = std::max(eye.y, ground->SampleHeight(eye.x, eye.z) + 0.6f);
    transform().SetPosition(eye);
    transform().LookAt(focus);
  }
};

VELORIA_REGISTER(IslandDemoCamera, Behaviour) {
  type.Field("target", &IslandDemoCamera::target);
  type.Field("distance", &IslandDemoCamera::distance);
  type.Field("yaw", &IslandDemoCamera::yaw);
  type.Field("pitch", &IslandDemoCamera::pitch);
}

/// Makes a point light flicker like a fire: its intensity and range wander around their base values.
class CampfireFlicker : public Behaviour {
 public:
  /// The light's intensity and range it wanders around.
  float baseIntensity = 2.4f;
  float baseRange = 11;
  /// How far the intensity strays, as a share of the base.
  float amount = 0.22f;
  /// How fast it wanders.
  float speed = 7;

  void OnFrame() override {
    Light* light = GetComponent<Light>();
    if (!light) return;
    m_time += float(GetWorld().clock().deltaTime);
    const float n = FractalNoise(m_time * speed, 0.5f, 3.1f, 3, 2, 0.5f, 17);
    light->intensity = baseIntensity * (1 + amount * n);
    light->range = baseRange * (1 + amount * 0.4f * n);
  }

 private:
  float m_time = 0;
};

VELORIA_REGISTER(CampfireFlicker, Behaviour) {
  type.Field("baseIntensity", &CampfireFlicker::baseIntensity);
  type.Field("amount", &CampfireFlicker::amount);
}

/// Waves when the interact button goes down.
class IslandDemoWave : public Behaviour {
 public:
  /// The input button that starts a wave.
  std::string button = "Interact";

  void OnFrame() override {
    if (GetWorld().input().GetButtonDown(button))
      if (DemoHumanoidHooks* hooks = GetComponent<DemoHumanoidHooks>()) hooks->Wave();
  }
};

VELORIA_REGISTER(IslandDemoWave, Behaviour) { type.Field("button", &IslandDemoWave::button); }

namespace {

// A touch control of a square size centred at an offset from a corner of the screen.
SceneObject& Corner(World& world, SceneObject& canvas, const char* name, glm::vec2 corner, glm::vec2 offset,
                    float size) {
  SceneObject& o = world.CreateObject(name, &canvas);
  o.AddComponent<RectPlacement>([&](RectPlacement& p) {
    p.anchorMin = p.anchorMax = corner;
    p.pivot = glm::vec2(0.5f);
    p.anchoredPosition = offset;
    p.sizeDelta = glm::vec2(size);
  });
  return o;
}

void AddTouchControls(World& world) {
  SceneObject& canvas = world.CreateObject("Controls");
  canvas.AddComponent<Canvas>();
  SceneObject& look = world.CreateObject("LookArea", &canvas);
  look.AddComponent<RectPlacement>([](RectPlacement& p) {
    p.anchorMin = {0.45f, 0.3f};
    p.anchorMax = {1, 1};
  });
  look.AddComponent<TouchLookArea>();
  Corner(world, canvas, "Stick", {0, 0}, {160, 160}, 210).AddComponent<TouchStick>();
  Corner(world, canvas, "JumpButton", {1, 0}, {-100, 100}, 104).AddComponent<TouchButton>([](TouchButton& b) {
    b.buttonName = "Jump";
    b.text = "Jump";
  });
  Corner(world, canvas, "WaveButton", {1, 0}, {-225, 80}, 84).AddComponent<TouchButton>([](TouchButton& b) {
    b.buttonName = "Interact";
    b.text = "Wave";
  });
  Corner(world, canvas, "SprintButton", {1, 0}, {-100, 225}, 84).AddComponent<TouchButton>([](TouchButton& b) {
    b.buttonName = "Sprint";
    b.text = "Run";
  });
}

// Flames, smoke and sparks on a campfire, and its light flickering.
void LightCampfire(World& world, SceneObject& camp) {
  SceneObject& flames = world.CreateObject("Flames", &camp);
  flames.transform().localPosition = {0, 0.15f, 0};
  // A camp fire a little larger than the preset's, so it reads from the camera's distance in daylight.
  ParticleSystem& fire = AddParticleSystem(flames, ParticlePreset::Fire);
  fire.startSize *= 1.7f;
  fire.rateOverTime *= 1.5f;
  fire.radius *= 1.4f;
  fire.maxParticles = std::max(fire.maxParticles, 400);
  SceneObject& sparks = world.CreateObject("Embers", &camp);
  sparks.transform().localPosition = {0, 0.3f, 0};
  sparks.transform().LookAt(sparks.transform().Position() + glm::vec3(0, 1, 0));
  ParticleSystem& embers = AddParticleSystem(sparks, ParticlePreset::Sparks);
  embers.looping = true;
  embers.rateOverTime = 6;
  embers.gravityModifier = -0.15f;
  SceneObject& smoke = world.CreateObject("Smoke", &camp);
  smoke.transform().localPosition = {0, 1.1f, 0};
  AddParticleSystem(smoke, ParticlePreset::Smoke);
  for (const auto& child : camp.Children()) {
    if (child->GetComponent<Light>()) child->AddComponent<CampfireFlicker>();
    if (child->name == "Flame") child->SetActive(false);  // the particles burn in its place
  }
}

// Clears trees and rocks from where the humanoid starts and the camera first looks from.
void ClearAround(World& world, const glm::vec3& centre, float radius) {
  for (const char* group : {"Forest", "Rocks"})
    if (SceneObject* g = world.Find(group))
      for (const auto& prop : g->Children()) {
        const glm::vec3 d = prop->transform().Position() - centre;
        if (d.x * d.x + d.z * d.z < radius * radius) world.Destroy(prop.get());
      }
}

}  // namespace

VELORIA_SCENE("IslandDemo") {
  // A whole day in eight minutes: from noon, night falls after about three.
  const DemoIsland island = BuildDemoIsland(world, 480);

  // The first campfire is the camp; the humanoid starts a few steps south of it, facing it.
  SceneObject* camp = island.campfires.empty() ? nullptr : island.campfires.front().Get();
  const glm::vec3 campAt = camp ? camp->transform().Position() : glm::vec3(0, 3, -40);
  if (camp) LightCampfire(world, *camp);
  glm::vec3 start = campAt + glm::vec3(1.0f, 0, -4.0f);
  start.y = island.ground->SampleHeight(start.x, start.z) + 0.05f;

  ClearAround(world, start, 7);
  ClearAround(world, start + (start - campAt) * 1.4f, 4);
  SceneObject* hero = world.Instantiate("DemoHumanoid", start);
  if (!hero) return;
  hero->name = "Mireth";
  hero->tag = "Player";
  hero->transform().LookAt({campAt.x + 3.2f, start.y, campAt.z});  // the fire just left of her
  hero->AddComponent<CharacterController>([](CharacterController& c) {
    c.radius = 0.3f;
    c.height = 1.7f;
    c.center = {0, 0.87f, 0};
  });
  hero->AddComponent<LocomotionController>([](LocomotionController& l) {
    l.walkSpeed = 1.6f;
    l.runSpeed = 3.6f;
    l.sprintSpeed = 5;
    l.forwardParameter = "speed";
    l.sprintParameter.clear();
    l.groundedParameter.clear();
    l.jumpParameter.clear();
  });
  hero->AddComponent<LocomotionInput>();
  hero->AddComponent<IslandDemoWave>();

  if (SceneObject* cam = island.camera.Get()) {
    cam->AddComponent<IslandDemoCamera>([&](IslandDemoCamera& c) {
      c.target = Ref<SceneObject>(*hero);
      c.ground = island.ground;
      c.yaw = hero->transform().EulerAngles().y;
    });
  }
  AddTouchControls(world);
}

}  // namespace veloria
