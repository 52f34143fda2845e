// Skeletons, the bone objects made from them, and the low-poly skinned bodies of the humanoid and the animal.
#include "platform/anim/rig.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace veloria {

// ---------------------------------------------------------------------------------------------------------------
// Skeleton
// ---------------------------------------------------------------------------------------------------------------

int Skeleton::Add(std::string name, int parent, const glm::vec3& offset) {
  // A parent has to be in the list already, otherwise the bone becomes a root. This keeps each
  // parent's index below its child's, which BuildRig relies on when it creates objects in one
  // pass.
  if (parent >= int(bones.size())) parent = -1;
  bones.push_back({std::move(name), parent, offset});
  return int(bones.size() - 1);
}

int Skeleton::Add(std::string name, std::string_view parent, const glm::vec3& offset) {
  const int p = parent.empty() ? -1 : Find(parent);
  // An unknown parent is reported and the bone is still added as a root, so the indices of later
  // bones are not shifted.
  if (!parent.empty() && p < 0) Log::Warning("skeleton has no bone " + std::string(parent) + " to put " + name + " under");
  return Add(std::move(name), p, offset);
}

// The first match wins, so a second bone of the same name cannot be reached by name.
int Skeleton::Find(std::string_view name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return int(i);
  return -1;
}

// Summing offsets up the parent chain is enough because the rest pose has no rotations. The walk
// ends at a root since Add stores parents with lower indices. An index out of range gives the
// origin.
glm::vec3 Skeleton::RestPosition(int bone) const {
  glm::vec3 p(0);
  for (int b = bone; b >= 0 && b < int(bones.size()); b = bones[size_t(b)].parent) p += bones[size_t(b)].offset;
  return p;
}

// An unknown name gives zero, which looks the same as a bone that sits on its parent.
glm::vec3 Skeleton::Offset(std::string_view name) const {
  const int b = Find(name);
  return b < 0 ? glm::vec3(0) : bones[size_t(b)].offset;
}

// Each matrix takes a body-space point into the bone's rest space. With no rotation at rest, the
// inverse is just the negated position: a bone at (0, 1, 0) gets a translation of (0, -1, 0).
std::vector<glm::mat4> Skeleton::BindPoses() const {
  std::vector<glm::mat4> poses;
  poses.reserve(bones.size());
  for (size_t i = 0; i < bones.size(); ++i)
    poses.push_back(glm::translate(glm::mat4(1), -RestPosition(int(i))));
  return poses;
}

// ---------------------------------------------------------------------------------------------------------------
// Body parts with weights blended across joints
// ---------------------------------------------------------------------------------------------------------------

namespace {

/// A neighbour across a joint: its bone, the joint's point and the direction from the joint into the part.
struct Joint {
  // -1 stands for no neighbour, which gives Share nothing to blend. A zero `inward` is allowed for
  // Capsule, which fills it in from its own axis.
  int bone = -1;
  glm::vec3 point{0};
  glm::vec3 inward{0};
};

// Collects body parts in one mesh builder and remembers which vertices belong to which part and
// joints. The skin weights are worked out in Build, once the vertices have their final positions.
// It holds the skeleton by reference, so the skeleton must outlive it.
class BodyBuilder {
 public:
  BodyBuilder(const Skeleton& skeleton, float blend) : m_skeleton(skeleton), m_blend(blend) {}

  glm::vec3 At(std::string_view bone) const { return m_skeleton.RestPosition(Bone(bone)); }
  // A missing bone is reported and replaced by bone 0, so the stored index stays valid as long as
  // the skeleton has a bone.
  int Bone(std::string_view name) const {
    const int b = m_skeleton.Find(name);
    if (b < 0) Log::Warning("a body part names the missing bone " + std::string(name));
    return std::max(b, 0);
  }
  /// The neighbour bone across the joint at the named bone's position (or at a given point).
  Joint Across(std::string_view bone, const glm::vec3& inward) const { return {Bone(bone), At(bone), inward}; }
  // Needed where the neighbour's own position is not the joint. The upper arm meets the shoulder
  // bone at the upper arm's position, for example, not at the shoulder's.
  Joint Across(std::string_view bone, const glm::vec3& point, const glm::vec3& inward) const {
    return {Bone(bone), point, inward};
  }

