// The veloria binary draws the RenderDemo island in a window (under the virtual X server this program runs in):
// at noon the sky is blue and the island and the sea fill the lower part; at night the sky is dark, and the
// campfires still light the ground around them. IslandDemo shows the skinned humanoid where its camera follows her.
// Brakmoor shows Mireth in her violet dress on the grass under a blue sky by day and a dark one at night.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cstdlib>
#include <fstream>

#include "run_veloria.h"

using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

// A screenshot's pixels, read with the top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  explicit Picture(const std::string& path) {
    int n = 0;
    unsigned char* p = stbi_load(path.c_str(), &width, &height, &n, 4);
    if (p) rgba.assign(p, p + size_t(width) * size_t(height) * 4);
    stbi_image_free(p);
  }
  // The mean colour of a block whose top left pixel is (x, y).
  std::array<double, 3> Mean(int x, int y, int w, int h) const {
    std::array<double, 3> sum{0, 0, 0};
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i)
        for (int c = 0; c < 3; ++c) sum[size_t(c)] += rgba[(size_t(j) * size_t(width) + size_t(i)) * 4 + size_t(c)];
    for (double& s : sum) s /= double(w * h);
    return sum;
  }
};

std::vector<std::string> WindowEnv() {
  const char* display = std::getenv("DISPLAY");
  return {std::string("DISPLAY=") + (display ? display : "")};
}

TEST(RenderWindowTest, RenderDemoShowsSkyIslandAndSeaAtNoonAndADarkSkyAtNight) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const std::string dir = TempFolder("render-demo");
  const std::string script = dir + "/day.script", noon = dir + "/noon.png", night = dir + "/night.png";
  std::ofstream(script) << "frames 2\nscreenshot " << noon << "\nset Sky SkyRenderer timeOfDay 0.02\nframes 2\n"
                        << "screenshot " << night << "\n";
  auto r = RunVeloria({"--scene", "RenderDemo", "--data-dir", dir, "--script", script, "--frames", "0"}, WindowEnv());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("[error]"), std::string::npos) << r.err;

  const Picture day(noon);
  ASSERT_EQ(day.width, 1280);
  ASSERT_EQ(day.height, 720);
  // The sky across the top: light blue, blue strongest.
  const auto sky = day.Mean(0, 0, 1280, 60);
  EXPECT_GT(sky[2], 170) << "blue " << sky[2];
  EXPECT_GT(sky[2], sky[0] + 25) << "bluer than red";
  // The island in the middle: green or sand, not the camera's clear colour (31, 31, 41) nor sky.
  const auto land = day.Mean(540, 380, 200, 60);
  EXPECT_GT(land[1], 110) << "green " << land[1];
  EXPECT_GT(land[1], land[2] + 20) << "greener than blue";
  // The sea in the bottom corners: blue-green, more blue than red.
  const auto sea = day.Mean(1180, 640, 100, 80);
  EXPECT_GT(sea[2], sea[0] + 30);
  EXPECT_GT(sea[1], sea[0] + 20);

  const Picture dark(night);
  const auto nightSky = dark.Mean(0, 0, 1280, 60);
  for (double c : nightSky) EXPECT_LT(c, 45) << "the night sky is dark";
  const auto nightLand = dark.Mean(540, 380, 200, 60);
  EXPECT_LT(nightLand[1], land[1] * 0.6) << "the island is darker at night";
  EXPECT_GT(nightLand[0] + nightLand[1] + nightLand[2], 30) << "but not black: moon and campfires";
}

TEST(RenderWindowTest, IslandDemoShowsTheHumanoidAtTheCentreUnderTheSky) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const std::string dir = TempFolder("island-demo");
  const std::string script = dir + "/look.script", shot = dir + "/island.png";
  std::ofstream(script) << "frames 3\nscreenshot " << shot << "\n";
  auto r = RunVeloria({"--scene", "IslandDemo", "--data-dir", dir, "--script", script, "--frames", "0"}, WindowEnv());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("[error]"), std::string::npos) << r.err;

  const Picture picture(shot);
  ASSERT_EQ(picture.width, 1280);
  // The camera follows her from behind: her red shirt fills the middle of the picture, grass around her.
  const auto shirt = picture.Mean(630, 355, 20, 20);
  EXPECT_GT(shirt[0], shirt[1] + 40) << "red " << shirt[0] << " green " << shirt[1];
  EXPECT_GT(shirt[0], shirt[2] + 40);
  const auto grass = picture.Mean(820, 420, 60, 40);
  EXPECT_GT(grass[1], grass[0] + 20) << "green " << grass[1];
  EXPECT_GT(grass[1], grass[2] + 40);
  const auto sky = picture.Mean(0, 0, 1280, 20);
  EXPECT_GT(sky[2], sky[0] + 25) << "a blue sky at noon";
}


TEST(RenderWindowTest, BrakmoorShowsMirethOnTheGrassByDayAndADarkSkyAtNight) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const std::string dir = TempFolder("brakmoor-window");
  const std::string script = dir + "/look.script", day = dir + "/day.png", night = dir + "/night.png";
  std::ofstream(script) << "frames 2\nset DayNight DayNight time 0.2\nframes 20\nscreenshot " << day
                        << "\nset DayNight DayNight time 0.74\nframes 20\nscreenshot " << night << "\n";
  auto r = RunVeloria({"--scene", "Brakmoor", "--data-dir", dir, "--script", script, "--frames", "0"}, WindowEnv());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.err.find("[error]"), std::string::npos) << r.err;

  const Picture picture(day);
  ASSERT_EQ(picture.width, 1280);
  // The camera follows her from behind and a little to the right: her violet dress below the middle.
  const auto dress = picture.Mean(545, 520, 20, 30);
  EXPECT_GT(dress[2], dress[1] + 40) << "blue " << dress[2] << " green " << dress[1];
  EXPECT_GT(dress[0], dress[1] + 20) << "red " << dress[0] << " green " << dress[1];
  const auto grass = picture.Mean(760, 520, 60, 30);
  EXPECT_GT(grass[1], grass[0] + 20) << "green " << grass[1] << " red " << grass[0];
  EXPECT_GT(grass[1], grass[2] + 40) << "green " << grass[1] << " blue " << grass[2];
  const auto sky = picture.Mean(400, 160, 400, 30);
  EXPECT_GT(sky[2], 170) << "blue " << sky[2];
  EXPECT_GT(sky[2], sky[0] + 25);

  const Picture dark(night);
  const auto nightSky = dark.Mean(400, 160, 400, 30);
  EXPECT_LT(nightSky[2], 90) << "blue " << nightSky[2];
  EXPECT_LT(dark.Mean(760, 520, 60, 30)[1], grass[1] * 0.6) << "the grass is dimmer by night";
}

}  // namespace
