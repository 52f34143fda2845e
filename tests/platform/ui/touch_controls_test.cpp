// The touch-control kit driven through the UI system headless: the stick's axes (clipped to its circle, dead
// zone, recentred on release), a button's press, hold and release frames as game code sees them, the look
// area's drag, two fingers at once, and controls that go away while held.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_system.h"

using namespace veloria;

namespace {

// What game code sees of a button and two axes in its per-frame step.
class Reader : public Behaviour {
 public:
  struct Seen {
    bool held, down, up;
    float h, v;
  };
  std::string button = "Jump";
  std::vector<Seen> frames;
  // Appends one entry per step. A control's change reaches these entries one frame after the
  // pointer input that caused it, which is why most tests step twice before they look at the last
  // entry.
  void OnFrame() override {
    const Input& in = GetWorld().input();
    frames.push_back({in.GetButton(button), in.GetButtonDown(button), in.GetButtonUp(button), in.GetAxis("Horizontal"),
                      in.GetAxis("Vertical")});
  }
};

class TouchControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    canvas = &world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    reader = &world.CreateObject("Reader").AddComponent<Reader>();
    // A stick of radius 100 centred at (200, 200), a button at (1000, 200) of radius 60.
    stick = &Placed("Stick", {100, 100}, {200, 200}).AddComponent<TouchStick>();
    button = &Placed("JumpButton", {940, 140}, {120, 120}).AddComponent<TouchButton>();
    // This step runs before there is any pointer input. Tests that index frames from zero have to
    // clear them first.
    Frame();
  }
  // Takes a bottom-left corner and a size, not a centre: the stick's corner (100, 100) with size
  // 200 gives the centre (200, 200) and the radius 100.
  SceneObject& Placed(const char* name, glm::vec2 min, glm::vec2 size) {
    SceneObject& o = world.CreateObject(name, canvas);
    o.AddComponent<RectPlacement>().Place({0, 0}, min, size);
    return o;
  }
  void Frame() { world.Step(1.0 / 60); }
  void Pointer(glm::vec2 at) { world.input().pointerPosition = at; }
  // Drives pointer button 0 and leaves the position alone, so the position has to be right by the
  // next Frame for the press to land where the test wants it.
  void Press(bool down) { world.input().SetPointerButton(0, down); }

  World world;
  // Declared after the world it is built on, so it is destroyed before that world.
  UiSystem ui{world};
  SceneObject* canvas = nullptr;
  Reader* reader = nullptr;
  TouchStick* stick = nullptr;
  TouchButton* button = nullptr;
};

TEST_F(TouchControlsTest, StickReadsTheKnobWithinItsCircleAndRecentresOnRelease) {
  // The expected values follow from a dead zone of 0.15 of the radius, with the rest stretched
  // back to 0..1. Half way down gives (0.5 - 0.15) / 0.85, about 0.41. The pointer at (210, 205)
  // is about 11 units out, or 0.11, and reads zero. The one at (600, 600) is clipped to the rim at
  // 45 degrees, so each axis is the square root of one half.
  struct Case {
    const char* what;
    glm::vec2 pointer;
    glm::vec2 value;
  } cases[] = {
      {"right to the rim", {300, 200}, {1, 0}},
      {"far right and up: clipped to the circle", {600, 600}, {std::sqrt(0.5f), std::sqrt(0.5f)}},
      {"down, half way", {200, 150}, {0, -(0.5f - 0.15f) / 0.85f}},
      {"inside the dead zone", {210, 205}, {0, 0}},
  };
  for (const Case& c : cases) {
    // Each case presses on the exact centre and then drags, so the offset is the same whether it
    // is measured from the centre or from the point of the press.
    Pointer({200, 200});
    Press(true);
    Frame();
    Pointer(c.pointer);
    Frame();
    EXPECT_NEAR(stick->Value().x, c.value.x, 1e-4) << c.what;
    EXPECT_NEAR(stick->Value().y, c.value.y, 1e-4) << c.what;
    EXPECT_LE(glm::length(stick->KnobOffset()), 100 + 1e-3) << c.what;
    Frame();  // game code reads it in the next frame
    EXPECT_NEAR(reader->frames.back().h, c.value.x, 1e-4) << c.what;
    EXPECT_NEAR(reader->frames.back().v, c.value.y, 1e-4) << c.what;
    Press(false);
    // The first frame lets the UI take the release; the second lets the reader see the recentred
    // axes.
    Frame();
    Frame();
    EXPECT_EQ(stick->Value(), glm::vec2(0)) << c.what;
    EXPECT_EQ(stick->KnobOffset(), glm::vec2(0)) << c.what;
    EXPECT_EQ(reader->frames.back().h, 0) << c.what;
    EXPECT_EQ(reader->frames.back().v, 0) << c.what;
  }
}

