// "CharactersDemo": the characters kit in one small scene: demo humanoids of different builds and colours that
// idle, walk, run and wave on the demo humanoid's controller, and a dog-like animal trotting in a circle. Until the
// renderer skins them on the GPU, on a meadow under a late-afternoon sun.
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "content/demo_humanoid.h"
#include "platform/anim/clip_builder.h"
#include "platform/anim/rig.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/renderers.h"

namespace veloria {

namespace {

// A trot for the animal: diagonal legs together, a swaying tail, a nodding head.
std::shared_ptr<AnimationClip> AnimalTrot(const Skeleton& k) {
  constexpr float kTau = 6.2831853f;
  // The pose functions complete whole cycles as p goes from 0 to 1, so the end of the 0.6 s loop
  // meets its start without a jump. Keep frequencies to whole multiples of kTau when changing
  // them.
  return ClipBuilder("DemoAnimalTrot", 0.6f, ClipWrap::Loop, &k)
      .Sample(24,
              [](float p) {
                ClipPose pose;
                // q is the leg's own phase. The leg is lifted during the first half of its cycle,
                // while the upper leg turns from -24 to 24 degrees. At q = 0.25 the knee is bent
                // by 30 degrees; at q = 0.75 the max() holds lift at 0 and the leg is straight.
                auto leg = [&](const std::string& name, float q) {
                  const float swing = std::cos(kTau * q);
                  const float lift = std::max(0.f, std::sin(kTau * q));
                  pose.Turn(name + "UpperLeg", {-24 * swing, 0, 0});
                  pose.Turn(name + "LowerLeg", {30 * lift, 0, 0});
                  pose.Turn(name + "Foot", {-18 * lift + 6 * swing, 0, 0});
                };
                leg("FrontLeft", p);
                leg("BackRight", p);
                // Half a cycle of offset makes this diagonal pair rest while the other lifts. The
                // phase may run past 1, which sine and cosine take without harm.
                leg("FrontRight", p + 0.5f);
                leg("BackLeft", p + 0.5f);
                // The body bobs twice per cycle, once for each diagonal pair: the offset is 0 at p
                // = 0 and -0.024 at p = 0.25.
                pose.hipsHeight = -0.012f + 0.012f * std::cos(2 * kTau * p);
                pose.Turn("Spine", {0, 3 * std::sin(kTau * p), 0});
                pose.Turn("Neck", {-4 + 4 * std::cos(2 * kTau * p), 0, 0});
                pose.Turn("Head", {3 * std::cos(2 * kTau * p + 1), 0, 0});
                pose.Turn("Tail1", {-20, 20 * std::sin(kTau * p), 0});
                // The 0.8 radian delay makes the tip trail the tail's base by about an eighth of a
                // cycle, which reads as a whip-like sway.
                pose.Turn("Tail2", {-10, 25 * std::sin(kTau * p - 0.8f), 0});
                return pose;
              })
      .Build();
}

// The rig and the body mesh are built from the same skeleton, so the joints match the given
// proportions. The returned reference lets the scene add hooks to the new object.
SceneObject& Humanoid(World& world, const char* name, const glm::vec3& at, float yawDegrees,
                      const HumanoidProportions& body, const HumanoidLook& look) {
  SceneObject& o = world.CreateObject(name);
  o.transform().localPosition = at;
  o.transform().localRotation = EulerToQuat({0, yawDegrees, 0});
  const Skeleton skeleton = HumanoidSkeleton(body);
  BuildRig(o, skeleton, HumanoidBody(skeleton, body, look), MakeMaterial(std::string(name) + "Skin"));
  o.AddComponent<Animator>([](Animator& a) { a.SetController(DemoHumanoidController()); });
  return o;
}

}  // namespace

VELORIA_SCENE("CharactersDemo") {
  SceneObject& cameraObject = world.CreateObject("MainCamera");
  cameraObject.transform().localPosition = {0.3f, 1.75f, -6.2f};
  cameraObject.transform().LookAt({0.3f, 0.85f, 0.6f});
  cameraObject.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 42;
    c.backgroundColor = {0.93f, 0.74f, 0.52f, 1};
  });
  SceneObject& sun = world.CreateObject("Sun");
  // The sun is not given a position, so this point serves as a direction: downwards and away from
  // the camera's side of the scene.
  sun.transform().LookAt({-0.6f, -0.55f, 0.9f});
  sun.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {1.0f, 0.86f, 0.68f};
    l.intensity = 1.25f;
    l.shadows = true;
  });
  world.CreateObject("Sky").AddComponent<SkyRenderer>([](SkyRenderer& s) { s.timeOfDay = 0.62f; });
  SceneObject& meadow = world.CreateObject("Meadow");
  meadow.AddComponent<MeshRenderer>([](MeshRenderer& r) {
    r.mesh = MakePlane({40, 40}, {0.50f, 0.66f, 0.34f, 1}, 8, 8);
    r.material = MakeMaterial("Meadow");
  });

  // Ada stands and breathes; Bram walks on the spot; Cleo waves every few seconds; Dario runs in a circle.
  HumanoidLook ada;
  ada.shirt = {0.36f, 0.52f, 0.44f, 1};
  ada.trousers = {0.45f, 0.33f, 0.24f, 1};
  ada.hair = {0.16f, 0.1f, 0.07f, 1};
  // Proportions and look fields that are not set here keep their defaults, so each figure lists
  // just its differences.
  HumanoidProportions small;
  small.height = 1.62f;
  small.legLength = 0.8f;
  small.shoulderWidth = 0.35f;
  small.armLength = 0.52f;
  small.build = 0.92f;
  Humanoid(world, "Ada", {-2.3f, 0, 0.4f}, 200, small, ada).AddComponent<DemoHumanoidHooks>();

  HumanoidLook bram;
  bram.skin = {0.72f, 0.5f, 0.36f, 1};
  bram.shirt = {0.82f, 0.6f, 0.25f, 1};
  bram.hair = {0.08f, 0.06f, 0.05f, 1};
  HumanoidProportions broad;
  broad.build = 1.15f;
  broad.shoulderWidth = 0.42f;
  // A speed is set without touching move, which Dario and Pip switch on to travel; that is how
  // Bram walks on the spot.
  Humanoid(world, "Bram", {-0.8f, 0, 0.2f}, 250, broad, bram).AddComponent<DemoHumanoidHooks>([](DemoHumanoidHooks& h) {
    h.speed = 1.3f;
  });

  HumanoidLook cleo;
  cleo.shirt = {0.66f, 0.3f, 0.42f, 1};
  cleo.hair = {0.72f, 0.42f, 0.16f, 1};
  cleo.skin = {0.95f, 0.8f, 0.68f, 1};
  Humanoid(world, "Cleo", {0.8f, 0, 0.1f}, 170, {}, cleo).AddComponent<DemoHumanoidHooks>([](DemoHumanoidHooks& h) {
    h.Invoke("Wave", 0.4, 3.2);
  });

  HumanoidLook dario;
  dario.shirt = {0.28f, 0.4f, 0.62f, 1};
  dario.trousers = {0.2f, 0.2f, 0.22f, 1};
  HumanoidProportions tall;
  tall.height = 1.82f;
  tall.legLength = 0.92f;
  tall.armLength = 0.6f;
  Humanoid(world, "Dario", {4.5f, 0, 4.5f}, 0, tall, dario).AddComponent<DemoHumanoidHooks>([](DemoHumanoidHooks& h) {
    h.speed = 3.6f;
    h.move = true;
    // The radius is speed divided by turn rate in radians: 103 degrees is about 1.8 rad, and 3.6 /
    // 1.8 gives 2 m. Change speed and turnRate together, or the circle changes size.
    h.turnRate = -103;  // a circle of 2 m around (2.5, 0, 4.5)
  });

  // The animal trots around a circle of 2.2 m around (-1.5, 0, 4), behind the others.
  SceneObject& animal = world.CreateObject("Pip");
  // The start lies on the circle itself: -1.5 + 2.2 = 0.7.
  animal.transform().localPosition = {0.7f, 0, 4};
  const Skeleton dog = QuadrupedSkeleton();
  BuildRig(animal, dog, QuadrupedBody(dog), MakeMaterial("PipFur"));
  auto trot = AnimalTrot(dog);
  // The animal gets a single looping state of its own, since the humanoid controller's clips are
  // made for another skeleton.
  animal.AddComponent<Animator>([&](Animator& a) { a.AddState({"Trot", 1, true, 1, {}, {trot, nullptr}}); });
  // The humanoid hooks are reused to move the animal. At 36 degrees per second a lap takes 10 s,
  // and 1.4 / 0.628 gives the radius of about 2.2 m.
  animal.AddComponent<DemoHumanoidHooks>([](DemoHumanoidHooks& h) {
    h.speed = 1.4f;
    h.move = true;
    h.turnRate = -36;
  });
}

}  // namespace veloria
