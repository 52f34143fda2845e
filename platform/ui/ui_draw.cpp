// Drawing the laid-out widgets through Dear ImGui: one transparent full-screen window whose draw list receives
// rects, rich text laid out with the fonts' metrics, text fields with caret and selection, raw images and sprites
// as OpenGL textures, and the round touch controls. It draws only while an ImGui frame is open (a window
// backend's frame); headless it does nothing. The font atlas holds the Latin set from the start and grows, between
// frames, with the other characters drawn (Thai, Hangul, kana, ideographs, emoji), so that it stays small.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <chrono>
#include <set>

#include "platform/core/log.h"
#include "platform/ui/font_sources.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/ui_system.h"

namespace veloria {

namespace {

// The faces of the UI font; a missing face falls back to the regular one and is imitated when drawn.
struct UiFonts {
  // Null until LoadFonts has run and again after ReleaseDeviceObjects. FaceFor and the label
  // measure test this one pointer to tell whether the set is usable.
  ImFont* regular = nullptr;
  ImFont* bold = nullptr;
  ImFont* italic = nullptr;
  ImFont* boldItalic = nullptr;
  // True when the style has a font file of its own. When false, Measure and DrawText must imitate
  // the style in the same way, or measured and drawn widths drift apart.
  bool realBold = false;
  bool realItalic = false;
};
// Shared by measuring and drawing. The pointers belong to ImGui's font atlas, so this set must be
// emptied before they go stale.
UiFonts g_fonts;

// The Latin set every face holds from the start; other characters join the atlas once they are drawn.
const std::vector<std::pair<uint32_t, uint32_t>> kLatinRanges = {
    {0x0020, 0x017F}, {0x2010, 0x205E}, {0x20AC, 0x20AC}, {0x2190, 0x2199}, {0x25A0, 0x25CF}, {0x2600, 0x266F},
    {0x2713, 0x2717}};
constexpr float kAtlasPixels = 28;

// What the atlas holds beyond the Latin set, and what was drawn since it was last built, per face built (regular,
// bold, italic, bold italic): a character joins only the faces it is drawn in.
struct AtlasState {
  bool loaded = false;
  std::array<ImFont*, 4> faces{};                 // the faces of the last build (nullptr: not built)
  std::array<std::set<uint32_t>, 4> requested;    // code points asked for so far, those that no font has as well
  std::array<std::set<uint32_t>, 4> pending;      // drawn without a glyph since the last build
  std::array<std::vector<ImWchar>, 4> ranges;     // the ranges of the last build (read while building)
  WideCodePointMap wide;                          // emoji beyond 16 bits and their private-use stand-ins
};
AtlasState g_atlas;

bool AnyFontHas(uint32_t cp) {
  const UiFontChain& chain = UiFontChainFor(0);
  if (chain.latin && chain.latin->HasGlyph(cp)) return true;
  return std::any_of(chain.fallbacks.begin(), chain.fallbacks.end(),
                     [&](const UiFontFallback& f) { return f.file->HasGlyph(cp); });
}

// The text as the atlas knows it (emoji on their stand-ins); characters the face has no glyph for yet are noted
// for the next build.
std::string_view ForAtlas(std::string_view text, ImFont* font, std::string& buffer) {
  size_t face = 0;
  while (face < 3 && g_atlas.faces[face] != font) ++face;
  if (g_atlas.faces[face] != font) face = 0;
  const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  if (!g_atlas.loaded || std::all_of(text.begin(), text.end(), ascii)) return text;
  const std::string_view out = g_atlas.wide.Replace(text, buffer, AnyFontHas);
  for (size_t i = 0; i < out.size();) {
    const uint32_t cp = DecodeUtf8(out, i);
    if (cp < 0x80 || cp > 0xFFFF || g_atlas.requested[face].count(cp)) continue;
    if (!font->FindGlyphNoFallback(ImWchar(cp))) g_atlas.pending[face].insert(cp);
  }
  return out;
}

// Without a loaded set this falls back to ImGui's current font, which needs a live ImGui context.
// Once regular is set, LoadFonts has filled the other three slots as well, so no null is returned
// for them.
ImFont* FaceFor(bool bold, bool italic) {
  if (!g_fonts.regular) return ImGui::GetFont();
  if (bold && italic) return g_fonts.boldItalic;
  if (bold) return g_fonts.bold;
  if (italic) return g_fonts.italic;
  return g_fonts.regular;
}

float Measure(std::string_view text, float size, bool bold, bool italic) {
  ImFont* font = FaceFor(bold, italic);
  std::string buffer;
  text = ForAtlas(text, font, buffer);
  float w = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
  if (bold && !g_fonts.realBold) w += 1;
  return w;
}

// Builds the atlas: DejaVu Sans in each style it is installed in, each with the Thai, CJK and symbol fallbacks
// merged behind it over the face's ranges (the first file that has a glyph gives it), and the emoji the face
// draws in rects of their own.
void BuildAtlas() {
  const auto start = std::chrono::steady_clock::now();
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  g_fonts = UiFonts{};
  g_atlas.faces = {};
  const UiFontChain& regularChain = UiFontChainFor(0);
  if (!regularChain.latin) {
    g_fonts.regular = io.Fonts->AddFontDefault();
    g_fonts.bold = g_fonts.italic = g_fonts.boldItalic = g_fonts.regular;
    io.FontDefault = g_fonts.regular;
    return;
  }

  struct Emoji {
    ImFont* font;
    ImWchar standIn;
    int rect;
    UiGlyphBitmap bitmap;
  };
  std::vector<Emoji> emoji;
  auto addFace = [&](int style) -> ImFont* {
    const UiFontChain& chain = UiFontChainFor(style);
    const std::set<uint32_t>& requested = g_atlas.requested[size_t(style)];
    std::set<uint32_t> inRanges;
    for (uint32_t cp : requested)
      if (cp < 0xE000 || cp > 0xF8FF) inRanges.insert(cp);
    const std::vector<uint16_t> ranges = BuildGlyphRanges(kLatinRanges, inRanges);
    std::vector<ImWchar>& faceRanges = g_atlas.ranges[size_t(style)];
    faceRanges.assign(ranges.begin(), ranges.end());
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    config.FontDataOwnedByAtlas = false;
    auto* data = const_cast<unsigned char*>(chain.latin->bytes.data());
    ImFont* font = io.Fonts->AddFontFromMemoryTTF(data, int(chain.latin->bytes.size()), kAtlasPixels, &config,
                                                  faceRanges.data());
    g_atlas.faces[size_t(style)] = font;
    for (const UiFontFallback& fallback : chain.fallbacks) {
      ImFontConfig merge;
      merge.MergeMode = true;
      merge.OversampleH = 1;  // the large scripts keep the atlas small; their strokes need no sub-pixel steps
      merge.OversampleV = 1;
      merge.FontDataOwnedByAtlas = false;
      const std::vector<unsigned char>& bytes = fallback.file->bytes;
      io.Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data()), int(bytes.size()),
                                     kAtlasPixels * fallback.scale, &merge, faceRanges.data());
    }
    for (const auto& [wide, standIn] : g_atlas.wide.Entries()) {
      if (!requested.count(standIn)) continue;
      const UiFontFile* file = chain.latin->HasGlyph(wide) ? chain.latin : nullptr;
      float scale = 1;
      for (const UiFontFallback& fallback : chain.fallbacks)
        if (!file && fallback.file->HasGlyph(wide)) file = fallback.file, scale = fallback.scale;
      if (!file) continue;
      UiGlyphBitmap bitmap = RasterizeGlyph(*file, wide, kAtlasPixels * scale);
      const int rect = io.Fonts->AddCustomRectFontGlyph(font, ImWchar(standIn), std::max(1, bitmap.width),
                                                        std::max(1, bitmap.height), bitmap.advance,
                                                        ImVec2(float(bitmap.left), 0));
      emoji.push_back({font, ImWchar(standIn), rect, std::move(bitmap)});
    }
    return font;
  };
  g_fonts.regular = addFace(0);
  const bool realBold = UiFontChainFor(1).latinStyled, realItalic = UiFontChainFor(2).latinStyled;
  g_fonts.realBold = realBold;
  g_fonts.realItalic = realItalic;
  g_fonts.bold = realBold ? addFace(1) : g_fonts.regular;
  g_fonts.italic = realItalic ? addFace(2) : g_fonts.regular;
  g_fonts.boldItalic = UiFontChainFor(3).latinStyled && realBold && realItalic ? addFace(3) : g_fonts.bold;
  io.FontDefault = g_fonts.regular;
  if (!io.Fonts->Build()) Log::Warning("UI font atlas: the fonts could not be built", "ui");

