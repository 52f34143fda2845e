// The input map: named axes (-1..1), named buttons and keys (held, pressed this frame, released this frame), the
// pointer, and game controllers in numbered slots. Fed by the window backend or the headless input script (tests
// feed controllers directly); read by game code every frame.
// A press or release fed between two frames counts as "this frame" for the next frame only.
//
// Controllers: up to kMaxControllers, each in a slot from 0 that it keeps while it stays attached (a new one
// takes the lowest free slot). A controller has kControllerButtons buttons and kControllerAxes axes in the
// standard layout (ControllerButtonName, ControllerAxisName); sticks read -1..1 with right and down positive,
// triggers 0..1. Button b of slot s is also the key "joystick {s+1} button {b}", with the key code
// ControllerButtonKeyCode(s, b), and the left stick of slot s also moves "Joy{s+1}Axis1X" and "Joy{s+1}Axis1Y"
// (up positive). Removing a controller releases its buttons and centres its axes.
//
// Shares: besides the value SetAxis and SetButton give (scripts, tests), an axis or button takes shares from named
// sources: the binding table ("bindings"), each on-screen control. An axis reads the value of largest magnitude
// among its own value and its shares (the first one wins a tie), so a stick on the screen is not overwritten by
// the keyboard's 0; a button is held while its own state or any share holds it, and its edges come from that
// merged state. The binding table (input_bindings.h) applies itself: bound buttons follow their keys, mouse and
// controller buttons at once, bound axes are worked out in EndPoll from the frame's state and pointer motion.
//
// Touches: fingers on a touch screen, by id, with a position in window pixels and the same frame edges as
// buttons; a finger lifted stays listed for the frame of its release.
//
// The UI: a pointer button pressed where the UI system's last layout has a pointer target is the UI's press
// (PointerButtonOnUi) until it is released: it still reads as held (GetPointerButton), but feeds no bound button
// and turns no view, so pressing an on-screen stick or a menu button does not also fire. A pointer locked to the
// view is over no UI.
#pragma once

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/input_bindings.h"

namespace veloria {

/// Whether the pointer is held to the view.
enum class CursorLockMode {
  None,    ///< the pointer moves freely (menus)
  Locked,  ///< the pointer is held in the window and hidden; only its motion counts (playing)
};

/// What the game asks of the pointer; the window applies it, headless it is kept for scripts and tests.
struct CursorState {
  /// Held to the view or free.
  CursorLockMode lockState = CursorLockMode::None;
  /// Shown while free (a locked pointer is always hidden).
  bool visible = true;
  /// States are equal when both fields are.
  bool operator==(const CursorState&) const = default;
};

/// One finger on a touch screen.
struct Touch {
  int64_t id = 0;          ///< stays the same from the finger's press to its release
  glm::vec2 position{0};   ///< window pixels, origin bottom left
  bool held = false;       ///< still on the screen
  bool began = false;      ///< put down this frame
  bool ended = false;      ///< lifted this frame
};

/// Named axes, buttons and keys, and the pointer.
class Input {
 public:
  Input();

  /// Value of a named axis, 0 for an unknown one.
  float GetAxis(std::string_view name) const;
  /// Whether a named button is held.
  bool GetButton(std::string_view name) const;
  /// Whether a named button went down this frame.
  bool GetButtonDown(std::string_view name) const;
  /// Whether a named button went up this frame.
  bool GetButtonUp(std::string_view name) const;
  /// Whether a key (by name: "a", "space", "escape", "left shift"...) is held, went down or up this frame.
  bool GetKey(std::string_view key) const;
  bool GetKeyDown(std::string_view key) const;
  bool GetKeyUp(std::string_view key) const;
  /// Whether a key given by its key code is held, went down or up this frame (false for a code of no key).
  bool GetKey(int keyCode) const;
  bool GetKeyDown(int keyCode) const;
  bool GetKeyUp(int keyCode) const;
  /// Whether the name is a known axis or button.
  bool HasAxis(std::string_view name) const;
  bool HasButton(std::string_view name) const;

