// The veloria binary in a window (under the virtual X server this program runs in): the UI demo scene drawn for
// 30 frames and saved as a PNG, and a script that clicks and types through the window run.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "run_veloria.h"

using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

std::vector<std::string> WindowEnv() {
  const char* display = std::getenv("DISPLAY");
  return {std::string("DISPLAY=") + (display ? display : "")};
}

size_t DistinctColours(const std::string& png, int* w, int* h) {
  int n = 0;
  unsigned char* pixels = stbi_load(png.c_str(), w, h, &n, 4);
  if (!pixels) return 0;
  std::set<uint32_t> colours;
  for (size_t i = 0; i < size_t(*w) * size_t(*h); ++i) {
    uint32_t c;
    std::memcpy(&c, pixels + i * 4, 4);
    colours.insert(c);
  }
  stbi_image_free(pixels);
  return colours.size();
}

TEST(UiWindowTest, DemoSceneScreenshotIsNotBlank) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const std::string dir = TempFolder("window");
  const std::string shot = dir + "/demo.png";
  auto r = RunVeloria({"--scene", "UiDemo", "--data-dir", dir, "--frames", "30", "--screenshot", shot}, WindowEnv());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("window: OpenGL"), std::string::npos) << "ran in a window: " << r.err;
  ASSERT_TRUE(std::filesystem::exists(shot));
  int w = 0, h = 0;
  EXPECT_GT(DistinctColours(shot, &w, &h), 200u);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
}

TEST(UiWindowTest, ScriptRunsInTheWindow) {
  const std::string dir = TempFolder("window-script");
  const std::string script = dir + "/w.script", shot = dir + "/after.png";
  std::ofstream(script) << "click CountButton\nclick CountButton\ntype NameInput Mireth\nframes 5\n"
                           "text Counter\nexpect-text Greeting \"Hello, <b>Mireth</b>!\"\nscreenshot " << shot << "\n";
  auto r = RunVeloria({"--scene", "UiDemo", "--data-dir", dir, "--script", script, "--frames", "0",
                       "--width", "800", "--height", "600"},
                      WindowEnv());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Counter: Clicks: <color=#ffd24a>2</color>"), std::string::npos) << r.out;
  int w = 0, h = 0;
  EXPECT_GT(DistinctColours(shot, &w, &h), 100u);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);

  std::ofstream(script) << "expect-text Counter nope\n";
  auto failed = RunVeloria({"--scene", "UiDemo", "--data-dir", dir, "--script", script}, WindowEnv());
  EXPECT_EQ(failed.exitCode, 1) << failed.out;
  EXPECT_NE(failed.out.find("FAILED script line 1"), std::string::npos) << failed.out;
}

// The toolkit demo after its splash: the navigation bar open, a quick message near the bottom and a tooltip over
// the message button, drawn on top of the warm panels.
TEST(UiWindowTest, ToolkitDemoShowsMessageTooltipAndMenu) {
  const std::string dir = TempFolder("window-toolkit");
  const std::string script = dir + "/t.script", shot = dir + "/toolkit.png";
  std::ofstream(script) << "frames 2\nclick SplashClose\nseconds 0.6\nclick NavBar\n"
                           "call ToolkitDemo ToolkitDemoController Say \"Hello from the navigation bar!\"\n"
                           "pointer 255 420\nseconds 0.7\nscreenshot " << shot << "\n";
  auto r = RunVeloria({"--scene", "ToolkitDemo", "--data-dir", dir, "--script", script, "--frames", "0"}, WindowEnv());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(w, 1280);
  auto at = [&](int x, int yUp) { return pixels + (size_t(h - 1 - yUp) * size_t(w) + size_t(x)) * 4; };
  // The tooltip's cream box 48 pixels above the message button's centre.
  EXPECT_GT(at(90, 468)[0], 220) << "tooltip box";
  EXPECT_GT(at(90, 468)[1], 200) << "tooltip box";
  // The menu's first option just below the bar's button, orange.
  const unsigned char* option = at(75, 600);
  EXPECT_GT(option[0], 180) << "first option";
  EXPECT_LT(option[2], 120) << "first option";
  // The quick message's dark box at the bottom middle, a tenth of the height up.
  EXPECT_LT(at(502, 72)[0], 80) << "message box";
  stbi_image_free(pixels);
}

// Device recognition listening with its pop-up on draws a light card with the prompt in the middle of the window.
TEST(UiWindowTest, ListeningShowsTheOverlayWithItsPrompt) {
  const std::string dir = TempFolder("window-listen");
  const std::string mic = dir + "/silence.wav", script = dir + "/l.script", shot = dir + "/listen.png";
  {
    // 16-bit mono silence with the canonical header: the microphone needs a file to play.
    std::ofstream wav(mic, std::ios::binary);
    const uint32_t rate = 16000, bytes = rate * 2;
    auto u32 = [&](uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
    wav << "RIFF";
    u32(36 + bytes);
    wav << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    wav << "data";
    u32(bytes);
    wav << std::string(bytes, '\0');
  }
  std::ofstream(script) << "frames 2\ncall Voice DemoVoice Listen\nframes 10\nscreenshot " << shot << "\n";
  auto r = RunVeloria({"--scene", "Demo", "--data-dir", dir, "--mic", mic, "--script", script, "--frames", "0"},
                      WindowEnv());
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  const unsigned char* centre = pixels + (size_t(h / 2 + 30) * size_t(w) + size_t(w / 2 - 100)) * 4;
  EXPECT_GT(centre[0], 200) << "the card is light";
  const unsigned char* corner = pixels + (size_t(10) * size_t(w) + 10) * 4;
  EXPECT_LT(corner[0], 60) << "the rest of the screen is dimmed";
  stbi_image_free(pixels);
}

}  // namespace
