// The world: scene registry, object lifetime, the frame and its destroy flushes, routines and delayed calls.
#include "platform/core/world.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace veloria {

// ---------------------------------------------------------------------------------------------------------------
// Registries
// ---------------------------------------------------------------------------------------------------------------

namespace {
// A static inside a function is built on first use, so a registration made during static
// initialization finds a working map whatever order the source files initialize in. std::less<>
// allows lookups by string_view without building a string.
std::map<std::string, SceneBuilder, std::less<>>& Scenes() {
  static std::map<std::string, SceneBuilder, std::less<>> scenes;
  return scenes;
}
std::map<std::string, TemplateBuilder, std::less<>>& Templates() {
  static std::map<std::string, TemplateBuilder, std::less<>> templates;
  return templates;
}
// The steady clock has no fixed origin, so only differences mean something: the constructor keeps
// a start value and Step() subtracts it.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Registering a name again replaces the earlier builder.
void SceneRegistry::Register(std::string name, SceneBuilder builder) { Scenes()[std::move(name)] = std::move(builder); }

// The pointer leads into the map and stays valid while other names are added, since map nodes do
// not move. Registering the same name again changes the builder behind it.
const SceneBuilder* SceneRegistry::Find(std::string_view name) {
  auto it = Scenes().find(name);
  return it == Scenes().end() ? nullptr : &it->second;
}

// The names come out sorted, because the map keeps its keys in order.
std::vector<std::string> SceneRegistry::Names() {
  std::vector<std::string> names;
  for (const auto& [name, builder] : Scenes()) names.push_back(name);
  return names;
}

namespace {
// Empty until SetFirstScene() is called.
std::string& FirstSceneName() {
  static std::string name;
  return name;
}
}  // namespace

void SceneRegistry::SetFirstScene(std::string name) { FirstSceneName() = std::move(name); }
const std::string& SceneRegistry::FirstScene() { return FirstSceneName(); }

void TemplateRegistry::Register(std::string name, TemplateBuilder builder) {
  Templates()[std::move(name)] = std::move(builder);
}

const TemplateBuilder* TemplateRegistry::Find(std::string_view name) {
  auto it = Templates().find(name);
  return it == Templates().end() ? nullptr : &it->second;
}

std::vector<std::string> TemplateRegistry::Names() {
  std::vector<std::string> names;
  for (const auto& [name, builder] : Templates()) names.push_back(name);
  return names;
}

// ---------------------------------------------------------------------------------------------------------------
// Routines' storage
// ---------------------------------------------------------------------------------------------------------------

struct World::RoutineSlot {
  // m_runningRoutine uses 0 for "nothing is running", so no slot may carry that id.
  uint64_t id = 0;
  Ref<Behaviour> owner;
  Routine::Handle handle;
  // Set once the routine has finished or been stopped. The coroutine frame can outlive this flag,
  // because frames are not destroyed from inside a running routine; ResumeRoutines() frees such
  // slots later.
  bool stopped = false;
};

// Rethrows the current exception only to learn its type. Once the handler returns, the coroutine
// goes to its final suspend point, so ResumeRoutine() sees it as done and the exception does not
// reach the frame loop.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Exception(std::string("routine ended by an exception: ") + e.what());
  } catch (...) {
    Log::Exception("routine ended by an exception");
  }
}

// Turns a duration into a deadline on the world's clock: Seconds(2) awaited at game time 10 leaves
// until = 12. The frame number is kept so that WaitSatisfied() cannot let the routine go on within
// the same frame.
void detail::WaitAwaiter::await_suspend(Routine::Handle h) {
  RoutineWait& w = h.promise().wait;
  w = std::move(wait);
  World* world = h.promise().world;
  if (world) {
    w.frame = world->clock().frameCount;
    if (w.kind == RoutineWait::Kind::GameTime) w.until += world->clock().time;
    if (w.kind == RoutineWait::Kind::RealTime) w.until += world->clock().unscaledTime;
  }
}

namespace {
RoutineWait MakeWait(RoutineWait::Kind kind) {
  RoutineWait w;
  w.kind = kind;
  return w;
}
}  // namespace

detail::WaitAwaiter NextFrame() { return {MakeWait(RoutineWait::Kind::Frame)}; }
// Until the wait is awaited, until holds a plain duration; the clock is added in await_suspend().
detail::WaitAwaiter Seconds(double seconds) {
  RoutineWait w = MakeWait(RoutineWait::Kind::GameTime);
  w.until = seconds;
  return {std::move(w)};
}
detail::WaitAwaiter RealSeconds(double seconds) {
  RoutineWait w = MakeWait(RoutineWait::Kind::RealTime);
  w.until = seconds;
  return {std::move(w)};
}
// The predicate is polled by ResumeRoutines(), at the earliest in the frame after the wait began.
// An empty one counts as satisfied.
detail::WaitAwaiter Until(std::function<bool()> predicate) {
  RoutineWait w = MakeWait(RoutineWait::Kind::Predicate);
  w.predicate = std::move(predicate);
  return {std::move(w)};
}
// Only the address of the job is kept, so the job must outlive the wait.
detail::WaitAwaiter WaitFor(const ExternalWait& job) {
  RoutineWait w = MakeWait(RoutineWait::Kind::External);
  w.external = &job;
  return {std::move(w)};
}