  /// A capsule whose end caps are centred on a and b.
  void Capsule(std::string_view bone, const glm::vec3& a, const glm::vec3& b, float radius, const glm::vec4& color,
               Joint start = {}, Joint end = {}, const glm::vec3& squash = glm::vec3(1), int segments = 10) {
    const glm::vec3 d = b - a;
    const float len = glm::length(d);
    // When both ends coincide there is no direction to normalize, so the capsule stands upright
    // instead of turning into NaNs.
    const glm::vec3 dir = len > 1e-6f ? d / len : glm::vec3(0, 1, 0);
    // Without a given direction, each joint points along the capsule toward the opposite end.
    if (start.bone >= 0 && glm::length(start.inward) < 1e-6f) start.inward = dir;
    if (end.bone >= 0 && glm::length(end.inward) < 1e-6f) end.inward = -dir;
    // Applied right to left: squash along the capsule's own axes, turn its Y axis to the
    // direction, then move it to the midpoint. Squashing after the turn would flatten a slanted
    // limb along the wrong axes.
    const glm::mat4 m = glm::translate(glm::mat4(1), (a + b) * 0.5f) *
                        glm::mat4_cast(glm::quat(glm::vec3(0, 1, 0), dir)) * glm::scale(glm::mat4(1), squash);
    // The height passed includes both caps. A span of 0.3 with radius 0.05 gives 0.4, which puts
    // the cap centres on a and b.
    Part(bone, color, m, start, end, [&](MeshBuilder& mb) { mb.Capsule(radius, len + 2 * radius, segments, 3); });
  }
  /// An ellipsoid.
  void Ellipsoid(std::string_view bone, const glm::vec3& centre, const glm::vec3& radii, const glm::vec4& color,
                 Joint start = {}, Joint end = {}, int segments = 12, int rings = 8) {
    // A unit sphere scaled per axis, so the radii become its half sizes.
    const glm::mat4 m = glm::translate(glm::mat4(1), centre) * glm::scale(glm::mat4(1), radii);
    Part(bone, color, m, start, end, [&](MeshBuilder& mb) { mb.Sphere(1, segments, rings); });
  }
  /// A box, turned by a rotation about its centre.
  void Box(std::string_view bone, const glm::vec3& centre, const glm::vec3& size, const glm::vec4& color,
           Joint start = {}, const glm::quat& turn = glm::quat(1, 0, 0, 0)) {
    const glm::mat4 m = glm::translate(glm::mat4(1), centre) * glm::mat4_cast(turn);
    Part(bone, color, m, start, {}, [&](MeshBuilder& mb) { mb.Box(size); });
  }
  /// A cylinder between two heights along a bone's Y.
  void Cylinder(std::string_view bone, const glm::vec3& bottom, float height, float radius, const glm::vec4& color,
                Joint start = {}, Joint end = {}) {
    // The cylinder stays upright in body space and does not turn toward the next bone, which suits
    // parts such as belts and boot shafts.
    const glm::mat4 m = glm::translate(glm::mat4(1), bottom + glm::vec3(0, height * 0.5f, 0));
    Part(bone, color, m, start, end, [&](MeshBuilder& mb) { mb.Cylinder(radius, height, 10); });
  }
  /// A cone pointing from its base along a direction.
  void Cone(std::string_view bone, const glm::vec3& base, const glm::vec3& dir, float radius, float height,
            const glm::vec4& color) {
    // The direction may have any length but must not be zero. Moving the centre out by half the
    // height puts the base at the given point.
    const glm::vec3 n = glm::normalize(dir);
    const glm::mat4 m = glm::translate(glm::mat4(1), base + n * (height * 0.5f)) *
                        glm::mat4_cast(glm::quat(glm::vec3(0, 1, 0), n));
    Part(bone, color, m, {}, {}, [&](MeshBuilder& mb) { mb.Cone(radius, height, 8); });
  }

