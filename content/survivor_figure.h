// The survivor's figure, shared by her body and her outfits: a skinned-mesh builder whose parts blend their bone
// weights across joints (the same rule the engine's humanoid body uses, so a garment laid over a body part bends
// exactly as the part under it), surfaces of revolution for skirts, coats and capes, and the figure's regions
// (pelvis, waist, bust, arms, legs, feet) that a garment covers by inflating them.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/rig.h"
#include "platform/core/object.h"
#include "platform/render/mesh.h"

namespace veloria {
class World;
}

namespace veloria::survivor {

/// A point on the face's ellipsoid at (x, y) from its centre, `out` further along the view.
inline glm::vec3 OnFace(const glm::vec3& centre, const glm::vec3& radii, float x, float y, float out) {
  const float q = 1 - (x / radii.x) * (x / radii.x) - (y / radii.y) * (y / radii.y);
  return centre + glm::vec3(x, y, radii.z * std::sqrt(std::max(q, 0.f)) + out);
}

/// A turn of `degrees` about the view axis (Z).
inline glm::quat Roll(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }

/// A neighbour bone across a joint: the bone, the joint's point and the direction from the joint into the part.
struct Joint {
  int bone = -1;
  glm::vec3 point{0};
  glm::vec3 inward{0};
};

/// Gives a vertex (in the character's space) up to four bones and weights summing to 1.
using WeightFn = std::function<void(const glm::vec3& position, glm::ivec4& bones, glm::vec4& weights)>;

/// One ring of a surface of revolution: its height and its half widths across (x) and along (z).
struct Ring {
  float y = 0;
  float rx = 0, rz = 0;
};

/// Builds a skinned mesh from parts, each belonging to one bone and blending with its neighbours near joints.
class SkinBuilder {
 public:
  /// Blend distance: how far into a part its neighbour's share falls to nothing.
  SkinBuilder(const Skeleton& skeleton, float blend);

  /// A bone's rest position in the character's space.
  glm::vec3 At(std::string_view bone) const;
  /// A bone's index (0 with a warning when missing).
  int Bone(std::string_view bone) const;
  /// The neighbour across the joint at a bone's position, or at a given point.
  Joint Across(std::string_view bone, const glm::vec3& inward) const;
  Joint Across(std::string_view bone, const glm::vec3& point, const glm::vec3& inward) const;
  /// The neighbour's share of a vertex: half at the joint and beyond, nothing a blend distance in.
  float Share(const Joint& joint, const glm::vec3& p) const;

  /// Parts added from now on are faceted (flat shaded) or smooth.
  void SetFaceted(bool faceted) { m_faceted = faceted; }
  /// Parts added from now on carry this tag (0 at first); the finished mesh's vertices keep their part's tag.
  void SetTag(int tag) { m_tag = tag; }
  /// After Build: the tag of every vertex of the finished mesh.
  const std::vector<int>& VertexTags() const { return m_vertexTags; }

  /// A capsule whose end caps are centred on a and b, squashed across its axis by `squash`.
  void Capsule(std::string_view bone, const glm::vec3& a, const glm::vec3& b, float radius, const glm::vec4& color,
               Joint start = {}, Joint end = {}, const glm::vec3& squash = glm::vec3(1), int segments = 10);
  /// An ellipsoid, turned about its centre.
  void Ellipsoid(std::string_view bone, const glm::vec3& centre, const glm::vec3& radii, const glm::vec4& color,
                 Joint start = {}, Joint end = {}, int segments = 12, int rings = 8,
                 const glm::quat& turn = glm::quat(1, 0, 0, 0));
  /// A box, turned about its centre.
  void Box(std::string_view bone, const glm::vec3& centre, const glm::vec3& size, const glm::vec4& color,
           Joint start = {}, const glm::quat& turn = glm::quat(1, 0, 0, 0), Joint end = {});
  /// A cone from its base along a direction.
  void Cone(std::string_view bone, const glm::vec3& base, const glm::vec3& dir, float radius, float height,
            const glm::vec4& color, int segments = 8);
  /// A surface of revolution about a vertical axis through `axis` (x, z; rings give heights), from angle a0 to
  /// a1 (degrees, 0 at +Z, 90 at +X); closed when the range is a full turn. Weighted by `weights`.
  void Lathe(const glm::vec2& axis, const std::vector<Ring>& rings, const glm::vec4& color, const WeightFn& weights,
             int segments = 14, float a0 = 0, float a1 = 360, bool capBottom = false, float tilt = 0);
  /// A ring (torus) around a vertical axis at a height, weighted by `weights`.
  void Torus(const glm::vec3& centre, float rx, float rz, float thickness, const glm::vec4& color,
             const WeightFn& weights, int segments = 14, int sides = 6);
  /// Any shape added by `add` to the builder in a transform, weighted by `weights`.
  void Custom(const glm::mat4& transform, const glm::vec4& color, const WeightFn& weights,
              const std::function<void(MeshBuilder&)>& add);

