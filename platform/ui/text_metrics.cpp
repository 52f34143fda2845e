// Font-file metrics for measuring text without a window: each code point is measured in the first file of its
// style's chain that has it (DejaVu Sans in the style, then the Thai, CJK and symbol fallbacks), as the window's
// merged fonts draw it; a code point no file has is measured as the question mark the window draws for it.
// Without DejaVu Sans a fixed estimate of half the size per character stands in, so layout still works on a bare
// system.
#include "platform/ui/text_metrics.h"

#include "platform/ui/font_sources.h"

namespace veloria {

float MeasureWithFontFiles(std::string_view text, float size, bool bold, bool italic) {
  const int style = UiFontStyleIndex(bold, italic);
  const UiFontChain& chain = UiFontChainFor(style, false);
  if (!chain.latin) return float(Utf8Length(text)) * size * 0.5f;
  float width = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = DecodeUtf8(text, i);
    const UiFontFile* file = nullptr;
    float scale = 1;
    if (chain.latin->HasGlyph(cp)) file = chain.latin;
    if (!file)
      for (const UiFontFallback& fallback : UiFontChainFor(style).fallbacks)
        if (!file && fallback.file->HasGlyph(cp)) file = fallback.file, scale = fallback.scale;
    // A character no file has is drawn as a question mark.
    if (!file) file = chain.latin, cp = cp >= 0x20 ? '?' : cp;
    width += file->Advance(cp, size * scale);
  }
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
