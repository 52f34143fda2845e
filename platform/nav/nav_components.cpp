// The navigation surface and agent components, and their registration for scripts and calls by name.
#include "platform/nav/nav_components.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/nav/nav_internal.h"
#include "platform/physics/collider.h"

namespace veloria {

// ---------------------------------------------------------------------------------------------------------------
// NavMeshSurface
// ---------------------------------------------------------------------------------------------------------------

NavMeshSettings NavMeshSurface::Settings() const {
  // Only copies the fields. Range checks happen in NavigationSystem::Bake through
  // NavMeshSettings::Checked, so the component keeps the values content gave it even when the bake
  // uses others.
  NavMeshSettings s;
  s.agentRadius = agentRadius;
  s.agentHeight = agentHeight;
  s.maxClimb = maxClimb;
  s.maxSlope = maxSlope;
  s.cellSize = cellSize;
  s.cellHeight = cellHeight;
  s.tileSize = tileSize;
  s.layerMask = layerMask;
  return s;
}

// Hands itself over as the owner of the mesh. That link lets the system drop a queued bake of this
// same surface and clear the mesh when the surface is destroyed.
bool NavMeshSurface::Bake() {
  NavigationSystem* nav = GetNavigation(GetWorld());
  if (!nav) {
    Log::Warning(Object().name + ": no navigation system to bake the navigation mesh with", "nav");
    return false;
  }
  return nav->Bake(GetWorld(), Settings(), Ref<Component>(*this));
}

void NavMeshSurface::OnCreate() {
  NavigationSystem* nav = GetNavigation(GetWorld());
  if (!nav) {
    Log::Warning(Object().name + ": no navigation system to bake the navigation mesh with", "nav");
    return;
  }
  // Colliders added after this surface in the same build have not had their creation calls yet (they are not
  // live), so the bake waits for them.
  bool waiting = false;
  // One collider that is enabled yet not active and enabled is enough to postpone the bake. A
  // collider that is disabled or being destroyed does not hold it back.
  for (Collider* c : GetWorld().FindComponents<Collider>())
    if (c->IsEnabled() && !c->IsActiveAndEnabled() && !c->IsBeingDestroyed()) waiting = true;
  // RequestBake only stores a reference. The bake itself runs at the next BakePending, reached
  // from Poll, Animate, a query, SetDestination or Warp.
  if (waiting)
    nav->RequestBake(*this);
  else
    Bake();
}

// ---------------------------------------------------------------------------------------------------------------
// NavMeshAgent
// ---------------------------------------------------------------------------------------------------------------

void NavMeshAgent::OnEnable() {
  if (NavigationSystem* nav = GetNavigation(GetWorld())) {
    // The system lists the agent even when there is no mesh to join, so a later bake can put it in
    // the crowd.
    nav->AddAgent(*this);
  } else if (!m_reportedNoMesh) {
    // The flag is shared with Impl::Join, which clears it on success, so a missing system and a
    // missing mesh do not log one after the other.
    m_reportedNoMesh = true;
    Log::Warning(Object().name + ": no navigation system; the agent stays put", "nav");
  }
}

void NavMeshAgent::OnDisable() {
  if (NavigationSystem* nav = GetNavigation(GetWorld())) nav->RemoveAgent(*this);
  // Reset here as well as in Leave, because the system may be gone already. m_destination keeps
  // its value, so Destination() still answers with the last point.
  m_slot = -1;
  m_hasDestination = false;
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
  if (!UsablePoint(target)) {
    Log::Warning(Object().name + ": SetDestination refused the point " + Value(target).ToString(), "nav");
    return false;
  }
  NavigationSystem* nav = GetNavigation(GetWorld());
  if (!nav || !IsActiveAndEnabled()) return false;
  // A pending bake replaces the crowd and its slots, so it has to run before m_slot or the crowd
  // is looked at.
  nav->BakePending();
  NavigationSystem::Impl& m = *nav->m_impl;
  // An agent still waiting outside the crowd gets a chance to join at once, for example when its
  // object was put on the mesh since the last frame.
  if (m_slot < 0 && !m.Join(*this)) return false;
  // Steer writes the destination on success only, so a refused target leaves the former path in
  // force.
  return m.Steer(*this, target);
}

// Three cases: the straight line while the planner works, 0 without a valid path, and otherwise
// the sum over the corners. Corners (0,0,0), (3,0,0), (3,0,4) give 3 + 4 = 7, not the straight 5.
float NavMeshAgent::RemainingDistance() const {
  NavigationSystem* nav = GetNavigation(GetWorld());
  if (!nav || !m_hasDestination) return 0;
  const NavigationSystem::Impl& m = *nav->m_impl;
  const dtCrowdAgent* ca = m.CrowdAgentOf(*this);
  if (!ca) return 0;
  if (PathPending()) return glm::distance(glm::vec3(ca->npos[0], ca->npos[1], ca->npos[2]), m_destination);
  if (ca->targetState != DT_CROWDAGENT_TARGET_VALID) return 0;
  const std::vector<glm::vec3> corners = PathCorners();
  float length = 0;
  for (size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
  return length;
}

// False while a path is still being planned; PathPending covers those states, so the two are not
// true together.
bool NavMeshAgent::HasPath() const {
  NavigationSystem* nav = GetNavigation(GetWorld());
  const dtCrowdAgent* ca = nav ? nav->m_impl->CrowdAgentOf(*this) : nullptr;
  return ca && m_hasDestination && ca->targetState == DT_CROWDAGENT_TARGET_VALID;
}

// These are the states of the crowd's own planner. Steer sets a short, complete path directly to
// VALID, so a destination with such a path is not pending after SetDestination.
bool NavMeshAgent::PathPending() const {
  NavigationSystem* nav = GetNavigation(GetWorld());
  const dtCrowdAgent* ca = nav ? nav->m_impl->CrowdAgentOf(*this) : nullptr;
  return ca && m_hasDestination &&
         (ca->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
          ca->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
          ca->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

glm::vec3 NavMeshAgent::Velocity() const {
  NavigationSystem* nav = GetNavigation(GetWorld());
  const dtCrowdAgent* ca = nav ? nav->m_impl->CrowdAgentOf(*this) : nullptr;
  return ca ? glm::vec3(ca->vel[0], ca->vel[1], ca->vel[2]) : glm::vec3(0);
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
  if (!UsablePoint(position)) {
    Log::Warning(Object().name + ": Warp refused the point " + Value(position).ToString(), "nav");
    return false;
  }
  NavigationSystem* nav = GetNavigation(GetWorld());
  if (!nav || !IsActiveAndEnabled()) return false;
  nav->BakePending();
  NavigationSystem::Impl& m = *nav->m_impl;
  if (!m.crowd) return false;
  glm::vec3 onMesh;
  // The same search box that Join and Relocate use, so a point found here is also found there.
  const float* extents = m.crowd->getQueryHalfExtents();
  if (!m.Nearest(position, glm::vec3(extents[0], extents[1], extents[2]), &onMesh)) return false;
  // The object moves before the agent because Join starts from the object's position. Relocate
  // records the same point in m_placed, so Animate does not take the warp for a move by hand.
  transform().SetPosition(onMesh);
  if (m_slot < 0) return m.Join(*this);
  return m.Relocate(*this, onMesh);
}

void NavMeshAgent::ResetPath() {
  NavigationSystem* nav = GetNavigation(GetWorld());
  // The crowd forgets the target but keeps the agent, which then brakes within its acceleration.
  // The flag below is cleared even outside the crowd, so a later Join does not plan to the old
  // destination.
  if (nav && nav->m_impl->crowd && m_slot >= 0) nav->m_impl->crowd->resetMoveTarget(m_slot);
  m_hasDestination = false;
}

std::vector<glm::vec3> NavMeshAgent::PathCorners() const {
  NavigationSystem* nav = GetNavigation(GetWorld());
  if (!nav || !HasPath()) return {};
  const NavigationSystem::Impl& m = *nav->m_impl;
  // HasPath has just found this crowd agent, so the pointer is not null here.
  const dtCrowdAgent* ca = m.CrowdAgentOf(*this);
  // The end comes from the corridor and not from m_destination, so that it belongs to the polygons
  // passed along with it.
  const float* target = ca->corridor.getTarget();
  return m.StraightPath(glm::vec3(ca->npos[0], ca->npos[1], ca->npos[2]), glm::vec3(target[0], target[1], target[2]),
                        ca->corridor.getPath(), ca->corridor.getPathCount());
}

// ---------------------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------------------

VELORIA_REGISTER(NavMeshSurface, Component) {
  // Writing a field does not touch the present mesh; the new value counts from the next Bake.
  type.Field("agentRadius", &NavMeshSurface::agentRadius);
  type.Field("agentHeight", &NavMeshSurface::agentHeight);
  type.Field("maxClimb", &NavMeshSurface::maxClimb);
  type.Field("maxSlope", &NavMeshSurface::maxSlope);
  type.Field("cellSize", &NavMeshSurface::cellSize);
  type.Field("cellHeight", &NavMeshSurface::cellHeight);
  type.Field("tileSize", &NavMeshSurface::tileSize);
  type.Field("layerMask", &NavMeshSurface::layerMask);
  type.Op("Bake", &NavMeshSurface::Bake);
}

VELORIA_REGISTER(NavMeshAgent, Component) {
  // No setter is needed for these fields: Animate reads them through ParamsOf each frame and
  // passes changes on to the crowd.
  type.Field("speed", &NavMeshAgent::speed);
  type.Field("angularSpeed", &NavMeshAgent::angularSpeed);
  type.Field("acceleration", &NavMeshAgent::acceleration);
  type.Field("stoppingDistance", &NavMeshAgent::stoppingDistance);
  type.Field("radius", &NavMeshAgent::radius);
  type.Field("height", &NavMeshAgent::height);
  type.Field("isStopped", &NavMeshAgent::isStopped);
  type.Field("obstacleAvoidance", &NavMeshAgent::obstacleAvoidance);
  type.Property("enabled", ValueType::Bool, [](const NavMeshAgent& a) { return Value(a.IsEnabled()); },
                [](NavMeshAgent& a, const Value& v) { a.SetEnabled(v.AsBool()); });
  type.Property("remainingDistance", ValueType::Float,
                [](const NavMeshAgent& a) { return Value(a.RemainingDistance()); });
  type.Property("hasPath", ValueType::Bool, [](const NavMeshAgent& a) { return Value(a.HasPath()); });
  type.Property("pathPending", ValueType::Bool, [](const NavMeshAgent& a) { return Value(a.PathPending()); });
  type.Property("velocity", ValueType::Vec3, [](const NavMeshAgent& a) { return Value(a.Velocity()); });
  type.Property("isOnNavMesh", ValueType::Bool, [](const NavMeshAgent& a) { return Value(a.IsOnNavMesh()); });
  // Assigning the property drops the result of SetDestination. A script that must know whether the
  // point was accepted calls the SetDestination operation instead.
  type.Property(
      "destination", ValueType::Vec3, [](const NavMeshAgent& a) { return Value(a.Destination()); },
      [](NavMeshAgent& a, const Value& v) { a.SetDestination(v.AsVec3()); });
  type.Op("SetDestination", &NavMeshAgent::SetDestination);
  type.Op("Warp", &NavMeshAgent::Warp);
  type.Op("ResetPath", &NavMeshAgent::ResetPath);
}

}  // namespace veloria
