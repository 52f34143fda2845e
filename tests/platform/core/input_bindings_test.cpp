// The input map's binding table: the default keys, mouse and controller sources, mouse look only while the
// pointer is locked or the right button is held, remapping from settings and bad entries, and shares from several
// sources (an on-screen control beside the keyboard).
#include <gtest/gtest.h>

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/settings.h"

using namespace veloria;

namespace {

// An input map stepped the way the world steps it.
struct Frames {
  Input input;
  int64_t frame = 0;
  // Each call is one whole frame: the number goes up first, so the first frame is 1, then EndPoll
  // gets the frame time. Input fed with SetKey, AddPointerMotion and the like has to come before
  // Next, because the queries after it read the frame that was just polled.
  void Next(float seconds = 1.f / 60) {
    input.BeginFrame(++frame);
    input.EndPoll(seconds);
  }
};

// Warnings logged while it lives.
struct Warnings {
  std::vector<std::string> lines;
  // The handler captures this, so a Warnings must stay where it was built: a copy would leave the
  // handler writing into the old object. Members are built in the order they are declared, so
  // lines exists before the handler can be called.
  LogSubscription sub = Log::Subscribe([this](const LogEntry& e) {
    if (e.level == LogLevel::Warning) lines.push_back(e.text);
  });
  // The echo is switched off for the whole process, and the destructor does not switch it on
  // again.
  Warnings() { Log::SetEchoToStderr(false); }
  // Runs before the members are destroyed, so no entry can reach lines after it is gone.
  ~Warnings() { Log::Unsubscribe(sub); }
};

TEST(InputBindingsTest, DefaultKeysAndMouseButtonsFeedTheNamedButtonsAndAxes) {
  Frames f;
  f.input.SetKey("d", true);
  f.input.SetKey("up", true);
  f.input.SetKey("space", true);
  f.input.SetPointerButton(0, true);
  f.Next();
  EXPECT_EQ(f.input.GetAxis("Horizontal"), 1);
  EXPECT_EQ(f.input.GetAxis("Vertical"), 1) << "up is +1";
  EXPECT_TRUE(f.input.GetButtonDown("Jump"));
  EXPECT_TRUE(f.input.GetButton("Fire1"));
  EXPECT_TRUE(f.input.GetKey("space")) << "keys are still fed as keys";

  f.input.SetKey("a", true);  // both ways at once cancel
  f.input.SetKey("space", false);
  f.Next();
  EXPECT_EQ(f.input.GetAxis("Horizontal"), 0);
  EXPECT_TRUE(f.input.GetButtonUp("Jump"));
  EXPECT_FALSE(f.input.GetButtonDown("Jump"));

  // A tap between two frames still gives one press and one release in the next frame.
  f.input.SetKey("e", true);
  f.input.SetKey("e", false);
  f.Next();
  EXPECT_TRUE(f.input.GetButtonDown("Interact"));
  EXPECT_TRUE(f.input.GetButtonUp("Interact"));
  EXPECT_FALSE(f.input.GetButton("Interact"));
  f.Next();
  EXPECT_FALSE(f.input.GetButtonDown("Interact")) << "an edge lasts one frame";
}

TEST(InputBindingsTest, ControllerSticksFeedAxesAndTriggersActAsButtons) {
  Frames f;
  ASSERT_TRUE(f.input.ConnectController(1, "Pad"));  // any attached controller counts, not only slot 0
  const int leftX = Input::ControllerAxisIndex("leftx"), leftY = Input::ControllerAxisIndex("lefty");
  f.input.SetControllerAxis(1, leftX, 0.5f);
  f.input.SetControllerAxis(1, leftY, -1);  // pushed up
  // 0.8 is above the half way point, so the trigger counts as a pressed Fire1; the 0.3 set later
  // is below it and gives the release edge.
  f.input.SetControllerAxis(1, Input::ControllerAxisIndex("righttrigger"), 0.8f);
  f.input.SetControllerAxis(1, Input::ControllerAxisIndex("rightx"), 1);
  f.input.SetControllerButton(1, Input::ControllerButtonIndex("a"), true);
  // The long frame makes the rate show: a fully pushed stick gives 24 * 0.5 = 12 for Mouse X,
  // where the usual 1/60 second would give 0.4.
  f.Next(0.5f);
  EXPECT_FLOAT_EQ(f.input.GetAxis("Horizontal"), 0.5f);
  EXPECT_FLOAT_EQ(f.input.GetAxis("Vertical"), 1) << "up on the stick is +1, like the keys";
  EXPECT_FLOAT_EQ(f.input.GetAxis("Mouse X"), 24 * 0.5f) << "a look axis is a rate: per second times frame time";
  EXPECT_TRUE(f.input.GetButtonDown("Fire1"));
  EXPECT_TRUE(f.input.GetButton("Jump"));
  EXPECT_TRUE(f.input.GetButton("Submit")) << "one controller button may feed two names";

  f.input.SetControllerAxis(1, Input::ControllerAxisIndex("righttrigger"), 0.3f);
  // The stick still gives 0.5 while the key gives -1. The two are not added, which would make
  // -0.5; the value further from zero is taken.
  f.input.SetKey("left", true);
  f.Next();
  EXPECT_TRUE(f.input.GetButtonUp("Fire1")) << "a trigger below half way lets go";
  EXPECT_EQ(f.input.GetAxis("Horizontal"), -1) << "the key outweighs the half-pushed stick";

  // Neither the stick nor the button was let go by hand, so the disconnect itself has to drop what
  // the controller held.
  f.input.DisconnectController(1);
  f.Next();
  EXPECT_FALSE(f.input.GetButton("Jump"));
  EXPECT_EQ(f.input.GetAxis("Vertical"), 0);
}

TEST(InputBindingsTest, MouseMotionTurnsTheViewOnlyWhileLockedOrRightButtonHeld) {
  Frames f;
  f.input.AddPointerMotion({30, -10});
  f.Next();
  EXPECT_EQ(f.input.PointerMotion(), glm::vec2(30, -10));
  EXPECT_EQ(f.input.GetAxis("Mouse X"), 0) << "a free pointer moves over menus";

  f.input.SetPointerButton(1, true);
  // The same motion as before now counts because the right button is down: 30 pixels at the
  // default 0.1 per pixel make 3, and -10 make -1.
  f.input.AddPointerMotion({30, -10});
  f.Next();
  EXPECT_FLOAT_EQ(f.input.GetAxis("Mouse X"), 3);
  EXPECT_FLOAT_EQ(f.input.GetAxis("Mouse Y"), -1);
  f.Next();
  EXPECT_EQ(f.input.GetAxis("Mouse X"), 0) << "motion counts for one frame";

  // With the right button up again, only the locked cursor can let the motion through: -50 * 0.1 =
  // -5.
  f.input.SetPointerButton(1, false);
  f.input.cursor.lockState = CursorLockMode::Locked;
  f.input.AddPointerMotion({-50, 0});
  f.Next();
  EXPECT_FLOAT_EQ(f.input.GetAxis("Mouse X"), -5);
}

TEST(InputBindingsTest, SettingsRemapButtonsAndAxesAndAddNewNames) {
  Warnings warnings;
  Settings s;
  s.Set("bind.Jump", "j, controller b");
  // A pair reads PLUS / MINUS, so h alone gives -1 further down. Key names come back in lower case
  // when the sources are turned into text.
  s.Set("axis.Horizontal", "L / H, controller -rightx");
  // The word comma names the "," key pressed below, since the character itself separates the
  // entries of a list.
  s.Set("bind.Crouch", "left ctrl, comma");
  // The word none empties the list on purpose and is accepted without a warning, unlike an empty
  // value, which the next test expects to be refused.
  s.Set("bind.Fire3", "none");
  s.Set("mouse_sensitivity", "0.5");
  InputBindings b = InputBindings::Defaults();
  EXPECT_EQ(b.Configure(s), 0);
  // The streamed front() is evaluated only when the check fails, and then lines holds at least one
  // entry.
  EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();
  EXPECT_EQ(InputBindings::Text(b.FindButton("Jump")->sources), "j, controller b");
  EXPECT_EQ(InputBindings::Text(b.FindAxis("Horizontal")->sources), "l / h, controller -rightx");
  EXPECT_TRUE(b.FindButton("Fire3")->sources.empty());

  Frames f;
  f.input.SetBindings(b);
  // Space is held through both frames, so that once j is released a Jump still down could only
  // come from the old default.
  f.input.SetKey("space", true);
  f.input.SetKey("j", true);
  f.input.SetKey(",", true);
  f.input.SetKey("h", true);
  f.input.SetPointerButton(2, true);
  // The right button is held so that the motion counts for the view: 4 pixels at the remapped 0.5
  // give 2.
  f.input.SetPointerButton(1, true);
  f.input.AddPointerMotion({4, 0});
  f.Next();
  EXPECT_TRUE(f.input.GetButton("Jump"));
  EXPECT_TRUE(f.input.GetButton("Crouch"));
  EXPECT_FALSE(f.input.GetButton("Fire3"));
  EXPECT_EQ(f.input.GetAxis("Horizontal"), -1);
  EXPECT_FLOAT_EQ(f.input.GetAxis("Mouse X"), 2);
  f.input.SetKey("j", false);
  f.Next();
  EXPECT_FALSE(f.input.GetButton("Jump")) << "space no longer jumps";
}

TEST(InputBindingsTest, ABadEntryLogsOneLineAndKeepsTheDefault) {
  struct Case {
    const char* setting;
    const char* value;
    const char* says;
  };
  // Each row breaks one rule, and says is a piece of the expected message. In the first row the
  // second entry is good, yet the whole setting goes back to its default: a list is taken complete
  // or not at all.
  const Case cases[] = {
      {"bind.Jump", "spcae, controller a", "unknown key \"spcae\""},
      {"bind.Sprint", "controller -leftstick", "controller buttons are"},
      {"bind.Fire1", "mouse x", "the mouse buttons are"},
      {"bind.Interact", "e / q", "feeds an axis"},
      {"axis.Horizontal", "d / a / w", "a key pair is PLUS / MINUS"},
      {"axis.Vertical", "w / s,", "an empty entry"},
      {"axis.Mouse X", "mouse left", "an axis reads mouse x or mouse y"},
      {"axis.Mouse Y", "", "no sources"},
      {"mouse_sensitivity", "fast", "expected a number"},
      {"stick_look_speed", "-3", "expected a number"},
  };
  const InputBindings defaults = InputBindings::Defaults();
  for (const Case& c : cases) {
    Warnings warnings;
    Settings s;
    // A value outside a number setting's range is refused by the settings themselves, with the one line.
    const bool refusedBySettings = !s.Set(c.setting, c.value);
    InputBindings b = InputBindings::Defaults();
    // Configure reports 1 for an entry it refuses itself. A value that Set has turned down never
    // gets that far, so the count is 0, but either way exactly one warning is logged.
    EXPECT_EQ(b.Configure(s), refusedBySettings ? 0 : 1) << c.setting;
    ASSERT_EQ(warnings.lines.size(), 1u) << c.setting;
    const std::string& line = warnings.lines[0];
    EXPECT_NE(line.find(c.setting), std::string::npos) << line;
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    // All the names are compared, not just the one in the row, so a bad entry that disturbs
    // another binding fails here too.
    for (const InputBinding& d : defaults.Buttons()) EXPECT_EQ(b.FindButton(d.name)->sources, d.sources) << line;
    for (const InputBinding& d : defaults.Axes()) EXPECT_EQ(b.FindAxis(d.name)->sources, d.sources) << line;
    EXPECT_EQ(b.mousePerPixel, defaults.mousePerPixel);
  }
}

// The defaults exist both as setting text and as built-in sources. This test holds the two
// together: a default changed on one side alone fails.
TEST(InputBindingsTest, TheDefaultsAreKnownSettingsThatReadBackAsThemselves) {
  Warnings warnings;
  Settings s;
  InputBindings b = InputBindings::Defaults();
  EXPECT_EQ(b.Configure(s), 0);
  EXPECT_TRUE(warnings.lines.empty());
  const InputBindings defaults = InputBindings::Defaults();
  for (const InputBinding& d : defaults.Buttons()) {
    EXPECT_EQ(s.Get("bind." + d.name), InputBindings::Text(d.sources));
    EXPECT_EQ(b.FindButton(d.name)->sources, d.sources);
  }
  // One default is spelled out to pin the text form: pairs as PLUS / MINUS, and a minus sign where
  // the stick's direction is turned over, so that lefty at -1 gives +1.
  EXPECT_EQ(s.Get("axis.Vertical"), "w / s, up / down, controller -lefty");
  EXPECT_NE(s.Describe().find("bind.Jump"), std::string::npos);
}

TEST(InputBindingsTest, SharesFromSeveralSourcesMergeByLargestMagnitudeAndHolds) {
  Frames f;
  // A share belongs to the named source and holds from frame to frame without being set again. It
  // is still 0.6 three frames later, until ClearShares drops it.
  f.input.SetAxisShare("Horizontal", "stick", 0.6f);
  f.Next();
  EXPECT_FLOAT_EQ(f.input.GetAxis("Horizontal"), 0.6f) << "the keyboard's 0 does not overwrite the stick";
  f.input.SetKey("a", true);
  f.Next();
  EXPECT_EQ(f.input.GetAxis("Horizontal"), -1) << "the larger magnitude wins";
  f.input.SetKey("a", false);
  // The script's -0.2 is smaller in magnitude than the stick's 0.6, so it shows only after the
  // stick's share is cleared.
  f.input.SetAxis("Horizontal", -0.2f);  // a script's own value takes part too
  f.Next();
  EXPECT_FLOAT_EQ(f.input.GetAxis("Horizontal"), 0.6f);
  f.input.ClearShares("stick");
  f.Next();
  EXPECT_FLOAT_EQ(f.input.GetAxis("Horizontal"), -0.2f);

  // An on-screen button and the space bar both hold Jump: one press edge, one release edge.
  f.input.SetButtonShare("Jump", "button", true);
  f.Next();
  EXPECT_TRUE(f.input.GetButtonDown("Jump"));
  f.input.SetKey("space", true);
  // Space goes down and the on-screen button comes up before the same Next, so Jump is held across
  // the change and neither edge may appear.
  f.input.SetButtonShare("Jump", "button", false);
  f.Next();
  EXPECT_TRUE(f.input.GetButton("Jump"));
  EXPECT_FALSE(f.input.GetButtonDown("Jump"));
  EXPECT_FALSE(f.input.GetButtonUp("Jump"));
  f.input.SetKey("space", false);
  f.Next();
  EXPECT_TRUE(f.input.GetButtonUp("Jump"));
}

}  // namespace
