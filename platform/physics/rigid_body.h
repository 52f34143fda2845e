// Rigid bodies: dynamic (moved by the simulation), kinematic (moved by its transform, pushes dynamic bodies) or,
// with no body at all, static. A body gathers every collider on its object and on child objects that have no
// body of their own.
//
// Force modes, per physics step of dt = 0.02 s (m the mass):
//   Force          the velocity changes by F / m × dt at the next step; added once, it is a one-step push
//                  (the "continuous" mode applied for a single step); added every step, a steady force.
//   Acceleration   the velocity changes by a × dt at the next step, whatever the mass.
//   Impulse        the velocity changes by J / m at once.
//   VelocityChange the velocity changes by Δv at once, whatever the mass.
// Drag: with no contact the velocity decays as e^(−drag × t) (angular velocity likewise with angularDrag).
// A non-finite force, velocity or position is refused with a log line; it never reaches the simulation.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

#include "platform/core/object.h"

namespace veloria {

struct BodyProxy;
class PhysicsSystem;

/// How a force is applied.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

/// Bits that freeze movement along or rotation about world axes.
enum RigidbodyConstraints : uint32_t {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 1,
  kFreezePositionY = 1u << 2,
  kFreezePositionZ = 1u << 3,
  kFreezeRotationX = 1u << 4,
  kFreezeRotationY = 1u << 5,
  kFreezeRotationZ = 1u << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

/// A body the physics world moves (or, when kinematic, that follows its transform).
class RigidBody : public Component {
 public:
  ~RigidBody() override;

  /// Mass in kilograms; a dynamic body with a mass ≤ 0 or not finite is logged and simulated with mass 1.
  float mass = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool useGravity = true;
  /// Moved by its transform, not by the simulation; switching it on keeps the body where it is.
  bool isKinematic = false;
  /// Sweeps the body between steps so that a fast one does not pass through thin colliders.
  bool continuousCollision = false;
  /// RigidbodyConstraints bits.
  uint32_t constraints = kFreezeNone;

  /// Linear velocity (world, m/s).
  glm::vec3 Velocity() const { return m_velocity; }
  void SetVelocity(const glm::vec3& v);
  /// Angular velocity (world, radians/s).
  glm::vec3 AngularVelocity() const { return m_angularVelocity; }
  void SetAngularVelocity(const glm::vec3& w);
  /// Adds a force at the centre (see the force modes above).
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  /// Adds a torque (the same modes, about the centre).
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  /// Adds a force at a world point (Force and Impulse give a torque too).
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& point, ForceMode mode = ForceMode::Force);
  /// Whether the simulation has put the body to sleep.
  bool IsSleeping() const;
  /// Puts the body to sleep until something touches it or it is woken.
  void Sleep();
  /// Wakes the body.
  void WakeUp();
  /// Teleports the body (and its object) to a world position; velocities are kept.
  void MovePosition(const glm::vec3& position);
  /// Teleports the body (and its object) to a world rotation.
  void MoveRotation(const glm::quat& rotation);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  bool CheckFinite(const glm::vec3& v, const char* what);
  glm::vec3 m_velocity{0};
  glm::vec3 m_angularVelocity{0};
  glm::vec3 m_pendingForce{0};      ///< Force and Acceleration (as force) for the next step
  glm::vec3 m_pendingTorque{0};
  bool m_sleepRequested = false;
  bool m_wakeRequested = false;
  bool m_velocityDirty = false;     ///< velocities set by game code since the last step
  BodyProxy* m_proxy = nullptr;     ///< owned by the physics system while the body is live
  bool m_reportedBad = false;
};

}  // namespace veloria
