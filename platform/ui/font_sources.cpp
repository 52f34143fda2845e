// Finding, reading and querying the UI's font files, and the code point helpers the font atlas is built with.
// Colour emoji fonts (bitmap tables) are not in the lists: stb_truetype, which both the atlas and the metrics
// read glyphs with, draws outlines only, so emoji come from a monochrome outline font.
#include "platform/ui/font_sources.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/core/log.h"

namespace veloria {

struct UiFontFile::Reader {
  stbtt_fontinfo info{};
};

bool UiFontFile::HasGlyph(uint32_t codePoint) const {
  // Glyph index 0 is the face's "missing glyph", so it counts as not having one.
  return reader && stbtt_FindGlyphIndex(&reader->info, int(codePoint)) != 0;
}

// The face stores advances in font units, and the scale is the pixel height over the face's ascent
// minus descent. With 2400 units from ascent to descent and a height of 24, the scale is 0.01, and
// an advance of 1200 units gives 12 pixels. A missing code point is not refused here but measured
// as glyph 0, so ask HasGlyph first.
float UiFontFile::Advance(uint32_t codePoint, float pixelHeight) const {
  if (!reader) return 0;
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&reader->info, int(codePoint), &advance, &bearing);
  return float(advance) * stbtt_ScaleForPixelHeight(&reader->info, pixelHeight);
}

UiGlyphBitmap RasterizeGlyph(const UiFontFile& file, uint32_t codePoint, float pixelHeight) {
  UiGlyphBitmap glyph;
  if (!file.HasGlyph(codePoint)) return glyph;
  const stbtt_fontinfo* info = &file.reader->info;
  const float scale = stbtt_ScaleForPixelHeight(info, pixelHeight);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The box is relative to the pen on the baseline with y growing downwards, which is why y0 is
  // negative for a glyph standing above the line.
  stbtt_GetCodepointBitmapBox(info, int(codePoint), scale, scale, &x0, &y0, &x1, &y1);
  glyph.advance = file.Advance(codePoint, pixelHeight);
  glyph.left = x0;
  glyph.top = y0;
  glyph.width = std::max(0, x1 - x0);
  glyph.height = std::max(0, y1 - y0);
  glyph.coverage.assign(size_t(glyph.width) * size_t(glyph.height), 0);
  // A space has a glyph but no outline: it keeps its advance and leaves the coverage empty, so
  // there is nothing to draw into.
  if (glyph.width > 0 && glyph.height > 0)
    stbtt_MakeCodepointBitmap(info, glyph.coverage.data(), glyph.width, glyph.height, glyph.width, scale, scale,
                              int(codePoint));
  return glyph;
}

// The result indexes latinFiles, UiFallbackGroup::paths and the chains, so all of them must keep
// this order. Italic without bold gives 2, the oblique face.
int UiFontStyleIndex(bool bold, bool italic) { return (bold ? 1 : 0) + (italic ? 2 : 0); }

const std::vector<UiFallbackGroup>& UiFallbackGroups() {
  static const std::vector<UiFallbackGroup> groups = [] {
    const std::string tlwg = "/usr/share/fonts/truetype/tlwg/", tlwgOt = "/usr/share/fonts/opentype/tlwg/";
    const std::string noto = "/usr/share/fonts/truetype/noto/", notoOt = "/usr/share/fonts/opentype/noto/";
    // The order of the groups is the order in which their fonts are tried for a character. Each
    // group needs at least one regular path, since the log line for a missing script names
    // paths[0].front().
    std::vector<UiFallbackGroup> g(3);
    g[0].script = "Thai";
    g[0].scale = 1.3f;  // the Thai faces leave room for stacked marks, so their letters run small beside Latin
    g[0].paths[0] = {tlwg + "Loma.ttf", tlwgOt + "Loma.otf", noto + "NotoSansThai-Regular.ttf", tlwg + "Garuda.ttf",
                     tlwgOt + "Garuda.otf"};
    g[0].paths[1] = {tlwg + "Loma-Bold.ttf", tlwgOt + "Loma-Bold.otf", noto + "NotoSansThai-Bold.ttf",
                     tlwg + "Garuda-Bold.ttf", tlwgOt + "Garuda-Bold.otf"};
    g[0].paths[2] = {tlwg + "Loma-Oblique.ttf", tlwgOt + "Loma-Oblique.otf", tlwg + "Garuda-Oblique.ttf",
                     tlwgOt + "Garuda-Oblique.otf"};
    g[0].paths[3] = {tlwg + "Loma-BoldOblique.ttf", tlwgOt + "Loma-BoldOblique.otf", tlwg + "Garuda-BoldOblique.ttf",
                     tlwgOt + "Garuda-BoldOblique.otf"};
    g[1].script = "Korean, Japanese and Chinese";
    // Only regular and bold are listed; the empty italic lists make UiFontChainFor use the regular
    // file for those styles.
    g[1].paths[0] = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                     notoOt + "NotoSansCJK-Regular.ttc", "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                     "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
                     "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"};
    g[1].paths[1] = {notoOt + "NotoSansCJK-Bold.ttc", "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"};
    g[2].script = "symbols and emoji";
    g[2].paths[0] = {"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
                     "/usr/share/fonts/truetype/ancient-scripts/Symbola.ttf", noto + "NotoSansSymbols2-Regular.ttf"};
    return g;
  }();
  return groups;
}

