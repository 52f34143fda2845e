// Font-file metrics for measuring text without a window: DejaVu Sans (regular, bold, oblique and bold oblique,
// as the window loads them) read once, advance widths summed per code point. Without the font files a fixed
// estimate of half the size per character stands in, so layout still works on a bare system.
#include "platform/ui/text_metrics.h"

#include <stb_truetype.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "platform/core/log.h"

namespace veloria {

namespace {

struct FontFile {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  bool ok = false;
  float unitsToPixels = 0;  // scale for a size of one pixel
};

// Regular, bold, italic, bold italic.
std::array<FontFile, 4>& Faces() {
  static std::array<FontFile, 4> faces;
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    const char* files[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                            "DejaVuSans-BoldOblique.ttf"};
    const std::filesystem::path dir = "/usr/share/fonts/truetype/dejavu";
    for (size_t i = 0; i < 4; ++i) {
      FontFile& f = faces[i];
      std::ifstream in(dir / files[i], std::ios::binary);
      if (!in) continue;
      f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (f.bytes.empty() || !stbtt_InitFont(&f.info, f.bytes.data(), stbtt_GetFontOffsetForIndex(f.bytes.data(), 0)))
        continue;
      f.unitsToPixels = stbtt_ScaleForPixelHeight(&f.info, 1);
      f.ok = true;
    }
    if (!faces[0].ok) Log::Warning("UI text metrics: no DejaVu Sans font, text sizes are estimated", "ui");
  });
  return faces;
}

// Decodes one UTF-8 code point at offset i; a stray byte reads as itself.
unsigned NextCodePoint(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  const size_t next = Utf8Next(s, i);
  unsigned cp = b;
  if (next - i == 2) cp = (b & 0x1Fu) << 6;
  if (next - i == 3) cp = (b & 0x0Fu) << 12;
  if (next - i == 4) cp = (b & 0x07u) << 18;
  for (size_t k = i + 1; k < next; ++k) cp |= (static_cast<unsigned char>(s[k]) & 0x3Fu) << (6 * (next - k - 1));
  i = next;
  return cp;
}

}  // namespace

float MeasureWithFontFiles(std::string_view text, float size, bool bold, bool italic) {
  const auto& faces = Faces();
  const FontFile* face = &faces[(bold ? 1 : 0) + (italic ? 2 : 0)];
  if (!face->ok) face = &faces[0];
  if (!face->ok) return float(Utf8Length(text)) * size * 0.5f;
  float width = 0;
  for (size_t i = 0; i < text.size();) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&face->info, int(NextCodePoint(text, i)), &advance, &bearing);
    width += float(advance) * face->unitsToPixels * size;
  }
  // The window imitates a missing bold face by drawing twice, a pixel apart.
  if (bold && face == &faces[0]) width += 1;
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
