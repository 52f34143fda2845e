// The navigation system: bake settings, the mesh and its queries, the crowd that moves agents, the debug view.
#include "platform/nav/navigation.h"

#include <DetourCommon.h>

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/nav/nav_internal.h"

namespace veloria {

namespace {

// Search nodes a path query may use. A search that runs out of them is reported by PlanPath as
// exhausted, which is different from finding no way.
constexpr int kQueryNodes = 8192;
// Length of pathScratch. A longer corridor is cut there and also counts as exhausted.
constexpr int kMaxPathPolys = 4096;
// Room for the corners of one straight path; findStraightPath stops filling at this number.
constexpr int kMaxCorners = 256;
/// Longest corridor a crowd agent holds (the crowd's own limit); longer paths go through the crowd's planner.
constexpr int kCorridorPolys = 256;
// Smallest crowd made. Capacities double from here: 64, 128, 256 and so on.
constexpr int kInitialCrowd = 64;
/// How near the end of its path an agent with no stopping distance counts as arrived (m).
constexpr float kArrival = 0.05f;
/// Each agent straightens its corridor by line of sight every this many frames, staggered across the crowd (it is
/// the dearest step of the crowd after avoidance).
constexpr unsigned kVisibilityEvery = 4;
/// How far an object may drift from where the system put it before that counts as a move by hand (m).
constexpr float kMovedByHand = 1e-3f;


std::string Print(const glm::vec3& v) { return Value(v).ToString(); }

// Reads three consecutive floats, the form in which Detour keeps points and velocities.
glm::vec3 Vec(const float* v) { return {v[0], v[1], v[2]}; }

/// Collects the polygon whose closest point is nearest a source point.
class NearestCollector : public dtPolyQuery {
 public:
  NearestCollector(const dtNavMeshQuery& query, const glm::vec3& source) : m_query(query), m_source(source) {}
  // Detour delivers the polygons of a search box in batches, so the best distance so far is kept
  // in the object between calls.
  void process(const dtMeshTile*, dtPoly** polys, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      // Off-mesh connections are links between places and have no surface to stand on.
      if (polys[i]->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      glm::vec3 closest;
      if (dtStatusFailed(m_query.closestPointOnPoly(refs[i], &m_source.x, &closest.x, nullptr))) continue;
      const glm::vec3 d = closest - m_source;
      const float d2 = glm::dot(d, d);
      // Squared distances are enough for comparing. On a tie the polygon seen first stays, and a
      // distance that is not a number does not win.
      if (d2 < m_best) {
        m_best = d2;
        ref = refs[i];
        point = closest;
      }
    }
  }
  // Stays 0 when nothing was found; `point` has a meaning only when this is not 0.
  dtPolyRef ref = 0;
  glm::vec3 point{0};

