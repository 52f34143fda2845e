// Brakmoor's survival loop run headless from its script: a fruit tree felled with the axe and a stone broken with
// the pickaxe pay into the inventory, a dropped log is picked up again, a silver arrow and a building kit are
// crafted, a wall is built where the camera aims and follows the aim until it is fixed, the camp's fire is lit,
// the night is slept through in the camp's bed, and three gold nuggets become three stored coins.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "run_veloria.h"

using e2e::E2eFile;
using e2e::Printed;
using e2e::PrintedVec3;
using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

TEST(BrakmoorItemsTest, SheGathersCraftsBuildsLightsAFireSleepsAndSwapsGold) {
  const auto run = RunVeloria({"--headless", "--scene", "Brakmoor", "--script", E2eFile("brakmoor_items.script"),
                               "--data-dir", TempFolder("brakmoor-items")});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("[warning]"), std::string::npos) << run.err;

  // The fruit was an apple or a pear.
  const auto fruit = Printed(run.out, "Mireth.Inventory.slots[7].item");
  ASSERT_EQ(fruit.size(), 1u) << run.out;
  EXPECT_TRUE(fruit[0] == "AppleItem" || fruit[0] == "PearItem") << fruit[0];

  // The wall stood where the crosshair was when it was built, followed it when the view turned, and stayed put
  // once the attack button fixed it.
  const auto crosshair = Printed(run.out, "CrossHair.Transform.position");
  const auto wall = Printed(run.out, "Wall.Transform.position");
  ASSERT_EQ(crosshair.size(), 2u) << run.out;
  ASSERT_EQ(wall.size(), 3u) << run.out;
  for (int i = 0; i < 2; ++i)
    EXPECT_LT(glm::distance(PrintedVec3(wall[i]), PrintedVec3(crosshair[i])), 0.01f) << "the wall is at the aim";
  EXPECT_GT(glm::distance(PrintedVec3(wall[0]), PrintedVec3(wall[1])), 1.f) << "it followed the turned view";
  EXPECT_EQ(wall[1], wall[2]) << "fixed, it no longer follows";

  // The coins went into the store.
  const auto coins = Printed(run.out, "TotalGoldCoins");
  ASSERT_EQ(coins.size(), 1u) << run.out;
  EXPECT_EQ(coins[0], "3");
}

}  // namespace
