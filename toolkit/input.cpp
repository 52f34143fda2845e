// The players' input devices: binding controllers, reading sticks and keys, and raising button events.
#include "toolkit/input.h"

#include <cmath>

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

constexpr std::string_view kTag = "input";
// A stick deflected further than this is pushed to full length unless the device keeps analog values.
constexpr float kDigitalThreshold = 0.2f;

size_t Index(eFriendlyName name) { return size_t(name); }

bool InRange(eFriendlyName name) { return int(name) >= 0 && name < eFriendlyName::COUNT; }

// Slots count from 0 but the axis names count from 1: slot 0 with 'X' gives "Joy1Axis1X", slot 3
// with 'Y' gives "Joy4Axis1Y".
std::string JoyAxis(int gamepad, char which) {
  std::string name = "Joy";
  name.append(std::to_string(gamepad + 1)).append("Axis1");
  name += which;
  return name;
}

}  // namespace

// Replaces the whole button list, so earlier names and held flags are lost. Buttons 2 to 15 stay
// BUTTON_UNKNOWN, and a lookup of BUTTON_X, for example, then finds nothing until some code names
// a button.
void ZuInputDevice::Init(int uniqueID) {
  _uniqueID = uniqueID;
  _buttons.assign(C_BUTTON_COUNT, ZuButtonState{});
  for (int i = 0; i < C_BUTTON_COUNT; ++i) _buttons[size_t(i)]._rawButtonIndex = i;
  _buttons[0]._friendlyName = eFriendlyName::BUTTON_A;
  _buttons[1]._friendlyName = eFriendlyName::BUTTON_B;
}

void ZuInputDevice::InitGamepad(int engineGamepadID) {
  // Stored before the key code is looked up, so a device whose lookup gives 0 still counts as
  // bound: the manager finds it by slot and does not bind it again each frame. UpdateDevice then
  // still reads its stick but skips its buttons.
  _engineGamepadID = engineGamepadID;
  _buttonZeroGamepadKeycode = Input::ControllerButtonKeyCode(engineGamepadID, 0);
  if (_buttonZeroGamepadKeycode == 0) Log::Error("We don't handle this joystick yet", kTag);
}

void ZuInputDevice::SetAltKeys(std::string left, std::string right, std::string up, std::string down,
                               std::string button1, std::string button2) {
  // Starts from empty strings, so names without a parameter here, such as BUTTON_START, have no
  // key; readers take "" as no key.
  _altKeys.assign(size_t(eFriendlyName::COUNT), std::string());
  _altKeys[Index(eFriendlyName::BUTTON_LEFT)] = std::move(left);
  _altKeys[Index(eFriendlyName::BUTTON_RIGHT)] = std::move(right);
  _altKeys[Index(eFriendlyName::BUTTON_UP)] = std::move(up);
  _altKeys[Index(eFriendlyName::BUTTON_DOWN)] = std::move(down);
  _altKeys[Index(eFriendlyName::BUTTON_A)] = std::move(button1);
  _altKeys[Index(eFriendlyName::BUTTON_B)] = std::move(button2);
  _bUsingAltKeys = true;
}

float ZuInputDevice::GetAxis(int axis) const {
  return axis >= 0 && size_t(axis) < _axis.size() ? _axis[size_t(axis)] : 0.f;
}

int ZuInputDevice::GetButtonRawIndexFromFriendlyName(eFriendlyName friendlyName) const {
  for (size_t i = 0; i < _buttons.size(); ++i)
    if (_buttons[i]._friendlyName == friendlyName) return int(i);
  return -1;
}

ZuButtonState ZuInputDevice::GetButtonState(eFriendlyName friendlyName) const {
  const int index = GetButtonRawIndexFromFriendlyName(friendlyName);
  if (index < 0) return ZuButtonState{false, eFriendlyName::BUTTON_UNKNOWN, -1};
  return _buttons[size_t(index)];
}

// The controller half is the flag stored by the last UpdateDevice, while the keyboard half asks
// the current world's input at the time of the call. After Init no button is named BUTTON_LEFT, so
// that name is answered by its key alone; stick movement does not count.
bool ZuInputDevice::GetButton(eFriendlyName friendlyName) const {
  if (GetButtonState(friendlyName)._bDown) return true;
  // The name is range-checked before it becomes an index, and the size is checked too because
  // _altKeys is a public list that may have been replaced by a shorter one.
  if (!_bUsingAltKeys || !InRange(friendlyName) || Index(friendlyName) >= _altKeys.size()) return false;
  const std::string& key = _altKeys[Index(friendlyName)];
  World* world = World::Current();
  return !key.empty() && world && world->input().GetKey(key);
}

