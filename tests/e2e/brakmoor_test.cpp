// Brakmoor run headless from its script: the survivor runs from the start toward a fruit tree, an arrow shot from
// the drawn bow sticks in the tree and is removed, a three-press sword combo runs out through the swing clips'
// end hooks, night falls with the moon up and the ambient light low, and after her death the death screen's
// Restart lands her again; a second run prints the same world.
#include <gtest/gtest.h>

#include <glm/glm.hpp>


#include "run_veloria.h"

using e2e::E2eFile;
using e2e::Printed;
using e2e::PrintedVec3;
using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

TEST(BrakmoorTest, SheWalksShootsIntoATreeSwingsTheSwordNightFallsAndSheLandsAgain) {
  auto run = [](const std::string& tag) {
    return RunVeloria({"--headless", "--scene", "Brakmoor", "--script", E2eFile("brakmoor.script"), "--data-dir",
                       TempFolder(tag)});
  };
  const auto first = run("brakmoor1");
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(first.err.find("[error]"), std::string::npos) << first.err;
  EXPECT_EQ(first.err.find("[warning]"), std::string::npos) << first.err;

  // She ran most of the way to the tree, along the way she was sent, and stopped short of it.
  const auto positions = Printed(first.out, "Mireth.Transform.position");
  ASSERT_EQ(positions.size(), 2u) << first.out;
  const glm::vec3 start = PrintedVec3(positions[0]), end = PrintedVec3(positions[1]);
  const glm::vec3 tree = PrintedVec3(Printed(first.out, "FruitTree.Transform.position").at(0));
  const glm::vec2 run2d(end.x - start.x, end.z - start.z), toTree(tree.x - start.x, tree.z - start.z);
  EXPECT_GT(glm::length(run2d), 18.f);
  EXPECT_GT(glm::dot(glm::normalize(run2d), glm::normalize(toTree)), 0.99f);
  const float left = glm::length(glm::vec2(tree.x - end.x, tree.z - end.z));
  EXPECT_GT(left, 3.f);
  EXPECT_LT(left, 12.f);

  // Aiming zooms in; the stuck arrow is in the trunk, within a trunk's reach of the tree's axis.
  EXPECT_NEAR(std::stof(Printed(first.out, "MainCamera.Camera.fieldOfView").at(0)), 20, 0.5);
  const glm::vec3 arrow = PrintedVec3(Printed(first.out, "Arrow.Transform.position").at(0));
  EXPECT_LT(glm::length(glm::vec2(arrow.x - tree.x, arrow.z - tree.z)), 1.0f);
  EXPECT_GT(arrow.y, tree.y);

  // Late afternoon the sun still shines; at night the moon lights the island dimly and the ambient light is low.
  EXPECT_GT(std::stof(Printed(first.out, "Sun.Light.intensity").at(0)), 0.3f);
  EXPECT_GT(std::stof(Printed(first.out, "Moon.Light.intensity").at(0)), 0.05f);
  EXPECT_LT(std::stof(Printed(first.out, "render-settings ambientIntensity").at(0)), 0.6f);
  // Tiredness builds with time and hunger falls.
  EXPECT_GT(std::stof(Printed(first.out, "Mireth.PlayerNeeds.sleep.currentValue").at(0)), 1.f);
  EXPECT_LT(std::stof(Printed(first.out, "Mireth.PlayerNeeds.hunger.currentValue").at(0)), 100.f);

  const auto second = run("brakmoor2");
  ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_EQ(first.out, second.out);
}

}  // namespace