  // The emoji's pixels go into their rects, and their glyphs hang from the line's top like the others.
  unsigned char* pixels = io.Fonts->TexPixelsAlpha8;
  for (const Emoji& e : emoji) {
    const ImFontAtlasCustomRect* rect = io.Fonts->GetCustomRectByIndex(e.rect);
    if (!rect || !pixels) continue;
    for (int y = 0; y < e.bitmap.height; ++y)
      std::copy_n(e.bitmap.coverage.data() + size_t(y) * size_t(e.bitmap.width), e.bitmap.width,
                  pixels + size_t(rect->Y + y) * size_t(io.Fonts->TexWidth) + rect->X);
    for (ImFontGlyph& glyph : e.font->Glyphs)
      if (glyph.Codepoint == e.standIn) {
        glyph.Y0 = std::round(e.font->Ascent) + float(e.bitmap.top);
        glyph.Y1 = glyph.Y0 + float(e.bitmap.height);
      }
  }
  size_t glyphs = 0;
  for (ImFont* font : io.Fonts->Fonts) glyphs += size_t(font->Glyphs.Size);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  Log::Info("UI font atlas: " + std::to_string(io.Fonts->TexWidth) + "x" + std::to_string(io.Fonts->TexHeight) +
                " pixels, " + std::to_string(glyphs) + " glyphs in " + std::to_string(io.Fonts->Fonts.Size) +
                " faces, built in " + std::to_string(int(std::lround(ms))) + " ms",
            "ui");
}

