// The veloria binary draws Korean, Japanese, Thai and emoji in a window (under the virtual X server this program
// runs in): the UI demo's greeting label is set to a line in each script and, in the same run, to the same line
// with a question mark for each character beyond ASCII, the shape a character without a glyph is drawn as. Each line must leave ink of its own: pixels where the
// question marks' picture differs, and a mixed line must draw every script beside Latin.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <fstream>

#include "run_veloria.h"

using e2e::RunVeloria;
using e2e::TempFolder;

namespace {

// The greeting label's box on the 1280x720 window, rows from the top (the label sits left in the panel).
constexpr int kLeft = 214, kTop = 368, kRight = 610, kBottom = 414;

struct Region {
  std::vector<bool> ink;  // bright text pixels on the dark panel
  size_t inkCount = 0;
};

Region ReadRegion(const std::string& png) {
  Region region;
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 4);
  if (!pixels || w < kRight || h < kBottom) {
    stbi_image_free(pixels);
    return region;
  }
  for (int y = kTop; y < kBottom; ++y)
    for (int x = kLeft; x < kRight; ++x) {
      const unsigned char* p = pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
      const bool ink = p[0] > 120 && p[1] > 120 && p[2] > 120;
      region.ink.push_back(ink);
      region.inkCount += ink ? 1 : 0;
    }
  stbi_image_free(pixels);
  return region;
}

// The text as a font without the script draws it: each character beyond ASCII a question mark.
std::string AsMissing(const std::string& s) {
  std::string out;
  for (unsigned char c : s)
    if (c < 0x80)
      out += char(c);
    else if ((c & 0xC0) != 0x80)
      out += '?';
  return out;
}

TEST(FontScriptsWindowTest, EachScriptDrawsItsOwnGlyphsNotQuestionMarks) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"korean", "안녕하세요 반가워요"},
      {"japanese", "こんにちは、世界"},
      {"thai", "สวัสดีครับ"},
      {"emoji", "😀 🎉 ❤ ☕"},
      {"mixed", "Hi 한 あ ก 😀"},
  };
  const std::string dir = TempFolder("window-fonts");
  const std::string script = dir + "/fonts.script";
  {
    std::ofstream s(script);
    for (const Case& c : cases) {
      s << "set Greeting Label text \"" << c.text << "\"\nframes 4\nscreenshot " << dir << "/" << c.name << ".png\n";
      s << "set Greeting Label text \"" << AsMissing(c.text) << "\"\nframes 4\nscreenshot " << dir
        << "/" << c.name << "-missing.png\n";
    }
  }
  auto r = RunVeloria({"--scene", "UiDemo", "--data-dir", dir, "--script", script, "--frames", "0"},
                      {std::string("DISPLAY=") + std::getenv("DISPLAY")});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Region drawn = ReadRegion(dir + "/" + c.name + ".png");
    const Region missing = ReadRegion(dir + "/" + c.name + "-missing.png");
    ASSERT_FALSE(drawn.ink.empty());
    ASSERT_EQ(drawn.ink.size(), missing.ink.size());
    EXPECT_GT(missing.inkCount, 60u) << "the question marks are drawn";
    EXPECT_GT(drawn.inkCount, 60u) << "the line leaves ink";
    size_t differing = 0;
    for (size_t i = 0; i < drawn.ink.size(); ++i) differing += drawn.ink[i] != missing.ink[i] ? 1 : 0;
    EXPECT_GT(differing, drawn.inkCount / 2) << "the glyphs are the script's own, not the missing-glyph marks";
  }
}

}  // namespace
