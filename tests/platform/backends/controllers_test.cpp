// Controller slots of the input map fed by hand, and SDL game controllers fed into them: virtual controllers made
// with SDL's own API (no window, no real device) attached, pressed, moved, removed and attached again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/window/sdl_controllers.h"
#include "platform/core/input.h"
#include "platform/core/log.h"

using namespace veloria;

namespace {

// Checks how controller state becomes buttons, axes, edges and key codes in Input. The first two
// tests call Input directly; the fixture tests drive virtual SDL joysticks, whose events
// SdlControllers turns into the same Input calls. State set before BeginFrame, or between
// BeginFrame and EndPoll, is visible in that frame, and press and release edges last for that one
// frame. The fixture's Frame performs these steps in order, so a change to a virtual joystick
// shows up after the next Frame.
TEST(ControllerSlots, KeyCodesAndNamesMatchTheirSlotsAndButtons) {
  struct Case {
    int slot, button, code;
    const char* name;
  };
  // A code is 1000 + 20 * slot + button: slot 7, button 3 gives 1000 + 140 + 3 = 1143. Slots run
  // from 0 to 7 and buttons from 0 to 15; anything outside gives 0. Names count joysticks from 1
  // but buttons from 0.
  for (const Case& c : std::vector<Case>{{0, 0, 1000, "joystick 1 button 0"},
                                         {0, 15, 1015, "joystick 1 button 15"},
                                         {1, 0, 1020, "joystick 2 button 0"},
                                         {7, 3, 1143, "joystick 8 button 3"},
                                         {8, 0, 0, ""},
                                         {-1, 0, 0, ""},
                                         {0, 16, 0, ""}}) {
    SCOPED_TRACE(c.slot * 100 + c.button);
    EXPECT_EQ(Input::ControllerButtonKeyCode(c.slot, c.button), c.code);
    if (c.code != 0) {
      EXPECT_EQ(Input::KeyCodeName(c.code), c.name);
    }
  }
  // Each slot has 20 codes but 16 buttons, so 1016 to 1019 name nothing. 1160 would be the first
  // code of a ninth slot.
  for (int code : {0, 999, 1016, 1019, 1160, -5}) EXPECT_EQ(Input::KeyCodeName(code), "") << code;
  EXPECT_EQ(Input::ControllerButtonIndex("a"), 0);
  EXPECT_EQ(Input::ControllerButtonIndex("start"), 6);
  EXPECT_EQ(Input::ControllerButtonIndex("misc1"), 15);
  // An unknown name gives -1, because 0 is a real index.
  EXPECT_EQ(Input::ControllerButtonIndex("paddle1"), -1);
  EXPECT_EQ(Input::ControllerButtonName(14), "dpright");
  EXPECT_EQ(Input::ControllerAxisIndex("righttrigger"), 5);
  EXPECT_EQ(Input::ControllerAxisName(1), "lefty");
  EXPECT_EQ(Input::ControllerAxisIndex("wheel"), -1);
}

TEST(ControllerSlots, ButtonsAxesAndEdgesOfAnAttachedController) {
  Input input;
  EXPECT_FALSE(input.ControllerConnected(0));
  input.SetControllerButton(0, 0, true);  // a free slot takes no input
  EXPECT_FALSE(input.GetKey("joystick 1 button 0"));

  ASSERT_TRUE(input.ConnectController(1, "Pad"));
  // A taken slot refuses a second controller and keeps the first one's name, as the ControllerName
  // check below shows.
  EXPECT_FALSE(input.ConnectController(1, "Other"));
  EXPECT_FALSE(input.ConnectController(8, "Out of range"));
  // Slot 0 is still free although slot 1 is taken: the lowest free slot is reported, not the one
  // after the last.
  EXPECT_EQ(input.FreeControllerSlot(), 0);
  EXPECT_EQ(input.ControllerCount(), 1);
  EXPECT_EQ(input.ControllerName(1), "Pad");

  input.SetControllerButton(1, Input::ControllerButtonIndex("x"), true);
  input.SetControllerAxis(1, 0, 0.5f);
  // Out of range on purpose: the axis is clamped to -1, which the checks below read back.
  input.SetControllerAxis(1, 1, -2.f);
  input.BeginFrame(1);
  EXPECT_TRUE(input.GetControllerButton(1, "x"));
  EXPECT_TRUE(input.GetControllerButton(1, 2));
  EXPECT_TRUE(input.GetControllerButtonDown(1, 2));
  EXPECT_TRUE(input.GetKey(Input::ControllerButtonKeyCode(1, 2)));
  // 1022 is 1000 + 20 * 1 + 2, the same button reached through its key code.
  EXPECT_TRUE(input.GetKeyDown(1022));
  EXPECT_TRUE(input.GetKey("joystick 2 button 2"));
  EXPECT_FALSE(input.GetControllerButton(1, "a"));
  EXPECT_FALSE(input.GetControllerButton(1, "nothing"));
  EXPECT_FLOAT_EQ(input.GetControllerAxis(1, "leftx"), 0.5f);
  EXPECT_FLOAT_EQ(input.GetControllerAxis(1, 1), -1.f);
  EXPECT_FLOAT_EQ(input.GetAxis("Joy2Axis1X"), 0.5f);
  EXPECT_FLOAT_EQ(input.GetAxis("Joy2Axis1Y"), 1.f);  // the Joy axes have up positive
  EXPECT_EQ(input.GetAxis("Joy1Axis1X"), 0.f);
  input.EndPoll();

  // A frame without new input: the button stays held, but its down edge is gone.
  input.BeginFrame(2);
  EXPECT_TRUE(input.GetControllerButton(1, 2));
  EXPECT_FALSE(input.GetControllerButtonDown(1, 2));
  input.EndPoll();

  // Removed between two frames, so the release edge has to survive until the next BeginFrame to be
  // seen at all.
  input.DisconnectController(1);
  EXPECT_FALSE(input.ControllerConnected(1));
  EXPECT_EQ(input.ControllerName(1), "");
  input.BeginFrame(3);
  EXPECT_TRUE(input.GetControllerButtonUp(1, 2)) << "removal releases held buttons";
  EXPECT_FALSE(input.GetKey("joystick 2 button 2"));
  EXPECT_EQ(input.GetAxis("Joy2Axis1X"), 0.f);
  EXPECT_EQ(input.GetAxis("Joy2Axis1Y"), 0.f);
  EXPECT_EQ(input.GetControllerAxis(1, 0), 0.f);
  EXPECT_EQ(input.FreeControllerSlot(), 0);
}

// SDL with only its game controller subsystem, and the controllers fed into an input map.
class SdlRig : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // Drains the events for devices already present, so that a real controller would be counted by
    // the next check. The tests rely on slot numbers starting from an empty map.
    Pump();
    ASSERT_EQ(input.ControllerCount(), 0) << "a real controller is attached to this machine";
    // The callback captures this, so TearDown unsubscribes it before the fixture goes away.
    subscription = Log::Subscribe([this](const LogEntry& e) {
      if (e.level == LogLevel::Warning) warnings.push_back(e.text);
    });
  }
  void TearDown() override {
    Log::Unsubscribe(subscription);
    // Closes the controllers' handles while their devices and the SDL subsystem still exist.
    controllers.CloseAll();
    // Goes backwards because detaching a device moves the indices of those after it down by one.
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  // A new virtual controller with the standard buttons and axes; returns its device index.
  int Attach() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    return index;
  }
  // The SDL joystick of an input slot, to drive it.
  SDL_Joystick* Joystick(int deviceIndex) {
    // SDL finds a joystick by instance id only once it has been opened. A test therefore calls
    // Frame after Attach, which lets the controllers open it, before asking for it here.
    SDL_Joystick* j = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(deviceIndex));
    EXPECT_NE(j, nullptr);
    return j;
  }
  void Pump() {
    // SDL_PollEvent also updates the joysticks, which is what turns a virtual button or axis set
    // earlier into an event.
    SDL_Event e;
    while (SDL_PollEvent(&e)) controllers.HandleEvent(e);
  }
  void Frame() {
    input.BeginFrame(++frame);
    Pump();
    input.EndPoll();
  }

  // Declared before controllers, which keeps a reference to it: input is built first and destroyed
  // last.
  Input input;
  SdlControllers controllers{input};
  std::vector<std::string> warnings;
  LogSubscription subscription;
  int64_t frame = 0;
};

