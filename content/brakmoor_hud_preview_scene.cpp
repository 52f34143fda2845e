// "BrakmoorHudPreview": the Brakmoor HUD over a plain meadow under the sky, for looking at it. The preview's
// `state` shows the HUD as play leaves it: 0 walking about, 1 aiming the bow while hurt and next to something to
// take (the fire controls, the crosshair on a post, the hand and the vignette shown), 2 dead.
#include <glm/glm.hpp>

#include "content/brakmoor_hud.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"

namespace veloria {

/// Puts the preview's HUD into one of its looks.
class BrakmoorHudPreview : public Behaviour {
 public:
  /// 0 walking, 1 aiming and hurt, 2 dead.
  int state = 0;
  /// The HUD shown.
  BrakmoorHud hud;
  /// Where the crosshair sits while aiming.
  glm::vec3 aimPoint{0.6f, 1.1f, 6};

  /// Applies the state.
  void Apply() {
    const bool aiming = state == 1;
    if (hud.fireA) hud.fireA->SetActive(aiming);
    if (hud.fireB) hud.fireB->SetActive(aiming);
    if (hud.handButton) ShowHudControl(hud.handButton->Object(), aiming);
    if (hud.bloodOverlay) hud.bloodOverlay->SetEnabled(aiming);
    if (SceneObject* mark = hud.crosshair.Get()) {
      mark->transform().localPosition = aimPoint;
      mark->transform().localScale = glm::vec3(aiming ? 1.f : 0.f);
    }
    if (hud.healthBar) hud.healthBar->fillAmount = aiming ? 0.28f : 0.82f;
    if (hud.hungerBar) hud.hungerBar->fillAmount = 0.6f;
    if (hud.thirstBar) hud.thirstBar->fillAmount = 0.45f;
    if (hud.sleepBar) hud.sleepBar->fillAmount = 0.73f;
    if (hud.coinLabel) hud.coinLabel->text = "128";
    if (hud.dieCanvas) hud.dieCanvas->SetActive(state == 2);
  }
  /// Shows the starting state.
  void OnStart() override { Apply(); }
  /// Shows a state set since the last frame.
  void OnFrame() override {
    if (state != m_applied) Apply();
    m_applied = state;
  }

 private:
  int m_applied = -1;
};

VELORIA_REGISTER(BrakmoorHudPreview, Behaviour) {
  type.Field("state", &BrakmoorHudPreview::state);
  type.Op("Apply", &BrakmoorHudPreview::Apply);
}

VELORIA_SCENE("BrakmoorHudPreview") {
  SceneObject& cameraObject = world.CreateObject("MainCamera");
  cameraObject.transform().localPosition = {0, 1.7f, -4};
  cameraObject.transform().LookAt({0, 1.2f, 6});
  cameraObject.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 55;
    c.backgroundColor = {0.93f, 0.74f, 0.52f, 1};
  });
  SceneObject& sun = world.CreateObject("Sun");
  sun.transform().LookAt({-0.5f, -0.6f, 0.8f});
  sun.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {1.0f, 0.88f, 0.70f};
    l.intensity = 1.2f;
    l.shadows = true;
  });
  world.CreateObject("Sky").AddComponent<SkyRenderer>([](SkyRenderer& s) { s.timeOfDay = 0.58f; });
  world.CreateObject("Meadow").AddComponent<MeshRenderer>([](MeshRenderer& r) {
    r.mesh = MakePlane({80, 80}, {0.50f, 0.64f, 0.32f, 1}, 8, 8);
    r.material = MakeMaterial("BrakmoorHudPreviewMeadow");
  });
  // A post to aim at.
  SceneObject& post = world.CreateObject("Post");
  post.transform().localPosition = {0.6f, 0.6f, 6};
  post.AddComponent<MeshRenderer>([](MeshRenderer& r) {
    r.mesh = MakeBox({0.25f, 1.2f, 0.25f}, {0.55f, 0.38f, 0.22f, 1});
    r.material = MakeMaterial("BrakmoorHudPreviewPost");
  });

  world.CreateObject("Preview").AddComponent<BrakmoorHudPreview>([&](BrakmoorHudPreview& p) {
    p.hud = BuildBrakmoorHud(world);
  });
}

}  // namespace veloria
