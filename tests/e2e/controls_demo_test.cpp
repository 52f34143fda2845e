// The ControlsDemo scene run headless: its script drives the touch controls with pointer and touch commands and
// every expectation holds, the walker goes where the stick points, a second run prints the same; bindings from a
// settings file remap a button, and a bad one is reported once while the default stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "run_veloria.h"

using e2e::E2eFile;
using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

std::string Write(const std::string& dir, const std::string& name, const std::string& text) {
  const std::string path = dir + "/" + name;
  std::ofstream(path) << text;
  return path;
}

TEST(ControlsDemoTest, TheStickAndButtonsDriveTheWalkerAndTheSameRunPrintsTheSame) {
  auto run = [](const std::string& tag) {
    return RunVeloria({"--headless", "--scene", "ControlsDemo", "--data-dir", TempFolder(tag), "--script",
                       E2eFile("controls_demo.script")});
  };
  const auto first = run("controls1");
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_EQ(first.err.find("[error]"), std::string::npos) << first.err;
  EXPECT_NE(first.out.find("Tooltip: <b>Red berries</b>\n"), std::string::npos) << first.out;

  // A second of the stick pushed up and to the right (the view looks along +z): the walker went right and ahead,
  // by about 3 m/s times the stick's 0.71 on each axis.
  const std::string key = "Walker.Transform.position = ";
  const size_t at = first.out.find(key);
  ASSERT_NE(at, std::string::npos) << first.out;
  float x = 0, y = 0, z = 0;
  ASSERT_EQ(std::sscanf(first.out.c_str() + at + key.size(), "(%f, %f, %f)", &x, &y, &z), 3) << first.out;
  EXPECT_NEAR(x, 3 * 0.7071f, 0.15f);
  EXPECT_NEAR(z, 3 * 0.7071f, 0.15f);
  EXPECT_EQ(y, 0);

  const auto second = run("controls2");
  ASSERT_EQ(second.exitCode, 0) << second.out;
  EXPECT_EQ(first.out, second.out);
}

TEST(ControlsDemoTest, SettingsRemapAButtonAndABadEntryKeepsItsDefault) {
  const std::string dir = TempFolder("controls-settings");
  const std::string settings = Write(dir, "settings.ini",
                                     "bind.Jump = j, controller a\n"
                                     "bind.Interact = e, controler x\n");
  const std::string script = Write(dir, "remap.script",
                                   "key j down\nframes 1\nexpect-button Jump held\nkey j up\nkey space down\n"
                                   "frames 1\nexpect-button Jump released\nkey e down\nframes 1\n"
                                   "expect-button Interact held\n");
  const auto r = RunVeloria({"--headless", "--scene", "ControlsDemo", "--data-dir", dir, "--settings", settings,
                             "--script", script});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::string warning =
      "setting bind.Interact = e, controler x: unknown key \"controler x\" (keys are named like a, 7, space, "
      "left shift, f1, keypad 1, comma, slash); Interact keeps e, controller x";
  const size_t first = r.err.find(warning);
  EXPECT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << "reported once";
}

}  // namespace
