// The input map: named axes (-1..1), named buttons and keys (held, pressed this frame, released this frame), the
// pointer. Fed by the window backend or the headless input script; read by game code every frame.
// A press or release fed between two frames counts as "this frame" for the next frame only.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace veloria {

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
  /// Whether the name is a known axis or button.
  bool HasAxis(std::string_view name) const;
  bool HasButton(std::string_view name) const;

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
  /// Called by the world at the start of every frame: the edges fed since the last frame become this frame's,
  /// and so do the edges fed until EndPoll (the backend's event poll).
  void BeginFrame(int64_t frame);
  /// Called by the world after the backends' poll: later edges belong to the next frame.
  void EndPoll() { m_edgeFrame = m_frame + 1; }

 private:
  struct ButtonState {
    bool held = false;
    int64_t downFrame = -1;
    int64_t upFrame = -1;
  };
  void Press(ButtonState& b, bool down);
  static bool Down(const ButtonState* b, int64_t frame) { return b && b->downFrame == frame; }
  static bool Up(const ButtonState* b, int64_t frame) { return b && b->upFrame == frame; }
  const ButtonState* Button(std::string_view name) const;

  std::map<std::string, float, std::less<>> m_axes;
  std::map<std::string, ButtonState, std::less<>> m_buttons;
  std::map<std::string, ButtonState, std::less<>> m_keys;
  ButtonState m_pointer[3];
  int64_t m_frame = 0;
  int64_t m_edgeFrame = 1;
};

}  // namespace veloria