 private:
  const dtNavMeshQuery& m_query;
  glm::vec3 m_source;
  float m_best = INFINITY;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Settings and paths
// ---------------------------------------------------------------------------------------------------------------

NavMeshSettings NavMeshSettings::Checked() const {
  // Works on a copy in a fixed order, because the later limits are computed from values that were
  // checked earlier.
  const NavMeshSettings defaults;
  NavMeshSettings out = *this;
  auto check = [](float& value, float lo, float hi, float fallback, const char* name) {
    if (std::isfinite(value) && value >= lo && value <= hi) return;
    // A finite value goes to the nearer limit, while NaN and infinity have no nearer limit and
    // take the fallback: a maxSlope of 120 becomes 89, a NaN becomes the default.
    const float replacement = std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
    Log::Warning(std::string("navigation settings: ") + name + " " + FormatNumber(value) + " is out of range; using " +
                     FormatNumber(replacement),
                 "nav");
    value = replacement;
  };
  check(out.agentRadius, 0, 50, defaults.agentRadius, "agentRadius");
  check(out.agentHeight, 0.05f, 100, defaults.agentHeight, "agentHeight");
  check(out.maxClimb, 0, 100, defaults.maxClimb, "maxClimb");
  check(out.maxSlope, 0, 89, defaults.maxSlope, "maxSlope");
  check(out.cellSize, 0.01f, 10, defaults.cellSize, "cellSize");
  check(out.cellHeight, 0.01f, 10, defaults.cellHeight, "cellHeight");
  // Recast wants at least three voxels of headroom and an erosion radius below 255 voxels.
  check(out.cellHeight, 0.01f, std::max(0.01f, out.agentHeight / 3), defaults.cellHeight, "cellHeight");
  // Uses the radius checked above. A radius of 50 m asks for cells of at least 50 / 250 = 0.2 m,
  // so a cellSize of 0.1 is raised to 0.2.
  check(out.cellSize, std::max(0.01f, out.agentRadius / 250), 10, defaults.cellSize, "cellSize");
  // Must come last, since its limits follow from the final cellSize: tiles are 16 to 1024 cells
  // wide, so cells of 0.25 m allow 4 to 256 m. The default is clamped too, so that the fallback
  // fits the same range.
  check(out.tileSize, out.cellSize * 16, out.cellSize * 1024,
        std::clamp(defaults.tileSize, out.cellSize * 16, out.cellSize * 1024), "tileSize");
  return out;
}

float NavPath::Length() const {
  float length = 0;
  // Starts at the second corner, so a path with no corner or a single one has length 0.
  for (size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
  return length;
}

// ---------------------------------------------------------------------------------------------------------------
// Impl: queries
// ---------------------------------------------------------------------------------------------------------------

NavigationSystem::Impl::Impl() {
  // Nearest and PlanPath share this filter, so a point is snapped only to ground that the path
  // search may also cross.
  filter.setIncludeFlags(kWalkFlag);
  filter.setExcludeFlags(0);
  // Sized once and reused by PlanPath. The corridor in it lasts until the next plan, so a caller
  // must use it up before planning again.
  pathScratch.resize(kMaxPathPolys);
}

dtPolyRef NavigationSystem::Impl::Nearest(const glm::vec3& source, const glm::vec3& halfExtents,
                                          glm::vec3* point) const {
  // No query means no mesh. Returning 0, Detour's null reference, lets callers treat a missing
  // mesh, a bad point and a miss alike.
  if (!query || !UsablePoint(source)) return 0;
  // The search box is clipped to the mesh, so far-away or huge inputs never reach Detour's tile arithmetic.
  const glm::vec3 margin(1);
  const glm::vec3 lo = glm::max(source - halfExtents, meshBounds.min - margin);
  const glm::vec3 hi = glm::min(source + halfExtents, meshBounds.max + margin);
  // The box lies wholly beside the mesh. With a mesh ending at x = 100, a source at 500 and half
  // extents of 2 give lo.x = 498 and hi.x = 101.
  if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return 0;
  const glm::vec3 center = (lo + hi) * 0.5f, extents = (hi - lo) * 0.5f;
  // Distances are measured from the real source, not from the centre of the clipped box, which may
  // lie elsewhere.
  NearestCollector collector(*query, source);
  query->queryPolygons(&center.x, &extents.x, &filter, &collector);
  if (collector.ref && point) *point = collector.point;
  return collector.ref;
}

glm::vec3 NavigationSystem::Impl::SnapExtents() const {
  // A radius of 0.5 m searches 2 m to each side. For a radius of 0.1 m the floor of 1 m applies,
  // so thin agents still snap over small gaps.
  const float across = std::max(1.f, settings.agentRadius * 4);
  return {across, std::max(1.f, settings.agentHeight), across};
}

// Needs a live query and two valid polygon references; it checks neither. Detour succeeds even
// when the goal is out of reach and returns the way to the nearest polygon it found, hence the
// test whether the last polygon is endRef.
int NavigationSystem::Impl::PlanPath(dtPolyRef startRef, const glm::vec3& start, dtPolyRef endRef,
                                     const glm::vec3& end, bool* complete, bool* exhausted) {
  int count = 0;
  const dtStatus status = query->findPath(startRef, endRef, &start.x, &end.x, &filter, pathScratch.data(), &count,
                                          int(pathScratch.size()));
  *complete = false;
  *exhausted = false;
  // Both flags have been set to false by now, so a caller can read them after a failure too.
  if (dtStatusFailed(status) || count == 0) return 0;
  *complete = pathScratch[size_t(count - 1)] == endRef;
  *exhausted = dtStatusDetail(status, DT_OUT_OF_NODES) || dtStatusDetail(status, DT_BUFFER_TOO_SMALL);
  return count;
}

std::vector<glm::vec3> NavigationSystem::Impl::StraightPath(const glm::vec3& start, const glm::vec3& end,
                                                            const dtPolyRef* polys, int count) const {
  std::vector<glm::vec3> corners;
  if (!query || count <= 0) return corners;
  // The vector is given its full size first because Detour writes the corners straight into it as
  // packed floats; it is cut to the real number afterwards.
  corners.resize(kMaxCorners);
  int n = 0;
  if (dtStatusFailed(query->findStraightPath(&start.x, &end.x, polys, count, &corners[0].x, nullptr, nullptr, &n,
                                             kMaxCorners)))
    n = 0;
  corners.resize(size_t(n));
  return corners;
}

// ---------------------------------------------------------------------------------------------------------------
// Impl: the crowd
// ---------------------------------------------------------------------------------------------------------------

void NavigationSystem::Impl::DropCrowd() {
  // Slots are indices into this crowd and mean nothing without it, so the agents below lose
  // theirs. Their destinations stay, and Join plans to them again in the next crowd.
  crowd.reset();
  crowdCapacity = 0;
  for (const Ref<NavMeshAgent>& ref : agents)
    if (NavMeshAgent* a = ref.Get()) a->m_slot = -1;
}

// Replaces the crowd in three steps: remember velocities, make the new crowd, let the listed
// agents join again. Slots may change on the way, so a slot read before this call must not be used
// after it.
void NavigationSystem::Impl::RebuildCrowd(int capacity) {
  // Agents keep their velocity when the crowd only grows.
  std::vector<std::pair<Ref<NavMeshAgent>, glm::vec3>> moving;
  // Has to happen before DropCrowd, since the velocities live in the old crowd. After a bake the
  // crowd is gone already, so nothing is collected and the agents start from rest.
  for (const Ref<NavMeshAgent>& ref : agents)
    if (const dtCrowdAgent* ca = ref ? CrowdAgentOf(*ref) : nullptr) moving.emplace_back(ref, Vec(ca->vel));
  DropCrowd();
  if (!mesh) return;
  // Detour sizes its proximity grid and its placement box from this radius, so it must cover the
  // largest agent in the list.
  float maxRadius = std::max(1.f, settings.agentRadius * 2);
  for (const Ref<NavMeshAgent>& ref : agents)
    if (ref) maxRadius = std::max(maxRadius, ParamsOf(*ref).radius);
  crowd.reset(dtAllocCrowd());
  // On failure the agents stay outside with slot -1, as DropCrowd left them.
  if (!crowd || !crowd->init(capacity, maxRadius, mesh.get())) {
    Log::Error("navigation: the crowd could not be made for " + std::to_string(capacity) + " agents", "nav");
    crowd.reset();
    return;
  }
  // Set before the agents join, because Join doubles this number when the crowd is full.
  crowdCapacity = capacity;
  // Low-quality avoidance (11 velocity samples an agent): it keeps a thousand agents within a frame's budget.
  dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
  // Five directions on two rings plus the centre make the 11 samples, and a depth of 1 means a
  // single pass without refinement.
  avoidance.adaptiveDivs = 5;
  avoidance.adaptiveRings = 2;
  avoidance.adaptiveDepth = 1;
  // Index 0 is the set that ParamsOf selects with obstacleAvoidanceType.
  crowd->setObstacleAvoidanceParams(0, &avoidance);
  for (const Ref<NavMeshAgent>& ref : agents) {
    NavMeshAgent* a = ref.Get();
    if (!a) continue;
    const glm::vec3* velocity = nullptr;
    // The pointer refers into `moving`, which outlives the Join below. An agent that was not in
    // the old crowd keeps a null velocity.
    for (const auto& [who, vel] : moving)
      if (who == ref) velocity = &vel;
    Join(*a, velocity);
  }
}

const dtCrowdAgent* NavigationSystem::Impl::CrowdAgentOf(const NavMeshAgent& agent) const {
  if (!crowd || agent.m_slot < 0) return nullptr;
  // Detour's getAgent is not a const method; the cast is for reading, and the result is handed out
  // as const.
  return const_cast<dtCrowd&>(*crowd).getAgent(agent.m_slot);
}

dtCrowdAgentParams NavigationSystem::Impl::ParamsOf(NavMeshAgent& agent) const {
  bool bad = false;
  // Returns the field if it is finite and not below `lo`, otherwise the fallback, and remembers
  // that something was bad for the single warning below.
  auto value = [&](float v, float lo, float fallback) {
    if (std::isfinite(v) && v >= lo) return v;
    bad = true;
    return fallback;
  };
  dtCrowdAgentParams p{};
  // A radius or height of 0 is accepted without a warning but raised to 1 cm, so the crowd does
  // not get an agent without size.
  p.radius = std::max(0.01f, value(agent.radius, 0, NavMeshAgent::kDefaultRadius));
  p.height = std::max(0.01f, value(agent.height, 0, NavMeshAgent::kDefaultHeight));
  p.maxAcceleration = value(agent.acceleration, 0, NavMeshAgent::kDefaultAcceleration);
  const float speed = value(agent.speed, 0, NavMeshAgent::kDefaultSpeed);
  // With a top speed of 0 the crowd brakes the agent but leaves its corridor alone, so clearing
  // isStopped lets it walk on along the same path.
  p.maxSpeed = agent.isStopped ? 0.f : speed;
  // These two calls are made for the warning only. The crowd has no such parameters; Place and
  // Arrived read the fields and guard against bad values themselves.
  value(agent.angularSpeed, 0, 0);
  value(agent.stoppingDistance, 0, 0);
  // Both ranges grow with the agent: a radius of 0.5 m looks for neighbours and walls within 4 m
  // and shortens its path over up to 15 m.
  p.collisionQueryRange = p.radius * 8;
  p.pathOptimizationRange = p.radius * 30;
  p.separationWeight = 2;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  if (agent.obstacleAvoidance) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  if (bad && !agent.m_reportedBadValues) {
    agent.m_reportedBadValues = true;
    Log::Warning(agent.Object().name +
                     ": agent speed, angularSpeed, acceleration, stoppingDistance, radius and height must be finite "
                     "and not negative; defaults stand in for the bad ones",
                 "nav");
  }
  return p;
}

bool NavigationSystem::Impl::Join(NavMeshAgent& agent, const glm::vec3* velocity) {
  // An agent already in the crowd counts as success, so a repeated call does not add it twice.
  if (!crowd || agent.m_slot >= 0) return agent.m_slot >= 0;
  const glm::vec3 pos = agent.transform().Position();
  glm::vec3 onMesh;
  const dtPolyRef ref = UsablePoint(pos) ? Nearest(pos, Vec(crowd->getQueryHalfExtents()), &onMesh) : 0;
  if (!ref) {
    // Animate compares these two values and tries again only after a new mesh or a move of the
    // object, instead of searching every frame.
    agent.m_failedAt = pos;
    agent.m_failedMesh = meshGeneration;
    if (!agent.m_reportedNoMesh) {
      agent.m_reportedNoMesh = true;
      Log::Warning(agent.Object().name + ": no navigation mesh under the agent at " + Print(pos) +
                       "; it stays put",
                   "nav");
    }
    return false;
  }
  const dtCrowdAgentParams params = ParamsOf(agent);
  const int slot = crowd->addAgent(&onMesh.x, &params);
  // A negative slot means the crowd is full. Doubling 64 gives 128, and the loop goes on until the
  // listed agents fit.
  if (slot < 0) {
    int capacity = std::max(kInitialCrowd, crowdCapacity * 2);
    while (size_t(capacity) < agents.size()) capacity *= 2;
    RebuildCrowd(capacity);  // joins every agent, this one included
    // The rebuild has called Join for this agent through the list, so its slot tells whether that
    // worked. This relies on AddAgent listing an agent before joining it.
    return agent.m_slot >= 0;
  }
  agent.m_slot = slot;
  agent.m_reportedNoMesh = false;
  // Records where the object is now, not the snapped point. Otherwise the gap between the two
  // would look like a move by hand in the next frame.
  agent.m_placed = pos;
  // addAgent starts an agent at rest, so the velocity carried over has to be written after it.
  if (velocity) dtVcopy(crowd->getEditableAgent(slot)->vel, &velocity->x);
  // Comes after the slot is set, because Steer refuses an agent without one. If the old
  // destination cannot be reached from here, the agent stays in the crowd without a path.
  if (agent.m_hasDestination && !Steer(agent, agent.m_destination)) agent.m_hasDestination = false;
  return true;
}

// Keeps the destination, so an agent that joins again can go on to it; OnDisable clears it
// separately.
void NavigationSystem::Impl::Leave(NavMeshAgent& agent) {
  if (crowd && agent.m_slot >= 0) crowd->removeAgent(agent.m_slot);
  agent.m_slot = -1;
}

bool NavigationSystem::Impl::Relocate(NavMeshAgent& agent, const glm::vec3& position) {
  if (!crowd) return false;
  glm::vec3 onMesh;
  // The new place is found before the agent leaves, so a refusal changes nothing.
  if (!UsablePoint(position) || !Nearest(position, Vec(crowd->getQueryHalfExtents()), &onMesh)) return false;
  // Removing and adding again gives the agent a fresh corridor at the new place. It also starts
  // from rest there.
  Leave(agent);
  const dtCrowdAgentParams params = ParamsOf(agent);
  const int slot = crowd->addAgent(&onMesh.x, &params);
  if (slot < 0) return false;  // the slot just freed is taken again, so this does not happen
  agent.m_slot = slot;
  // This is where the caller's object stands already, so the next frame sees no move by hand.
  agent.m_placed = position;
  if (agent.m_hasDestination && !Steer(agent, agent.m_destination)) agent.m_hasDestination = false;
  return true;
}

bool NavigationSystem::Impl::Steer(NavMeshAgent& agent, const glm::vec3& target) {
  if (!crowd || agent.m_slot < 0) return false;
  glm::vec3 end;
  // Snaps with the wider box of CalculatePath rather than the crowd's placement box, so both
  // accept the same destinations.
  const dtPolyRef endRef = Nearest(target, SnapExtents(), &end);
  if (!endRef) return false;
  dtCrowdAgent* ca = crowd->getEditableAgent(agent.m_slot);
  // The plan starts from the polygon the agent stands on, so the new corridor connects to its
  // present position.
  const dtPolyRef startRef = ca->corridor.getFirstPoly();
  if (!startRef) return false;
  const glm::vec3 start = Vec(ca->npos);
  bool complete = false, exhausted = false;
  const int count = PlanPath(startRef, start, endRef, end, &complete, &exhausted);
  if (count == 0 || (!complete && !exhausted)) return false;  // the search saw everything reachable: no way there
  // A longer path does not fit the corridor, and an exhausted search has no full path to give.
  // Both go to the crowd's planner below, and the agent is pending for a while.
  if (complete && count < kCorridorPolys) {
    // The whole path is known: hand it to the agent as the crowd does when its own planner finishes.
    ca->corridor.setCorridor(&end.x, pathScratch.data(), count);
    // Clears the cached walls near the agent, so they are gathered again for the new corridor.
    ca->boundary.reset();
    ca->partial = false;
    ca->targetRef = endRef;
    dtVcopy(ca->targetPos, &end.x);
    // Lets go of an earlier request to the planner, so that its late answer does not replace this
    // path.
    ca->targetPathqRef = DT_PATHQ_INVALID;
    ca->targetReplan = false;
    ca->targetReplanTime = 0;
    ca->targetState = DT_CROWDAGENT_TARGET_VALID;
  } else if (!crowd->requestMoveTarget(agent.m_slot, endRef, &end.x)) {
    return false;
  }
  // Reached only when a path was set or requested; the failures above leave the earlier
  // destination as it was.
  agent.m_destination = end;
  agent.m_hasDestination = true;
  return true;
}

bool NavigationSystem::Impl::Arrived(NavMeshAgent& agent, const dtCrowdAgent& ca) const {
  const float stop = std::isfinite(agent.stoppingDistance) ? std::max(0.f, agent.stoppingDistance) : 0.f;
  // A stoppingDistance of 0 or 0.02 still gives 0.05 m, since an agent seldom stops exactly on a
  // point; a distance of 2 stays 2.
  const float reach = std::max(stop, kArrival);
  const glm::vec3 pos = Vec(ca.npos), end = Vec(ca.corridor.getTarget());
  if (glm::distance(pos, end) > reach) return false;  // the path is never shorter than the straight line
  float remaining = 0;
  // When the crowd's own short list of corners already reaches the end of the path, its length can
  // be summed without computing the straight path again.
  if (ca.ncorners > 0 && (ca.cornerFlags[ca.ncorners - 1] & DT_STRAIGHTPATH_END)) {
    glm::vec3 from = pos;
    for (int i = 0; i < ca.ncorners; ++i) {
      const glm::vec3 corner = Vec(&ca.cornerVerts[i * 3]);
      remaining += glm::distance(from, corner);
      from = corner;
    }
  } else {
    // The list stops before the end of the path, so the remaining way is worked out from the whole
    // corridor.
    const std::vector<glm::vec3> corners =
        StraightPath(pos, end, ca.corridor.getPath(), ca.corridor.getPathCount());
    for (size_t i = 1; i < corners.size(); ++i) remaining += glm::distance(corners[i - 1], corners[i]);
  }
  // Measures along the path: with a stoppingDistance of 2, a target 1 m away behind a wall but 6 m
  // on foot has not been reached.
  return remaining <= reach;
}

void NavigationSystem::Impl::Place(NavMeshAgent& agent, const dtCrowdAgent& ca, float dt) const {
  Transform& t = agent.transform();
  t.SetPosition(Vec(ca.npos));
  // Read back from the transform instead of taken from the crowd, so rounding in the transform
  // does not count as a move by hand.
  agent.m_placed = t.Position();
  const glm::vec2 motion(ca.vel[0], ca.vel[2]);
  // Below 0.01 m/s the direction of motion says little, so the object keeps its facing instead of
  // twitching.
  if (glm::dot(motion, motion) < 1e-4f) return;
  const float turnRate = std::isfinite(agent.angularSpeed) ? std::max(0.f, agent.angularSpeed) : 0.f;
  const glm::vec3 forward = t.Forward();
  // The vector holds x and z, so motion.y is the z part and an angle of 0 points along +z. The
  // forward direction below is measured the same way.
  const float desired = std::atan2(motion.x, motion.y);
  // An object facing straight up or down has no heading to turn from, so it takes the desired one
  // at once.
  const float current = forward.x * forward.x + forward.z * forward.z > 1e-8f ? std::atan2(forward.x, forward.z)
                                                                              : desired;
  const float pi = glm::pi<float>();
  // Brings the difference into -180 to 180 degrees for the shorter turn: from 170 to -170 degrees
  // is -340, which becomes +20.
  float delta = std::remainder(desired - current, 2 * pi);
  // At 120 degrees per second and a frame of 0.05 s the object turns by at most 6 degrees.
  const float step = glm::radians(turnRate) * dt;
  delta = std::clamp(delta, -step, step);
  // Builds the rotation from the heading alone, so any tilt the object had is lost while it moves.
  t.SetRotation(glm::angleAxis(current + delta, glm::vec3(0, 1, 0)));
}

// ---------------------------------------------------------------------------------------------------------------
// NavigationSystem
// ---------------------------------------------------------------------------------------------------------------

NavigationSystem::NavigationSystem() : m_impl(std::make_unique<Impl>()) {}

NavigationSystem::~NavigationSystem() {
  // Agents outliving the system forget their crowd slots.
  for (const Ref<NavMeshAgent>& ref : m_impl->agents)
    if (NavMeshAgent* a = ref.Get()) a->m_slot = -1;
}

// Builds the new mesh and its query on the side and swaps them in only when both exist, so a
// failed bake leaves the old mesh and crowd at work.
bool NavigationSystem::Bake(World& world, const NavMeshSettings& settings, Ref<Component> owner) {
  Impl& m = *m_impl;
  const NavMeshSettings checked = settings.Checked();
  const StaticGeometry geometry = CollectStaticGeometry(world, LayerMask(checked.layerMask));
  NavBakeReport report;
  Bounds bounds;
  NavMeshPtr mesh = BakeTiledNavMesh(geometry, checked, &report, &bounds);
  if (!mesh) return false;
  std::unique_ptr<dtNavMeshQuery, NavQueryDeleter> query(dtAllocNavMeshQuery());
  if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes))) {
    Log::Error("navigation: the mesh query could not be made", "nav");
    return false;
  }
  m.DropCrowd();  // it refers to the old mesh
  // The query refers to the mesh, so the old query goes before the old mesh does.
  m.query = std::move(query);
  m.mesh = std::move(mesh);
  // The checked settings are stored because SnapExtents and RebuildCrowd size their searches from
  // them.
  m.settings = checked;
  m.report = report;
  m.meshBounds = bounds;
  ++m.meshGeneration;
  m.owner = owner;
  // This bake has done what the surface had queued; leaving the request would bake the same mesh
  // again at the next use.
  if (owner && m.pendingBake == owner.As<NavMeshSurface>()) m.pendingBake.Reset();
  Log::Info("navigation mesh baked: " + std::to_string(report.tiles) + " tiles (" +
                std::to_string(report.tilesWithPolygons) + " walkable), " + std::to_string(report.polygons) +
                " polygons, in " + FormatNumber(float(std::round(report.milliseconds * 10) / 10)) + " ms",
            "nav");
  // Counts the agents that still exist, so the first crowd holds them without growing: 100 agents
  // get a capacity of 128.
  size_t live = 0;
  for (const Ref<NavMeshAgent>& ref : m.agents) live += ref ? 1 : 0;
  int capacity = kInitialCrowd;
  while (size_t(capacity) < live) capacity *= 2;
  m.RebuildCrowd(capacity);
  return true;
}

// Takes things down in the order crowd, query, mesh, because each refers to a later one. Agents
// stay listed and keep their destinations, and the raised generation lets them try again on the
// next mesh.
void NavigationSystem::ClearMesh() {
  Impl& m = *m_impl;
  m.DropCrowd();
  m.query.reset();
  m.mesh.reset();
  m.owner.Reset();
  m.report = {};
  ++m.meshGeneration;
}

bool NavigationSystem::HasMesh() {
  // Makes the answer include a queued bake, so this call can take as long as a bake does.
  BakePending();
  return m_impl->mesh != nullptr;
}

const NavMeshSettings& NavigationSystem::Settings() const { return m_impl->settings; }

const NavBakeReport& NavigationSystem::LastBake() const { return m_impl->report; }

// There is room for one request: a second surface asking before the next use replaces the first.
void NavigationSystem::RequestBake(NavMeshSurface& surface) { m_impl->pendingBake = Ref<NavMeshSurface>(surface); }

void NavigationSystem::BakePending() {
  NavMeshSurface* surface = m_impl->pendingBake.Get();
  // Cleared before baking, so a bake that fails is not repeated at each query, and a nested call
  // finds nothing to do.
  m_impl->pendingBake.Reset();
  if (surface && !surface->IsBeingDestroyed()) surface->Bake();
}

bool NavigationSystem::SamplePosition(const glm::vec3& source, float maxDistance, NavMeshHit* hit) {
  NavMeshHit result;
  // A NaN or an infinity in one coordinate makes the sum non-finite as well, so one test covers
  // the three. A miss reports the source itself as the position.
  result.position = std::isfinite(source.x + source.y + source.z) ? source : glm::vec3(0);
  if (!UsablePoint(source) || !std::isfinite(maxDistance) || maxDistance < 0) {
    Log::Warning("SamplePosition refused: source " + Print(source) + ", maxDistance " + FormatNumber(maxDistance),
                 "nav");
  } else {
    BakePending();
    glm::vec3 point;
    if (m_impl->Nearest(source, glm::vec3(maxDistance), &point)) {
      const float distance = glm::distance(point, source);
      // The search used a box, whose corners lie beyond maxDistance. For a maxDistance of 1, a
      // point off by 0.8 in both x and z is 1.13 m away and is refused.
      if (distance <= maxDistance) {
        result.hit = true;
        result.position = point;
        result.distance = distance;
      }
    }
  }
  if (hit) *hit = result;
  return result.hit;
}

bool NavigationSystem::CalculatePath(const glm::vec3& from, const glm::vec3& to, NavPath* path) {
  NavPath result;
  if (!UsablePoint(from) || !UsablePoint(to)) {
    Log::Warning("CalculatePath refused: from " + Print(from) + " to " + Print(to), "nav");
  } else {
    BakePending();
    Impl& m = *m_impl;
    glm::vec3 start, end;
    // Each step runs only if the one before gave a reference, so a missing mesh or an end off the
    // mesh falls through to count 0 and an Invalid path.
    const dtPolyRef startRef = m.query ? m.Nearest(from, m.SnapExtents(), &start) : 0;
    const dtPolyRef endRef = startRef ? m.Nearest(to, m.SnapExtents(), &end) : 0;
    bool complete = false, exhausted = false;
    const int count = endRef ? m.PlanPath(startRef, start, endRef, end, &complete, &exhausted) : 0;
    if (count > 0) {
      glm::vec3 last = end;
      // The corridor stops short of the goal, so the path must end inside its last polygon: at the
      // point there that is nearest the wanted end.
      if (!complete) m.query->closestPointOnPoly(m.pathScratch[size_t(count - 1)], &end.x, &last.x, nullptr);
      result.corners = m.StraightPath(start, last, m.pathScratch.data(), count);
      if (!result.corners.empty()) result.status = complete ? NavPathStatus::Complete : NavPathStatus::Partial;
    }
  }
  const bool found = result.status != NavPathStatus::Invalid;
  if (path) *path = std::move(result);
  return found;
}

int NavigationSystem::CrowdAgentCount() const {
  int count = 0;
  // Listed agents that wait outside the crowd are not counted.
  for (const Ref<NavMeshAgent>& ref : m_impl->agents)
    if (ref && ref->m_slot >= 0) ++count;
  return count;
}

void NavigationSystem::ForEachDebugLine(
    const std::function<void(const glm::vec3&, const glm::vec3&, const glm::vec4&)>& line) {
  BakePending();
  Impl& m = *m_impl;
  if (!m.mesh) return;
  const glm::vec4 outer(0.1f, 0.6f, 1.f, 1.f), inner(0.1f, 0.6f, 1.f, 0.35f), route(1.f, 0.8f, 0.1f, 1.f);
  const dtNavMesh& mesh = *m.mesh;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    // Detour keeps a fixed array of tile slots, and one without a header holds no tile.
    if (!tile || !tile->header) continue;
    for (int p = 0; p < tile->header->polyCount; ++p) {
      const dtPoly& poly = tile->polys[p];
      if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
      for (int j = 0; j < poly.vertCount; ++j) {
        // 0 marks a border of the mesh, the DT_EXT_LINK bit an edge toward another tile, and other
        // values the neighbour's index plus one. Polygon 3 with the value 2 borders polygon 1,
        // which has drawn the edge already.
        const unsigned short nei = poly.neis[j];
        // An edge shared inside the tile is drawn once, from its lower polygon.
        if (nei != 0 && !(nei & DT_EXT_LINK) && int(nei) - 1 < p) continue;
        const glm::vec3 a = Vec(&tile->verts[poly.verts[j] * 3]);
        const glm::vec3 b = Vec(&tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3]);
        line(a, b, nei == 0 ? outer : inner);
      }
    }
  }
  // Works on a copy, so the callback may enable or disable agents without disturbing the loop.
  const std::vector<Ref<NavMeshAgent>> agents = m.agents;
  for (const Ref<NavMeshAgent>& ref : agents)
    if (NavMeshAgent* a = ref.Get()) {
      const std::vector<glm::vec3> corners = a->PathCorners();
      for (size_t i = 1; i < corners.size(); ++i) line(corners[i - 1], corners[i], route);
    }
}

