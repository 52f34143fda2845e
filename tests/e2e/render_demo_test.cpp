// The RenderDemo scene run headless from its script: the sky's time of day turns the sun and the moon and sets the
// render settings, which scripts read and write; a scene load puts the settings back; a second run prints the same.
#include <gtest/gtest.h>

#include "run_veloria.h"

using e2e::E2eFile;
using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

TEST(RenderDemoTest, TheTimeOfDayDrivesLightsAndSettingsAndTheRunRepeats) {
  auto run = [](const std::string& tag) {
    return RunVeloria({"--headless", "--scene", "RenderDemo", "--script", E2eFile("render_demo.script"), "--data-dir",
                       TempFolder(tag)});
  };
  auto first = run("render1");
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(first.err.find("[error]"), std::string::npos) << first.err;
  const std::string expected =
      "render-settings ambientIntensity = 1\n"
      "render-settings ambientIntensity = 0.55\n"
      "render-settings fog = true\n"
      "render-settings fogDensity = 0.01\n"
      "render-settings fogDensity = 0.0022\n";
  std::string printed;
  for (size_t at = first.out.find("render-settings"); at != std::string::npos;
       at = first.out.find("render-settings", at + 1)) {
    const size_t end = first.out.find('\n', at);
    printed += first.out.substr(at, end - at + 1);
  }
  EXPECT_EQ(printed, expected) << first.out;
  auto second = run("render2");
  ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
  EXPECT_EQ(first.out, second.out);
}

}  // namespace
