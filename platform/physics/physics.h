// The physics world of a scene (Bullet, single-threaded) and the casts and layer rules that game code uses.
//
// Rules:
// - One PhysicsSystem per world, reached through World::Services().physics. Each fixed step of 0.02 s: the poses
//   of static colliders, kinematic bodies and triggers are taken from their transforms (only when they moved),
//   the simulation steps once, dynamic bodies' poses are written back to their transforms, then the step's
//   trigger and contact changes are delivered, each exactly once.
// - Trigger calls (OnTriggerEnter/Exit) and contact calls (OnContactBegin/End) go to the live behaviours of both
//   colliders' objects and of their bodies' objects. Pairs form only where at least one side has a body: two
//   static colliders never report each other. Contacts need a dynamic body or a character controller on one side.
// - An overlap ends exactly once however it ends: apart, a side disabled, deactivated, destroyed (before its
//   OnDestroy), switched between trigger and solid, or moved to a layer that does not collide. Callbacks may
//   destroy, spawn and move objects; what they change is seen by the next step.
// - Casts skip trigger colliders unless asked, and see what the last step (or the last cast's sync) placed.
// - Bad input (non-finite poses, forces, velocities; bad sizes; a bad mass) is logged and kept out of the
//   simulation; an object that falls below `fallLimit` is deactivated with a warning.
#pragma once

#include <glm/glm.hpp>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "platform/physics/rigid_body.h"

namespace veloria {

/// A layer mask reads and writes in scripts as its bits, one per layer.
template <>
struct ValueTraits<LayerMask> {
  static constexpr ValueType kind = ValueType::Int;
  static Value To(const LayerMask& m) { return Value(static_cast<long long>(m.value)); }
  static LayerMask From(const Value& v) { return LayerMask(static_cast<uint32_t>(v.AsInt())); }
};

class Camera;

/// Whether a cast sees trigger colliders.
enum class QueryTriggers { Ignore, Collide };

/// One hit of a cast.
struct RaycastHit {
  Ref<Collider> collider;
  glm::vec3 point{0};
  glm::vec3 normal{0};
  float distance = 0;
  /// The hit collider's object (nullptr once it is gone).
  SceneObject* Object() const;
  /// The body the hit collider belongs to, or nullptr.
  RigidBody* Body() const;
  /// The hit object's transform, or nullptr.
  Transform* GetTransform() const;
};

/// One point of a contact.
struct ContactPoint {
  glm::vec3 point{0};
  glm::vec3 normal{0};  ///< points from the other collider toward this one
  float separation = 0;
};

/// A contact between two solid colliders, as one side sees it.
struct Contact {
  Ref<Collider> thisCollider;
  Ref<Collider> collider;  ///< the other collider
  std::vector<ContactPoint> points;  ///< empty when the contact ends
  glm::vec3 normal{0};               ///< mean of the points' normals
  glm::vec3 impulse{0};              ///< total impulse the solver applied this step, along the normals
  glm::vec3 relativeVelocity{0};     ///< other body's velocity minus this one's
  /// The other collider's object (nullptr once it is gone).
  SceneObject* Object() const;
  /// The other collider's body, or nullptr.
  RigidBody* Body() const;
};

/// The physics world: Bullet behind a frame-driven system.
class PhysicsSystem : public EngineSystem {
 public:
  PhysicsSystem();
  ~PhysicsSystem() override;

  /// Gravity (m/s²).
  void SetGravity(const glm::vec3& gravity);
  glm::vec3 Gravity() const { return m_gravity; }
  /// Objects below this height are deactivated with a warning (a dynamic body, or a controller, that fell out).
  float fallLimit = -1000;

  /// Whether layers a and b collide (and form trigger pairs); all pairs do at first.
  bool GetLayerCollision(int a, int b) const;
  /// Sets whether layers a and b collide; existing overlaps that it ends end at the next step.
  void SetLayerCollision(int a, int b, bool collide);

