// Widget behaviour (clicks, editing, scrolling, reachability) and the registration of every widget type.
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/ui/ui_layout.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/ui_system.h"

namespace veloria {

namespace {

// Falls back to "widget" when the component has no type information, so the messages built from it
// can be formed either way.
std::string TypeNameOf(const Component& c) {
  const TypeInfo* type = c.Type();
  return type ? type->name : "widget";
}

// Checks that a widget can be used; fills *why with the reason when it cannot (and why is not null).
bool CheckReach(const Component& c, std::string* why) {
  // The tests run from broad to narrow: inactive objects, the disabled component, zero scale, then
  // alpha groups. The first failure ends the check, so a caller gets one reason even when several
  // apply. On success *why is left untouched.
  const SceneObject& self = c.Object();
  // Returns false so that each test can report and leave in one statement; Button and TextInput
  // pass a null why because they need just the answer.
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  // Names the widget's own object, and the ancestor at fault when there is one. With a button
  // object "Ok" under an inactive "Panel" the message reads "Ok is inside Panel, which is
  // inactive".
  auto where = [&](const SceneObject& o) {
    return &o == &self ? self.name : self.name + " is inside " + o.name + ", which";
  };
  // ActiveInHierarchy gives the verdict; the walk only finds the nearest object that is switched
  // off, to name it in the message.
  if (!self.ActiveInHierarchy()) {
    for (const SceneObject* o = &self; o; o = o->Parent())
      if (!o->ActiveSelf()) return fail(where(*o) + " is inactive");
    // Reached when the walk met no object that is itself switched off; the check must still fail,
    // with a general reason.
    return fail(self.name + " is inactive");
  }
  if (!c.IsEnabled()) return fail("the " + TypeNameOf(c) + " on " + self.name + " is disabled");
  // A zero in either x or y leaves the widget no area to hit, and an ancestor's scale passes down,
  // so the whole chain is tested. The z scale does not matter to a flat rect.
  for (const SceneObject* o = &self; o; o = o->Parent()) {
    const glm::vec3& s = o->transform().localScale;
    if (s.x == 0 || s.y == 0) return fail(where(*o) + " is scaled to zero");
  }
  for (const SceneObject* o = &self; o; o = o->Parent()) {
    for (const AlphaGroup* g : o->GetComponents<AlphaGroup>()) {
      // A disabled group has no effect and is skipped. The group's alpha is not tested here: a
      // faded group stops clicks through its two flags, not through its transparency.
      if (!g->IsEnabled()) continue;
      if (!g->blocksPointer) return fail("the alpha group on " + o->name + " lets the pointer through");
      if (!g->interactable) return fail("the alpha group on " + o->name + " is not interactable");
    }
  }
  return true;
}

}  // namespace

// An empty result means that the widget can be used, because CheckReach writes a reason only on
// failure.
std::string WhyUnreachable(const Component& widget) {
  std::string why;
  CheckReach(widget, &why);
  return why;
}

// ---------------------------------------------------------------------------------------------------------------
// Widget, Label, Button, RawImage
// ---------------------------------------------------------------------------------------------------------------

UiRect Widget::Rect() const {
  // The nearest placement wins, starting with the widget's own object, so a widget without one
  // takes the rect of its closest placed ancestor.
  for (const SceneObject* o = &Object(); o; o = o->Parent())
    if (const RectPlacement* p = o->GetComponent<RectPlacement>()) return p->Rect();
  // With no placement anywhere above, the widget counts as covering the whole screen.
  return UiLayout::ScreenFrame(UiLayout::ScreenSizeOf(GetWorld())).layoutRect;
}

// Reads the state left by the last UI frame; a world without a UI system answers false.
bool Widget::IsPointerOver() const {
  const UiSystem* ui = GetWorld().Services().ui;
  return ui && ui->IsPointerOver(Object());
}

float Widget::InheritedAlpha() const {
  // Multiplies the alpha of each enabled group from the widget up to the root, so two nested
  // groups at 0.5 give 0.25. Clamping each factor keeps a group set above 1 from cancelling the
  // fade of another. The alpha of the widget's own colour is not included.
  float alpha = 1;
  for (const SceneObject* o = &Object(); o; o = o->Parent())
    for (const AlphaGroup* g : o->GetComponents<AlphaGroup>())
      if (g->IsEnabled()) alpha *= std::clamp(g->alpha, 0.f, 1.f);
  return alpha;
}

const std::vector<TextRun>& Label::Runs() const {
  // Parsing is repeated only when the text differs from the one last parsed, which lets callers
  // assign the public text field directly. m_parsed forces the first parse, when comparing the
  // texts alone could report a match. The version tells LayoutAt that the runs changed; the
  // returned reference shows new content after the next parse.
  if (!m_parsed || m_parsedText != text) {
    m_runs = ParseRichText(text);
    m_parsedText = text;
    m_parsed = true;
    ++m_runsVersion;
  }
  return m_runs;
}

std::string Label::PlainText() const {
  // Joins the text of the parsed runs, so what ParseRichText took as markup is not in the result.
  std::string out;
  for (const TextRun& r : Runs()) out += r.text;
  return out;
}

glm::vec2 Label::PreferredSize(float maxWidth) const {
  // Wrapping needs both the label's own flag and a positive width; otherwise the text is measured
  // with width 0 and no wrapping. This lays the text out anew on each call and leaves the layout
  // kept by LayoutAt alone.
  const bool wraps = wrap && maxWidth > 0;
  const TextLayout layout =
      LayoutRichText(Runs(), fontSize, alignment, wraps ? maxWidth : 0, wraps, MeasureUiText);
  return {layout.width, layout.height};
}

const TextLayout& Label::LayoutAt(float width, size_t budgetBytes) const {
  // Runs must be called before the comparison below, because it is what raises m_runsVersion after
  // a text change.
  const std::vector<TextRun>& runs = Runs();
  const uint64_t generation = UiTextMeasureGeneration();
  // The layouter is kept while all its inputs stay the same, including the generation of the text
  // measurements. The width has a tolerance of 0.01: a layout built at 200 is reused at 200.005.
  // As m_layoutWidth then stays 200, small steps cannot add up unnoticed. A new input that affects
  // the layout must be added both to this test and to the values stored below.
  if (!m_layouter || m_layoutRunsVersion != m_runsVersion || m_layoutMeasureGeneration != generation ||
      std::abs(m_layoutWidth - width) > 0.01f || m_layoutFontSize != fontSize || m_layoutAlignment != alignment ||
      m_layoutWrap != wrap) {
    m_layouter = std::make_unique<TextLayouter>(runs, fontSize, alignment, width, wrap, MeasureUiText);
    m_layoutRunsVersion = m_runsVersion;
    m_layoutMeasureGeneration = generation;
    m_layoutWidth = width;
    m_layoutFontSize = fontSize;
    m_layoutAlignment = alignment;
    m_layoutWrap = wrap;
  }
  // Runs on a reused layouter too, so a long text can be laid out over several calls, each with
  // its own budget. The returned reference belongs to the layouter and ends when a changed input
  // replaces it.
  m_layouter->Advance(budgetBytes);
  return m_layouter->Layout();
}

glm::vec4 ReadableColor(glm::vec4 color, float minimum) {
  // Clamped so that the luminance stays within 0 to 1; a colour that is already bright enough is
  // returned as it came, unclamped.
  const glm::vec3 rgb = glm::clamp(glm::vec3(color), glm::vec3(0), glm::vec3(1));
  const float luminance = 0.2126f * rgb.r + 0.7152f * rgb.g + 0.0722f * rgb.b;
  // The second test also keeps the division below from having a zero divisor when the colour is
  // white.
  if (luminance >= minimum || luminance >= 1) return color;
  // Mixing toward white by t raises the luminance to L + (1 - L) t.
  const float t = std::clamp((std::min(minimum, 1.f) - luminance) / (1 - luminance), 0.f, 1.f);
  // With luminance 0.2 and a minimum of 0.6, t is 0.4 / 0.8 = 0.5, so each channel moves halfway
  // to white and the luminance becomes 0.2 + 0.8 * 0.5 = 0.6. The alpha is kept.
  return glm::vec4(rgb + (glm::vec3(1) - rgb) * t, color.a);
}

Label* FitToText::MeasuredLabel() const {
  // An assigned label that still exists wins; otherwise the label is looked up on each call, so a
  // child added later is found.
  if (Label* l = label.Get()) return l;
  return Object().GetComponentInChildren<Label>();
}

glm::vec2 FitToText::FittedSize() const {
  const Label* l = MeasuredLabel();
  // The padding is taken off before the text is measured and added back after: maxWidth 300 with
  // padding.x 20 leaves 280 for the text. The floor of 1 matters because PreferredSize reads a
  // width of 0 as "do not wrap", which is what a maxWidth of 0 asks for here.
  const float room = maxWidth > 0 ? std::max(1.f, maxWidth - padding.x) : 0;
  // Without a label the size is the padding alone.
  return (l ? l->PreferredSize(room) : glm::vec2(0)) + padding;
}

bool Button::IsInteractable() const { return interactable && CheckReach(*this, nullptr); }

bool Button::Click() {
  // Clicks made from code pass the same checks as IsInteractable reports. True means that the
  // click was delivered, even if no listener was there to hear it.
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

glm::vec4 Button::StateColor() const {
  // Only the button's own flag selects the disabled colour; a button blocked by an alpha group
  // keeps its other colours. A press whose pointer has moved off the button shows hoverColor,
  // since releasing there makes no click.
  if (!interactable) return disabledColor;
  if (m_pressed && m_hovered) return pressedColor;
  if (m_hovered || m_pressed) return hoverColor;
  return normalColor;
}

Image::Quad Image::QuadIn(const UiRect& rect) const {
  // The UV rect holds the left and top edge in x and y and the opposite edge in z and w; without a
  // sprite it spans the whole 0 to 1 range.
  Quad q{rect, sprite ? sprite->UvRect() : glm::vec4(0, 0, 1, 1)};
  if (sprite && preserveAspect) {
    const glm::vec2 size = rect.Size();
    if (size.x > 0 && size.y > 0) {
      const float aspect = sprite->Aspect();
      // Fits the largest rect of the sprite's aspect inside the given one and centres it. A
      // 200x100 rect with aspect 1 is too wide (2 > 1), so the result is 100x100 with 50 free on
      // each side.
      const glm::vec2 fitted = size.x / size.y > aspect ? glm::vec2(size.y * aspect, size.y)
                                                        : glm::vec2(size.x, size.x / aspect);
      q.rect.min = rect.Center() - fitted * 0.5f;
      q.rect.max = q.rect.min + fitted;
    }
  }
  // Fill cuts the right side off the fitted rect and takes the same share off the UVs, so the
  // picture is cropped, not squeezed. At 0.25 a quad from x 50 to 150 ends at 75, and UVs from 0
  // to 1 end at 0.25.
  const float fill = std::clamp(fillAmount, 0.f, 1.f);
  q.rect.max.x = q.rect.min.x + q.rect.Size().x * fill;
  q.uv.z = q.uv.x + (q.uv.z - q.uv.x) * fill;
  return q;
}

bool RawImage::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
  // The size tests come first so that no negative number reaches the size_t casts, and the product
  // is formed in size_t. A 2x2 picture needs exactly 16 bytes. A refused call keeps the previous
  // picture.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
      rgba.size() != size_t(width) * size_t(height) * 4) {
    Log::Error("RawImage::SetPixels: " + std::to_string(rgba.size()) + " bytes do not make a " +
                   std::to_string(width) + "x" + std::to_string(height) + " RGBA picture",
               "ui");
    return false;
  }
  m_width = width;
  m_height = height;
  m_pixels = std::move(rgba);
  // Marks the pixels as new, even when the size is unchanged; DeviceState keeps a version with
  // each uploaded texture.
  ++m_version;
  return true;
}

