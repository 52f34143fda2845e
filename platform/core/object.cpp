// Transforms, scene objects, components and behaviours.
#include "platform/core/object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace veloria {

// ---------------------------------------------------------------------------------------------------------------
// Transform
// ---------------------------------------------------------------------------------------------------------------

Transform* Transform::Parent() const { return m_owner.m_parent ? &m_owner.m_parent->m_transform : nullptr; }

size_t Transform::ChildCount() const { return m_owner.m_children.size(); }

// An index past the last child throws std::out_of_range, because at() checks the bound.
Transform& Transform::Child(size_t index) const { return m_owner.m_children.at(index)->m_transform; }

// The position is found by a linear search and is not stored, so it stays right after siblings
// come and go. A root is looked up among the world's roots.
size_t Transform::SiblingIndex() const {
  const auto& list = m_owner.m_parent ? m_owner.m_parent->m_children : m_owner.m_world.Roots();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == &m_owner) return i;
  return 0;
}

// Nothing is cached: each call walks up to the root and multiplies on the way back, so a write to
// a local field counts at once and the cost grows with depth.
glm::mat4 Transform::LocalToWorld() const {
  // Translation * rotation * scale, written out: the rotation's columns scaled, the position as the last column.
  glm::mat4 local = glm::toMat4(localRotation);
  local[0] *= localScale.x;
  local[1] *= localScale.y;
  local[2] *= localScale.z;
  local[3] = glm::vec4(localPosition, 1);
  const Transform* parent = Parent();
  return parent ? parent->LocalToWorld() * local : local;
}

// Needs a nonzero scale on each axis up the chain, since a matrix flattened along an axis has no
// inverse. SetPosition on a child depends on this too.
glm::mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

glm::vec3 Transform::Position() const {
  const Transform* parent = Parent();
  return parent ? parent->TransformPoint(localPosition) : localPosition;
}

// The world point is taken into the parent's space. With an unrotated parent at (10, 0, 0) scaled
// by 2, p = (14, 0, 0) gives localPosition (2, 0, 0).
void Transform::SetPosition(const glm::vec3& p) {
  const Transform* parent = Parent();
  localPosition = parent ? parent->InverseTransformPoint(p) : p;
}

glm::quat Transform::Rotation() const {
  const Transform* parent = Parent();
  return parent ? parent->Rotation() * localRotation : localRotation;
}

// Solves parent * local = q for local, hence the inverse on the left. Normalizing keeps rounding
// errors from building up over repeated sets.
void Transform::SetRotation(const glm::quat& q) {
  const Transform* parent = Parent();
  localRotation = parent ? glm::normalize(glm::inverse(parent->Rotation()) * q) : glm::normalize(q);
}

// Multiplies the scales axis by axis and ignores rotations between levels. A child turned 90
// degrees about Z under a parent scaled (2, 1, 1) still reports (2, 1, 1), although it is its own
// Y axis that is stretched.
glm::vec3 Transform::LossyScale() const {
  const Transform* parent = Parent();
  return parent ? parent->LossyScale() * localScale : localScale;
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
  glm::vec3 dir = target - Position();
  // A target at the object's own position gives no direction, and normalizing a zero vector would
  // put NaN into the rotation, so the old rotation is kept.
  if (glm::length(dir) < 1e-6f) return;
  // The left-handed variant is the one that maps +Z to the direction, matching Forward().
  SetRotation(glm::quatLookAtLH(glm::normalize(dir), up));
}

glm::vec3 Transform::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::Up() const { return Rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(LocalToWorld() * glm::vec4(local, 1));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(WorldToLocal() * glm::vec4(world, 1));
}

// Scale and position play no part, so the vector keeps its length, unlike in TransformPoint.
glm::vec3 Transform::TransformDirection(const glm::vec3& local) const { return Rotation() * local; }

// Multiplying on the right turns about the object's own axes; on the left it would turn about the
// parent's.
void Transform::Rotate(const glm::vec3& eulerDegrees) {
  localRotation = glm::normalize(localRotation * EulerToQuat(eulerDegrees));
}