// Returning false lets the awaiting coroutine continue at once. That happens without a world,
// without a living owner, or when the child has nothing left to wait for.
bool Routine::await_suspend(Handle awaiting) {
  World* world = awaiting.promise().world;
  if (!world) return false;
  // The child belongs to the same behaviour as the routine that awaits it.
  Behaviour* owner = world->RoutineOwner(awaiting.promise().id);
  if (!owner) return false;
  // Runs the child up to its first wait, nested inside the routine that awaits it.
  RoutineHandle child = world->StartRoutine(*owner, std::move(*this));
  if (!world->IsRunning(child)) return false;  // finished at once: carry on without suspending
  RoutineWait& w = awaiting.promise().wait;
  // The parent polls the child by id, so a child that was stopped releases it just like one that
  // finished. The child's slot lies behind the parent's, so when the child ends during
  // ResumeRoutines() the parent goes on one frame later.
  w = MakeWait(RoutineWait::Kind::Child);
  w.child = child.id;
  w.frame = world->clock().frameCount;
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// World: construction, objects, builds
// ---------------------------------------------------------------------------------------------------------------

World::World() : m_previous(s_current), m_startWall(WallSeconds()) { s_current = this; }

// Destroy() without a delay only marks and queues, so m_roots does not change under this loop; the
// flush does the removal. Objects that survive scene loads go as well.
void World::Clear() {
  for (auto& root : m_roots) Destroy(root.get());
  FlushDestroyed();
}

World::~World() {
  // Tear everything down with the usual callbacks, survivors included.
  Clear();
  // Runs after Clear(), so that OnDisable and OnDestroy still find the routine list in working
  // order.
  for (auto& slot : m_routines)
    if (slot->handle) slot->handle.destroy();
  m_routines.clear();
  // Without this a system that outlives the world would call RemoveSystem() on a dead world from
  // its destructor.
  for (EngineSystem* system : m_systems) system->m_world = nullptr;
  m_systems.clear();
  // Leaves s_current alone when another world has become current in the meantime.
  if (s_current == this) s_current = m_previous;
}

// The world or the parent owns the object through a unique_ptr, so the returned reference stays
// good when the list grows. A child takes over its parent's active state at once, because adding a
// component asks for it.
SceneObject& World::CreateObject(std::string name, SceneObject* parent) {
  auto owned = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& object = *owned;
  ++m_hierarchyVersion;
  if (parent) {
    object.m_parent = parent;
    object.m_activeInHierarchy = parent->m_activeInHierarchy;
    parent->m_children.push_back(std::move(owned));
  } else {
    m_roots.push_back(std::move(owned));
  }
  return object;
}

SceneObject* World::Instantiate(std::string_view templateName, const glm::vec3& position, const glm::quat& rotation,
                                SceneObject* parent) {
  const TemplateBuilder* builder = TemplateRegistry::Find(templateName);
  if (!builder) {
    Log::Error("no template named " + std::string(templateName));
    return nullptr;
  }
  // Holds back OnCreate until EndBuild(), so that the components of the template see the final
  // position and rotation set below.
  BeginBuild();
  SceneObject& root = CreateObject(std::string(templateName), parent);
  (*builder)(root);
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotation);
  // EndBuild() can run OnCreate, and that code may get the new object freed. The reference then
  // yields null instead of a dangling pointer.
  Ref<SceneObject> ref(root);
  EndBuild();
  return ref.Get();
}

void World::EndBuild() {
  // Builds nest and only the outermost one creates: going from depth 2 to 1 returns here, going
  // from 1 to 0 continues. A call without a matching BeginBuild() does nothing.
  if (m_buildDepth == 0 || --m_buildDepth > 0) return;
  // Creation calls may add components (and so more entries); walk by index.
  for (size_t i = 0; i < m_pendingCreate.size(); ++i) {
    Component* c = m_pendingCreate[i].Get();
    // Skips components that are gone and those already created by a build nested in one of these
    // calls.
    if (!c || !c->m_pendingCreate) continue;
    // A component on an inactive object keeps its m_pendingCreate flag although the list is
    // cleared below; OnActiveChanged() creates it when the object becomes active.
    if (c->m_object->ActiveInHierarchy()) CreateComponent(*c);
  }
  m_pendingCreate.clear();
}

