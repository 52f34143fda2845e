// The world: the active scene and its objects, the frame, the destroy queue, routines, delayed calls by name,
// scene and template registries, and the engine systems (physics, audio, UI...) that hook into the frame.
//
// The frame, in this order (Step):
//   1 pending log entries, input poll    2 fixed physics steps: behaviours, then systems, then a flush
//   3 OnStart of behaviours not started  4 OnFrame of every live behaviour, in creation order
//   5 routines resumed, delayed calls    6 systems' Animate (state machines, hooks, inverse kinematics)
//   7 OnAfterFrame                       8 systems' Present (UI layout and drawing, rendering)
//   9 destroy flush; a requested scene load happens here
// A behaviour runs OnPhysicsStep and OnFrame only once started. Destroy only queues; memory is freed at a flush,
// never during a step, so destroying anything from anywhere (itself included, mid-call) is safe.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/frame.h"
#include "platform/core/input.h"
#include "platform/core/object.h"
#include "platform/core/services.h"

namespace veloria {

/// A part of the engine that takes part in the frame (physics, audio, UI, HTTP polling...).
class EngineSystem {
 public:
  EngineSystem() = default;
  EngineSystem(const EngineSystem&) = delete;
  EngineSystem& operator=(const EngineSystem&) = delete;
  /// A system destroyed before its world leaves the world first.
  virtual ~EngineSystem();
  /// Step 1: poll outside sources.
  virtual void Poll(World&) {}
  /// Step 2: after behaviours' physics step, advance the simulation by dt and report its callbacks.
  virtual void PhysicsStep(World&, double /*dt*/) {}
  /// Step 6: animation state machines, their events and inverse kinematics.
  virtual void Animate(World&, double /*dt*/) {}
  /// Step 8: layout, drawing, rendering.
  virtual void Present(World&) {}
  /// Called before an object's components are freed, so the system drops what it holds for them.
  virtual void OnEntityDestroyed(World&, Entity&) {}
  /// Called before an active object (with its subtree) is deactivated or destroyed, before any of its
  /// components hears of it, so the system can end what the object takes part in while everyone is still live.
  virtual void BeforeLeave(World&, SceneObject&) {}
  /// Called when a scene load has destroyed the old scene's objects and before the new scene is built.
  virtual void BeforeSceneLoad(World&) {}
  /// Outside work still in flight (transfers, synthesis, recognition): the headless runner paces to real time.
  virtual bool WorkInFlight() const { return false; }

 private:
  friend class World;
  World* m_world = nullptr;
};

/// A scene builder: creates the scene's objects inside a build.
using SceneBuilder = std::function<void(World&)>;
/// A template builder: fills a new root object with children and components.
using TemplateBuilder = std::function<void(SceneObject&)>;

/// Scene builders registered by name (their code lives in content/).
class SceneRegistry {
 public:
  /// Registers a scene; a second scene of the same name replaces the first.
  static void Register(std::string name, SceneBuilder builder);
  /// The builder of a scene, or nullptr.
  static const SceneBuilder* Find(std::string_view name);
  /// Names of all registered scenes, sorted.
  static std::vector<std::string> Names();
  /// Marks the scene the game starts on.
  static void SetFirstScene(std::string name);
  /// The scene the game starts on ("" when none is marked).
  static const std::string& FirstScene();
};

/// Template builders registered by name.
class TemplateRegistry {
 public:
  /// Registers a template by name.
  static void Register(std::string name, TemplateBuilder builder);
  /// The builder of a template, or nullptr.
  static const TemplateBuilder* Find(std::string_view name);
  /// Names of all registered templates, sorted.
  static std::vector<std::string> Names();
};

/// The engine's world: one active scene at a time.
class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The world most recently made (and not yet destroyed); game code reaches the engine through it.
  static World* Current() { return s_current; }

