// Font-file metrics for measuring text without a window: each code point is measured in the first file of its
// style's chain that has it (DejaVu Sans in the style, then the Thai, CJK and symbol fallbacks), as the window's
// merged fonts draw it; a code point no file has is measured as the question mark the window draws for it.
// Without DejaVu Sans a fixed estimate of half the size per character stands in, so layout still works on a bare
// system.
#include "platform/ui/text_metrics.h"

#include <cmath>
#include <limits>
#include <vector>

#include "platform/ui/font_sources.h"

namespace veloria {

namespace {

// Width per pixel of size of every code point of the Basic Multilingual Plane measured so far, per style: a glyph's
// advance is linear in the size, and finding the file and glyph of a code point costs far more than the sum, so a
// long text is measured once per character kind rather than once per character. Kept for the fonts it was
// measured with.
struct AdvanceCache {
  const UiFontFile* latin = nullptr;
  std::vector<float> perPixel;  // NaN: not measured yet
};

// The file that draws `cp` in a style's chain and the width of its glyph at a size of one pixel.
float AdvancePerPixel(uint32_t cp, int style, const UiFontChain& chain) {
  const UiFontFile* file = nullptr;
  float scale = 1;
  if (chain.latin->HasGlyph(cp)) file = chain.latin;
  if (!file)
    for (const UiFontFallback& fallback : UiFontChainFor(style).fallbacks)
      if (!file && fallback.file->HasGlyph(cp)) file = fallback.file, scale = fallback.scale;
  // A character no file has is drawn as a question mark.
  if (!file) file = chain.latin, cp = cp >= 0x20 ? '?' : cp;
  // Measured at a large size and scaled down, so rounding inside the font's own scaling does not show.
  return file->Advance(cp, 1024 * scale) / 1024;
}

}  // namespace

float MeasureWithFontFiles(std::string_view text, float size, bool bold, bool italic) {
  const int style = UiFontStyleIndex(bold, italic);
  const UiFontChain& chain = UiFontChainFor(style, false);
  if (!chain.latin) return float(Utf8Length(text)) * size * 0.5f;
  thread_local AdvanceCache caches[4];
  AdvanceCache& cache = caches[style & 3];
  if (cache.latin != chain.latin) {
    cache.latin = chain.latin;
    cache.perPixel.assign(0x10000, std::numeric_limits<float>::quiet_NaN());
  }
  float perPixel = 0;
  for (size_t i = 0; i < text.size();) {
    const uint32_t cp = DecodeUtf8(text, i);
    if (cp < 0x10000) {
      float& known = cache.perPixel[cp];
      if (std::isnan(known)) known = AdvancePerPixel(cp, style, chain);
      perPixel += known;
    } else {
      perPixel += AdvancePerPixel(cp, style, chain);
    }
  }
  float width = perPixel * size;
  // The window imitates a missing bold face by drawing twice, a pixel apart.
  if (bold && !UiFontChainFor(UiFontStyleIndex(true, false), false).latinStyled) width += 1;
  return width;
}

namespace {

TextMeasure& Override() {
  static TextMeasure measure;
  return measure;
}

}  // namespace

float MeasureUiText(std::string_view text, float size, bool bold, bool italic) {
  if (const TextMeasure& m = Override()) return m(text, size, bold, italic);
  return MeasureWithFontFiles(text, size, bold, italic);
}

namespace {
uint64_t g_measureGeneration = 0;
}  // namespace

void SetUiTextMeasure(TextMeasure measure) {
  Override() = std::move(measure);
  ++g_measureGeneration;
}

uint64_t UiTextMeasureGeneration() { return g_measureGeneration; }

}  // namespace veloria
