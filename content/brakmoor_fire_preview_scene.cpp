// "BrakmoorFirePreview": Brakmoor's hazards in the dry corner at dusk, for a look in the window and for scripts: two
// cacti on sand, three fire balls held still in the air (one close to the camera) and a hooded post at the left that
// throws a fire ball at a target stone every two seconds, so the balls fly over the sand trailing their embers.
#include <glm/glm.hpp>

#include "content/brakmoor_fire.h"
#include "content/brakmoor_island.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "survival/player/hazards.h"

namespace veloria {

/// Calls the fire throw of the evil attack on its object every `interval` seconds, as the attack clip would.
class PreviewFireThrower : public Behaviour {
 public:
  /// Seconds between throws (the first comes after half of it).
  float interval = 2;

  void OnStart() override { Invoke("Throw", interval * 0.5, interval); }
  /// Throws one fire ball.
  void Throw() {
    if (EvilAttack* attack = GetComponent<EvilAttack>()) attack->OnAttack();
  }
};

VELORIA_REGISTER(PreviewFireThrower, Behaviour) {
  type.Field("interval", &PreviewFireThrower::interval);
  type.Op("Throw", &PreviewFireThrower::Throw);
}

namespace {

SceneObject& Model(World& world, const char* name, const std::shared_ptr<Mesh>& mesh, const glm::vec3& at,
                   float yaw, float scale, const glm::vec4& color = glm::vec4(1)) {
  SceneObject& o = world.CreateObject(name);
  o.transform().localPosition = at;
  o.transform().SetLocalEulerAngles({0, yaw, 0});
  o.transform().localScale = glm::vec3(scale);
  o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
    r.mesh = mesh;
    r.material = MakeMaterial(std::string("FirePreview") + name, color);
  });
  return o;
}

// A fire ball held where it is made (its body kinematic, so it neither falls nor leaves).
void HeldFire(World& world, const glm::vec3& at) {
  SceneObject* fire = world.Instantiate("Fire", at);
  if (!fire) return;
  if (RigidBody* body = fire->GetComponent<RigidBody>()) body->isKinematic = true;
  if (Fire* f = fire->GetComponent<Fire>()) f->ObjectDestroyTime = 1e6f;
}

}  // namespace

VELORIA_SCENE("BrakmoorFirePreview") {
  SceneObject& cameraObject = world.CreateObject("MainCamera");
  cameraObject.transform().localPosition = {0.6f, 1.9f, 6.2f};
  cameraObject.transform().LookAt({0.2f, 1.2f, 0});
  cameraObject.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 50;
    c.backgroundColor = {0.55f, 0.36f, 0.30f, 1};
  });
  SceneObject& sun = world.CreateObject("Sun");
  sun.transform().LookAt({0.6f, -0.35f, -0.7f});
  sun.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {1.0f, 0.72f, 0.5f};
    l.intensity = 0.75f;
    l.shadows = true;
  });
  world.CreateObject("Sky").AddComponent<SkyRenderer>([](SkyRenderer& s) { s.timeOfDay = 0.76f; });
  RenderSettings& settings = GetRenderSettings(world);
  settings.ambientIntensity = 0.7f;
  settings.ambientSkyColor = {0.55f, 0.45f, 0.55f};
  settings.ambientGroundColor = {0.45f, 0.33f, 0.22f};

  SceneObject& sand = world.CreateObject("Sand");
  sand.AddComponent<MeshRenderer>([](MeshRenderer& r) {
    r.mesh = MakePlane({120, 120}, {0.84f, 0.68f, 0.45f, 1}, 6, 6);
    r.material = MakeMaterial("FirePreviewSand");
  });
  sand.AddComponent<BoxCollider>([](BoxCollider& b) {
    b.center = {0, -0.5f, 0};
    b.size = {120, 1, 120};
  });

  Model(world, "Cactus", brakmoor::CactusMesh(), {-1.6f, 0, -1.2f}, 20, 1.05f, {0.9f, 1.0f, 0.9f, 1});
  Model(world, "CactusBehind", brakmoor::CactusMesh(), {2.6f, 0, -3.4f}, -60, 0.85f);
  Model(world, "TargetStone", brakmoor::RockMesh(), {3.2f, 0, -0.6f}, 0, 0.45f, {0.8f, 0.75f, 0.7f, 1});

  HeldFire(world, {0.35f, 1.35f, 2.6f});
  HeldFire(world, {-0.4f, 1.8f, -0.6f});
  HeldFire(world, {1.5f, 0.9f, -1.5f});

  // The thrower: a dark hooded post whose hand sends the balls across toward the stone.
  SceneObject& thrower =
      Model(world, "Thrower", MakeCapsule(0.3f, 1.8f, {0.28f, 0.2f, 0.3f, 1}), {-4.2f, 0.9f, 0.4f}, 0, 1);
  SceneObject& hand = world.CreateObject("FireHand", &thrower);
  hand.transform().localPosition = {0.45f, 0.5f, 0};
  SceneObject& target = world.CreateObject("FireAttackPos");
  target.tag = "FireAttackPos";
  target.transform().localPosition = {3.2f, 0.9f, -0.6f};
  thrower.AddComponent<EvilAttack>([&](EvilAttack& e) {
    e.Weapon = hand;
    e.FireTemplate = TemplateRef("Fire");
    e.FireForce = 160;
  });
  thrower.AddComponent<PreviewFireThrower>();
}

}  // namespace veloria