// ---------------------------------------------------------------------------------------------------------------
// TextInput
// ---------------------------------------------------------------------------------------------------------------

int TextInput::Length() const { return int(Utf8Length(text)); }

bool TextInput::IsInteractable() const { return interactable && CheckReach(*this, nullptr); }

void TextInput::Clamp() {
  // Positions count UTF-8 characters, not bytes. The caret, the anchor and the text can all be set
  // from outside, so the editing methods call this before they use the positions.
  const int n = Length();
  caretPosition = std::clamp(caretPosition, 0, n);
  selectionAnchor = std::clamp(selectionAnchor, 0, n);
}

void TextInput::EraseSelection() {
  if (selectionAnchor == caretPosition) return;
  const int a = std::min(selectionAnchor, caretPosition), b = std::max(selectionAnchor, caretPosition);
  // Converts character positions to byte offsets, so a multi-byte character goes as a whole. In
  // "añb" with character 1 to 2 selected, bytes 1 to 3 are erased and the caret lands at 1.
  const size_t from = Utf8Offset(text, size_t(a)), to = Utf8Offset(text, size_t(b));
  text.erase(from, to - from);
  caretPosition = selectionAnchor = a;
}

void TextInput::Changed(const std::string& before) {
  // Compares contents, so an edit that replaces a selection with the same text stays silent.
  if (text != before) onValueChanged.Invoke(text);
}