  // Replaces the one-bone weights set in Part by blended ones. This relies on the built mesh
  // keeping vertices in the order they were added, since the ranges are vertex indices.
  std::shared_ptr<Mesh> Build(std::string name) {
    std::shared_ptr<Mesh> mesh = m_builder.Build(std::move(name));
    for (const Range& r : m_ranges)
      for (size_t v = r.first; v < r.last; ++v) {
        const float a = Share(r.start, mesh->positions[v]), b = Share(r.end, mesh->positions[v]);
        // A missing neighbour's -1 becomes bone 0 to stay a valid index; its weight is 0, so it
        // has no effect.
        mesh->boneIndices[v] = glm::ivec4(r.bone, std::max(r.start.bone, 0), std::max(r.end.bone, 0), 0);
        // Each share is at most 0.5, so the part's own bone cannot go negative and the weights sum
        // to 1. A vertex at the start joint and far from the end gets 0.5, 0.5 and 0.
        mesh->boneWeights[v] = glm::vec4(1 - a - b, a, b, 0);
      }
    mesh->bindPoses = m_skeleton.BindPoses();
    return mesh;
  }

 private:
  // The vertices from `first` up to but not including `last`.
  struct Range {
    size_t first = 0, last = 0;
    int bone = 0;
    Joint start, end;
  };

  template <class Add>
  void Part(std::string_view bone, const glm::vec4& color, const glm::mat4& m, const Joint& start, const Joint& end,
            Add&& add) {
    // Bone, colour and transform have to be set before `add` emits vertices. The counts taken
    // before and after it give the range that Build will weight.
    const int b = Bone(bone);
    m_builder.SetBones(glm::ivec4(b, 0, 0, 0), glm::vec4(1, 0, 0, 0));
    m_builder.SetColor(color);
    m_builder.SetTransform(m);
    const size_t first = m_builder.VertexCount();
    add(m_builder);
    m_ranges.push_back({first, m_builder.VertexCount(), b, start, end});
  }

  // The neighbour's share of a vertex: half at the joint (and beyond it), falling to nothing a blend distance in.
  float Share(const Joint& j, const glm::vec3& p) const {
    if (j.bone < 0) return 0;
    // Signed distance from the joint into the part, negative beyond the joint. A joint with a bone
    // therefore needs a direction that is not zero.
    const float depth = glm::dot(p - j.point, glm::normalize(j.inward));
    // With a blend distance of 0.07, a vertex 0.035 inside gets 0.25, one at or beyond the joint
    // 0.5, and one 0.07 or deeper nothing. Two parts that meet at a joint both reach half and half
    // there, so their surfaces bend together.
    return 0.5f * std::clamp(1 - depth / m_blend, 0.f, 1.f);
  }