std::string FirstExistingPath(const std::vector<std::string>& candidates,
                              const std::function<bool(const std::string&)>& exists) {
  for (const std::string& path : candidates)
    if (exists(path)) return path;
  return {};
}

namespace {

bool FileExists(const std::string& path) {
  std::error_code ec;
  // The overload taking an error code does not throw, so a path that cannot be examined simply
  // counts as absent.
  return std::filesystem::is_regular_file(path, ec);
}

// Every file read so far, by path, so that styles sharing a file share its bytes.
const UiFontFile* ReadFontFile(const std::string& path) {
  static std::map<std::string, std::unique_ptr<UiFontFile>> files;
  auto found = files.find(path);
  if (found != files.end()) return found->second.get();
  auto file = std::make_unique<UiFontFile>();
  file->path = path;
  std::ifstream in(path, std::ios::binary);
  if (in) file->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const UiFontFile* result = nullptr;
  if (!file->bytes.empty()) {
    // Index 0 picks the first face of a collection and also works for a plain font file; a
    // negative offset means the data is not a font.
    file->faceOffset = stbtt_GetFontOffsetForIndex(file->bytes.data(), 0);
    auto reader = std::make_shared<UiFontFile::Reader>();
    // stb_truetype keeps the pointer to these bytes rather than a copy. Moving the owning pointer
    // into the map below leaves the buffer where it is, so the handle stays valid.
    if (file->faceOffset >= 0 && stbtt_InitFont(&reader->info, file->bytes.data(), file->faceOffset)) {
      file->reader = std::move(reader);
      result = file.get();
    } else {
      Log::Warning("UI font: " + path + " is not a font file stb_truetype can read", "ui");
    }
  }
  files.emplace(path, std::move(file));
  return result;
}

}  // namespace

// The Latin step has always finished before the fallback step begins, so the two never touch the
// file map together. The reference is to a static chain that lives on, and a chain first fetched
// without fallbacks gains them once some call asks for them.
const UiFontChain& UiFontChainFor(int style, bool withFallbacks) {
  static std::array<UiFontChain, 4> chains;
  static std::once_flag latinLoaded, fallbacksLoaded;
  std::call_once(latinLoaded, [] {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    const char* latinFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                 "DejaVuSans-BoldOblique.ttf"};
    const UiFontFile* regular = ReadFontFile(dejavu + latinFiles[0]);
    for (int s = 0; s < 4; ++s) {
      const UiFontFile* styled = s == 0 ? regular : ReadFontFile(dejavu + latinFiles[s]);
      // A missing style borrows the regular face, and latinStyled stays false so that a caller can
      // tell. Without the oblique file, chain 2 holds the regular face.
      chains[size_t(s)].latin = styled ? styled : regular;
      chains[size_t(s)].latinStyled = styled != nullptr;
    }
    // Without a bold italic face the bold one stands in (as the window draws it).
    if (!chains[3].latinStyled && chains[1].latinStyled) chains[3].latin = chains[1].latin;
    if (!regular) Log::Warning("UI font: no DejaVu Sans in " + dejavu + ", text is drawn with a built-in font", "ui");
  });
  // The fallbacks are read the first time a character beyond the Latin faces is asked for.
  if (withFallbacks)
    std::call_once(fallbacksLoaded, [] {
      for (const UiFallbackGroup& group : UiFallbackGroups()) {
        const UiFontFile* regularFile = nullptr;
        for (int s = 0; s < 4; ++s) {
          const UiFontFile* file = nullptr;
          const std::string path = FirstExistingPath(group.paths[s], FileExists);
          if (!path.empty()) file = ReadFontFile(path);
          // Style 0 comes first so that its file is known when a later style finds nothing of its
          // own.
          if (s == 0) regularFile = file;
          if (!file) file = regularFile;
          // A group with neither a styled nor a regular file adds no entry, so the fallback list
          // holds no null files.
          if (file) chains[size_t(s)].fallbacks.push_back({file, group.scale});
        }
        if (!regularFile)
          Log::Warning("UI font: no font for " + group.script + " (looked for " + group.paths[0].front() +
                           " and others): those characters show as question marks",
                       "ui");
      }
    });
  // A style outside 0..3 gets the nearest valid chain instead of reading past the array.
  return chains[size_t(std::clamp(style, 0, 3))];
}

