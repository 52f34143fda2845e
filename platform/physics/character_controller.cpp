// Moving a capsule by sweeps: a step-up pass, a sliding pass along the ground and walls, a drop pass that lands it
// (or leaves it falling); and the locomotion that drives it from the move axes.
#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace veloria {

namespace {
constexpr glm::vec3 kUp(0, 1, 0);
bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

CharacterController::CharacterController() {
  center = {0, 1, 0};
  radius = 0.35f;
  height = 2;
  direction = 1;
}

float CharacterController::Radius() const { return CheckedSize(radius, "radius"); }

float CharacterController::HalfSegment() const {
  return std::max(0.f, CheckedSize(height, "height") / 2 - Radius());
}

CharacterController::Sweep CharacterController::Cast(const glm::vec3& position, const glm::vec3& dir,
                                                     float distance) const {
  Sweep out;
  PhysicsSystem* physics = GetPhysics(GetWorld());
  if (!physics || distance <= 0) return out;
  const glm::vec3 c = position + center;
  const float half = HalfSegment();
  RaycastHit hit;
  // The swept capsule is a skin thinner than the real one, so touching surfaces do not stop it at once.
  const float r = std::max(Radius() - skinWidth * 0.5f, Collider::kMinSize);
  if (physics->CapsuleCast(c + kUp * half, c - kUp * half, r, dir, distance, &hit, collisionMask,
                           QueryTriggers::Ignore, &Object())) {
    out.hit = true;
    out.distance = hit.distance;
    out.normal = hit.normal;
    out.point = hit.point;
  }
  return out;
}

glm::vec3 CharacterController::Slide(glm::vec3 position, glm::vec3 motion, bool horizontal, uint32_t* flags) const {
  const glm::vec3 original = motion;
  for (int i = 0; i < 4; ++i) {
    const float length = glm::length(motion);
    if (length < 1e-5f) break;
    const glm::vec3 dir = motion / length;
    const Sweep s = Cast(position, dir, length + skinWidth);
    if (!s.hit) {
      position += motion;
      break;
    }
    const float travel = std::max(0.f, s.distance - skinWidth);
    position += dir * std::min(travel, length);
    glm::vec3 normal = s.normal;
    if (normal.y > 0.7f && !horizontal) *flags |= kCollidedBelow;
    else if (normal.y < -0.7f) *flags |= kCollidedAbove;
    else *flags |= kCollidedSides;
    // On a side pass anything but flat ground is a wall: slide along it without being lifted up it. Slopes and
    // steps are climbed by the step lift before this pass and the drop after it, so an edge's slanted normal
    // cannot carry the character up a step that is too high.
    if (horizontal && normal.y < 0.95f) {
      normal.y = 0;
      if (glm::length(normal) < 1e-5f) break;
      normal = glm::normalize(normal);
    }
    motion = dir * std::max(0.f, length - travel);
    motion -= normal * glm::dot(motion, normal);
    // Never slide back against the wish direction (corners would bounce).
    if (glm::dot(motion, original) <= 0) break;
  }
  return position;
}

// A capsule resting on an edge or a step's lip gets a slanted normal from the sweep; the surface it stands on lies
// just past the contact against the normal's horizontal part, and a short ray straight down there finds it.
glm::vec3 CharacterController::SurfaceNormal(const Sweep& s, const glm::vec3& position) const {
  if (s.normal.y > 0.999f) return s.normal;
  PhysicsSystem* physics = GetPhysics(GetWorld());
  if (!physics) return s.normal;
  glm::vec3 inward(-s.normal.x, 0, -s.normal.z);
  inward = glm::length(inward) > 1e-5f ? glm::normalize(inward) * 0.02f : glm::vec3(0);
  (void)position;
  RaycastHit hit;
  const Ray ray{s.point + inward + kUp * 0.05f, -kUp};
  if (physics->Raycast(ray, 0.15f, &hit, collisionMask, QueryTriggers::Ignore) &&
      !(hit.collider && &hit.collider->Object() == &Object()) && hit.normal.y > s.normal.y)
    return hit.normal;
  return s.normal;
}

glm::vec3 CharacterController::Drop(glm::vec3 position, float distance, bool* landed, glm::vec3* normal,
                                    glm::vec3* point) const {
  const Sweep s = Cast(position, -kUp, distance + skinWidth);
  if (!s.hit) {
    *landed = false;
    return position - kUp * distance;
  }
  *landed = true;
  *normal = SurfaceNormal(s, position);
  *point = s.point;
  return position - kUp * std::max(0.f, s.distance - skinWidth);
}

uint32_t CharacterController::Move(const glm::vec3& motion) {
  if (!Finite(motion)) {
    if (!m_reportedBad) {
      m_reportedBad = true;
      Log::Warning(Object().name + ": character move refused: the offset is not finite", "physics");
    }
    return kCollidedNone;
  }
  Transform& t = transform();
  const glm::vec3 start = t.Position();
  if (!Finite(start)) return kCollidedNone;
  const float minWalkY = std::cos(glm::radians(std::clamp(slopeLimit, 0.f, 89.f)));
  const glm::vec3 horizontal(motion.x, 0, motion.z);
  const float step = std::max(0.f, stepOffset);
  const bool moving = glm::length(horizontal) > 1e-6f;

  glm::vec3 support(0);
  auto attempt = [&](float lift, uint32_t* flags, bool* landed, glm::vec3* groundNormal) {
    glm::vec3 p = start;
    // Up: the step lift and any upward motion.
    const float up = lift + std::max(0.f, motion.y);
    if (up > 0) {
      const Sweep s = Cast(p, kUp, up + skinWidth);
      const float rise = s.hit ? std::max(0.f, s.distance - skinWidth) : up;
      if (s.hit && motion.y > 0 && rise < up - 1e-4f) *flags |= kCollidedAbove;
      p += kUp * rise;
    }
    const float lifted = p.y - start.y - std::max(0.f, motion.y);
    // Along the ground.
    if (moving) p = Slide(p, horizontal, true, flags);
    // Down: undo the lift, follow the downward motion, and snap onto ground a step below when walking.
    const float down = std::max(0.f, lifted) + std::max(0.f, -motion.y) + ((m_grounded && motion.y <= 0) ? step : 0);
    *landed = false;
    if (down > 0) {
      glm::vec3 dropped = Drop(p, down, landed, groundNormal, &support);
      if (!*landed && m_grounded && motion.y <= 0) {
        // Nothing within the snap: walking off an edge, fall only by this move's own downward motion.
        dropped = p - kUp * (std::max(0.f, lifted) + std::max(0.f, -motion.y));
      }
      p = dropped;
    }
    return p;
  };

  uint32_t flags = 0;
  bool landed = false;
  glm::vec3 groundNormal = kUp;
  glm::vec3 end = attempt(moving && m_grounded ? step : 0, &flags, &landed, &groundNormal);
  // A step that lands on a slope too steep to walk, or on something higher than a step (resting on its lip), is
  // no step: move again at floor height.
  if (moving && m_grounded && landed && end.y > start.y + 1e-3f &&
      (groundNormal.y < minWalkY || support.y > start.y + step + skinWidth)) {
    flags = 0;
    end = attempt(0, &flags, &landed, &groundNormal);
  }
  m_grounded = landed && groundNormal.y >= minWalkY;
  if (landed) flags |= m_grounded ? kCollidedBelow : kCollidedSides;
  m_groundNormal = landed ? groundNormal : kUp;
  const double dt = GetWorld().clock().deltaTime;
  m_velocity = dt > 0 ? (end - start) / float(dt) : glm::vec3(0);
  m_flags = flags;
  t.SetPosition(end);
  if (PhysicsSystem* physics = GetPhysics(GetWorld()); physics && end.y < physics->fallLimit) {
    Log::Warning(Object().name + " fell below " + FormatNumber(physics->fallLimit) + " and is deactivated",
                 "physics");
    Object().SetActive(false);
  }
  return flags;
}

// ---------------------------------------------------------------------------------------------------------------
// Locomotion
// ---------------------------------------------------------------------------------------------------------------

bool LocomotionController::IsGrounded() const {
  const CharacterController* c = GetComponent<CharacterController>();
  return c && c->IsGrounded();
}

float LocomotionController::Speed() const { return glm::length(glm::vec2(m_velocity.x, m_velocity.z)); }

void LocomotionController::OnPhysicsStep() {
  CharacterController* controller = GetComponent<CharacterController>();
  if (!controller || !controller->IsActiveAndEnabled()) return;
  const float dt = float(GetWorld().clock().deltaTime);
  if (dt <= 0) return;
  glm::vec3 wish(moveInput.x, 0, moveInput.z);
  if (!Finite(wish)) wish = glm::vec3(0);
  const float amount = std::min(1.f, glm::length(wish));
  const float speed = amount < 1e-3f           ? 0
                      : isSprinting            ? sprintSpeed
                      : amount < runThreshold  ? walkSpeed
                                               : runSpeed;
  const glm::vec3 target = amount > 1e-3f ? wish / glm::length(wish) * speed : glm::vec3(0);
  glm::vec3 horizontal(m_velocity.x, 0, m_velocity.z);
  const glm::vec3 change = target - horizontal;
  const float maxChange = std::max(0.f, acceleration) * dt;
  horizontal += glm::length(change) > maxChange ? glm::normalize(change) * maxChange : change;

  PhysicsSystem* physics = GetPhysics(GetWorld());
  const float g = (physics ? physics->Gravity().y : -9.81f) * gravityScale;
  float vy = m_velocity.y;
  const bool grounded = controller->IsGrounded();
  if (grounded && !m_jumping) vy = std::min(vy, 0.f);
  if (m_jumpRequested && grounded) {
    vy = std::sqrt(std::max(0.f, 2 * -g * jumpHeight));
    m_jumping = true;
    if (Animator* anim = GetComponent<Animator>(); anim && !jumpParameter.empty()) anim->SetTrigger(jumpParameter);
  }
  m_jumpRequested = false;
  vy += g * dt;
  const uint32_t flags = controller->Move(glm::vec3(horizontal.x, vy, horizontal.z) * dt);
  const glm::vec3 moved = controller->Velocity();
  m_velocity = glm::vec3(moved.x, vy, moved.z);
  if (controller->IsGrounded() && vy <= 0) {
    m_velocity.y = 0;
    m_jumping = false;
  }
  if ((flags & kCollidedAbove) && m_velocity.y > 0) m_velocity.y = 0;
  // Turn toward the motion (unless something else decides the facing, such as aiming a bow).
  if (amount > 1e-3f && faceMotion) {
    const glm::vec3 dir = glm::normalize(wish);
    const glm::quat want = glm::quatLookAtLH(dir, kUp);
    const glm::quat have = transform().Rotation();
    const float angle = glm::degrees(2 * std::acos(std::clamp(std::abs(glm::dot(have, want)), 0.f, 1.f)));
    const float maxTurn = std::max(0.f, turnSpeed) * dt;
    const float t = angle <= maxTurn || angle < 1e-3f ? 1.f : maxTurn / angle;
    transform().SetRotation(glm::normalize(glm::slerp(have, want, t)));
  }
}

void LocomotionController::OnFrame() {
  Animator* anim = GetComponent<Animator>();
  if (!anim) return;
  if (!forwardParameter.empty()) anim->SetFloat(forwardParameter, Speed());
  if (!sprintParameter.empty()) anim->SetBool(sprintParameter, isSprinting);
  if (!groundedParameter.empty()) anim->SetBool(groundedParameter, IsGrounded());
}

void LocomotionInput::OnFrame() {
  LocomotionController* controller = GetComponent<LocomotionController>();
  if (!controller) return;
  const Input& input = GetWorld().input();
  glm::vec3 wish(input.GetAxis(horizontalAxis), 0, input.GetAxis(verticalAxis));
  if (glm::length(wish) > 1) wish = glm::normalize(wish);
  if (cameraRelative) {
    if (const Camera* cam = Camera::Main(GetWorld())) {
      glm::vec3 forward = cam->transform().Forward();
      forward.y = 0;
      if (glm::length(forward) > 1e-4f) {
        forward = glm::normalize(forward);
        const glm::vec3 right(forward.z, 0, -forward.x);  // +X when forward is +Z (left-handed, y up)
        wish = right * wish.x + forward * wish.z;
      }
    }
  }
  controller->moveInput = wish;
  if (!jumpButton.empty() && input.GetButtonDown(jumpButton)) controller->Jump();
}

void LocomotionInput::OnDisable() {
  if (LocomotionController* controller = GetComponent<LocomotionController>()) controller->moveInput = glm::vec3(0);
}

VELORIA_REGISTER(CharacterController, CapsuleCollider) {
  type.Field("slopeLimit", &CharacterController::slopeLimit);
  type.Field("stepOffset", &CharacterController::stepOffset);
  type.Field("skinWidth", &CharacterController::skinWidth);
  type.Property("isGrounded", ValueType::Bool, [](const CharacterController& c) { return Value(c.IsGrounded()); });
  type.Property("velocity", ValueType::Vec3, [](const CharacterController& c) { return Value(c.Velocity()); });
}

VELORIA_REGISTER(LocomotionController, Behaviour) {
  type.Field("walkSpeed", &LocomotionController::walkSpeed);
  type.Field("runSpeed", &LocomotionController::runSpeed);
  type.Field("sprintSpeed", &LocomotionController::sprintSpeed);
  type.Field("runThreshold", &LocomotionController::runThreshold);
  type.Field("acceleration", &LocomotionController::acceleration);
  type.Field("jumpHeight", &LocomotionController::jumpHeight);
  type.Field("gravityScale", &LocomotionController::gravityScale);
  type.Field("turnSpeed", &LocomotionController::turnSpeed);
  type.Field("faceMotion", &LocomotionController::faceMotion);
  type.Field("isSprinting", &LocomotionController::isSprinting);
  type.Field("moveInput", &LocomotionController::moveInput);
  type.Property("isGrounded", ValueType::Bool, [](const LocomotionController& c) { return Value(c.IsGrounded()); });
  type.Property("speed", ValueType::Float, [](const LocomotionController& c) { return Value(c.Speed()); });
  type.Op("Jump", &LocomotionController::Jump);
  type.Op("ToggleSprint", &LocomotionController::ToggleSprint);
}

VELORIA_REGISTER(LocomotionInput, Behaviour) {
  type.Field("horizontalAxis", &LocomotionInput::horizontalAxis);
  type.Field("verticalAxis", &LocomotionInput::verticalAxis);
  type.Field("jumpButton", &LocomotionInput::jumpButton);
  type.Field("cameraRelative", &LocomotionInput::cameraRelative);
  type.Property("enabled", ValueType::Bool, [](const LocomotionInput& c) { return Value(c.IsEnabled()); },
                [](LocomotionInput& c, const Value& v) { c.SetEnabled(v.AsBool()); });
}

}  // namespace veloria