// The widget's inherited alpha multiplies the colour's own: 0.5 under a group at 0.5 gives 0.25.
ImU32 Color(const glm::vec4& c, float alpha) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, std::clamp(c.a * alpha, 0.f, 1.f)));
}

// Canvas space has y up from the bottom; ImGui has y down from the top.
struct ScreenMap {
  // Height of the canvas in pixels. At 1080, a canvas y of 100 becomes a screen y of 980. The flip
  // also swaps the vertical edges, which is why TopLeft takes max.y and BottomRight takes min.y.
  float height;
  ImVec2 Point(glm::vec2 p) const { return ImVec2(p.x, height - p.y); }
  ImVec2 TopLeft(const UiRect& r) const { return ImVec2(r.min.x, height - r.max.y); }
  ImVec2 BottomRight(const UiRect& r) const { return ImVec2(r.max.x, height - r.min.y); }
};

void DrawText(ImDrawList* dl, ImVec2 pos, std::string_view text, float size, bool bold, bool italic, ImU32 color) {
  ImFont* font = FaceFor(bold, italic);
  std::string buffer;
  text = ForAtlas(text, font, buffer);
  const int firstVertex = dl->VtxBuffer.Size;
  dl->AddText(font, size, pos, color, text.data(), text.data() + text.size());
  if (bold && !g_fonts.realBold) dl->AddText(font, size, ImVec2(pos.x + 1, pos.y), color, text.data(), text.data() + text.size());
  if (italic && !g_fonts.realItalic) {
    // Slant the glyphs about the baseline.
    const float baseline = pos.y + size * 0.8f;
    for (int i = firstVertex; i < dl->VtxBuffer.Size; ++i) dl->VtxBuffer[i].pos.x += (baseline - dl->VtxBuffer[i].pos.y) * 0.2f;
  }
}

// The first enabled outline wins and further ones are ignored; null means the widget is drawn
// without one.
const Outline* OutlineOf(const Widget& w) {
  for (const Outline* o : w.Object().GetComponents<Outline>())
    if (o->IsActiveAndEnabled()) return o;
  return nullptr;
}

