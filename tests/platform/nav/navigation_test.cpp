// Navigation on small worlds stepped by hand: baking over boxes and terrain, paths and sampling, agents in the crowd.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/nav/nav_components.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"

using namespace veloria;

namespace {

// Runs the navigation system inside a world that advances one fixed frame at a time, so results do
// not depend on the wall clock. A test places colliders, then adds a surface, which bakes the mesh
// on creation, and then gives destinations to agents whose objects move as the world steps. The
// order matters: the mesh keeps its shape until it is baked again, and agents can take
// destinations only once they stand on it. The fixture gathers logged warnings so tests can count
// them.
constexpr double kFrame = 1.0 / 60;

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// Whether a segment crosses a rectangle across the ground (slab test on x and z).
bool SegmentCrossesFootprint(glm::vec3 a, glm::vec3 b, glm::vec2 lo, glm::vec2 hi) {
  // t0 to t1 is the stretch of the segment inside the slabs tested so far. From (-8, 0.3) to (8,
  // -0.3) against a square from -2 to 2, x gives 0.375 to 0.625 and z does not narrow it, so the
  // segment crosses.
  float t0 = 0, t1 = 1;
  const glm::vec2 p(a.x, a.z), d(b.x - a.x, b.z - a.z);
  for (int axis = 0; axis < 2; ++axis) {
    // A segment parallel to this slab would divide by nearly zero. It is either outside for its
    // whole length or sets no limit; lying exactly on the edge counts as outside.
    if (std::abs(d[axis]) < 1e-9f) {
      if (p[axis] <= lo[axis] || p[axis] >= hi[axis]) return false;
      continue;
    }
    float near = (lo[axis] - p[axis]) / d[axis], far = (hi[axis] - p[axis]) / d[axis];
    // Travelling in the negative direction meets the high edge first.
    if (near > far) std::swap(near, far);
    t0 = std::max(t0, near);
    t1 = std::min(t1, far);
    // Equality means the segment merely touches a corner, which is not a crossing. A path may
    // therefore bend right at the box.
    if (t0 >= t1) return false;
  }
  return true;
}

/// Distance across the ground from a point to a rectangle (0 inside it).
float DistanceToFootprint(const glm::vec3& p, glm::vec2 lo, glm::vec2 hi) {
  const glm::vec2 q(p.x, p.z);
  // Clamping gives the nearest point of the rectangle: for (-8, 0) and a square from -2 to 2 that
  // is (-2, 0), so the distance is 6.
  return glm::length(q - glm::clamp(q, lo, hi));
}

// Common ground for the tests: one world with the navigation system attached, and builders for
// colliders, surfaces and agents. The references the builders return are good until the object or
// component is destroyed and the world next steps.
class NavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    world.AddSystem(&nav);
    // The one system is both stepped by the world and published as its navigation service.
    world.Services().navigation = &nav;
    m_subscription = Log::Subscribe([this](const LogEntry& e) {
      // Everything but plain messages is kept, errors included, so a count of warnings covers
      // both.
      if (e.level != LogLevel::Message) warnings.push_back(e.text);
    });
  }
  // The callback captures this fixture, so it must be gone before the members are destroyed. The
  // warnings vector dies before the world does, and a log line from the world's teardown would
  // otherwise write into it.
  void TearDown() override { Log::Unsubscribe(m_subscription); }

  /// A static box collider whose object stands at `center`.
  SceneObject& Box(const std::string& name, glm::vec3 center, glm::vec3 size, glm::quat rotation = {1, 0, 0, 0}) {
    SceneObject& o = world.CreateObject(name);
    o.transform().localPosition = center;
    o.transform().localRotation = rotation;
    o.AddComponent<BoxCollider>([&](BoxCollider& b) { b.size = size; });
    return o;
  }
  /// The ground: a slab of `side` metres whose top is at y = 0.
  void Floor(float side = 30) { Box("floor", {0, -0.5f, 0}, {side, 1, side}); }
  /// Bakes with the surface's default settings.
  NavMeshSurface& Surface() {
    // The bake happens during this call, and tests use the mesh without stepping first. Settings
    // changed on the returned surface therefore need another Bake.
    return world.CreateObject("navigation").AddComponent<NavMeshSurface>();
  }
  NavMeshAgent& Agent(const std::string& name, glm::vec3 at) {
    SceneObject& o = world.CreateObject(name);
    // The position is set before the agent component is added, so the agent starts out at the
    // right spot.
    o.transform().localPosition = at;
    return o.AddComponent<NavMeshAgent>();
  }
  void Steps(int frames) {
    for (int i = 0; i < frames; ++i) world.Step(kFrame);
  }
  int WarningsContaining(const std::string& part) const {
    int n = 0;
    // Adds one for a matching entry, however often the text occurs within it.
    for (const std::string& w : warnings) n += w.find(part) != std::string::npos;
    return n;
  }

  NavigationSystem nav;  // outlives the world, whose teardown still reaches it
  World world;
  std::vector<std::string> warnings;

 private:
  LogSubscription m_subscription = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Paths around obstacles
