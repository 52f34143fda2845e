// The main camera follows enabled state and depth; projection puts what is ahead in the middle of the screen.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/render/camera.h"

using namespace veloria;

TEST(CameraTest, MainIsTheDeepestEnabledCamera) {
  World world;
  // Camera a keeps its default depth, so the depth of 2 given to b is what decides the first
  // check.
  Camera& a = world.CreateObject("a").AddComponent<Camera>();
  Camera& b = world.CreateObject("b").AddComponent<Camera>([](Camera& c) { c.depth = 2; });
  EXPECT_EQ(Camera::Main(world), &b);
  b.SetEnabled(false);
  EXPECT_EQ(Camera::Main(world), &a);
  // This switches off the object, not the component: both ways must take a camera out of the
  // choice, and with none left Main returns null.
  a.Object().SetActive(false);
  EXPECT_EQ(Camera::Main(world), nullptr);
}

TEST(CameraTest, ProjectsThePointAheadToTheCentre) {
  World world;
  Camera& c = world.CreateObject("cam").AddComponent<Camera>();
  c.transform().localPosition = {0, 1, -5};
  // The camera stands 5 units behind the point and at its height, so the point lands at (800 / 2,
  // 600 / 2) and z carries the distance ahead, 5.
  const glm::vec3 centre = c.WorldToScreen({0, 1, 0}, 800, 600);
  EXPECT_NEAR(centre.x, 400, 1e-3);
  EXPECT_NEAR(centre.y, 300, 1e-3);
  EXPECT_NEAR(centre.z, 5, 1e-3);
  EXPECT_GT(c.WorldToScreen({1, 1, 0}, 800, 600).x, 400) << "+X is to the right";
  EXPECT_GT(c.WorldToScreen({0, 2, 0}, 800, 600).y, 300) << "+Y is up";
}