  /// The source name of the binding table's shares.
  static constexpr std::string_view kBindingsSource = "bindings";
  /// The binding table (defaults until replaced).
  const InputBindings& Bindings() const { return m_bindings; }
  /// Replaces the binding table; bound buttons follow the new table at once, axes at the next EndPoll.
  void SetBindings(InputBindings bindings);
  /// What the game asks of the pointer (lock and visibility).
  CursorState cursor;
  /// Pointer motion of this frame in pixels (right and up positive), as fed before the poll ended.
  glm::vec2 PointerMotion() const { return m_motion; }
  /// Fingers on the screen this frame, and those lifted this frame.
  std::vector<Touch> Touches() const;
  /// Whether a held pointer button was pressed on the UI (see the rules above).
  bool PointerButtonOnUi(int button) const { return button >= 0 && button < 3 && m_pointerOnUi[button]; }
  /// Sets the test of whether a point (window pixels) lies on the UI; the UI system sets it (empty: never).
  void SetUiHitTest(std::function<bool(glm::vec2)> test) { m_uiHitTest = std::move(test); }

  /// Controller slots.
  static constexpr int kMaxControllers = 8;
  /// Buttons per controller.
  static constexpr int kControllerButtons = 16;
  /// Axes per controller.
  static constexpr int kControllerAxes = 6;
  /// First controller key code: button b of slot s is kControllerKeyCodeBase + s * kControllerKeyCodeStride + b.
  static constexpr int kControllerKeyCodeBase = 1000;
  /// Key codes between the first buttons of two neighbouring slots.
  static constexpr int kControllerKeyCodeStride = 20;
  /// Key code of a controller button; 0 (no key) for a slot or button out of range.
  static int ControllerButtonKeyCode(int slot, int button);
  /// The key name of a key code ("joystick 1 button 0"); empty for a code of no key.
  static std::string KeyCodeName(int keyCode);
  /// Standard name of a button index ("a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick",
  /// "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright", "misc1"); empty out of range.
  static std::string_view ControllerButtonName(int button);
  /// Index of a standard button name, -1 for an unknown one.
  static int ControllerButtonIndex(std::string_view name);
  /// Standard name of an axis index ("leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger").
  static std::string_view ControllerAxisName(int axis);
  /// Index of a standard axis name, -1 for an unknown one.
  static int ControllerAxisIndex(std::string_view name);

  /// Whether a controller is attached in the slot.
  bool ControllerConnected(int slot) const;
  /// The attached controller's name, empty for a free slot.
  std::string ControllerName(int slot) const;
  /// Number of attached controllers.
  int ControllerCount() const;
  /// Whether a controller button (by index or standard name) is held; false for a free slot.
  bool GetControllerButton(int slot, int button) const;
  bool GetControllerButton(int slot, std::string_view name) const;
  /// Whether a controller button went down or up this frame.
  bool GetControllerButtonDown(int slot, int button) const;
  bool GetControllerButtonUp(int slot, int button) const;
  /// A controller axis (by index or standard name); 0 for a free slot.
  float GetControllerAxis(int slot, int axis) const;
  float GetControllerAxis(int slot, std::string_view name) const;

  /// Pointer position in window pixels, origin bottom left.
  glm::vec2 pointerPosition{0};
  /// Pointer buttons 0 (left), 1 (right), 2 (middle).
  bool GetPointerButton(int button) const;
  bool GetPointerButtonDown(int button) const;
  bool GetPointerButtonUp(int button) const;