// ---------------------------------------------------------------------------------------------------------------

TEST_F(NavTest, PathAndAgentGoAroundABoxAndArrive) {
  Floor();
  Box("crate", {0, 1, 0}, {4, 2, 4});  // footprint x, z in [-2, 2]
  Surface();
  ASSERT_TRUE(nav.HasMesh());
  const glm::vec2 lo(-2, -2), hi(2, 2);
  const glm::vec3 from(-8, 0, 0.3f), to(8, 0, -0.3f);

  NavPath path;
  ASSERT_TRUE(CalculatePath(world, from, to, &path));
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  // Two corners would be a straight line; getting round the box takes at least one bend.
  ASSERT_GE(path.corners.size(), 3u) << "a straight line would cross the box";
  for (size_t i = 1; i < path.corners.size(); ++i)
    EXPECT_FALSE(SegmentCrossesFootprint(path.corners[i - 1], path.corners[i], lo, hi)) << "segment " << i;
  // Even hugging the bare footprint takes about 16.66 m against 16.01 m straight, so any real way
  // round exceeds the half metre.
  EXPECT_GT(path.Length(), glm::distance(from, to) + 0.5f);

  NavMeshAgent& agent = Agent("walker", from);
  agent.stoppingDistance = 0.5f;
  ASSERT_TRUE(agent.SetDestination(to));
  EXPECT_TRUE(agent.HasPath());
  EXPECT_FALSE(agent.PathPending());
  EXPECT_NEAR(agent.RemainingDistance(), path.Length(), 0.2f) << "along the path, not the straight line";

  int frames = 0;
  // Losing the path is the sign of arrival; 600 frames, ten seconds, is the cap for an agent that
  // never gets there.
  for (; frames < 600 && agent.HasPath(); ++frames) {
    world.Step(kFrame);
    const glm::vec3 p = agent.transform().Position();
    ASSERT_TRUE(Finite(p));
    // Measured from the agent's centre. Half the radius is the floor, which tolerates some corner
    // cutting but not walking into the box.
    ASSERT_GT(DistanceToFootprint(p, lo, hi), agent.radius * 0.5f)
        << "frame " << frames << " at " << Value(p).ToString();
  }
  EXPECT_LT(frames, 600) << "never arrived";
  EXPECT_LE(glm::distance(agent.transform().Position(), agent.Destination()), agent.stoppingDistance + 0.1f);
  // The agent may stand up to half a metre short of the goal, yet the distance reads near zero
  // because arriving dropped the path.
  EXPECT_LT(agent.RemainingDistance(), 0.1f);
}

