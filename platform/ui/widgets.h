// The widgets: components on scene objects that the UI system lays out, draws (in a window, through Dear ImGui)
// and feeds with the pointer and the keyboard. Headless they exist, lay out and take clicks from scripts.
//
// Widgets live under a Canvas. Each sits in the rect of its object's RectPlacement (or of the nearest parent
// that has one). A widget is shown when its object is active in the hierarchy, the widget is enabled and no
// object on the way up is scaled to zero; alpha groups on the way up multiply its alpha and can make it
// unreachable for the pointer. Widgets are drawn in hierarchy order (a parent before its children, siblings in
// order, components in the order added), and the pointer lands on the topmost pointer target under it.
//
// The pointer is over an object when the topmost pointer target under it lies on that object or below it;
// every widget's onPointerEnter and onPointerExit listeners hear when the pointer enters and leaves its object,
// and components that are PointerListeners hear that too, and the presses and releases that land on it. Labels
// report the size their text needs (PreferredSize), and a FitToText on a placed object sizes it to its label at
// every layout, so panels and tooltips can be fitted to their text. An Image draws a Sprite (sprite.h) when it
// has one.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/rect_placement.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/sprite.h"
#include "platform/ui/ui_event.h"

namespace veloria {

class UiSystem;

/// Vertical alignment of a label's text block in its rect.
enum class VerticalAlign { Top, Middle, Bottom };

/// Base of every widget.
class Widget : public Component {
 public:
  /// Whether a pointer press stops at this widget (otherwise it falls through to what lies below).
  bool pointerTarget = true;

  /// The RectPlacement on this widget's object, or nullptr.
  RectPlacement* Placement() const { return GetComponent<RectPlacement>(); }
  /// The rect the widget is shown in: its placement's, the nearest placed parent's, or the screen.
  UiRect Rect() const;
  /// Alpha from the alpha groups on this object and its parents.
  float InheritedAlpha() const;
  /// Whether the pointer is over this widget's object or something below it (as of the last UI frame).
  bool IsPointerOver() const;

  /// Listeners of the pointer coming over this widget's object (or something below it).
  UiEvent<> onPointerEnter;
  /// Listeners of the pointer leaving it, or of the object no longer being shown under it.
  UiEvent<> onPointerExit;
};

/// Mixed into a component that wants the pointer's comings and goings on its object:
/// `class Tip : public Behaviour, public PointerListener`. The UI system calls these once per change, in frame
/// step 8.
class PointerListener {
 public:
  virtual ~PointerListener() = default;
  /// The pointer came over the object (or something below it).
  virtual void OnPointerEnter() {}
  /// The pointer left the object, or the object stopped being shown under it.
  virtual void OnPointerExit() {}
  /// A pointer button (0 primary, 1 secondary, 2 middle) went down on the object, after the widgets' own handling.
  virtual void OnPointerDown(int /*button*/) {}
  /// A pointer button came up after it went down on the object (on it or elsewhere).
  virtual void OnPointerUp(int /*button*/) {}
};

/// Text with rich-text markup (see rich_text.h).
class Label : public Widget {
 public:
  Label() { pointerTarget = false; }

  std::string text;                                      ///< the text, with markup
  glm::vec4 color{1, 1, 1, 1};                           ///< colour of runs without a colour of their own
  float fontSize = 18;                                   ///< size of runs without a size of their own, pixels
  TextAlign alignment = TextAlign::Left;                 ///< alignment of lines without an <align>
  VerticalAlign verticalAlignment = VerticalAlign::Top;  ///< where the text block sits in the rect
  /// Wraps lines at the rect's width.
  bool wrap = true;
  /// Colours darker than this luminance (0..1) are drawn lightened to it, hue kept, so that coloured text stays
  /// readable on a dark backdrop (0: colours as given).
  float minimumLuminance = 0;