void TextInput::Activate() {
  if (m_focused || !interactable || !IsActiveAndEnabled()) return;
  // Focus is taken before this field is marked focused, so the previous field's edit ends first.
  if (UiSystem* ui = GetWorld().Services().ui) ui->TakeFocus(*this);
  m_focused = true;
  caretPosition = selectionAnchor = Length();
}

void TextInput::Deactivate() {
  if (!m_focused) return;
  // Cleared before anything else is called, so a nested Deactivate, from ReleaseFocus or from a
  // listener, returns at once and the edit ends only once.
  m_focused = false;
  if (UiSystem* ui = GetWorld().Services().ui) ui->ReleaseFocus(*this);
  // Copied so that listeners get the text as it was when the edit ended, even if one of them
  // changes the field.
  const std::string value = text;
  onEndEdit.Invoke(value);
}

// A field that is disabled while focused still ends its edit and reports it.
void TextInput::OnDisable() { Deactivate(); }

void TextInput::SetText(std::string value) {
  // Does not raise onValueChanged, so a listener of that event can correct the text here without
  // calling itself again.
  text = std::move(value);
  caretPosition = selectionAnchor = Length();
}

void TextInput::InsertText(const std::string& typed) {
  Clamp();
  const std::string before = text;
  std::string clean;
  for (char c : typed) {
    const auto u = static_cast<unsigned char>(c);
    // Drops control characters, including tabs and line breaks, so pasted lines are joined into
    // one. The bytes of multi-byte UTF-8 characters are all 0x80 or above and pass.
    if (u >= 0x20 && u != 0x7F) clean += c;
  }
  // Must come before the room is computed, so that the replaced characters free their places. With
  // limit 5, "hello" with "ell" selected and "abcd" typed, "ho" leaves room for 3, and the result
  // is "habco" with the caret at 4.
  EraseSelection();
  if (characterLimit > 0) {
    const int room = std::max(0, characterLimit - Length());
    // Cuts at a character boundary, so the limit never leaves half a UTF-8 character. A
    // characterLimit of 0 or less means no limit.
    clean.resize(Utf8Offset(clean, size_t(room)));
  }
  text.insert(Utf8Offset(text, size_t(caretPosition)), clean);
  caretPosition += int(Utf8Length(clean));
  selectionAnchor = caretPosition;
  Changed(before);
}