// A push of 60 units reads (0.6 - 0.15) / 0.85, about 0.53. The key's -1 is larger in magnitude
// and wins while it is down. Once it is up, the stick's value has to come back unchanged, although
// the pointer has not moved.
TEST_F(TouchControlsTest, TheKeyboardsZeroDoesNotOverwriteTheStick) {
  Pointer({200, 200});
  Press(true);
  Frame();
  Pointer({260, 200});
  Frame();
  Frame();
  const float pushed = reader->frames.back().h;
  EXPECT_GT(pushed, 0.4f);
  world.input().SetKey("a", true);  // held the other way: the larger magnitude wins
  Frame();
  EXPECT_EQ(reader->frames.back().h, -1);
  world.input().SetKey("a", false);
  Frame();
  EXPECT_FLOAT_EQ(reader->frames.back().h, pushed);
}

TEST_F(TouchControlsTest, AMousePressOnTheControlsDoesNotAlsoFire) {
  reader->button = "Fire1";
  Pointer({200, 200});
  Press(true);
  Frame();
  Pointer({300, 200});
  Frame();
  Frame();
  EXPECT_FALSE(reader->frames.back().held) << "the stick's press is the UI's";
  // The raw button still reports the press, while the named button Fire1 is withheld.
  // PointerButtonOnUi is what tells the two situations apart.
  EXPECT_TRUE(world.input().GetPointerButton(0));
  EXPECT_TRUE(world.input().PointerButtonOnUi(0));
  // The release and the new press fall into one frame, so the owner of the press must be decided
  // again from the new position and not carried over from the stick.
  Press(false);
  Pointer({640, 600});  // nothing there
  Press(true);
  Frame();
  EXPECT_TRUE(reader->frames.back().held);
  EXPECT_FALSE(world.input().PointerButtonOnUi(0));

  // A pointer locked to the view is over no control: its click is the game's.
  Press(false);
  world.input().cursor.lockState = CursorLockMode::Locked;
  Pointer({200, 200});
  Press(true);
  Frame();
  Frame();
  EXPECT_FALSE(stick->IsHeld());
  EXPECT_TRUE(reader->frames.back().held);
}

TEST_F(TouchControlsTest, AButtonIsPressedHeldAndReleasedOnceEach) {
  reader->frames.clear();
  Pointer({1000, 200});
  Press(true);
  Frame();  // the UI takes the press at the end of this frame
  Frame();
  Pointer({700, 500});  // sliding off keeps it held
  Frame();
  Press(false);
  Frame();
  Frame();
  Frame();
  ASSERT_EQ(reader->frames.size(), 6u);
  // Each index is one Frame call above. The press is made before frame 0 and read in frame 1; the
  // release is made before frame 3, which still reads held, and shows as up in frame 4.
  const bool held[] = {false, true, true, true, false, false};
  const bool down[] = {false, true, false, false, false, false};
  const bool up[] = {false, false, false, false, true, false};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(reader->frames[i].held, held[i]) << "frame " << i;
    EXPECT_EQ(reader->frames[i].down, down[i]) << "frame " << i;
    EXPECT_EQ(reader->frames[i].up, up[i]) << "frame " << i;
  }

  // A tap within one frame still gives one press and one release.
  reader->frames.clear();
  Pointer({1000, 200});
  Press(true);
  Press(false);
  Frame();
  Frame();
  EXPECT_TRUE(reader->frames[1].down);
  EXPECT_TRUE(reader->frames[1].up);
  EXPECT_FALSE(reader->frames[1].held);
}