void NavigationSystem::AddAgent(NavMeshAgent& agent) {
  Impl& m = *m_impl;
  const Ref<NavMeshAgent> ref(agent);
  // Lists the agent before it joins, because Join may rebuild the crowd and a rebuild takes in
  // listed agents only. The search keeps an agent from being listed twice.
  if (std::find(m.agents.begin(), m.agents.end(), ref) == m.agents.end()) m.agents.push_back(ref);
  m.Join(agent);
}

void NavigationSystem::RemoveAgent(NavMeshAgent& agent) {
  Impl& m = *m_impl;
  m.Leave(agent);
  std::erase(m.agents, Ref<NavMeshAgent>(agent));
}

void NavigationSystem::Poll(World&) { BakePending(); }

// One frame of the crowd: run a queued bake, bring agents in line with their objects and fields,
// update the crowd, then end finished paths and move the objects.
void NavigationSystem::Animate(World&, double dt) {
  BakePending();
  Impl& m = *m_impl;
  std::erase_if(m.agents, [](const Ref<NavMeshAgent>& r) { return !r; });
  // Without a positive time step nothing moves; the queued bake and the clean-up of the list have
  // still been done.
  if (!m.crowd || !std::isfinite(dt) || dt <= 0) return;
  ++m.frame;
  // A copy: a log handler may disable an agent, which takes it off the list.
  const std::vector<Ref<NavMeshAgent>> agents = m.agents;
  for (const Ref<NavMeshAgent>& ref : agents) {
    NavMeshAgent* a = ref.Get();
    if (!a) continue;
    const glm::vec3 pos = a->transform().Position();
    if (a->m_slot < 0) {
      // Waiting: try again on a new mesh or from a new place.
      if (a->m_failedMesh != m.meshGeneration || !UsablePoint(pos) || glm::distance(pos, a->m_failedAt) > kMovedByHand)
        m.Join(*a);
      continue;
    }
    if (!UsablePoint(pos)) {
      Log::Warning(a->Object().name + ": the agent's object was moved to " + Print(pos) + "; put back on its agent",
                   "nav");
    } else if (glm::distance(pos, a->m_placed) > kMovedByHand && !m.Relocate(*a, pos)) {
      // Moved by hand off the mesh: the agent leaves the crowd and waits there.
      m.Leave(*a);
      // Looks pointless after a failed Relocate, but it logs the reason and records the place and
      // mesh of the failure, which keeps the waiting branch above quiet until something changes.
      m.Join(*a);
      continue;
    }
    // Handling the position may have cost the agent its slot, for example through a log handler
    // that disabled it.
    if (a->m_slot < 0) continue;
    // A destination given again while the agent is already within its stopping distance of it is reached where
    // the agent stands, so that an agent sent to the same point every frame does not creep onto it.
    if (a->m_hasDestination && !a->isStopped && a->stoppingDistance > 0) {
      const dtCrowdAgent& before = *m.crowd->getAgent(a->m_slot);
      if (before.targetState == DT_CROWDAGENT_TARGET_VALID && m.Arrived(*a, before)) {
        m.crowd->resetMoveTarget(a->m_slot);
        a->m_hasDestination = false;
      }
    }
    dtCrowdAgentParams params = m.ParamsOf(*a);
    // In frame 10, slot 2 gives 12 % 4 = 0 and keeps the flag, while slot 3 gives 1 and loses it.
    // A quarter of the slots do this step in each frame.
    if ((m.frame + unsigned(a->m_slot)) % kVisibilityEvery != 0) params.updateFlags &= ~DT_CROWD_OPTIMIZE_VIS;
    // Compares the values that can change by themselves; the query ranges follow from the radius,
    // so they need no test of their own.
    const dtCrowdAgentParams& now = m.crowd->getAgent(a->m_slot)->params;
    if (params.radius != now.radius || params.height != now.height || params.maxSpeed != now.maxSpeed ||
        params.maxAcceleration != now.maxAcceleration || params.updateFlags != now.updateFlags)
      m.crowd->updateAgentParameters(a->m_slot, &params);
  }
  m.crowd->update(float(dt), nullptr);
  for (const Ref<NavMeshAgent>& ref : agents) {
    NavMeshAgent* a = ref.Get();
    if (!a || a->m_slot < 0) continue;
    const dtCrowdAgent& ca = *m.crowd->getAgent(a->m_slot);
    if (a->m_hasDestination) {
      // The planner gave up or the crowd dropped the target, so the agent no longer counts as
      // having a destination.
      if (ca.targetState == DT_CROWDAGENT_TARGET_FAILED || ca.targetState == DT_CROWDAGENT_TARGET_NONE) {
        a->m_hasDestination = false;
      } else if (ca.targetState == DT_CROWDAGENT_TARGET_VALID && !a->isStopped && m.Arrived(*a, ca)) {
        // Ending the target makes the agent brake and HasPath turn false. An agent held by
        // isStopped does not get here and keeps its path even within reach of the end.
        m.crowd->resetMoveTarget(a->m_slot);
        a->m_hasDestination = false;
      }
    }
    // Runs after the update for agents without a path too, since avoidance and separation can push
    // them.
    m.Place(*a, ca, float(dt));
  }
}