void ZuInputDevice::UpdateDevice(const Input& input) {
  // Starting from zero each frame centres the direction when neither stick nor key is active, and
  // guarantees the two elements written below.
  _axis.assign(C_AXIS_COUNT, 0.f);
  if (_engineGamepadID != -1) {
    float x = input.GetAxis(JoyAxis(_engineGamepadID, 'X'));
    float y = input.GetAxis(JoyAxis(_engineGamepadID, 'Y'));
    const float length = std::sqrt(x * x + y * y);
    // The threshold also keeps a centred stick from dividing by zero. With analog off, (0.3, 0.4)
    // has length 0.5 and becomes (0.6, 0.8), while (0.1, 0.1), length about 0.14, passes
    // unchanged.
    if (!_bGamepadAnalog && length > kDigitalThreshold) {
      x /= length;
      y /= length;
    }
    _axis[0] = x;
    _axis[1] = y;
  }
  auto held = [&](eFriendlyName name) {
    const std::string& key = _altKeys.size() > Index(name) ? _altKeys[Index(name)] : std::string();
    return !key.empty() && input.GetKey(key);
  };
  // Keys override the stick one axis at a time, and later tests win: left and right together give
  // 1, up and down together give 1 (down). Two keys are not scaled to unit length, so right with
  // down gives (1, 1).
  if (_bUsingAltKeys) {
    if (held(eFriendlyName::BUTTON_LEFT)) _axis[0] = -1;
    if (held(eFriendlyName::BUTTON_RIGHT)) _axis[0] = 1;
    if (held(eFriendlyName::BUTTON_UP)) _axis[1] = -1;
    if (held(eFriendlyName::BUTTON_DOWN)) _axis[1] = 1;
  }
  if (_buttonZeroGamepadKeycode != 0) {
    // Every held flag is refreshed before the first event, so a listener that queries another
    // button sees this frame's state. Presses are raised in index order, then releases.
    for (size_t i = 0; i < _buttons.size(); ++i) _buttons[i]._bDown = input.GetKey(_buttonZeroGamepadKeycode + int(i));
    for (size_t i = 0; i < _buttons.size(); ++i)
      if (input.GetKeyDown(_buttonZeroGamepadKeycode + int(i))) OnButtonEvent.Invoke(_buttons[i], eZuButtonEvent::DOWN);
    for (size_t i = 0; i < _buttons.size(); ++i)
      if (input.GetKeyUp(_buttonZeroGamepadKeycode + int(i))) OnButtonEvent.Invoke(_buttons[i], eZuButtonEvent::UP);
  }
  // The BUTTON_A key reports through button 0, the button Init gives that name. The flag _bDown
  // follows the controller, so for a key the event argument tells press from release.
  if (_bUsingAltKeys && !_buttons.empty() && _altKeys.size() > Index(eFriendlyName::BUTTON_A)) {
    const std::string& key = _altKeys[Index(eFriendlyName::BUTTON_A)];
    if (!key.empty() && input.GetKeyDown(key)) OnButtonEvent.Invoke(_buttons[0], eZuButtonEvent::DOWN);
    if (!key.empty() && input.GetKeyUp(key)) OnButtonEvent.Invoke(_buttons[0], eZuButtonEvent::UP);
  }
}

ZuInputManager::ZuInputManager() {
  _this = Ref<ZuInputManager>(this);
  for (int i = 0; i < C_MAX_PLAYERS; ++i) {
    auto device = std::make_shared<ZuInputDevice>();
    // Numbers run from 0 in list order, and OnFrame relies on this to match a device to the
    // controller slot of the same number.
    device->Init(_nextID++);
    _devices.push_back(std::move(device));
  }
  _devices[0]->SetAltKeys("left", "right", "up", "down", "right ctrl", "/");
  _devices[1]->SetAltKeys("a", "d", "w", "s", "space", "n");
}

ZuInputManager* ZuInputManager::Get() { return _this.Get(); }