  /// The text parsed into runs (parsed again only when the text changes).
  const std::vector<TextRun>& Runs() const;
  /// The text without its markup.
  std::string PlainText() const;
  /// A label prints as its text.
  std::string DisplayText() const override { return text; }
  /// The size the text needs at its sizes: the widest line and the lines' total height; lines wrap at
  /// maxWidth when it is above 0 and the label wraps.
  glm::vec2 PreferredSize(float maxWidth = 0) const;
  /// The width of the widest line, unwrapped.
  float PreferredWidth() const { return PreferredSize().x; }
  /// The height of the text when it wraps at a width (0: unwrapped).
  float PreferredHeight(float width = 0) const { return PreferredSize(width).y; }

  /// The text laid out in a box of a width (wrapped there when the label wraps), kept until the text, the
  /// width, the sizes or the fonts change. With a budget, about that many more bytes at most are laid out in
  /// this call, so a huge text is laid out over several frames, lines appearing from the top; 0: the rest.
  const TextLayout& LayoutAt(float width, size_t budgetBytes = 0) const;
  /// Whether the layout kept by LayoutAt covers the whole text.
  bool LayoutComplete() const { return m_layouter && m_layouter->Done(); }
  /// Bytes of text laid out per frame when a label is drawn or measured by a scroll view.
  static constexpr size_t kLayoutBytesPerFrame = 32 * 1024;

 private:
  mutable std::string m_parsedText;
  mutable std::vector<TextRun> m_runs;
  mutable bool m_parsed = false;
  mutable uint64_t m_runsVersion = 0;
  // The kept layout and what it was made for.
  mutable std::unique_ptr<TextLayouter> m_layouter;
  mutable uint64_t m_layoutRunsVersion = 0;
  mutable uint64_t m_layoutMeasureGeneration = 0;
  mutable float m_layoutWidth = -1;
  mutable float m_layoutFontSize = 0;
  mutable TextAlign m_layoutAlignment = TextAlign::Left;
  mutable bool m_layoutWrap = true;
};

/// A pressable button; its children (a label, an image) give it a face.
class Button : public Widget {
 public:
  bool interactable = true;                             ///< takes presses and clicks
  glm::vec4 normalColor{0.20f, 0.42f, 0.80f, 1};        ///< face colour at rest
  glm::vec4 hoverColor{0.28f, 0.52f, 0.92f, 1};         ///< face colour under the pointer
  glm::vec4 pressedColor{0.14f, 0.32f, 0.66f, 1};       ///< face colour while pressed
  glm::vec4 disabledColor{0.40f, 0.40f, 0.44f, 0.7f};   ///< face colour when not interactable
  float cornerRadius = 6;                               ///< rounding of the face, pixels

  /// Listeners of a click (press and release on the button).
  UiEvent<> onClick;
  /// Listeners of the pointer going down on the button.
  UiEvent<> onPointerDown;
  /// Listeners of the pointer going up after it went down on the button (on it or elsewhere).
  UiEvent<> onPointerUp;

  /// Clicks the button: calls the click listeners when it can be reached; returns whether it did.
  bool Click();
  /// Interactable itself, shown, and not cut off by an alpha group.
  bool IsInteractable() const;
  /// Whether the pointer is over the button (as of the last UI frame).
  bool IsHovered() const { return m_hovered; }
  /// Whether the pointer went down on the button and has not come up yet.
  bool IsPressed() const { return m_pressed; }
  /// The colour for the current state.
  glm::vec4 StateColor() const;

 private:
  friend class UiSystem;
  bool m_hovered = false;
  bool m_pressed = false;
};

/// A coloured rectangle or a sprite's picture, filled from the left by a fraction.
class Image : public Widget {
 public:
  /// Tint multiplied with the sprite (the whole colour when there is none).
  glm::vec4 color{1, 1, 1, 1};
  /// Part shown, 0..1, filled from the left edge.
  float fillAmount = 1;
  /// The picture (scripts name it by its asset name); none: a plain rect in `color`.
  std::shared_ptr<Sprite> sprite;
  /// Keeps the sprite's proportions: the picture is fitted inside the rect and centred.
  bool preserveAspect = false;
  /// Rounding of the corners, pixels.
  float cornerRadius = 0;