  // --- Scenes and objects ---
  /// Makes a new object (a root, or a child of parent) at the origin.
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  /// Builds a registered template at a position and rotation; nullptr when no such template exists.
  SceneObject* Instantiate(std::string_view templateName, const glm::vec3& position = glm::vec3(0),
                           const glm::quat& rotation = glm::quat(1, 0, 0, 0), SceneObject* parent = nullptr);
  /// Requests a scene load; it takes effect at the end of the frame. Returns false for an unknown scene.
  bool LoadScene(std::string_view name);
  /// Loads a scene now (start-up and tests): the current scene is destroyed first.
  bool LoadSceneNow(std::string_view name);
  /// Name of the active scene.
  const std::string& SceneName() const { return m_sceneName; }
  /// Root objects in order.
  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return m_roots; }
  /// Rises whenever an object is made, re-parented or freed (animators bind bones again when it changes).
  uint64_t HierarchyVersion() const { return m_hierarchyVersion; }
  /// Opens a build: creation calls of components added until EndBuild wait for it.
  void BeginBuild() { ++m_buildDepth; }
  /// Closes a build and runs the waiting creation calls in creation order.
  void EndBuild();

  /// Queues an object for destruction (with its children) after game seconds (0: at the next flush); from the moment
  /// it is queued, the object, its children and all their components report IsBeingDestroyed().
  void Destroy(SceneObject* object, double delaySeconds = 0);
  /// Queues a component for destruction.
  void Destroy(Component* component, double delaySeconds = 0);

  // --- Searches ---
  /// An active object by name (first in search order), or nullptr.
  SceneObject* Find(std::string_view name) const;
  /// An object by name, inactive ones included: roots in order, each root then its descendants depth first.
  SceneObject* FindIncludingInactive(std::string_view name) const;
  /// The first active object with the tag.
  SceneObject* FindWithTag(std::string_view tag) const;
  /// All active objects with the tag.
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
  /// First component of type T in search order.
  template <class T>
  T* FindComponent(bool includeInactive = false) const;
  /// All components of type T in search order.
  template <class T>
  std::vector<T*> FindComponents(bool includeInactive = false) const;
  /// Visits every object in search order (inactive ones too); stop by returning false.
  void ForEachObject(const std::function<bool(SceneObject&)>& visit) const;

  // --- The frame ---
  /// Runs one frame of `unscaledDelta` seconds (real time in a window, the fixed step headless).
  void Step(double unscaledDelta);
  /// Step 4 alone: every live, started behaviour's per-frame step in creation order.
  void RunPerFrameStep();
  /// Flushes the destroy queue now (steps 2 and 9 do this).
  void FlushDestroyed();
  /// Clock and time scale.
  Clock& clock() { return m_clock; }
  const Clock& clock() const { return m_clock; }
  /// Largest number of physics steps a frame may run.
  int maxPhysicsSteps = 8;
  /// Input map.
  Input& input() { return m_input; }
  /// Platform services.
  veloria::Services& Services() { return m_services; }
  /// Adds an engine system (not owned; it may die before or after the world); systems run in the order added.
  void AddSystem(EngineSystem* system);
  /// Removes an engine system.
  void RemoveSystem(EngineSystem* system);
  /// True when any system reports outside work in flight.
  bool WorkInFlight() const;
  /// Sends OnApplicationQuit to every behaviour.
  void Quit();
  /// Destroys every object, survivors included, with their destruction calls (before the systems go away).
  void Clear();

  // --- Routines and delayed calls (normally reached through Behaviour) ---
  RoutineHandle StartRoutine(Behaviour& owner, Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines(Behaviour& owner);
  /// Number of routines not yet ended.
  size_t RoutineCount() const;
  /// Whether a routine has not yet ended.
  bool IsRunning(RoutineHandle handle) const;
  /// The behaviour that owns a routine, or nullptr.
  Behaviour* RoutineOwner(uint64_t routineId) const;
  void Invoke(Behaviour& target, const std::string& name, double seconds, double repeatInterval);
  void CancelInvoke(const Behaviour& target, const std::string& name);
  bool IsInvoking(const Behaviour& target, const std::string& name) const;

  /// Calls a registered operation on a component by name; logs once and returns nullopt when it has none.
  std::optional<Value> CallOperation(Component& component, std::string_view name, std::span<const Value> args);

  // Internal hooks used by SceneObject and Component.
  void OnComponentAdded(Component& component);
  void OnActiveChanged(SceneObject& object);
  void NotifyBeforeLeave(SceneObject& object);
  void RefreshLive(Component& component);

 private:
  friend class Transform;
  struct RoutineSlot;
  struct PendingInvoke {
    Ref<Behaviour> target;
    std::string name;
    double due;
    double repeat;
    int64_t frame;
    uint64_t sequence;
  };
  struct TimedDestroy {
    Ref<Entity> target;
    double due;
  };

  void RunStarts();
  void ResumeRoutines();
  void DeliverInvokes();
  void CreateComponent(Component& component);
  void CollectForDestroy(SceneObject& object, std::vector<Component*>& components);
  void DoSceneLoad(const std::string& name);
  void ResumeRoutine(size_t index);
  void EndRoutine(size_t index);
  void CompactBehaviours();
  bool WaitSatisfied(const RoutineWait& wait) const;
  void DestroyAllForLoad();

  static inline World* s_current = nullptr;
  World* m_previous = nullptr;

  std::vector<std::unique_ptr<SceneObject>> m_roots;
  uint64_t m_hierarchyVersion = 0;
  std::string m_sceneName;
  std::optional<std::string> m_pendingScene;
  int m_buildDepth = 0;
  std::vector<Ref<Component>> m_pendingCreate;

  std::vector<Behaviour*> m_behaviours;  // creation order; null where destroyed, compacted at the flush
  bool m_behavioursHaveGaps = false;
  std::vector<Ref<Behaviour>> m_startQueue;

  std::vector<Ref<Entity>> m_destroyQueue;
  std::vector<TimedDestroy> m_timedDestroy;

  std::vector<std::unique_ptr<RoutineSlot>> m_routines;
  uint64_t m_nextRoutineId = 1;
  uint64_t m_runningRoutine = 0;

  std::vector<PendingInvoke> m_invokes;
  uint64_t m_invokeSequence = 0;

  std::vector<EngineSystem*> m_systems;
  Clock m_clock;
  double m_accumulator = 0;
  Input m_input;
  veloria::Services m_services;
  double m_startWall = 0;
};

