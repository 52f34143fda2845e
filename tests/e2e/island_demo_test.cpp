// The 3D demo island run headless from its script: the humanoid runs the way she faces under the on-screen stick
// at about her running speed, takes steps and waves, the campfire burns and flickers, the sky's time of day moves
// with game time, night puts the sun out; and a second run prints the same world.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <cmath>

#include "run_veloria.h"

using e2e::E2eFile;
using e2e::Printed;
using e2e::PrintedVec3;
using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

TEST(IslandDemoTest, TheHumanoidRunsAndWavesTheFireBurnsAndTheSkyTurns) {
  const std::vector<std::string> args = {"--headless", "--scene", "IslandDemo", "--script",
                                         E2eFile("island_demo.script")};
  auto run = [&](const std::string& tag) {
    std::vector<std::string> a = args;
    a.insert(a.end(), {"--data-dir", TempFolder(tag)});
    return RunVeloria(a);
  };
  const auto first = run("island1");
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(first.err.find("[error]"), std::string::npos) << first.err;

  // Three seconds of the stick held up: she runs along her own facing (the camera starts behind her), at close to
  // the 3.6 m/s of a run once she is up to speed.
  const auto positions = Printed(first.out, "Mireth.Transform.position");
  const auto angles = Printed(first.out, "Mireth.Transform.eulerAngles");
  ASSERT_EQ(positions.size(), 2u) << first.out;
  ASSERT_EQ(angles.size(), 1u);
  const glm::vec3 moved = PrintedVec3(positions[1]) - PrintedVec3(positions[0]);
  const float yaw = glm::radians(PrintedVec3(angles[0]).y);
  const glm::vec2 flat(moved.x, moved.z), facing(std::sin(yaw), std::cos(yaw));
  EXPECT_GT(glm::length(flat), 8.5f) << positions[0] << " -> " << positions[1];
  EXPECT_LT(glm::length(flat), 11.0f);
  EXPECT_GT(glm::dot(glm::normalize(flat), facing), 0.98f);
  ASSERT_EQ(Printed(first.out, "Mireth.DemoHumanoidHooks.footsteps").size(), 1u);
  EXPECT_GE(std::stoi(Printed(first.out, "Mireth.DemoHumanoidHooks.footsteps")[0]), 6) << "a step every half second";

  // The fire burns with flames and smoke, and its light wanders about its base brightness of 2.4.
  const auto intensity = Printed(first.out, "CampfireLight1.Light.intensity");
  ASSERT_EQ(intensity.size(), 2u);
  EXPECT_NE(intensity[0], intensity[1]);
  for (const std::string& v : intensity) {
    EXPECT_GT(std::stof(v), 2.4f * 0.78f);
    EXPECT_LT(std::stof(v), 2.4f * 1.22f);
  }
  EXPECT_GT(std::stoi(Printed(first.out, "Flames.ParticleSystem.particleCount").at(0)), 20);
  EXPECT_GT(std::stoi(Printed(first.out, "Smoke.ParticleSystem.particleCount").at(0)), 5);

  // A whole day lasts 480 s: from noon the time of day moves on by the game time between the two readings.
  const auto time = Printed(first.out, "Sky.SkyRenderer.timeOfDay");
  ASSERT_EQ(time.size(), 2u);
  EXPECT_NEAR(std::stod(time[0]), 0.5 + 1.0 / 480, 2.0 / 480);
  const double elapsed = (std::stod(time[1]) - std::stod(time[0])) * 480;
  EXPECT_GT(elapsed, 6.0);
  EXPECT_LT(elapsed, 6.3) << "3 s running, 1 s standing, 2 s after the wave and a few frames";

  // At night the moon lights the island dimly and the ambient light is low.
  EXPECT_GT(std::stof(Printed(first.out, "Moon.Light.intensity").at(0)), 0.1f);
  EXPECT_LT(std::stof(Printed(first.out, "render-settings ambientIntensity").at(0)), 0.7f);

  const auto second = run("island2");
  ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_EQ(first.out, second.out);
}

}  // namespace
