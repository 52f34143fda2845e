// The input map's state and its frame edges, shares, touches, and the controller slots.
#include "platform/core/input.h"

#include <algorithm>
#include <cmath>

namespace veloria {
namespace {

// A button's position here is its index in key names and key codes: "start" is 6, so on slot 0 it
// is the key "joystick 1 button 6". Reordering the list changes what every numeric index means.
constexpr std::array<std::string_view, Input::kControllerButtons> kButtonNames = {
    "a",         "b",         "x",          "y",           "back",          "guide", "start",  "leftstick",
    "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright", "misc1"};
// SetControllerAxis tests for indices 0 and 1 directly to drive the Joy axes, so the left stick
// must stay first.
constexpr std::array<std::string_view, Input::kControllerAxes> kAxisNames = {"leftx",  "lefty",       "rightx",
                                                                             "righty", "lefttrigger", "righttrigger"};

// Both the feeding side (SetControllerButton) and the lookup by code (KeyCodeName) build the key
// here, so the two spellings cannot drift apart. Slots count from 0 but the name counts from 1.
std::string ControllerKey(int slot, int button) {
  std::string name = "joystick ";
  name.append(std::to_string(slot + 1)).append(" button ").append(std::to_string(button));
  return name;
}

std::string JoyAxis(int slot, char which) {
  std::string name = "Joy";
  name.append(std::to_string(slot + 1)).append("Axis1");
  name += which;
  return name;
}

// Tested by prefix, so any axis whose name begins with "Mouse" skips the clamp to -1..1 in SetAxis
// and SetAxisShare.
bool Unbounded(std::string_view axis) { return axis.starts_with("Mouse"); }

}  // namespace

// Creating the standard and bound names up front lets HasAxis and HasButton know them before
// anything has been fed.
Input::Input() {
  for (const char* axis : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"}) m_axes[axis] = {};
  for (int j = 1; j <= 8; ++j)
    for (const char* suffix : {"X", "Y"}) m_axes["Joy" + std::to_string(j) + "Axis1" + suffix] = {};
  for (const InputBinding& b : m_bindings.Buttons()) m_buttons[b.name] = {};
  for (const InputBinding& a : m_bindings.Axes()) m_axes[a.name];
}

// The strict comparison lets the earlier value win a tie: own 0.5 against a share of -0.5 reads
// 0.5, while own 0 with shares 0.3 and -0.8 reads -0.8.
float Input::AxisState::Value() const {
  float best = own;
  for (const auto& [source, value] : shares)
    if (std::abs(value) > std::abs(best)) best = value;
  return best;
}

float Input::GetAxis(std::string_view name) const {
  auto it = m_axes.find(name);
  return it == m_axes.end() ? 0.f : it->second.Value();
}

// Null for an unknown name. Down and Up accept null, so the edge queries pass the result straight
// on, and reading never creates an entry.
const Input::ButtonState* Input::Button(std::string_view name) const {
  auto it = m_buttons.find(name);
  return it == m_buttons.end() ? nullptr : &it->second;
}

bool Input::GetButton(std::string_view name) const {
  const ButtonState* b = Button(name);
  return b && b->held;
}
// An edge is a stored frame number compared with the current frame, so nothing has to be cleared
// when a frame ends.
bool Input::GetButtonDown(std::string_view name) const { return Down(Button(name), m_frame); }
bool Input::GetButtonUp(std::string_view name) const { return Up(Button(name), m_frame); }

const Input::ButtonState* Input::Key(std::string_view key) const {
  auto it = m_keys.find(key);
  return it == m_keys.end() ? nullptr : &it->second;
}

const Input::ButtonState* Input::KeyByCode(int keyCode) const {
  const std::string name = KeyCodeName(keyCode);
  return name.empty() ? nullptr : Key(name);
}

bool Input::GetKey(std::string_view key) const {
  const ButtonState* b = Key(key);
  return b && b->held;
}
bool Input::GetKeyDown(std::string_view key) const { return Down(Key(key), m_frame); }
bool Input::GetKeyUp(std::string_view key) const { return Up(Key(key), m_frame); }

bool Input::GetKey(int keyCode) const {
  const ButtonState* b = KeyByCode(keyCode);
  return b && b->held;
}
bool Input::GetKeyDown(int keyCode) const { return Down(KeyByCode(keyCode), m_frame); }
bool Input::GetKeyUp(int keyCode) const { return Up(KeyByCode(keyCode), m_frame); }

// Slot 1, button 3 gives 1000 + 1 * 20 + 3 = 1023. The 0 for bad input lies below the base, so
// KeyCodeName turns it into an empty name and the key queries answer false.
int Input::ControllerButtonKeyCode(int slot, int button) {
  if (!ValidSlot(slot) || button < 0 || button >= kControllerButtons) return 0;
  return kControllerKeyCodeBase + slot * kControllerKeyCodeStride + button;
}

// The inverse of ControllerButtonKeyCode: 1023 has offset 23, which is slot 23 / 20 = 1 and button
// 23 % 20 = 3, hence "joystick 2 button 3".
std::string Input::KeyCodeName(int keyCode) {
  const int offset = keyCode - kControllerKeyCodeBase;
  if (offset < 0 || offset >= kMaxControllers * kControllerKeyCodeStride) return {};
  const int button = offset % kControllerKeyCodeStride;
  // The stride of 20 is wider than the 16 buttons, so codes such as 1016 to 1019 belong to no key.
  if (button >= kControllerButtons) return {};
  return ControllerKey(offset / kControllerKeyCodeStride, button);
}

std::string_view Input::ControllerButtonName(int button) {
  return button >= 0 && button < kControllerButtons ? kButtonNames[size_t(button)] : std::string_view();
}

// The -1 needs no check by callers: the index overloads reject it as out of range and read false
// or 0.
int Input::ControllerButtonIndex(std::string_view name) {
  auto it = std::find(kButtonNames.begin(), kButtonNames.end(), name);
  return it == kButtonNames.end() ? -1 : int(it - kButtonNames.begin());
}

std::string_view Input::ControllerAxisName(int axis) {
  return axis >= 0 && axis < kControllerAxes ? kAxisNames[size_t(axis)] : std::string_view();
}

int Input::ControllerAxisIndex(std::string_view name) {
  auto it = std::find(kAxisNames.begin(), kAxisNames.end(), name);
  return it == kAxisNames.end() ? -1 : int(it - kAxisNames.begin());
}

bool Input::ControllerConnected(int slot) const { return ValidSlot(slot) && m_controllers[size_t(slot)].connected; }

std::string Input::ControllerName(int slot) const {
  return ControllerConnected(slot) ? m_controllers[size_t(slot)].name : std::string();
}

int Input::ControllerCount() const {
  return int(
      std::count_if(m_controllers.begin(), m_controllers.end(), [](const Controller& c) { return c.connected; }));
}

bool Input::GetControllerButton(int slot, int button) const {
  return ControllerConnected(slot) && GetKey(ControllerButtonKeyCode(slot, button));
}
bool Input::GetControllerButton(int slot, std::string_view name) const {
  return GetControllerButton(slot, ControllerButtonIndex(name));
}
// Unlike GetControllerButton, the edge queries do not ask whether the slot is connected, so the
// releases made by DisconnectController can still be read once the slot is free.
bool Input::GetControllerButtonDown(int slot, int button) const {
  return GetKeyDown(ControllerButtonKeyCode(slot, button));
}
bool Input::GetControllerButtonUp(int slot, int button) const {
  return GetKeyUp(ControllerButtonKeyCode(slot, button));
}

// This is the stored device value, with down positive on the sticks. The matching Joy axis has its
// Y sign flipped and may also be overridden by shares.
float Input::GetControllerAxis(int slot, int axis) const {
  if (!ControllerConnected(slot) || axis < 0 || axis >= kControllerAxes) return 0;
  return m_controllers[size_t(slot)].axes[size_t(axis)];
}
float Input::GetControllerAxis(int slot, std::string_view name) const {
  return GetControllerAxis(slot, ControllerAxisIndex(name));
}

bool Input::HasAxis(std::string_view name) const { return m_axes.count(name) > 0; }
bool Input::HasButton(std::string_view name) const { return m_buttons.count(name) > 0; }

bool Input::GetPointerButton(int button) const { return button >= 0 && button < 3 && m_pointer[button].held; }
bool Input::GetPointerButtonDown(int button) const {
  return button >= 0 && button < 3 && Down(&m_pointer[button], m_frame);
}
bool Input::GetPointerButtonUp(int button) const { return button >= 0 && button < 3 && Up(&m_pointer[button], m_frame); }

// Only the axis's own value changes; setting 0 does not bring GetAxis to 0 while a share is
// non-zero.
void Input::SetAxis(std::string_view name, float value) {
  if (!Unbounded(name)) value = std::clamp(value, -1.f, 1.f);
  auto it = m_axes.find(name);
  if (it == m_axes.end()) it = m_axes.emplace(std::string(name), AxisState{}).first;
  it->second.own = value;
}

void Input::SetAxisShare(std::string_view name, std::string_view source, float value) {
  if (!Unbounded(name)) value = std::clamp(value, -1.f, 1.f);
  auto it = m_axes.find(name);
  if (it == m_axes.end()) it = m_axes.emplace(std::string(name), AxisState{}).first;
  auto& shares = it->second.shares;
  // An existing share is updated in place, so sources keep the order in which they first appeared,
  // and that order decides ties in Value.
  auto share = std::find_if(shares.begin(), shares.end(), [&](const auto& s) { return s.first == source; });
  if (share == shares.end())
    shares.emplace_back(std::string(source), value);
  else
    share->second = value;
}

// The one place where edges are stamped, and only when the merged state changes: a second source
// pressing a held button gives no new edge. A press and release fed within the same frame stamp
// both fields, so Down and Up are both true although held is false.
void Input::Settle(ButtonState& b) {
  const bool held = b.own || !b.holders.empty();
  if (b.held == held) return;
  b.held = held;
  (held ? b.downFrame : b.upFrame) = m_edgeFrame;
}

void Input::Press(ButtonState& b, bool down) {
  b.own = down;
  Settle(b);
}

// The reference stays valid when other buttons are added, because map nodes do not move.
Input::ButtonState& Input::ButtonNamed(std::string_view name) {
  auto it = m_buttons.find(name);
  if (it == m_buttons.end()) it = m_buttons.emplace(std::string(name), ButtonState{}).first;
  return it->second;
}

void Input::SetButton(std::string_view name, bool down) { Press(ButtonNamed(name), down); }

void Input::SetButtonShare(std::string_view name, std::string_view source, bool down) {
  ButtonState& b = ButtonNamed(name);
  auto it = std::find(b.holders.begin(), b.holders.end(), source);
  // A source is listed at most once, so one release undoes any number of repeated presses.
  if (down && it == b.holders.end()) b.holders.emplace_back(source);
  if (!down && it != b.holders.end()) b.holders.erase(it);
  Settle(b);
}

void Input::ClearShares(std::string_view source) {
  for (auto& [name, axis] : m_axes)
    std::erase_if(axis.shares, [&](const auto& s) { return s.first == source; });
  for (auto& [name, button] : m_buttons) {
    std::erase(button.holders, source);
    Settle(button);
  }
}

// Re-evaluates the whole table, so it must run after the key, pointer or axis change it is meant
// to pick up. The setters return early when nothing changed, which spares this work.
void Input::RefreshBoundButtons() {
  for (const InputBinding& b : m_bindings.Buttons())
    SetButtonShare(b.name, kBindingsSource, InputBindings::Held(b, *this));
}

void Input::SetBindings(InputBindings bindings) {
  m_bindings = std::move(bindings);
  for (auto& [name, axis] : m_axes)
    std::erase_if(axis.shares, [](const auto& s) { return s.first == kBindingsSource; });
  // The new table's holds are worked out before any button settles, so a button that stays held gives no edge.
  for (auto& [name, button] : m_buttons) std::erase(button.holders, kBindingsSource);
  // Makes the new axes known at once, before EndPoll gives them a value. Names used only by the
  // old table stay known and lose just their bindings share.
  for (const InputBinding& a : m_bindings.Axes()) m_axes[a.name];
  RefreshBoundButtons();
  // Buttons bound only by the old table are not visited by the refresh; this pass releases them,
  // with an up edge, unless something else holds them.
  for (auto& [name, button] : m_buttons) Settle(button);
}

void Input::SetKey(std::string_view key, bool down) {
  auto it = m_keys.find(key);
  if (it == m_keys.end()) it = m_keys.emplace(std::string(key), ButtonState{}).first;
  // Repeated presses of a key that is already down stop here.
  if (it->second.own == down) return;
  Press(it->second, down);
  RefreshBoundButtons();
}

void Input::SetPointerButton(int button, bool down) {
  if (button < 0 || button >= 3 || m_pointer[button].own == down) return;
  // Decided once, at the press, from pointerPosition, which must therefore be current by then.
  // Dragging off the UI does not change it, and a release clears it. It is set before the refresh
  // below so that the bindings see the right owner of the press.
  m_pointerOnUi[button] =
      down && cursor.lockState != CursorLockMode::Locked && m_uiHitTest && m_uiHitTest(pointerPosition);
  Press(m_pointer[button], down);
  RefreshBoundButtons();
}

void Input::AddPointerMotion(glm::vec2 pixels) { m_pendingMotion += pixels; }

void Input::SetTouch(int64_t id, glm::vec2 position, bool down) {
  auto it = m_touches.find(id);
  if (it == m_touches.end()) {
    // Lifting an unknown finger is ignored, so no touch is listed that was never put down.
    if (!down) return;
    it = m_touches.emplace(id, TouchState{}).first;
  }
  it->second.position = position;
  Press(it->second.state, down);
}

std::vector<Touch> Input::Touches() const {
  std::vector<Touch> out;
  for (const auto& [id, t] : m_touches) {
    const bool began = Down(&t.state, m_frame), ended = Up(&t.state, m_frame);
    // A tap that begins and ends within one frame is not held but is still listed, with both began
    // and ended set. A finger lifted after EndPoll drops out for the rest of this frame and is
    // listed as ended in the next.
    if (!t.state.held && !ended) continue;
    out.push_back(Touch{id, t.position, t.state.held, began, ended});
  }
  return out;
}

bool Input::ConnectController(int slot, std::string name) {
  if (!ValidSlot(slot) || m_controllers[size_t(slot)].connected) return false;
  Controller& c = m_controllers[size_t(slot)];
  c.connected = true;
  c.name = std::move(name);
  c.axes.fill(0);
  return true;
}

int Input::FreeControllerSlot() const {
  for (int slot = 0; slot < kMaxControllers; ++slot)
    if (!m_controllers[size_t(slot)].connected) return slot;
  return -1;
}

void Input::DisconnectController(int slot) {
  if (!ControllerConnected(slot)) return;
  // The setters ignore a free slot, so buttons and axes must be reset before connected is cleared;
  // otherwise keys and Joy axes would stay stuck at their last state.
  for (int button = 0; button < kControllerButtons; ++button) SetControllerButton(slot, button, false);
  for (int axis = 0; axis < kControllerAxes; ++axis) SetControllerAxis(slot, axis, 0);
  Controller& c = m_controllers[size_t(slot)];
  c.connected = false;
  c.name.clear();
}

void Input::SetControllerButton(int slot, int button, bool down) {
  if (!ControllerConnected(slot) || button < 0 || button >= kControllerButtons) return;
  // Going through SetKey gives controller buttons the same edges and bound-button updates as
  // keyboard keys.
  SetKey(ControllerKey(slot, button), down);
}

void Input::SetControllerAxis(int slot, int axis, float value) {
  if (!ControllerConnected(slot) || axis < 0 || axis >= kControllerAxes) return;
  value = std::clamp(value, -1.f, 1.f);
  float& stored = m_controllers[size_t(slot)].axes[size_t(axis)];
  if (stored == value) return;
  stored = value;
  if (axis == 0) SetAxis(JoyAxis(slot, 'X'), value);
  // Flips the device's down-positive Y to up-positive: 0.5 becomes -0.5. Zero is handled apart so
  // that a centred stick does not store negative zero.
  if (axis == 1) SetAxis(JoyAxis(slot, 'Y'), value == 0 ? 0.f : -value);
  RefreshBoundButtons();  // triggers bound as buttons
}

void Input::BeginFrame(int64_t frame) {
  m_frame = frame;
  // Events during the poll count for this frame, joining those fed after the last EndPoll, which
  // were already stamped with this number. This relies on frame numbers rising by one. A finger
  // lifted after EndPoll of frame 7 has upFrame 8, survives BeginFrame(8) and is dropped at
  // BeginFrame(9).
  m_edgeFrame = frame;
  // Fingers lifted before this frame are forgotten.
  std::erase_if(m_touches, [frame](const auto& t) { return !t.second.state.held && t.second.state.upFrame < frame; });
}

void Input::EndPoll(float frameSeconds) {
  // Motion is taken and reset together, so pixels added after this point count for the next frame.
  m_motion = m_pendingMotion;
  m_pendingMotion = glm::vec2(0);
  // The view turns while the pointer is locked, or while the right button is held from a press
  // that did not start on the UI.
  const bool look = cursor.lockState == CursorLockMode::Locked || (GetPointerButton(1) && !PointerButtonOnUi(1));
  for (const InputBinding& a : m_bindings.Axes())
    SetAxisShare(a.name, kBindingsSource, m_bindings.AxisValue(a, *this, m_motion, look, frameSeconds));
  // Must come last: from here until BeginFrame, new edges are stamped for the next frame, so game
  // code already running in this one does not see half of them.
  m_edgeFrame = m_frame + 1;
}

}  // namespace veloria
