// The navigation components content puts in a scene: the surface that bakes the world's navigation mesh, and the
// agent that walks its object over it.
//
// Rules:
// - A NavMeshSurface bakes when it is created: at the end of the scene's build, once every collider of the build
//   is live (should some still wait for their creation calls, the bake follows at the system's next use, at the
//   latest step 1 of the next frame). `Bake` rebakes with the current fields.
// - A NavMeshAgent joins its world's crowd when enabled, or when a mesh is baked under it. The crowd then owns its
//   position: each frame (step 6) the object is put on the agent and turned toward its motion at `angularSpeed`.
//   Moving the object by hand moves the agent there (as Warp does). An agent with no mesh under it logs once and
//   stays put; a disabled, deactivated or destroyed agent leaves the crowd and forgets its path.
// - SetDestination snaps the point to the mesh as CalculatePath does and plans the whole path at once (a path too
//   long for that goes to the crowd's planner and is pending for a few frames); it returns false, the old path
//   kept, with no mesh, a point off the mesh, or a point the agent cannot reach.
//   Arriving within `stoppingDistance` ends the path: the agent brakes at `acceleration` and HasPath turns false.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

#include "platform/core/object.h"
#include "platform/nav/navigation.h"

namespace veloria {

/// Bakes the world's navigation mesh from its static geometry, with these settings.
class NavMeshSurface : public Component {
 public:
  float agentRadius = NavMeshSettings{}.agentRadius;  ///< as in NavMeshSettings
  float agentHeight = NavMeshSettings{}.agentHeight;  ///< as in NavMeshSettings
  float maxClimb = NavMeshSettings{}.maxClimb;        ///< as in NavMeshSettings
  float maxSlope = NavMeshSettings{}.maxSlope;        ///< as in NavMeshSettings
  float cellSize = NavMeshSettings{}.cellSize;        ///< as in NavMeshSettings
  float cellHeight = NavMeshSettings{}.cellHeight;    ///< as in NavMeshSettings
  float tileSize = NavMeshSettings{}.tileSize;        ///< as in NavMeshSettings
  uint32_t layerMask = NavMeshSettings{}.layerMask;   ///< as in NavMeshSettings

  /// The fields as bake settings (unchecked).
  NavMeshSettings Settings() const;
  /// Bakes now, replacing the world's mesh; false (logged) when there is no navigation system or nothing to bake.
  bool Bake();

  void OnCreate() override;
};

/// Walks its object over the navigation mesh, steered by the world's crowd.
class NavMeshAgent : public Component {
 public:
  /// Field defaults, which also stand in for bad values.
  static constexpr float kDefaultSpeed = 3.5f, kDefaultAcceleration = 8, kDefaultRadius = 0.5f, kDefaultHeight = 2;

  float speed = kDefaultSpeed;                ///< top speed (m/s)
  float angularSpeed = 120;                   ///< how fast the object turns toward its motion (degrees/s)
  float acceleration = kDefaultAcceleration;  ///< speeding up and braking (m/s²)
  float stoppingDistance = 0;                 ///< the path ends this near its destination (m)
  float radius = kDefaultRadius;              ///< the agent's size for avoiding others (m)
  float height = kDefaultHeight;              ///< the agent's height (m)
  bool isStopped = false;                     ///< brakes and holds where it is, keeping its path
  /// Steers round other agents; off, it only keeps its distance from them, which costs the crowd far less (for
  /// agents far from anyone who would see the difference).
  bool obstacleAvoidance = true;

  /// Plans a path to a point and starts along it; false (old path kept) when the point is off the mesh or out of
  /// reach, or there is no mesh.
  bool SetDestination(const glm::vec3& target);
  /// The destination as snapped onto the mesh (the last one set, also once reached).
  glm::vec3 Destination() const { return m_destination; }
  /// Distance along the path to its end; the straight distance while the path is pending; 0 with no path.
  float RemainingDistance() const;
  /// Whether the agent has a path it has not finished.
  bool HasPath() const;
  /// Whether a long path is still being planned.
  bool PathPending() const;
  /// The crowd's velocity of the agent (zero when not in the crowd).
  glm::vec3 Velocity() const;
  /// Moves the agent and its object to the mesh point nearest `position` at once, keeping its destination; false
  /// (nothing moved) when that point is off the mesh.
  bool Warp(const glm::vec3& position);
  /// Forgets the path; the agent brakes to a stop.
  void ResetPath();
  /// Whether the agent is in the crowd (on a mesh).
  bool IsOnNavMesh() const { return m_slot >= 0; }
  /// The path ahead as corners from the agent's position to the end (empty with no path).
  std::vector<glm::vec3> PathCorners() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavigationSystem;
  friend struct NavigationSystem::Impl;
  int m_slot = -1;                  ///< crowd slot, -1 outside the crowd
  bool m_hasDestination = false;    ///< a destination is set and not yet reached
  glm::vec3 m_destination{0};
  glm::vec3 m_placed{0};            ///< where the system last put the object
  glm::vec3 m_failedAt{0};          ///< where joining the crowd last failed
  uint64_t m_failedMesh = 0;        ///< the mesh that joining last failed on
  bool m_reportedNoMesh = false;
  bool m_reportedBadValues = false;
};

}  // namespace veloria
