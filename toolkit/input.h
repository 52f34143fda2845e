// Input devices for up to four local players: each device has a two-axis direction and sixteen buttons, fed by
// the game controller bound to it and, for the first two players, by keyboard keys standing in for it. A device
// raises press and release events; the manager binds newly attached controllers to the device of the same number
// and announces them. The manager is a behaviour that updates every device once a frame.
//
// A controller is bound for good: once removed its buttons read released and its stick centred, and a controller
// attached later in the same slot drives the same device. Controllers in slots above the last device are left
// unbound (reported once while they stay attached).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/object.h"
#include "platform/ui/ui_event.h"

namespace veloria {
class Input;
}

/// Names of the buttons a game can ask for.
enum class eFriendlyName {
  BUTTON_UNKNOWN = 0,
  BUTTON_LEFT = 1,
  BUTTON_RIGHT = 2,
  BUTTON_UP = 3,
  BUTTON_DOWN = 4,
  BUTTON_A = 5,
  BUTTON_B = 6,
  BUTTON_X = 7,
  BUTTON_Y = 8,
  BUTTON_START = 9,
  BUTTON_SELECT = 10,
  COUNT = 11
};

/// What happened to a button.
enum class eZuButtonEvent { DOWN = 0, UP = 1 };

/// One button of a device.
struct ZuButtonState {
  /// Held now.
  bool _bDown = false;
  /// The name the game knows it by.
  eFriendlyName _friendlyName = eFriendlyName::BUTTON_UNKNOWN;
  /// Its index on the controller, 0 to 15 (-1 for the state of a name that no button carries).
  int _rawButtonIndex = 0;
};

/// One player's device: a direction, sixteen buttons, keyboard stand-ins.
class ZuInputDevice {
 public:
  /// Buttons per device.
  static constexpr int C_BUTTON_COUNT = 16;
  /// Axes per device (x, y).
  static constexpr int C_AXIS_COUNT = 2;

  /// The device's number, 0 to 3.
  int _uniqueID = 0;
  /// Slot of the controller bound to the device; -1 while none is bound.
  int _engineGamepadID = -1;
  /// The engine's key code of button 0 of the bound controller (button i is that code + i); 0 without one.
  int _buttonZeroGamepadKeycode = 0;
  /// The current direction (x, y).
  std::vector<float> _axis = std::vector<float>(C_AXIS_COUNT, 0.f);
  /// The buttons, by raw index.
  std::vector<ZuButtonState> _buttons;
  /// Keyboard keys (engine key names) standing in for the controller, indexed by eFriendlyName; "" for none.
  std::vector<std::string> _altKeys = std::vector<std::string>(size_t(eFriendlyName::COUNT));
  /// Keyboard keys are set.
  bool _bUsingAltKeys = false;
  /// Raised on every press and release, with the button and what happened.
  veloria::UiEvent<const ZuButtonState&, eZuButtonEvent> OnButtonEvent;
  /// Keep the stick's analog values instead of pushing a deflected stick to full length.
  bool _bGamepadAnalog = false;

  /// Makes the sixteen button states (raw indices 0 to 15); button 0 is BUTTON_A, button 1 BUTTON_B.
  void Init(int uniqueID);
  /// Binds the controller in slot engineGamepadID (0 to 7); another slot logs an error and binds no buttons.
  void InitGamepad(int engineGamepadID);
  /// Stores the keys under BUTTON_LEFT, BUTTON_RIGHT, BUTTON_UP, BUTTON_DOWN, BUTTON_A and BUTTON_B and turns the
  /// keyboard on.
  void SetAltKeys(std::string left, std::string right, std::string up, std::string down, std::string button1,
                  std::string button2);
  /// The current value of axis 0 (x) or 1 (y); 0 for another axis.
  float GetAxis(int axis) const;
  /// Index of the first button with that name, or -1.
  int GetButtonRawIndexFromFriendlyName(eFriendlyName friendlyName) const;
  /// The button with that name; a released state with raw index -1 when no button carries it.
  ZuButtonState GetButtonState(eFriendlyName friendlyName) const;
  /// The named button is held on the controller, or its keyboard key is held.
  bool GetButton(eFriendlyName friendlyName) const;
  /// The device's number.
  int GetUniqueID() const { return _uniqueID; }
  /// Slot of the bound controller, -1 without one.
  int GetEngineGamepadID() const { return _engineGamepadID; }

  /// One frame: the direction from the controller and the keys, the buttons' held flags, then the events.
  void UpdateDevice(const veloria::Input& input);
};

/// The players' devices, updated every frame; binds and announces attached controllers.
class ZuInputManager : public veloria::Behaviour {
 public:
  /// Most local players.
  static constexpr int C_MAX_PLAYERS = 4;
  /// The instance: the manager made most recently (absent once it is destroyed).
  static inline veloria::Ref<ZuInputManager> _this;

  /// Raised with the device a newly attached controller was bound to.
  veloria::UiEvent<ZuInputDevice&> OnGamepadConnected;
  /// The devices, numbered 0 to 3 in order.
  std::vector<std::shared_ptr<ZuInputDevice>> _devices;
  /// Number of the next device made.
  int _nextID = 0;

  /// Makes this manager the instance and the four devices: 0 on the arrow keys, right control and slash, 1 on
  /// A, D, W, S, space and N, 2 and 3 on controllers only.
  ZuInputManager();
  /// The instance; nullptr when there is none.
  static ZuInputManager* Get();
  /// The device bound to that controller slot, or none.
  std::shared_ptr<ZuInputDevice> GetDeviceByEngineID(int engineJoystickID) const;
  /// The device with that number, or none.
  std::shared_ptr<ZuInputDevice> GetDeviceByUniqueID(int uniqueID) const;

  void OnFrame() override;

  /// Scripts' form of Get: the instance as a reference.
  veloria::Ref<ZuInputManager> GetInstance() const { return _this; }

 private:
  std::vector<bool> m_reportedUnbound = std::vector<bool>(16, false);
};
