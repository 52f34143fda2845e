// "SurvivorAnimPreview": the survivor's clips on a row of humanoids for looking them over. The front row holds
// single frames of the five sword swings; the back row holds the bow at full draw, the axe's wind-up, the pick-up,
// the jump and the death, with one survivor walking and one running on the real controller between them. Each
// carries the prop its clip is for (a sword, a bow, an axe) on its hand mount, along the mount's +Z.
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <utility>
#include <vector>

#include "content/survivor_anim.h"
#include "platform/anim/animator.h"
#include "platform/anim/bones.h"
#include "platform/anim/rig.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/renderers.h"

namespace veloria {

namespace {

// A clip that holds the frames of some clips at their times, later ones over earlier ones bone by bone.
std::shared_ptr<AnimationClip> Frozen(const std::string& name, const std::vector<std::pair<const char*, float>>& frames) {
  // Each sampled bone channel becomes one key at time 0, so the clip holds a pose and no motion.
  // Looping it over its length of 1 changes nothing on screen.
  auto still = std::make_shared<AnimationClip>();
  still->name = name;
  still->length = 1;
  for (const auto& [clipName, time] : frames) {
    const auto clip = SurvivorClip(clipName);
    // An unknown clip name gives null and is passed over, so a misspelt frame shows up as a figure
    // missing that pose instead of stopping the scene.
    if (!clip) continue;
    for (const BoneTrack& track : clip->tracks) {
      BonePose pose;
      // The mask tells which channels the track wrote. Copying the others too would pin a bone to
      // whatever a fresh BonePose holds, such as a position for a bone that is only ever rotated.
      const ChannelMask wrote = track.Sample(time, pose);
      if (wrote & BoneTrack::Rotation) still->AddRotation(track.bone, 0, pose.rotation);
      if (wrote & BoneTrack::Position) still->AddPosition(track.bone, 0, pose.position);
    }
  }
  return still;
}

enum class Prop { None, Sword, Bow, Axe };

// Each part pairs a mesh with its offset in the mount's own space. Being children of the mount,
// the parts follow the hand as the pose moves it. The rig must already be built, since a mount
// that isn't found means no prop at all.
void Attach(World& world, SceneObject& person, const char* mount, const std::string& name,
            std::vector<std::pair<std::shared_ptr<Mesh>, glm::vec3>> parts) {
  SceneObject* hand = BoneIndex(person).Find(mount);
  if (!hand) return;
  for (size_t i = 0; i < parts.size(); ++i) {
    SceneObject& part = world.CreateObject(name + std::to_string(i), hand);
    part.transform().localPosition = parts[i].second;
    part.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
      r.mesh = parts[i].first;
      r.material = MakeMaterial("SurvivorPreviewProp");
    });
  }
}

// Offsets are chosen so the boxes meet along +Z, taking sizes as full extents. The sword's grip
// covers -0.07 to 0.07, its guard 0.055 to 0.085 and its blade 0.08 to 0.80. The bow's grip hides
// the 0.04 gap between its limbs.
void Equip(World& world, SceneObject& person, Prop prop) {
  const glm::vec4 steel{0.78f, 0.8f, 0.84f, 1}, wood{0.52f, 0.34f, 0.18f, 1}, leather{0.3f, 0.18f, 0.1f, 1};
  switch (prop) {
    case Prop::Sword:
      Attach(world, person, "RightHandMount", "Sword",
             {{MakeBox({0.05f, 0.012f, 0.72f}, steel), {0, 0, 0.44f}},
              {MakeBox({0.16f, 0.03f, 0.03f}, {0.7f, 0.55f, 0.2f, 1}), {0, 0, 0.07f}},
              {MakeBox({0.03f, 0.03f, 0.14f}, leather), {0, 0, 0}}});
      break;
    case Prop::Bow:
      Attach(world, person, "LeftHandMount", "Bow",
             {{MakeBox({0.03f, 0.035f, 0.56f}, wood), {0, 0, 0.3f}},
              {MakeBox({0.03f, 0.035f, 0.56f}, wood), {0, 0, -0.3f}},
              {MakeBox({0.045f, 0.045f, 0.12f}, leather), {0, 0, 0}}});
      break;
    case Prop::Axe:
      Attach(world, person, "RightHandMount", "Axe",
             {{MakeBox({0.035f, 0.035f, 0.78f}, wood), {0, 0, 0.18f}},
              {MakeBox({0.02f, 0.18f, 0.14f}, steel), {0, 0.06f, 0.52f}}});
      break;
    case Prop::None:
      break;
  }
}

SceneObject& Survivor(World& world, const std::string& name, const glm::vec3& at, float yaw, const HumanoidLook& look) {
  SceneObject& o = world.CreateObject(name);
  o.transform().localPosition = at;
  o.transform().localRotation = EulerToQuat({0, yaw, 0});
  // The proportions must be final before the skeleton is made: bones and body mesh are both
  // derived from them, and a later change would set the two at odds.
  HumanoidProportions body;
  body.height = 1.68f;
  body.shoulderWidth = 0.36f;
  body.build = 0.94f;
  const Skeleton skeleton = HumanoidSkeleton(body);
  BuildRig(o, skeleton, HumanoidBody(skeleton, body, look), MakeMaterial(name + "Skin"));
  return o;
}

}  // namespace