void NavigationSystem::OnEntityDestroyed(World&, Entity& entity) {
  Impl& m = *m_impl;
  if (auto* agent = dynamic_cast<NavMeshAgent*>(&entity)) RemoveAgent(*agent);
  if (m.pendingBake.Get() == &entity) m.pendingBake.Reset();
  // A mesh lives as long as the surface that baked it. One baked from code has no owner and stays
  // until it is replaced or cleared.
  if (m.owner.Get() == &entity) ClearMesh();
}

NavigationSystem* GetNavigation(World& world) { return world.Services().navigation; }

bool SamplePosition(World& world, const glm::vec3& source, float maxDistance, NavMeshHit* hit) {
  if (NavigationSystem* nav = GetNavigation(world)) return nav->SamplePosition(source, maxDistance, hit);
  // Gives the same result as a miss in the member function, including the origin in place of a
  // source that is not finite.
  if (hit) *hit = NavMeshHit{false, std::isfinite(source.x + source.y + source.z) ? source : glm::vec3(0), 0};
  return false;
}

bool CalculatePath(World& world, const glm::vec3& from, const glm::vec3& to, NavPath* path) {
  if (NavigationSystem* nav = GetNavigation(world)) return nav->CalculatePath(from, to, path);
  // Overwrites the caller's path, so an old result does not pass for a new one when there is no
  // navigation system.
  if (path) *path = NavPath{};
  return false;
}

}  // namespace veloria