void World::OnComponentAdded(Component& component) {
  if (auto* b = dynamic_cast<Behaviour*>(&component)) {
    // Remembers the place in m_behaviours, so that the flush can clear the entry without a search.
    b->m_dispatchIndex = m_behaviours.size();
    m_behaviours.push_back(b);
  }
  component.m_pendingCreate = true;
  if (m_buildDepth > 0) {
    m_pendingCreate.emplace_back(&component);
    return;
  }
  if (component.m_object->ActiveInHierarchy()) CreateComponent(component);
}

void World::CreateComponent(Component& component) {
  // Both flags change before OnCreate, so an activation triggered from inside it does not create
  // the component a second time.
  component.m_pendingCreate = false;
  component.m_created = true;
  Ref<Component> ref(component);
  try {
    component.OnCreate();
  } catch (const std::exception& e) {
    Log::Exception(std::string("OnCreate: ") + e.what());
  }
  // OnCreate may have caused the component to be freed; nothing below may touch it then.
  if (!ref) return;
  // Queued before RefreshLive(), because OnEnable runs there and may end the component's life.
  if (auto* b = dynamic_cast<Behaviour*>(&component)) m_startQueue.emplace_back(b);
  RefreshLive(component);
}

// Live means created, enabled, active in the hierarchy and not being destroyed. OnEnable and
// OnDisable fire only when that result changes, so repeated calls do no harm.
void World::RefreshLive(Component& component) {
  const bool live = component.m_created && component.m_enabled && component.m_object->ActiveInHierarchy() &&
                    !component.m_beingDestroyed;
  if (live == component.m_live) return;
  // Stored before the callback, so that a nested call sees the new state and does not fire the
  // same callback again.
  component.m_live = live;
  if (live)
    component.OnEnable();
  else
    component.OnDisable();
}

void World::NotifyBeforeLeave(SceneObject& object) {
  // An inactive object is not announced to the systems.
  if (!object.ActiveInHierarchy()) return;
  for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->BeforeLeave(*this, object);
}