// Labels are laid out in layout pixels (kept by the label until something changes) and drawn scaled to the
// screen; only the lines that meet the clip are drawn, so a long scrolled text costs what is visible.
void DrawLabel(ImDrawList* dl, const ScreenMap& map, const Label& label, const UiNode& node) {
  const std::vector<TextRun>& runs = label.Runs();
  if (runs.empty()) return;
  const float s = node.scale > 0 ? node.scale : 1;
  const TextLayout& layout = label.LayoutAt(node.layoutSize.x, Label::kLayoutBytesPerFrame);
  const ImVec2 topLeft = map.TopLeft(node.rect);
  float top = topLeft.y;
  const float spare = node.rect.Size().y - layout.height * s;
  if (label.verticalAlignment == VerticalAlign::Middle) top += spare * 0.5f;
  if (label.verticalAlignment == VerticalAlign::Bottom) top += spare;
  // The clip's top and bottom in the text's own downward pixels.
  const float clipTop = (map.TopLeft(node.clip).y - top) / s;
  const float clipBottom = (map.BottomRight(node.clip).y - top) / s;
  auto firstVisible = std::partition_point(layout.lines.begin(), layout.lines.end(),
                                           [&](const TextLine& l) { return l.y + l.height < clipTop; });
  const Outline* outline = OutlineOf(label);
  for (auto line = firstVisible; line != layout.lines.end() && line->y <= clipBottom; ++line) {
    for (size_t k = line->firstPiece; k < line->firstPiece + line->pieceCount && k < layout.pieces.size(); ++k) {
      const TextPiece& piece = layout.pieces[k];
      const TextRun& run = runs[piece.run];
      // Pieces on one line share its baseline.
      const float size = piece.size * s;
      const ImVec2 pos(topLeft.x + piece.x * s, top + (piece.y + (line->height - piece.size) * 0.8f) * s);
      if (outline) {
        const ImU32 oc = Color(outline->color, node.alpha);
        const float dx = outline->distance.x, dy = outline->distance.y;
        for (ImVec2 d : {ImVec2(dx, dy), ImVec2(-dx, dy), ImVec2(dx, -dy), ImVec2(-dx, -dy)})
          DrawText(dl, ImVec2(pos.x + d.x, pos.y + d.y), piece.text, size, run.bold, run.italic, oc);
      }
      const glm::vec4 given = run.color.value_or(label.color);
      const ImU32 color =
          Color(label.minimumLuminance > 0 ? ReadableColor(given, label.minimumLuminance) : given, node.alpha);
      DrawText(dl, pos, piece.text, size, run.bold, run.italic, color);
      if (run.underline) {
        const float y = pos.y + size * 0.95f;
        dl->AddLine(ImVec2(pos.x, y), ImVec2(pos.x + piece.width * s, y), color, std::max(1.f, size / 16));
      }
    }
  }
}

// Fills the rect and, given an outline, strokes its border instead of drawing offset copies as
// labels do.
void DrawBox(ImDrawList* dl, const ScreenMap& map, const UiRect& rect, const glm::vec4& color, float alpha,
             float rounding, const Outline* outline) {
  const ImVec2 a = map.TopLeft(rect), b = map.BottomRight(rect);
  dl->AddRectFilled(a, b, Color(color, alpha), rounding);
  // The stroke is as wide as the larger distance by magnitude, at least 1: a distance of (1, -3)
  // gives 3.
  if (outline)
    dl->AddRect(a, b, Color(outline->color, alpha), rounding, 0,
                std::max(1.f, std::max(std::abs(outline->distance.x), std::abs(outline->distance.y))));
}

// Carries the OpenGL texture name inside ImGui's opaque id. Going through intptr_t widens the
// integer to pointer size before the cast.
ImTextureID TextureId(unsigned id) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id)); }