void TextInput::Backspace() {
  Clamp();
  const std::string before = text;
  if (selectionAnchor != caretPosition) {
    EraseSelection();
  } else if (caretPosition > 0) {
    const size_t from = Utf8Offset(text, size_t(caretPosition - 1)), to = Utf8Offset(text, size_t(caretPosition));
    text.erase(from, to - from);
    // The anchor follows the caret, or the next edit would see a selection.
    selectionAnchor = --caretPosition;
  }
  Changed(before);
}

void TextInput::DeleteForward() {
  Clamp();
  const std::string before = text;
  if (selectionAnchor != caretPosition) {
    EraseSelection();
  } else if (caretPosition < Length()) {
    // The caret stays where it is because the erased character lies after it.
    const size_t from = Utf8Offset(text, size_t(caretPosition)), to = Utf8Offset(text, size_t(caretPosition + 1));
    text.erase(from, to - from);
  }
  Changed(before);
}

void TextInput::MoveCaret(int delta, bool extend) {
  Clamp();
  if (!extend && selectionAnchor != caretPosition) {
    // A plain arrow with a selection collapses it towards the arrow.
    caretPosition = delta < 0 ? std::min(caretPosition, selectionAnchor) : std::max(caretPosition, selectionAnchor);
    // The move ends here whatever the size of delta: with 2 to 5 selected, left goes to 2 and
    // right to 5.
    selectionAnchor = caretPosition;
    return;
  }
  // In 64 bits, so that a count of any size saturates at the ends of the text instead of overflowing.
  caretPosition = int(std::clamp<long long>(static_cast<long long>(caretPosition) + delta, 0, Length()));
  // When extending, the anchor stays, so the selection grows or shrinks from that fixed end.
  if (!extend) selectionAnchor = caretPosition;
}

