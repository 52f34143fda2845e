// The character controller and the third-person locomotion built on it.
//
// CharacterController is an upright capsule collider that moves itself: Move sweeps the capsule through the world,
// slides along walls, climbs steps up to `stepOffset` and slopes up to `slopeLimit`, snaps down small drops so it
// stays on terrain, and reports what it touched. It counts as a body for triggers and contacts (a survivor's reach
// volume, a sword in its hand), and its own object and children never block it.
//
// LocomotionController walks, runs, sprints (a flag that can be flipped) and jumps by moving the controller every
// physics step, turning toward its motion. LocomotionInput reads the named move axes and the jump button each frame
// and hands them over relative to the main camera's yaw; disabling it stops the walk (the character keeps falling
// and stays on the ground). Speeds, jump, turn rate and acceleration are fields in the registry.
#pragma once

#include <cstdint>
#include <string>

#include "platform/physics/collider.h"
#include "platform/physics/layers.h"

namespace veloria {

/// What a Move touched.
enum CollisionFlags : uint32_t {
  kCollidedNone = 0,
  kCollidedSides = 1,
  kCollidedAbove = 2,
  kCollidedBelow = 4,
};

/// An upright capsule that moves by sweeps rather than by the simulation.
class CharacterController : public CapsuleCollider {
 public:
  CharacterController();
  /// Steepest walkable slope, degrees.
  float slopeLimit = 45;
  /// Highest step climbed without a jump, metres.
  float stepOffset = 0.35f;
  /// Gap kept between the capsule and what it touches.
  float skinWidth = 0.02f;
  /// Layers that block the character.
  LayerMask collisionMask = LayerMask::All();

  bool IsCharacter() const override { return true; }
  /// Moves by a world-space offset, sliding and stepping; returns CollisionFlags bits.
  uint32_t Move(const glm::vec3& motion);
  /// Whether the last move ended on walkable ground.
  bool IsGrounded() const { return m_grounded; }
  /// Velocity of the last move (its offset over the step's time).
  glm::vec3 Velocity() const { return m_velocity; }
  /// Flags of the last move.
  uint32_t LastFlags() const { return m_flags; }
  /// Normal of the ground under the character after the last move (up when in the air).
  glm::vec3 GroundNormal() const { return m_groundNormal; }

 private:
  struct Sweep {
    bool hit = false;
    float distance = 0;
    glm::vec3 normal{0};
    glm::vec3 point{0};
  };
  Sweep Cast(const glm::vec3& position, const glm::vec3& direction, float distance) const;
  glm::vec3 Slide(glm::vec3 position, glm::vec3 motion, bool horizontal, uint32_t* flags) const;
  glm::vec3 Drop(glm::vec3 position, float distance, bool* landed, glm::vec3* normal, glm::vec3* point) const;
  glm::vec3 SurfaceNormal(const Sweep& sweep, const glm::vec3& position) const;
  float Radius() const;
  float HalfSegment() const;

  bool m_grounded = false;
  glm::vec3 m_velocity{0};
  glm::vec3 m_groundNormal{0, 1, 0};
  uint32_t m_flags = 0;
  bool m_reportedBad = false;
};

/// Walks, runs, sprints and jumps a CharacterController on the same object.
class LocomotionController : public Behaviour {
 public:
  float walkSpeed = 2;
  float runSpeed = 4.5f;
  float sprintSpeed = 7;
  /// Input magnitude below which the character walks rather than runs.
  float runThreshold = 0.6f;
  /// Horizontal acceleration toward the wanted speed, m/s².
  float acceleration = 25;
  /// Height of a jump, metres.
  float jumpHeight = 1.1f;
  /// Multiplies the physics world's gravity.
  float gravityScale = 1.5f;
  /// Turn rate toward the motion, degrees per second.
  float turnSpeed = 720;
  /// Turns toward the motion; off, the character keeps the facing that game code gives it (strafing).
  bool faceMotion = true;
  /// Sprinting: a flag the game flips (a toggle, not a hold).
  bool isSprinting = false;
  /// World-space wish direction (magnitude up to 1), set by LocomotionInput or by game code.
  glm::vec3 moveInput{0};
  /// Names of the animator parameters it writes when the object has an animator ("" leaves one out).
  std::string forwardParameter = "forward";
  std::string sprintParameter = "sprint";
  std::string groundedParameter = "grounded";
  std::string jumpParameter = "jump";

  /// Jumps at the next physics step when grounded.
  void Jump() { m_jumpRequested = true; }
  /// Flips the sprint flag.
  void ToggleSprint() { isSprinting = !isSprinting; }
  /// Whether the character stands on walkable ground.
  bool IsGrounded() const;
  /// Current velocity.
  glm::vec3 Velocity() const { return m_velocity; }
  /// Horizontal speed.
  float Speed() const;

  void OnPhysicsStep() override;
  void OnFrame() override;

 private:
  glm::vec3 m_velocity{0};
  bool m_jumpRequested = false;
  bool m_jumping = false;
};

/// Feeds a LocomotionController from the named axes and buttons, relative to the main camera's yaw.
class LocomotionInput : public Behaviour {
 public:
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  std::string jumpButton = "Jump";
  /// Turn the input by the main camera's yaw (otherwise world axes: +Z forward, +X right).
  bool cameraRelative = true;

  void OnFrame() override;
  void OnDisable() override;
};

}  // namespace veloria