// The offset must be inside the text, because the first byte is read unchecked. The lead byte
// gives the length and the top bits, and each following byte adds six more: F0 9F 98 80 starts at
// 0, then goes through 0x1F and 0x7D8 to 0x1F600.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t length = 1;
  uint32_t cp = b;
  if (b >= 0xF0 && b < 0xF8) {
    length = 4, cp = b & 0x07u;
  } else if (b >= 0xE0 && b < 0xF0) {
    length = 3, cp = b & 0x0Fu;
  } else if (b >= 0xC0 && b < 0xE0) {
    length = 2, cp = b & 0x1Fu;
  }
  // A sequence cut off by the end of the text is read as a single byte, so i moves on by one and
  // never passes the end.
  if (i + length > s.size()) length = 1, cp = b;
  for (size_t k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    // Every following byte must have the form 10xxxxxx. Otherwise only the lead byte is consumed
    // and the next call starts at the byte after it.
    if ((c & 0xC0) != 0x80) {
      length = 1, cp = b;
      break;
    }
    cp = (cp << 6) | (c & 0x3Fu);
  }
  i += length;
  return cp;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits, so 0xE000 becomes EE 80 80.
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

std::vector<uint16_t> BuildGlyphRanges(const std::vector<std::pair<uint32_t, uint32_t>>& ranges,
                                       const std::set<uint32_t>& codePoints) {
  std::vector<std::pair<uint32_t, uint32_t>> all;
  for (auto [first, last] : ranges)
    if (first <= last && first <= 0xFFFF) all.emplace_back(std::max(first, 1u), std::min(last, 0xFFFFu));
  for (uint32_t cp : codePoints)
    if (cp >= 1 && cp <= 0xFFFF) all.emplace_back(cp, cp);
  std::sort(all.begin(), all.end());
  std::vector<uint16_t> out;
  for (size_t i = 0; i < all.size();) {
    uint32_t first = all[i].first, last = all[i].second;
    // Sorted by first value, touching ranges merge as well as overlapping ones: 0x20..0x7E
    // followed by 0x7F becomes 0x20..0x7F. The sum is done in 32 bits, so 0xFFFF + 1 does not
    // wrap.
    for (++i; i < all.size() && all[i].first <= last + 1; ++i) last = std::max(last, all[i].second);
    out.push_back(uint16_t(first));
    out.push_back(uint16_t(last));
  }
  out.push_back(0);
  return out;
}

uint32_t WideCodePointMap::Assign(uint32_t wide) {
  if (const uint32_t known = Find(wide)) return known;
  if (m_next > 0xF8FF) return 0;
  m_map.emplace(wide, m_next);
  return m_next++;
}

uint32_t WideCodePointMap::Find(uint32_t wide) const {
  const auto found = m_map.find(wide);
  return found == m_map.end() ? 0 : found->second;
}

// The result views either the text or the buffer, so both must outlive it, and the text must not
// itself view the buffer, which is cleared first.
std::string_view WideCodePointMap::Replace(std::string_view text, std::string& buffer,
                                           const std::function<bool(uint32_t)>& accept) {
  // Only a four-byte sequence can encode a code point above 0xFFFF, and it starts with a byte of
  // 0xF0 or more, so other text returns without a copy.
  if (std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xF0; }))
    return text;
  buffer.clear();
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const uint32_t cp = DecodeUtf8(text, i);
    const uint32_t standIn = cp > 0xFFFF && accept(cp) ? Assign(cp) : 0;
    if (standIn)
      AppendUtf8(buffer, standIn);
    else
      buffer.append(text.substr(start, i - start));
  }
  return buffer;
}

}  // namespace veloria