void TextInput::MoveCaretTo(int position, bool extend) {
  Clamp();
  caretPosition = std::clamp(position, 0, Length());
  if (!extend) selectionAnchor = caretPosition;
}

void TextInput::SelectAll() {
  selectionAnchor = 0;
  caretPosition = Length();
}

std::string TextInput::SelectedText() const {
  // A const method cannot call Clamp, so it limits copies of the positions.
  const int n = Length();
  const int a = std::clamp(std::min(selectionAnchor, caretPosition), 0, n);
  const int b = std::clamp(std::max(selectionAnchor, caretPosition), 0, n);
  const size_t from = Utf8Offset(text, size_t(a)), to = Utf8Offset(text, size_t(b));
  return text.substr(from, to - from);
}

// Returns whether the field took the key. Ctrl with a key not handled in the first block falls
// through to the plain keys, so ctrl+left moves by one character.
bool TextInput::HandleKey(std::string_view key, bool shift, bool ctrl) {
  UiSystem* ui = GetWorld().Services().ui;
  if (ctrl) {
    if (key == "a") return SelectAll(), true;
    if (key == "c" || key == "x") {
      // A masked field never gives its text away.
      if (masked || !ui) return true;
      const std::string selected = SelectedText();
      // An empty selection leaves the clipboard's content in place.
      if (!selected.empty()) ui->GetClipboard().Set(selected);
      if (key == "x") {
        const std::string before = text;
        EraseSelection();
        Changed(before);
      }
      return true;
    }
    if (key == "v") {
      if (ui) InsertText(ui->GetClipboard().Get());
      return true;
    }
  }
  if (key == "backspace") return Backspace(), true;
  if (key == "delete") return DeleteForward(), true;
  if (key == "left") return MoveCaret(-1, shift), true;
  if (key == "right") return MoveCaret(1, shift), true;
  if (key == "home") return MoveCaretTo(0, shift), true;
  if (key == "end") return MoveCaretTo(Length(), shift), true;
  // Ends the edit but keeps the typed text; nothing is restored.
  if (key == "escape") return Deactivate(), true;
  if (key == "return" || key == "enter" || key == "keypad enter") {
    if (!m_focused) return true;
    // The value is taken before Deactivate because onEndEdit listeners run there and may change
    // the text. Submit listeners therefore hear the same value, after the edit has ended.
    const std::string value = text;
    Deactivate();
    onSubmit.Invoke(value);
    return true;
  }
  return false;
}