TEST_F(NavTest, ADestinationGivenAgainWithinTheStoppingDistanceIsReachedWhereTheAgentStands) {
  Floor();
  Surface();
  ASSERT_TRUE(nav.HasMesh());
  struct Case {
    const char* name;
    float stoppingDistance;
    float offset;  // how far ahead the point given every frame lies
    bool moves;
  };
  const std::vector<Case> cases = {
      {"within the stopping distance: stays put", 1.0f, 0.8f, false},
      {"beyond the stopping distance: walks up to it", 1.0f, 3.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavMeshAgent& agent = Agent(c.name, {-5, 0, -5});
    agent.stoppingDistance = c.stoppingDistance;
    // Lets the agent settle on the mesh before its start is recorded; otherwise that small shift
    // would count as movement.
    Steps(2);
    const glm::vec3 start = agent.transform().Position();
    const glm::vec3 point = start + glm::vec3(c.offset, 0, 0);
    for (int i = 0; i < 120; ++i) {
      // Given again on every frame, as a script that chases something would do. Repeated calls
      // must not make the agent creep forward when the point is 0.8 m away and the stopping
      // distance is 1 m.
      agent.SetDestination(point);
      world.Step(kFrame);
    }
    const glm::vec3 end = agent.transform().Position();
    if (c.moves) {
      // Ending within 1 m of a point 3 m away means at least 2 m were walked, so 1.5 leaves slack.
      EXPECT_GT(glm::distance(end, start), 1.5f);
      EXPECT_LE(glm::distance(end, point), c.stoppingDistance);
    } else {
      EXPECT_LT(glm::distance(end, start), 0.02f);
      EXPECT_FALSE(agent.HasPath());
    }
    // Destruction takes effect during the next step. Without that step the old agent would still
    // occupy the spot where the next case starts.
    Destroy(&agent.Object());
    Steps(1);
  }
}

TEST_F(NavTest, TheObjectFollowsItsAgentAndTurnsAtItsAngularSpeed) {
  Floor();
  Surface();
  NavMeshAgent& agent = Agent("walker", {-8, 0, 0});
  agent.angularSpeed = 90;
  // The goal lies towards +x, so the agent has a quarter turn to make, one second's worth at 90
  // degrees a second.
  agent.transform().SetRotation(glm::angleAxis(glm::radians(180.f), glm::vec3(0, 1, 0)));  // facing -z
  ASSERT_TRUE(agent.SetDestination({8, 0, 0}));
  glm::vec3 before = agent.transform().Position();
  float turned = 0;
  for (int i = 0; i < 30; ++i) {
    world.Step(kFrame);
    const glm::vec3 now = agent.transform().Position();
    const glm::vec3 v = agent.Velocity();
    // Position and reported velocity must agree frame by frame, to within a centimetre.
    EXPECT_NEAR(now.x - before.x, v.x * kFrame, 0.01) << "frame " << i;
    EXPECT_NEAR(now.z - before.z, v.z * kFrame, 0.01) << "frame " << i;
    EXPECT_LE(glm::length(v), agent.speed + 1e-3f);
    before = now;
    const glm::vec3 f = agent.transform().Forward();
    // The angle away from the starting direction: -f.z is the dot product of the forward vector
    // with -z. The clamp keeps a rounding error just above 1 from making acos return NaN.
    turned = glm::degrees(std::acos(std::clamp(-f.z, -1.f, 1.f)));
  }
  EXPECT_LE(turned, 90 * 0.5f + 1) << "half a second at 90 degrees a second";
  // With the bound above, the turn after 30 frames must lie between 40 and 46 degrees, so turning
  // too slowly fails as well.
  EXPECT_GT(turned, 90 * 0.5f - 5);
  Steps(120);
  const glm::vec3 f = agent.transform().Forward();
  // A forward x above 0.95 means within about 18 degrees of +x.
  EXPECT_GT(f.x, 0.95f) << "faces its motion once turned";
  EXPECT_GT(agent.transform().Position().x, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Unreachable and off-mesh destinations, sampling
// ---------------------------------------------------------------------------------------------------------------

TEST_F(NavTest, DestinationsCutOffOrOffTheMeshAreRefusedAndTheOldPathStays) {
  Floor();
  // Two metres longer than the floor, so it sticks out a metre at both ends and leaves no gap to
  // walk round.
  Box("wall", {0, 1.5f, 0}, {1, 3, 32});  // splits the floor into two halves
  Surface();
  NavMeshAgent& agent = Agent("walker", {-8, 0, 0});
  const glm::vec3 reachable(-8, 0, 8);
  // Gives the agent a path for the refusals below to leave untouched.
  ASSERT_TRUE(agent.SetDestination(reachable));
  struct Case {
    const char* what;
    glm::vec3 target;
  } cases[] = {
      {"behind the wall", {8, 0, 0}},
      {"far off the floor", {100, 0, 100}},
      {"high above the floor", {-8, 40, 0}},
      {"on top of the wall", {0, 3, 0}},
  };
  for (const Case& c : cases) {
    // The mesh behind the wall exists but cannot be reached, while the other targets have no mesh
    // close by. The third lies straight above the agent's own floor, so a match in x and z alone
    // must not be enough.
    EXPECT_FALSE(agent.SetDestination(c.target)) << c.what;
    EXPECT_TRUE(agent.HasPath()) << c.what;
    EXPECT_NEAR(agent.Destination().x, reachable.x, 0.01f) << c.what;
    EXPECT_NEAR(agent.Destination().z, reachable.z, 0.01f) << c.what;
  }
  NavPath path;
  // Unlike SetDestination, this accepts a goal that is cut off: it returns true and a path that
  // ends as far as one can get.
  ASSERT_TRUE(CalculatePath(world, {-8, 0, 0}, {8, 0, 0}, &path));
  EXPECT_EQ(path.status, NavPathStatus::Partial);
  ASSERT_FALSE(path.corners.empty());
  EXPECT_LT(path.corners.back().x, 0) << "ends on the near side of the wall";
  // The same path object is passed again, so the corners of the partial result must be cleared on
  // failure.
  EXPECT_FALSE(CalculatePath(world, {-8, 0, 0}, {100, 0, 100}, &path));
  EXPECT_EQ(path.status, NavPathStatus::Invalid);
  EXPECT_TRUE(path.corners.empty());
}

TEST_F(NavTest, SamplePositionFindsTheNearestPointOrFailsSafely) {
  Floor();
  Surface();
  NavMeshHit hit;
  // The probe hangs 1 m above the floor: a search of 2 m reaches it, the 0.5 m search further down
  // does not.
  ASSERT_TRUE(SamplePosition(world, {3, 1, 4}, 2, &hit));
  EXPECT_TRUE(hit.hit);
  EXPECT_NEAR(hit.position.x, 3, 0.01f);
  EXPECT_NEAR(hit.position.z, 4, 0.01f);
  EXPECT_NEAR(hit.position.y, 0, 0.2f);
  EXPECT_NEAR(hit.distance, glm::distance(hit.position, glm::vec3(3, 1, 4)), 1e-4f);
  EXPECT_FALSE(SamplePosition(world, {3, 1, 4}, 0.5f, &hit)) << "the floor is a metre below";

  struct Case {
    const char* what;
    glm::vec3 source;
    float maxDistance;
    bool logged;
  } cases[] = {
      {"far from the mesh", {500, 0, 0}, 5, false},
      {"huge coordinates", {1e30f, -1e30f, 1e30f}, 1e30f, true},
      {"nan source", {NAN, 0, 0}, 5, true},
      {"infinite source", {INFINITY, 0, 0}, 5, true},
      {"nan distance", {0, 0, 0}, NAN, true},
      {"infinite distance", {0, 0, 0}, INFINITY, true},
      {"negative distance", {0, 0, 0}, -1, true},
  };
  for (const Case& c : cases) {
    warnings.clear();
    // Filled with a stale success so that a call which fails without writing its result is caught.
    hit = NavMeshHit{true, glm::vec3(7), 7};
    EXPECT_FALSE(SamplePosition(world, c.source, c.maxDistance, &hit)) << c.what;
    EXPECT_FALSE(hit.hit) << c.what;
    EXPECT_TRUE(Finite(hit.position)) << c.what;
    EXPECT_EQ(hit.distance, 0) << c.what;
    // A usable source is handed back as the position. A NaN or infinite one cannot be, since the
    // position must stay finite.
    if (Finite(c.source)) {
      EXPECT_EQ(hit.position, c.source) << c.what;
    }
    // Finding nothing nearby is an ordinary answer and stays silent; an unusable number logs
    // exactly one warning. The huge source is finite but still counts as unusable.
    EXPECT_EQ(WarningsContaining("SamplePosition refused"), c.logged ? 1 : 0) << c.what;
  }

  nav.ClearMesh();
  EXPECT_FALSE(SamplePosition(world, {3, 0, 4}, 2, &hit)) << "no mesh";
  EXPECT_EQ(hit.position, glm::vec3(3, 0, 4));
}

// ---------------------------------------------------------------------------------------------------------------
// What the bake makes of boxes and terrain
// ---------------------------------------------------------------------------------------------------------------

std::shared_ptr<HeightField> Hills(int samples, float cell, glm::vec3 origin) {
  auto field = std::make_shared<HeightField>();
  field->columns = field->rows = samples;
  field->cellSize = cell;
  field->origin = origin;
  // Stored row by row: the height at column c and row r has index r × columns + c.
  for (int r = 0; r < samples; ++r)
    for (int c = 0; c < samples; ++c)
      field->heights.push_back(1.5f * std::sin(float(c) * 0.15f) + 1.0f * std::cos(float(r) * 0.2f));
  return field;
}

TEST_F(NavTest, TerrainIsBakedTileByTileAndObstaclesOnItCarveTheirFloor) {
  // 81 samples a metre apart span 80 m, from -40 to 40. The obstacle spots below follow from the
  // formula in Hills: x = 12.4 is column 52.4, and 52.4 × 0.15 = 7.86 is next to 5π/2, where the
  // sine is level.
  const auto field = Hills(81, 1, {-40, 0, -40});
  world.CreateObject("terrain").AddComponent<TerrainCollider>([&](TerrainCollider& t) { t.heightField = field; });
  // Gives the centre of a box sunk 0.1 m into the ground. One 3 m high spans from 0.1 below to 2.9
  // above, which is where the probe on top of the rock is placed.
  const auto standing = [&](glm::vec2 at, glm::vec3 size) {
    return glm::vec3(at.x, field->SampleHeight(at.x, at.y) + size.y * 0.5f - 0.1f, at.y);
  };
  // Where the hills are level (both slopes zero), so "how high it stands" has one answer.
  const glm::vec2 rock(12.4f, 7.1f), step(-8.6f, 7.1f), buried(12.4f, -8.6f), turned(-8.6f, -24.3f);
  Box("rock", standing(rock, {6, 3, 6}), {6, 3, 6});  // big enough to hold a floor inside and on top
  Box("step", standing(step, {3, 0.3f, 3}), {3, 0.3f, 3});
  // The centre sits 2.45 m below ground and half the height is 2.65 m, so the top shows by 0.2 m.
  // A tall box must be judged by what sticks out, not by its size.
  Box("buried", standing(buried, {3, 0.3f, 3}) - glm::vec3(0, 2.5f, 0), {3, 5.3f, 3});  // 0.2 m shows
  // Turned by 45 degrees, its axis-aligned bounds reach (2 + 0.5) × 0.707, about 1.77 m, each way,
  // although the wall is just 1 m thick.
  Box("turned", standing(turned, {4, 3, 1}), {4, 3, 1}, glm::angleAxis(glm::radians(45.f), glm::vec3(0, 1, 0)));
  NavMeshSurface& surface = Surface();
  // Adding the surface already baked once with the default tile size, so this takes effect with
  // the Bake below.
  surface.tileSize = 16;
  ASSERT_TRUE(surface.Bake());
  // 80 m in tiles of 16 m makes 5 by 5.
  EXPECT_EQ(nav.LastBake().tiles, 25);
  EXPECT_EQ(nav.LastBake().tilesWithPolygons, 25);

  NavMeshHit hit;
  for (glm::vec2 at : {glm::vec2(0, 0), glm::vec2(-25, 17), glm::vec2(31, -29), glm::vec2(16, 16)}) {
    ASSERT_TRUE(SamplePosition(world, {at.x, field->SampleHeight(at.x, at.y), at.y}, 0.5f, &hit)) << at.x;
    EXPECT_NEAR(hit.position.y, field->SampleHeight(at.x, at.y), 0.3f) << "follows the grid at " << at.x;
  }
  const auto ground = [&](glm::vec2 at, float above) {
    return glm::vec3(at.x, field->SampleHeight(at.x, at.y) + above, at.y);
  };
  struct Case {
    const char* what;
    glm::vec3 probe;
    bool onMesh;
  } cases[] = {
      {"inside the rock", ground(rock, 0.1f), false},
      {"on top of the rock", ground(rock, 2.9f), false},
      {"on the step", ground(step, 0.2f), true},
      {"on the buried block", ground(buried, 0.1f), true},
      {"inside the turned wall", ground(turned, 0.1f), false},
      // 1.8 m out across the wall's thickness: inside its axis-aligned bounds, clear of the wall itself.
      {"beside the turned wall", ground(turned + glm::vec2(1.3f, 1.3f), 0), true},
  };
  // The radius of 0.35 m is kept small so that a probe inside an obstacle cannot reach the floor
  // around it and pass as on the mesh. The top of the rock is level and wide, yet is expected to
  // carry no mesh.
  for (const Case& c : cases)
    EXPECT_EQ(SamplePosition(world, c.probe, 0.35f, &hit), c.onMesh) << c.what << " " << Value(hit.position).ToString();

  NavPath path;
  // Both ends lie in corner tiles, which cover 24 to 40 m from the centre, so the route has to
  // pass from tile to tile.
  ASSERT_TRUE(CalculatePath(world, {-35, field->SampleHeight(-35, -35), -35}, {35, field->SampleHeight(35, 35), 35},
                            &path));
  EXPECT_EQ(path.status, NavPathStatus::Complete) << "across tile borders";
}

// ---------------------------------------------------------------------------------------------------------------
// Agents
// ---------------------------------------------------------------------------------------------------------------

TEST_F(NavTest, RemainingDistanceIsZeroWithoutAPath) {
  Floor();
  Surface();
  NavMeshAgent& agent = Agent("walker", {-5, 0, 0});
  EXPECT_FALSE(agent.HasPath());
  EXPECT_LT(agent.RemainingDistance(), 0.1f) << "never given a path";
  ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
  EXPECT_NEAR(agent.RemainingDistance(), 10, 0.2f);
  // A few frames of walking, so that ResetPath is tried on an agent in motion.
  Steps(10);
  agent.ResetPath();
  EXPECT_FALSE(agent.HasPath());
  EXPECT_LT(agent.RemainingDistance(), 0.1f) << "after ResetPath";
  ASSERT_TRUE(agent.SetDestination({-3, 0, 0}));
  Steps(300);
  EXPECT_FALSE(agent.HasPath());
  EXPECT_LT(agent.RemainingDistance(), 0.1f) << "after arriving";
  EXPECT_NEAR(agent.transform().Position().x, -3, 0.1f);
}

TEST_F(NavTest, AgentsCrossingHeadOnKeepApart) {
  Floor();
  Surface();
  NavMeshAgent& a = Agent("a", {-6, 0, 0});
  NavMeshAgent& b = Agent("b", {6, 0, 0});
  // Unequal sizes make the check below depend on both radii.
  b.radius = 0.7f;
  ASSERT_TRUE(a.SetDestination({6, 0, 0}));
  ASSERT_TRUE(b.SetDestination({-6, 0, 0}));
  float closest = INFINITY;
  for (int i = 0; i < 600 && (a.HasPath() || b.HasPath()); ++i) {
    world.Step(kFrame);
    const glm::vec3 pa = a.transform().Position(), pb = b.transform().Position();
    // Height is left out: what counts is the gap across the ground.
    closest = std::min(closest, glm::length(glm::vec2(pa.x - pb.x, pa.z - pb.z)));
  }
  EXPECT_GT(closest, (a.radius + b.radius) * 0.9f);
  // Both must still reach the far side, so agents that avoid each other by standing still would
  // fail.
  EXPECT_NEAR(a.transform().Position().x, 6, 0.2f);
  EXPECT_NEAR(b.transform().Position().x, -6, 0.2f);
}

TEST_F(NavTest, DisabledDeactivatedAndDestroyedAgentsLeaveTheCrowd) {
  Floor();
  Surface();
  NavMeshAgent& a = Agent("a", {-5, 0, -3});
  NavMeshAgent& b = Agent("b", {-5, 0, 3});
  ASSERT_EQ(nav.CrowdAgentCount(), 2);
  ASSERT_TRUE(a.SetDestination({5, 0, -3}));
  ASSERT_TRUE(b.SetDestination({5, 0, 3}));
  Steps(20);

  // Takes effect at once, with no step in between, as do enabling again and switching the object
  // off and on.
  a.SetEnabled(false);
  EXPECT_EQ(nav.CrowdAgentCount(), 1);
  EXPECT_FALSE(a.HasPath());
  const glm::vec3 held = a.transform().Position(), bBefore = b.transform().Position();
  Steps(20);
  EXPECT_EQ(a.transform().Position(), held) << "a disabled agent does not move";
  // The other agent must walk on undisturbed, more than 1 m in a third of a second.
  EXPECT_GT(b.transform().Position().x, bBefore.x + 1);
  a.SetEnabled(true);
  EXPECT_EQ(nav.CrowdAgentCount(), 2);

  b.Object().SetActive(false);
  EXPECT_EQ(nav.CrowdAgentCount(), 1);
  b.Object().SetActive(true);
  EXPECT_EQ(nav.CrowdAgentCount(), 2);

  Destroy(&b.Object());
  // Destroying is deferred, unlike disabling: the agent holds its place in the crowd until the
  // next step.
  EXPECT_EQ(nav.CrowdAgentCount(), 2) << "until the flush";
  Steps(1);
  EXPECT_EQ(nav.CrowdAgentCount(), 1);
  // Destroys the component alone, not the object it sits on.
  Destroy(&a);
  Steps(1);
  EXPECT_EQ(nav.CrowdAgentCount(), 0);
  NavMeshAgent& c = Agent("c", {0, 0, 0});
  EXPECT_TRUE(c.SetDestination({4, 0, 4})) << "the freed slots are usable";
  Steps(5);
}

TEST_F(NavTest, TheCrowdGrowsWithoutStoppingItsAgents) {
  Floor(40);
  Surface();
  std::vector<NavMeshAgent*> agents;
  // An 8 by 8 grid 1.5 m apart, from -18 to -7.5 on both axes. Walking 20 m along z ends at 12.5
  // at most, well inside a floor that reaches 20.
  for (int i = 0; i < 64; ++i) {
    agents.push_back(&Agent("a" + std::to_string(i), {-18 + float(i % 8) * 1.5f, 0, -18 + float(i / 8) * 1.5f}));
    ASSERT_TRUE(agents.back()->SetDestination(agents.back()->transform().Position() + glm::vec3(0, 0, 20)));
  }
  Steps(30);
  const glm::vec3 before = agents.front()->Velocity();
  ASSERT_GT(glm::length(before), 1);
  // Added without a step in between, so any change in the first agent's velocity could come only
  // from the crowd growing.
  for (int i = 0; i < 8; ++i) agents.push_back(&Agent("late" + std::to_string(i), {10, 0, float(i) * 2}));
  EXPECT_EQ(nav.CrowdAgentCount(), 72);
  EXPECT_LT(glm::distance(agents.front()->Velocity(), before), 1e-4f) << "moved into the larger crowd as it was";
  EXPECT_TRUE(agents.front()->HasPath());
}

TEST_F(NavTest, AnAgentWaitsForTheMeshAndOneOffTheMeshStaysPut) {
  Floor();
  // These two are created before any mesh exists: one over the floor, one 200 m away where no bake
  // will reach.
  NavMeshAgent& early = Agent("early", {-4, 0, 0});
  NavMeshAgent& stray = Agent("stray", {200, 0, 0});
  EXPECT_FALSE(early.SetDestination({4, 0, 0})) << "no mesh yet";
  Steps(3);
  EXPECT_FALSE(early.IsOnNavMesh());

  Surface();
  // Checked without a step: the bake itself must take in the agents that were waiting.
  EXPECT_TRUE(early.IsOnNavMesh()) << "joins once the mesh is baked";
  EXPECT_TRUE(early.SetDestination({4, 0, 0}));
  EXPECT_FALSE(stray.IsOnNavMesh());
  Steps(30);
  EXPECT_EQ(stray.transform().Position(), glm::vec3(200, 0, 0));
  EXPECT_FALSE(stray.SetDestination({0, 0, 0}));
  // One line for all 30 frames and the refused destination together; a warning repeated per frame
  // would flood the log.
  EXPECT_EQ(WarningsContaining("stray: no navigation mesh under the agent"), 1) << "logged once";

  stray.transform().SetPosition({2, 0, 5});  // carried onto the floor by hand
  // The agent gets its new chance to join the mesh during a step, so one is needed after the move.
  Steps(1);
  EXPECT_TRUE(stray.IsOnNavMesh());
  EXPECT_TRUE(stray.SetDestination({0, 0, 0}));
}

TEST_F(NavTest, StoppedAgentsHoldTheirPathAndWarpKeepsTheDestination) {
  Floor();
  Surface();
  NavMeshAgent& agent = Agent("walker", {-8, 0, 0});
  ASSERT_TRUE(agent.SetDestination({8, 0, 0}));
  Steps(30);
  agent.isStopped = true;
  // A second to brake before the position is recorded; otherwise the glide to a stop would count
  // as drift.
  Steps(60);
  const glm::vec3 held = agent.transform().Position();
  Steps(30);
  EXPECT_LT(glm::distance(agent.transform().Position(), held), 0.01f);
  EXPECT_LT(glm::length(agent.Velocity()), 0.01f);
  EXPECT_TRUE(agent.HasPath());
  agent.isStopped = false;

  ASSERT_TRUE(agent.Warp({0, 0, 6}));
  EXPECT_NEAR(agent.transform().Position().z, 6, 0.01f);
  EXPECT_TRUE(agent.HasPath());
  // The route is planned again from the new place: 8 m across and 6 m along make a straight 10 m.
  EXPECT_NEAR(agent.RemainingDistance(), glm::distance(glm::vec2(0, 6), glm::vec2(8, 0)), 0.2f);
  EXPECT_FALSE(agent.Warp({0, 0, 60})) << "off the mesh";
  EXPECT_NEAR(agent.transform().Position().z, 6, 0.01f) << "nothing moved";
  Steps(300);
  EXPECT_NEAR(agent.transform().Position().x, 8, 0.1f);
  EXPECT_NEAR(agent.transform().Position().z, 0, 0.1f);
}

TEST_F(NavTest, BadInputIsRefusedAndLogged) {
  Floor();
  NavMeshSurface& surface = Surface();
  surface.cellSize = NAN;
  surface.agentRadius = -1;
  // Drops anything logged by the first bake, so the counts below belong to the one with bad
  // settings.
  warnings.clear();
  ASSERT_TRUE(surface.Bake());
  EXPECT_EQ(WarningsContaining("cellSize NaN is out of range"), 1);
  EXPECT_EQ(WarningsContaining("agentRadius -1 is out of range"), 1);
  // A bad setting is replaced by its default and the bake still succeeds.
  EXPECT_EQ(nav.Settings().cellSize, NavMeshSettings{}.cellSize);

  NavMeshAgent& agent = Agent("walker", {-5, 0, 0});
  warnings.clear();
  EXPECT_FALSE(agent.SetDestination({NAN, 0, 0}));
  EXPECT_FALSE(agent.Warp({0, INFINITY, 0}));
  NavPath path;
  EXPECT_FALSE(CalculatePath(world, {0, 0, NAN}, {1, 0, 1}, &path));
  // One warning for each of the three refused calls, and nothing besides.
  EXPECT_EQ(warnings.size(), 3u);

  // These are plain fields that accept any value, so bad numbers have to be caught where the agent
  // uses them. A single NaN let through would spread into the position and rotation.
  agent.speed = NAN;
  agent.acceleration = -INFINITY;
  agent.angularSpeed = NAN;
  ASSERT_TRUE(agent.SetDestination({5, 0, 0}));
  for (int i = 0; i < 200; ++i) {
    world.Step(kFrame);
    ASSERT_TRUE(Finite(agent.transform().Position()));
    ASSERT_TRUE(Finite(agent.transform().Rotation() * glm::vec3(0, 0, 1)));
  }
  EXPECT_NEAR(agent.transform().Position().x, 5, 0.1f) << "defaults stand in for bad values";
  // 200 frames with the same bad value must not produce 200 lines.
  EXPECT_EQ(WarningsContaining("walker: agent speed"), 1) << "logged once";

  // Not a refused call but a transform already spoilt; the next step has to overwrite it from the
  // agent's own position.
  agent.transform().SetPosition({NAN, 0, 0});
  Steps(1);
  EXPECT_TRUE(Finite(agent.transform().Position())) << "put back on its agent";
}

// ---------------------------------------------------------------------------------------------------------------
// Scenes, rebakes and reflection
// ---------------------------------------------------------------------------------------------------------------

TEST_F(NavTest, ASurfaceBuiltBeforeItsCollidersBakesThemAndRebakesByName) {
  // The surface is deliberately created ahead of the floor and wall. A bake made the moment it was
  // added would find no colliders, so it has to wait until the scene is complete.
  SceneRegistry::Register("NavSurfaceFirst", [](World& w) {
    w.CreateObject("navigation").AddComponent<NavMeshSurface>();
    SceneObject& floor = w.CreateObject("floor");
    floor.transform().localPosition = {0, -0.5f, 0};
    floor.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {30, 1, 30}; });
    SceneObject& wall = w.CreateObject("wall");
    wall.transform().localPosition = {0, 1.5f, 0};
    wall.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {1, 3, 32}; });
  });
  ASSERT_TRUE(world.LoadSceneNow("NavSurfaceFirst"));
  ASSERT_TRUE(nav.HasMesh());
  NavPath path;
  ASSERT_TRUE(CalculatePath(world, {-8, 0, 0}, {8, 0, 0}, &path));
  EXPECT_EQ(path.status, NavPathStatus::Partial) << "the wall was baked";

  // Removing a collider does not touch the baked mesh, so the path stays partial until Bake is
  // called below.
  Destroy(world.Find("wall"));
  Steps(1);
  EXPECT_TRUE(CalculatePath(world, {-8, 0, 0}, {8, 0, 0}, &path));
  EXPECT_EQ(path.status, NavPathStatus::Partial) << "the mesh stays until rebaked";
  Component* surface = world.Find("navigation")->GetComponentByTypeName("NavMeshSurface");
  ASSERT_NE(surface, nullptr);
  // Called by name with no arguments, as a script would; the result arrives as a Value whose text
  // is "true" on success.
  EXPECT_EQ(world.CallOperation(*surface, "Bake", {})->ToString(), "true");
  EXPECT_TRUE(CalculatePath(world, {-8, 0, 0}, {8, 0, 0}, &path));
  EXPECT_EQ(path.status, NavPathStatus::Complete);

  Destroy(surface);
  Steps(1);
  EXPECT_FALSE(nav.HasMesh()) << "the mesh goes with its surface";
}

