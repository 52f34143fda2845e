// Mireth's room clips and controller. The poses are keyed angles on the humanoid rig, sampled from functions of the
// cycle's phase so that every loop joins up: a relaxed idle with breathing and a slow weight shift; listening with
// her head tilted toward the player, a slight lean in and her right hand raised to her chin; talking with nods,
// open-handed gestures that rise and fall with the phrases, and a little turn of the shoulders.
#include "content/survivor_room_anim.h"

#include <glm/gtc/constants.hpp>

#include <cmath>

#include "content/survivor_model.h"
#include "platform/anim/clip_builder.h"
#include "platform/anim/rig.h"
#include "platform/core/asset.h"
#include "platform/core/object.h"

namespace veloria {

namespace {

constexpr float kTau = glm::two_pi<float>();

const Skeleton& Rig() {
  static const Skeleton skeleton = HumanoidSkeleton();
  return skeleton;
}

// Legs standing easy, knees soft, weight rocking from side to side by `shift` (-1..1).
void Stand(ClipPose& pose, float shift, float breath) {
  pose.hipsHeight = -0.012f - 0.004f * breath;
  pose.Turn("Hips", {0, 2 * shift, 1.6f * shift});
  pose.Turn("LeftUpperLeg", {-3, 0, -1.6f * shift - 1});
  pose.Turn("RightUpperLeg", {-1, 0, -1.6f * shift + 1});
  pose.Turn("LeftLowerLeg", {5 + 2 * (shift > 0 ? shift : 0), 0, 0});
  pose.Turn("RightLowerLeg", {3 + 2 * (shift < 0 ? -shift : 0), 0, 0});
  pose.Turn("LeftFoot", {-2, 0, 1.6f * shift + 1});
  pose.Turn("RightFoot", {-2, 0, 1.6f * shift - 1});
}

// An arm hanging easily, a little forward and away from her side.
void EasyArm(ClipPose& pose, const std::string& side, float forward, float elbow) {
  const float s = side == "Left" ? -1.f : 1.f;
  pose.Turn(side + "UpperArm", {-forward, 0, s * 9});
  pose.Turn(side + "LowerArm", {-elbow, s * 8, 0});
  pose.Turn(side + "Hand", {-6, s * 8, s * 4});
}

std::shared_ptr<AnimationClip> RoomIdle() {
  return ClipBuilder("MirethRoomIdle", 6.0f, ClipWrap::Loop, &Rig())
      .Sample(48,
              [](float p) {
                const float breath = std::sin(kTau * p * 3), shift = std::sin(kTau * p);
                ClipPose pose;
                Stand(pose, shift, 0.5f + 0.5f * breath);
                pose.Turn("Spine", {1 + 0.6f * breath, -1.5f * shift, -1.2f * shift});
                pose.Turn("Chest", {-1.0f * breath, -1.0f * shift, -0.6f * shift});
                pose.Turn("LeftShoulder", {0, 0, -1.0f * breath});
                pose.Turn("RightShoulder", {0, 0, 1.0f * breath});
                pose.Turn("Neck", {-1, 2 * std::sin(kTau * p * 2 + 0.4f), 0});
                pose.Turn("Head", {1.2f * std::sin(kTau * p * 2 + 1) - 1, 6 * std::sin(kTau * p + 0.6f), 2 * shift});
                EasyArm(pose, "Left", 4 + 1.2f * breath, 16 + 2 * breath);
                EasyArm(pose, "Right", 4 + 1.2f * breath, 16 + 2 * breath);
                return pose;
              })
      .Build();
}

std::shared_ptr<AnimationClip> Listening() {
  return ClipBuilder("MirethListening", 4.0f, ClipWrap::Loop, &Rig())
      .Sample(32,
              [](float p) {
                const float breath = std::sin(kTau * p * 2), drift = std::sin(kTau * p);
                ClipPose pose;
                Stand(pose, 0.6f + 0.15f * drift, 0.5f + 0.5f * breath);
                // Leaning in a little, shoulders turned toward the player's side.
                pose.Turn("Spine", {4 + 0.5f * breath, 4, 1});
                pose.Turn("Chest", {3 - 0.8f * breath, 3, 0});
                pose.Turn("Neck", {3, 4, -3});
                // The head tilted to her right and a little down, as one who hears closely; a slow nod of assent.
                pose.Turn("Head", {5 + 2.5f * std::max(0.f, std::sin(kTau * p * 2)), 6 + 2 * drift, -13});
                // Right hand raised to the chin: upper arm forward and in, forearm folded up.
                pose.Turn("RightShoulder", {0, 0, 4});
                pose.Turn("RightUpperArm", {-40, -8, -4 + 1.5f * breath});
                pose.Turn("RightLowerArm", {-128 + 2 * drift, -10, 0});
                pose.Turn("RightHand", {28, 0, -10});
                // Left arm across the waist, holding the right elbow.
                pose.Turn("LeftUpperArm", {-16, 62, 10});
                pose.Turn("LeftLowerArm", {-96, 0, 0});
                pose.Turn("LeftHand", {0, 0, 6});
                return pose;
              })
      .Build();
}

std::shared_ptr<AnimationClip> Talking() {
  return ClipBuilder("MirethTalking", 3.2f, ClipWrap::Loop, &Rig())
      .Sample(48,
              [](float p) {
                const float breath = std::sin(kTau * p * 2);
                // Two phrases a loop: the right hand leads the first, both open out in the second.
                const float first = std::pow(std::max(0.f, std::sin(kTau * p)), 2.f);
                const float second = std::pow(std::max(0.f, -std::sin(kTau * p)), 2.f);
                const float beat = std::sin(kTau * p * 4);
                ClipPose pose;
                Stand(pose, 0.3f * std::sin(kTau * p), 0.5f + 0.5f * breath);
                pose.Turn("Spine", {2, 4 * first - 3 * second, 0});
                pose.Turn("Chest", {1 - 0.6f * breath, 3 * first - 2 * second, 0});
                pose.Turn("Neck", {0, -2 * first + 2 * second, 0});
                // Nods on the beats, turning a little with each phrase.
                pose.Turn("Head", {3 * beat + 1, -5 * first + 5 * second, 3 * std::sin(kTau * p)});
                // Right forearm up and out, the hand turning open on the first phrase.
                pose.Turn("RightUpperArm", {-22 - 16 * first - 8 * second, -8, 10 + 4 * first + 4 * second});
                pose.Turn("RightLowerArm", {-60 - 30 * first - 12 * second + 4 * beat * first, 4 + 6 * first, 0});
                pose.Turn("RightHand", {-10 + 12 * first, 10, 10 + 20 * first});
                // Left forearm up on the second phrase, resting lower on the first.
                pose.Turn("LeftUpperArm", {-18 - 6 * first - 18 * second, 8, -10 - 4 * first - 6 * second});
                pose.Turn("LeftLowerArm", {-50 - 8 * first - 36 * second + 4 * beat * second, -4 - 6 * second, 0});
                pose.Turn("LeftHand", {-10 + 12 * second, -10, -10 - 20 * second});
                return pose;
              })
      .Build();
}

}  // namespace

std::vector<std::string> MirethRoomClipNames() { return {"MirethRoomIdle", "MirethListening", "MirethTalking"}; }

std::shared_ptr<AnimationClip> MirethRoomClip(const std::string& name) {
  if (auto clip = AssetRegistry::Find<AnimationClip>(name)) return clip;
  std::shared_ptr<AnimationClip> clip;
  if (name == "MirethRoomIdle") clip = RoomIdle();
  if (name == "MirethListening") clip = Listening();
  if (name == "MirethTalking") clip = Talking();
  if (clip) AssetRegistry::Add(clip);
  return clip;
}

std::shared_ptr<AnimatorController> MirethRoomController() {
  if (auto c = AssetRegistry::Find<AnimatorController>("MirethRoom")) return c;
  auto c = std::make_shared<AnimatorController>();
  c->name = "MirethRoom";
  c->AddParameter("Listening", ParameterType::Bool);
  c->AddParameter("Talking", ParameterType::Bool);
  AnimatorLayer& base = c->AddLayer("Base");
  base.states.emplace_back("Idle", 6, true, 1, std::vector<ClipEvent>{}, Motion{MirethRoomClip("MirethRoomIdle"), {}});
  base.states.emplace_back("Listening", 4, true, 1, std::vector<ClipEvent>{},
                           Motion{MirethRoomClip("MirethListening"), {}});
  base.states.emplace_back("Talking", 3.2, true, 1, std::vector<ClipEvent>{}, Motion{MirethRoomClip("MirethTalking"), {}});
  base.defaultState = "Idle";
  using Mode = AnimatorCondition::Mode;
  const AnimatorCondition listening{"Listening", Mode::If, 0}, notListening{"Listening", Mode::IfNot, 0};
  const AnimatorCondition talking{"Talking", Mode::If, 0}, notTalking{"Talking", Mode::IfNot, 0};
  base.transitions = {
      {"Idle", "Listening", {listening}, {}, kMirethRoomFade},
      {"Talking", "Listening", {listening}, {}, kMirethRoomFade},
      {"Idle", "Talking", {notListening, talking}, {}, kMirethRoomFade},
      {"Listening", "Talking", {notListening, talking}, {}, kMirethRoomFade},
      {"Listening", "Idle", {notListening, notTalking}, {}, kMirethRoomFade},
      {"Talking", "Idle", {notTalking, notListening}, {}, kMirethRoomFade},
  };
  AssetRegistry::Add(c);
  return c;
}

Animator& AttachMirethRoomAnimator(SceneObject& mireth) {
  Animator& animator = mireth.AddComponent<Animator>();
  animator.SetController(MirethRoomController());
  return animator;
}

BlendShapeProxy& AttachMirethFace(SceneObject& avatar, const SurvivorModel& model) {
  BlendShapeProxy* proxy = avatar.GetComponent<BlendShapeProxy>();
  if (!proxy) proxy = &avatar.AddComponent<BlendShapeProxy>();
  proxy->face = model.body;
  return *proxy;
}

}  // namespace veloria