void World::OnActiveChanged(SceneObject& object) {
  const bool active = object.ActiveInHierarchy();
  for (size_t i = 0; i < object.m_components.size(); ++i) {
    Component& c = *object.m_components[i];
    // Creates what was added while the object was inactive. During a build this is left to
    // EndBuild(). CreateComponent() refreshes the live state itself, hence the continue.
    if (active && c.m_pendingCreate && m_buildDepth == 0) {
      CreateComponent(c);
      continue;
    }
    RefreshLive(c);
    // Deactivating the object ends its routines for good; reactivating it does not bring them
    // back.
    if (!active)
      if (auto* b = dynamic_cast<Behaviour*>(&c)) StopAllRoutines(*b);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Scenes
// ---------------------------------------------------------------------------------------------------------------

bool World::LoadScene(std::string_view name) {
  if (!SceneRegistry::Find(name)) {
    Log::Error("no scene named " + std::string(name));
    return false;
  }
  // Only a request: Step() performs the load at the end of the frame. A second request before then
  // replaces the first.
  m_pendingScene = std::string(name);
  return true;
}

bool World::LoadSceneNow(std::string_view name) {
  if (!SceneRegistry::Find(name)) {
    Log::Error("no scene named " + std::string(name));
    return false;
  }
  // The copy matters when the caller passes a view of text that the load itself changes or frees,
  // such as the current scene name.
  DoSceneLoad(std::string(name));
  return true;
}

void World::DestroyAllForLoad() {
  // The survival flag is read on roots only, so a child goes or stays with its root.
  for (auto& root : m_roots)
    if (!root->m_survivesSceneLoad) Destroy(root.get());
  FlushDestroyed();
}

// Both callers have checked the name, so the builder is used without a null test. Old objects are
// gone before the systems get BeforeSceneLoad, and the new name is set before the builder and any
// OnCreate run.
void World::DoSceneLoad(const std::string& name) {
  DestroyAllForLoad();
  for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->BeforeSceneLoad(*this);
  m_sceneName = name;
  const SceneBuilder* builder = SceneRegistry::Find(name);
  BeginBuild();
  (*builder)(*this);
  EndBuild();
  Log::Info("scene " + name + " loaded");
}

// ---------------------------------------------------------------------------------------------------------------
// Destruction
// ---------------------------------------------------------------------------------------------------------------

void World::Destroy(SceneObject* object, double delaySeconds) {
  if (!object || object->m_beingDestroyed) return;
  if (delaySeconds > 0) {
    // The object is not marked until its time comes. The due time is game time: a delay of 2 at
    // time 5 falls due at 7, and a time scale of 0 holds it back.
    m_timedDestroy.push_back({Ref<Entity>(object), m_clock.time + delaySeconds});
    return;
  }
  // The whole subtree reports that it is being destroyed from now on, not only once the flush reaches it.
  std::vector<Component*> components;
  CollectForDestroy(*object, components);
  // From here a second Destroy() on any of these components returns early. The memory and the
  // callbacks wait for the flush.
  for (Component* c : components) c->m_beingDestroyed = true;
  m_destroyQueue.emplace_back(object);
}

void World::Destroy(Component* component, double delaySeconds) {
  if (!component || component->m_beingDestroyed) return;
  if (delaySeconds > 0) {
    m_timedDestroy.push_back({Ref<Entity>(component), m_clock.time + delaySeconds});
    return;
  }
  component->m_beingDestroyed = true;
  m_destroyQueue.emplace_back(component);
}

// Marks the subtree and lists its components, parents before children. The flush collects again,
// because components and children may have been added since Destroy() was called.
void World::CollectForDestroy(SceneObject& object, std::vector<Component*>& components) {
  object.m_beingDestroyed = true;
  for (auto& c : object.m_components) components.push_back(c.get());
  for (auto& child : object.m_children) CollectForDestroy(*child, components);
}

void World::FlushDestroyed() {
  // Timed destructions that are due join the queue.
  for (size_t i = 0; i < m_timedDestroy.size();) {
    if (m_timedDestroy[i].due <= m_clock.time) {
      Entity* e = m_timedDestroy[i].target.Get();
      // Removed before Destroy() is called, and i stays put because the next entry moves into its
      // place. If the target is already gone, both casts give null and nothing happens.
      m_timedDestroy.erase(m_timedDestroy.begin() + long(i));
      if (auto* o = dynamic_cast<SceneObject*>(e)) Destroy(o);
      if (auto* c = dynamic_cast<Component*>(e)) Destroy(c);
    } else {
      ++i;
    }
  }
  while (!m_destroyQueue.empty()) {
    std::vector<Ref<Entity>> batch;
    // Empties the queue, so that whatever the callbacks destroy starts a new batch and the outer
    // loop runs again.
    batch.swap(m_destroyQueue);
    // Phase 1: callbacks. They may destroy or create more; what they destroy goes into the next batch.
    std::vector<Ref<Entity>> toFree;
    for (const Ref<Entity>& ref : batch) {
      Entity* e = ref.Get();
      if (!e) continue;
      std::vector<Component*> components;
      if (auto* o = dynamic_cast<SceneObject*>(e)) {
        // Comes before any component is disabled, so the systems see the object while it is still
        // whole.
        NotifyBeforeLeave(*o);
      }
      if (auto* o = dynamic_cast<SceneObject*>(e))
        CollectForDestroy(*o, components);
      else
        components.push_back(static_cast<Component*>(e));
      // Held as references because one component's callback may end the life of another in the
      // list.
      std::vector<Ref<Component>> refs(components.begin(), components.end());
      for (const Ref<Component>& cref : refs) {
        Component* c = cref.Get();
        if (!c) continue;
        c->m_beingDestroyed = true;
        if (auto* b = dynamic_cast<Behaviour*>(c)) {
          // Routines and delayed calls go before OnDisable and OnDestroy. CancelInvoke() without a
          // name drops all of the behaviour's calls.
          StopAllRoutines(*b);
          CancelInvoke(*b, {});
        }
        if (!cref) continue;
        // With m_beingDestroyed set the component can no longer be live, so this fires OnDisable
        // if it was, ahead of OnDestroy.
        RefreshLive(*c);
        // OnDestroy pairs with OnCreate: a component that was never created gets neither.
        if (cref && c->m_created) {
          try {
            c->OnDestroy();
          } catch (const std::exception& ex) {
            Log::Exception(std::string("OnDestroy: ") + ex.what());
          }
        }
        if (cref)
          for (EngineSystem* s : m_systems) s->OnEntityDestroyed(*this, *c);
      }
      toFree.push_back(ref);
    }
    // Phase 2: unlink and free. Each list that loses members is swept once, so a flush of n objects is O(n).
    std::vector<std::vector<std::unique_ptr<SceneObject>>*> objectLists;
    std::vector<std::vector<std::unique_ptr<Component>>*> componentLists;
    for (const Ref<Entity>& ref : toFree) {
      Entity* e = ref.Get();
      if (!e || e->m_freeing) continue;
      // The sweeps below pick their victims by this flag. It is set only on entities that were
      // queued themselves; what hangs below them goes along through ownership.
      e->m_freeing = true;
      if (auto* o = dynamic_cast<SceneObject*>(e)) {
        for (EngineSystem* s : m_systems) s->OnEntityDestroyed(*this, *o);
        std::vector<Component*> components;
        CollectForDestroy(*o, components);
        for (Component* c : components)
          if (auto* b = dynamic_cast<Behaviour*>(c)) {
            // The entry is cleared and not erased, so the indices held by the other behaviours
            // stay right until CompactBehaviours() closes the gaps.
            m_behaviours[b->m_dispatchIndex] = nullptr;
            m_behavioursHaveGaps = true;
          }
        objectLists.push_back(o->m_parent ? &o->m_parent->m_children : &m_roots);
      } else {
        auto* c = static_cast<Component*>(e);
        if (auto* b = dynamic_cast<Behaviour*>(c)) {
          m_behaviours[b->m_dispatchIndex] = nullptr;
          m_behavioursHaveGaps = true;
        }
        componentLists.push_back(&c->m_object->m_components);
      }
    }
    // Components first: a component whose object also goes is swept before the object frees it.
    std::sort(componentLists.begin(), componentLists.end());
    componentLists.erase(std::unique(componentLists.begin(), componentLists.end()), componentLists.end());
    for (auto* list : componentLists) std::erase_if(*list, [](const auto& c) { return c->m_freeing; });
    // Objects: a list inside a freed parent dies with the parent, so sweep only lists whose owner survives.
    std::sort(objectLists.begin(), objectLists.end());
    objectLists.erase(std::unique(objectLists.begin(), objectLists.end()), objectLists.end());
    // Freed objects wait here until every list is swept. Freeing them at once could take along a
    // list still to be visited, for example the children of an unqueued object below a freed one.
    std::vector<std::unique_ptr<SceneObject>> doomed;
    for (auto* list : objectLists) {
      if (list != &m_roots) {
        // Find the owner of this child list; skip it when the owner itself is being freed.
        bool ownerFreed = false;
        for (auto& child : *list)
          if (child->m_parent && child->m_parent->m_freeing) ownerFreed = true;
        if (ownerFreed) continue;
      }
      for (auto& p : *list)
        if (p->m_freeing) doomed.push_back(std::move(p));
      std::erase_if(*list, [](const auto& p) { return !p; });
    }
    // Counted once per batch, and only when objects went; losing components alone does not change
    // the hierarchy.
    if (!doomed.empty()) ++m_hierarchyVersion;
    doomed.clear();
  }
  if (m_behavioursHaveGaps) CompactBehaviours();
}

// Closes the gaps in place and keeps the order: [A, null, C] becomes [A, C], and the index of C
// goes from 2 to 1. The write position never passes the read position.
void World::CompactBehaviours() {
  size_t out = 0;
  for (size_t i = 0; i < m_behaviours.size(); ++i) {
    Behaviour* b = m_behaviours[i];
    if (!b) continue;
    b->m_dispatchIndex = out;
    m_behaviours[out++] = b;
  }
  m_behaviours.resize(out);
  m_behavioursHaveGaps = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Searches
// ---------------------------------------------------------------------------------------------------------------

namespace {
// Visits an object before its children, depth first. A false from the visitor travels up through
// each level and ends the search. Indexing, with the size read again each time, copes with
// children added by the visitor.
bool Visit(SceneObject& o, const std::function<bool(SceneObject&)>& visit) {
  if (!visit(o)) return false;
  for (size_t i = 0; i < o.Children().size(); ++i)
    if (!Visit(*o.Children()[i], visit)) return false;
  return true;
}
}  // namespace

void World::ForEachObject(const std::function<bool(SceneObject&)>& visit) const {
  for (size_t i = 0; i < m_roots.size(); ++i)
    if (!Visit(*m_roots[i], visit)) return;
}

// The first match in visiting order wins. An object queued for destruction can still be found
// until the flush frees it.
SceneObject* World::Find(std::string_view name) const {
  SceneObject* found = nullptr;
  ForEachObject([&](SceneObject& o) {
    if (o.ActiveInHierarchy() && o.name == name) found = &o;
    return found == nullptr;
  });
  return found;
}

SceneObject* World::FindIncludingInactive(std::string_view name) const {
  SceneObject* found = nullptr;
  ForEachObject([&](SceneObject& o) {
    if (o.name == name) found = &o;
    return found == nullptr;
  });
  return found;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
  SceneObject* found = nullptr;
  ForEachObject([&](SceneObject& o) {
    if (o.ActiveInHierarchy() && o.tag == tag) found = &o;
    return found == nullptr;
  });
  return found;
}

// Returning true keeps the visit going past each match; without any match the list is empty.
std::vector<SceneObject*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  ForEachObject([&](SceneObject& o) {
    if (o.ActiveInHierarchy() && o.tag == tag) out.push_back(&o);
    return true;
  });
  return out;
}

// ---------------------------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------------------------

EngineSystem::~EngineSystem() {
  // Keeps the world from calling a system that no longer exists. When the world went first,
  // m_world is already null.
  if (m_world) m_world->RemoveSystem(this);
}

void World::AddSystem(EngineSystem* system) {
  // A system belongs to one world at a time, so it leaves its old one first. Adding it twice to
  // the same world has no effect, and the order of adding is the order of the calls in each phase.
  if (system->m_world && system->m_world != this) system->m_world->RemoveSystem(system);
  system->m_world = this;
  if (std::find(m_systems.begin(), m_systems.end(), system) == m_systems.end()) m_systems.push_back(system);
}

void World::RemoveSystem(EngineSystem* system) {
  std::erase(m_systems, system);
  // The pointer is cleared only when it names this world, so a system attached elsewhere keeps its
  // link.
  if (system->m_world == this) system->m_world = nullptr;
}

bool World::WorkInFlight() const {
  for (const EngineSystem* s : m_systems)
    if (s->WorkInFlight()) return true;
  return false;
}

void World::RunStarts() {
  // Behaviours created by an OnStart start in the same pass.
  for (size_t i = 0; i < m_startQueue.size(); ++i) {
    Behaviour* b = m_startQueue[i].Get();
    if (!b || b->m_started) continue;
    if (!b->m_live) continue;  // disabled or inactive: starts when it first becomes live
    // Set before the call, so OnStart runs at most once, even when it throws.
    b->m_started = true;
    try {
      b->OnStart();
    } catch (const std::exception& e) {
      Log::Exception(std::string("OnStart: ") + e.what());
    }
  }
  // Done after the loop so the indices above stay right. Behaviours that are not live yet remain
  // queued for a later frame.
  std::erase_if(m_startQueue, [](const Ref<Behaviour>& r) {
    Behaviour* b = r.Get();
    return !b || b->m_started;
  });
}

void World::Step(double unscaledDelta) {
  s_current = this;
  Clock& c = m_clock;
  ++c.frameCount;
  c.unscaledDeltaTime = unscaledDelta;
  // Game time is scaled and the unscaled clock is not: a delta of 0.02 with a time scale of 0.5
  // gives deltaTime 0.01, while unscaledTime grows by 0.02.
  c.deltaTime = unscaledDelta * c.timeScale;
  c.unscaledTime += unscaledDelta;
  c.realtimeSinceStartup = WallSeconds() - m_startWall;

  // 1. Input, and the log entries other threads wrote since the last frame.
  Log::DeliverPending();
  m_input.BeginFrame(c.frameCount);
  for (EngineSystem* s : m_systems) s->Poll(*this);
  m_input.EndPoll(float(unscaledDelta));

  // 2. Fixed physics steps.
  const double frameStartTime = c.time;
  FixedStepPlan plan = FixedSteps(m_accumulator, c.deltaTime, c.fixedDeltaTime, maxPhysicsSteps);
  // The time left over from whole steps is carried to the next frame.
  m_accumulator = plan.accumulator;
  const double frameDelta = c.deltaTime;
  for (int step = 0; step < plan.steps; ++step) {
    c.inPhysicsStep = true;
    // Code that reads deltaTime inside a physics step gets the fixed step; the frame's own value
    // is put back after the loop.
    c.deltaTime = c.fixedDeltaTime;
    // Taken once per step, so behaviours added by these calls wait for the next round.
    const size_t count = m_behaviours.size();
    for (size_t i = 0; i < count; ++i) {
      Behaviour* b = m_behaviours[i];
      if (b && b->m_live && b->m_started) b->OnPhysicsStep();
    }
    for (EngineSystem* s : m_systems) s->PhysicsStep(*this, c.fixedDeltaTime);
    c.inPhysicsStep = false;
    // Objects destroyed in one physics step are gone before the next begins. Step() has not
    // advanced the game time yet, so timed destructions due in this frame are left to the flush at
    // its end.
    FlushDestroyed();
  }
  c.deltaTime = frameDelta;
  c.time = frameStartTime + frameDelta;

  // 3. Starts.
  RunStarts();

  // 4. Per-frame step.
  RunPerFrameStep();

  // 5. Routines and delayed calls.
  ResumeRoutines();
  // Calls scheduled by the routines just resumed carry this frame's number, so they are not
  // delivered here.
  DeliverInvokes();

  // 6. Animation.
  for (EngineSystem* s : m_systems) s->Animate(*this, c.deltaTime);

  // 7. After-frame step.
  {
    const size_t count = m_behaviours.size();
    for (size_t i = 0; i < count; ++i) {
      Behaviour* b = m_behaviours[i];
      // A behaviour added during the per-frame step has missed RunStarts(), so m_started keeps it
      // out until the next frame.
      if (b && b->m_live && b->m_started) b->OnAfterFrame();
    }
  }

  // 8. Present.
  for (EngineSystem* s : m_systems) s->Present(*this);

  // 9. Flush and scene load.
  FlushDestroyed();
  if (m_pendingScene) {
    // Taken out and reset before loading, so a LoadScene() request made while the new scene builds
    // is kept for the end of the next frame.
    std::string name = std::move(*m_pendingScene);
    m_pendingScene.reset();
    DoSceneLoad(name);
  }
}

void World::RunPerFrameStep() {
  const size_t count = m_behaviours.size();  // behaviours added during the step wait for the next frame
  for (size_t i = 0; i < count; ++i) {
    Behaviour* b = m_behaviours[i];
    // Checked right before each call, so a behaviour that an earlier one switched off is skipped.
    // One queued for destruction stays live until the flush.
    if (b && b->m_live && b->m_started) b->OnFrame();
  }
}

void World::Quit() {
  // Neither m_live nor m_started is tested: disabled and unstarted behaviours hear of the quit
  // too.
  for (size_t i = 0; i < m_behaviours.size(); ++i)
    if (Behaviour* b = m_behaviours[i]) b->OnApplicationQuit();
}

// ---------------------------------------------------------------------------------------------------------------
// Routines
// ---------------------------------------------------------------------------------------------------------------

RoutineHandle World::StartRoutine(Behaviour& owner, Routine routine) {
  // From here this function owns the coroutine frame, so each way out must either destroy it or
  // store it in a slot.
  Routine::Handle h = routine.Release();
  if (!h) return {};
  // The behaviour's enabled flag does not matter here; only an inactive object or pending
  // destruction refuses the routine.
  if (owner.m_beingDestroyed || !owner.m_object->ActiveInHierarchy()) {
    Log::Warning("a routine cannot start on an inactive or destroyed behaviour");
    h.destroy();
    return {};
  }
  auto slot = std::make_unique<RoutineSlot>();
  slot->id = m_nextRoutineId++;
  slot->owner = Ref<Behaviour>(owner);
  slot->handle = h;
  h.promise().world = this;
  h.promise().id = slot->id;
  const uint64_t id = slot->id;
  m_routines.push_back(std::move(slot));
  // Runs the routine to its first wait before returning, so the handle may already belong to a
  // finished routine.
  ResumeRoutine(m_routines.size() - 1);
  return RoutineHandle{id};
}

void World::ResumeRoutine(size_t index) {
  RoutineSlot* slot = m_routines[index].get();
  // Routines nest when one starts another. Restoring the outer id keeps m_runningRoutine non-zero
  // until the outermost one returns, which holds back the freeing of frames.
  const uint64_t outer = m_runningRoutine;
  m_runningRoutine = slot->id;
  // Drops the finished wait, with any predicate it held, before the routine sets its next one.
  slot->handle.promise().wait = RoutineWait{};
  Routine::Handle h = slot->handle;
  h.resume();
  m_runningRoutine = outer;
  // Slots are never freed while a routine runs, so the slot is still valid here.
  if (h.done()) slot->stopped = true;
}

bool World::WaitSatisfied(const RoutineWait& w) const {
  const Clock& c = m_clock;
  // Each wait lasts at least until the next frame: one begun in frame 10 is looked at from frame
  // 11 on, even Seconds(0).
  if (c.frameCount <= w.frame) return false;
  switch (w.kind) {
    case RoutineWait::Kind::None:
    case RoutineWait::Kind::Frame: return true;
    case RoutineWait::Kind::GameTime: return c.time >= w.until;
    case RoutineWait::Kind::RealTime: return c.unscaledTime >= w.until;
    case RoutineWait::Kind::Predicate: return !w.predicate || w.predicate();
    case RoutineWait::Kind::External: return !w.external || w.external->Ready();
    case RoutineWait::Kind::Child: return !IsRunning(RoutineHandle{w.child});
  }
  return true;
}

void World::ResumeRoutines() {
  // Routines started during this pass lie beyond count; they have already run to their first wait.
  // The second bound covers a list that gets shorter meanwhile.
  const size_t count = m_routines.size();
  for (size_t i = 0; i < count && i < m_routines.size(); ++i) {
    RoutineSlot* slot = m_routines[i].get();
    if (slot->stopped) continue;
    if (!slot->owner) {
      slot->stopped = true;
      continue;
    }
    if (WaitSatisfied(slot->handle.promise().wait)) ResumeRoutine(i);
  }
  // End what finished or was stopped (never while it runs).
  for (size_t i = 0; i < m_routines.size();) {
    if (m_routines[i]->stopped && m_routines[i]->id != m_runningRoutine) {
      EndRoutine(i);
    } else {
      ++i;
    }
  }
}

void World::EndRoutine(size_t index) {
  // The slot leaves the list before its frame is destroyed, because destructors of the routine's
  // locals may call back into the routine functions.
  std::unique_ptr<RoutineSlot> slot = std::move(m_routines[index]);
  m_routines.erase(m_routines.begin() + long(index));
  if (slot->handle) slot->handle.destroy();
}

// An unknown or finished handle is ignored. While any routine runs, the slot is only flagged and
// ResumeRoutines() frees it later. A child that the stopped routine awaits has its own slot and
// goes on.
void World::StopRoutine(RoutineHandle handle) {
  for (size_t i = 0; i < m_routines.size(); ++i)
    if (m_routines[i]->id == handle.id) {
      m_routines[i]->stopped = true;
      if (m_routines[i]->id != m_runningRoutine && !m_runningRoutine) EndRoutine(i);
      return;
    }
}

void World::StopAllRoutines(Behaviour& owner) {
  for (size_t i = 0; i < m_routines.size();) {
    RoutineSlot& s = *m_routines[i];
    if (s.owner.Get() == &owner) {
      s.stopped = true;
      // A routine can stop its own behaviour's routines: frames are freed once nothing is running.
      if (!m_runningRoutine) {
        // The next slot moves into position i, so the index is not advanced.
        EndRoutine(i);
        continue;
      }
    }
    ++i;
  }
}

size_t World::RoutineCount() const {
  size_t n = 0;
  // Stopped routines may still sit in the list waiting to be freed; they do not count.
  for (const auto& s : m_routines)
    if (!s->stopped) ++n;
  return n;
}

// Null both for an unknown id and for an owner that is gone; Routine::await_suspend() then does
// not start the child.
Behaviour* World::RoutineOwner(uint64_t routineId) const {
  for (const auto& s : m_routines)
    if (s->id == routineId) return s->owner.Get();
  return nullptr;
}

bool World::IsRunning(RoutineHandle handle) const {
  for (const auto& s : m_routines)
    if (s->id == handle.id) return !s->stopped;
  // An id that is no longer listed counts as ended, which releases a parent waiting for a child
  // whose slot was already freed.
  return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Delayed calls by name and calls by name
// ---------------------------------------------------------------------------------------------------------------

void World::Invoke(Behaviour& target, const std::string& name, double seconds, double repeatInterval) {
  // A negative delay counts as 0. The frame number keeps even a zero delay from firing before the
  // next frame.
  m_invokes.push_back({Ref<Behaviour>(target), name, m_clock.time + std::max(0.0, seconds), repeatInterval,
                       m_clock.frameCount, m_invokeSequence++});
}

void World::CancelInvoke(const Behaviour& target, const std::string& name) {
  std::erase_if(m_invokes, [&](const PendingInvoke& p) {
    // An empty name matches every call of the target.
    return p.target.Get() == &target && (name.empty() || p.name == name);
  });
}

bool World::IsInvoking(const Behaviour& target, const std::string& name) const {
  for (const PendingInvoke& p : m_invokes)
    if (p.target.Get() == &target && p.name == name) return true;
  return false;
}

void World::DeliverInvokes() {
  // Due calls fire in order of due time, then of scheduling; calls scheduled now wait for a later frame.
  std::vector<PendingInvoke> due;
  for (size_t i = 0; i < m_invokes.size();) {
    const PendingInvoke& p = m_invokes[i];
    if (p.frame < m_clock.frameCount && p.due <= m_clock.time) {
      // Copied before the erase, since p refers into m_invokes. All due calls are taken out before
      // the first one runs, so an operation may schedule or cancel calls without upsetting this
      // loop.
      due.push_back(p);
      m_invokes.erase(m_invokes.begin() + long(i));
    } else {
      ++i;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const PendingInvoke& a, const PendingInvoke& b) {
    return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
  });
  for (PendingInvoke& p : due) {
    Behaviour* b = p.target.Get();
    if (!b || b->IsBeingDestroyed()) continue;
    // The next time counts from the due time and not from now, so delays do not add up: due at 1.0
    // with an interval of 0.5 and delivered at 1.02, it is next due at 1.5. Queued before the
    // call, so the operation can cancel its own repetition.
    if (p.repeat > 0)
      m_invokes.push_back({p.target, p.name, p.due + p.repeat, p.repeat, m_clock.frameCount, m_invokeSequence++});
    CallOperation(*b, p.name, {});
  }
}

// Gives nullopt both when the operation is missing, which is reported, and when it throws a
// standard exception, which is logged. DeliverInvokes() ignores the result, so one failing call
// does not hold up the rest.
std::optional<Value> World::CallOperation(Component& component, std::string_view name, std::span<const Value> args) {
  const TypeInfo* type = component.Type();
  const OperationInfo* op = type ? type->FindOperation(name) : nullptr;
  if (!op) {
    Registry::ReportMissing(type ? type->name : std::string(typeid(component).name()), name);
    return std::nullopt;
  }
  try {
    return op->invoke(component, args);
  } catch (const std::exception& e) {
    Log::Exception(std::string(name) + ": " + e.what());
    return std::nullopt;
  }
}

}  // namespace veloria