TEST_F(NavTest, ScriptsReachAgentFieldsAndOperationsByName) {
  Floor();
  Surface();
  NavMeshAgent& agent = Agent("walker", {-5, 0, 0});
  const TypeInfo* type = agent.Type();
  ASSERT_NE(type, nullptr);
  type->FindField("speed")->set(agent, Value(2.f));
  EXPECT_EQ(agent.speed, 2.f);
  const Value target(glm::vec3(5, 0, 0));
  // The arguments go in as a pointer and a count, here one value.
  EXPECT_EQ(world.CallOperation(agent, "SetDestination", {&target, 1})->ToString(), "true");
  EXPECT_EQ(type->FindField("hasPath")->get(agent).ToString(), "true");
  EXPECT_NEAR(type->FindField("remainingDistance")->get(agent).AsDouble(), 10, 0.2);
  // Writing to a read-only field is ignored without an error, and the true distance remains.
  type->FindField("remainingDistance")->set(agent, Value(0.f));
  EXPECT_NEAR(agent.RemainingDistance(), 10, 0.2f) << "read-only";
  Steps(30);
  // Half a second is enough to reach the speed of 2 set by name above, which shows that the write
  // had a real effect on the motion.
  EXPECT_NEAR(type->FindField("velocity")->get(agent).AsVec3().x, 2, 0.05f);
  type->FindField("isStopped")->set(agent, Value(true));
  EXPECT_TRUE(agent.isStopped);
  world.CallOperation(agent, "ResetPath", {});
  EXPECT_EQ(type->FindField("hasPath")->get(agent).ToString(), "false");
}

