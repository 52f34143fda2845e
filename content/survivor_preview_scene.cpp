// Preview scenes of the survivor model on a patch of meadow under a warm sun: "SurvivorPreview" close on her
// face and the violet dress with a sword in her hand, "SurvivorPreviewBack" from behind with the bow and the
// quiver on her back, and "SurvivorOutfits" with all 21 outfits side by side on 21 copies, tools laid out in
// front of them.
#include <glm/gtc/quaternion.hpp>

#include <string>

#include "content/survivor_model.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/renderers.h"

namespace veloria {

namespace {

void Stage(World& world, const glm::vec3& eye, const glm::vec3& target, float fov, float groundSize) {
  SceneObject& cameraObject = world.CreateObject("MainCamera");
  cameraObject.transform().localPosition = eye;
  cameraObject.transform().LookAt(target);
  cameraObject.AddComponent<Camera>([fov](Camera& c) {
    c.fieldOfView = fov;
    c.backgroundColor = {0.93f, 0.78f, 0.60f, 1};
  });
  SceneObject& sun = world.CreateObject("Sun");
  sun.transform().LookAt({-0.45f, -0.7f, -0.55f});
  sun.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {1.0f, 0.9f, 0.76f};
    l.intensity = 1.2f;
    l.shadows = true;
  });
  world.CreateObject("Sky").AddComponent<SkyRenderer>([](SkyRenderer& s) { s.timeOfDay = 0.58f; });
  world.CreateObject("Meadow").AddComponent<MeshRenderer>([groundSize](MeshRenderer& r) {
    r.mesh = MakePlane({groundSize, groundSize}, {0.52f, 0.68f, 0.36f, 1}, 8, 8);
    r.material = MakeMaterial("PreviewMeadow");
  });
}

// Her arms eased a little away from her sides, as she stands at rest.
void EaseArms(const SurvivorModel& m) {
  for (const Ref<SceneObject>& bone : m.body->bones) {
    SceneObject* o = bone.Get();
    if (!o) continue;
    if (o->name == "LeftUpperArm") o->transform().SetLocalEulerAngles({0, 0, -9});
    if (o->name == "RightUpperArm") o->transform().SetLocalEulerAngles({0, 0, 9});
    if (o->name == "LeftLowerArm" || o->name == "RightLowerArm") o->transform().SetLocalEulerAngles({-12, 0, 0});
  }
}

SurvivorModel Survivor(World& world, const std::string& name, const glm::vec3& at, float yaw, int outfit) {
  SceneObject& root = world.CreateObject(name);
  root.transform().localPosition = at;
  root.transform().SetLocalEulerAngles({0, yaw, 0});
  SurvivorModel m = BuildSurvivorModel(world, root);
  WearOutfit(m, outfit);
  EaseArms(m);
  return m;
}

void Mount(SceneObject& model, SceneObject& mount, float scale) {
  model.transform().SetParent(&mount.transform(), false);
  model.transform().localPosition = glm::vec3(0);
  model.transform().localRotation = glm::quat(1, 0, 0, 0);
  model.transform().localScale = glm::vec3(scale);
}

}  // namespace

VELORIA_SCENE("SurvivorPreview") {
  Stage(world, {0.3f, 1.42f, 1.55f}, {0.0f, 1.22f, 0}, 36, 12);
  SurvivorModel m = Survivor(world, "Mireth", {0, 0, 0}, -12, 0);
  Mount(BuildSwordModel(world, nullptr), *m.equipSwordPos, 0.5f);
}

VELORIA_SCENE("SurvivorPreviewBack") {
  Stage(world, {-0.9f, 1.55f, -2.2f}, {0.0f, 1.1f, 0}, 40, 12);
  SurvivorModel m = Survivor(world, "Mireth", {0, 0, 0}, 20, 4);
  if (m.arrowPos) m.arrowPos->SetActive(true);  // the lying arrow shown in her right hand
}

VELORIA_SCENE("SurvivorOutfits") {
  Stage(world, {0, 2.9f, 6.6f}, {0, 0.7f, -0.6f}, 46, 40);
  // Three rows of seven, A..G at the back, the rows staggered so every outfit shows.
  for (int i = 0; i < kSurvivorOutfitCount; ++i) {
    const int row = i / 7, column = i % 7;
    const float x = (3.f - float(column) + (row == 1 ? 0.45f : 0.f)) * 0.9f;
    Survivor(world, std::string("Mireth") + char('A' + i), {x, 0, -2.2f + 1.3f * float(row)}, 0, i);
  }
  // The tools and arrows laid out in front, at the sizes they are shown.
  auto lay = [&](SceneObject& o, const glm::vec3& at, float scale, const glm::vec3& euler) {
    o.transform().localPosition = at;
    o.transform().SetLocalEulerAngles(euler);
    o.transform().localScale = glm::vec3(scale);
  };
  lay(BuildSwordModel(world, nullptr), {1.6f, 0.03f, 1.6f}, 0.5f, {90, 70, 0});
  lay(BuildAxeModel(world, nullptr), {0.8f, 0.03f, 1.6f}, 1, {90, 70, 0});
  lay(BuildPickaxeModel(world, nullptr), {-0.1f, 0.03f, 1.5f}, 0.5f, {90, 70, 0});
  lay(BuildArrowModel(world, nullptr, false), {-0.9f, 0.02f, 1.5f}, 1, {0, 20, 0});
  lay(BuildArrowModel(world, nullptr, true), {-1.0f, 0.02f, 1.6f}, 1, {0, 20, 0});
  lay(BuildGoldArrowHeadModel(world, nullptr), {-1.5f, 0.02f, 1.7f}, 1, {0, 0, 0});
  lay(BuildBowModel(world, nullptr), {-2.2f, 0.55f, 1.5f}, 0.8f, {0, 90, 0});
}

}  // namespace veloria
