// The character controller and locomotion on hand-stepped worlds: slopes, steps, walls, edges, terrain, the move
// axes relative to the camera, sprinting, jumping and switching the input off.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

using namespace veloria;

namespace {

constexpr double kStep = 0.02;

class CharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    world.AddSystem(&physics);
    world.Services().physics = &physics;
    // A floor 40 m square with its top at y 0.
    Block("Floor", {0, -0.5f, 0}, {40, 1, 40});
  }
  void TearDown() override { world.Clear(); }
  void Seconds(double s) {
    for (int i = 0; i < int(s / kStep + 0.5); ++i) world.Step(kStep);
  }
  SceneObject& Block(const std::string& name, glm::vec3 pos, glm::vec3 size, glm::vec3 eulerDegrees = glm::vec3(0)) {
    SceneObject& o = world.CreateObject(name);
    o.transform().localPosition = pos;
    o.transform().localRotation = glm::quat(glm::radians(eulerDegrees));
    o.AddComponent<BoxCollider>([&](BoxCollider& b) { b.size = size; });
    return o;
  }
  // A walker standing at a point, its feet on whatever is below.
  LocomotionController& Walker(glm::vec3 feet) {
    SceneObject& o = world.CreateObject("Walker");
    o.transform().localPosition = feet;
    o.AddComponent<CharacterController>();
    return o.AddComponent<LocomotionController>();
  }
  glm::vec3 Feet(const LocomotionController& w) { return w.transform().Position(); }

  PhysicsSystem physics;
  World world;
};

TEST_F(CharacterTest, StandsOnTheFloorAndWalksAtItsSpeed) {
  LocomotionController& w = Walker({0, 1, 0});
  Seconds(1);
  EXPECT_TRUE(w.IsGrounded());
  EXPECT_NEAR(Feet(w).y, 0, 0.05f);
  w.moveInput = {0, 0, 1};
  Seconds(0.5);  // up to speed
  const float z0 = Feet(w).z;
  Seconds(1);
  EXPECT_NEAR(Feet(w).z - z0, w.runSpeed, 0.1f);
  EXPECT_NEAR(Feet(w).y, 0, 0.05f);
  // Sprinting is a flag; a half-pressed stick walks.
  w.ToggleSprint();
  Seconds(0.5);
  EXPECT_NEAR(w.Speed(), w.sprintSpeed, 0.1f);
  w.ToggleSprint();
  w.moveInput = {0, 0, 0.3f};
  Seconds(0.5);
  EXPECT_NEAR(w.Speed(), w.walkSpeed, 0.1f);
  // It has turned to face its motion.
  EXPECT_GT(glm::dot(w.transform().Forward(), glm::vec3(0, 0, 1)), 0.99f);
}

TEST_F(CharacterTest, TurnsTowardItsMotionUnlessTheFacingIsLeftToTheGame) {
  for (const bool face : {true, false}) {
    LocomotionController& w = Walker({face ? 0.f : 5.f, 1, 0});
    w.faceMotion = face;
    Seconds(0.5);
    w.moveInput = {1, 0, 0};  // sideways, to +X, while facing +Z
    Seconds(1);
    const glm::vec3 forward = w.transform().Forward();
    if (face)
      EXPECT_GT(forward.x, 0.99f) << "turned to its motion";
    else
      EXPECT_GT(forward.z, 0.99f) << "strafed, still facing +Z";
    EXPECT_GT(w.Velocity().x, w.walkSpeed) << "moving sideways either way";
  }
}

