// The one way labels measure text, so that a label's preferred size matches what is drawn: in a window, the
// fonts Dear ImGui draws with; otherwise (headless, or before the fonts are loaded) the advance widths of the
// same font files, read with stb_truetype at the size asked for.
#pragma once

#include <cstdint>

#include "platform/ui/rich_text.h"

namespace veloria {

/// Width in pixels of a piece of text at a size and style, by the current fonts.
float MeasureUiText(std::string_view text, float size, bool bold, bool italic);
/// Width by the font files' metrics, whatever the window has loaded.
float MeasureWithFontFiles(std::string_view text, float size, bool bold, bool italic);
/// Makes the drawing fonts the measure (a window backend once they are loaded); an empty measure restores the
/// font-file metrics.
void SetUiTextMeasure(TextMeasure measure);
/// Rises every time the measure is replaced, so that kept layouts know to lay out again.
uint64_t UiTextMeasureGeneration();

}  // namespace veloria