  // --- Casts (see also the free functions below) ---
  bool Raycast(const Ray& ray, float maxDistance, RaycastHit* hit, LayerMask mask = Layers::DefaultRaycastLayers(),
               QueryTriggers triggers = QueryTriggers::Ignore);
  std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, LayerMask mask = Layers::DefaultRaycastLayers(),
                                     QueryTriggers triggers = QueryTriggers::Ignore);
  bool SphereCast(const Ray& ray, float radius, float maxDistance, RaycastHit* hit,
                  LayerMask mask = Layers::DefaultRaycastLayers(), QueryTriggers triggers = QueryTriggers::Ignore);
  /// Sweeps a capsule between the centres of its two caps along a direction; `ignore` (its colliders) is skipped.
  bool CapsuleCast(const glm::vec3& point1, const glm::vec3& point2, float radius, const glm::vec3& direction,
                   float maxDistance, RaycastHit* hit, LayerMask mask = Layers::DefaultRaycastLayers(),
                   QueryTriggers triggers = QueryTriggers::Ignore, const SceneObject* ignore = nullptr);
  std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                       LayerMask mask = Layers::DefaultRaycastLayers(),
                                       QueryTriggers triggers = QueryTriggers::Ignore);
  std::vector<Collider*> OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                                    LayerMask mask = Layers::DefaultRaycastLayers(),
                                    QueryTriggers triggers = QueryTriggers::Ignore);
  /// Overlapping colliders of a capsule, skipping the colliders of `ignore` and its children.
  std::vector<Collider*> OverlapCapsule(const glm::vec3& point1, const glm::vec3& point2, float radius,
                                        LayerMask mask, QueryTriggers triggers, const SceneObject* ignore);

  /// Takes every changed pose and setting from the scene into the simulation now (each step does this).
  void SyncTransforms();
  /// Number of live trigger overlaps and contacts (for tests and the debug view).
  size_t TriggerPairCount() const;
  size_t ContactPairCount() const;
  /// Visits every live collider's world-space outline as line segments (the debug view).
  void ForEachDebugLine(const std::function<void(const glm::vec3&, const glm::vec3&, const glm::vec4&)>& line);

  // Engine hooks.
  void PhysicsStep(World& world, double dt) override;
  void OnEntityDestroyed(World& world, Entity& entity) override;
  void BeforeLeave(World& world, SceneObject& object) override;

  // Called by components.
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void AddBody(RigidBody& body);
  void RemoveBody(RigidBody& body);
  void ApplyBodyState(RigidBody& body);

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
  glm::vec3 m_gravity{0, -9.81f, 0};
  std::array<uint32_t, 32> m_layerMatrix;
};

/// The physics system of a world, or nullptr (then casts hit nothing).
PhysicsSystem* GetPhysics(const World& world);

/// Casts a ray; false (hit untouched) when nothing is hit or the world has no physics.
bool Raycast(World& world, const Ray& ray, float maxDistance, RaycastHit* hit,
             LayerMask mask = Layers::DefaultRaycastLayers(), QueryTriggers triggers = QueryTriggers::Ignore);
/// Every hit along a ray, nearest first.
std::vector<RaycastHit> RaycastAll(World& world, const Ray& ray, float maxDistance,
                                   LayerMask mask = Layers::DefaultRaycastLayers(),
                                   QueryTriggers triggers = QueryTriggers::Ignore);
/// Casts the segment from `start` to `end`.
bool Linecast(World& world, const glm::vec3& start, const glm::vec3& end, RaycastHit* hit,
              LayerMask mask = Layers::DefaultRaycastLayers(), QueryTriggers triggers = QueryTriggers::Ignore);
/// Sweeps a sphere along a ray.
bool SphereCast(World& world, const Ray& ray, float radius, float maxDistance, RaycastHit* hit,
                LayerMask mask = Layers::DefaultRaycastLayers(), QueryTriggers triggers = QueryTriggers::Ignore);
/// Colliders overlapping a sphere.
std::vector<Collider*> OverlapSphere(World& world, const glm::vec3& center, float radius,
                                     LayerMask mask = Layers::DefaultRaycastLayers(),
                                     QueryTriggers triggers = QueryTriggers::Ignore);
/// Colliders overlapping a box.
std::vector<Collider*> OverlapBox(World& world, const glm::vec3& center, const glm::vec3& halfExtents,
                                  const glm::quat& rotation = glm::quat(1, 0, 0, 0),
                                  LayerMask mask = Layers::DefaultRaycastLayers(),
                                  QueryTriggers triggers = QueryTriggers::Ignore);

/// The ray from a camera through a point in window pixels (origin bottom left) of a window of the given size.
Ray ScreenPointToRay(const Camera& camera, const glm::vec2& pixel, float width, float height);
/// The ray from a camera through a viewport point ((0, 0) bottom left, (1, 1) top right).
Ray ViewportPointToRay(const Camera& camera, const glm::vec2& viewport);

}  // namespace veloria
