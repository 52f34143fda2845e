// The demo humanoid's clips (idle, walk, run, wave), its controller and its template. The cycles are keyed from
// smooth functions of the phase: legs that load, push off and swing, a pelvis that bobs and turns with the stride,
// shoulders and arms that counter it, a head that stays steady, and breath in the idle.
#include "content/demo_humanoid.h"

#include <glm/gtc/constants.hpp>

#include <cmath>

#include "platform/anim/clip_builder.h"
#include "platform/anim/rig.h"
#include "platform/core/asset.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace veloria {

namespace {

constexpr float kTau = glm::two_pi<float>();
// Metres per second at which the walk and run cycles roughly keep their feet still on the ground.
constexpr float kWalkSpeed = 1.3f;
constexpr float kRunSpeed = 3.6f;

// A smooth bump of height 1 at `centre` on the unit circle of phases, `width` wide.
float Bump(float phase, float centre, float width) {
  float d = std::fmod(phase - centre + 1.5f, 1.f) - 0.5f;
  return std::exp(-(d / width) * (d / width));
}

// How a leg moves over a stride, at its own phase (0: the heel strikes in front).
struct Gait {
  float thighBase, thighSwing;  // hip flexion: mean and half range (negative is forward)
  float kneeRest;               // knee bend through the stance
  float kneeLoad;               // extra bend as the leg takes the weight
  float kneeSwing;              // bend at the top of the swing
  float swingPeak;              // phase of that top
  float pushOff;                // ankle extension at toe-off
};

struct LegAngles {
  float thigh, knee, ankle;
};

LegAngles LegAt(float q, const Gait& g) {
  q = std::fmod(q, 1.f);
  LegAngles a;
  // Furthest forward just before the heel strikes, furthest back at toe-off.
  a.thigh = g.thighBase - g.thighSwing * std::cos(kTau * (q + 0.06f));
  a.knee = g.kneeRest + g.kneeLoad * Bump(q, 0.12f, 0.09f) + g.kneeSwing * Bump(q, g.swingPeak, 0.14f);
  // Toes up at the strike, the push at toe-off, toes clear in the swing; flat on the ground in between.
  const float flat = -(a.thigh + a.knee) * Bump(q, 0.3f, 0.16f);
  a.ankle = flat - 9 * Bump(q, 0.0f, 0.07f) + g.pushOff * Bump(q, 0.56f, 0.08f) - 7 * Bump(q, 0.82f, 0.12f);
  return a;
}

void Leg(ClipPose& pose, const std::string& side, const LegAngles& a) {
  const float sideways = side == "Left" ? -1.f : 1.f;
  pose.Turn(side + "UpperLeg", {a.thigh, 0, sideways * 1.5f});
  pose.Turn(side + "LowerLeg", {a.knee, 0, 0});
  pose.Turn(side + "Foot", {a.ankle, 0, 0});
}

// The hips height (above rest) that puts the lower of the two ankles at its standing height, for a pelvis pitched
// by `hipsPitch` degrees.
float PlantedHips(const Skeleton& k, float hipsPitch, const LegAngles& left, const LegAngles& right) {
  const float thigh = glm::length(k.Offset("LeftLowerLeg")), shin = glm::length(k.Offset("LeftFoot"));
  auto drop = [&](const LegAngles& a) {
    return thigh * std::cos(glm::radians(hipsPitch + a.thigh)) + shin * std::cos(glm::radians(hipsPitch + a.thigh + a.knee));
  };
  return std::max(drop(left), drop(right)) - (thigh + shin);
}

// Arms swinging against the legs: `q` is the arm's phase (0: the arm furthest back).
void Arm(ClipPose& pose, const std::string& side, float q, float swing, float elbow, float out) {
  const float sideways = side == "Left" ? -1.f : 1.f;
  const float forward = 0.5f - 0.5f * std::cos(kTau * q);  // 0 back, 1 forward
  pose.Turn(side + "UpperArm", {swing * std::cos(kTau * q) + 2, 0, sideways * out});
  pose.Turn(side + "LowerArm", {-(elbow + 0.6f * swing * forward), 0, 0});
  pose.Turn(side + "Hand", {-6, sideways * 4, 0});
}

std::shared_ptr<AnimationClip> Idle(const Skeleton& k) {
  return ClipBuilder("DemoHumanoidIdle", 4.8f, ClipWrap::Loop, &k)
      .Sample(48,
              [](float p) {
                const float breath = std::sin(kTau * p * 2);   // two breaths a cycle
                const float sway = std::sin(kTau * p);          // one slow weight shift
                ClipPose pose;
                pose.hipsHeight = -0.006f - 0.004f * (0.5f + 0.5f * std::cos(kTau * p * 2));
                pose.Turn("Hips", {0, 2 * sway, 1.6f * sway});
                pose.Turn("LeftUpperLeg", {-1, 0, -1.6f * sway - 1});
                pose.Turn("RightUpperLeg", {-1, 0, -1.6f * sway + 1});
                pose.Turn("LeftLowerLeg", {3 + 2 * std::max(sway, 0.f), 0, 0});
                pose.Turn("RightLowerLeg", {3 + 2 * std::max(-sway, 0.f), 0, 0});
                pose.Turn("LeftFoot", {-2, 0, 1.6f * sway});
                pose.Turn("RightFoot", {-2, 0, 1.6f * sway});
                pose.Turn("Spine", {1 + 0.6f * breath, -sway, -1.1f * sway});
                pose.Turn("Chest", {-1.2f * breath, -sway, -0.5f * sway});
                pose.Turn("LeftShoulder", {0, 0, -1.2f * breath});
                pose.Turn("RightShoulder", {0, 0, 1.2f * breath});
                pose.Turn("Neck", {-1, 0, 0});
                pose.Turn("Head", {2 * std::sin(kTau * p * 3 + 1) - 2, 7 * std::sin(kTau * p + 0.6f), 1.5f * sway});
                for (const char* side : {"Left", "Right"}) {
                  const float s = side[0] == 'L' ? -1.f : 1.f;
                  pose.Turn(std::string(side) + "UpperArm", {1.5f * breath, 0, s * (7 + 0.8f * breath)});
                  pose.Turn(std::string(side) + "LowerArm", {-14 - 2 * breath, s * 6, 0});
                  pose.Turn(std::string(side) + "Hand", {-8, s * 6, s * 4});
                }
                return pose;
              })
      .Build();
}

std::shared_ptr<AnimationClip> Walk(const Skeleton& k) {
  const Gait gait{-4, 22, 4, 10, 52, 0.72f, 20};
  return ClipBuilder("DemoHumanoidWalk", 1.0f, ClipWrap::Loop, &k)
      .Sample(32,
              [gait, &k](float p) {
                ClipPose pose;
                const float stride = std::cos(kTau * p);  // 1 with the left leg in front
                const LegAngles left = LegAt(p, gait), right = LegAt(p + 0.5f, gait);
                const float pitch = 2;
                pose.hipsHeight = PlantedHips(k, pitch, left, right);
                pose.Turn("Hips", {pitch, 5 * stride, 3 * std::sin(2 * kTau * p)});
                Leg(pose, "Left", left);
                Leg(pose, "Right", right);
                pose.Turn("Spine", {3, -2.5f * stride, -1.5f * std::sin(2 * kTau * p)});
                pose.Turn("Chest", {1.5f, -4 * stride, 0});
                pose.Turn("Neck", {-2, 0, 0});
                pose.Turn("Head", {-1 + 1.5f * std::cos(2 * kTau * p), 1.5f * stride, 0});
                Arm(pose, "Left", std::fmod(p + 0.5f, 1.f), 16, 12, 6);  // the left arm leads with the right leg
                Arm(pose, "Right", p, 16, 12, 6);
                return pose;
              })
      .Event(0.02, "OnFootstep", Value("Left"))
      .Event(0.52, "OnFootstep", Value("Right"))
      .Build();
}

std::shared_ptr<AnimationClip> Run(const Skeleton& k) {
  const Gait gait{-12, 32, 16, 18, 88, 0.66f, 26};
  return ClipBuilder("DemoHumanoidRun", 0.68f, ClipWrap::Loop, &k)
      .Sample(34,
              [gait, &k](float p) {
                ClipPose pose;
                const float stride = std::cos(kTau * p);
                const LegAngles left = LegAt(p, gait), right = LegAt(p + 0.5f, gait);
                const float pitch = 6;
                // Planted through each stance, carried a little higher between them.
                pose.hipsHeight = PlantedHips(k, pitch, left, right) + 0.03f * (Bump(p, 0.4f, 0.08f) + Bump(p, 0.9f, 0.08f));
                pose.Turn("Hips", {pitch, 7 * stride, 3 * std::sin(2 * kTau * p)});
                Leg(pose, "Left", left);
                Leg(pose, "Right", right);
                pose.Turn("Spine", {7, -4 * stride, 0});
                pose.Turn("Chest", {3, -8 * stride, 0});
                pose.Turn("Neck", {-6, 0, 0});
                pose.Turn("Head", {-3 + 2.5f * std::cos(2 * kTau * p), 3 * stride, 0});
                Arm(pose, "Left", std::fmod(p + 0.5f, 1.f), 34, 78, 9);
                Arm(pose, "Right", p, 34, 78, 9);
                return pose;
              })
      .Event(0.02, "OnFootstep", Value("Left"))
      .Event(0.36, "OnFootstep", Value("Right"))
      .Build();
}

// The right arm rises out to the side, the forearm waves three times, the arm comes down again.
std::shared_ptr<AnimationClip> Wave(const Skeleton& k) {
  constexpr float kLength = 2.6f;
  return ClipBuilder("DemoHumanoidWave", kLength, ClipWrap::Hold, &k)
      .Sample(52,
              [](float p) {
                const float t = p * kLength;
                // Up by 0.55 s, held while waving, down from 1.9 s.
                const float up = glm::smoothstep(0.0f, 0.55f, t) * (1 - glm::smoothstep(1.9f, 2.5f, t));
                const float waving = glm::smoothstep(0.45f, 0.7f, t) * (1 - glm::smoothstep(1.6f, 1.9f, t));
                const float swing = std::sin(kTau * 2.4f * (t - 0.6f));
                ClipPose pose;
                pose.Turn("RightShoulder", {0, 0, 9 * up});
                pose.Turn("RightUpperArm", {-2 - 16 * up, -10 * up, 7 + 118 * up});
                pose.Turn("RightLowerArm", {-14 - 10 * up, 6, 52 * up + 22 * waving * swing});
                pose.Turn("RightHand", {-8 + 8 * up, 6, 4 + 12 * waving * std::sin(kTau * 2.4f * (t - 0.66f))});
                return pose;
              })
      .Event(1.2, "OnWave")
      .Build();
}

// The clip of an asset name, made with the others when missing.
std::shared_ptr<AnimationClip> Clip(const char* name) {
  if (auto clip = AssetRegistry::Find<AnimationClip>(name)) return clip;
  const Skeleton k = HumanoidSkeleton();
  for (auto& clip : {Idle(k), Walk(k), Run(k), Wave(k)}) AssetRegistry::Add(clip);
  return AssetRegistry::Find<AnimationClip>(name);
}

std::shared_ptr<Mesh> Body() {
  static const char* kName = "DemoHumanoidBody";
  if (auto mesh = AssetRegistry::Find<Mesh>(kName)) return mesh;
  const Skeleton k = HumanoidSkeleton();
  std::shared_ptr<Mesh> mesh = HumanoidBody(k);
  mesh->name = kName;
  AssetRegistry::Add(mesh);
  return mesh;
}

}  // namespace

