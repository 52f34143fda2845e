// Navigation: the navigation mesh of a world, baked from its static colliders and terrain, the queries on it
// (nearest mesh point, path between two points) and the crowd that moves agents over it.
//
// Rules:
// - One NavigationSystem per world, reached through World::Services().navigation (GetNavigation). It holds at most
//   one mesh: a bake replaces it, and a mesh baked by a NavMeshSurface goes when that surface is destroyed.
// - The mesh is tiled, `tileSize` metres a side. Terrain height fields are rasterised tile by tile straight from
//   their grid, the static triangles where they overlap the tile. Upward faces wind the way the physics' triangles
//   do (counter-clockwise seen from above).
// - No floor forms inside a static box, sphere or capsule. One that stands on (or sinks into) the terrain or another
//   such shape, with its top more than `maxClimb` above the highest of them under it, is an obstacle: its top is
//   carved too. A lower one is a step or a platform, and one that stands on nothing (a slab that is the ground) is
//   a floor. Carving follows the shape's outline seen from above; the walkable area then keeps `agentRadius` away.
// - Each bake logs its tile and polygon counts and its wall time (so that line differs between runs).
// - Agents move in step 6 of the frame (Animate): the crowd advances once by the frame's delta time, then every
//   agent's object is put on its agent and turned toward its motion. A destination set in OnFrame or by a routine
//   counts the same frame, and OnAfterFrame sees the new positions. While the time scale is 0 nothing moves.
// - Bad input (non-finite points or distances, coordinates beyond a million metres, out-of-range settings or agent
//   fields) is logged and refused or replaced by its default: nothing non-finite reaches the mesh, the crowd or a
//   transform.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/world.h"

namespace veloria {

class NavMeshAgent;
class NavMeshSurface;

/// How the navigation mesh is baked.
struct NavMeshSettings {
  float agentRadius = 0.5f;  ///< clearance kept from walls and obstacles (m)
  float agentHeight = 2.0f;  ///< headroom a floor needs (m)
  float maxClimb = 0.4f;     ///< highest step walked up or down (m)
  float maxSlope = 45;       ///< steepest walkable slope (degrees)
  float cellSize = 0.25f;    ///< voxel size across the ground (m)
  float cellHeight = 0.1f;   ///< voxel size upward (m)
  float tileSize = 32;       ///< side of a tile (m)
  uint32_t layerMask = 0xffffffffu;  ///< layers whose colliders are baked

  /// A copy with every non-finite or out-of-range value replaced (each one logged).
  NavMeshSettings Checked() const;
};

/// The result of SamplePosition.
struct NavMeshHit {
  bool hit = false;          ///< whether a mesh point was found
  glm::vec3 position{0};     ///< the mesh point found, or the source when none was
  float distance = 0;        ///< from the source to the point found (0 when none was)
};

/// Whether a path reaches its end.
enum class NavPathStatus { Complete, Partial, Invalid };

/// A path over the mesh as the corners of a polyline, start and end included.
struct NavPath {
  std::vector<glm::vec3> corners;
  NavPathStatus status = NavPathStatus::Invalid;
  /// Length of the polyline.
  float Length() const;
};

/// Figures of the last bake.
struct NavBakeReport {
  int tiles = 0;              ///< tiles in the grid
  int tilesWithPolygons = 0;  ///< tiles that hold any walkable polygon
  int polygons = 0;           ///< polygons in the mesh
  double milliseconds = 0;    ///< wall time of the bake
};

/// Owns a world's navigation mesh, its query and the crowd of agents (Recast/Detour behind a pimpl).
class NavigationSystem : public EngineSystem {
 public:
  NavigationSystem();
  ~NavigationSystem() override;

  /// Bakes a mesh from the world's static geometry, replacing the current one; `owner` (when given) takes the mesh
  /// with it when destroyed. False, with the old mesh kept, when nothing walkable could be baked.
  bool Bake(World& world, const NavMeshSettings& settings, Ref<Component> owner = {});
  /// Drops the mesh; agents leave the crowd and wait for the next one.
  void ClearMesh();
  /// Whether a mesh is baked (a bake that waits for the end of a build is done first).
  bool HasMesh();
  /// The settings of the current mesh (checked).
  const NavMeshSettings& Settings() const;
  /// Figures of the bake that made the current mesh.
  const NavBakeReport& LastBake() const;

  /// The nearest mesh point within `maxDistance` of `source`; see the free function.
  bool SamplePosition(const glm::vec3& source, float maxDistance, NavMeshHit* hit);
  /// A path between two points near the mesh; see the free function.
  bool CalculatePath(const glm::vec3& from, const glm::vec3& to, NavPath* path);
  /// Number of agents moving in the crowd (agents waiting for a mesh not counted).
  int CrowdAgentCount() const;
  /// Visits the mesh's polygon edges and each agent's path ahead as world-space segments (the debug view).
  void ForEachDebugLine(const std::function<void(const glm::vec3&, const glm::vec3&, const glm::vec4&)>& line);

  // Engine hooks.
  void Poll(World& world) override;
  void Animate(World& world, double dt) override;
  void OnEntityDestroyed(World& world, Entity& entity) override;

  // Called by components.
  void AddAgent(NavMeshAgent& agent);
  void RemoveAgent(NavMeshAgent& agent);
  void RequestBake(NavMeshSurface& surface);

  struct Impl;

 private:
  friend class NavMeshAgent;
  void BakePending();
  std::unique_ptr<Impl> m_impl;
};

/// The navigation system of a world, or nullptr.
NavigationSystem* GetNavigation(World& world);

/// The nearest mesh point within `maxDistance` of `source`. When there is none (no mesh, nothing in reach, or a
/// non-finite source or distance, which is logged) it returns false, and `hit` holds hit=false, the source (the
/// origin for a non-finite one) and distance 0.
bool SamplePosition(World& world, const glm::vec3& source, float maxDistance, NavMeshHit* hit);
/// The path from `from` to `to`, each snapped to the mesh within four of the mesh's agent radii across (at least 1 m)
/// and one agent height up or down. True
/// with a Complete path when it reaches `to`, a Partial one when it ends as near as the mesh allows; false (and an
/// Invalid, empty path) with no mesh, an end off the mesh or a non-finite point (logged).
bool CalculatePath(World& world, const glm::vec3& from, const glm::vec3& to, NavPath* path);

}  // namespace veloria
