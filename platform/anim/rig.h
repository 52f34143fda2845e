// Rigs for characters: skeletons (bones with parents and rest offsets), the bone objects made from them, low-poly
// skinned bodies made of capsules, spheres and boxes, and one-call humanoid and four-legged characters.
//
// Rules:
// - A skeleton lists every parent before its children. Bones rest with no rotation, so a clip's Euler angles are
//   a bone's local rotation and every bone faces the character's way: forward +Z, right +X, up +Y (a humanoid's
//   left side is -X). The rig's root object is the character's origin on the ground.
// - A body mesh is in the root's space. Its bind poses are the inverses of the bones' rest matrices in that space,
//   in skeleton order, which is also the order of the renderer's bones.
// - A body part belongs to one bone; near a joint its vertices share their weight with the bone across the joint,
//   half and half at the joint itself and nothing a blend distance away, so every vertex's weights sum to 1.
// - Attachment points are bones too (RightHandMount, LeftHandMount, HeadTop on a humanoid): nothing is weighted to
//   them; objects parented to them follow the hands and the head.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"

namespace veloria {

/// One bone of a skeleton.
struct SkeletonBone {
  std::string name;
  /// Index of the parent bone, -1 for a bone directly under the rig's root.
  int parent = -1;
  /// Rest position relative to the parent (or the root).
  glm::vec3 offset{0};
};

/// Bones with parents and rest offsets, parents first.
class Skeleton {
 public:
  std::vector<SkeletonBone> bones;

  /// Adds a bone under a parent (by index, -1 for the root); returns its index.
  int Add(std::string name, int parent, const glm::vec3& offset);
  /// Adds a bone under a parent by name (the root when "").
  int Add(std::string name, std::string_view parent, const glm::vec3& offset);
  /// The index of a bone by name, or -1.
  int Find(std::string_view name) const;
  /// A bone's rest position in the root's space.
  glm::vec3 RestPosition(int bone) const;
  /// A bone's rest position relative to its parent, by name (zero when there is no such bone).
  glm::vec3 Offset(std::string_view name) const;
  /// One bind pose per bone: the inverse of its rest matrix in the root's space.
  std::vector<glm::mat4> BindPoses() const;
};

/// Body measures of a humanoid, in metres.
struct HumanoidProportions {
  /// Ground to the top of the head.
  float height = 1.72f;
  /// Ground to the hip joints.
  float legLength = 0.86f;
  /// Between the two shoulder joints.
  float shoulderWidth = 0.38f;
  /// Between the two hip joints.
  float hipWidth = 0.18f;
  /// Shoulder joint to wrist.
  float armLength = 0.56f;
  /// Thickness of limbs and torso (1 is average).
  float build = 1;
  /// Size of the head (1 is average).
  float headSize = 1;
};

/// The colours of a humanoid's body regions.
struct HumanoidLook {
  glm::vec4 skin{0.91f, 0.72f, 0.57f, 1};
  glm::vec4 shirt{0.74f, 0.33f, 0.20f, 1};
  glm::vec4 trousers{0.29f, 0.27f, 0.36f, 1};
  glm::vec4 boots{0.33f, 0.21f, 0.12f, 1};
  glm::vec4 hair{0.33f, 0.19f, 0.09f, 1};
  glm::vec4 eyes{0.12f, 0.09f, 0.08f, 1};
};

/// Body measures of a four-legged animal, in metres.
struct QuadrupedProportions {
  /// Hips to chest along the back.
  float bodyLength = 0.8f;
  /// Ground to the top of the shoulders.
  float shoulderHeight = 0.62f;
  /// Thickness of the body.
  float girth = 0.26f;
  float neckLength = 0.3f;
  float headLength = 0.3f;
  float tailLength = 0.45f;
  /// Thickness of the legs.
  float legGirth = 0.06f;
};

/// The colours of a four-legged animal.
struct QuadrupedLook {
  glm::vec4 fur{0.55f, 0.38f, 0.22f, 1};
  glm::vec4 belly{0.82f, 0.70f, 0.52f, 1};
  glm::vec4 dark{0.20f, 0.14f, 0.10f, 1};
  glm::vec4 eyes{0.08f, 0.06f, 0.05f, 1};
};

/// The humanoid skeleton: Hips, Spine, Chest, Neck, Head, HeadTop; Left/Right Shoulder, UpperArm, LowerArm, Hand,
/// HandMount; Left/Right UpperLeg, LowerLeg, Foot.
Skeleton HumanoidSkeleton(const HumanoidProportions& proportions = {});
/// A low-poly skinned body for a humanoid skeleton: skin, shirt, trousers, boots and hair in their colours.
std::shared_ptr<Mesh> HumanoidBody(const Skeleton& skeleton, const HumanoidProportions& proportions = {},
                                   const HumanoidLook& look = {});

/// The four-legged skeleton: Hips, Spine, Chest, Neck, Head, Tail1, Tail2; Front/Back Left/Right UpperLeg,
/// LowerLeg, Foot.
Skeleton QuadrupedSkeleton(const QuadrupedProportions& proportions = {});
/// A low-poly skinned body for a four-legged skeleton.
std::shared_ptr<Mesh> QuadrupedBody(const Skeleton& skeleton, const QuadrupedProportions& proportions = {},
                                    const QuadrupedLook& look = {});

/// Makes the skeleton's bones as objects under `root` at rest, and a skinned renderer on `root` that holds them
/// (the first bone is its root bone). The mesh's bind poses must be the skeleton's.
SkinnedMeshRenderer& BuildRig(SceneObject& root, const Skeleton& skeleton, std::shared_ptr<Mesh> mesh,
                              std::shared_ptr<Material> material = nullptr);
/// A humanoid rig with its body on `root`.
SkinnedMeshRenderer& BuildHumanoid(SceneObject& root, const HumanoidProportions& proportions = {},
                                   const HumanoidLook& look = {});
/// A four-legged rig with its body on `root`.
SkinnedMeshRenderer& BuildQuadruped(SceneObject& root, const QuadrupedProportions& proportions = {},
                                    const QuadrupedLook& look = {});

}  // namespace veloria
