// The players' input devices driven through SDL: virtual game controllers made with SDL's own API (no window,
// no real device) feed the input map as the window backend does, next to keyboard keys for players 1 and 2, and
// a fifth controller is plugged in and out while four players are bound.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "platform/backends/window/sdl_controllers.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "toolkit/input.h"

using namespace veloria;

namespace {

class SdlPlayers : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    subscription = Log::Subscribe([this](const LogEntry& e) {
      if (e.level == LogLevel::Warning || e.level == LogLevel::Error) warnings.push_back(e.text);
    });
    manager = &world.CreateObject("Input").AddComponent<ZuInputManager>();
    for (const auto& device : manager->_devices) {
      const int id = device->_uniqueID;
      device->OnButtonEvent.AddListener(
          [this, id](const ZuButtonState& b, eZuButtonEvent e) { events.emplace_back(id, b._rawButtonIndex, e); });
    }
    manager->OnGamepadConnected.AddListener([this](ZuInputDevice& d) { connected.push_back(d._uniqueID); });
    Frame();
    ASSERT_EQ(world.input().ControllerCount(), 0) << "a real controller is attached to this machine";
  }
  void TearDown() override {
    Log::Unsubscribe(subscription);
    controllers.CloseAll();
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  // Attaches a virtual controller; returns its instance id (device indices shift as others go).
  SDL_JoystickID Attach() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    return SDL_JoystickGetDeviceInstanceID(index);
  }
  void Detach(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
        return;
      }
    ADD_FAILURE() << "no joystick " << id;
  }
  void Button(SDL_JoystickID id, SDL_GameControllerButton button, bool down) {
    SDL_Joystick* pad = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(pad, nullptr) << "controller " << id << " is not open";
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, button, down ? 1 : 0), 0) << SDL_GetError();
  }
  void Stick(SDL_JoystickID id, Sint16 x, Sint16 y) {
    SDL_Joystick* pad = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(pad, nullptr) << "controller " << id << " is not open";
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, x), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, y), 0);
  }
  // The window backend's order: events first, then the frame.
  void Frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) controllers.HandleEvent(e);
    world.Step(1.0 / 60.0);
  }
  ZuInputDevice& Device(int i) { return *manager->_devices.at(size_t(i)); }

  World world;
  SdlControllers controllers{world.input()};
  ZuInputManager* manager = nullptr;
  std::vector<std::string> warnings;
  LogSubscription subscription;
  std::vector<std::tuple<int, int, eZuButtonEvent>> events;
  std::vector<int> connected;
};

using Event = std::tuple<int, int, eZuButtonEvent>;

TEST_F(SdlPlayers, AVirtualControllerAndTheKeyboardDriveThePlayers) {
  const SDL_JoystickID pad = Attach();
  Frame();
  ASSERT_EQ(connected, std::vector<int>{0});
  EXPECT_EQ(Device(0).GetEngineGamepadID(), 0);

  // Stick up and right; the device reads the engine's Joy axes, pushed to full length.
  Stick(pad, 9830, -13107);  // 0.3 right, 0.4 up
  Button(pad, SDL_CONTROLLER_BUTTON_A, true);
  world.input().SetKey("space", true);  // player 2 on the keyboard
  Frame();
  EXPECT_NEAR(Device(0).GetAxis(0), 0.6f, 1e-3);
  EXPECT_NEAR(Device(0).GetAxis(1), 0.8f, 1e-3);
  EXPECT_TRUE(Device(0).GetButton(eFriendlyName::BUTTON_A));
  EXPECT_TRUE(Device(0)._buttons[0]._bDown);
  EXPECT_TRUE(Device(1).GetButton(eFriendlyName::BUTTON_A));
  EXPECT_FALSE(Device(1)._buttons[0]._bDown);
  EXPECT_EQ(events, (std::vector<Event>{{0, 0, eZuButtonEvent::DOWN}, {1, 0, eZuButtonEvent::DOWN}}));

  // Player 1's arrow key wins over the stick on its axis; player 2 steers with D.
  world.input().SetKey("left", true);
  world.input().SetKey("d", true);
  Frame();
  EXPECT_EQ(Device(0).GetAxis(0), -1.f);
  EXPECT_NEAR(Device(0).GetAxis(1), 0.8f, 1e-3);
  EXPECT_EQ(Device(1).GetAxis(0), 1.f);

  events.clear();
  Button(pad, SDL_CONTROLLER_BUTTON_A, false);
  Button(pad, SDL_CONTROLLER_BUTTON_B, true);
  Frame();
  EXPECT_EQ(events, (std::vector<Event>{{0, 1, eZuButtonEvent::DOWN}, {0, 0, eZuButtonEvent::UP}}));
  EXPECT_TRUE(Device(0).GetButton(eFriendlyName::BUTTON_B));
  EXPECT_FALSE(Device(0).GetButton(eFriendlyName::BUTTON_A));
  EXPECT_TRUE(warnings.empty());
}

TEST_F(SdlPlayers, AFifthControllerIsLeftUnboundUntilItTakesAFreedSlot) {
  std::vector<SDL_JoystickID> pads;
  for (int i = 0; i < 4; ++i) pads.push_back(Attach());
  Frame();
  Frame();
  EXPECT_EQ(connected, (std::vector<int>{0, 1, 2, 3}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Device(i).GetEngineGamepadID(), i);

  // The fifth: no player device; reported once, and its buttons reach nobody.
  const SDL_JoystickID fifth = Attach();
  Frame();
  Frame();
  EXPECT_EQ(connected.size(), 4u);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("controller 5"), std::string::npos) << warnings[0];
  Button(fifth, SDL_CONTROLLER_BUTTON_A, true);
  Frame();
  EXPECT_TRUE(events.empty());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Device(i).GetButton(eFriendlyName::BUTTON_A));

  // Player 2's controller goes away while its B is held: B is released, the device stays bound to slot 1.
  Button(pads[1], SDL_CONTROLLER_BUTTON_B, true);
  Frame();
  events.clear();
  Detach(pads[1]);
  Frame();
  EXPECT_EQ(events, (std::vector<Event>{{1, 1, eZuButtonEvent::UP}}));
  EXPECT_EQ(Device(1).GetEngineGamepadID(), 1);
  EXPECT_FALSE(Device(1).GetButton(eFriendlyName::BUTTON_B));

  // The fifth is unplugged and plugged in again: it takes the freed slot 1 and drives player 2, unannounced.
  Detach(fifth);
  Frame();
  events.clear();
  const SDL_JoystickID again = Attach();
  Frame();
  EXPECT_EQ(world.input().ControllerName(1), "Virtual Controller");
  Button(again, SDL_CONTROLLER_BUTTON_X, true);
  Stick(again, -32768, 0);
  Frame();
  EXPECT_EQ(events, (std::vector<Event>{{1, 2, eZuButtonEvent::DOWN}}));
  EXPECT_EQ(Device(1).GetAxis(0), -1.f);
  EXPECT_EQ(connected.size(), 4u);

  // A later fifth controller is reported again, once.
  Attach();
  Frame();
  Frame();
  EXPECT_EQ(warnings.size(), 2u);
}

}  // namespace