VELORIA_SCENE("SurvivorAnimPreview") {
  SceneObject& cameraObject = world.CreateObject("MainCamera");
  cameraObject.transform().localPosition = {0, 3.4f, 8.6f};
  cameraObject.transform().LookAt({0, 0.6f, -0.4f});
  cameraObject.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 46;
    c.backgroundColor = {0.93f, 0.76f, 0.55f, 1};
  });
  SceneObject& sun = world.CreateObject("Sun");
  // No position is set for the sun, so the target serves as a direction: downward, and away from
  // the camera.
  sun.transform().LookAt({-0.5f, -0.65f, -0.6f});
  sun.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {1.0f, 0.88f, 0.7f};
    l.intensity = 1.3f;
    l.shadows = true;
  });
  world.CreateObject("Sky").AddComponent<SkyRenderer>([](SkyRenderer& s) { s.timeOfDay = 0.6f; });
  world.CreateObject("Moor").AddComponent<MeshRenderer>([](MeshRenderer& r) {
    r.mesh = MakePlane({40, 40}, {0.55f, 0.62f, 0.33f, 1}, 8, 8);
    r.material = MakeMaterial("SurvivorPreviewMoor");
  });

  HumanoidLook look;
  look.shirt = {0.36f, 0.5f, 0.34f, 1};
  look.trousers = {0.42f, 0.31f, 0.22f, 1};
  look.boots = {0.28f, 0.18f, 0.1f, 1};
  look.hair = {0.55f, 0.27f, 0.12f, 1};
  look.skin = {0.94f, 0.76f, 0.62f, 1};

  // The name serves for the scene object, its animator state, its material and the end of the
  // frozen clip's name, so it should be unique in the table.
  struct Still {
    const char* name;
    std::vector<std::pair<const char*, float>> frames;
    Prop prop;
    glm::vec3 at;
    float yaw;
  };
  // Order matters within frames: FullDraw lays the bow pose over the idle, which fills in the
  // bones the bow clip leaves alone. Airborne is lifted 0.35 off the ground because its clip is
  // shown without any jump moving the object.
  const std::vector<Still> stills = {
      {"SwingA", {{"SurvivorSwingA", 0.34f}}, Prop::Sword, {-4.0f, 0, 1.6f}, 30},
      {"SwingB", {{"SurvivorSwingB", 0.38f}}, Prop::Sword, {-2.0f, 0, 1.6f}, 30},
      {"SwingC", {{"SurvivorSwingC", 0.24f}}, Prop::Sword, {0, 0, 1.6f}, 70},
      {"SwingD", {{"SurvivorSwingD", 0.34f}}, Prop::Sword, {2.0f, 0, 1.6f}, 80},
      {"SwingE", {{"SurvivorSwingE", 0.42f}}, Prop::Sword, {4.0f, 0, 1.6f}, 20},
      {"FullDraw", {{"SurvivorIdle", 0.f}, {"SurvivorBowFullDraw", 0.f}}, Prop::Bow, {-4.4f, 0, -1.4f}, 90},
      {"Axe", {{"SurvivorAxe", 0.38f}}, Prop::Axe, {-2.6f, 0, -1.4f}, 60},
      {"Pickup", {{"SurvivorPickup", 0.55f}}, Prop::None, {2.2f, 0, -1.4f}, 70},
      {"Airborne", {{"SurvivorAirborne", 0.2f}}, Prop::None, {3.8f, 0.35f, -1.4f}, 40},
      {"Die", {{"SurvivorDie", 1.6f}}, Prop::None, {0.6f, 0, 3.6f}, 90},
  };
  for (const Still& s : stills) {
    SceneObject& o = Survivor(world, s.name, s.at, s.yaw, look);
    auto clip = Frozen(std::string("SurvivorPreview") + s.name, s.frames);
    // The animator gets a single state with the frozen clip and no controller, so there is nothing
    // for it to move on to.
    o.AddComponent<Animator>([&](Animator& a) { a.AddState({s.name, 1, true, 1, {}, {clip, nullptr}}); });
    Equip(world, o, s.prop);
  }
  // A walk and a run on the real controller, on the spot.
  for (const auto& [name, speed, x] : {std::tuple{"Walker", kSurvivorWalkSpeed, -1.0f}, {"Runner", kSurvivorRunSpeed, 0.6f}}) {
    SceneObject& o = Survivor(world, name, {x, 0, -1.4f}, 90, look);
    o.AddComponent<Animator>([&](Animator& a) {
      // The controller comes first because it declares the "forward" parameter. The speed only
      // selects the cycle; nothing here moves the object, so the feet slide over the ground.
      a.SetController(LocomotionFemaleBowController());
      a.SetFloat("forward", speed);
    });
  }
}

}  // namespace veloria
