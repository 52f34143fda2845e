// Input bindings: the table that turns keys, mouse buttons, mouse motion and controller buttons and axes into the
// named buttons and axes game code reads ("Jump", "Horizontal", "Mouse X"...). The input map owns one table and
// applies it in every backend: a bound button follows its sources the moment a source changes (so a tap between
// two frames still gives a press and a release), and bound axes are worked out once a frame, after the poll.
//
// Rules
// - A button is held while any of its sources is held. Sources: a key by name ("space", "left shift", "f1",
//   "keypad 1"; "comma" and "slash" stand for the keys "," and "/"), "mouse left|right|middle", and
//   "controller NAME" with a standard button name ("a", "leftstick", "rightshoulder"...) or a trigger
//   ("lefttrigger", "righttrigger", held beyond half way). Controller sources read every attached controller.
//   A mouse button pressed on the UI feeds no binding until it is released (Input::PointerButtonOnUi).
// - An axis reads the source of largest magnitude (the first listed wins a tie). Sources: a key pair
//   "PLUS / MINUS" (+1, -1, 0 when both or neither are held), a single key (+1), "controller AXIS" or
//   "controller -AXIS" (negated) with a standard axis name, and "mouse x" / "mouse y" (pointer motion this frame,
//   right and up positive, times mousePerPixel). Mouse motion counts only while the pointer is locked or the
//   right mouse button is held (and was not pressed on the UI), so a free pointer can move over menus without
//   turning the view.
// - Look axes (names starting with "Mouse") are per-frame amounts: on them every source except mouse motion is a
//   rate, times stickLookPerSecond and the frame's real time.
// - Defaults: "Horizontal" = d / a, right / left, controller leftx; "Vertical" = w / s, up / down,
//   controller -lefty (up is +1, like the keys); "Mouse X" = mouse x, controller rightx; "Mouse Y" = mouse y,
//   controller -righty. Buttons: Jump = space, controller a; Sprint = left shift, controller leftstick;
//   Fire1 = mouse left, controller righttrigger; Fire2 = mouse right, controller lefttrigger; Fire3 = mouse
//   middle; Submit = return, keypad enter, controller a; Cancel = escape, controller b; Interact = e,
//   controller x; Inventory = tab, i, controller y; Craft = r, controller back; Aim = q, controller
//   rightshoulder; Camera = c, controller rightstick.
// - Settings remap them: `bind.NAME = SOURCE, SOURCE...` for a button and `axis.NAME = SOURCE, ...` for an axis
//   (`none` unbinds; new names add bindings). A bad entry logs one line naming the setting and the bad part,
//   and that binding keeps what it had. `mouse_sensitivity` and `stick_look_speed` set the two scales.
#pragma once

#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veloria {

class Input;
class Settings;

/// One thing a binding reads.
struct InputSource {
  /// The device part a source reads.
  enum class Kind { Key, KeyPair, MouseButton, MouseMotion, ControllerButton, ControllerAxis };
  Kind kind = Kind::Key;    ///< what is read
  std::string key;          ///< the key (Key), or the key that pushes +1 (KeyPair)
  std::string negativeKey;  ///< the key that pushes -1 (KeyPair)
  int index = 0;            ///< mouse button 0..2, motion axis 0 (x) or 1 (y), controller button or axis index
  bool negated = false;     ///< a controller axis read negated

  /// The source in the settings syntax ("d / a", "controller -lefty").
  std::string Text() const;
  /// Sources are equal when they read the same thing.
  bool operator==(const InputSource&) const = default;
};

/// A named button or axis and what feeds it.
struct InputBinding {
  std::string name;                  ///< the button or axis name
  std::vector<InputSource> sources;  ///< in the order written
};

/// The table of button and axis bindings.
class InputBindings {
 public:
  /// The default table (see the rules above).
  static InputBindings Defaults();
  /// An empty table: nothing is bound.
  InputBindings() = default;

  /// Axis units per pixel of mouse motion.
  float mousePerPixel = 0.1f;
  /// Look-axis units per second from a full stick or a held key.
  float stickLookPerSecond = 24;

  /// The button bindings, in the order added.
  const std::vector<InputBinding>& Buttons() const { return m_buttons; }
  /// The axis bindings, in the order added.
  const std::vector<InputBinding>& Axes() const { return m_axes; }
  /// The binding of a button or axis, or nullptr.
  const InputBinding* FindButton(std::string_view name) const;
  const InputBinding* FindAxis(std::string_view name) const;
  /// Binds a button or axis to these sources, replacing what it had (an empty list unbinds it).
  void BindButton(std::string_view name, std::vector<InputSource> sources);
  void BindAxis(std::string_view name, std::vector<InputSource> sources);

  /// Parses a source list of a button ("space, controller a", or "none"); nullopt with the reason.
  static std::optional<std::vector<InputSource>> ParseButtonSources(std::string_view text, std::string* error);
  /// Parses a source list of an axis ("d / a, controller leftx", or "none"); nullopt with the reason.
  static std::optional<std::vector<InputSource>> ParseAxisSources(std::string_view text, std::string* error);
  /// The settings text of a source list ("none" for an empty one).
  static std::string Text(const std::vector<InputSource>& sources);
  /// Whether a name is a key this table knows ("a", "space", "left shift", "keypad enter"...).
  static bool IsKeyName(std::string_view key);
  /// Every key name a binding may use (the window's names of the keys of a standard keyboard).
  static const std::vector<std::string>& KeyNames();

  /// Applies the bind.* and axis.* settings and the two scales; every bad entry logs one line and changes
  /// nothing. Returns the number of bad entries.
  int Configure(const Settings& settings);

  /// Whether any source of a button binding is held.
  static bool Held(const InputBinding& binding, const Input& input);
  /// An axis binding's value: motion is this frame's pointer motion in pixels (up positive), lookActive whether
  /// mouse motion counts, frameSeconds the frame's real time.
  float AxisValue(const InputBinding& binding, const Input& input, glm::vec2 motion, bool lookActive,
                  float frameSeconds) const;

 private:
  std::vector<InputBinding> m_buttons;
  std::vector<InputBinding> m_axes;
};

}  // namespace veloria