std::shared_ptr<AnimatorController> DemoHumanoidController() {
  static const char* kName = "DemoHumanoidController";
  if (auto c = AssetRegistry::Find<AnimatorController>(kName)) return c;
  using Mode = AnimatorCondition::Mode;
  auto c = std::make_shared<AnimatorController>();
  c->name = kName;
  c->AddParameter("speed", ParameterType::Float);
  c->AddParameter("wave", ParameterType::Trigger);

  auto locomotion = std::make_shared<BlendTree>();
  locomotion->parameterX = "speed";
  locomotion->children = {{Clip("DemoHumanoidIdle"), 0},
                          {Clip("DemoHumanoidWalk"), kWalkSpeed},
                          {Clip("DemoHumanoidRun"), kRunSpeed}};
  c->AddLayer("Base").states.push_back({"Locomotion", 1, true, 1, {}, {nullptr, locomotion}});

  AnimatorLayer& gesture = c->AddLayer("Gesture");
  gesture.mask = {"RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand"};
  gesture.states.push_back({"Empty", 1, true, 1, {}, {}});
  gesture.states.push_back({"Wave", 1, false, 1, {}, {Clip("DemoHumanoidWave"), nullptr}});
  gesture.transitions.push_back({"Empty", "Wave", {{"wave", Mode::If, 0}}, std::nullopt, 0.2f});
  gesture.transitions.push_back({"Wave", "Empty", {}, 0.9, 0.25f});
  AssetRegistry::Add(c);
  return c;
}