  /// What is drawn in a rect: the part of the screen covered and the sprite's texture coordinates there
  /// (lower-left u, v then upper-right u, v; v up), after preserveAspect and fillAmount. Without a sprite the
  /// coordinates are 0, 0, 1, 1 before the fill.
  struct Quad {
    UiRect rect;    ///< covered part, canvas pixels
    glm::vec4 uv;   ///< texture coordinates of its corners
  };
  /// The quad drawn in a rect.
  Quad QuadIn(const UiRect& rect) const;
};

/// A picture from RGBA pixels handed over by the game (a camera frame, a generated texture).
class RawImage : public Widget {
 public:
  /// Tint multiplied with the picture.
  glm::vec4 color{1, 1, 1, 1};
  /// Part of the picture shown: x, y (from the top left), width, height in 0..1.
  glm::vec4 uvRect{0, 0, 1, 1};

  /// Replaces the picture; rgba holds width * height * 4 bytes, top row first. False when the size is wrong.
  bool SetPixels(int width, int height, std::vector<uint8_t> rgba);
  /// Width of the picture in pixels (0 before SetPixels).
  int PixelWidth() const { return m_width; }
  /// Height of the picture in pixels.
  int PixelHeight() const { return m_height; }
  /// The picture's RGBA bytes, top row first.
  const std::vector<uint8_t>& Pixels() const { return m_pixels; }
  /// Rises with every SetPixels, so a drawer knows when to upload again.
  uint64_t PixelVersion() const { return m_version; }

 private:
  int m_width = 0;
  int m_height = 0;
  std::vector<uint8_t> m_pixels;
  uint64_t m_version = 0;
};

/// Draws an outline around the label or image on the same object.
class Outline : public Widget {
 public:
  Outline() { pointerTarget = false; }
  /// Colour of the outline.
  glm::vec4 color{0, 0, 0, 0.6f};
  /// Offset of the outline copies in pixels.
  glm::vec2 distance{1, 1};
};

/// Fades a whole subtree and controls whether the pointer reaches it.
class AlphaGroup : public Component {
 public:
  /// Opacity of everything below, 0..1.
  float alpha = 1;
  /// Buttons and inputs below can be used.
  bool interactable = true;
  /// The pointer stops at widgets below (otherwise it passes through them).
  bool blocksPointer = true;
};

/// A one-line text field with a caret, a selection, an optional mask and a placeholder.
/// Caret and selection count UTF-8 code points. The edit ends (onEndEdit) on Return or Escape, when the field
/// loses focus (a press elsewhere, another field focused, Deactivate) or when it is disabled; Return and Enter
/// also submit it (onSubmit).
class TextInput : public Widget {
 public:
  std::string text;         ///< what was typed
  std::string placeholder;  ///< shown, greyed, while the text is empty
  /// Shows every character as '*' except the last clearTailCount ones.
  bool masked = false;
  int clearTailCount = 0;
  /// Largest number of characters typing may reach (0: no limit).
  int characterLimit = 0;
  bool interactable = true;                              ///< takes focus and typing
  float fontSize = 18;                                   ///< text size, pixels
  glm::vec4 textColor{0.08f, 0.08f, 0.10f, 1};           ///< colour of the text and the caret
  glm::vec4 placeholderColor{0.45f, 0.45f, 0.50f, 1};    ///< colour of the placeholder
  glm::vec4 backgroundColor{0.96f, 0.96f, 0.97f, 1};     ///< colour of the field
  /// Caret position in characters.
  int caretPosition = 0;
  /// The other end of the selection; equal to the caret when nothing is selected.
  int selectionAnchor = 0;

  /// Listeners of the end of an edit, with the text.
  UiEvent<const std::string&> onEndEdit;
  /// Listeners of every change of the text by editing.
  UiEvent<const std::string&> onValueChanged;
  /// Listeners of an edit ended with Return or Enter (after onEndEdit), with the text.
  UiEvent<const std::string&> onSubmit;