TEST_F(CharacterTest, ClimbsLowStepsAndGentleSlopesButNotHighOnesOrSteepOnes) {
  struct Case {
    const char* name;
    glm::vec3 pos, size, euler;
    bool climbs;
  } cases[] = {
      {"step 0.3 m", {0, 0.15f, 12}, {4, 0.3f, 20}, {0, 0, 0}, true},
      {"step 0.6 m", {0, 0.3f, 12}, {4, 0.6f, 20}, {0, 0, 0}, false},
      {"slope 25 degrees", {0, 0, 6}, {4, 0.2f, 10}, {-25, 0, 0}, true},
      {"slope 60 degrees", {0, 0, 4}, {4, 0.2f, 10}, {-60, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SceneObject& obstacle = Block("Obstacle", c.pos, c.size, c.euler);
    LocomotionController& w = Walker({0, 0.05f, 0});
    w.moveInput = {0, 0, 1};
    Seconds(2);
    const float rise = Feet(w).y;
    if (c.climbs)
      EXPECT_GT(rise, 0.25f) << c.name;
    else
      EXPECT_LT(rise, 0.1f) << c.name;
    EXPECT_TRUE(std::isfinite(rise)) << c.name;
    Destroy(&obstacle);
    Destroy(&w.Object());
    world.Step(kStep);
  }
}

TEST_F(CharacterTest, SlidesAlongAWallAndNeverPassesIt) {
  Block("Wall", {0, 1.5f, 3}, {20, 3, 0.5f});
  LocomotionController& w = Walker({0, 0.05f, 0});
  w.moveInput = glm::normalize(glm::vec3(1, 0, 1));
  for (int i = 0; i < 150; ++i) {
    world.Step(kStep);
    // The capsule (radius 0.35) stays in front of the wall's face at z 2.75.
    ASSERT_LT(Feet(w).z, 2.75f - 0.3f) << "step " << i;
  }
  EXPECT_GT(Feet(w).x, 3.f);  // it kept going along the wall
  EXPECT_TRUE(w.GetComponent<CharacterController>()->LastFlags() & kCollidedSides);
}

TEST_F(CharacterTest, WalksOffAHighEdgeAndFallsButFollowsALowDrop) {
  Block("Platform", {0, 1, 0}, {4, 2, 4});  // top at y 2, edge at z 2
  LocomotionController& w = Walker({0, 2.05f, 0});
  Seconds(0.3);
  ASSERT_NEAR(Feet(w).y, 2, 0.05f);
  w.moveInput = {0, 0, 1};
  bool leftGround = false;
  for (int i = 0; i < 100; ++i) {
    world.Step(kStep);
    if (!w.IsGrounded()) leftGround = true;
  }
  EXPECT_TRUE(leftGround);
  EXPECT_TRUE(w.IsGrounded());
  EXPECT_NEAR(Feet(w).y, 0, 0.05f);
  // A drop of 0.2 m is followed without leaving the ground.
  Block("Ledge", {0, 0.1f, 8}, {4, 0.2f, 4});  // top 0.2, from z 6 to 10
  SceneObject& o = w.Object();
  o.transform().SetPosition({0, 0.25f, 8});
  w.moveInput = {0, 0, 1};
  Seconds(0.3);
  bool airborne = false;
  for (int i = 0; i < 60; ++i) {
    world.Step(kStep);
    if (!w.IsGrounded()) airborne = true;
  }
  EXPECT_GT(Feet(w).z, 10.5f);
  EXPECT_FALSE(airborne);
}

TEST_F(CharacterTest, StaysOnRollingTerrain) {
  auto field = std::make_shared<HeightField>();
  field->columns = field->rows = 41;
  field->cellSize = 1;
  field->origin = {-20, 0, -20};
  for (int r = 0; r < 41; ++r)
    for (int c = 0; c < 41; ++c) field->heights.push_back(1.5f + std::sin(c * 0.35f) * 0.6f + std::cos(r * 0.3f) * 0.5f);
  SceneObject& ground = world.CreateObject("Terrain");
  ground.AddComponent<TerrainCollider>([&](TerrainCollider& t) { t.heightField = field; });
  LocomotionController& w = Walker({-15, 4, -15});
  Seconds(1);
  w.moveInput = glm::normalize(glm::vec3(1, 0, 1));
  float worst = 0;
  for (int i = 0; i < 200; ++i) {
    world.Step(kStep);
    const glm::vec3 p = Feet(w);
    // Never below the surface; at most a little above it where the capsule rests on a ridge.
    worst = std::max(worst, std::abs(p.y - field->SampleHeight(p.x, p.z)));
  }
  EXPECT_LT(worst, 0.2f);
  EXPECT_TRUE(w.IsGrounded());
  EXPECT_GT(Feet(w).x, -5.f);  // about 17 m walked along the diagonal
}

TEST_F(CharacterTest, InputFollowsTheCameraYawAndStopsWhenDisabled) {
  SceneObject& cam = world.CreateObject("Camera");
  cam.transform().localRotation = glm::quat(glm::radians(glm::vec3(20, 90, 0)));  // looking along +X, down a bit
  cam.AddComponent<Camera>();
  LocomotionController& w = Walker({0, 0.05f, 0});
  LocomotionInput& input = w.Object().AddComponent<LocomotionInput>();
  world.input().SetAxis("Vertical", 1);
  Seconds(1);
  EXPECT_GT(Feet(w).x, 2.f);
  EXPECT_NEAR(Feet(w).z, 0, 0.05f);
  input.SetEnabled(false);
  Seconds(0.5);
  const glm::vec3 stopped = Feet(w);
  Seconds(0.5);
  EXPECT_NEAR(glm::length(Feet(w) - stopped), 0, 1e-3f);
  EXPECT_TRUE(w.IsGrounded());
  // Jumping reaches about its height and lands again.
  w.Jump();
  float top = 0;
  for (int i = 0; i < 100; ++i) {
    world.Step(kStep);
    top = std::max(top, Feet(w).y);
  }
  EXPECT_NEAR(top, w.jumpHeight, 0.1f);
  EXPECT_TRUE(w.IsGrounded());
}

TEST_F(CharacterTest, TriggersSeeTheCharacterAndWhatItCarries) {
  struct Ears : Behaviour {
    std::vector<std::string> heard;
    void OnTriggerEnter(Collider& other) override { heard.push_back(other.Object().name); }
  };
  LocomotionController& w = Walker({0, 0.05f, 0});
  SceneObject& reach = world.CreateObject("Reach", &w.Object());
  reach.transform().localPosition = {0, 1, 1};
  reach.AddComponent<SphereCollider>([](SphereCollider& s) {
    s.radius = 0.5f;
    s.isTrigger = true;
  });
  SceneObject& item = world.CreateObject("Item");
  item.transform().localPosition = {0, 0.5f, 4};
  item.AddComponent<SphereCollider>([](SphereCollider& s) {
    s.radius = 0.3f;
    s.isTrigger = true;
  });
  Ears& ears = item.AddComponent<Ears>();
  Seconds(0.2);
  EXPECT_TRUE(ears.heard.empty());  // its own reach volume never stops the walker, and nothing is near yet
  w.moveInput = {0, 0, 1};
  Seconds(1.5);
  ASSERT_GE(ears.heard.size(), 2u);
  EXPECT_EQ(ears.heard[0], "Reach");   // the reach volume comes first
  EXPECT_EQ(ears.heard[1], "Walker");  // then the capsule itself
  EXPECT_GT(Feet(w).z, 4.5f);          // triggers do not block
}

TEST_F(CharacterTest, RefusesANonFiniteMove) {
  LocomotionController& w = Walker({0, 0.05f, 0});
  Seconds(0.2);
  const glm::vec3 before = Feet(w);
  CharacterController* c = w.GetComponent<CharacterController>();
  EXPECT_EQ(c->Move({std::nanf(""), 0, 0}), kCollidedNone);
  w.moveInput = {INFINITY, 0, 0};
  Seconds(0.2);
  EXPECT_NEAR(glm::length(Feet(w) - before), 0, 1e-4f);
}

}  // namespace
