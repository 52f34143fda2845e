// The preview scene "CreaturesPreview": the seven kinds of creature in two rows on a meadow under a warm afternoon
// sun, the back row idling, the front row walking in place or attacking every few seconds, the camera framing both.
#include <glm/glm.hpp>

#include "content/creatures.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"

namespace veloria {

/// Shows a preview creature walking or attacking: sets "Moving", or the trigger "Attack" every `attackEvery`
/// seconds from `firstAttack` on.
class CreaturePreviewPose : public Behaviour {
 public:
  bool moving = false;
  float attackEvery = 0;
  float firstAttack = 0.5f;

  void OnStart() override { m_next = firstAttack; }
  void OnFrame() override {
    Animator* a = GetComponent<Animator>();
    if (!a) return;
    a->SetBool("Moving", moving);
    if (attackEvery <= 0 || GetWorld().clock().time < m_next) return;
    m_next += attackEvery;
    a->SetTrigger("Attack");
  }

 private:
  double m_next = 0;
};

VELORIA_REGISTER(CreaturePreviewPose, Behaviour) {
  type.Field("moving", &CreaturePreviewPose::moving);
  type.Field("attackEvery", &CreaturePreviewPose::attackEvery);
  type.Field("firstAttack", &CreaturePreviewPose::firstAttack);
}

VELORIA_SCENE("CreaturesPreview") {
  SceneObject& cameraObject = world.CreateObject("MainCamera");
  cameraObject.transform().localPosition = {0, 2.3f, 11.0f};
  cameraObject.transform().LookAt({0, 0.95f, -1.0f});
  cameraObject.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 50;
    c.backgroundColor = {0.93f, 0.78f, 0.60f, 1};
  });
  SceneObject& sun = world.CreateObject("Sun");
  sun.transform().LookAt({-0.45f, -0.7f, -0.55f});
  sun.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {1.0f, 0.9f, 0.74f};
    l.intensity = 1.2f;
    l.shadows = true;
  });
  world.CreateObject("Sky").AddComponent<SkyRenderer>([](SkyRenderer& s) { s.timeOfDay = 0.6f; });
  world.CreateObject("Meadow").AddComponent<MeshRenderer>([](MeshRenderer& r) {
    r.mesh = MakePlane({400, 400}, {0.50f, 0.66f, 0.33f, 1}, 8, 8);
    r.material = MakeMaterial("CreaturesPreviewMeadow");
  });

  constexpr float kSpacing = 2.05f;
  int i = 0;
  for (CreatureKind kind : AllCreatureKinds()) {
    const float x = (float(i) - 3) * kSpacing;
    SceneObject& idle = BuildCreature(world, kind, {x, 0, -2.6f}, 25, 100u + uint32_t(i));
    idle.name = std::string(CreatureKindName(kind)) + "Idle";
    SceneObject& busy = BuildCreature(world, kind, {x + 0.3f, 0, 0.6f}, -30 + 10.f * float(i % 3), 200u + uint32_t(i));
    busy.name = std::string(CreatureKindName(kind)) + (i % 2 ? "Attacking" : "Walking");
    busy.AddComponent<CreaturePreviewPose>([&](CreaturePreviewPose& p) {
      p.moving = i % 2 == 0;
      p.attackEvery = i % 2 ? 2.6f : 0.f;
      p.firstAttack = 0.4f + 0.15f * float(i);
    });
    ++i;
  }
}

}  // namespace veloria
