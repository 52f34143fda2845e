// The survivor's clips and her two controllers. Poses are solved rather than guessed where it matters: the legs
// reach their ankles by a two-bone solve (so a planted foot moves back at exactly the cycle's speed, rolls over
// the heel at the strike and over the toes at the push-off, and the hips ride as high as the legs allow), and the
// hands reach points around her body by a two-bone arm solve with an elbow hint (the sword's arcs, both hands on
// an axe handle, the bow hand out front and the string hand at the chin). Everything else is keyed angles.
//
// Held items (sword, axe, pickaxe, bow) are taken to lie along the hand's +Z, the way the hand mount faces.
#include "content/survivor_anim.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/anim/clip_builder.h"
#include "platform/anim/rig.h"
#include "platform/core/asset.h"
#include "platform/core/object.h"

namespace veloria {

namespace {

constexpr float kTau = glm::two_pi<float>();
constexpr float kPi = glm::pi<float>();

// The skeleton the clips are solved on.
const Skeleton& Rig() {
  static const Skeleton skeleton = HumanoidSkeleton();
  return skeleton;
}

// ---------------------------------------------------------------------------------------------------------------
// Pose helpers: forward kinematics on a ClipPose, the leg and arm solves, hand aiming
// ---------------------------------------------------------------------------------------------------------------

glm::vec3 AnglesOf(const ClipPose& pose, std::string_view bone) {
  glm::vec3 sum(0);
  for (const auto& [name, degrees] : pose.angles)
    if (name == bone) sum += degrees;
  return sum;
}

// Replaces whatever angles a bone had.
void Set(ClipPose& pose, const std::string& bone, const glm::vec3& degrees) {
  std::erase_if(pose.angles, [&](const auto& entry) { return entry.first == bone; });
  pose.angles.emplace_back(bone, degrees);
}

// Keeps only the listed bones (and drops the hips height).
void KeepOnly(ClipPose& pose, const std::vector<std::string>& bones) {
  std::erase_if(pose.angles, [&](const auto& entry) {
    return std::find(bones.begin(), bones.end(), entry.first) == bones.end();
  });
  pose.hipsHeight.reset();
}

glm::mat4 LocalMatrix(const ClipPose& pose, int bone) {
  const SkeletonBone& b = Rig().bones[size_t(bone)];
  glm::vec3 offset = b.offset;
  if (b.name == "Hips" && pose.hipsHeight) offset.y += *pose.hipsHeight;
  return glm::translate(glm::mat4(1), offset) * glm::mat4_cast(EulerToQuat(AnglesOf(pose, b.name)));
}

// A bone's matrix in the character's space for a pose.
glm::mat4 WorldMatrix(const ClipPose& pose, int bone) {
  glm::mat4 m(1);
  for (int b = bone; b >= 0; b = Rig().bones[size_t(b)].parent) m = LocalMatrix(pose, b) * m;
  return m;
}

glm::mat4 WorldMatrix(const ClipPose& pose, const std::string& bone) { return WorldMatrix(pose, Rig().Find(bone)); }

glm::vec3 Degrees(const glm::quat& q) { return QuatToEuler(q); }

// Where an ankle goes and how its foot is pitched there (degrees in the character's space, positive toes down).
struct FootTarget {
  glm::vec3 ankle{0};
  float pitch = 0;
};

// Sets the hips and solves both legs so the ankles reach their targets (in the leg's forward plane); a target out
// of reach leaves the leg straight toward it.
void PlaceLegs(ClipPose& pose, float hipsHeight, const glm::vec3& hipsAngles, const FootTarget& left,
               const FootTarget& right) {
  const Skeleton& k = Rig();
  pose.hipsHeight = hipsHeight;
  Set(pose, "Hips", hipsAngles);
  const glm::mat4 toHips = glm::inverse(WorldMatrix(pose, "Hips"));
  const float thigh = glm::length(k.Offset("LeftLowerLeg")), shin = glm::length(k.Offset("LeftFoot"));
  for (const auto& [side, target] : {std::pair<std::string, FootTarget>{"Left", left}, {"Right", right}}) {
    const glm::vec3 d = glm::vec3(toHips * glm::vec4(target.ankle, 1)) - k.Offset(side + "UpperLeg");
    const float reach = std::clamp(std::sqrt(d.y * d.y + d.z * d.z), 0.1f, (thigh + shin) * 0.9995f);
    const float toward = std::atan2(-d.z, -d.y);
    const float knee = kPi - std::acos(std::clamp((thigh * thigh + shin * shin - reach * reach) / (2 * thigh * shin), -1.f, 1.f));
    const float spread = std::acos(std::clamp((thigh * thigh + reach * reach - shin * shin) / (2 * thigh * reach), -1.f, 1.f));
    const float hip = glm::degrees(toward - spread), bend = glm::degrees(knee);
    Set(pose, side + "UpperLeg", {hip, 0, 0});
    Set(pose, side + "LowerLeg", {bend, 0, 0});
    Set(pose, side + "Foot", {target.pitch - hipsAngles.x - hip - bend, 0, 0});
  }
}

// Solves an arm so the wrist reaches `target` (character space) with the elbow toward `pole`; the upper arm is
// turned so the elbow bends about its own hinge.
void Reach(ClipPose& pose, const std::string& side, const glm::vec3& target, const glm::vec3& pole) {
  const Skeleton& k = Rig();
  const int upper = k.Find(side + "UpperArm");
  const glm::mat4 parent = WorldMatrix(pose, k.bones[size_t(upper)].parent);
  const glm::mat4 toParent = glm::inverse(parent);
  const glm::vec3 s = k.bones[size_t(upper)].offset;
  const glm::vec3 t = glm::vec3(toParent * glm::vec4(target, 1));
  glm::vec3 hint = glm::mat3(toParent) * pole;
  const float l1 = glm::length(k.Offset(side + "LowerArm")), l2 = glm::length(k.Offset(side + "Hand"));
  const glm::vec3 d = t - s;
  const float reach = std::clamp(glm::length(d), std::abs(l1 - l2) + 0.01f, (l1 + l2) * 0.999f);
  const glm::vec3 axis = glm::length(d) > 1e-5f ? glm::normalize(d) : glm::vec3(0, -1, 0);
  const float along = (l1 * l1 - l2 * l2 + reach * reach) / (2 * reach);
  const float radius = std::sqrt(std::max(l1 * l1 - along * along, 0.f));
  hint -= glm::dot(hint, axis) * axis;
  if (glm::length(hint) < 1e-4f) hint = glm::abs(axis.y) < 0.9f ? glm::cross(axis, glm::vec3(0, 1, 0)) : glm::vec3(1, 0, 0);
  hint = glm::normalize(hint);
  const glm::vec3 elbow = s + axis * along + hint * radius, wrist = s + axis * reach;
  const glm::vec3 u = glm::normalize(elbow - s), f = glm::normalize(wrist - elbow);
  glm::vec3 z = f - glm::dot(f, u) * u;
  z = glm::length(z) > 1e-4f ? glm::normalize(z) : hint;
  const glm::vec3 y = -u, x = glm::cross(y, z);
  const glm::quat upperRotation = glm::quat_cast(glm::mat3(x, y, z));
  const glm::vec3 fl = glm::inverse(upperRotation) * f;
  Set(pose, side + "UpperArm", Degrees(upperRotation));
  Set(pose, side + "LowerArm", {glm::degrees(std::atan2(-fl.z, -fl.y)), 0, 0});
}

// Turns a hand so that its +Z (where a held item points) lies along `along`, the fingers as close to the forearm's
// line as that allows.
void PointHand(ClipPose& pose, const std::string& side, const glm::vec3& along) {
  const glm::mat3 forearm(WorldMatrix(pose, side + "LowerArm"));
  const glm::vec3 z = glm::normalize(along);
  glm::vec3 y = forearm * glm::vec3(0, 1, 0);
  y -= glm::dot(y, z) * z;
  if (glm::length(y) < 1e-4f) y = forearm * glm::vec3(0, 0, -1);
  y = glm::normalize(y);
  const glm::vec3 x = glm::cross(y, z);
  const glm::quat local = glm::inverse(glm::quat_cast(forearm)) * glm::quat_cast(glm::mat3(x, y, z));
  Set(pose, side + "Hand", Degrees(local));
}

// A full-body frame: the hips and feet, the torso's turns, and optionally where each hand goes.
struct Body {
  float drop = -0.02f;  // hips height from rest
  glm::vec3 hips{0};
  glm::vec3 spine{0}, chest{0}, neck{0}, head{0};
  FootTarget left{{-0.09f, 0.075f, 0.02f}, 0}, right{{0.09f, 0.075f, -0.02f}, 0};
};

ClipPose Compose(const Body& b) {
  ClipPose pose;
  PlaceLegs(pose, b.drop, b.hips, b.left, b.right);
  Set(pose, "Spine", b.spine);
  Set(pose, "Chest", b.chest);
  Set(pose, "Neck", b.neck);
  Set(pose, "Head", b.head);
  return pose;
}

// A hand's goal: the wrist's point, the elbow's hint and the held item's direction (zero leaves the hand alone).
struct Grip {
  glm::vec3 wrist{0};
  glm::vec3 pole{0};
  glm::vec3 item{0};
};

void Hand(ClipPose& pose, const std::string& side, const Grip& g) {
  Reach(pose, side, g.wrist, g.pole);
  if (glm::length(g.item) > 0) PointHand(pose, side, g.item);
}

// Arms hanging relaxed at the sides (Euler angles), for a hand no solve places.
void RelaxedArm(ClipPose& pose, const std::string& side, float forward = 0, float elbow = 14) {
  const float s = side == "Left" ? -1.f : 1.f;
  Set(pose, side + "UpperArm", {-forward, 0, s * 8});
  Set(pose, side + "LowerArm", {-elbow, s * 6, 0});
  Set(pose, side + "Hand", {-8, s * 6, s * 4});
}

// A left-foot-forward stance, feet apart, knees soft.
Body Guard(float drop = -0.06f) {
  Body b;
  b.drop = drop;
  b.left = {{-0.1f, 0.075f, 0.2f}, 0};
  b.right = {{0.1f, 0.075f, -0.16f}, 0};
  b.hips = {4, 10, 0};
  b.spine = {4, -4, 0};
  b.chest = {2, -4, 0};
  b.head = {-4, -2, 0};
  return b;
}

// The body rotated about the vertical by `yaw` degrees (a point or direction in her space turned with her).
glm::vec3 Turned(float yaw, const glm::vec3& v) { return glm::vec3(glm::mat4_cast(EulerToQuat({0, yaw, 0})) * glm::vec4(v, 0)); }

// ---------------------------------------------------------------------------------------------------------------
// Locomotion: solved gait cycles
// ---------------------------------------------------------------------------------------------------------------

// A smooth bump of height 1 at `centre` on the unit circle of phases, `width` wide.
float Bump(float phase, float centre, float width) {
  const float d = std::fmod(phase - centre + 1.5f, 1.f) - 0.5f;
  return std::exp(-(d / width) * (d / width));
}

float Fract(float x) { return x - std::floor(x); }

struct Gait {
  float speed;     // m/s the planted foot moves back
  float cycle;     // seconds of two steps
  float duty;      // share of the cycle a foot is planted
  float contact;   // where the planted stretch is centred (metres forward of the hips)
  float lift;      // how high the ankle rises in the swing
  float liftPeak;  // the share of the swing at which it is highest
  float heel;      // toes-up degrees at the strike
  float toe;       // heel-up degrees at the push-off
  float rest;      // hips height at mid-stance
  float flight;    // hips rise between stances
  float pitch;     // forward lean of the pelvis
  float lean;      // forward lean of spine and chest
  float yaw;       // pelvis turn with the stride
  float armSwing;  // shoulder swing, degrees each way
  float elbow;     // elbow bend
  float pump;      // extra elbow bend as the arm comes forward
};

constexpr float kSole = 0.075f;  // ankle height over a flat sole
constexpr float kHeel = 0.065f;  // heel behind the ankle
constexpr float kToe = 0.15f;    // ball of the foot ahead of the ankle

// A planted foot, `u` of the way through its stance: the ground point under the ankle moves back at the gait's
// speed; early it rolls over the heel, late over the toes.
FootTarget Planted(const Gait& g, float u, float x) {
  const float length = g.speed * g.cycle * g.duty;
  const float ground = g.contact + length * 0.5f - u * length;
  float pitch = 0, pivotZ = 0;
  if (u < 0.2f && g.heel > 0) {
    pitch = -g.heel * (1 - u / 0.2f) * (1 - u / 0.2f);
    pivotZ = -kHeel;
  } else if (u > 0.62f) {
    const float w = (u - 0.62f) / 0.38f;
    pitch = g.toe * w * w;
    pivotZ = kToe;
  }
  // The ankle swung about the pivot on the ground by the pitch.
  const float r = glm::radians(pitch);
  const float y = kSole, z = -pivotZ;
  return {{x, y * std::cos(r) - z * std::sin(r), ground + pivotZ + y * std::sin(r) + z * std::cos(r)}, pitch};
}

// A foot at its own phase (0: the strike) and how free it is (0 planted, up to 1 mid-swing).
FootTarget FootAt(const Gait& g, float q, float x, float& freedom) {
  q = Fract(q);
  if (q < g.duty) {
    freedom = 0;
    return Planted(g, q / g.duty, x);
  }
  const float s = (q - g.duty) / (1 - g.duty);
  const FootTarget off = Planted(g, 1, x), on = Planted(g, 0, x);
  const float carry = glm::smoothstep(0.f, 1.f, s);
  const float rise = std::sin(kPi * std::pow(s, std::log(0.5f) / std::log(g.liftPeak)));
  freedom = std::sin(kPi * s);
  FootTarget t;
  t.ankle = {x, glm::mix(off.ankle.y, on.ankle.y, s) + g.lift * rise, glm::mix(off.ankle.z, on.ankle.z, carry)};
  t.pitch = glm::mix(off.pitch, on.pitch, s) + 10 * std::sin(kPi * s) * (g.toe > 30 ? 1.f : -0.3f);
  return t;
}

// The highest hips height at which a leg still reaches its ankle target, with the pelvis pitched.
float ReachableHips(const FootTarget& t, float pitch) {
  const Skeleton& k = Rig();
  const float leg = (glm::length(k.Offset("LeftLowerLeg")) + glm::length(k.Offset("LeftFoot"))) * 0.985f;
  const glm::vec3 joint = glm::vec3(glm::mat4_cast(EulerToQuat({pitch, 0, 0})) * glm::vec4(k.Offset("LeftUpperLeg"), 0));
  const float dz = t.ankle.z - joint.z;
  return t.ankle.y - k.Offset("Hips").y - joint.y + std::sqrt(std::max(leg * leg - dz * dz, 0.f));
}

ClipPose GaitPose(const Gait& g, float p) {
  const float hipX = Rig().Offset("RightUpperLeg").x;
  float freeLeft = 0, freeRight = 0;
  const FootTarget left = FootAt(g, p, -hipX, freeLeft), right = FootAt(g, p + 0.5f, hipX, freeRight);
  const float stride = std::cos(kTau * p);  // 1 with the left leg in front
  const float half = Fract(2 * p);
  float height = g.rest;
  if (g.duty < 0.5f) height += g.flight * Bump(half, (2 * g.duty + 1) * 0.5f, (1 - 2 * g.duty) * 0.45f);
  height = std::min({height, ReachableHips(left, g.pitch) + 0.3f * freeLeft, ReachableHips(right, g.pitch) + 0.3f * freeRight});

  ClipPose pose;
  PlaceLegs(pose, height, {g.pitch, g.yaw * stride, 2.5f * std::sin(kTau * p)}, left, right);
  Set(pose, "Spine", {g.lean * 0.6f, -0.5f * g.yaw * stride, -1.2f * std::sin(kTau * p)});
  Set(pose, "Chest", {g.lean * 0.4f, -1.1f * g.yaw * stride, 0});
  Set(pose, "Neck", {-g.lean * 0.4f, 0.6f * g.yaw * stride, 0});
  Set(pose, "Head", {-g.pitch - g.lean * 0.5f + 1.5f * std::cos(2 * kTau * p), 0.4f * g.yaw * stride, 0});
  for (const char* side : {"Left", "Right"}) {
    const float s = side[0] == 'L' ? -1.f : 1.f;
    const float swing = (side[0] == 'L' ? 1.f : -1.f) * stride;  // -1 forward
    const float forward = 0.5f - 0.5f * swing;
    Set(pose, std::string(side) + "UpperArm", {g.armSwing * swing + 4, 0, s * 9});
    Set(pose, std::string(side) + "LowerArm", {-(g.elbow + g.pump * forward), s * 8, 0});
    Set(pose, std::string(side) + "Hand", {-8, s * 6, s * 4});
  }
  return pose;
}

std::shared_ptr<AnimationClip> Cycle(const char* name, const Gait& g) {
  return ClipBuilder(name, g.cycle, ClipWrap::Loop, &Rig())
      .Sample(48, [g](float p) { return GaitPose(g, p); })
      .Event(0.01 * g.cycle, "PlayFootSound")
      .Event(0.51 * g.cycle, "PlayFootSound")
      .Build();
}

// speed, cycle, duty, contact, lift, peak, heel, toe, rest, flight, pitch, lean, yaw, arms, elbow, pump
constexpr Gait kWalk{kSurvivorWalkSpeed, 0.88f, 0.58f, -0.04f, 0.1f, 0.35f, 14, 22, -0.03f, 0, 3, 3, 5, 18, 14, 14};
constexpr Gait kRun{kSurvivorRunSpeed, 0.66f, 0.34f, -0.06f, 0.24f, 0.42f, 8, 30, -0.07f, 0.04f, 8, 6, 8, 34, 70, 24};
constexpr Gait kSprint{kSurvivorSprintSpeed, 0.58f, 0.26f, -0.05f, 0.34f, 0.45f, 0, 34, -0.08f, 0.05f, 12, 9, 9, 50, 85, 20};

std::shared_ptr<AnimationClip> Idle() {
  return ClipBuilder("SurvivorIdle", 4.0f, ClipWrap::Loop, &Rig())
      .Sample(40,
              [](float p) {
                const float breath = std::sin(kTau * p * 2), sway = std::sin(kTau * p);
                const float hipX = Rig().Offset("RightUpperLeg").x;
                ClipPose pose;
                PlaceLegs(pose, -0.025f - 0.004f * (0.5f + 0.5f * breath), {1, 3 * sway, 1.8f * sway},
                          {{-hipX - 0.01f, kSole, 0.05f}, 0}, {{hipX + 0.01f, kSole, -0.04f}, 0});
                Set(pose, "Spine", {1 + 0.7f * breath, -1.5f * sway, -1.2f * sway});
                Set(pose, "Chest", {-1.2f * breath, -1.5f * sway, -0.6f * sway});
                Set(pose, "LeftShoulder", {0, 0, -1.2f * breath});
                Set(pose, "RightShoulder", {0, 0, 1.2f * breath});
                Set(pose, "Neck", {-1, 0, 0});
                Set(pose, "Head", {1.5f * std::sin(kTau * p * 3 + 1) - 2, 9 * std::sin(kTau * p + 0.6f), 1.5f * sway});
                RelaxedArm(pose, "Left", -1.5f * breath, 14 + 2 * breath);
                RelaxedArm(pose, "Right", -1.5f * breath, 14 + 2 * breath);
                return pose;
              })
      .Build();
}

// ---------------------------------------------------------------------------------------------------------------
// Jump
// ---------------------------------------------------------------------------------------------------------------

ClipPose JumpPose(float drop, float tuck, float armsUp, float lean) {
  Body b;
  b.drop = drop;
  b.hips = {lean, 0, 0};
  b.spine = {lean * 0.6f, 0, 0};
  b.chest = {lean * 0.3f, 0, 0};
  b.head = {-lean, 0, 0};
  const float hipX = Rig().Offset("RightUpperLeg").x;
  // Airborne, the feet come up under her (`tuck` metres), the left a little ahead.
  b.left = {{-hipX, kSole + tuck, 0.06f + tuck * 0.5f}, -tuck * 40};
  b.right = {{hipX, kSole + tuck * 0.6f, -0.08f}, tuck * 60};
  ClipPose pose = Compose(b);
  for (const char* side : {"Left", "Right"}) {
    const float s = side[0] == 'L' ? -1.f : 1.f;
    Set(pose, std::string(side) + "UpperArm", {-armsUp, 0, s * (12 + armsUp * 0.2f)});
    Set(pose, std::string(side) + "LowerArm", {-20 - armsUp * 0.3f, s * 6, 0});
    Set(pose, std::string(side) + "Hand", {-8, s * 6, s * 4});
  }
  return pose;
}

std::shared_ptr<AnimationClip> JumpStart() {
  return ClipBuilder("SurvivorJumpStart", 0.3f, ClipWrap::Hold, &Rig())
      .Key(0.0f, JumpPose(-0.03f, 0, 0, 2))
      .Key(0.14f, JumpPose(-0.16f, 0, -25, 18))  // crouch, arms back
      .Key(0.3f, JumpPose(0.02f, 0.05f, 70, 2))   // extend, arms up
      .Build();
}

std::shared_ptr<AnimationClip> Airborne() {
  return ClipBuilder("SurvivorAirborne", 0.9f, ClipWrap::Loop, &Rig())
      .Key(0.0f, JumpPose(0.02f, 0.2f, 55, 4))
      .Key(0.45f, JumpPose(0.02f, 0.26f, 45, 7))
      .Build();
}

std::shared_ptr<AnimationClip> Land() {
  return ClipBuilder("SurvivorLand", 0.4f, ClipWrap::Hold, &Rig())
      .Key(0.0f, JumpPose(-0.04f, 0.02f, 40, 6))
      .Key(0.12f, JumpPose(-0.2f, 0, 10, 22))  // absorb
      .Key(0.4f, JumpPose(-0.03f, 0, 0, 2))
      .Build();
}

// ---------------------------------------------------------------------------------------------------------------
// Sword swings (right hand)
// ---------------------------------------------------------------------------------------------------------------

// A swing key: the body, the sword hand and the off hand.
struct SwingKey {
  float time;
  Body body;
  Grip sword;
  Grip off;
};

constexpr glm::vec3 kElbowDownOut{1, -1, -0.3f};

Grip OffHandGuard() { return {{-0.2f, 1.08f, 0.24f}, {-1, -1, -0.2f}, {0, 0, 0}}; }

ClipPose SwingPose(const SwingKey& key) {
  ClipPose pose = Compose(key.body);
  Hand(pose, "Right", key.sword);
  Hand(pose, "Left", key.off);
  return pose;
}

std::shared_ptr<AnimationClip> Swing(const char* name, float length, const std::vector<SwingKey>& keys, float whoosh,
                                     const char* sound, const char* end) {
  ClipBuilder b(name, length, ClipWrap::Hold, &Rig());
  for (const SwingKey& key : keys) b.Key(key.time, SwingPose(key));
  return b.Event(whoosh, sound).Event(length, end).Build();
}

// The ready pose every swing starts from and returns to: the sword forward and up in the right hand.
SwingKey Ready(float time) { return {time, Guard(), {{0.24f, 1.02f, 0.3f}, kElbowDownOut, {0.1f, 0.7f, 0.7f}}, OffHandGuard()}; }

Body Twisted(float yaw, float drop = -0.07f, float bend = 4) {
  Body b = Guard(drop);
  b.hips.y += yaw * 0.35f;
  b.spine.y += yaw * 0.3f;
  b.chest.y += yaw * 0.35f;
  b.head.y -= yaw * 0.4f;
  b.spine.x += bend;
  return b;
}

// A: a flat slash from her right to her left.
std::shared_ptr<AnimationClip> SwingA() {
  return Swing("SurvivorSwingA", 0.7f,
               {Ready(0),
                {0.2f, Twisted(40), {{0.5f, 1.34f, -0.02f}, {1, -0.4f, -0.6f}, {-0.2f, 0.6f, -0.8f}}, OffHandGuard()},
                {0.32f, Twisted(0, -0.1f, 8), {{0.14f, 1.26f, 0.58f}, {1, -1, 0}, {-0.3f, 0.05f, 1}}, {{-0.3f, 1.0f, 0.1f}, {-1, -1, -0.5f}, {0, 0, 0}}},
                {0.42f, Twisted(-45, -0.1f, 8), {{-0.48f, 1.16f, 0.32f}, {0.2f, -1, 0.4f}, {-0.8f, -0.1f, -0.5f}}, {{-0.3f, 0.98f, -0.1f}, {-1, -1, 0}, {0, 0, 0}}},
                {0.55f, Twisted(-35, -0.08f, 6), {{-0.38f, 1.02f, 0.22f}, {0.3f, -1, 0.3f}, {-0.5f, -0.4f, -0.6f}}, OffHandGuard()},
                Ready(0.7f)},
               0.28f, "PlaySwordSoundA", "OnEndMaleeA");
}

// B: a rising backhand from her left hip up to her right.
std::shared_ptr<AnimationClip> SwingB() {
  return Swing("SurvivorSwingB", 0.65f,
               {Ready(0),
                {0.16f, Twisted(-40), {{-0.34f, 0.98f, 0.22f}, {0.4f, -1, 0.6f}, {-0.6f, -0.5f, -0.5f}}, {{-0.34f, 1.04f, -0.05f}, {-1, -1, 0}, {0, 0, 0}}},
                {0.3f, Twisted(0, -0.09f, 6), {{0.16f, 1.36f, 0.56f}, {1, -1, 0}, {0.6f, 0.45f, 0.7f}}, OffHandGuard()},
                {0.4f, Twisted(40, -0.07f, 2), {{0.5f, 1.52f, 0.12f}, {1, -0.5f, -0.5f}, {0.7f, 0.6f, -0.3f}}, OffHandGuard()},
                {0.52f, Twisted(25), {{0.42f, 1.34f, 0.12f}, {1, -1, -0.3f}, {0.3f, 0.8f, -0.2f}}, OffHandGuard()},
                Ready(0.65f)},
               0.24f, "PlaySwordSoundB", "OnEndMaleeB");
}

// C: an overhead chop straight down in front of her.
std::shared_ptr<AnimationClip> SwingC() {
  Body up = Twisted(10, -0.04f, -10);
  up.chest.x -= 6;
  Body down = Twisted(-5, -0.16f, 18);
  down.chest.x += 10;
  down.left.ankle.z = 0.3f;
  Body low = down;
  low.drop = -0.17f;
  return Swing("SurvivorSwingC", 0.8f,
               {Ready(0),
                {0.24f, up, {{0.16f, 1.86f, -0.06f}, {1, 0.2f, 0}, {0, 0.3f, -1}}, {{-0.14f, 1.8f, -0.02f}, {-1, 0.2f, 0}, {0, 0, 0}}},
                {0.4f, down, {{0.06f, 1.08f, 0.62f}, {1, -0.5f, -0.3f}, {0, -0.5f, 1}}, {{-0.24f, 0.98f, 0.2f}, {-1, -1, 0}, {0, 0, 0}}},
                {0.52f, low, {{0.06f, 0.86f, 0.52f}, {1, -0.6f, -0.3f}, {0, -0.8f, 0.6f}}, {{-0.26f, 0.96f, 0.15f}, {-1, -1, 0}, {0, 0, 0}}},
                Ready(0.8f)},
               0.34f, "PlaySwordSoundC", "OnEndMaleeC");
}

// D: a lunging thrust.
std::shared_ptr<AnimationClip> SwingD() {
  Body lunge = Twisted(-15, -0.14f, 10);
  lunge.left.ankle.z = 0.42f;
  lunge.right.ankle.z = -0.3f;
  return Swing("SurvivorSwingD", 0.6f,
               {Ready(0),
                {0.18f, Twisted(28, -0.08f, 0), {{0.26f, 1.04f, -0.14f}, {1, -0.3f, -1}, {0, 0.05f, 1}}, {{-0.1f, 1.2f, 0.3f}, {-1, -1, 0}, {0, 0, 0}}},
                {0.32f, lunge, {{0.08f, 1.24f, 0.78f}, {1, -1, 0}, {0, 0, 1}}, {{-0.3f, 1.0f, -0.15f}, {-1, -1, 0}, {0, 0, 0}}},
                {0.42f, lunge, {{0.08f, 1.22f, 0.74f}, {1, -1, 0}, {0, -0.05f, 1}}, {{-0.3f, 1.0f, -0.12f}, {-1, -1, 0}, {0, 0, 0}}},
                Ready(0.6f)},
               0.27f, "PlaySwordSoundD", "OnEndMaleeD");
}

// E: a spinning finisher: a wind-up, a full turn to her left with the blade held out wide, a cut to the front.
std::shared_ptr<AnimationClip> SwingE() {
  constexpr float kLength = 0.9f;
  auto spin = [](float t) {  // degrees turned (positive: to her right)
    if (t < 0.2f) return 30 * glm::smoothstep(0.f, 0.2f, t);
    if (t < 0.62f) return 30 - 390 * glm::smoothstep(0.2f, 0.62f, t);
    return -360.f;  // a full turn: facing forward again
  };
  ClipBuilder b("SurvivorSwingE", kLength, ClipWrap::Hold, &Rig());
  for (int i = 0; i <= 36; ++i) {
    const float t = kLength * float(i) / 36;
    const float yaw = spin(t);
    const float wide = glm::smoothstep(0.12f, 0.26f, t) * (1 - glm::smoothstep(0.56f, 0.7f, t));
    const float settle = glm::smoothstep(0.66f, 0.9f, t);
    Body body = Guard(-0.08f - 0.04f * wide);
    body.hips.y = yaw;  // the feet turn with her
    body.left.ankle = Turned(yaw, {-0.1f, 0, 0.2f * (1 - wide) + 0.05f * wide}) + glm::vec3(0, kSole, 0);
    body.right.ankle = Turned(yaw, {0.1f, 0, -0.16f * (1 - wide) - 0.05f * wide}) + glm::vec3(0, kSole, 0);
    body.spine.x = 4 + 6 * wide;
    body.chest.y = -10 * wide;
    // Held out to her right at full stretch through the turn, then a cut across the front, then the guard.
    const glm::vec3 out = Turned(yaw, {0.58f, 1.24f, 0.12f});
    const glm::vec3 cut = Turned(yaw, {-0.3f, 1.12f, 0.46f});
    const glm::vec3 ready = {0.24f, 1.02f, 0.3f};
    const float cutting = glm::smoothstep(0.56f, 0.66f, t);
    glm::vec3 wrist = glm::mix(glm::mix(ready, out, wide), cut, cutting * (1 - settle));
    wrist = glm::mix(wrist, ready, settle);
    const glm::vec3 item = glm::normalize(glm::mix(glm::mix(glm::vec3(0.1f, 0.7f, 0.7f), Turned(yaw, {1, 0.05f, 0.35f}), wide),
                                                   glm::vec3(0.1f, 0.7f, 0.7f), settle) + glm::vec3(0, 0.01f, 0));
    ClipPose pose = Compose(body);
    Hand(pose, "Right", {wrist, Turned(yaw, {1, -1, -0.3f}), item});
    Hand(pose, "Left", {Turned(yaw, {-0.24f, 1.1f, 0.15f}), Turned(yaw, {-1, -1, 0}), {0, 0, 0}});
    b.Key(t, pose);
  }
  return b.Event(0.4, "PlaySwordSoundE").Event(kLength, "OnEndMaleeE").Build();
}

// ---------------------------------------------------------------------------------------------------------------
// Tools, pick-up, death, reaction, carrying
// ---------------------------------------------------------------------------------------------------------------

// Both hands on a handle: the right hand at `top`, the left one a hand's width further toward the end.
ClipPose TwoHanded(const Body& body, const glm::vec3& top, const glm::vec3& head) {
  ClipPose pose = Compose(body);
  const glm::vec3 handle = glm::normalize(head);
  Hand(pose, "Right", {top, {1, -0.6f, -0.4f}, handle});
  Hand(pose, "Left", {top - handle * 0.14f, {-1, -0.6f, -0.4f}, handle});
  return pose;
}

std::shared_ptr<AnimationClip> Axe() {
  Body wind = Twisted(45, -0.05f, -4);
  Body hit = Twisted(-10, -0.12f, 16);
  return ClipBuilder("SurvivorAxe", 1.1f, ClipWrap::Hold, &Rig())
      .Key(0.0f, TwoHanded(Guard(), {0.14f, 1.04f, 0.32f}, {0.1f, 0.8f, 0.6f}))
      .Key(0.38f, TwoHanded(wind, {0.36f, 1.62f, -0.04f}, {-0.1f, 0.5f, -0.9f}))
      .Key(0.55f, TwoHanded(hit, {0.02f, 1.14f, 0.56f}, {-0.9f, -0.05f, 0.4f}))
      .Key(0.7f, TwoHanded(hit, {0.04f, 1.16f, 0.52f}, {-0.8f, 0.1f, 0.5f}))
      .Key(1.1f, TwoHanded(Guard(), {0.14f, 1.04f, 0.32f}, {0.1f, 0.8f, 0.6f}))
      .Event(0.55, "OnChop")
      .Build();
}

std::shared_ptr<AnimationClip> Pickaxe() {
  Body up = Guard(-0.04f);
  up.spine.x = -8;
  up.chest.x = -6;
  Body down = Guard(-0.18f);
  down.spine.x = 22;
  down.chest.x = 12;
  down.head.x = 8;
  return ClipBuilder("SurvivorPickaxe", 1.2f, ClipWrap::Hold, &Rig())
      .Key(0.0f, TwoHanded(Guard(), {0.12f, 1.02f, 0.32f}, {0, 0.8f, 0.6f}))
      .Key(0.42f, TwoHanded(up, {0.1f, 1.84f, -0.02f}, {0, 0.4f, -0.9f}))
      .Key(0.62f, TwoHanded(down, {0.04f, 0.9f, 0.56f}, {0, -0.9f, 0.4f}))
      .Key(0.78f, TwoHanded(down, {0.04f, 0.94f, 0.52f}, {0, -0.7f, 0.7f}))
      .Key(1.2f, TwoHanded(Guard(), {0.12f, 1.02f, 0.32f}, {0, 0.8f, 0.6f}))
      .Event(0.62, "OnPixAxe")
      .Build();
}

std::shared_ptr<AnimationClip> Pickup() {
  auto frame = [](float squat, float bend, const glm::vec3& wrist) {
    Body b;
    b.drop = -squat;
    b.hips = {bend * 0.5f, 0, 0};
    b.spine = {bend * 0.35f, 0, 0};
    b.chest = {bend * 0.25f, 0, 0};
    b.head = {-bend * 0.3f, 0, 0};
    b.left = {{-0.1f, kSole, 0.12f}, 0};
    b.right = {{0.1f, kSole, -0.08f}, 0};
    ClipPose pose = Compose(b);
    Hand(pose, "Right", {wrist, {1, 0, -0.5f}, {0, 0, 0}});
    RelaxedArm(pose, "Left", 20 * bend / 50, 30);
    return pose;
  };
  return ClipBuilder("SurvivorPickup", 1.3f, ClipWrap::Hold, &Rig())
      .Key(0.0f, frame(0.02f, 2, {0.24f, 0.86f, 0.08f}))
      .Key(0.5f, frame(0.36f, 50, {0.16f, 0.14f, 0.42f}))
      .Key(0.72f, frame(0.36f, 48, {0.15f, 0.16f, 0.4f}))
      .Key(1.1f, frame(0.04f, 6, {0.18f, 1.06f, 0.28f}))
      .Key(1.3f, frame(0.02f, 2, {0.2f, 1.0f, 0.22f}))
      .Event(1.3f, "OnFinishPickup")  // the clip's own float length, so it lands on the end exactly
      .Build();
}

std::shared_ptr<AnimationClip> Death() {
  auto frame = [](float drop, float back, float twist, float knees, float arms) {
    Body b;
    b.drop = drop;
    b.hips = {-back, twist, 0};
    b.spine = {-back * 0.1f, twist * 0.5f, 0};
    b.chest = {-back * 0.05f, 0, 0};
    b.neck = {back * 0.1f, twist * 0.4f, 0};
    b.head = {back * 0.1f, twist, 0};
    // Feet where the falling legs leave them: forward of the hips once she is down.
    const float lying = back / 90;
    b.left = {{-0.1f, kSole + 0.05f * lying, 0.05f + 0.78f * lying - knees}, 0};
    b.right = {{0.12f, kSole + 0.02f * lying, 0.0f + 0.74f * lying - knees * 0.4f}, -60 * lying};
    ClipPose pose = Compose(b);
    Set(pose, "LeftUpperArm", {-arms * 0.3f, 0, -arms});
    Set(pose, "RightUpperArm", {-arms * 0.2f, 0, arms * 1.1f});
    Set(pose, "LeftLowerArm", {-20, 0, 0});
    Set(pose, "RightLowerArm", {-35, 0, 0});
    return pose;
  };
  return ClipBuilder("SurvivorDie", 1.6f, ClipWrap::Hold, &Rig())
      .Key(0.0f, frame(-0.02f, 0, 0, 0, 8))
      .Key(0.25f, frame(-0.05f, 12, 8, 0.05f, 30))   // struck: staggers back
      .Key(0.65f, frame(-0.42f, 25, 15, 0.2f, 25))   // knees give
      .Key(1.0f, frame(-0.74f, 80, 20, 0.12f, 55))   // falls back
      .Key(1.2f, frame(-0.8f, 92, 22, 0.06f, 65))    // bounce
      .Key(1.6f, frame(-0.79f, 90, 24, 0.08f, 62))   // still
      .Build();
}

// The upper-body bones a masked layer moves.
const std::vector<std::string>& UpperBodyBones() {
  static const std::vector<std::string> bones = {"Spine",         "Chest",        "Neck",          "Head",
                                                 "LeftShoulder",  "LeftUpperArm", "LeftLowerArm",  "LeftHand",
                                                 "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand"};
  return bones;
}

std::shared_ptr<AnimationClip> React() {
  auto frame = [](float flinch) {
    Body b;
    b.spine = {-6 * flinch, 4 * flinch, 0};
    b.chest = {-10 * flinch, 6 * flinch, 0};
    b.neck = {-6 * flinch, 0, 0};
    b.head = {-12 * flinch, -8 * flinch, 4 * flinch};
    ClipPose pose = Compose(b);
    RelaxedArm(pose, "Left", 25 * flinch, 14 + 40 * flinch);
    RelaxedArm(pose, "Right", 20 * flinch, 14 + 30 * flinch);
    KeepOnly(pose, UpperBodyBones());
    return pose;
  };
  return ClipBuilder("SurvivorReact", 0.45f, ClipWrap::Hold, &Rig())
      .Key(0.0f, frame(0))
      .Key(0.08f, frame(1))
      .Key(0.2f, frame(0.8f))
      .Key(0.45f, frame(0))
      .Build();
}

std::shared_ptr<AnimationClip> Hold() {
  return ClipBuilder("SurvivorHold", 2.0f, ClipWrap::Loop, &Rig())
      .Sample(8,
              [](float p) {
                const float breath = std::sin(kTau * p);
                Body b;
                b.spine = {-4, 0, 0};
                b.chest = {-3 + breath, 0, 0};
                b.head = {4, 0, 0};
                ClipPose pose = Compose(b);
                const float y = 1.06f + 0.005f * breath;
                Hand(pose, "Left", {{-0.16f, y, 0.34f}, {-1, -1, -0.2f}, {0.2f, 0, 1}});
                Hand(pose, "Right", {{0.16f, y, 0.34f}, {1, -1, -0.2f}, {-0.2f, 0, 1}});
                KeepOnly(pose, UpperBodyBones());
                return pose;
              })
      .Build();
}

// ---------------------------------------------------------------------------------------------------------------
// The bow (an upper-body layer): the bow in the left hand out toward +Z, the string hand drawing to the chin
// ---------------------------------------------------------------------------------------------------------------

// How far into the aim stance (0: arms down, torso square; 1: turned side-on with the bow up) and where the
// string hand is.
ClipPose BowPose(float stance, const glm::vec3& stringHand, const glm::vec3& stringPole, float bowLift = 0) {
  Body b;
  b.spine = {2, 18 * stance, 0};
  b.chest = {-2 * stance, 22 * stance, 0};
  b.neck = {0, -16 * stance, 0};
  b.head = {4 * stance, -24 * stance, -3 * stance};
  ClipPose pose = Compose(b);
  const glm::vec3 down{-0.22f, 0.92f, 0.12f}, out{-0.08f, 1.4f + bowLift, 0.62f};
  Hand(pose, "Left", {glm::mix(down, out, stance), {-1, -0.4f * stance - (1 - stance), -0.2f}, {0.1f * stance, 1, 0.35f - 0.3f * stance}});
  Hand(pose, "Right", {stringHand, stringPole, {0, 0, 0}});
  Set(pose, "RightHand", {-10, 0, 8});
  KeepOnly(pose, UpperBodyBones());
  return pose;
}

constexpr glm::vec3 kRestHand{0.22f, 0.92f, 0.05f}, kRestPole{1, -1, -0.2f};
constexpr glm::vec3 kQuiver{0.14f, 1.6f, -0.2f}, kQuiverPole{1, 0.4f, 0.2f};
constexpr glm::vec3 kNock{-0.04f, 1.38f, 0.36f}, kNockPole{0.8f, -0.6f, -0.4f};
constexpr glm::vec3 kChin{0.03f, 1.47f, 0.07f}, kChinPole{0.7f, 0.35f, -0.7f};
constexpr glm::vec3 kLetGo{0.22f, 1.5f, -0.12f}, kLetGoPole{0.8f, 0.3f, -0.6f};

std::shared_ptr<AnimationClip> DrawArrow() {
  return ClipBuilder("SurvivorBowDrawArrow", 0.8f, ClipWrap::Hold, &Rig())
      .Key(0.0f, BowPose(0, kRestHand, kRestPole))
      .Key(0.3f, BowPose(0.7f, kQuiver, kQuiverPole))
      .Key(0.4f, BowPose(0.85f, kQuiver + glm::vec3(0, 0.04f, 0), kQuiverPole))
      .Key(0.65f, BowPose(1, kNock + glm::vec3(0.04f, 0.02f, -0.06f), kNockPole))
      .Key(0.8f, BowPose(1, kNock, kNockPole))
      .Event(0.0, "EnableAim")
      .Event(0.4, "EnableArrow")
      .Build();
}

std::shared_ptr<AnimationClip> AimIdle() {
  return ClipBuilder("SurvivorBowAim", 2.0f, ClipWrap::Loop, &Rig())
      .Key(0.0f, BowPose(1, kNock, kNockPole))
      .Key(1.0f, BowPose(1, kNock + glm::vec3(0, 0.008f, 0), kNockPole, 0.008f))
      .Build();
}

std::shared_ptr<AnimationClip> Pull() {
  return ClipBuilder("SurvivorBowPull", 0.7f, ClipWrap::Hold, &Rig())
      .Key(0.0f, BowPose(1, kNock, kNockPole))
      .Key(0.12f, BowPose(1, kNock + glm::vec3(0.01f, 0.01f, 0.02f), kNockPole))  // fingers on the string
      .Key(0.7f, BowPose(1, kChin, kChinPole, 0.02f))
      .Event(0.0, "PlayPullSound")
      .Event(0.12, "Pull")
      .Event(0.7f, "OnPullString")
      .Build();
}

std::shared_ptr<AnimationClip> FullDraw() {
  return ClipBuilder("SurvivorBowFullDraw", 1.2f, ClipWrap::Loop, &Rig())
      .Key(0.0f, BowPose(1, kChin, kChinPole, 0.02f))
      .Key(0.3f, BowPose(1, kChin + glm::vec3(0.003f, -0.002f, -0.004f), kChinPole, 0.017f))
      .Key(0.6f, BowPose(1, kChin + glm::vec3(-0.002f, 0.002f, 0.002f), kChinPole, 0.022f))
      .Key(0.9f, BowPose(1, kChin + glm::vec3(0.002f, 0.001f, -0.003f), kChinPole, 0.019f))
      .Build();
}

std::shared_ptr<AnimationClip> Release() {
  return ClipBuilder("SurvivorBowRelease", 0.45f, ClipWrap::Hold, &Rig())
      .Key(0.0f, BowPose(1, kChin, kChinPole, 0.02f))
      .Key(0.1f, BowPose(1, kLetGo, kLetGoPole, 0.05f))  // the string hand flies back, the bow kicks
      .Key(0.45f, BowPose(1, kLetGo + glm::vec3(-0.02f, -0.04f, 0.04f), kLetGoPole, 0))
      .Event(0.03, "Release")
      .Build();
}

std::shared_ptr<AnimationClip> Nock() {
  return ClipBuilder("SurvivorBowNock", 0.6f, ClipWrap::Hold, &Rig())
      .Key(0.0f, BowPose(1, kLetGo + glm::vec3(-0.02f, -0.04f, 0.04f), kLetGoPole))
      .Key(0.22f, BowPose(0.92f, kQuiver + glm::vec3(0, 0.04f, 0), kQuiverPole))
      .Key(0.45f, BowPose(1, kNock + glm::vec3(0.04f, 0.02f, -0.06f), kNockPole))
      .Key(0.6f, BowPose(1, kNock, kNockPole))
      .Event(0.22, "EnableArrow")
      .Build();
}

std::shared_ptr<AnimationClip> LowerBow() {
  return ClipBuilder("SurvivorBowLower", 0.45f, ClipWrap::Hold, &Rig())
      .Key(0.0f, BowPose(1, kNock, kNockPole))
      .Key(0.45f, BowPose(0, kRestHand, kRestPole))
      .Event(0.0, "DisableAim")
      .Build();
}

// ---------------------------------------------------------------------------------------------------------------
// Assets and controllers
// ---------------------------------------------------------------------------------------------------------------

const std::vector<std::function<std::shared_ptr<AnimationClip>()>>& Makers() {
  static const std::vector<std::function<std::shared_ptr<AnimationClip>()>> makers = {
      Idle, [] { return Cycle("SurvivorWalk", kWalk); }, [] { return Cycle("SurvivorRun", kRun); },
      [] { return Cycle("SurvivorSprint", kSprint); }, JumpStart, Airborne, Land, SwingA, SwingB, SwingC, SwingD,
      SwingE, Axe, Pickaxe, Pickup, Death, React, Hold, DrawArrow, AimIdle, Pull, FullDraw, Release, Nock, LowerBow};
  return makers;
}

std::shared_ptr<AnimationClip> Clip(const std::string& name) {
  if (auto clip = AssetRegistry::Find<AnimationClip>(name)) return clip;
  for (const auto& make : Makers()) {
    std::shared_ptr<AnimationClip> clip = make();
    if (!AssetRegistry::Find<AnimationClip>(clip->name)) AssetRegistry::Add(clip);
  }
  return AssetRegistry::Find<AnimationClip>(name);
}

using Mode = AnimatorCondition::Mode;

AnimatorCondition If(const char* p) { return {p, Mode::If, 0}; }
AnimatorCondition IfNot(const char* p) { return {p, Mode::IfNot, 0}; }

void DeclareParameters(AnimatorController& c) {
  c.AddParameter("forward", ParameterType::Float);
  c.AddParameter("sprint", ParameterType::Bool);
  c.AddParameter("grounded", ParameterType::Bool, 1);
  c.AddParameter("jump", ParameterType::Trigger);
  c.AddParameter("aim", ParameterType::Bool);
  c.AddParameter("pullString", ParameterType::Bool);
  c.AddParameter("fire", ParameterType::Trigger);
  c.AddParameter("pickaxe", ParameterType::Trigger);
  c.AddParameter("axe", ParameterType::Trigger);
  c.AddParameter("StartMalee", ParameterType::Trigger);
  for (const char* b : {"isMaleeB", "isMaleeC", "isMaleeD", "isMaleeE"}) c.AddParameter(b, ParameterType::Bool);
  c.AddParameter("EndMalee", ParameterType::Trigger);
  c.AddParameter("react", ParameterType::Trigger);
  c.AddParameter("die", ParameterType::Bool);
  c.AddParameter("Pickup", ParameterType::Trigger);
  c.AddParameter("hold", ParameterType::Bool);
}

AnimatorState ClipState(const char* name, const char* clip, bool loop = false) {
  return {name, 1, loop, 1, {}, {Clip(clip), nullptr}};
}

// The full-body layer both controllers share: locomotion, the jump, the sword combo, tools, pick-up and death.
void AddBaseLayer(AnimatorController& c) {
  auto locomotion = std::make_shared<BlendTree>();
  locomotion->parameterX = "forward";
  locomotion->children = {{Clip("SurvivorIdle"), 0},
                          {Clip("SurvivorWalk"), kSurvivorWalkSpeed},
                          {Clip("SurvivorRun"), kSurvivorRunSpeed},
                          {Clip("SurvivorSprint"), kSurvivorSprintSpeed}};
  AnimatorLayer& base = c.AddLayer("Base");
  base.states.push_back({"Locomotion", 1, true, 1, {}, {nullptr, locomotion}});
  base.states.push_back(ClipState("JumpStart", "SurvivorJumpStart"));
  base.states.push_back(ClipState("Airborne", "SurvivorAirborne", true));
  base.states.push_back(ClipState("Land", "SurvivorLand"));
  const char* swings[] = {"SwingA", "SwingB", "SwingC", "SwingD", "SwingE"};
  const char* swingClips[] = {"SurvivorSwingA", "SurvivorSwingB", "SurvivorSwingC", "SurvivorSwingD", "SurvivorSwingE"};
  for (int i = 0; i < 5; ++i) base.states.push_back(ClipState(swings[i], swingClips[i]));
  base.states.push_back(ClipState("Axe", "SurvivorAxe"));
  base.states.push_back(ClipState("Pickaxe", "SurvivorPickaxe"));
  base.states.push_back(ClipState("Pickup", "SurvivorPickup"));
  base.states.push_back(ClipState("Die", "SurvivorDie"));
  base.defaultState = "Locomotion";

  auto& t = base.transitions;
  // Death wins over everything and lasts while "die" is set.
  t.push_back({"*", "Die", {If("die")}, std::nullopt, 0.15f});
  t.push_back({"Die", "Locomotion", {IfNot("die")}, std::nullopt, 0.4f});
  // A combo the game ends leaves its swing at once.
  for (const char* s : swings) t.push_back({s, "Locomotion", {If("EndMalee")}, std::nullopt, 0.15f});
  // A swing starts from locomotion; an end of combo left over from before is dropped with it.
  t.push_back({"Locomotion", "SwingA", {If("StartMalee"), If("EndMalee")}, std::nullopt, 0.08f});
  t.push_back({"Locomotion", "SwingA", {If("StartMalee")}, std::nullopt, 0.08f});
  // At the end of a swing (after its end hook has fired) the next follows when asked for, else she returns.
  const char* next[] = {"isMaleeB", "isMaleeC", "isMaleeD", "isMaleeE"};
  for (int i = 0; i < 4; ++i) t.push_back({swings[i], swings[i + 1], {If(next[i])}, 1.0, 0.06f});
  for (const char* s : swings) t.push_back({s, "Locomotion", {}, 1.0, 0.2f});
  // The jump: take-off, airborne while not grounded, landing; walking off an edge falls too.
  t.push_back({"Locomotion", "JumpStart", {If("jump")}, std::nullopt, 0.08f});
  t.push_back({"Locomotion", "Airborne", {IfNot("grounded")}, std::nullopt, 0.2f});
  t.push_back({"JumpStart", "Airborne", {}, 1.0, 0.1f});
  t.push_back({"Airborne", "Land", {If("grounded")}, std::nullopt, 0.06f});
  t.push_back({"Land", "Locomotion", {}, 1.0, 0.15f});
  // Tools and the pick-up play through and return.
  for (const auto& [trigger, state] : {std::pair{"axe", "Axe"}, {"pickaxe", "Pickaxe"}, {"Pickup", "Pickup"}}) {
    t.push_back({"Locomotion", state, {If(trigger)}, std::nullopt, 0.12f});
    t.push_back({state, "Locomotion", {}, 1.0, 0.2f});
  }
}

// The upper-body layer both controllers share: carrying the building kit and the hit reaction.
void AddUpperBodyLayer(AnimatorController& c) {
  AnimatorLayer& upper = c.AddLayer("UpperBody");
  upper.mask = UpperBodyBones();
  upper.states.push_back({"Empty", 1, true, 1, {}, {}});
  upper.states.push_back(ClipState("Hold", "SurvivorHold", true));
  upper.states.push_back(ClipState("React", "SurvivorReact"));
  auto& t = upper.transitions;
  t.push_back({"*", "React", {If("react"), IfNot("die")}, std::nullopt, 0.05f});
  t.push_back({"React", "Hold", {If("hold")}, 1.0, 0.15f});
  t.push_back({"React", "Empty", {}, 1.0, 0.2f});
  t.push_back({"Empty", "Hold", {If("hold"), IfNot("die")}, std::nullopt, 0.25f});
  t.push_back({"Hold", "Empty", {IfNot("hold")}, std::nullopt, 0.25f});
  t.push_back({"Hold", "Empty", {If("die")}, std::nullopt, 0.2f});
}

// The bow layer of the aim controller.
void AddBowLayer(AnimatorController& c) {
  AnimatorLayer& bow = c.AddLayer("Bow");
  bow.mask = UpperBodyBones();
  bow.states.push_back({"BowOff", 1, true, 1, {}, {}});
  bow.states.push_back(ClipState("DrawArrow", "SurvivorBowDrawArrow"));
  bow.states.push_back(ClipState("Aim", "SurvivorBowAim", true));
  bow.states.push_back(ClipState("Pull", "SurvivorBowPull"));
  bow.states.push_back(ClipState("FullDraw", "SurvivorBowFullDraw", true));
  bow.states.push_back(ClipState("Release", "SurvivorBowRelease"));
  bow.states.push_back(ClipState("Nock", "SurvivorBowNock"));
  bow.states.push_back(ClipState("LowerBow", "SurvivorBowLower"));
  auto& t = bow.transitions;
  t.push_back({"*", "BowOff", {If("die")}, std::nullopt, 0.2f});
  for (const char* s : {"DrawArrow", "Aim", "Pull", "FullDraw", "Release", "Nock"})
    t.push_back({s, "LowerBow", {IfNot("aim")}, std::nullopt, 0.12f});
  t.push_back({"BowOff", "DrawArrow", {If("aim"), IfNot("die")}, std::nullopt, 0.15f});
  t.push_back({"DrawArrow", "Aim", {}, 1.0, 0.1f});
  t.push_back({"Aim", "Pull", {If("pullString")}, std::nullopt, 0.08f});
  t.push_back({"Pull", "Release", {If("fire")}, std::nullopt, 0.03f});
  t.push_back({"Pull", "Aim", {IfNot("pullString")}, std::nullopt, 0.2f});
  t.push_back({"Pull", "FullDraw", {}, 1.0, 0.1f});
  t.push_back({"FullDraw", "Release", {If("fire")}, std::nullopt, 0.03f});
  t.push_back({"FullDraw", "Aim", {IfNot("pullString")}, std::nullopt, 0.25f});
  t.push_back({"Release", "Nock", {}, 1.0, 0.06f});
  t.push_back({"Nock", "Aim", {}, 1.0, 0.1f});
  t.push_back({"LowerBow", "BowOff", {}, 1.0, 0.15f});
}

std::shared_ptr<AnimatorController> Build(const char* name, bool aiming) {
  if (auto c = AssetRegistry::Find<AnimatorController>(name)) return c;
  auto c = std::make_shared<AnimatorController>();
  c->name = name;
  DeclareParameters(*c);
  AddBaseLayer(*c);
  AddUpperBodyLayer(*c);
  if (aiming) AddBowLayer(*c);
  AssetRegistry::Add(c);
  return c;
}

}  // namespace

std::shared_ptr<AnimatorController> LocomotionFemaleBowController() { return Build("LocomotionFemaleBow", false); }

std::shared_ptr<AnimatorController> LocomotionFemaleBowAimController() { return Build("LocomotionFemaleBowAim", true); }

std::vector<std::string> SurvivorClipNames() {
  return {"SurvivorIdle",         "SurvivorWalk",    "SurvivorRun",        "SurvivorSprint",      "SurvivorJumpStart",
          "SurvivorAirborne",     "SurvivorLand",    "SurvivorSwingA",     "SurvivorSwingB",      "SurvivorSwingC",
          "SurvivorSwingD",       "SurvivorSwingE",  "SurvivorAxe",        "SurvivorPickaxe",     "SurvivorPickup",
          "SurvivorDie",          "SurvivorReact",   "SurvivorHold",       "SurvivorBowDrawArrow", "SurvivorBowAim",
          "SurvivorBowPull",      "SurvivorBowFullDraw", "SurvivorBowRelease", "SurvivorBowNock",   "SurvivorBowLower"};
}

std::shared_ptr<AnimationClip> SurvivorClip(const std::string& name) {
  const std::vector<std::string> names = SurvivorClipNames();
  return std::find(names.begin(), names.end(), name) != names.end() ? Clip(name) : nullptr;
}

}  // namespace veloria