  /// Takes the keyboard focus (another focused field ends its edit); the caret goes to the end.
  void Activate();
  /// Gives up the focus and ends the edit; nothing happens when not focused.
  void Deactivate();
  /// Whether the field has the keyboard focus.
  bool IsFocused() const { return m_focused; }
  /// Interactable itself, shown, and not cut off by an alpha group.
  bool IsInteractable() const;

  /// Replaces the text (no limit applied) and puts the caret at its end.
  void SetText(std::string value);
  /// Types text at the caret, replacing the selection; line breaks and control characters are dropped.
  void InsertText(const std::string& typed);
  /// Deletes the selection or the character before the caret.
  void Backspace();
  /// Deletes the selection or the character after the caret.
  void DeleteForward();
  /// Moves the caret by characters; extend keeps the selection anchor where it is.
  void MoveCaret(int delta, bool extend);
  /// Moves the caret to the start or the end.
  void MoveCaretTo(int position, bool extend);
  /// Selects the whole text.
  void SelectAll();
  /// The selected text.
  std::string SelectedText() const;
  /// Handles an editing key by name ("backspace", "left", "return", "a" with ctrl...); false when not one.
  bool HandleKey(std::string_view key, bool shift, bool ctrl);
  /// The text as shown: masked when asked for.
  std::string DisplayedText() const;
  /// Length of the text in characters.
  int Length() const;
  /// A text input prints as its text, masked as the screen shows it when asked for.
  std::string DisplayText() const override { return DisplayedText(); }

  /// A field that is disabled or leaves the hierarchy ends its edit.
  void OnDisable() override;

 private:
  void Clamp();
  void EraseSelection();
  void Changed(const std::string& before);
  bool m_focused = false;
};

/// A viewport over a taller content object that scrolls vertically.
class ScrollView : public Widget {
 public:
  ScrollView() { pointerTarget = false; }

  /// The content object (a child of this one, with a RectPlacement); the UI system places it at the top of the
  /// view, as wide as the view and contentHeight tall, moved up by scrollPosition.
  Ref<SceneObject> content;
  /// Height of the content in pixels.
  float contentHeight = 0;
  /// Pixels scrolled down from the top, 0..MaxScroll().
  float scrollPosition = 0;
  /// Pixels per wheel notch.
  float scrollSensitivity = 30;
  /// The content's height follows the label on the content object, laid out at the view's width (a long text a
  /// bounded amount per layout, see Label::LayoutAt).
  bool fitContentToText = false;
  /// While the view shows the end of its content, it keeps showing the end as the content grows.
  bool followEnd = false;

  /// The largest scroll position for the content and the view's height (as of the last layout).
  float MaxScroll() const;
  /// Scrolls to the end of the content; it stays there through the next layout even if the view changes size.
  void ScrollToBottom();
  /// Scrolls to the top.
  void ScrollToTop();

 private:
  friend class UiLayout;
  bool m_pinBottom = false;
};

/// Sizes its object's placement to the preferred size of a label plus padding, at every layout (the label on
/// this object, or the first one below it, when none is set). The anchors should meet at one point.
class FitToText : public Component {
 public:
  /// The label measured; absent: the first label on this object or below it.
  Ref<Label> label;
  /// Room added around the text: x to the width, y to the height, in pixels.
  glm::vec2 padding{24, 12};
  /// Widest the text may grow before it wraps (0: no limit).
  float maxWidth = 0;

  /// The label that is measured now, or nullptr.
  Label* MeasuredLabel() const;
  /// The size the placement gets: the label's preferred size plus padding (padding alone without a label).
  glm::vec2 FittedSize() const;
};

/// A colour lightened toward white until its luminance (Rec. 709 weights on the channels) reaches `minimum`;
/// lighter colours and alpha are kept.
glm::vec4 ReadableColor(glm::vec4 color, float minimum);

/// Why a widget cannot be used now: "" when it can, otherwise a short reason ("X is inactive", "X is scaled to
/// zero", "X is disabled", "the alpha group on X blocks the pointer", "the alpha group on X is not interactable").
std::string WhyUnreachable(const Component& widget);

}  // namespace veloria
