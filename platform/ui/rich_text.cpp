// Rich-text parsing and line layout.
#include "platform/ui/rich_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace veloria {

// Compares every field that StyleState::Run() sets and leaves out the text itself, so
// ParseRichText can join neighbouring runs that differ only in content.
bool TextRun::SameStyle(const TextRun& o) const {
  return color == o.color && bold == o.bold && italic == o.italic && underline == o.underline && size == o.size &&
         align == o.align && link == o.link;
}

// ---------------------------------------------------------------------------------------------------------------
// UTF-8
// ---------------------------------------------------------------------------------------------------------------

size_t Utf8Next(std::string_view text, size_t offset) {
  // An offset at or past the end stays at the end; any other call moves forward by at least one
  // byte and never past the end, so loops built on this function terminate.
  if (offset >= text.size()) return text.size();
  const auto lead = static_cast<unsigned char>(text[offset]);
  size_t length = 1;
  // The lead byte alone gives the length: 0xF0-0xF7 means 4 bytes, 0xE0-0xEF 3, 0xC0-0xDF 2.
  // Everything else, including a stray continuation byte or 0xF8 and above, counts as one.
  if (lead >= 0xF0 && lead < 0xF8)
    length = 4;
  else if (lead >= 0xE0)
    length = lead < 0xF0 ? 3 : 1;
  else if (lead >= 0xC0)
    length = 2;
  // A truncated or malformed sequence counts as single bytes.
  for (size_t k = 1; k < length; ++k)
    if (offset + k >= text.size() || (static_cast<unsigned char>(text[offset + k]) & 0xC0) != 0x80) return offset + 1;
  return offset + length;
}

// Counts by the same steps as Utf8Next, so each byte of a malformed sequence adds one.
size_t Utf8Length(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i = Utf8Next(text, i)) ++count;
  return count;
}

// Converts a character index to a byte offset by walking from the start; an index beyond the last
// character gives text.size().
size_t Utf8Offset(std::string_view text, size_t index) {
  size_t i = 0;
  for (size_t n = 0; n < index && i < text.size(); ++n) i = Utf8Next(text, i);
  return i;
}

// ---------------------------------------------------------------------------------------------------------------
// Parsing
// ---------------------------------------------------------------------------------------------------------------

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for non-ASCII bytes.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips one pair of matching quotes. Mismatched quotes, or a single quote character alone, are
// left as they are.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
    return v.substr(1, v.size() - 2);
  return v;
}

// The styles open at the current point of the parse. Tags with a value keep a stack, so closing
// one brings back the enclosing value; bold, italic and underline only need a nesting depth.
struct StyleState {
  std::vector<glm::vec4> colors;
  std::vector<float> sizes;
  std::vector<TextAlign> aligns;
  std::vector<std::string> links;
  int bold = 0, italic = 0, underline = 0;

  // Takes a snapshot in which the innermost value of each stack wins; an empty stack leaves the
  // field at TextRun's own default.
  TextRun Run() const {
    TextRun r;
    if (!colors.empty()) r.color = colors.back();
    if (!sizes.empty()) r.size = sizes.back();
    if (!aligns.empty()) r.align = aligns.back();
    if (!links.empty()) r.link = links.back();
    r.bold = bold > 0;
    r.italic = italic > 0;
    r.underline = underline > 0;
    return r;
  }
};

template <class T>
void Pop(std::vector<T>& stack) {
  // A closing tag without an opening one is accepted and does nothing, as with the counters, which
  // stop at zero.
  if (!stack.empty()) stack.pop_back();
}

// Applies a tag (the text between the angle brackets); false when it is not one we know.
bool ApplyTag(std::string_view tag, StyleState& s) {
  const size_t eq = tag.find('=');
  // Without '=' the position is npos, and substr then takes the whole tag as the name.
  const std::string name = Lower(tag.substr(0, eq));
  if (eq == std::string_view::npos) {
    if (name == "b") return ++s.bold, true;
    if (name == "i") return ++s.italic, true;
    if (name == "u") return ++s.underline, true;
    if (name == "/b") return s.bold = std::max(0, s.bold - 1), true;
    if (name == "/i") return s.italic = std::max(0, s.italic - 1), true;
    if (name == "/u") return s.underline = std::max(0, s.underline - 1), true;
    if (name == "/color") return Pop(s.colors), true;
    if (name == "/size") return Pop(s.sizes), true;
    if (name == "/align") return Pop(s.aligns), true;
    if (name == "/link") return Pop(s.links), true;
    return false;
  }
  const std::string_view value = Unquote(tag.substr(eq + 1));
  if (name == "color") {
    auto c = ParseHexColor(value);
    if (!c) return false;
    s.colors.push_back(*c);
    return true;
  }
  if (name == "size") {
    float size = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
    // The number must fill the whole value, so "12px" is refused. The negated comparison also
    // refuses NaN, which would pass a test for size <= 0.
    if (ec != std::errc() || end != value.data() + value.size() || !(size > 0) || !std::isfinite(size)) return false;
    s.sizes.push_back(size);
    return true;
  }
  if (name == "align") {
    const std::string v = Lower(value);
    if (v == "left") s.aligns.push_back(TextAlign::Left);
    else if (v == "center") s.aligns.push_back(TextAlign::Center);
    else if (v == "right") s.aligns.push_back(TextAlign::Right);
    else return false;
    return true;
  }
  if (name == "link") {
    s.links.emplace_back(value);
    return true;
  }
  return false;
}

}  // namespace

