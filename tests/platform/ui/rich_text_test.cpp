// Rich-text markup into runs, and runs into wrapped, aligned lines (with fixed-width test metrics).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/rich_text.h"

using namespace veloria;

namespace {

std::string Hex(const glm::vec4& c) {
  // Rounding matters: a channel parsed from 80 hex is 128/255, and multiplying back could land
  // just under 128, which a plain cast would turn into 7f.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                int(std::lround(c.b * 255)), int(std::lround(c.a * 255)));
  return buf;
}

// "text{b,i,u,s30,c#rrggbbaa,aR,l:id}" with only the style parts that are set.
std::string Describe(const TextRun& r) {
  // Parts are added in a fixed order, so a run has exactly one description and the tests can
  // compare strings.
  std::string style;
  auto add = [&](const std::string& s) {
    if (!style.empty()) style += ',';
    style += s;
  };
  if (r.bold) add("b");
  if (r.italic) add("i");
  if (r.underline) add("u");
  // A size of zero means the run sets none and the text's base size applies. Colour and alignment
  // are optionals instead, since black or left could be real choices.
  if (r.size > 0) add(std::string(1, 's').append(std::to_string(int(r.size))));
  if (r.color) add("c#" + Hex(*r.color));
  // Indexing the letters needs the alignment values to be 0, 1 and 2 for left, centre and right.
  if (r.align) add(std::string("a") + "LCR"[int(*r.align)]);
  if (!r.link.empty()) add("l:" + r.link);
  return r.text + (style.empty() ? "" : "{" + style + "}");
}

std::vector<std::string> Parse(const std::string& text) {
  std::vector<std::string> out;
  for (const TextRun& r : ParseRichText(text)) out.push_back(Describe(r));
  return out;
}

// Tags nest, so closing the inner colour brings the outer one back. A tag with a bad value stays
// as text and opens nothing, which is why the closing tag after "#zz0000" is dropped. In "<<b>"
// the first bracket is plain text and reading resumes at the second.
TEST(RichTextTest, MarkupBecomesStyledRuns) {
  struct Case {
    const char* markup;
    std::vector<std::string> runs;
  } cases[] = {
      {"plain", {"plain"}},
      {"<color=#ff0000>red</color> rest", {"red{c#ff0000ff}", " rest"}},
      {"<color=#00ff0080>half</color>", {"half{c#00ff0080}"}},
      {"<color=\"#0000ff\">q</color>", {"q{c#0000ffff}"}},
      {"<b>bold <i>both</i></b> none", {"bold {b}", "both{b,i}", " none"}},
      {"<u>u</u><size=30>big</size>", {"u{u}", "big{s30}"}},
      {"<align=right>r</align><link=\"help\">h</link>", {"r{aR}", "h{l:help}"}},
      {"<color=#ff0000>a<color=#00ff00>b</color>c</color>", {"a{c#ff0000ff}", "b{c#00ff00ff}", "c{c#ff0000ff}"}},
      {"<B>caps</B>", {"caps{b}"}},
      // Not markup: shown as typed.
      {"<foo>bar</foo>", {"<foo>bar</foo>"}},
      {"<color=#zz0000>x</color>", {"<color=#zz0000>x"}},
      {"<color=#fff>x", {"<color=#fff>x"}},
      {"<size=big>x", {"<size=big>x"}},
      {"<align=middle>x", {"<align=middle>x"}},
      {"a < b and c > d", {"a < b and c > d"}},
      {"open <b", {"open <b"}},
      {"<<b>x</b>", {"<", "x{b}"}},
      // A closing tag with nothing open is dropped; empty stretches leave no runs.
      {"x</b></color>y", {"xy"}},
      {"<b></b>a<i></i>b", {"ab"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.markup), c.runs) << c.markup;
}

TEST(RichTextTest, StripKeepsWhatAReaderSees) {
  // Only tags the parser knows are removed; an unknown one is ordinary text and stays.
  EXPECT_EQ(StripRichText("<b>Hi</b> <color=#ffffff>there</color> <nope>"), "Hi there <nope>");
}

TEST(RichTextTest, Utf8Counting) {
  const std::string text = "h\xC3\xA9llo \xE2\x9C\x93";  // "héllo ✓"
  // Seven characters in ten bytes: the accented letter takes two and the tick three. That is why
  // character 2 starts at byte 3, and an index past the end gives the full byte length.
  EXPECT_EQ(Utf8Length(text), 7u);
  EXPECT_EQ(Utf8Offset(text, 2), 3u);
  EXPECT_EQ(Utf8Offset(text, 7), text.size());
  EXPECT_EQ(Utf8Offset(text, 99), text.size());
  EXPECT_EQ(Utf8Length("a\xC3"), 2u);       // a truncated sequence counts byte by byte
  // The literal is split because a hex escape takes in every hex digit that follows, and the
  // letter a is one.
  EXPECT_EQ(Utf8Length("\xFF\xFE" "a"), 3u);  // so do stray bytes
}

// Every code point is size pixels wide (bold adds one pixel per character).
float FixedMeasure(std::string_view text, float size, bool bold, bool) {
  return float(Utf8Length(text)) * (size + (bold ? 1 : 0));
}

std::vector<std::string> LineTexts(const TextLayout& layout) {
  // Sized from the line count, not from the pieces, so a line without text still gets an empty
  // entry. Pieces of one line are joined, which hides where styles change.
  std::vector<std::string> lines(layout.lines.size());
  for (const TextPiece& p : layout.pieces) lines[p.line] += p.text;
  return lines;
}

// The base size is 10, so with the fixed metrics a plain character is 10 wide and a bold one 11.
// Expected widths can be counted by hand.
TextLayout Lay(const std::string& markup, float box, bool wrap = true, TextAlign align = TextAlign::Left) {
  return LayoutRichText(ParseRichText(markup), 10, align, box, wrap, FixedMeasure);
}

// At 75, "aaa bbb" takes 70 and fits, but " ccc" would make it 110. A word wider than the box is
// cut where it must be: 35 holds three letters. In the bold case the word is 22 + 20 = 42 wide,
// which fits a line of 45 alone but not after "xx ".
TEST(RichTextTest, WrapsBetweenWordsAndBreaksLongWords) {
  struct Case {
    const char* markup;
    float box;
    std::vector<std::string> lines;
  } cases[] = {
      {"aaa bbb ccc", 75, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc", 200, {"aaa bbb ccc"}},
      {"abcdefghij", 35, {"abc", "def", "ghi", "j"}},
      {"one\ntwo", 200, {"one", "two"}},
      {"xx <b>ab</b>cd", 45, {"xx", "abcd"}},  // a word across runs moves as a whole
      {"a    b", 30, {"a", "b"}},               // blanks at a break are dropped
  };
  for (const Case& c : cases) EXPECT_EQ(LineTexts(Lay(c.markup, c.box)), c.lines) << c.markup << " in " << c.box;

  // With wrapping off the box of 20 is ignored: eleven characters stay on one line, 110 wide.
  const TextLayout unwrapped = Lay("aaa bbb ccc", 20, false);
  EXPECT_EQ(unwrapped.lines.size(), 1u);
  EXPECT_FLOAT_EQ(unwrapped.width, 110);
}

TEST(RichTextTest, LinesAlignAndTakeTheirTallestSize) {
  const TextLayout centered = Lay("ab  ", 100, true, TextAlign::Center);
  ASSERT_EQ(centered.pieces.size(), 1u);
  EXPECT_FLOAT_EQ(centered.lines[0].width, 20);  // trailing blanks do not count
  // Half of the free space: (100 - 20) / 2.
  EXPECT_FLOAT_EQ(centered.pieces[0].x, 40);

  // The tag overrides the left default for its own line only: "r" ends at the box edge, so it
  // starts at 100 - 10 = 90, and the next line is back at 0.
  const TextLayout mixed = Lay("<align=right>r</align>\nleft", 100);
  ASSERT_EQ(mixed.pieces.size(), 2u);
  EXPECT_FLOAT_EQ(mixed.pieces[0].x, 90);
  EXPECT_FLOAT_EQ(mixed.pieces[1].x, 0);

  const TextLayout sizes = Lay("a<size=20>B</size>\nc", 100);
  ASSERT_EQ(sizes.lines.size(), 2u);
  EXPECT_FLOAT_EQ(sizes.lines[0].height, 20);
  // Y runs downwards from the top of the text here. The second line starts below the first one's
  // tallest run, 20, and adds its own 10 for a total height of 30.
  EXPECT_FLOAT_EQ(sizes.lines[1].y, 20);
  EXPECT_FLOAT_EQ(sizes.height, 30);
  EXPECT_FLOAT_EQ(sizes.pieces[1].x, 10);
  EXPECT_FLOAT_EQ(sizes.pieces[1].width, 20);
}

}  // namespace