  // Feeding (backends and scripts).
  /// Sets an axis value (clamped to -1..1, except the mouse axes); creates the axis if needed.
  void SetAxis(std::string_view name, float value);
  /// Presses or releases a named button; creates the button if needed.
  void SetButton(std::string_view name, bool down);
  /// Presses or releases a key.
  void SetKey(std::string_view key, bool down);
  /// Presses or releases a pointer button.
  void SetPointerButton(int button, bool down);
  /// Adds pointer motion in pixels (right and up positive); it counts for the frame whose poll comes next.
  void AddPointerMotion(glm::vec2 pixels);
  /// Sets one source's share of an axis (clamped like SetAxis); creates the axis if needed.
  void SetAxisShare(std::string_view name, std::string_view source, float value);
  /// Holds or lets go of a button for one source; creates the button if needed.
  void SetButtonShare(std::string_view name, std::string_view source, bool down);
  /// Drops every share of a source (a control that goes away); buttons it held are released.
  void ClearShares(std::string_view source);
  /// Puts a finger down, moves it or lifts it (position in window pixels, origin bottom left).
  void SetTouch(int64_t id, glm::vec2 position, bool down);
  /// Attaches a controller in the slot, all buttons up and axes centred; false when the slot is out of range or
  /// taken.
  bool ConnectController(int slot, std::string name);
  /// The lowest free slot, -1 when all are taken.
  int FreeControllerSlot() const;
  /// Detaches the slot's controller: its held buttons are released (an edge this frame) and its axes centred.
  void DisconnectController(int slot);
  /// Presses or releases a button of an attached controller; ignored for a free slot or an index out of range.
  void SetControllerButton(int slot, int button, bool down);
  /// Sets an axis of an attached controller (clamped to -1..1); ignored for a free slot or an index out of range.
  void SetControllerAxis(int slot, int axis, float value);
  /// Called by the world at the start of every frame: the edges fed since the last frame become this frame's,
  /// and so do the edges fed until EndPoll (the backend's event poll).
  void BeginFrame(int64_t frame);
  /// Called by the world after the backends' poll, with the frame's real time: bound axes take their values
  /// from this frame's state and motion, and later edges belong to the next frame.
  void EndPoll(float frameSeconds = 0);

 private:
  struct ButtonState {
    bool held = false;
    int64_t downFrame = -1;
    int64_t upFrame = -1;
    bool own = false;                  ///< SetButton's state (buttons), or the whole state (keys, pointer)
    std::vector<std::string> holders;  ///< sources whose share holds the button
  };
  struct AxisState {
    float own = 0;
    std::vector<std::pair<std::string, float>> shares;
    float Value() const;
  };
  struct TouchState {
    glm::vec2 position{0};
    ButtonState state;
  };
  void Press(ButtonState& b, bool down);
  void Settle(ButtonState& b);
  ButtonState& ButtonNamed(std::string_view name);
  void RefreshBoundButtons();
  static bool Down(const ButtonState* b, int64_t frame) { return b && b->downFrame == frame; }
  static bool Up(const ButtonState* b, int64_t frame) { return b && b->upFrame == frame; }
  const ButtonState* Button(std::string_view name) const;
  const ButtonState* Key(std::string_view key) const;
  const ButtonState* KeyByCode(int keyCode) const;
  struct Controller {
    bool connected = false;
    std::string name;
    std::array<float, kControllerAxes> axes{};
  };
  static bool ValidSlot(int slot) { return slot >= 0 && slot < kMaxControllers; }

  std::map<std::string, AxisState, std::less<>> m_axes;
  std::map<std::string, ButtonState, std::less<>> m_buttons;
  std::map<std::string, ButtonState, std::less<>> m_keys;
  ButtonState m_pointer[3];
  bool m_pointerOnUi[3] = {false, false, false};
  std::function<bool(glm::vec2)> m_uiHitTest;
  std::array<Controller, kMaxControllers> m_controllers;
  std::map<int64_t, TouchState> m_touches;
  InputBindings m_bindings = InputBindings::Defaults();
  glm::vec2 m_motion{0};
  glm::vec2 m_pendingMotion{0};
  int64_t m_frame = 0;
  int64_t m_edgeFrame = 1;
};

}  // namespace veloria