// Accepts '#' followed by 6 or 8 hex digits. With 6 the loop fills three channels and alpha keeps
// its initial 1: "#FF8000" gives 1, 128/255, 0 and 1.
std::optional<glm::vec4> ParseHexColor(std::string_view text) {
  if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) return std::nullopt;
  float channels[4] = {1, 1, 1, 1};
  for (size_t k = 0; k * 2 + 1 < text.size(); ++k) {
    const int hi = HexDigit(text[1 + 2 * k]), lo = HexDigit(text[2 + 2 * k]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channels[k] = float(hi * 16 + lo) / 255.f;
  }
  return glm::vec4(channels[0], channels[1], channels[2], channels[3]);
}

// Gathers plain text in `pending` and turns it into a run whenever a recognised tag changes the
// style. Anything that is not a recognised tag stays in the text, angle brackets included.
std::vector<TextRun> ParseRichText(std::string_view text) {
  std::vector<TextRun> runs;
  StyleState style;
  std::string pending;
  auto flush = [&] {
    if (pending.empty()) return;
    TextRun run = style.Run();
    // Tags that enclose nothing leave no split: in "a<b></b>c" the "c" has the style of the run
    // before it, so the result is one run "ac".
    if (!runs.empty() && runs.back().SameStyle(run)) {
      runs.back().text += pending;
    } else {
      run.text = std::move(pending);
      runs.push_back(std::move(run));
    }
    // Needed after the move above too, since a moved-from string has no specified content.
    pending.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      const size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        const std::string_view tag = text.substr(i + 1, close - i - 1);
        // The tag is tried on a copy because the pending text must still be flushed with the old
        // style, and only once the tag is known to be valid.
        StyleState next = style;
        if (ApplyTag(tag, next)) {
          flush();
          style = std::move(next);
          i = close + 1;
          continue;
        }
      }
    }
    // Only the '<' itself is kept before scanning goes on, so a later tag still works: in "1 < 2
    // <b>x</b>" the first attempt reads " 2 <b" and fails, then "<b>" is found on its own.
    pending += text[i++];
  }
  flush();
  return runs;
}

