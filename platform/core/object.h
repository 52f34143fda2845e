// Scene objects, their transforms and components, and behaviours (components with a lifecycle).
//
// Rules:
// - The world owns root objects; an object owns its components and its children. Others hold Ref<T>.
// - Adding a component outside a build (a scene load or a template) runs its creation calls at once when the
//   object is active in the hierarchy; inside a build they run when the build ends, after every field is set.
//   An object that is inactive defers them to its first activation.
// - Lifecycle: OnCreate, OnEnable, then OnStart before the first OnPhysicsStep/OnFrame; OnDisable when the
//   behaviour is disabled or its object leaves the active hierarchy; OnDestroy at the destroy flush.
// - Deactivating an object ends the routines of the behaviours under it; disabling a behaviour alone does not.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/routine.h"
#include "platform/core/value.h"

namespace veloria {

class SceneObject;
class World;
class TypeInfo;
class Collider;
struct Contact;

/// Position, rotation and scale of a scene object relative to its parent, and the hierarchy.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : m_owner(owner) {}

  /// The scene object this transform belongs to.
  SceneObject& Object() const { return m_owner; }
  /// Parent transform, or nullptr for a root.
  Transform* Parent() const;
  /// Re-parents the object (nullptr makes it a root); keeps the world pose when worldPositionStays.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  /// Number of children.
  size_t ChildCount() const;
  /// Child by index in child order.
  Transform& Child(size_t index) const;
  /// Index among the parent's children (or among the roots).
  size_t SiblingIndex() const;

  glm::vec3 localPosition{0};
  glm::quat localRotation{1, 0, 0, 0};
  glm::vec3 localScale{1};

  /// World-space position.
  glm::vec3 Position() const;
  /// Sets the world-space position.
  void SetPosition(const glm::vec3& p);
  /// World-space rotation.
  glm::quat Rotation() const;
  /// Sets the world-space rotation.
  void SetRotation(const glm::quat& q);
  /// World-space rotation as Euler degrees (see EulerToQuat).
  glm::vec3 EulerAngles() const;
  /// Sets the world-space rotation from Euler degrees.
  void SetEulerAngles(const glm::vec3& degrees);
  /// Rotation relative to the parent as Euler degrees.
  glm::vec3 LocalEulerAngles() const;
  /// Sets the rotation relative to the parent from Euler degrees.
  void SetLocalEulerAngles(const glm::vec3& degrees);
  /// World-space scale, ignoring rotation skew.
  glm::vec3 LossyScale() const;
  /// Local-to-world matrix.
  glm::mat4 LocalToWorld() const;
  /// World-to-local matrix.
  glm::mat4 WorldToLocal() const;
  /// Turns so that forward (+Z) points at a world point, with the given up vector.
  void LookAt(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));
  /// World-space forward (+Z), right (+X) and up (+Y).
  glm::vec3 Forward() const;
  glm::vec3 Right() const;
  glm::vec3 Up() const;
  /// Point conversions between this transform's local space and world space.
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  /// Direction conversion (rotation only).
  glm::vec3 TransformDirection(const glm::vec3& local) const;
  /// Moves by a world-space offset.
  void Translate(const glm::vec3& offset) { SetPosition(Position() + offset); }
  /// Rotates by Euler degrees about the local axes.
  void Rotate(const glm::vec3& eulerDegrees);
  /// Finds a direct child by name.
  Transform* Find(std::string_view name) const;

 private:
  SceneObject& m_owner;
};

/// The rotation of Euler degrees: a turn about Z, then about X, then about Y (yaw, pitch and roll for a +Z forward).
glm::quat EulerToQuat(const glm::vec3& degrees);
/// The Euler degrees of a rotation in the same order, each in [0, 360); X lies in [0, 90] or [270, 360).
glm::vec3 QuatToEuler(const glm::quat& rotation);

/// A component attached to a scene object. Components with a lifecycle derive from Behaviour.
class Component : public Entity {
 public:
  Component() = default;
  ~Component() override = default;

  /// The scene object that carries this component.
  SceneObject& Object() const { return *m_object; }
  /// Shortcut to the object's transform.
  Transform& transform() const;
  /// The world the object lives in.
  World& GetWorld() const;
  /// The registered type of this component, or nullptr when its class is not registered.
  const TypeInfo* Type() const;
  /// Whether the component is enabled (its own flag).
  bool IsEnabled() const { return m_enabled; }
  /// Enables or disables the component (OnEnable/OnDisable when that changes whether it is live).
  void SetEnabled(bool enabled);
  /// Enabled, created and on an object active in the hierarchy.
  bool IsActiveAndEnabled() const { return m_live; }
  /// The carrying object's name (labels override this with their text).
  std::string DisplayText() const override;

  /// Sibling component of a type on the same object.
  template <class T>
  T* GetComponent() const;

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 protected:
  friend class World;
  friend class SceneObject;
  SceneObject* m_object = nullptr;
  bool m_enabled = true;
  bool m_created = false;
  bool m_live = false;
  bool m_pendingCreate = false;
};

