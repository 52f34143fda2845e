// Colliders: the shapes of the physics world, as components. A collider belongs to the nearest rigid body on its
// object or above it; one with no body above it is static and follows its transform every physics step (so a
// door or a tool on an animated bone is tracked). A trigger collider takes part in no collision response and
// reports overlaps instead.
//
// Rules:
// - Sizes are in the object's local units and scale with its world scale. A zero, negative, huge or non-finite
//   size is logged once and clamped into [kMinSize, kMaxSize].
// - `isTrigger`, `enabled`, sizes and the object's layer may change at any time; the physics world notices at
//   its next step (and before the next cast) and ends the collider's overlaps exactly once where that ends them.
// - A triangle mesh collider is for static scenery; on a dynamic body it takes part only as a trigger.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/core/object.h"
#include "platform/physics/height_field.h"

namespace veloria {

class RigidBody;
class PhysicsSystem;
struct ColliderProxy;

/// Kinds of collider shape.
enum class ColliderShape { Box, Sphere, Capsule, Mesh, Terrain };

/// Base of every collider.
class Collider : public Component {
 public:
  static constexpr float kMinSize = 0.001f;
  static constexpr float kMaxSize = 100000.f;

  ~Collider() override;

  /// Overlaps are reported instead of collisions.
  bool isTrigger = false;
  /// Bounciness 0..1 and friction ≥ 0 of the surface.
  float bounciness = 0;
  float friction = 0.6f;

  /// The shape kind.
  virtual ColliderShape Shape() const = 0;
  /// The rigid body this collider belongs to (on its object or the nearest above), or nullptr when static.
  RigidBody* AttachedBody() const;
  /// A character controller is a collider that moves itself and counts as a body for overlaps and contacts.
  virtual bool IsCharacter() const { return false; }
  /// World-space bounds of the shape.
  virtual Bounds WorldBounds() const = 0;
  /// Appends the shape's surface as world-space triangles (for navigation baking and debug drawing).
  virtual void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const = 0;
  /// The closest point of the shape's bounds to a world point.
  glm::vec3 ClosestPointOnBounds(const glm::vec3& point) const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  friend class PhysicsSystem;
  /// Clamps a size into range, logging the first bad value of this collider.
  float CheckedSize(float value, const char* what) const;
  ColliderProxy* m_proxy = nullptr;  ///< owned by the physics system while the collider is live
  mutable bool m_reportedBadSize = false;
};

/// A box of `size` around `center`.
class BoxCollider : public Collider {
 public:
  glm::vec3 center{0};
  glm::vec3 size{1};
  ColliderShape Shape() const override { return ColliderShape::Box; }
  Bounds WorldBounds() const override;
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
};

/// A sphere of `radius` around `center`.
class SphereCollider : public Collider {
 public:
  glm::vec3 center{0};
  float radius = 0.5f;
  ColliderShape Shape() const override { return ColliderShape::Sphere; }
  Bounds WorldBounds() const override;
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
};

/// A capsule around `center` along an axis (0 X, 1 Y, 2 Z): `height` is its whole length, caps included.
class CapsuleCollider : public Collider {
 public:
  glm::vec3 center{0};
  float radius = 0.5f;
  float height = 2;
  int direction = 1;
  ColliderShape Shape() const override { return ColliderShape::Capsule; }
  Bounds WorldBounds() const override;
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
};

/// Triangles in a mesh's local space, shared by the colliders and renderers that use them.
struct TriangleMeshData {
  std::vector<glm::vec3> vertices;
  std::vector<int> indices;  ///< three per triangle
};

/// A static triangle mesh (scenery).
class MeshCollider : public Collider {
 public:
  std::shared_ptr<const TriangleMeshData> mesh;
  ColliderShape Shape() const override { return ColliderShape::Mesh; }
  Bounds WorldBounds() const override;
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
};

/// A terrain height field, placed by its own origin (the object's transform is not applied).
class TerrainCollider : public Collider {
 public:
  std::shared_ptr<const HeightField> heightField;
  ColliderShape Shape() const override { return ColliderShape::Terrain; }
  Bounds WorldBounds() const override;
  void AppendWorldTriangles(std::vector<glm::vec3>& vertices, std::vector<int>& indices) const override;
  /// Appends only the triangles whose cells overlap an XZ rectangle (tiled baking).
  void AppendWorldTrianglesIn(const glm::vec2& minXZ, const glm::vec2& maxXZ, std::vector<glm::vec3>& vertices,
                              std::vector<int>& indices) const;
};

}  // namespace veloria