std::string StripRichText(std::string_view text) {
  std::string out;
  for (const TextRun& r : ParseRichText(text)) out += r.text;
  return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------------------------------

namespace {

// A fragment of one run: a word part, a blank stretch or a line break.
struct Fragment {
  // `text` is a view into the run's string, so the runs must stay alive and unchanged while
  // fragments are in use.
  size_t run;
  std::string_view text;
  enum Kind { Word, Blank, Break } kind;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Cuts each run into words, blank stretches and single line breaks, covering every byte. "Hi
// you\n" becomes a word, a blank of two spaces, a word and a break. A fragment never crosses a
// run, so a word styled in parts gives several Word fragments in a row.
std::vector<Fragment> Fragments(const std::vector<TextRun>& runs) {
  std::vector<Fragment> out;
  for (size_t r = 0; r < runs.size(); ++r) {
    std::string_view t = runs[r].text;
    size_t i = 0;
    while (i < t.size()) {
      if (t[i] == '\n') {
        out.push_back({r, t.substr(i, 1), Fragment::Break});
        ++i;
        continue;
      }
      const bool blank = IsBlank(t[i]);
      size_t j = i;
      while (j < t.size() && t[j] != '\n' && IsBlank(t[j]) == blank) ++j;
      out.push_back({r, t.substr(i, j - i), blank ? Fragment::Blank : Fragment::Word});
      i = j;
    }
  }
  return out;
}

// Collects the pieces of the open line with x counted from 0, and moves them to the output in
// End(), when the line's width and height are known and alignment can be applied.
class LineBuilder {
 public:
  LineBuilder(const std::vector<TextRun>& runs, float defaultSize, TextAlign defaultAlign, float boxWidth,
              const TextMeasure& measure, TextLayout& out)
      : m_runs(runs), m_defaultSize(defaultSize), m_defaultAlign(defaultAlign), m_boxWidth(boxWidth),
        m_measure(measure), m_out(out) {}

  // A run size that is not above zero means the default size.
  float Size(size_t run) const { return m_runs[run].size > 0 ? m_runs[run].size : m_defaultSize; }
  float Measure(size_t run, std::string_view text) const {
    const TextRun& r = m_runs[run];
    return m_measure(text, Size(run), r.bold, r.italic);
  }
  float X() const { return m_x; }
  bool Empty() const { return m_pieces.empty(); }

  void Add(size_t run, std::string_view text, float width) {
    // The run that starts a line decides the alignment of the whole line.
    if (m_pieces.empty()) m_lineAlign = m_runs[run].align.value_or(m_defaultAlign);
    // Text that continues the same run at the pen position extends the last piece, so a word
    // broken by characters does not leave one piece per character.
    if (!m_pieces.empty() && m_pieces.back().run == run && m_pieces.back().x + m_pieces.back().width == m_x) {
      m_pieces.back().text += text;
      m_pieces.back().width += width;
    } else {
      TextPiece p;
      p.run = run;
      p.text = std::string(text);
      p.x = m_x;
      p.width = width;
      p.size = Size(run);
      m_pieces.push_back(std::move(p));
    }
    m_x += width;
    m_height = std::max(m_height, Size(run));
  }
  // Ends the line; trailing blanks are trimmed from its width.
  void End(float trailingBlank, size_t sizeRun) {
    // Trailing blanks keep their pieces but do not count for alignment: with a box of 200, a pen
    // at 130 and 10 of trailing blank, the width is 120 and centring shifts by 40.
    const float width = std::max(0.f, m_x - trailingBlank);
    // A line without pieces still takes up height, from the run that the caller names.
    if (m_pieces.empty()) m_height = Size(sizeRun);
    float shift = 0;
    if (m_lineAlign == TextAlign::Center) shift = (m_boxWidth - width) * 0.5f;
    if (m_lineAlign == TextAlign::Right) shift = m_boxWidth - width;
    const size_t index = m_out.lines.size();
    const size_t first = m_out.pieces.size();
    for (TextPiece& p : m_pieces) {
      p.x += shift;
      p.y = m_y;
      p.line = index;
      m_out.pieces.push_back(std::move(p));
    }
    m_out.lines.push_back({m_y, m_height, width, first, m_out.pieces.size() - first});
    m_out.width = std::max(m_out.width, width);
    m_y += m_height;
    m_out.height = m_y;
    m_pieces.clear();
    m_x = 0;
    m_height = 0;
    m_lineAlign = m_defaultAlign;
  }

 private:
  const std::vector<TextRun>& m_runs;
  float m_defaultSize;
  TextAlign m_defaultAlign;
  float m_boxWidth;
  const TextMeasure& m_measure;
  TextLayout& m_out;
  std::vector<TextPiece> m_pieces;
  float m_x = 0, m_y = 0, m_height = 0;
  TextAlign m_lineAlign = TextAlign::Left;
};

}  // namespace

// The resumable layout: Step() consumes fragments from `i` on, and Finish() closes the last line.
// `line` holds references to `measure` and `out`, so those are declared, and thus constructed,
// before it.
struct TextLayouter::State {
  State(const std::vector<TextRun>& runs, float defaultSize, TextAlign defaultAlign, float boxWidth, bool wrap,
        TextMeasure measure)
      : runs(runs), boxWidth(boxWidth), wrap(wrap), measure(std::move(measure)),
        line(runs, defaultSize, defaultAlign, boxWidth, this->measure, out) {
    fragments = Fragments(runs);
    for (const TextRun& r : runs) total += r.text.size();
  }

  // Lays out the fragment at `i` (a whole word, which may span several runs, or a blank or a break).
  void Step() {
    const Fragment& f = fragments[i];
    lastRun = f.run;
    if (f.kind == Fragment::Break) {
      // Saved first because PlaceBlanks() resets blankWidth, while End() needs it to leave these
      // blanks out of the line's width.
      const float trailing = blankWidth;
      PlaceBlanks();
      line.End(trailing, f.run);
      done += 1;
      ++i;
      return;
    }
    if (f.kind == Fragment::Blank) {
      blanks.emplace_back(f.run, f.text);
      blankWidth += line.Measure(f.run, f.text);
      done += f.text.size();
      ++i;
      return;
    }
    // A word may span several runs ("<b>Hel</b>lo"); it moves as a whole.
    size_t end = i;
    float wordWidth = 0;
    // The full width of the word is summed before anything is placed, since pieces already added
    // to a line cannot be moved to the next.
    while (end < fragments.size() && fragments[end].kind == Fragment::Word) {
      wordWidth += line.Measure(fragments[end].run, fragments[end].text);
      ++end;
    }
    // Blanks at a wrap are dropped: with the pen at 60, a blank of 5, a word of 40 and a box of
    // 100, 105 does not fit, so the word starts the next line at 0. On an empty line there is no
    // wrap, which keeps leading blanks as an indent.
    if (wrap && !line.Empty() && line.X() + blankWidth + wordWidth > boxWidth) {
      blanks.clear();
      blankWidth = 0;
      line.End(0, f.run);
    }
    PlaceBlanks();
    for (size_t k = i; k < end; ++k) {
      const Fragment& part = fragments[k];
      done += part.text.size();
      if (!wrap || line.X() + line.Measure(part.run, part.text) <= boxWidth) {
        line.Add(part.run, part.text, line.Measure(part.run, part.text));
        continue;
      }
      // Too wide for a line of its own: break between characters.
      size_t from = 0;
      while (from < part.text.size()) {
        const size_t next = Utf8Next(part.text, from);
        const std::string_view ch = part.text.substr(from, next - from);
        const float w = line.Measure(part.run, ch);
        // The Empty() test puts at least one character on each line, even in a box narrower than a
        // character. With characters 20 wide and a box of 50, "abcde" becomes "ab", "cd" and "e".
        if (!line.Empty() && line.X() + w > boxWidth) line.End(0, part.run);
        line.Add(part.run, ch, w);
        from = next;
      }
    }
    i = end;
  }

  // Blanks wait until the next word shows whether they stay on this line.
  void PlaceBlanks() {
    for (auto& [run, text] : blanks) line.Add(run, text, line.Measure(run, text));
    blanks.clear();
    blankWidth = 0;
  }

  // Closes the open line even when it is empty, so text that ends in a line break gets a last
  // blank line, with its height taken from lastRun.
  void Finish() {
    const float trailing = blankWidth;
    PlaceBlanks();
    line.End(trailing, lastRun);
    finished = true;
  }

  // A reference, not a copy: the caller's runs must outlive the layouter.
  const std::vector<TextRun>& runs;
  float boxWidth;
  bool wrap;
  TextMeasure measure;
  TextLayout out;
  LineBuilder line;
  std::vector<Fragment> fragments;
  std::vector<std::pair<size_t, std::string_view>> blanks;
  float blankWidth = 0;
  size_t lastRun = 0;
  size_t i = 0;
  // Bytes consumed, with blanks counted when they are read, even if a wrap later drops them; it
  // therefore reaches `total` at the end.
  size_t done = 0;
  size_t total = 0;
  bool finished = false;
};

TextLayouter::TextLayouter(const std::vector<TextRun>& runs, float defaultSize, TextAlign defaultAlign,
                           float boxWidth, bool wrap, TextMeasure measure)
    : m_state(std::make_unique<State>(runs, defaultSize, defaultAlign, boxWidth, wrap, std::move(measure))) {
  // No runs means no lines at all, since Finish() is never called.
  if (runs.empty()) m_state->finished = true;
}

TextLayouter::~TextLayouter() = default;

bool TextLayouter::Advance(size_t maxBytes) {
  State& s = *m_state;
  if (s.finished) return true;
  // The budget is checked only between steps, so a call may overshoot by the rest of a word: 4
  // bytes on "Hello" still lays out all 5. Zero means no limit.
  const size_t stop = maxBytes == 0 ? SIZE_MAX : s.done + maxBytes;
  while (s.i < s.fragments.size() && s.done < stop) s.Step();
  if (s.i >= s.fragments.size()) s.Finish();
  return s.finished;
}

bool TextLayouter::Done() const { return m_state->finished; }
// Before the layout is done this holds just the lines already ended, at their final positions; the
// open line is not in it.
const TextLayout& TextLayouter::Layout() const { return m_state->out; }
size_t TextLayouter::BytesDone() const { return m_state->done; }
size_t TextLayouter::BytesTotal() const { return m_state->total; }
// Moves the result out, so call it once, after Advance() has returned true.
TextLayout TextLayouter::Release() { return std::move(m_state->out); }

TextLayout LayoutRichText(const std::vector<TextRun>& runs, float defaultSize, TextAlign defaultAlign, float boxWidth,
                          bool wrap, const TextMeasure& measure) {
  TextLayouter layouter(runs, defaultSize, defaultAlign, boxWidth, wrap, measure);
  layouter.Advance(0);
  return layouter.Release();
}

}  // namespace veloria