TEST_F(SdlRig, AVirtualControllerDrivesItsSlot) {
  const int device = Attach();
  Frame();
  ASSERT_TRUE(input.ControllerConnected(0));
  EXPECT_EQ(input.ControllerName(0), "Virtual Controller");
  EXPECT_EQ(controllers.OpenCount(), 1);

  SDL_Joystick* pad = Joystick(device);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1), 0);
  ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1), 0);
  // About half of the full range. The result must be 0.5 within 0.001, so a value beyond the dead
  // zone is passed on as it is, not rescaled from the edge of the zone.
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 16384), 0);
  // SDL counts a stick's y axis downwards, so this is fully up: -1 on lefty, and 1 on Joy1Axis1Y,
  // which flips the sign.
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768), 0);
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 3000), 0);  // inside the dead zone
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767), 0);
  Frame();
  EXPECT_TRUE(input.GetControllerButton(0, "a"));
  EXPECT_TRUE(input.GetControllerButtonDown(0, 0));
  EXPECT_TRUE(input.GetControllerButton(0, "start"));
  EXPECT_TRUE(input.GetKey("joystick 1 button 6"));
  EXPECT_FALSE(input.GetControllerButton(0, "b"));
  EXPECT_NEAR(input.GetControllerAxis(0, "leftx"), 0.5f, 1e-3);
  EXPECT_FLOAT_EQ(input.GetControllerAxis(0, "lefty"), -1.f);
  EXPECT_EQ(input.GetControllerAxis(0, "rightx"), 0.f);
  EXPECT_FLOAT_EQ(input.GetControllerAxis(0, "righttrigger"), 1.f);
  EXPECT_NEAR(input.GetAxis("Joy1Axis1X"), 0.5f, 1e-3);
  EXPECT_FLOAT_EQ(input.GetAxis("Joy1Axis1Y"), 1.f);

  ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0), 0);
  Frame();
  EXPECT_FALSE(input.GetControllerButton(0, "a"));
  EXPECT_TRUE(input.GetControllerButtonUp(0, 0));
  EXPECT_TRUE(input.GetControllerButton(0, "start"));

  // Start is still held here, so the next frame has a button to release on removal.
  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
  Frame();
  EXPECT_FALSE(input.ControllerConnected(0));
  EXPECT_EQ(controllers.OpenCount(), 0);
  EXPECT_TRUE(input.GetControllerButtonUp(0, 6)) << "a removed controller lets go of its buttons";
  EXPECT_EQ(input.GetAxis("Joy1Axis1X"), 0.f);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(SdlRig, ControllersTakeTheLowestFreeSlotAndANinthIsRefused) {
  std::vector<int> devices;
  // All three are attached before one Frame, so a single round of events has to fill slots 0, 1
  // and 2.
  for (int i = 0; i < 3; ++i) devices.push_back(Attach());
  Frame();
  ASSERT_EQ(input.ControllerCount(), 3);

  // The first goes away and comes back: it takes its old slot; the others keep theirs.
  ASSERT_EQ(SDL_JoystickSetVirtualButton(Joystick(devices[1]), SDL_CONTROLLER_BUTTON_B, 1), 0);
  // Detaching moves the later devices down one index, so devices[1] is out of date from here on.
  // That is why its button is pressed before this line.
  ASSERT_EQ(SDL_JoystickDetachVirtual(devices[0]), 0);
  Frame();
  EXPECT_FALSE(input.ControllerConnected(0));
  EXPECT_TRUE(input.GetControllerButton(1, "b")) << "the second controller kept slot 1";
  Attach();
  Frame();
  EXPECT_TRUE(input.ControllerConnected(0));
  EXPECT_EQ(input.ControllerCount(), 3);
  // Slot 0 starts with no buttons held when a new controller takes it.
  EXPECT_FALSE(input.GetControllerButton(0, "b"));

  // A state set before the controller is opened is read when it is opened.
  const int fourth = Attach();
  // This handle of the test's own lets it press a button before the controllers have seen the
  // device. SDL counts the opens, so closing it below leaves the controllers' handle valid.
  SDL_Joystick* early = SDL_JoystickOpen(fourth);
  ASSERT_NE(early, nullptr) << SDL_GetError();
  ASSERT_EQ(SDL_JoystickSetVirtualButton(early, SDL_CONTROLLER_BUTTON_Y, 1), 0);
  Frame();
  EXPECT_TRUE(input.GetControllerButton(3, "y"));
  SDL_JoystickClose(early);

  // Four are attached already, so these make nine for eight slots.
  for (int i = 0; i < 5; ++i) Attach();
  Frame();
  EXPECT_EQ(input.ControllerCount(), Input::kMaxControllers);
  EXPECT_EQ(controllers.OpenCount(), Input::kMaxControllers);
  // One warning for the one controller refused; the eight accepted add none.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("all 8 controller slots are taken"), std::string::npos) << warnings[0];
}

}  // namespace