std::string TextInput::DisplayedText() const {
  if (!masked) return text;
  const int n = Length();
  // Clamping keeps the subtraction from going negative before the cast. With clearTailCount 2,
  // "abcdef" shows as "****ef", one asterisk per character.
  const int clear = std::clamp(clearTailCount, 0, n);
  return std::string(size_t(n - clear), '*') + text.substr(Utf8Offset(text, size_t(n - clear)));
}

// ---------------------------------------------------------------------------------------------------------------
// ScrollView
// ---------------------------------------------------------------------------------------------------------------

float ScrollView::MaxScroll() const {
  // Uses the height before scale, to match contentHeight on a scaled canvas. Content of 500 in a
  // view of 300 scrolls by up to 200; content that fits gives 0.
  const RectPlacement* p = Placement();
  const float viewHeight = p ? p->LayoutRect().Size().y : Rect().Size().y;
  return std::max(0.f, contentHeight - viewHeight);
}

void ScrollView::ScrollToBottom() {
  scrollPosition = MaxScroll();
  // The position above is the bottom for the current contentHeight only; the flag records that the
  // bottom itself was asked for, and ScrollToTop clears it.
  m_pinBottom = true;
}

void ScrollView::ScrollToTop() {
  scrollPosition = 0;
  m_pinBottom = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------------------

VELORIA_REGISTER(Widget, Component) {
  type.Property(
      "enabled", ValueType::Bool, [](const Widget& w) { return Value(w.IsEnabled()); },
      [](Widget& w, const Value& v) { w.SetEnabled(v.AsBool()); });
  type.Field("pointerTarget", &Widget::pointerTarget);
  // Has no setter, so it can only be read.
  type.Property("pointerOver", ValueType::Bool, [](const Widget& w) { return Value(w.IsPointerOver()); });
}

VELORIA_REGISTER(Label, Widget) {
  // Can be a plain field because Runs detects a changed text by itself.
  type.Field("text", &Label::text);
  type.Field("minimumLuminance", &Label::minimumLuminance);
  type.Field("color", &Label::color);
  type.Field("fontSize", &Label::fontSize);
  type.Field("alignment", &Label::alignment);
  type.Field("verticalAlignment", &Label::verticalAlignment);
  type.Field("wrap", &Label::wrap);
  type.Property("plainText", ValueType::String, [](const Label& l) { return Value(l.PlainText()); });
  type.Property("preferredSize", ValueType::Vec2, [](const Label& l) { return Value(l.PreferredSize()); });
  type.Property("preferredWidth", ValueType::Float, [](const Label& l) { return Value(l.PreferredWidth()); });
  type.Property("preferredHeight", ValueType::Float, [](const Label& l) {
    // Measured at the width the label is laid out in (a scaled canvas shows that width larger).
    const RectPlacement* p = l.Placement();
    const float width = p ? p->LayoutRect().Size().x : l.Rect().Size().x;
    return Value(l.PreferredHeight(l.wrap ? width : 0));
  });
  type.Op("PreferredSize", &Label::PreferredSize);
}

VELORIA_REGISTER(FitToText, Component) {
  type.Field("label", &FitToText::label);
  type.Field("padding", &FitToText::padding);
  type.Field("maxWidth", &FitToText::maxWidth);
  type.Property("fittedSize", ValueType::Vec2, [](const FitToText& f) { return Value(f.FittedSize()); });
}

VELORIA_REGISTER(Button, Widget) {
  type.Field("interactable", &Button::interactable);
  type.Field("normalColor", &Button::normalColor);
  type.Field("hoverColor", &Button::hoverColor);
  type.Field("pressedColor", &Button::pressedColor);
  type.Field("disabledColor", &Button::disabledColor);
  type.Field("cornerRadius", &Button::cornerRadius);
  type.Property("listeners", ValueType::Int, [](const Button& b) { return Value(int(b.onClick.ListenerCount())); });
  type.Op("Click", &Button::Click);
  type.Op("IsInteractable", &Button::IsInteractable);
}

VELORIA_REGISTER(Image, Widget) {
  type.Field("color", &Image::color);
  type.Field("fillAmount", &Image::fillAmount);
  type.Field("sprite", &Image::sprite);
  type.Field("preserveAspect", &Image::preserveAspect);
  type.Field("cornerRadius", &Image::cornerRadius);
}

VELORIA_REGISTER(RawImage, Widget) {
  type.Field("color", &RawImage::color);
  type.Field("uvRect", &RawImage::uvRect);
  // Read-only, because the size must match the pixel buffer; SetPixels changes them together.
  type.Property("width", ValueType::Int, [](const RawImage& r) { return Value(r.PixelWidth()); });
  type.Property("height", ValueType::Int, [](const RawImage& r) { return Value(r.PixelHeight()); });
}

VELORIA_REGISTER(Outline, Widget) {
  type.Field("color", &Outline::color);
  type.Field("distance", &Outline::distance);
}

VELORIA_REGISTER(AlphaGroup, Component) {
  // Registered again here because AlphaGroup derives from Component and does not inherit Widget's
  // property.
  type.Property(
      "enabled", ValueType::Bool, [](const AlphaGroup& g) { return Value(g.IsEnabled()); },
      [](AlphaGroup& g, const Value& v) { g.SetEnabled(v.AsBool()); });
  type.Field("alpha", &AlphaGroup::alpha);
  type.Field("interactable", &AlphaGroup::interactable);
  type.Field("blocksPointer", &AlphaGroup::blocksPointer);
}

// Writing the text property replaces only the string: unlike the SetText operation it leaves the
// caret and the selection alone, and the next edit's Clamp brings them back into range. Neither of
// the two raises onValueChanged.
VELORIA_REGISTER(TextInput, Widget) {
  // A masked input's text (a key) reads as the screen shows it; it is written in the clear.
  type.Property(
      "text", ValueType::String, [](const TextInput& t) { return Value(t.DisplayedText()); },
      [](TextInput& t, const Value& v) { t.text = v.ToString(); });
  type.Field("placeholder", &TextInput::placeholder);
  type.Field("masked", &TextInput::masked);
  type.Field("clearTailCount", &TextInput::clearTailCount);
  type.Field("characterLimit", &TextInput::characterLimit);
  type.Field("interactable", &TextInput::interactable);
  type.Field("fontSize", &TextInput::fontSize);
  type.Field("textColor", &TextInput::textColor);
  type.Field("placeholderColor", &TextInput::placeholderColor);
  type.Field("backgroundColor", &TextInput::backgroundColor);
  type.Field("caretPosition", &TextInput::caretPosition);
  type.Field("selectionAnchor", &TextInput::selectionAnchor);
  type.Property("focused", ValueType::Bool, [](const TextInput& t) { return Value(t.IsFocused()); });
  type.Property("displayedText", ValueType::String, [](const TextInput& t) { return Value(t.DisplayedText()); });
  type.Property("selectedText", ValueType::String, [](const TextInput& t) {
    return Value(t.masked ? std::string(size_t(std::max(0, int(t.SelectedText().size()))), '*') : t.SelectedText());
  });
  type.Op("Activate", &TextInput::Activate);
  type.Op("Deactivate", &TextInput::Deactivate);
  type.Op("SetText", &TextInput::SetText);
  type.Op("InsertText", &TextInput::InsertText);
  type.Op("Backspace", &TextInput::Backspace);
  type.Op("SelectAll", &TextInput::SelectAll);
  type.Op("MoveCaret", &TextInput::MoveCaret);
}

VELORIA_REGISTER(ScrollView, Widget) {
  type.Field("content", &ScrollView::content);
  type.Field("contentHeight", &ScrollView::contentHeight);
  type.Field("scrollPosition", &ScrollView::scrollPosition);
  type.Field("scrollSensitivity", &ScrollView::scrollSensitivity);
  type.Op("ScrollToBottom", &ScrollView::ScrollToBottom);
  type.Op("ScrollToTop", &ScrollView::ScrollToTop);
  type.Op("MaxScroll", &ScrollView::MaxScroll);
}

}  // namespace veloria