// Round, translucent touch controls: a base with a rim and a knob for the stick, a disc with a label for a button.
void DrawTouchControl(ImDrawList* dl, const ScreenMap& map, const TouchControl& control, const UiNode& node) {
  const UiRect& r = node.rect;
  const ImVec2 centre = map.Point(r.Center());
  const float alpha = node.alpha;
  if (const auto* stick = dynamic_cast<const TouchStick*>(&control)) {
    // The same Radius the stick uses for its drag limit, so the drawn rim is where the knob's
    // centre stops.
    const float radius = stick->Radius();
    dl->AddCircleFilled(centre, radius, Color(stick->baseColor, alpha), 48);
    dl->AddCircle(centre, radius, Color(stick->ringColor, alpha), 48, 2.5f);
    // A ratio of diameters is also a ratio of radii: a base of 80 with knobSize 0.45 gives a knob
    // radius of 36. The limits keep it visible and no larger than the base, except that 4 pixels
    // is the least.
    const float knob = std::max(4.f, radius * std::clamp(stick->knobSize, 0.05f, 1.f));
    const glm::vec2 offset = stick->KnobOffset();
    // The offset has y up, so it is subtracted on screen.
    const ImVec2 at(centre.x + offset.x, centre.y - offset.y);
    glm::vec4 fill = stick->knobColor;
    // A held knob is more opaque, from 0.72 to 0.9 with the default colour, capped at 1.
    if (stick->IsHeld()) fill.a = std::min(1.f, fill.a * 1.25f);
    dl->AddCircleFilled(at, knob, Color(fill, alpha), 36);
    dl->AddCircle(at, knob, Color(stick->ringColor, alpha), 36, 2);
  } else if (const auto* button = dynamic_cast<const TouchButton*>(&control)) {
    const float radius = std::max(1.f, std::min(r.Size().x, r.Size().y) * 0.5f);
    dl->AddCircleFilled(centre, radius, Color(button->IsHeld() ? button->pressedColor : button->color, alpha), 40);
    dl->AddCircle(centre, radius, Color(button->ringColor, alpha), 40, 2.5f);
    if (!button->text.empty()) {
      // Measured as bold because it is drawn as bold below; the two flags must agree for the text
      // to stay centred.
      const float width = Measure(button->text, button->fontSize, true, false);
      DrawText(dl, ImVec2(centre.x - width * 0.5f, centre.y - button->fontSize * 0.55f), button->text,
               button->fontSize, true, false, Color(button->textColor, alpha));
    }
  } else if (const auto* area = dynamic_cast<const TouchLookArea*>(&control)) {
    if (area->color.a > 0) DrawBox(dl, map, r, area->color, alpha, 0, nullptr);
  }
}

}  // namespace

void UiSystem::LoadFonts() {
  g_atlas = AtlasState{};
  // Without DejaVu Sans the built-in font draws Latin only, and the atlas does not grow.
  g_atlas.loaded = UiFontChainFor(0).latin != nullptr;
  BuildAtlas();
  if (!g_atlas.loaded) return;
  // Labels measure with the drawing fonts once the atlas is built, until then with the same font files.
  SetUiTextMeasure([](std::string_view text, float size, bool bold, bool italic) {
    if (!g_fonts.regular || !g_fonts.regular->IsLoaded()) return MeasureWithFontFiles(text, size, bold, italic);
    return Measure(text, size, bold, italic);
  });
}

void UiSystem::DrawOverlayText(glm::vec2 topLeft, std::string_view text, float size, const glm::vec4& color) {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context || !context->WithinFrameScope) return;
  DrawText(ImGui::GetForegroundDrawList(), ImVec2(topLeft.x, topLeft.y), text, size, false, false, Color(color, 1));
}

bool UiSystem::UpdateFontAtlas() {
  if (!g_atlas.loaded) return false;
  bool grew = false;
  for (size_t face = 0; face < 4; ++face) {
    grew = grew || !g_atlas.pending[face].empty();
    g_atlas.requested[face].insert(g_atlas.pending[face].begin(), g_atlas.pending[face].end());
    g_atlas.pending[face].clear();
  }
  if (!grew) return false;
  BuildAtlas();
  return true;
}