TEST_F(NavTest, DebugLinesCoverTheMeshAndPathsAhead) {
  Floor();
  Box("crate", {0, 1, 0}, {4, 2, 4});
  Surface();
  NavMeshAgent& agent = Agent("walker", {-8, 0, 0});
  // Colour is the only thing that tells path lines from mesh edges here, and it is compared
  // exactly, so it must match what the system passes for paths.
  const glm::vec4 route(1, 0.8f, 0.1f, 1);
  // Adds to whatever it is given, so the edge count has to be reset before the second call.
  auto collect = [&](int* edges, std::vector<std::pair<glm::vec3, glm::vec3>>* routes) {
    nav.ForEachDebugLine([&](const glm::vec3& a, const glm::vec3& b, const glm::vec4& colour) {
      EXPECT_TRUE(Finite(a) && Finite(b));
      if (colour == route)
        routes->emplace_back(a, b);
      else
        ++*edges;
    });
  };
  int edges = 0;
  std::vector<std::pair<glm::vec3, glm::vec3>> routes;
  collect(&edges, &routes);
  EXPECT_GT(edges, 4);
  EXPECT_TRUE(routes.empty());
  ASSERT_TRUE(agent.SetDestination({8, 0, 0}));
  edges = 0;
  collect(&edges, &routes);
  ASSERT_GE(routes.size(), 2u) << "around the crate";
  // The path lines come in walking order, from the agent to its destination.
  EXPECT_LT(glm::distance(routes.front().first, agent.transform().Position()), 0.2f);
  EXPECT_LT(glm::distance(routes.back().second, glm::vec3(8, 0, 0)), 0.2f);
}

}  // namespace
