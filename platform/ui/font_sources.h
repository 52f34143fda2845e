// The font files the UI's text is set in, found by path: DejaVu Sans in its four styles for Latin, and behind it,
// in the order they are tried, fallbacks for Thai, for Hangul, kana and the CJK ideographs, and for symbols and
// emoji. Each file is read once and shared by the window's font atlas and the headless text metrics; a script
// with no font installed logs one line and its characters are drawn as question marks (Latin still works). The
// helpers below turn the characters in use into the glyph ranges the atlas is built from, and move the emoji
// beyond the 16-bit range of Debian's Dear ImGui onto private-use code points the atlas can hold.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veloria {

/// A font file read into memory, with what the metrics need to read its glyphs.
struct UiFontFile {
  std::string path;                  ///< where it was found
  std::vector<unsigned char> bytes;  ///< the whole file (the atlas reads from here, it does not copy)
  int faceOffset = 0;                ///< byte offset of the face used (the first face of a collection)
  /// stb_truetype's handle of the face (kept out of this header).
  struct Reader;
  std::shared_ptr<Reader> reader;    ///< stb_truetype's view of the face (null: the file could not be read)

  /// Whether the face has a glyph for the code point.
  bool HasGlyph(uint32_t codePoint) const;
  /// Advance width in pixels of the code point's glyph at a pixel height (as the atlas scales it).
  float Advance(uint32_t codePoint, float pixelHeight) const;
};

/// A glyph drawn into a coverage bitmap: one byte a pixel, rows top-down.
struct UiGlyphBitmap {
  int width = 0, height = 0;           ///< bitmap size in pixels
  int left = 0, top = 0;               ///< offset of its top-left from the pen on the baseline (top < 0 is above)
  float advance = 0;                   ///< pen advance in pixels
  std::vector<unsigned char> coverage; ///< width * height bytes
};

/// Draws one glyph of a font file at a pixel height; empty when the face has no glyph for it.
UiGlyphBitmap RasterizeGlyph(const UiFontFile& file, uint32_t codePoint, float pixelHeight);

/// Regular 0, bold 1, italic 2, bold italic 3.
int UiFontStyleIndex(bool bold, bool italic);

/// A fallback font file and the size its glyphs are set at, as a share of the Latin face's size.
struct UiFontFallback {
  const UiFontFile* file = nullptr;  ///< the file
  float scale = 1;                   ///< pixel height over the Latin face's
};

/// The files a style is set in: its Latin face first (nullptr when DejaVu Sans is missing; a missing bold or
/// italic face is the regular one), then the fallbacks found, in the order they are tried.
struct UiFontChain {
  const UiFontFile* latin = nullptr;       ///< DejaVu Sans in the style, or the regular face
  bool latinStyled = false;                ///< the Latin face really is the style asked for
  std::vector<UiFontFallback> fallbacks;   ///< Thai, CJK, symbols: the first that has a glyph draws it
};
/// The chain of a style (0..3, see UiFontStyleIndex), read from disk on first use; without withFallbacks only its
/// Latin face is sure to be there (the fallback files are read the first time they are asked for).
const UiFontChain& UiFontChainFor(int style, bool withFallbacks = true);

/// One group of fallback font files: a script and the paths tried for it, best first.
struct UiFallbackGroup {
  std::string script;                     ///< what it is for, for the log line when none is found
  std::vector<std::string> paths[4];      ///< per style; an empty style list uses the regular one's
  float scale = 1;                        ///< pixel height over the Latin face's (fonts whose letters run small)
};
/// The fallback groups tried behind the Latin face.
const std::vector<UiFallbackGroup>& UiFallbackGroups();

/// The first path of a list for which exists() is true (empty when none is).
std::string FirstExistingPath(const std::vector<std::string>& candidates,
                              const std::function<bool(const std::string&)>& exists);

/// Decodes the UTF-8 code point at offset i and moves i past it; a stray byte reads as itself.
uint32_t DecodeUtf8(std::string_view text, size_t& i);
/// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, uint32_t codePoint);

/// Inclusive code point ranges plus single code points, merged into sorted, non-overlapping 16-bit ranges in Dear
/// ImGui's form: first, last, first, last, ..., 0. Code points above 0xFFFF are left out.
std::vector<uint16_t> BuildGlyphRanges(const std::vector<std::pair<uint32_t, uint32_t>>& ranges,
                                       const std::set<uint32_t>& codePoints);

/// Gives code points above 0xFFFF (emoji) private-use code points, in the order they are first seen, so a
/// 16-bit font atlas can hold them; the private-use area runs from 0xE000 to 0xF8FF.
class WideCodePointMap {
 public:
  /// The private-use code point standing for a wide one, assigning the next free one the first time; 0 once
  /// the private-use area is used up.
  uint32_t Assign(uint32_t wide);
  /// The stand-in of a wide code point, 0 when it has none.
  uint32_t Find(uint32_t wide) const;
  /// Every wide code point with its stand-in.
  const std::map<uint32_t, uint32_t>& Entries() const { return m_map; }
  /// The text with each wide code point that accept() allows replaced by its stand-in (others are kept as they
  /// are); returns the text itself, untouched, when it has no wide code point.
  std::string_view Replace(std::string_view text, std::string& buffer, const std::function<bool(uint32_t)>& accept);

 private:
  std::map<uint32_t, uint32_t> m_map;
  uint32_t m_next = 0xE000;
};

}  // namespace veloria