  /// A weight function: everything on one bone, blending with neighbours across joints.
  WeightFn Blended(std::string_view bone, Joint start = {}, Joint end = {}) const;
  /// A weight function for hanging cloth: bones by height (keys from top to bottom), and below `legsFrom` a
  /// share of up to `legShare` handed to the upper leg on each side.
  WeightFn Hanging(std::vector<std::pair<float, std::string>> keys, float legsFrom = 1e9f, float legsTo = 0,
                   float legShare = 0) const;

  /// The finished mesh with the skeleton's bind poses.
  std::shared_ptr<Mesh> Build(std::string name);

 private:
  struct Range {
    size_t first = 0, last = 0;
    WeightFn weights;
    bool faceted = false;
    int tag = 0;
  };
  void Part(const WeightFn& weights, const glm::vec4& color, const glm::mat4& m,
            const std::function<void(MeshBuilder&)>& add);

  const Skeleton& m_skeleton;
  float m_blend;
  bool m_faceted = false;
  int m_tag = 0;
  std::vector<int> m_vertexTags;
  MeshBuilder m_builder;
  std::vector<Range> m_ranges;
};

/// Multiplies a colour's RGB.
glm::vec4 Shade(const glm::vec4& c, float f);

/// The figure's regions, each laid over the body's own shape by an inflation (0 for the body itself).
class Figure {
 public:
  Figure(const Skeleton& skeleton, float scale);

  const Skeleton& skeleton;
  /// Scale from the engine's 1.72 m humanoid.
  float s;
  /// Points of the rest pose.
  glm::vec3 hips, spine, chest, neck, head;

  /// Pelvis and seat.
  void Pelvis(SkinBuilder& b, float inflate, const glm::vec4& color) const;
  /// Waist between the spine and the chest.
  void Waist(SkinBuilder& b, float inflate, const glm::vec4& color) const;
  /// Bust and upper back.
  void Bust(SkinBuilder& b, float inflate, const glm::vec4& color) const;
  /// Pelvis, waist and bust together.
  void Torso(SkinBuilder& b, float inflate, const glm::vec4& color) const;
  /// Neck from a fraction of its length (0 at the base) to another.
  void Neck(SkinBuilder& b, float inflate, const glm::vec4& color, float to = 1) const;
  /// A shoulder cap.
  void Shoulder(SkinBuilder& b, const std::string& side, float inflate, const glm::vec4& color) const;
  /// The upper arm from a fraction of its length to another.
  void UpperArm(SkinBuilder& b, const std::string& side, float inflate, const glm::vec4& color, float from = 0,
                float to = 1) const;
  /// The forearm from a fraction of its length to another.
  void LowerArm(SkinBuilder& b, const std::string& side, float inflate, const glm::vec4& color, float from = 0,
                float to = 1) const;
  /// A mitten hand with a thumb.
  void Hand(SkinBuilder& b, const std::string& side, float inflate, const glm::vec4& color) const;
  /// The thigh from a fraction of its length to another.
  void UpperLeg(SkinBuilder& b, const std::string& side, float inflate, const glm::vec4& color, float from = 0,
                float to = 1) const;
  /// The shin from a fraction of its length to another.
  void LowerLeg(SkinBuilder& b, const std::string& side, float inflate, const glm::vec4& color, float from = 0,
                float to = 1) const;
  /// A shoe, or a boot when `shaft` (metres up the shin) is above 0; `sole` is its sole's colour.
  void Foot(SkinBuilder& b, const std::string& side, float inflate, const glm::vec4& color, const glm::vec4& sole,
            float shaft = 0) const;
  /// Both sides of a region call.
  template <class F>
  void Sides(F&& f) const {
    f(std::string("Left"));
    f(std::string("Right"));
  }
};

/// The survivor's skeleton proportions.
HumanoidProportions SurvivorProportions();
struct MirethFaceLayout;
/// Where her face's features sit on a skeleton (see mireth_face.h).
MirethFaceLayout SurvivorFaceLayout(const Skeleton& skeleton);
/// Her body: skin, face, violet hair with fringe and ponytail, the flower, plain shoes.
std::shared_ptr<Mesh> SurvivorBodyMesh(const Skeleton& skeleton);
/// Outfit 0..20 (ClothesA .. ClothesU) on the same bones as the body; null out of range.
std::shared_ptr<Mesh> SurvivorOutfitMesh(const Skeleton& skeleton, int index);
/// The display name of outfit 0..20, "" out of range.
const char* SurvivorOutfitNameAt(int index);
/// How glossy an outfit's material is (armour shines).
float SurvivorOutfitSmoothness(int index);

/// The quiver ("ArrowBox") under a parent, its mouth at +Y; `arrowsShown` receives "ArrowAvalable".
SceneObject& BuildQuiver(World& world, SceneObject& parent, SceneObject** arrowsShown);
/// "secondary" under the hips: a satchel on her left hip and a sheathed knife on her right.
SceneObject& BuildHipGear(World& world, SceneObject& hips);
/// "ArrowPos" under the drawing hand at a pose, with its steel head and an inactive gold head.
SceneObject& BuildLyingArrow(World& world, SceneObject& hand, const glm::vec3& at, const glm::quat& turn,
                             SceneObject** steelHead, SceneObject** goldHead);

}  // namespace veloria::survivor