void DemoHumanoidHooks::OnWave() { ++waveCount; }

void DemoHumanoidHooks::OnFootstep(const std::string&) { ++footsteps; }

void DemoHumanoidHooks::Wave() {
  if (Animator* a = GetComponent<Animator>()) a->SetTrigger("wave");
}

void DemoHumanoidHooks::OnFrame() {
  if (speed < 0) return;
  if (Animator* a = GetComponent<Animator>()) a->SetFloat("speed", speed);
  if (!move) return;
  const float dt = float(GetWorld().clock().deltaTime);
  transform().Rotate({0, turnRate * dt, 0});
  transform().Translate(transform().Forward() * (speed * dt));
}

VELORIA_REGISTER(DemoHumanoidHooks, Behaviour) {
  type.Field("waveCount", &DemoHumanoidHooks::waveCount);
  type.Field("speed", &DemoHumanoidHooks::speed);
  type.Field("turnRate", &DemoHumanoidHooks::turnRate);
  type.Field("move", &DemoHumanoidHooks::move);
  type.Field("footsteps", &DemoHumanoidHooks::footsteps);
  type.Op("OnWave", &DemoHumanoidHooks::OnWave);
  type.Op("OnFootstep", &DemoHumanoidHooks::OnFootstep);
  type.Op("Wave", &DemoHumanoidHooks::Wave);
}

VELORIA_TEMPLATE("DemoHumanoid") {
  BuildRig(root, HumanoidSkeleton(), Body(), MakeMaterial("DemoHumanoidSkin"));
  root.AddComponent<Animator>([](Animator& a) { a.SetController(DemoHumanoidController()); });
  root.AddComponent<DemoHumanoidHooks>();
}

}  // namespace veloria
