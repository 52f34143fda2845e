// The physics and navigation demo scene run headless from its script: every expectation in the script holds (the
// crates, the trigger count, the ray, the walker, the agents), and a second run prints the same, state hash
// included.
#include <gtest/gtest.h>

#include "run_veloria.h"

using e2e::E2eFile;
using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

TEST(PhysicsDemoTest, ScriptPassesAndTheSameRunPrintsTheSameWorld) {
  const std::vector<std::string> args = {"--headless", "--scene", "PhysicsDemo", "--script",
                                         E2eFile("physics_demo.script")};
  auto withData = [&](const std::string& tag) {
    std::vector<std::string> a = args;
    a.insert(a.end(), {"--data-dir", TempFolder(tag)});
    return a;
  };
  auto first = RunVeloria(withData("physics1"));
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("state-hash = "), std::string::npos) << first.out;
  EXPECT_NE(first.err.find("navigation mesh baked"), std::string::npos) << first.err;
  EXPECT_EQ(first.err.find("[error]"), std::string::npos) << first.err;
  auto second = RunVeloria(withData("physics2"));
  ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_EQ(first.out, second.out);
}

}  // namespace