template <class T>
T* World::FindComponent(bool includeInactive) const {
  T* found = nullptr;
  ForEachObject([&](SceneObject& o) {
    if (!includeInactive && !o.ActiveInHierarchy()) return true;
    found = o.GetComponent<T>();
    return found == nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> World::FindComponents(bool includeInactive) const {
  std::vector<T*> out;
  ForEachObject([&](SceneObject& o) {
    if (includeInactive || o.ActiveInHierarchy())
      for (T* t : o.GetComponents<T>()) out.push_back(t);
    return true;
  });
  return out;
}

/// Queues an object for destruction in its world.
inline void Destroy(SceneObject* object, double delaySeconds = 0) {
  if (object) object->GetWorld().Destroy(object, delaySeconds);
}
/// Queues a component for destruction in its world.
inline void Destroy(Component* component, double delaySeconds = 0) {
  if (component) component->GetWorld().Destroy(component, delaySeconds);
}

#define VELORIA_UNIQUE2(a, b) a##b
#define VELORIA_UNIQUE(a, b) VELORIA_UNIQUE2(a, b)
/// Registers a scene by name: VELORIA_SCENE("Start") { world.CreateObject(...); }
#define VELORIA_SCENE(NAME)                                                                              \
  static void VELORIA_UNIQUE(VeloriaScene_, __LINE__)(::veloria::World & world);                         \
  static const bool VELORIA_UNIQUE(s_veloriaScene_, __LINE__) =                                          \
      (::veloria::SceneRegistry::Register(NAME, &VELORIA_UNIQUE(VeloriaScene_, __LINE__)), true);        \
  static void VELORIA_UNIQUE(VeloriaScene_, __LINE__)([[maybe_unused]] ::veloria::World & world)
/// Registers a template by name: VELORIA_TEMPLATE("Arrow") { root.AddComponent<...>(); }
#define VELORIA_TEMPLATE(NAME)                                                                           \
  static void VELORIA_UNIQUE(VeloriaTemplate_, __LINE__)(::veloria::SceneObject & root);                 \
  static const bool VELORIA_UNIQUE(s_veloriaTemplate_, __LINE__) =                                       \
      (::veloria::TemplateRegistry::Register(NAME, &VELORIA_UNIQUE(VeloriaTemplate_, __LINE__)), true);  \
  static void VELORIA_UNIQUE(VeloriaTemplate_, __LINE__)([[maybe_unused]] ::veloria::SceneObject & root)

}  // namespace veloria