glm::vec3 Transform::EulerAngles() const { return QuatToEuler(Rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
glm::vec3 Transform::LocalEulerAngles() const { return QuatToEuler(localRotation); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { localRotation = EulerToQuat(degrees); }

// In double precision so that whole angles read back whole: q = qy * qx * qz.
glm::quat EulerToQuat(const glm::vec3& degrees) {
  // A quaternion holds the cosine and sine of half the angle: 90 degrees about Y becomes w =
  // 0.7071, y = 0.7071. The constructor takes w first.
  const glm::dvec3 half = glm::radians(glm::dvec3(degrees)) * 0.5;
  const glm::dquat qx(std::cos(half.x), std::sin(half.x), 0, 0);
  const glm::dquat qy(std::cos(half.y), 0, std::sin(half.y), 0);
  const glm::dquat qz(std::cos(half.z), 0, 0, std::sin(half.z));
  return glm::quat(glm::normalize(qy * qx * qz));
}

glm::vec3 QuatToEuler(const glm::quat& rotation) {
  // The matrix formulas below hold only for a unit quaternion.
  const glm::dquat q = glm::normalize(glm::dquat(rotation));
  // The rotation matrix's entries that the Y-X-Z order determines (row, column).
  const double m02 = 2 * (q.x * q.z + q.y * q.w), m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
  const double m10 = 2 * (q.x * q.y + q.z * q.w), m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
  // In this order the entry equals -sin(X), so X comes from it alone, while the pairs m02, m22 and
  // m10, m11 carry Y and Z, each multiplied by cos(X).
  const double m12 = 2 * (q.y * q.z - q.x * q.w);
  const double m00 = 1 - 2 * (q.y * q.y + q.z * q.z), m20 = 2 * (q.x * q.z - q.y * q.w);
  // Rounding can push the value slightly past 1, where asin would return NaN.
  const double x = std::asin(std::clamp(-m12, -1.0, 1.0));
  double y, z;
  // Within about 0.026 degrees of vertical cos(X) is nearly 0, so both atan2 pairs shrink to
  // rounding noise and the other branch is needed.
  if (std::abs(m12) < 0.9999999) {
    y = std::atan2(m02, m22);
    z = std::atan2(m10, m11);
  } else {  // looking straight up or down: only the sum of Y and Z is defined; Z is taken as 0
    y = std::atan2(-m20, m00);
    z = 0;
  }
  // Brings an angle into [0, 360): -90 becomes 270. fmod keeps the sign of its input, so negatives
  // are shifted up afterwards.
  auto wrap = [](double radians) {
    double d = std::fmod(glm::degrees(radians), 360.0);
    if (d < 0) d += 360;
    const float f = float(d);
    // A tiny negative such as -1e-10 becomes just under 360 as a double but rounds to 360 as a
    // float, which is outside the range.
    return f >= 360.0f ? 0.0f : f;
  };
  return {wrap(x), wrap(y), wrap(z)};
}

// Inactive children count too, and of several with the same name the first in child order is
// returned.
Transform* Transform::Find(std::string_view name) const {
  for (const auto& child : m_owner.m_children)
    if (child->name == name) return &child->m_transform;
  return nullptr;
}

// Moves ownership between child lists in a fixed order: read the world pose, detach, attach,
// restore the pose, then update the active state.
void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  SceneObject* newParent = parent ? &parent->m_owner : nullptr;
  if (newParent == m_owner.m_parent) return;
  for (SceneObject* p = newParent; p; p = p->m_parent)
    if (p == &m_owner) return;  // cannot parent to a descendant
  // The pose is derived from the parent chain, so it has to be read before m_parent changes.
  const glm::vec3 pos = Position();
  const glm::quat rot = Rotation();
  const glm::vec3 scale = LossyScale();

  World& world = m_owner.m_world;
  auto& from = m_owner.m_parent ? m_owner.m_parent->m_children : world.m_roots;
  std::unique_ptr<SceneObject> self;
  for (auto it = from.begin(); it != from.end(); ++it)
    if (it->get() == &m_owner) {
      // Ownership is taken out first, so that erasing the slot removes an empty pointer and does
      // not destroy the object.
      self = std::move(*it);
      from.erase(it);
      break;
    }
  m_owner.m_parent = newParent;
  ++world.m_hierarchyVersion;
  (newParent ? newParent->m_children : world.m_roots).push_back(std::move(self));

  // The setters solve against the new m_parent. Without this step the local values stay as they
  // are and the object moves with its new parent's frame.
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
    const glm::vec3 parentScale = parent ? parent->LossyScale() : glm::vec3(1);
    // A world scale of 2 under a parent scaled by 4 gives a local scale of 0.5.
    localScale = scale / parentScale;
  }
  // The new parent may differ in active state; this runs last, so callbacks see the object
  // attached and in place.
  m_owner.RefreshActiveInHierarchy();
}

// ---------------------------------------------------------------------------------------------------------------
// Component and Behaviour
// ---------------------------------------------------------------------------------------------------------------

Transform& Component::transform() const { return m_object->transform(); }

World& Component::GetWorld() const { return m_object->GetWorld(); }

// typeid on the object yields its most derived class, so an unregistered subclass gives nullptr
// even when its base is registered.
const TypeInfo* Component::Type() const { return Registry::Find(std::type_index(typeid(*this))); }

void Component::SetEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  GetWorld().RefreshLive(*this);
}

