// The wardrobe run headless from its script: an outfit bought and chosen in Mireth's room, the wardrobe menu
// visited and the choice changed there, then the island, where the survivor wears that outfit and the coin count
// shows what the purchase left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_veloria.h"

using e2e::E2eFile;
using e2e::Printed;
using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

TEST(WardrobeTest, SheBuysAndChoosesAnOutfitVisitsTheMenuAndWearsItOnTheIsland) {
  const auto run = RunVeloria({"--headless", "--scene", "Veloria", "--script", E2eFile("wardrobe.script"),
                               "--data-dir", TempFolder("wardrobe")});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err.find("[error]"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("[warning]"), std::string::npos) << run.err;

  // The purchase and the two choices went into the store, and the balance reached the island.
  EXPECT_EQ(Printed(run.out, "TotalGoldCoins"), (std::vector<std::string>{"700", "200"})) << run.out;
  EXPECT_EQ(Printed(run.out, "ClothesF"), (std::vector<std::string>{"1"})) << run.out;
  EXPECT_EQ(Printed(run.out, "ClothesQ"), (std::vector<std::string>{"1"})) << run.out;
  EXPECT_EQ(Printed(run.out, "selectClothes"), (std::vector<std::string>{"5", "16"})) << run.out;
  EXPECT_EQ(Printed(run.out, "ClothesQ.Object.activeInHierarchy"), (std::vector<std::string>{"true"})) << run.out;
}

// Occurrences of `part` in `text`.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(WardrobeTest, TheResetWaitsForItsConfirmationAndARestartWearsTheChoiceWithoutAnAdvertisement) {
  const auto run = RunVeloria({"--headless", "--scene", "Veloria", "--script", E2eFile("wardrobe_reset.script"),
                               "--data-dir", TempFolder("wardrobe-reset")});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.err.find("[warning]"), std::string::npos) << run.err;
  EXPECT_EQ(Printed(run.out, "TotalGoldCoins"), (std::vector<std::string>{"900", "0"})) << run.out;
  EXPECT_EQ(Printed(run.out, "ClothesF"), (std::vector<std::string>{"0"})) << run.out;
  EXPECT_EQ(Printed(run.out, "selectClothes"), (std::vector<std::string>{"20"})) << "the reset keeps the choice";
  // One choice made, one advertisement asked for; the restart asks for none.
  EXPECT_EQ(Occurrences(run.err, "device: interstitial requested"), 1u) << run.err;
}

}  // namespace