// Unbound devices hold -1, so asking for -1 returns the first device without a controller.
std::shared_ptr<ZuInputDevice> ZuInputManager::GetDeviceByEngineID(int engineJoystickID) const {
  for (const auto& device : _devices)
    if (device && device->_engineGamepadID == engineJoystickID) return device;
  return nullptr;
}

std::shared_ptr<ZuInputDevice> ZuInputManager::GetDeviceByUniqueID(int uniqueID) const {
  for (const auto& device : _devices)
    if (device && device->_uniqueID == uniqueID) return device;
  return nullptr;
}

// Binding comes before updating, so a controller found in this frame is also read in this frame.
void ZuInputManager::OnFrame() {
  const Input& input = GetWorld().input();
  for (int slot = 0; slot < Input::kMaxControllers; ++slot) {
    if (!input.ControllerConnected(slot)) {
      // Clearing the flag lets the warning appear again if a controller returns to this slot. The
      // device's binding is left alone.
      m_reportedUnbound[size_t(slot)] = false;
      continue;
    }
    // A bound slot is skipped, so reattaching a controller does not raise OnGamepadConnected
    // again.
    if (GetDeviceByEngineID(slot)) continue;
    // With the four devices made by the constructor, slot 2 gets device 2, while slot 4 finds none
    // and is reported as controller 5.
    std::shared_ptr<ZuInputDevice> device = GetDeviceByUniqueID(slot);
    if (!device) {
      if (!m_reportedUnbound[size_t(slot)])
        Log::Warning("controller " + std::to_string(slot + 1) + " (" + input.ControllerName(slot) +
                         ") is not used: there is no player device " + std::to_string(slot),
                     kTag);
      m_reportedUnbound[size_t(slot)] = true;
      continue;
    }
    // Listeners are told after binding, so they see the slot and key code already set, and a
    // change to _bGamepadAnalog takes effect in this frame's read. The local shared pointer keeps
    // the device alive even if a listener removes it from the list.
    device->InitGamepad(slot);
    OnGamepadConnected.Invoke(*device);
  }
  // A listener may change the list; the devices of this frame are the ones present now.
  const std::vector<std::shared_ptr<ZuInputDevice>> devices = _devices;
  for (const auto& device : devices)
    if (device) device->UpdateDevice(input);
}

VELORIA_RECORD(ZuButtonState) {
  type.Field("_bDown", &ZuButtonState::_bDown);
  type.Field("_friendlyName", &ZuButtonState::_friendlyName);
  type.Field("_rawButtonIndex", &ZuButtonState::_rawButtonIndex);
}

VELORIA_RECORD(ZuInputDevice) {
  type.Field("_uniqueID", &ZuInputDevice::_uniqueID);
  type.Field("_engineGamepadID", &ZuInputDevice::_engineGamepadID);
  type.Field("_buttonZeroGamepadKeycode", &ZuInputDevice::_buttonZeroGamepadKeycode);
  type.Field("_axis", &ZuInputDevice::_axis);
  type.Field("_buttons", &ZuInputDevice::_buttons);
  type.Field("_altKeys", &ZuInputDevice::_altKeys);
  type.Field("_bUsingAltKeys", &ZuInputDevice::_bUsingAltKeys);
  type.Field("_bGamepadAnalog", &ZuInputDevice::_bGamepadAnalog);
}

VELORIA_REGISTER(ZuInputManager, Behaviour) {
  // Static members have no member pointer to register as a field, so this and C_MAX_PLAYERS go
  // through getters that ignore the object.
  type.Property("_this", ValueType::Entity,
                [](const ZuInputManager&) { return Value(Ref<Entity>(ZuInputManager::_this)); });
  type.Property("C_MAX_PLAYERS", ValueType::Int,
                [](const ZuInputManager&) { return Value(ZuInputManager::C_MAX_PLAYERS); });
  type.Field("_devices", &ZuInputManager::_devices);
  type.Field("_nextID", &ZuInputManager::_nextID);
  // Registered through GetInstance, which returns a reference instead of the raw pointer that the
  // static Get returns.
  type.Op("Get", &ZuInputManager::GetInstance);
  type.Op("GetDeviceByEngineID", &ZuInputManager::GetDeviceByEngineID);
  type.Op("GetDeviceByUniqueID", &ZuInputManager::GetDeviceByUniqueID);
}