  const Skeleton& m_skeleton;
  float m_blend;
  MeshBuilder m_builder;
  std::vector<Range> m_ranges;
};

// The bodies stand along +Y and face +Z, with the left side at -X.
const glm::vec3 kUp(0, 1, 0), kDown(0, -1, 0), kForward(0, 0, 1), kBack(0, 0, -1);

// Scales the colour and leaves alpha alone; factors below 1 darken.
glm::vec4 Shade(const glm::vec4& c, float f) { return glm::vec4(glm::vec3(c) * f, c.a); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Humanoid
// ---------------------------------------------------------------------------------------------------------------

Skeleton HumanoidSkeleton(const HumanoidProportions& p) {
  // Scale relative to a height of 1.72, where it is 1. The fixed distances below are multiplied by
  // it, while leg, arm and width settings are used as given.
  const float s = p.height / 1.72f;
  const float hipY = p.legLength + 0.07f * s;
  const float spineY = hipY + 0.11f * s;
  // A larger head lowers its own pivot and the neck, so the top of the head stays at the given
  // height. At height 1.72 and head size 1 the head sits at 1.505 and the neck at 1.415.
  const float headY = p.height - 0.215f * s * p.headSize;
  const float neckY = headY - 0.09f * s;
  const float chestY = spineY + (neckY - spineY) * 0.42f;
  const float shoulderY = neckY - 0.035f * s;
  const float ankleY = 0.075f * s;
  // The shin takes what the thigh leaves, so thigh, shin and ankle height add up to the leg
  // length. A leg of 0.9 at scale 1 splits into 0.429, 0.396 and 0.075. The forearm is derived the
  // same way.
  const float thigh = (p.legLength - ankleY) * 0.52f, shin = p.legLength - ankleY - thigh;
  const float upperArm = p.armLength * 0.52f, forearm = p.armLength - upperArm;

  // Offsets are differences between the heights above, because a bone stores its position relative
  // to its parent. Parents are added before the bones that name them.
  Skeleton k;
  k.Add("Hips", -1, {0, hipY, 0});
  k.Add("Spine", "Hips", {0, spineY - hipY, 0});
  k.Add("Chest", "Spine", {0, chestY - spineY, 0});
  k.Add("Neck", "Chest", {0, neckY - chestY, 0});
  k.Add("Head", "Neck", {0, headY - neckY, 0});
  k.Add("HeadTop", "Head", {0, p.height - headY, 0});
  for (const char* side : {"Left", "Right"}) {
    const float x = side[0] == 'L' ? -1.f : 1.f;
    const std::string n = side;
    k.Add(n + "Shoulder", "Chest", {x * 0.04f * s, shoulderY - chestY, 0});
    // Subtracts the shoulder bone's own sideways offset, so the arm hangs at exactly half the
    // shoulder width from the middle.
    k.Add(n + "UpperArm", n + "Shoulder", {x * (p.shoulderWidth * 0.5f - 0.04f * s), 0, 0});
    k.Add(n + "LowerArm", n + "UpperArm", {0, -upperArm, 0});
    k.Add(n + "Hand", n + "LowerArm", {0, -forearm, 0});
    k.Add(n + "HandMount", n + "Hand", {0, -0.075f * s, 0.01f * s});
  }
  for (const char* side : {"Left", "Right"}) {
    const float x = side[0] == 'L' ? -1.f : 1.f;
    const std::string n = side;
    // The hips sit above the leg joint, so this height is negative and brings the joint to the leg
    // length above the ground.
    k.Add(n + "UpperLeg", "Hips", {x * p.hipWidth * 0.5f, p.legLength - hipY, 0});
    k.Add(n + "LowerLeg", n + "UpperLeg", {0, -thigh, 0});
    k.Add(n + "Foot", n + "LowerLeg", {0, -shin, 0});
  }
  return k;
}

// The skeleton must come from the same proportions: joint positions are read from it, while
// thicknesses and sizes are computed from `p`.
std::shared_ptr<Mesh> HumanoidBody(const Skeleton& k, const HumanoidProportions& p, const HumanoidLook& look) {
  // `g` scales thickness by build, `s` scales lengths by height, and `hs` scales the head's parts.
  const float s = p.height / 1.72f, g = p.build * s, hs = p.headSize * s;
  BodyBuilder b(k, 0.07f * s);

  // Pelvis, belt, belly and chest.
  const glm::vec3 hips = b.At("Hips"), spine = b.At("Spine"), chest = b.At("Chest"), neck = b.At("Neck");
  b.Ellipsoid("Hips", hips + glm::vec3(0, -0.005f * s, 0), glm::vec3(0.16f * g, 0.11f * s, 0.11f * g), look.trousers,
              b.Across("Spine", kDown));
  b.Cylinder("Hips", hips + glm::vec3(0, 0.045f * s, 0), 0.04f * s, 0.142f * g, Shade(look.boots, 0.85f),
             {}, b.Across("Spine", kDown));
  // The spine bone's own position is the joint with the hips, and the chest's position the joint
  // above. The squash narrows the trunk from front to back.
  b.Capsule("Spine", spine, chest, 0.132f * g, look.shirt, b.Across("Hips", spine, kUp), b.Across("Chest", kDown),
            {1, 1, 0.76f});
  b.Ellipsoid("Chest", (chest + neck) * 0.5f + glm::vec3(0, -0.02f * s, -0.005f * s),
              glm::vec3(0.165f * g, 0.13f * s, 0.102f * g), look.shirt, b.Across("Spine", chest, kUp),
              b.Across("Neck", kDown));

  // Neck and head: face, hair, eyes, nose, ears.
  const glm::vec3 head = b.At("Head");
  b.Capsule("Neck", neck, head, 0.047f * g, look.skin, b.Across("Chest", neck, kUp), b.Across("Head", kDown));
  // The centre that the head's features are placed around, in units of the head scale, so they
  // keep their arrangement at other head sizes.
  const glm::vec3 face = head + glm::vec3(0, 0.1f * hs, 0.01f * hs);
  b.Ellipsoid("Head", face, glm::vec3(0.1f, 0.12f, 0.11f) * hs, look.skin, b.Across("Neck", head, kUp));
  // Slightly larger than the face but shifted up and back. Its front reaches 0.095 from the face
  // centre against the face's 0.11, so the face shows in front and hair covers the top.
  b.Ellipsoid("Head", face + glm::vec3(0, 0.022f, -0.017f) * hs, glm::vec3(0.106f, 0.118f, 0.112f) * hs, look.hair);
  b.Ellipsoid("Head", face + glm::vec3(0, -0.045f, -0.055f) * hs, glm::vec3(0.09f, 0.085f, 0.07f) * hs, look.hair);
  for (float x : {-1.f, 1.f}) {
    b.Ellipsoid("Head", face + glm::vec3(x * 0.038f, 0.004f, 0.096f) * hs, glm::vec3(0.016f) * hs, look.eyes, {}, {},
                8, 6);
    b.Ellipsoid("Head", face + glm::vec3(x * 0.099f, -0.005f, 0.0f) * hs, glm::vec3(0.018f, 0.03f, 0.022f) * hs,
                Shade(look.skin, 0.95f), {}, {}, 8, 6);
  }
  // Like the eyes, ears and hair, the nose has no joints, so it follows the head rigidly.
  b.Box("Head", face + glm::vec3(0, -0.022f, 0.112f) * hs, glm::vec3(0.022f, 0.034f, 0.026f) * hs,
        Shade(look.skin, 0.93f), {}, glm::angleAxis(glm::radians(-12.f), glm::vec3(1, 0, 0)));

  // Arms: shoulder caps and sleeves in the shirt's colour, bare forearms, mitten hands.
  for (const char* side : {"Left", "Right"}) {
    const std::string n = side;
    const float x = side[0] == 'L' ? -1.f : 1.f;
    const glm::vec3 shoulder = b.At(n + "Shoulder"), upper = b.At(n + "UpperArm"), lower = b.At(n + "LowerArm"),
                    hand = b.At(n + "Hand");
    // Both joints run sideways: the chest blends in from the inner end and the upper arm from the
    // outer end, hence the mirrored signs of x.
    b.Ellipsoid(n + "Shoulder", (shoulder + upper) * 0.5f + glm::vec3(0, -0.01f * s, 0),
                glm::vec3(0.085f * g, 0.05f * g, 0.06f * g), look.shirt, b.Across("Chest", shoulder, {x, 0, 0}),
                b.Across(n + "UpperArm", upper, {-x, 0, 0}));
    // A ball on the arm's joint that covers the gap between shoulder cap and sleeve when the arm
    // turns.
    b.Ellipsoid(n + "UpperArm", upper, glm::vec3(0.058f * g), look.shirt, b.Across(n + "Shoulder", upper, {x, 0, 0}));
    b.Capsule(n + "UpperArm", upper, lower, 0.051f * g, look.shirt, b.Across(n + "Shoulder", upper, kDown),
              b.Across(n + "LowerArm", kUp));
    b.Capsule(n + "LowerArm", lower, hand, 0.04f * g, look.skin, b.Across(n + "UpperArm", lower, kDown),
              b.Across(n + "Hand", kUp));
    b.Box(n + "Hand", hand + glm::vec3(0, -0.05f * s, 0.004f * s), glm::vec3(0.05f * g, 0.1f * s, 0.035f * g),
          look.skin, b.Across(n + "LowerArm", hand, kDown));
    b.Box(n + "Hand", hand + glm::vec3(-x * 0.0f, -0.03f * s, 0.03f * s), glm::vec3(0.02f, 0.05f, 0.022f) * g,
          Shade(look.skin, 0.97f), {}, glm::angleAxis(glm::radians(25.f), glm::vec3(1, 0, 0)));
  }

  // Legs: trousers, boot shafts, boots.
  for (const char* side : {"Left", "Right"}) {
    const std::string n = side;
    const glm::vec3 upper = b.At(n + "UpperLeg"), lower = b.At(n + "LowerLeg"), foot = b.At(n + "Foot");
    // The thigh meets the hips at the leg joint, not at the hips bone's position, so the point is
    // given explicitly.
    b.Capsule(n + "UpperLeg", upper, lower, 0.074f * g, look.trousers, b.Across("Hips", upper, kDown),
              b.Across(n + "LowerLeg", kUp));
    b.Capsule(n + "LowerLeg", lower, foot, 0.056f * g, look.trousers, b.Across(n + "UpperLeg", lower, kDown),
              b.Across(n + "Foot", kUp));
    // Starts just below the ankle and rises over the lower shin, slightly wider than the trouser
    // leg, so it covers it.
    b.Cylinder(n + "LowerLeg", foot + glm::vec3(0, -0.02f * s, 0), 0.17f * s, 0.064f * g, look.boots, {},
               b.Across(n + "Foot", kUp));
    // The heights are tied to the ankle height: at scale 1 the ankle is at 0.075, so the boot's
    // underside lands within a millimetre of the ground. A change to one needs a matching change
    // to the other.
    b.Box(n + "Foot", foot + glm::vec3(0, -0.038f * s, 0.045f * s), glm::vec3(0.095f * g, 0.075f * s, 0.22f * s),
          look.boots, b.Across(n + "LowerLeg", foot, kDown));
    b.Box(n + "Foot", foot + glm::vec3(0, -0.07f * s, 0.045f * s), glm::vec3(0.1f * g, 0.012f * s, 0.23f * s),
          Shade(look.boots, 0.6f));
  }
  return b.Build("HumanoidBody");
}

// ---------------------------------------------------------------------------------------------------------------
// Four-legged animal
// ---------------------------------------------------------------------------------------------------------------

Skeleton QuadrupedSkeleton(const QuadrupedProportions& p) {
  const float L = p.bodyLength, G = p.girth;
  const float backY = p.shoulderHeight - G * 0.38f;
  Skeleton k;
  // The trunk is centred on the root: hips at minus half the body length, spine at 0 and chest at
  // plus half.
  k.Add("Hips", -1, {0, backY, -L * 0.5f});
  k.Add("Spine", "Hips", {0, 0.01f, L * 0.5f});
  k.Add("Chest", "Spine", {0, 0.01f, L * 0.5f});
  k.Add("Neck", "Chest", {0, G * 0.32f, G * 0.42f});
  k.Add("Head", "Neck", {0, p.neckLength * 0.62f, p.neckLength * 0.78f});
  k.Add("Tail1", "Hips", {0, G * 0.2f, -G * 0.48f});
  k.Add("Tail2", "Tail1", {0, -p.tailLength * 0.22f, -p.tailLength * 0.45f});
  for (const char* end : {"Front", "Back"}) {
    for (const char* side : {"Left", "Right"}) {
      const std::string n = std::string(end) + side;
      const float x = side[0] == 'L' ? -1.f : 1.f;
      const bool front = end[0] == 'F';
      const float jointY = backY - G * 0.28f;
      // Height from the leg joint down to 0.02 above the ground. The two segments use 0.87 of it:
      // for a back leg with its joint at 0.42 the reach is 0.4 and the foot bone ends up at 0.072,
      // with the paw below.
      const float reach = jointY - 0.02f;
      k.Add(n + "UpperLeg", front ? "Chest" : "Hips", {x * G * 0.36f, -G * 0.28f, front ? G * 0.12f : -G * 0.05f});
      // The back knee is pushed forward and the foot brought back by the same amount, so the back
      // legs rest bent with the foot under its joint. The front legs are straight.
      k.Add(n + "LowerLeg", n + "UpperLeg", {0, -reach * 0.45f, front ? 0.0f : 0.04f});
      k.Add(n + "Foot", n + "LowerLeg", {0, -reach * 0.42f, front ? 0.0f : -0.04f});
    }
  }
  return k;
}

std::shared_ptr<Mesh> QuadrupedBody(const Skeleton& k, const QuadrupedProportions& p, const QuadrupedLook& look) {
  // `hl` is 1 for a head length of 0.3 and scales the head's shapes and their offsets together.
  const float G = p.girth, L = p.bodyLength, hl = p.headLength / 0.3f;
  BodyBuilder b(k, 0.08f);
  const glm::vec3 hips = b.At("Hips"), spine = b.At("Spine"), chest = b.At("Chest"), neck = b.At("Neck"),
                  head = b.At("Head");
  // The trunk parts blend halfway between bones instead of at them, so haunches, barrel and chest
  // share these two points as joints.
  const glm::vec3 rearMid = (hips + spine) * 0.5f, frontMid = (spine + chest) * 0.5f;

  // Body: haunches, barrel, chest and a pale belly.
  b.Ellipsoid("Hips", hips + glm::vec3(0, -0.01f, -0.02f), glm::vec3(G * 0.5f, G * 0.5f, G * 0.62f), look.fur, {},
              b.Across("Spine", rearMid, kBack));
  b.Capsule("Spine", rearMid, frontMid, G * 0.46f, look.fur, b.Across("Hips", rearMid, kForward),
            b.Across("Chest", frontMid, kBack));
  // Uses the same joints as the barrel, so the belly bends with it and does not slide through the
  // fur.
  b.Ellipsoid("Spine", spine + glm::vec3(0, -G * 0.2f, 0), glm::vec3(G * 0.36f, G * 0.3f, L * 0.42f), look.belly,
              b.Across("Hips", rearMid, kForward), b.Across("Chest", frontMid, kBack));
  b.Ellipsoid("Chest", chest + glm::vec3(0, 0.0f, 0.02f), glm::vec3(G * 0.52f, G * 0.56f, G * 0.6f), look.fur,
              b.Across("Spine", frontMid, kForward), b.Across("Neck", neck, kBack));

  // Neck and head: skull, muzzle, nose, ears, eyes.
  b.Capsule("Neck", neck + glm::vec3(0, -0.02f, -0.03f), head, G * 0.27f, look.fur, b.Across("Chest", neck, kUp),
            b.Across("Head", head, glm::normalize(neck - head)));
  b.Ellipsoid("Head", head + glm::vec3(0, 0.02f, 0.02f) * hl, glm::vec3(0.105f, 0.1f, 0.12f) * hl, look.fur,
              b.Across("Neck", head, glm::normalize(head - neck)));
  const glm::vec3 muzzleA = head + glm::vec3(0, -0.02f, 0.07f) * hl, muzzleB = head + glm::vec3(0, -0.04f, 0.2f) * hl;
  b.Capsule("Head", muzzleA, muzzleB, 0.052f * hl, look.belly);
  b.Ellipsoid("Head", muzzleB + glm::vec3(0, 0.018f, 0.04f) * hl, glm::vec3(0.026f, 0.02f, 0.018f) * hl, look.dark,
              {}, {}, 8, 6);
  for (float x : {-1.f, 1.f}) {
    b.Cone("Head", head + glm::vec3(x * 0.058f, 0.09f, -0.01f) * hl, glm::vec3(x * 0.3f, 1, -0.2f), 0.036f * hl,
           0.1f * hl, Shade(look.fur, 0.8f));
    b.Ellipsoid("Head", head + glm::vec3(x * 0.052f, 0.05f, 0.1f) * hl, glm::vec3(0.016f) * hl, look.eyes, {}, {}, 8,
                6);
  }

  // Tail.
  const glm::vec3 tail1 = b.At("Tail1"), tail2 = b.At("Tail2");
  b.Capsule("Tail1", tail1, tail2, 0.045f, look.fur, b.Across("Hips", tail1, glm::normalize(tail2 - tail1)),
            b.Across("Tail2", glm::normalize(tail1 - tail2)));
  // There is no bone at the tail's end, so the tip continues the line of the first segment.
  const glm::vec3 tip = tail2 + glm::normalize(tail2 - tail1) * p.tailLength * 0.45f;
  b.Capsule("Tail2", tail2, tip, 0.036f, Shade(look.fur, 0.9f), b.Across("Tail1", tail2, glm::normalize(tip - tail2)));
  b.Ellipsoid("Tail2", tip, glm::vec3(0.034f), look.belly);

  // Legs: upper, lower, foot and paw.
  for (const char* end : {"Front", "Back"})
    for (const char* side : {"Left", "Right"}) {
      const std::string n = std::string(end) + side;
      // Has to match the parents chosen in QuadrupedSkeleton, or the top of a leg would blend with
      // the wrong end of the trunk.
      const std::string body = end[0] == 'F' ? "Chest" : "Hips";
      const glm::vec3 upper = b.At(n + "UpperLeg"), lower = b.At(n + "LowerLeg"), foot = b.At(n + "Foot");
      const glm::vec3 ground(foot.x, 0.035f, foot.z + 0.01f);
      // Starts above the joint so that the top is buried in the body and no gap opens when the leg
      // swings.
      b.Capsule(n + "UpperLeg", upper + glm::vec3(0, 0.04f, 0), lower, p.legGirth * 1.3f, look.fur,
                b.Across(body, upper, kDown), b.Across(n + "LowerLeg", kUp));
      b.Capsule(n + "LowerLeg", lower, foot, p.legGirth, look.fur, b.Across(n + "UpperLeg", lower, kDown),
                b.Across(n + "Foot", kUp));
      b.Capsule(n + "Foot", foot, ground, p.legGirth * 0.85f, Shade(look.fur, 0.85f),
                b.Across(n + "LowerLeg", foot, kDown));
      // The underside comes to 0.035 - 0.012 - 0.0225 = 0.0005, just above the ground, whatever
      // the animal's size.
      b.Box(n + "Foot", ground + glm::vec3(0, -0.012f, 0.025f), glm::vec3(p.legGirth * 2.1f, 0.045f, 0.1f), look.dark);
    }
  return b.Build("QuadrupedBody");
}

// ---------------------------------------------------------------------------------------------------------------
// Rigs on scene objects
// ---------------------------------------------------------------------------------------------------------------

SkinnedMeshRenderer& BuildRig(SceneObject& root, const Skeleton& skeleton, std::shared_ptr<Mesh> mesh,
                              std::shared_ptr<Material> material) {
  World& world = root.GetWorld();
  std::vector<SceneObject*> made;
  made.reserve(skeleton.bones.size());
  for (const SkeletonBone& bone : skeleton.bones) {
    // Works in one pass because parents precede their children in the list; `made` has the same
    // indices as the skeleton's bones.
    SceneObject* parent = bone.parent >= 0 ? made[size_t(bone.parent)] : &root;
    SceneObject& o = world.CreateObject(bone.name, parent);
    // Position is the one part of the transform set here, in keeping with a rest pose without
    // rotations.
    o.transform().localPosition = bone.offset;
    made.push_back(&o);
  }
  // A mismatch is reported but the rig is still built. The check has to come before the mesh
  // pointer is moved into the renderer.
  if (mesh && mesh->bindPoses.size() != skeleton.bones.size())
    Log::Warning("rig " + root.name + ": the mesh " + mesh->name + " has " + std::to_string(mesh->bindPoses.size()) +
                 " bind poses for " + std::to_string(skeleton.bones.size()) + " bones");
  return root.AddComponent<SkinnedMeshRenderer>([&](SkinnedMeshRenderer& r) {
    r.mesh = std::move(mesh);
    r.material = std::move(material);
    // The order must stay the skeleton's, since the mesh's bone indices and bind poses refer to
    // bones by position.
    for (SceneObject* o : made) r.bones.emplace_back(o);
    if (!made.empty()) r.rootBone = Ref<SceneObject>(made.front());
  });
}

SkinnedMeshRenderer& BuildHumanoid(SceneObject& root, const HumanoidProportions& proportions,
                                   const HumanoidLook& look) {
  // One skeleton feeds both the mesh and the bone objects, which keeps their indices and counts in
  // agreement. It can be dropped afterwards, as the mesh has its own bind poses and the objects
  // have their offsets.
  const Skeleton skeleton = HumanoidSkeleton(proportions);
  return BuildRig(root, skeleton, HumanoidBody(skeleton, proportions, look), MakeMaterial("HumanoidSkin"));
}

SkinnedMeshRenderer& BuildQuadruped(SceneObject& root, const QuadrupedProportions& proportions,
                                    const QuadrupedLook& look) {
  const Skeleton skeleton = QuadrupedSkeleton(proportions);
  return BuildRig(root, skeleton, QuadrupedBody(skeleton, proportions, look), MakeMaterial("AnimalFur"));
}

}  // namespace veloria