// Returns the OpenGL name for the sprite's texture, uploading it first when the cached copy is out
// of date. A result of 0 means there is nothing to bind, and Draw then paints a plain box.
unsigned UiSystem::SpriteTexture(const Sprite& sprite) {
  const std::shared_ptr<Texture>& texture = sprite.texture;
  if (!texture || !m_device) return 0;
  // Looking up a new key creates an empty entry with id 0, which the test below takes as needing
  // an upload.
  DeviceState::SpriteTexture& tex = m_device->spriteTextures[texture.get()];
  // The key is a bare address, which a new texture may reuse after the old one is freed. The weak
  // owner shows whether the entry still belongs to this texture.
  const bool stale = tex.owner.lock() != texture;
  if (tex.id == 0 || stale || tex.applyCount != texture->ApplyCount() || tex.filter != texture->filterMode) {
    // A name is generated once per entry; later uploads replace the contents under the same name.
    if (tex.id == 0) glGenTextures(1, &tex.id);
    glBindTexture(GL_TEXTURE_2D, tex.id);
    const bool point = texture->filterMode == FilterMode::Point;
    // Point filtering does not use mipmaps, so none are generated for it even if the texture asks
    // for them.
    const bool mipmaps = texture->HasMipmaps() && !point;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    point ? GL_NEAREST : mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of four floats per pixel are multiples of 16 bytes, so 4 fits. It is set here because
    // the raw image upload changes this global state to 1.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA, GL_FLOAT,
                 texture->GraphicsPixels().data());
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    // The three values compared above are recorded after the upload, so the next frame with no
    // change skips it.
    tex.owner = texture;
    tex.applyCount = texture->ApplyCount();
    tex.filter = texture->filterMode;
  }
  // Marks the entry for this frame, cached or new; without the mark, the sweep at the end of Draw
  // would delete it.
  tex.used = true;
  return tex.id;
}

void UiSystem::ReleaseDeviceObjects() {
  if (!m_device) return;
  for (auto& [slot, texture] : m_device->textures) glDeleteTextures(1, &texture.id);
  for (auto& [key, texture] : m_device->spriteTextures) glDeleteTextures(1, &texture.id);
  m_device.reset();
  g_fonts = UiFonts{};
  g_atlas = AtlasState{};
  SetUiTextMeasure({});
}

