// Rich text for labels: the markup parsed into runs of one style, and the layout of runs into wrapped lines.
//
// Markup: <color=#rrggbb> and <color=#rrggbbaa> ... </color>, <b> </b>, <i> </i>, <u> </u>, <size=N> </size>
// (N in pixels), <align=left|center|right> </align>, <link="id"> </link>. Tag names are case-insensitive and
// values may be quoted. Tags nest; a closing tag with nothing open is dropped. Anything else between angle
// brackets (an unknown tag, a bad colour, a lone '<') is shown as text. Text is UTF-8.
#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veloria {

/// Horizontal alignment of text lines.
enum class TextAlign { Left, Center, Right };

/// A stretch of text in one style.
struct TextRun {
  std::string text;                ///< the characters, markup removed
  std::optional<glm::vec4> color;  ///< absent: the label's colour
  bool bold = false;
  bool italic = false;
  bool underline = false;
  float size = 0;                  ///< 0: the label's font size
  std::optional<TextAlign> align;  ///< absent: the label's alignment
  std::string link;                ///< id of the enclosing <link>, empty outside one

  /// True when both runs draw the same way (text aside).
  bool SameStyle(const TextRun& other) const;
};

/// Parses markup into runs; adjacent stretches of the same style come out as one run.
std::vector<TextRun> ParseRichText(std::string_view text);
/// The text a reader sees: the markup with every recognised tag removed.
std::string StripRichText(std::string_view text);
/// Parses "#rrggbb" or "#rrggbbaa" into a colour with channels 0..1.
std::optional<glm::vec4> ParseHexColor(std::string_view text);

/// Width in pixels of a piece of text at a size and style (the backend's font metrics).
using TextMeasure = std::function<float(std::string_view text, float size, bool bold, bool italic)>;

/// A piece of one run placed on a line; x and y are from the top left of the text box, y grows downward.
struct TextPiece {
  size_t run = 0;     ///< index of the run it comes from
  std::string text;   ///< its characters
  float x = 0;        ///< left edge
  float y = 0;        ///< top of its line
  float width = 0;    ///< measured width
  float size = 0;     ///< font size
  size_t line = 0;    ///< index of its line
};

/// One laid-out line.
struct TextLine {
  float y = 0;       ///< top of the line, downward from the top of the box
  float height = 0;  ///< the largest size on the line
  float width = 0;   ///< width of the line's text without trailing blanks
  size_t firstPiece = 0;  ///< index of the line's first piece in TextLayout::pieces
  size_t pieceCount = 0;  ///< number of pieces on the line
};

/// Runs placed into lines.
struct TextLayout {
  std::vector<TextPiece> pieces;  ///< in reading order
  std::vector<TextLine> lines;    ///< from the top
  float width = 0;   ///< widest line
  float height = 0;  ///< sum of line heights
};

/// Places runs into lines: breaks at '\n', and when `wrap` is set, between words so that no line is wider than
/// boxWidth (a word wider than the box is broken between characters). Lines are aligned within boxWidth.
TextLayout LayoutRichText(const std::vector<TextRun>& runs, float defaultSize, TextAlign defaultAlign, float boxWidth,
                          bool wrap, const TextMeasure& measure);

/// The same layout as LayoutRichText, done a bounded amount of text at a time, so that a huge text can be laid
/// out over several frames: lines appear from the top as the work goes on. The runs must outlive the layouter.
class TextLayouter {
 public:
  /// Prepares the layout of runs (nothing is measured yet).
  TextLayouter(const std::vector<TextRun>& runs, float defaultSize, TextAlign defaultAlign, float boxWidth, bool wrap,
               TextMeasure measure);
  ~TextLayouter();
  TextLayouter(const TextLayouter&) = delete;
  TextLayouter& operator=(const TextLayouter&) = delete;

  /// Lays out about `maxBytes` more bytes of text (0: the rest) and returns whether the layout is complete.
  bool Advance(size_t maxBytes);
  /// Whether every run has been laid out.
  bool Done() const;
  /// The lines laid out so far (the whole layout once Done).
  const TextLayout& Layout() const;
  /// Bytes of text laid out so far.
  size_t BytesDone() const;
  /// Bytes of text in the runs.
  size_t BytesTotal() const;
  /// Hands over the layout made so far; the layouter is not used afterwards.
  TextLayout Release();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

/// Number of UTF-8 code points in text (a stray byte counts as one).
size_t Utf8Length(std::string_view text);
/// Byte offset of the code point with the given index (the text's size when past the end).
size_t Utf8Offset(std::string_view text, size_t index);
/// Byte offset just after the code point that starts at `offset`.
size_t Utf8Next(std::string_view text, size_t offset);

}  // namespace veloria