// m_object is null until the component has been added to an object.
std::string Component::DisplayText() const { return m_object ? m_object->name : "none"; }

RoutineHandle Behaviour::StartRoutine(Routine routine) { return GetWorld().StartRoutine(*this, std::move(routine)); }
void Behaviour::StopRoutine(RoutineHandle handle) { GetWorld().StopRoutine(handle); }
void Behaviour::StopAllRoutines() { GetWorld().StopAllRoutines(*this); }
void Behaviour::Invoke(const std::string& name, double seconds, double repeatInterval) {
  GetWorld().Invoke(*this, name, seconds, repeatInterval);
}
void Behaviour::CancelInvoke(const std::string& name) { GetWorld().CancelInvoke(*this, name); }
bool Behaviour::IsInvoking(const std::string& name) const { return GetWorld().IsInvoking(*this, name); }

// ---------------------------------------------------------------------------------------------------------------
// SceneObject
// ---------------------------------------------------------------------------------------------------------------

SceneObject::SceneObject(World& world, std::string objectName) : name(std::move(objectName)), m_world(world) {}

SceneObject::~SceneObject() {
  // Children first, then components, so that nothing outlives what it is attached to.
  m_children.clear();
  m_components.clear();
}

void SceneObject::SetActive(bool active) {
  if (m_activeSelf == active) return;
  // Told before the flag changes, so the world still sees the object as it was. This also happens
  // when a parent has already made it inactive.
  if (!active) m_world.NotifyBeforeLeave(*this);
  m_activeSelf = active;
  RefreshActiveInHierarchy();
}

// Recomputes the flag from the object's own switch and its parent's result. A child switched off
// itself stays off when its parent comes back.
void SceneObject::RefreshActiveInHierarchy() {
  const bool now = m_activeSelf && (!m_parent || m_parent->m_activeInHierarchy);
  // Descendants depend on this object only through this flag, so an unchanged value ends the walk.
  if (now == m_activeInHierarchy) return;
  m_activeInHierarchy = now;
  m_world.OnActiveChanged(*this);
  // The index and the size read afresh keep the loop valid if a callback adds a child, where an
  // iterator could dangle.
  for (size_t i = 0; i < m_children.size(); ++i) m_children[i]->RefreshActiveInHierarchy();
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
  Component& c = *component;
  // Must be set before AttachComponent, which reaches the world's code with a component whose
  // GetWorld() and transform() dereference it.
  c.m_object = this;
  m_components.push_back(std::move(component));
  AttachComponent(&c);
  return c;
}

void SceneObject::AttachComponent(Component* component) { m_world.OnComponentAdded(*component); }

Component* SceneObject::GetComponentByTypeName(std::string_view typeName) const {
  const TypeInfo* wanted = Registry::Find(typeName);
  if (!wanted) return nullptr;
  for (const auto& c : m_components) {
    const TypeInfo* t = c->Type();
    if (t && t->IsA(*wanted)) return c.get();
  }
  return nullptr;
}

// Walks one name per turn: "Arm/Hand" finds Arm, then Hand below it. An empty path returns this
// object. Among equal names only the first is followed, with no backtracking.
SceneObject* SceneObject::FindChild(std::string_view path) const {
  const SceneObject* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (const auto& child : at->m_children)
      if (child->name == part) {
        next = child.get();
        break;
      }
    if (!next) return nullptr;
    at = next;
    // The npos test is needed because npos + 1 wraps to 0, which would start the same path again
    // without end.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(at);
}

int SceneObject::SendMessage(std::string_view opName, const std::optional<Value>& argument) {
  int calls = 0;
  // Copy the list of handles first: an operation may add or destroy components.
  std::vector<Ref<Component>> targets;
  for (const auto& c : m_components) targets.emplace_back(c.get());
  for (const Ref<Component>& ref : targets) {
    // Empty when an earlier call destroyed the component. Components added by a call are not in
    // the list and miss this message.
    Component* c = ref.Get();
    if (!c) continue;
    const TypeInfo* type = c->Type();
    const OperationInfo* op = type ? type->FindOperation(opName) : nullptr;
    if (!op) continue;
    std::vector<Value> args;
    // An operation without parameters is still called and the argument dropped; one with
    // parameters gets an empty list when no argument was given.
    if (argument && !op->parameters.empty()) args.push_back(*argument);
    op->invoke(*c, args);
    ++calls;
  }
  return calls;
}

}  // namespace veloria