/// A component with the per-frame lifecycle, routines and delayed calls by name.
class Behaviour : public Component {
 public:
  virtual void OnStart() {}
  virtual void OnFrame() {}
  virtual void OnPhysicsStep() {}
  virtual void OnAfterFrame() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnContactBegin(Contact&) {}
  virtual void OnContactEnd(Contact&) {}
  virtual void OnInverseKinematics(int /*layer*/) {}
  virtual void OnApplicationQuit() {}

  /// Starts a routine on this behaviour; it runs until its first wait before this returns.
  RoutineHandle StartRoutine(Routine routine);
  /// Stops one routine of this behaviour.
  void StopRoutine(RoutineHandle handle);
  /// Stops every routine of this behaviour.
  void StopAllRoutines();
  /// Calls the registered operation `name` on this behaviour after game seconds (repeating when interval > 0).
  void Invoke(const std::string& name, double seconds, double repeatInterval = 0);
  /// Cancels pending delayed calls of `name` (all names when empty).
  void CancelInvoke(const std::string& name = {});
  /// Whether a delayed call of `name` is pending.
  bool IsInvoking(const std::string& name) const;
  /// True once OnStart has run.
  bool HasStarted() const { return m_started; }

 private:
  friend class World;
  bool m_started = false;
  size_t m_dispatchIndex = 0;
};

/// A named object in the scene with a transform, components and children.
class SceneObject : public Entity {
 public:
  SceneObject(World& world, std::string name);
  ~SceneObject() override;

  std::string name;
  std::string tag = "Untagged";
  /// Layer 0..31 (physics and camera masks).
  int layer = 0;

  /// The world that owns this object.
  World& GetWorld() const { return m_world; }
  /// Position, rotation, scale and hierarchy.
  Transform& transform() { return m_transform; }
  const Transform& transform() const { return m_transform; }
  /// The object's own active flag.
  bool ActiveSelf() const { return m_activeSelf; }
  /// Active itself and all its parents.
  bool ActiveInHierarchy() const { return m_activeInHierarchy; }
  /// Activates or deactivates the object and, through the hierarchy, its children.
  void SetActive(bool active);
  /// Keeps this root object (and its children) alive across scene loads.
  void SetSurvivesSceneLoad(bool survives) { m_survivesSceneLoad = survives; }
  bool SurvivesSceneLoad() const { return m_survivesSceneLoad; }
  std::string DisplayText() const override { return name; }

  /// Adds a component of type T; `init` runs before the creation calls (to set fields).
  template <class T, class Init>
  T& AddComponent(Init&& init);
  template <class T>
  T& AddComponent() {
    return AddComponent<T>([](T&) {});
  }
  /// Adds a component made elsewhere (the registry's factory).
  Component& AddComponent(std::unique_ptr<Component> component);
  /// First component of type T (exact or derived), or nullptr.
  template <class T>
  T* GetComponent() const;
  /// All components of type T.
  template <class T>
  std::vector<T*> GetComponents() const;
  /// First component of type T on this object or its descendants (depth first).
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  /// First component of type T on this object or its parents.
  template <class T>
  T* GetComponentInParent() const;
  /// First component whose registered type is `typeName` (or derives from it), or nullptr.
  Component* GetComponentByTypeName(std::string_view typeName) const;
  /// All components in the order they were added.
  const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }
  /// Children in child order.
  const std::vector<std::unique_ptr<SceneObject>>& Children() const { return m_children; }
  /// Parent object or nullptr.
  SceneObject* Parent() const { return m_parent; }
  /// A descendant by a path of names separated by '/', inactive ones included.
  SceneObject* FindChild(std::string_view path) const;
  /// Calls the operation `name` on every component that has it; returns how many did.
  int SendMessage(std::string_view name, const std::optional<Value>& argument = std::nullopt);

 private:
  friend class World;
  friend class Transform;
  void AttachComponent(Component* component);
  void RefreshActiveInHierarchy();

  World& m_world;
  Transform m_transform{*this};
  SceneObject* m_parent = nullptr;
  std::vector<std::unique_ptr<Component>> m_components;
  std::vector<std::unique_ptr<SceneObject>> m_children;
  bool m_activeSelf = true;
  bool m_activeInHierarchy = true;
  bool m_survivesSceneLoad = false;
};

template <class T, class Init>
T& SceneObject::AddComponent(Init&& init) {
  auto owned = std::make_unique<T>();
  T& component = *owned;
  component.m_object = this;
  m_components.push_back(std::move(owned));
  init(component);
  AttachComponent(&component);
  return component;
}

template <class T>
T* SceneObject::GetComponent() const {
  for (const auto& c : m_components)
    if (T* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : m_components)
    if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !m_activeInHierarchy) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (const auto& child : m_children)
    if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const SceneObject* o = this; o; o = o->m_parent)
    if (T* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return m_object->GetComponent<T>();
}

}  // namespace veloria
