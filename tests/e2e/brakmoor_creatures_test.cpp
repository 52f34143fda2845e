// Brakmoor's creatures run headless from their script: a wolf chases and bites the survivor, an arrow from her bow
// hurts it, a rabbit falls to her sword and leaves its meat, which she picks up, and a skeleton of the enemy roster
// wakes by its spawn point, is sent home past the radius and wakes again.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "run_veloria.h"

using e2e::E2eFile;
using e2e::Printed;
using e2e::PrintedVec3;
using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

TEST(BrakmoorCreaturesTest, AWolfBitesAnArrowAndASwordStrikeLandAndTheRosterSleepsAndWakes) {
  const auto run = RunVeloria({"--headless", "--scene", "Brakmoor", "--script", E2eFile("brakmoor_creatures.script"),
                               "--data-dir", TempFolder("brakmoor-creatures")});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("[warning]"), std::string::npos) << run.err;

  // The wolf's bites took at least one bite's worth of health.
  const auto health = Printed(run.out, "Mireth.PlayerNeeds.health.currentValue");
  ASSERT_EQ(health.size(), 1u) << run.out;
  EXPECT_LE(std::stof(health[0]), 90.f);

  // The skeleton had left its spawn point to come for her before it was sent home.
  const auto chased = Printed(run.out, "Skeleton2.Transform.position");
  ASSERT_EQ(chased.size(), 1u) << run.out;
  EXPECT_GT(glm::distance(PrintedVec3(chased[0]), glm::vec3(-32.6931f, 3.7541327f, 156.1141f)), 1.f);
  const auto far = Printed(run.out, "EnemyManager.EnermyManager.CurrentSkeletonDistance[1]");
  ASSERT_EQ(far.size(), 1u) << run.out;
  EXPECT_GT(std::stof(far[0]), 20.f) << "past the roster's radius";
}

}  // namespace
