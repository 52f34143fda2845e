// The UI font helpers: glyph ranges built from the characters in use, UTF-8 decoding, the private-use stand-ins of
// emoji beyond 16 bits, the first existing path of a fallback list, and the headless metrics measuring Korean,
// Japanese, Thai and emoji with the fallback font that draws them.
#include <gtest/gtest.h>

#include "platform/ui/font_sources.h"
#include "platform/ui/text_metrics.h"

using namespace veloria;

namespace {

TEST(FontSourcesTest, GlyphRangesMergeSortAndDropWideCodePoints) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    std::set<uint32_t> codePoints;
    std::vector<uint16_t> expected;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}, {0}},
      {"one range", {{0x20, 0x7E}}, {}, {0x20, 0x7E, 0}},
      {"unsorted and overlapping", {{0x100, 0x17F}, {0x20, 0x110}}, {}, {0x20, 0x17F, 0}},
      {"adjacent ranges join", {{0x20, 0x7F}, {0x80, 0xFF}}, {}, {0x20, 0xFF, 0}},
      {"singles join the range they touch",
       {{0x20, 0x7E}},
       {0x7F, 0xAC00, 0xAC01, 0xAC03},
       {0x20, 0x7F, 0xAC00, 0xAC01, 0xAC03, 0xAC03, 0}},
      {"a single inside a range adds nothing", {{0x20, 0x7E}}, {0x41}, {0x20, 0x7E, 0}},
      {"wide code points are left out", {{0x20, 0x7E}, {0x1F600, 0x1F64F}}, {0x1F389}, {0x20, 0x7E, 0}},
      {"a range crossing 0xFFFF is cut", {{0xFFF0, 0x10010}}, {}, {0xFFF0, 0xFFFF, 0}},
      {"zero is never a code point", {{0, 5}}, {0}, {1, 5, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildGlyphRanges(c.ranges, c.codePoints), c.expected) << c.name;
}

TEST(FontSourcesTest, Utf8DecodesEachLengthAndReadsStrayBytesAsThemselves) {
  struct Case {
    std::string text;
    std::vector<uint32_t> codePoints;
  };
  const std::vector<Case> cases = {
      {"Az", {'A', 'z'}},
      {"é", {0xE9}},
      {"한あก", {0xD55C, 0x3042, 0x0E01}},
      {"😀!", {0x1F600, '!'}},
      {"\xFF" "a", {0xFF, 'a'}},
      {"\xED\x95", {0xED, 0x95}},           // a three-byte sequence cut short
      {"\xE3" "a" "\x81", {0xE3, 'a', 0x81}},  // a lead byte without its continuation
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> decoded;
    for (size_t i = 0; i < c.text.size();) decoded.push_back(DecodeUtf8(c.text, i));
    EXPECT_EQ(decoded, c.codePoints) << c.text;
  }
  for (uint32_t cp : {0x41u, 0xE9u, 0x7FFu, 0x800u, 0xD55Cu, 0xFFFFu, 0x10000u, 0x1F600u}) {
    std::string s;
    AppendUtf8(s, cp);
    size_t i = 0;
    EXPECT_EQ(DecodeUtf8(s, i), cp);
    EXPECT_EQ(i, s.size());
  }
}

TEST(FontSourcesTest, WideCodePointsGetStableStandInsInTheOrderSeen) {
  WideCodePointMap map;
  std::string buffer;
  const std::string plain = "Hi 안녕 ❤";
  const std::string_view same = map.Replace(plain, buffer, [](uint32_t) { return true; });
  EXPECT_EQ(same.data(), plain.data()) << "text without wide code points is passed through untouched";

  const std::string_view out = map.Replace("a😀b🎉😀", buffer, [](uint32_t) { return true; });
  std::string expected = "a";
  AppendUtf8(expected, 0xE000);
  expected += "b";
  AppendUtf8(expected, 0xE001);
  AppendUtf8(expected, 0xE000);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(map.Find(0x1F600), 0xE000u);
  EXPECT_EQ(map.Find(0x1F389), 0xE001u);
  EXPECT_EQ(map.Find(0x1F47B), 0u);

  // A code point no font has keeps its bytes (and takes no stand-in).
  const std::string_view kept = map.Replace("x👻", buffer, [](uint32_t cp) { return cp != 0x1F47B; });
  EXPECT_EQ(kept, "x👻");
  EXPECT_EQ(map.Find(0x1F47B), 0u);

  // The private-use area holds 6400 stand-ins; past that Assign gives none.
  WideCodePointMap full;
  for (uint32_t cp = 0x10000; cp < 0x10000 + 6400; ++cp) ASSERT_NE(full.Assign(cp), 0u);
  EXPECT_EQ(full.Assign(0x10000 + 6400), 0u);
  EXPECT_EQ(full.Assign(0x10000), 0xE000u) << "a known code point keeps its stand-in";
}

TEST(FontSourcesTest, FirstExistingPathTakesTheFirstThatExists) {
  struct Case {
    std::vector<std::string> candidates;
    std::set<std::string> present;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"a", "b", "c"}, {"b", "c"}, "b"},
      {{"a", "b"}, {"a", "b"}, "a"},
      {{"a", "b"}, {}, ""},
      {{}, {"a"}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FirstExistingPath(c.candidates, [&](const std::string& p) { return c.present.count(p) > 0; }),
              c.expected);
}

// Measured headless, each script's characters take the advance of the fallback face that draws them, not the
// Latin face's missing-glyph box; a character that no face has measures as a question mark.
TEST(FontSourcesTest, HeadlessMetricsMeasureEachScriptWithTheFontThatDrawsIt) {
  const UiFontChain& chain = UiFontChainFor(0);
  if (!chain.latin) GTEST_SKIP() << "DejaVu Sans is not installed";
  struct Case {
    const char* script;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"korean", "안녕하세요"}, {"japanese", "こんにちは世界"}, {"thai", "สวัสดี"}, {"emoji", "🎉🍕"},
  };
  const float size = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    float expected = 0;
    bool found = true;
    for (size_t i = 0; i < c.text.size();) {
      const uint32_t cp = DecodeUtf8(c.text, i);
      ASSERT_FALSE(chain.latin->HasGlyph(cp)) << "the Latin face lacks the script";
      const UiFontFallback* drawer = nullptr;
      for (const UiFontFallback& f : chain.fallbacks)
        if (!drawer && f.file->HasGlyph(cp)) drawer = &f;
      if (!drawer) {
        found = false;
        break;
      }
      expected += drawer->file->Advance(cp, size * drawer->scale);
    }
    if (!found) {
      ADD_FAILURE() << "no fallback font has the script (scripts/install-deps installs them)";
      continue;
    }
    const float missingBoxes = float(Utf8Length(c.text)) * chain.latin->Advance(0xE0FFF, size);
    EXPECT_FLOAT_EQ(MeasureWithFontFiles(c.text, size, false, false), expected);
    EXPECT_NE(expected, missingBoxes);
  }
  // A character no file has (U+0378 is unassigned) measures as the question mark the window draws for it.
  const uint32_t unassigned = 0x378;
  ASSERT_FALSE(chain.latin->HasGlyph(unassigned));
  for (const UiFontFallback& f : chain.fallbacks) ASSERT_FALSE(f.file->HasGlyph(unassigned)) << f.file->path;
  EXPECT_FLOAT_EQ(MeasureWithFontFiles("a\u0378b", size, false, false),
                  MeasureWithFontFiles("a?b", size, false, false));
}

}  // namespace
