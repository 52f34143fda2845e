// The effects demo scene run headless from its script: every expectation in the script holds (the prewarmed fire,
// the sparks of a strike, a stopped fire dying out, particles emitted by hand), and a second run prints the same,
// state hash included.
#include <gtest/gtest.h>

#include "run_veloria.h"

using e2e::E2eFile;
using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

TEST(EffectsDemoTest, ScriptPassesAndTheSameRunPrintsTheSameWorld) {
  auto run = [](const std::string& tag) {
    return RunVeloria({"--headless", "--scene", "EffectsDemo", "--script", E2eFile("effects_demo.script"),
                       "--data-dir", TempFolder(tag)});
  };
  auto first = run("effects1");
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("state-hash = "), std::string::npos) << first.out;
  EXPECT_EQ(first.err.find("[error]"), std::string::npos) << first.err;
  auto second = run("effects2");
  ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_EQ(first.out, second.out);
}

}  // namespace
