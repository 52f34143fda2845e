// The input map's state and its frame edges.
#include "platform/core/input.h"

#include <algorithm>

namespace veloria {

Input::Input() {
  for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"}) m_axes[axis] = 0;
  for (int j = 1; j <= 8; ++j)
    for (const char* suffix : {"X", "Y"}) m_axes["Joy" + std::to_string(j) + "Axis1" + suffix] = 0;
  for (const char* button : {"Fire1", "Fire2", "Fire3", "Jump", "Sprint", "Submit", "Cancel"}) m_buttons[button] = {};
}

float Input::GetAxis(std::string_view name) const {
  auto it = m_axes.find(name);
  return it == m_axes.end() ? 0.f : it->second;
}

const Input::ButtonState* Input::Button(std::string_view name) const {
  auto it = m_buttons.find(name);
  return it == m_buttons.end() ? nullptr : &it->second;
}

bool Input::GetButton(std::string_view name) const {
  const ButtonState* b = Button(name);
  return b && b->held;
}
bool Input::GetButtonDown(std::string_view name) const { return Down(Button(name), m_frame); }
bool Input::GetButtonUp(std::string_view name) const { return Up(Button(name), m_frame); }

bool Input::GetKey(std::string_view key) const {
  auto it = m_keys.find(key);
  return it != m_keys.end() && it->second.held;
}
bool Input::GetKeyDown(std::string_view key) const {
  auto it = m_keys.find(key);
  return it != m_keys.end() && Down(&it->second, m_frame);
}
bool Input::GetKeyUp(std::string_view key) const {
  auto it = m_keys.find(key);
  return it != m_keys.end() && Up(&it->second, m_frame);
}

bool Input::HasAxis(std::string_view name) const { return m_axes.count(name) > 0; }
bool Input::HasButton(std::string_view name) const { return m_buttons.count(name) > 0; }

bool Input::GetPointerButton(int button) const { return button >= 0 && button < 3 && m_pointer[button].held; }
bool Input::GetPointerButtonDown(int button) const {
  return button >= 0 && button < 3 && Down(&m_pointer[button], m_frame);
}
bool Input::GetPointerButtonUp(int button) const { return button >= 0 && button < 3 && Up(&m_pointer[button], m_frame); }

void Input::SetAxis(std::string_view name, float value) {
  const bool unbounded = name.starts_with("Mouse");
  if (!unbounded) value = std::clamp(value, -1.f, 1.f);
  auto it = m_axes.find(name);
  if (it == m_axes.end())
    m_axes.emplace(std::string(name), value);
  else
    it->second = value;
}

void Input::Press(ButtonState& b, bool down) {
  if (b.held == down) return;
  b.held = down;
  (down ? b.downFrame : b.upFrame) = m_edgeFrame;
}

void Input::SetButton(std::string_view name, bool down) {
  auto it = m_buttons.find(name);
  if (it == m_buttons.end()) it = m_buttons.emplace(std::string(name), ButtonState{}).first;
  Press(it->second, down);
}

void Input::SetKey(std::string_view key, bool down) {
  auto it = m_keys.find(key);
  if (it == m_keys.end()) it = m_keys.emplace(std::string(key), ButtonState{}).first;
  Press(it->second, down);
}

void Input::SetPointerButton(int button, bool down) {
  if (button >= 0 && button < 3) Press(m_pointer[button], down);
}

void Input::BeginFrame(int64_t frame) {
  m_frame = frame;
  m_edgeFrame = frame;
}

}  // namespace veloria
