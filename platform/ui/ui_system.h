// The UI system: the engine system that lays out every widget tree once a frame (frame step 8), routes the pointer
// to buttons, text inputs and scroll views, keeps the keyboard focus, and, in a window, draws the widgets through
// Dear ImGui. It attaches itself to a world on construction (and becomes the world's Services().ui) and detaches
// on destruction.
//
// Pointer rules: a press lands on the topmost pointer target under the pointer and goes to the nearest button or
// text input on that object or above it; a click is a press and a release on the same button. A press that lands
// on no text input ends the focused field's edit. The wheel scrolls the innermost scroll view under the pointer.
// The objects under the pointer are the hit widget's object and everything above it; PointerListeners on them
// hear enters and exits (outermost first on entering, innermost first on leaving), and so do the onPointerEnter
// and onPointerExit listeners of every widget on them; presses of any pointer button go to the listeners of the
// nearest listening object, which later hears the release. A frame's enters and exits come before its presses
// and releases. Touch controls (touch_controls.h) take the mouse's primary button and every finger after that.
// While the pointer is locked to the view (Input::cursor) the mouse is over nothing and presses no widget.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/device/device.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/widgets.h"

namespace veloria {

/// One widget as laid out in the last frame.
struct UiNode {
  Ref<Widget> widget;  ///< the widget shown
  UiRect rect;        ///< shown rect
  UiRect clip;        ///< visible part of the screen for it (scroll views cut their content)
  float alpha = 1;    ///< inherited alpha
  bool reachable = true;     ///< no alpha group above lets the pointer through it
  bool interactable = true;  ///< every alpha group above is interactable
  float scale = 1;           ///< screen pixels per layout pixel (a scaled canvas, scaled objects above)
  glm::vec2 layoutSize{0};   ///< size of the rect before scale, in layout pixels
};

/// Lays out, routes the pointer and keyboard, and draws the widgets of one world.
class UiSystem : public EngineSystem {
 public:
  /// Attaches to the world and becomes its Services().ui.
  explicit UiSystem(World& world);
  /// Detaches from the world.
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  /// Frame step 8: layout, pointer routing, and drawing when an ImGui frame is open.
  void Present(World& world) override;

  /// Size of the screen in pixels (the window's; 1280x720 headless).
  glm::vec2 ScreenSize() const { return m_screenSize; }
  /// Sets the screen size; canvases follow it at the next layout.
  void SetScreenSize(glm::vec2 size) { m_screenSize = size; }

  /// Lays out every widget tree now.
  void Layout();
  /// Widgets shown in the last layout, in drawing order.
  const std::vector<UiNode>& Nodes() const { return m_nodes; }
  /// The topmost pointer target under a point (canvas pixels), or nullptr.
  Widget* HitTest(glm::vec2 point) const;
  /// Whether the pointer is over the object or something below it (as of the last UI frame).
  bool IsPointerOver(const SceneObject& object) const;

  /// The focused text input, or nullptr.
  TextInput* Focused() const { return m_focus.Get(); }
  /// Called by TextInput::Activate: the previously focused field ends its edit.
  void TakeFocus(TextInput& input);
  /// Called by TextInput::Deactivate.
  void ReleaseFocus(TextInput& input);
  /// Text typed on the keyboard (UTF-8); goes to the focused field.
  void TextEntered(std::string_view text);
  /// An editing key for the focused field; false when no field took it.
  bool KeyPressed(std::string_view key, bool shift, bool ctrl);

  /// The clipboard text inputs copy to and paste from (a memory clipboard until a backend sets one).
  Clipboard& GetClipboard() { return m_clipboard ? *m_clipboard : m_memoryClipboard; }
  /// Sets the clipboard (nullptr: back to the memory clipboard).
  void SetClipboard(Clipboard* clipboard) { m_clipboard = clipboard; }

  /// Loads the UI fonts into the current Dear ImGui context and builds its font atlas (window backends).
  static void LoadFonts();
  /// Adds the characters drawn without a glyph since the last call to the font atlas (between frames); true
  /// when the atlas was built again and its texture must be uploaded again.
  static bool UpdateFontAtlas();
  /// Draws text over everything in the open Dear ImGui frame (window overlays), in the UI font with its fallbacks;
  /// position in screen pixels from the top left.
  static void DrawOverlayText(glm::vec2 topLeft, std::string_view text, float size, const glm::vec4& color);
  /// Frees what drawing holds on the graphics device (window backends, before the GL context goes).
  void ReleaseDeviceObjects();

 private:
  void RoutePointer();
  void RouteHover(Widget* hit);
  void RouteListenerPresses(Widget* hit);
  void RouteTouchControls();
  const UiNode* NodeOf(const Widget& widget) const;
  void Draw();
  unsigned SpriteTexture(const Sprite& sprite);

  World& m_world;
  glm::vec2 m_screenSize{1280, 720};
  std::vector<UiNode> m_nodes;
  Ref<Button> m_pressed;
  std::vector<Ref<SceneObject>> m_hovered;   ///< under the pointer, innermost first
  Ref<SceneObject> m_listenerPress[3];       ///< where each pointer button went down on a listener
  std::vector<Ref<TouchControl>> m_heldControls;
  Ref<TextInput> m_focus;
  Ref<TextInput> m_caretClickInput;  ///< a press placed the caret: resolved when the field is next drawn
  float m_caretClickX = 0;
  MemoryClipboard m_memoryClipboard;
  Clipboard* m_clipboard = nullptr;
  struct DeviceState;
  std::unique_ptr<DeviceState> m_device;
};

}  // namespace veloria
