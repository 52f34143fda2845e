// What the navigation sources share inside platform/nav: the Detour objects behind the navigation system, the agent
// bookkeeping of the crowd and the tiled bake. It names Recast and Detour types, so no header outside this folder
// includes it.
#pragma once

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/nav/nav_components.h"
#include "platform/nav/navigation.h"
#include "platform/physics/static_geometry.h"

namespace veloria {

struct NavMeshDeleter {
  void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
struct NavQueryDeleter {
  void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};
struct CrowdDeleter {
  void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

/// Bakes a tiled mesh from static geometry with checked settings; nullptr (logged) when nothing walkable comes out.
NavMeshPtr BakeTiledNavMesh(const StaticGeometry& geometry, const NavMeshSettings& settings, NavBakeReport* report,
                            Bounds* meshBounds);

/// Coordinates beyond this (m) are refused like non-finite ones: Detour's arithmetic breaks down far out.
constexpr float kMaxCoordinate = 1e6f;

/// Whether a point is finite and within kMaxCoordinate on every axis.
inline bool UsablePoint(const glm::vec3& v) {
  return std::abs(v.x) <= kMaxCoordinate && std::abs(v.y) <= kMaxCoordinate && std::abs(v.z) <= kMaxCoordinate;
}

/// Polygon flag of walkable ground.
constexpr unsigned short kWalkFlag = 1;

struct NavigationSystem::Impl {
  NavMeshPtr mesh;
  std::unique_ptr<dtNavMeshQuery, NavQueryDeleter> query;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
  int crowdCapacity = 0;
  dtQueryFilter filter;
  NavMeshSettings settings;
  NavBakeReport report;
  Bounds meshBounds;
  uint64_t meshGeneration = 0;  ///< raised by every bake and clear
  unsigned frame = 0;           ///< crowd updates so far
  Ref<Component> owner;         ///< the surface whose mesh this is (none for a bake from code)
  Ref<NavMeshSurface> pendingBake;
  std::vector<Ref<NavMeshAgent>> agents;  ///< every live agent, in the crowd or waiting
  std::vector<dtPolyRef> pathScratch;

  Impl();

  // --- Queries ---
  /// The mesh point nearest `source` inside the box `source ± halfExtents`, clipped to the mesh; 0 when none.
  dtPolyRef Nearest(const glm::vec3& source, const glm::vec3& halfExtents, glm::vec3* point) const;
  /// Half extents for snapping destinations and path ends onto the mesh.
  glm::vec3 SnapExtents() const;
  /// Plans a path into pathScratch; returns its polygon count (0 on failure). `complete`: it ends on endRef;
  /// `exhausted`: the search ran out of room, so a path that is not complete may still be reachable.
  int PlanPath(dtPolyRef startRef, const glm::vec3& start, dtPolyRef endRef, const glm::vec3& end, bool* complete,
               bool* exhausted);
  /// The straight path through a corridor of polygons, as corners from start to end.
  std::vector<glm::vec3> StraightPath(const glm::vec3& start, const glm::vec3& end, const dtPolyRef* polys,
                                      int count) const;

  // --- The crowd ---
  /// Makes a new crowd of at least `capacity` slots on the current mesh and puts every agent in it.
  void RebuildCrowd(int capacity);
  /// Drops the crowd; every agent waits outside it.
  void DropCrowd();
  /// Puts an agent in the crowd at the mesh point under its object; false (logged once) when there is none.
  bool Join(NavMeshAgent& agent, const glm::vec3* velocity = nullptr);
  /// Takes an agent out of the crowd.
  void Leave(NavMeshAgent& agent);
  /// Moves an agent in the crowd to a new place (re-planning to its destination); false when it is off the mesh.
  bool Relocate(NavMeshAgent& agent, const glm::vec3& position);
  /// Plans and hands an agent in the crowd its path to a point; false when the point is off the mesh or out of reach.
  bool Steer(NavMeshAgent& agent, const glm::vec3& target);
  /// The crowd parameters from an agent's fields (bad values replaced, logged once per agent).
  dtCrowdAgentParams ParamsOf(NavMeshAgent& agent) const;
  /// Whether an agent is within its stopping distance of the end of its path.
  bool Arrived(NavMeshAgent& agent, const dtCrowdAgent& crowdAgent) const;
  /// Puts the agent's object on the crowd agent and turns it toward its motion.
  void Place(NavMeshAgent& agent, const dtCrowdAgent& crowdAgent, float dt) const;
  /// The crowd's own agent of a NavMeshAgent, or nullptr outside the crowd.
  const dtCrowdAgent* CrowdAgentOf(const NavMeshAgent& agent) const;
};

}  // namespace veloria
