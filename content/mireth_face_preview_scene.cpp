// "MirethFacePreview": Mireth's face close up in warm light, as the companion's nearest camera sees her, for
// looking her expressions over. A MirethFacePose on her holds the seven expression weights (scripts set them:
// `set Mireth MirethFacePose A 1`) and hands them to her blend-shape proxy every frame. "MirethFacePreviewTalk" and
// "MirethFacePreviewListen" show her from the knees up, three-quarter on, playing her room controller.
#include <glm/gtc/quaternion.hpp>

#include <string>

#include "content/mireth_face.h"
#include "content/survivor_room_anim.h"
#include "content/survivor_model.h"
#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/renderers.h"

namespace veloria {

/// Holds expression weights for a preview and writes them to the blend-shape proxy on its object every frame.
class MirethFacePose : public Behaviour {
 public:
  /// The mouth shapes' weights.
  float A = 0, I = 0, U = 0, E = 0, O = 0;
  /// The lids' and the smile's weights.
  float Blink = 0, Fun = 0;

  /// Writes the weights to the proxy.
  void OnFrame() override {
    if (BlendShapeProxy* proxy = GetComponent<BlendShapeProxy>())
      proxy->SetValues({{"A", A}, {"I", I}, {"U", U}, {"E", E}, {"O", O}, {"Blink", Blink}, {"Fun", Fun}});
  }
};

VELORIA_REGISTER(MirethFacePose, Behaviour) {
  type.Field("A", &MirethFacePose::A);
  type.Field("I", &MirethFacePose::I);
  type.Field("U", &MirethFacePose::U);
  type.Field("E", &MirethFacePose::E);
  type.Field("O", &MirethFacePose::O);
  type.Field("Blink", &MirethFacePose::Blink);
  type.Field("Fun", &MirethFacePose::Fun);
}

namespace {

void Stage(World& world, const glm::vec3& eye, const glm::vec3& target, float fov) {
  SceneObject& cameraObject = world.CreateObject("MainCamera");
  cameraObject.transform().localPosition = eye;
  cameraObject.transform().LookAt(target);
  cameraObject.AddComponent<Camera>([fov](Camera& c) {
    c.fieldOfView = fov;
    c.nearClip = 0.05f;
    c.backgroundColor = {0.34f, 0.23f, 0.33f, 1};
  });
  SceneObject& key = world.CreateObject("KeyLight");
  key.transform().LookAt({-0.35f, -0.45f, -0.8f});
  key.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {1.0f, 0.9f, 0.78f};
    l.intensity = 1.15f;
    l.shadows = false;
  });
  SceneObject& fill = world.CreateObject("FillLight");
  fill.transform().localPosition = eye + glm::vec3(-0.6f, 0.1f, 0.3f);
  fill.AddComponent<Light>([](Light& l) {
    l.type = LightType::Point;
    l.color = {0.75f, 0.70f, 1.0f};
    l.intensity = 0.8f;
    l.range = 4;
  });
}

SceneObject& Mireth(World& world, int outfit) {
  SceneObject& root = world.CreateObject("Mireth");
  const SurvivorModel m = BuildSurvivorModel(world, root);
  WearOutfit(m, outfit);
  // Nothing slung on her back: the view is of her face and hands.
  if (m.woodenBow) m.woodenBow->SetActive(false);
  if (m.arrowBox) m.arrowBox->SetActive(false);
  root.AddComponent<BlendShapeProxy>();
  return root;
}

}  // namespace

VELORIA_SCENE("MirethFacePreview") {
  SceneObject& mireth = Mireth(world, 0);
  mireth.AddComponent<MirethFacePose>();
  const glm::vec3 face = MirethFaceCentre();
  Stage(world, face + glm::vec3(0.06f, 0.01f, 0.55f), face + glm::vec3(0, -0.025f, 0), 30);
}

VELORIA_SCENE("MirethFacePreviewTalk") {
  SceneObject& mireth = Mireth(world, 0);
  AttachMirethRoomAnimator(mireth).SetBool("Talking", true);
  Stage(world, {0.9f, 1.35f, 1.6f}, {0, 1.1f, 0}, 40);
}

VELORIA_SCENE("MirethFacePreviewListen") {
  SceneObject& mireth = Mireth(world, 0);
  AttachMirethRoomAnimator(mireth).SetBool("Listening", true);
  Stage(world, {0.9f, 1.35f, 1.6f}, {0, 1.1f, 0}, 40);
}

}  // namespace veloria