TEST_F(TouchControlsTest, TwoFingersWorkTheStickAndAButtonTogether) {
  Input& in = world.input();
  in.SetTouch(7, {200, 200}, true);
  in.SetTouch(9, {1000, 200}, true);
  Frame();
  // The finger moves 100 units above the centre, exactly onto the rim, so the vertical axis reads
  // 1.
  in.SetTouch(7, {200, 300}, true);
  Frame();
  Frame();
  EXPECT_TRUE(reader->frames.back().held);
  EXPECT_FLOAT_EQ(reader->frames.back().v, 1);
  EXPECT_EQ(stick->HoldingPointer(), 7);
  EXPECT_EQ(button->HoldingPointer(), 9);
  in.SetTouch(9, {1000, 200}, false);  // the button's finger lifts, the stick's stays
  Frame();
  Frame();
  EXPECT_FALSE(reader->frames.back().held);
  EXPECT_FLOAT_EQ(reader->frames.back().v, 1);
  EXPECT_TRUE(in.Touches().size() == 1 && in.Touches()[0].id == 7);
}

TEST_F(TouchControlsTest, TheLookAreaFeedsThisFramesDrag) {
  TouchLookArea& look = Placed("Look", {640, 360}, {640, 360}).AddComponent<TouchLookArea>();
  Pointer({700, 400});
  Press(true);
  Frame();
  Pointer({740, 390});
  Frame();
  // The drag is (740 - 700, 390 - 400), and the look axes are a tenth of it. They are read
  // straight from the input after the step, so no extra frame is needed as with the reader.
  EXPECT_EQ(look.Delta(), glm::vec2(40, -10));
  EXPECT_FLOAT_EQ(world.input().GetAxis("Mouse X"), 4);
  EXPECT_FLOAT_EQ(world.input().GetAxis("Mouse Y"), -1);
  Frame();
  EXPECT_EQ(world.input().GetAxis("Mouse X"), 0) << "no movement, no turn";
}

TEST_F(TouchControlsTest, AControlThatGoesAwayWhileHeldLetsGo) {
  struct Case {
    const char* what;
    // Each show undoes its hide, so the next case starts with a working button again.
    std::function<void(SceneObject&)> hide, show;
  } cases[] = {
      {"deactivated", [](SceneObject& o) { o.SetActive(false); }, [](SceneObject& o) { o.SetActive(true); }},
      {"scaled to zero", [](SceneObject& o) { o.transform().localScale = glm::vec3(0); },
       [](SceneObject& o) { o.transform().localScale = glm::vec3(1); }},
      {"under a blocking alpha group",
       [](SceneObject& o) { o.AddComponent<AlphaGroup>().interactable = false; },
       [](SceneObject& o) { o.GetComponent<AlphaGroup>()->interactable = true; }},
  };
  for (const Case& c : cases) {
    Pointer({1000, 200});
    Press(true);
    Frame();
    Frame();
    ASSERT_TRUE(reader->frames.back().held) << c.what;
    c.hide(button->Object());
    Frame();
    Frame();
    EXPECT_FALSE(reader->frames.back().held) << c.what;
    EXPECT_FALSE(button->IsHeld()) << c.what;
    c.show(button->Object());
    Frame();
    EXPECT_FALSE(button->IsHeld()) << c.what << ": the hold does not come back by itself";
    // The pointer has been down over the button since the start of the case. Letting it go here
    // makes the next case begin with a new press.
    Press(false);
    Frame();
  }
  Pointer({200, 200});
  Press(true);
  Frame();
  Pointer({300, 200});
  Frame();
  // The stick pointer must not be used from here on, so the check goes through the reader's axis.
  world.Destroy(&stick->Object());
  Frame();
  Frame();
  EXPECT_EQ(reader->frames.back().h, 0) << "a destroyed stick leaves no share behind";
}

}  // namespace