void UiSystem::Draw() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context || !context->WithinFrameScope) return;
  if (!m_device) m_device = std::make_unique<DeviceState>();
  for (auto& [slot, texture] : m_device->textures) texture.used = false;
  for (auto& [key, texture] : m_device->spriteTextures) texture.used = false;

  const ScreenMap map{m_screenSize.y};
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(m_screenSize.x, m_screenSize.y));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                 ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                 ImGuiWindowFlags_NoNav;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  // Without padding the window's clip rect is the whole screen (Dear ImGui keeps half the padding clear at the
  // left and right edges, which cut a strip off full-screen overlays).
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("##veloria-ui", nullptr, flags);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const double now = ImGui::GetTime();

  for (const UiNode& node : m_nodes) {
    Widget* widget = node.widget.Get();
    if (!widget || !widget->IsActiveAndEnabled() || node.alpha <= 0 || node.clip.Empty()) continue;
    dl->PushClipRect(map.TopLeft(node.clip), map.BottomRight(node.clip), true);
    const UiRect& r = node.rect;
    if (auto* image = dynamic_cast<Image*>(widget)) {
      const Image::Quad quad = image->QuadIn(r);
      const unsigned texture = image->sprite ? SpriteTexture(*image->sprite) : 0;
      if (quad.rect.Empty()) {
      } else if (texture) {
        // Texture rows run bottom-up, so the quad's top edge takes the upper v.
        dl->AddImageRounded(TextureId(texture), map.TopLeft(quad.rect), map.BottomRight(quad.rect),
                            ImVec2(quad.uv.x, quad.uv.w), ImVec2(quad.uv.z, quad.uv.y), Color(image->color, node.alpha),
                            image->cornerRadius * node.scale);
      } else {
        DrawBox(dl, map, quad.rect, image->color, node.alpha, image->cornerRadius * node.scale, OutlineOf(*image));
      }
    } else if (auto* control = dynamic_cast<TouchControl*>(widget)) {
      DrawTouchControl(dl, map, *control, node);
    } else if (auto* button = dynamic_cast<Button*>(widget)) {
      const glm::vec4 color = node.interactable ? button->StateColor() : button->disabledColor;
      DrawBox(dl, map, r, color, node.alpha, button->cornerRadius * node.scale, OutlineOf(*button));
    } else if (auto* label = dynamic_cast<Label*>(widget)) {
      DrawLabel(dl, map, *label, node);
    } else if (auto* raw = dynamic_cast<RawImage*>(widget)) {
      if (raw->PixelWidth() > 0) {
        auto& tex = m_device->textures[raw->SlotIndex()];
        if (tex.id == 0 || tex.generation != raw->SlotGeneration() || tex.version != raw->PixelVersion()) {
          if (tex.id == 0) glGenTextures(1, &tex.id);
          glBindTexture(GL_TEXTURE_2D, tex.id);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
          glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
          glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, raw->PixelWidth(), raw->PixelHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       raw->Pixels().data());
          tex.generation = raw->SlotGeneration();
          tex.version = raw->PixelVersion();
        }
        tex.used = true;
        const glm::vec4 uv = raw->uvRect;
        dl->AddImage(TextureId(tex.id), map.TopLeft(r),
                     map.BottomRight(r), ImVec2(uv.x, uv.y), ImVec2(uv.x + uv.z, uv.y + uv.w),
                     Color(raw->color, node.alpha));
      } else {
        DrawBox(dl, map, r, raw->color, node.alpha, 0, nullptr);
      }
    } else if (auto* field = dynamic_cast<TextInput*>(widget)) {
      const ImVec2 a = map.TopLeft(r), b = map.BottomRight(r);
      const bool focused = field->IsFocused();
      const float fieldScale = node.scale > 0 ? node.scale : 1;
      dl->AddRectFilled(a, b, Color(field->backgroundColor, node.alpha), 4 * fieldScale);
      dl->AddRect(a, b, Color(focused ? glm::vec4(0.25f, 0.55f, 0.95f, 1) : glm::vec4(0.6f, 0.6f, 0.65f, 1), node.alpha),
                  4 * fieldScale, 0, (focused ? 2.f : 1.f) * std::max(1.f, fieldScale));
      const float pad = 8 * fieldScale, size = field->fontSize * fieldScale;
      const std::string shown = field->DisplayedText();
      const float y = a.y + (r.Size().y - size) * 0.5f;
      dl->PushClipRect(ImVec2(a.x + 2, a.y), ImVec2(b.x - 2, b.y), true);
      if (shown.empty() && !field->placeholder.empty()) {
        DrawText(dl, ImVec2(a.x + pad, y), field->placeholder, size, false, true, Color(field->placeholderColor, node.alpha));
      }
      // Caret and selection, measured on the shown text; the text slides left to keep the caret in view.
      auto prefixWidth = [&](int chars) {
        return Measure(std::string_view(shown).substr(0, Utf8Offset(shown, size_t(std::max(0, chars)))), size, false, false);
      };
      if (m_caretClickInput.Get() == field) {
        const float x = m_caretClickX - (a.x + pad);
        int best = 0;
        float bestDistance = FLT_MAX;
        for (int i = 0; i <= field->Length(); ++i) {
          const float d = std::abs(prefixWidth(i) - x);
          if (d < bestDistance) bestDistance = d, best = i;
        }
        field->MoveCaretTo(best, false);
        m_caretClickInput.Reset();
      }
      const float caretX = prefixWidth(field->caretPosition);
      const float room = r.Size().x - 2 * pad;
      const float slide = std::max(0.f, caretX - room);
      const float x0 = a.x + pad - slide;
      if (focused && field->selectionAnchor != field->caretPosition) {
        const float s0 = prefixWidth(std::min(field->selectionAnchor, field->caretPosition));
        const float s1 = prefixWidth(std::max(field->selectionAnchor, field->caretPosition));
        dl->AddRectFilled(ImVec2(x0 + s0, y), ImVec2(x0 + s1, y + size), Color(glm::vec4(0.55f, 0.7f, 1, 0.6f), node.alpha));
      }
      if (!shown.empty()) DrawText(dl, ImVec2(x0, y), shown, size, false, false, Color(field->textColor, node.alpha));
      if (focused && std::fmod(now, 1.0) < 0.6)
        dl->AddLine(ImVec2(x0 + caretX, y), ImVec2(x0 + caretX, y + size), Color(field->textColor, node.alpha), 1.5f);
      dl->PopClipRect();
    }
    dl->PopClipRect();
  }

  ImGui::End();
  ImGui::PopStyleVar(2);

  for (auto it = m_device->textures.begin(); it != m_device->textures.end();) {
    if (!it->second.used) {
      glDeleteTextures(1, &it->second.id);
      it = m_device->textures.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = m_device->spriteTextures.begin(); it != m_device->spriteTextures.end();) {
    if (!it->second.used) {
      glDeleteTextures(1, &it->second.id);
      it = m_device->spriteTextures.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace veloria
