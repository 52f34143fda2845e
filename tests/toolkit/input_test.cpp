// The players' input devices on a headless world whose input map the test feeds: keyboard players 1 and 2,
// controllers bound as they attach, the stick's digital and analog readings, button events in order, and the
// names scripts reach.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/field_path.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "toolkit/input.h"

using namespace veloria;

namespace {

// Ties a fresh world to one manager and records what its devices do. A test feeds keys, axes or
// controller buttons through input(), calls Frame() so the devices read them, then compares events
// and connected with what it expects. Both vectors keep growing until a test clears them, so
// comparing a whole vector also proves that nothing extra was raised.
struct Rig {
  World world;
  ZuInputManager* manager = nullptr;
  // Holds warnings and errors only; the subscriber below drops other levels, so a test can assert
  // that this is empty.
  std::vector<LogEntry> logged;
  LogSubscription subscription;
  // Every button event of every device: (device, raw index, event).
  std::vector<std::tuple<int, int, eZuButtonEvent>> events;
  // Unique IDs in the order of their announcements. The listener appends without looking for
  // duplicates, so a device announced twice would show up twice.
  std::vector<int> connected;

  Rig() {
    Log::SetEchoToStderr(false);
    // Subscribed before the manager is created, so that warnings raised during its setup are kept
    // too.
    subscription = Log::Subscribe([this](const LogEntry& e) {
      if (e.level == LogLevel::Warning || e.level == LogLevel::Error) logged.push_back(e);
    });
    manager = &world.CreateObject("Input").AddComponent<ZuInputManager>();
    // The devices exist as soon as the component is added, so the listeners are in place before
    // the first frame.
    for (const auto& device : manager->_devices) {
      // Captured by value because the event passes the button and the kind of event, but not the
      // device they belong to.
      const int id = device->_uniqueID;
      device->OnButtonEvent.AddListener([this, id](const ZuButtonState& b, eZuButtonEvent e) {
        events.emplace_back(id, b._rawButtonIndex, e);
      });
    }
    manager->OnGamepadConnected.AddListener([this](ZuInputDevice& d) { connected.push_back(d._uniqueID); });
  }
  // The log callback writes to logged through this, so it has to be gone before the members are
  // destroyed.
  ~Rig() { Log::Unsubscribe(subscription); }
  Input& input() { return world.input(); }
  // at() throws for a bad index instead of reading past the end; a negative i becomes a huge
  // size_t and throws as well.
  ZuInputDevice& Device(int i) { return *manager->_devices.at(size_t(i)); }
  // Input set by a test shows in the devices' axes, held flags and events only after this step.
  void Frame() { world.Step(1.0 / 60.0); }
};

// No frame is stepped here, so all that is checked must already be in place when AddComponent
// returns.
TEST(ZuInputManager, MakesFourNumberedDevicesWithKeysForTheFirstTwo) {
  Rig rig;
  EXPECT_EQ(ZuInputManager::Get(), rig.manager);
  ASSERT_EQ(rig.manager->_devices.size(), 4u);
  EXPECT_EQ(rig.manager->_nextID, 4);
  for (int i = 0; i < 4; ++i) {
    ZuInputDevice& d = rig.Device(i);
    EXPECT_EQ(d.GetUniqueID(), i);
    // -1 stands for no controller; the key code beside it stays 0 until a controller is bound.
    EXPECT_EQ(d.GetEngineGamepadID(), -1);
    EXPECT_EQ(d._buttonZeroGamepadKeycode, 0);
    EXPECT_FALSE(d._bGamepadAnalog);
    ASSERT_EQ(d._buttons.size(), size_t(ZuInputDevice::C_BUTTON_COUNT));
    for (int b = 0; b < ZuInputDevice::C_BUTTON_COUNT; ++b) {
      EXPECT_EQ(d._buttons[size_t(b)]._rawButtonIndex, b);
      // Only raw buttons 0 and 1 carry a name of their own. The others share BUTTON_UNKNOWN, so a
      // lookup by that name has several matches.
      const eFriendlyName expected =
          b == 0 ? eFriendlyName::BUTTON_A : b == 1 ? eFriendlyName::BUTTON_B : eFriendlyName::BUTTON_UNKNOWN;
      EXPECT_EQ(d._buttons[size_t(b)]._friendlyName, expected);
    }
    EXPECT_EQ(rig.manager->GetDeviceByUniqueID(i).get(), &d);
  }
  EXPECT_EQ(rig.manager->GetDeviceByUniqueID(4), nullptr);
  // No device has engine ID 0 yet, since all four still hold -1; the lookup gives null rather than
  // a free device.
  EXPECT_EQ(rig.manager->GetDeviceByEngineID(0), nullptr);
  EXPECT_TRUE(rig.Device(0)._bUsingAltKeys);
  EXPECT_TRUE(rig.Device(1)._bUsingAltKeys);
  EXPECT_FALSE(rig.Device(2)._bUsingAltKeys);
  EXPECT_FALSE(rig.Device(3)._bUsingAltKeys);
  using E = eFriendlyName;
  // The list is indexed by eFriendlyName, so its size is asserted before entries are read.
  const std::vector<std::string>& keys = rig.Device(1)._altKeys;
  ASSERT_EQ(keys.size(), size_t(E::COUNT));
  EXPECT_EQ(keys[size_t(E::BUTTON_LEFT)], "a");
  EXPECT_EQ(keys[size_t(E::BUTTON_RIGHT)], "d");
  EXPECT_EQ(keys[size_t(E::BUTTON_UP)], "w");
  EXPECT_EQ(keys[size_t(E::BUTTON_DOWN)], "s");
  EXPECT_EQ(keys[size_t(E::BUTTON_A)], "space");
  EXPECT_EQ(keys[size_t(E::BUTTON_B)], "n");
  EXPECT_EQ(keys[size_t(E::BUTTON_X)], "");
  EXPECT_EQ(rig.Device(0)._altKeys[size_t(E::BUTTON_A)], "right ctrl");
  EXPECT_EQ(rig.Device(0)._altKeys[size_t(E::BUTTON_B)], "/");
}

// Right wins over left and down wins over up when both are held: left with right gives x = 1, up
// with down gives y = 1. Up is negative y. Keys of another player leave the device at 0, and
// device 2 has no keys at all.
TEST(ZuInputManager, KeyboardKeysSetTheDirection) {
  struct Case {
    int device;
    std::vector<std::string> keys;
    float x, y;
  };
  const std::vector<Case> cases = {
      {0, {}, 0, 0},
      {0, {"right"}, 1, 0},
      {0, {"up"}, 0, -1},
      {0, {"left"}, -1, 0},
      {0, {"down", "left"}, -1, 1},
      {0, {"left", "right"}, 1, 0},
      {0, {"up", "down"}, 0, 1},
      {0, {"d", "w"}, 0, 0},  // player 2's keys
      {1, {"d", "w"}, 1, -1},
      {1, {"a"}, -1, 0},
      {1, {"s"}, 0, 1},
      {1, {"right"}, 0, 0},
      {2, {"right", "d"}, 0, 0},
  };
  for (const Case& c : cases) {
    // A rig for each case keeps keys held in one case from leaking into the next.
    Rig rig;
    std::string trace = "device " + std::to_string(c.device);
    for (const std::string& key : c.keys) {
      rig.input().SetKey(key, true);
      trace.append(" ").append(key);
    }
    SCOPED_TRACE(trace);
    rig.Frame();
    EXPECT_EQ(rig.Device(c.device).GetAxis(0), c.x);
    EXPECT_EQ(rig.Device(c.device).GetAxis(1), c.y);
    EXPECT_EQ(rig.Device(c.device).GetAxis(2), 0.f);
    // The keys are released and the world stepped again to show that a direction does not outlast
    // its keys.
    for (const std::string& key : c.keys) rig.input().SetKey(key, false);
    rig.Frame();
    EXPECT_EQ(rig.Device(c.device).GetAxis(0), 0.f) << "the direction is made afresh every frame";
    EXPECT_EQ(rig.Device(c.device).GetAxis(1), 0.f);
  }
}

TEST(ZuInputManager, KeyboardButtonsAndTheirEvents) {
  Rig rig;
  using E = eFriendlyName;
  rig.input().SetKey("space", true);
  rig.Frame();
  EXPECT_TRUE(rig.Device(1).GetButton(E::BUTTON_A));
  EXPECT_FALSE(rig.Device(1).GetButton(E::BUTTON_B));
  EXPECT_FALSE(rig.Device(0).GetButton(E::BUTTON_A));
  EXPECT_FALSE(rig.Device(1)._buttons[0]._bDown) << "keys leave the held flags alone";
  EXPECT_FALSE(rig.Device(1).GetButtonState(E::BUTTON_A)._bDown);
  ASSERT_EQ(rig.events.size(), 1u);
  EXPECT_EQ(rig.events[0], std::make_tuple(1, 0, eZuButtonEvent::DOWN));

  rig.Frame();
  EXPECT_TRUE(rig.Device(1).GetButton(E::BUTTON_A));
  EXPECT_EQ(rig.events.size(), 1u) << "a held key raises nothing more";

  // Only the BUTTON_A key raises events; every stand-in key counts for GetButton.
  rig.input().SetKey("space", false);
  rig.input().SetKey("n", true);
  rig.input().SetKey("/", true);
  rig.input().SetKey("left", true);
  rig.Frame();
  EXPECT_FALSE(rig.Device(1).GetButton(E::BUTTON_A));
  EXPECT_TRUE(rig.Device(1).GetButton(E::BUTTON_B));
  EXPECT_TRUE(rig.Device(0).GetButton(E::BUTTON_B));
  EXPECT_TRUE(rig.Device(0).GetButton(E::BUTTON_LEFT));
  EXPECT_FALSE(rig.Device(0).GetButton(E::BUTTON_X));
  EXPECT_FALSE(rig.Device(2).GetButton(E::BUTTON_LEFT));
  // The count goes from 1 to 2 through the release of space alone; n, / and left went down in the
  // same frame and add nothing.
  ASSERT_EQ(rig.events.size(), 2u);
  EXPECT_EQ(rig.events[1], std::make_tuple(1, 0, eZuButtonEvent::UP));

  // A tap within one frame gives both events in that frame.
  rig.input().SetKey("right ctrl", true);
  rig.input().SetKey("right ctrl", false);
  // The key is up again when the world steps, so its held state alone could not produce these two
  // events.
  rig.Frame();
  ASSERT_EQ(rig.events.size(), 4u);
  EXPECT_EQ(rig.events[2], std::make_tuple(0, 0, eZuButtonEvent::DOWN));
  EXPECT_EQ(rig.events[3], std::make_tuple(0, 0, eZuButtonEvent::UP));
}

TEST(ZuInputManager, NamesThatNoButtonCarries) {
  Rig rig;
  ZuInputDevice& d = rig.Device(0);
  EXPECT_EQ(d.GetButtonRawIndexFromFriendlyName(eFriendlyName::BUTTON_A), 0);
  EXPECT_EQ(d.GetButtonRawIndexFromFriendlyName(eFriendlyName::BUTTON_B), 1);
  // Buttons 2 and up are all BUTTON_UNKNOWN; the search stops at the first match, which is 2.
  EXPECT_EQ(d.GetButtonRawIndexFromFriendlyName(eFriendlyName::BUTTON_UNKNOWN), 2);
  EXPECT_EQ(d.GetButtonRawIndexFromFriendlyName(eFriendlyName::BUTTON_START), -1);
  const ZuButtonState none = d.GetButtonState(eFriendlyName::BUTTON_START);
  EXPECT_FALSE(none._bDown);
  EXPECT_EQ(none._rawButtonIndex, -1);
  EXPECT_FALSE(d.GetButton(eFriendlyName::BUTTON_START));
  // COUNT equals the size of the key list, so taken as an index it would point one past the end.
  // The query has to answer false instead.
  EXPECT_FALSE(d.GetButton(eFriendlyName::COUNT));
  EXPECT_FALSE(d.GetButton(static_cast<eFriendlyName>(40)));
}

TEST(ZuInputManager, AnAttachedControllerIsBoundOnceAndAnnouncedOnce) {
  Rig rig;
  rig.Frame();
  EXPECT_TRUE(rig.connected.empty());
  ASSERT_TRUE(rig.input().ConnectController(0, "Pad"));
  // Binding happens during the frame, not inside ConnectController, so connected is read after the
  // step.
  rig.Frame();
  ASSERT_EQ(rig.connected, std::vector<int>{0});
  EXPECT_EQ(rig.Device(0).GetEngineGamepadID(), 0);
  EXPECT_EQ(rig.Device(0)._buttonZeroGamepadKeycode, Input::ControllerButtonKeyCode(0, 0));
  EXPECT_EQ(rig.manager->GetDeviceByEngineID(0).get(), &rig.Device(0));
  // The controller stays attached over further frames, yet no second announcement may follow.
  for (int i = 0; i < 3; ++i) rig.Frame();
  EXPECT_EQ(rig.connected, std::vector<int>{0});

  // A controller in slot 2 goes to device 2, whatever the free devices before it.
  ASSERT_TRUE(rig.input().ConnectController(2, "Pad 3"));
  rig.Frame();
  EXPECT_EQ(rig.connected, (std::vector<int>{0, 2}));
  EXPECT_EQ(rig.Device(1).GetEngineGamepadID(), -1);
  EXPECT_EQ(rig.Device(2).GetEngineGamepadID(), 2);

  // Removed, it stays bound; attached again in its slot it drives the same device without a new announcement.
  rig.input().DisconnectController(0);
  rig.Frame();
  EXPECT_EQ(rig.Device(0).GetEngineGamepadID(), 0);
  ASSERT_TRUE(rig.input().ConnectController(0, "Pad again"));
  // Pressed before any frame has seen the controller come back, so one step must both accept the
  // controller again and read its button.
  rig.input().SetControllerButton(0, 3, true);
  rig.Frame();
  EXPECT_EQ(rig.connected, (std::vector<int>{0, 2}));
  EXPECT_TRUE(rig.Device(0)._buttons[3]._bDown);
  EXPECT_TRUE(rig.logged.empty());
}

// Unless the device is analog, a stick pushed far enough is stretched to length 1: (0.3, 0.4) has
// length 0.5 and becomes (0.6, 0.8), and (0.15, -0.2) has length 0.25 and becomes (0.6, -0.8). The
// small push (0.1, 0.1), about 0.14 long, comes through unchanged. Analog devices report the raw
// values.
TEST(ZuInputManager, StickReadingsDigitalUnlessAnalog) {
  struct Case {
    float x, y;
    bool analog;
    float ex, ey;
  };
  const std::vector<Case> cases = {
      {0.1f, 0.1f, false, 0.1f, 0.1f}, {0.3f, 0.4f, false, 0.6f, 0.8f}, {0.3f, 0.4f, true, 0.3f, 0.4f},
      {-1.f, 0.f, false, -1.f, 0.f},   {0.f, 0.f, false, 0.f, 0.f},     {0.15f, -0.2f, false, 0.6f, -0.8f},
      {0.1f, 0.1f, true, 0.1f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + (c.analog ? " analog" : ""));
    Rig rig;
    ASSERT_TRUE(rig.input().ConnectController(3, "Pad"));
    rig.Device(3)._bGamepadAnalog = c.analog;
    // Axis names count controllers from 1, slots from 0, so slot 3 reads Joy4.
    rig.input().SetAxis("Joy4Axis1X", c.x);
    rig.input().SetAxis("Joy4Axis1Y", c.y);
    rig.Frame();
    EXPECT_NEAR(rig.Device(3).GetAxis(0), c.ex, 1e-6);
    EXPECT_NEAR(rig.Device(3).GetAxis(1), c.ey, 1e-6);
    EXPECT_EQ(rig.Device(2).GetAxis(0), 0.f) << "another player's stick";
  }
}

TEST(ZuInputManager, KeysWinOverTheStick) {
  Rig rig;
  ASSERT_TRUE(rig.input().ConnectController(0, "Pad"));
  rig.input().SetAxis("Joy1Axis1X", 0.5f);
  rig.input().SetAxis("Joy1Axis1Y", 0.5f);
  rig.input().SetKey("left", true);
  rig.Frame();
  EXPECT_EQ(rig.Device(0).GetAxis(0), -1.f);
  // The stick (0.5, 0.5) is first stretched to about 0.707 on both axes, then the key replaces x
  // alone. The pair is not scaled again, so y keeps its 0.707.
  EXPECT_NEAR(rig.Device(0).GetAxis(1), std::sqrt(0.5f), 1e-6);
}

TEST(ZuInputManager, ControllerButtonsFollowTheirKeysAndRaiseEventsInOrder) {
  Rig rig;
  ASSERT_TRUE(rig.input().ConnectController(1, "Pad"));
  rig.Frame();
  // The frame above binds the controller; clearing here leaves only the events of the presses that
  // follow.
  rig.events.clear();
  rig.input().SetControllerButton(1, 5, true);
  rig.input().SetControllerButton(1, 0, true);
  rig.input().SetControllerButton(1, 15, true);
  rig.Frame();
  ZuInputDevice& d = rig.Device(1);
  EXPECT_TRUE(d._buttons[0]._bDown);
  EXPECT_TRUE(d._buttons[5]._bDown);
  EXPECT_TRUE(d._buttons[15]._bDown);
  EXPECT_FALSE(d._buttons[1]._bDown);
  EXPECT_TRUE(d.GetButton(eFriendlyName::BUTTON_A));
  EXPECT_TRUE(d.GetButtonState(eFriendlyName::BUTTON_A)._bDown);
  using T = std::tuple<int, int, eZuButtonEvent>;
  // Pressed in the order 5, 0, 15 but reported as 0, 5, 15: events follow the button index, not
  // the order of the presses.
  EXPECT_EQ(rig.events, (std::vector<T>{{1, 0, eZuButtonEvent::DOWN}, {1, 5, eZuButtonEvent::DOWN},
                                        {1, 15, eZuButtonEvent::DOWN}}));

  // Releases and presses of one frame: every DOWN first, then every UP, each in button order.
  rig.events.clear();
  rig.input().SetControllerButton(1, 15, false);
  rig.input().SetControllerButton(1, 0, false);
  rig.input().SetControllerButton(1, 2, true);
  rig.input().SetKey("space", true);  // player 2's keyboard A raises its own DOWN after the controller's events
  rig.Frame();
  EXPECT_EQ(rig.events, (std::vector<T>{{1, 2, eZuButtonEvent::DOWN}, {1, 0, eZuButtonEvent::UP},
                                        {1, 15, eZuButtonEvent::UP}, {1, 0, eZuButtonEvent::DOWN}}));
  EXPECT_FALSE(d._buttons[0]._bDown);
  EXPECT_TRUE(d.GetButton(eFriendlyName::BUTTON_A)) << "space still stands in for A";

  // Removing the controller releases what it held.
  rig.events.clear();
  rig.input().DisconnectController(1);
  rig.Frame();
  // Buttons 0 and 15 were released before, so only 2 and 5 were still held and get an UP. Space is
  // still down and raises nothing.
  EXPECT_EQ(rig.events, (std::vector<T>{{1, 2, eZuButtonEvent::UP}, {1, 5, eZuButtonEvent::UP}}));
  for (const ZuButtonState& b : d._buttons) EXPECT_FALSE(b._bDown);
}

// Calls InitGamepad directly to reach slots that four players would not use. 7 is the last one
// accepted, 8 the first refused.
TEST(ZuInputManager, OnlySlotsZeroToSevenAreBound) {
  Rig rig;
  ZuInputDevice& d = rig.Device(2);
  d.InitGamepad(7);
  EXPECT_EQ(d._buttonZeroGamepadKeycode, Input::ControllerButtonKeyCode(7, 0));
  EXPECT_TRUE(rig.logged.empty());
  for (int bad : {8, -2, 100}) {
    // Cleared on each pass so that a size of 1 proves one error per refused slot.
    rig.logged.clear();
    d.InitGamepad(bad);
    // A refused slot also drops the earlier binding: the key code set for slot 7 goes back to 0.
    EXPECT_EQ(d._buttonZeroGamepadKeycode, 0);
    ASSERT_EQ(rig.logged.size(), 1u);
    EXPECT_EQ(rig.logged[0].level, LogLevel::Error);
    EXPECT_EQ(rig.logged[0].text, "We don't handle this joystick yet");
  }
  rig.input().SetKey("joystick 8 button 0", true);
  rig.Frame();
  EXPECT_FALSE(d._buttons[0]._bDown);
}

TEST(ZuInputManager, ScriptsReachTheFieldsAndOperations) {
  Rig rig;
  ASSERT_TRUE(rig.input().ConnectController(1, "Pad"));
  rig.input().SetKey("d", true);
  rig.Frame();
  // Resolves a path from the manager and prints the value. An unresolved path is recorded as a
  // failure with its reason and yields an empty string, so the remaining paths are still checked.
  auto read = [&](const std::string& path) {
    std::string why;
    std::optional<FieldTarget> target = FieldTarget::Resolve(*rig.manager, path, &why);
    EXPECT_TRUE(target) << path << ": " << why;
    return target ? target->Print() : std::string();
  };
  EXPECT_EQ(read("_nextID"), "4");
  EXPECT_EQ(read("_devices[1]._engineGamepadID"), "1");
  // Player 2's d key is held, which makes x = 1.
  EXPECT_EQ(read("_devices[1]._axis[0]"), "1");
  EXPECT_EQ(read("_devices[1]._altKeys[5]"), "space");
  // Enum fields print as numbers: BUTTON_B is 6, just after BUTTON_A, whose key sits at index 5
  // above.
  EXPECT_EQ(read("_devices[0]._buttons[1]._friendlyName"), "6");
  EXPECT_EQ(read("_devices[3]._bUsingAltKeys"), "false");
  EXPECT_EQ(read("C_MAX_PLAYERS"), "4");
  std::string why;
  // Writing through a path must change the live device, not a copy, which the check after it
  // confirms.
  ASSERT_TRUE(FieldTarget::Resolve(*rig.manager, "_devices[2]._bGamepadAnalog", &why)->SetFromText("true", &why))
      << why;
  EXPECT_TRUE(rig.Device(2)._bGamepadAnalog);

  const Value one[] = {Value(1)};
  std::optional<Value> byEngine = rig.world.CallOperation(*rig.manager, "GetDeviceByEngineID", one);
  ASSERT_TRUE(byEngine);
  EXPECT_NE(byEngine->ToString().find("_uniqueID: 1"), std::string::npos) << byEngine->ToString();
  // The same 3 is used for both lookups: no controller has engine ID 3, so the first gives none,
  // while the device with unique ID 3 exists from the start.
  const Value none[] = {Value(3)};
  EXPECT_EQ(rig.world.CallOperation(*rig.manager, "GetDeviceByEngineID", none)->ToString(), "none");
  EXPECT_NE(rig.world.CallOperation(*rig.manager, "GetDeviceByUniqueID", none)->ToString().find("_uniqueID: 3"),
            std::string::npos);
  std::optional<Value> instance = rig.world.CallOperation(*rig.manager, "Get", {});
  ASSERT_TRUE(instance);
  EXPECT_TRUE(instance->AsEntity() == Ref<Entity>(Ref<ZuInputManager>(rig.manager)));
}

}  // namespace
