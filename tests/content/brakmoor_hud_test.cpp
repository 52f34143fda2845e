// The Brakmoor HUD on a headless world: every named part is there in its starting state, the icon buttons click
// from their input buttons only while shown and clickable, the bow's fire controls hold "Fire1" under a finger
// without swinging the sword, the death panel takes the pointer over the HUD, the layout follows the screen size,
// and the procedural icons are real pictures.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "content/brakmoor_hud.h"
#include "content/hud_icons.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/markers.h"
#include "platform/ui/ui_system.h"

using namespace veloria;

namespace {

// Each test gets its own world, UI system and HUD. SetUp builds the HUD, hangs a counter on the
// onClick of six buttons and runs one frame; the tests then feed input, step frames and read the
// counters. A click therefore shows up here only when a button really raises onClick, not when a
// widget merely looks pressed.
class BrakmoorHudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    hud = BuildBrakmoorHud(world);
    for (Button* b : {hud.attackButton.Get(), hud.aimButton.Get(), hud.sprintButton.Get(), hud.cameraButton.Get(),
                      hud.handButton.Get(), hud.restartButton.Get()}) {
      ASSERT_NE(b, nullptr);
      // The counter is keyed by the object's name, so the strings the tests look up must match the
      // names the HUD gives its objects. The button pointer is captured by value because b changes
      // with each turn of the loop.
      b->onClick.AddListener([this, b] { ++clicks[b->Object().name]; });
    }
    Frame();
  }
  void Frame() { world.Step(1.0 / 60); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // The placement is dereferenced unchecked, so the object passed in must carry a RectPlacement.
  static glm::vec2 Centre(const SceneObject& o) { return o.GetComponent<RectPlacement>()->Rect().Center(); }

  // The declaration order matters: ui is constructed from world, so world has to come first, and
  // on teardown ui goes before the world it refers to.
  World world;
  UiSystem ui{world};
  BrakmoorHud hud;
  // Reading a name that was never clicked inserts it with zero, so expecting 0 works without a
  // lookup check.
  std::map<std::string, int> clicks;
};

TEST_F(BrakmoorHudTest, EveryPartIsThereInItsStartingState) {
  // Some handles point at scene objects and others at components, so the component ones go through
  // Object() to reach the node that carries the name.
  const std::pair<const Entity*, const char*> named[] = {
      {hud.canvas.Get(), "HUD"},
      {hud.moveStick.Get(), "MoveStick"},
      {hud.lookArea.Get(), "LookArea"},
      {&hud.attackButton->Object(), "AttackButton"},
      {&hud.aimButton->Object(), "Aim"},
      {&hud.sprintButton->Object(), "SprintButton"},
      {&hud.cameraButton->Object(), "CameraButton"},
      {&hud.handButton->Object(), "Hand"},
      {hud.jumpButton.Get(), "JumpButton"},
      {hud.fireA.Get(), "FireA"},
      {hud.fireB.Get(), "FireB"},
      {&hud.healthBar->Object(), "HealthBar"},
      {&hud.hungerBar->Object(), "HungerBar"},
      {&hud.thirstBar->Object(), "ThirstBar"},
      {&hud.sleepBar->Object(), "SleepBar"},
      {&hud.bloodOverlay->Object(), "BloodOverlay"},
      {hud.crosshair.Get(), "CrossHair"},
      {hud.dieCanvas.Get(), "DieCanvas"},
      {&hud.restartButton->Object(), "RestartButton"},
      {&hud.coinLabel->Object(), "GoldCoinsStatusText"},
      {&hud.hint->Object(), "KeyboardHint"},
  };
  for (const auto& [entity, name] : named) {
    // A null handle and an entity that is not a scene object both come out of the cast as null, so
    // the assertion below catches either.
    const SceneObject* o = dynamic_cast<const SceneObject*>(entity);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_EQ(o->name, name);
    // The search has to include inactive objects because the fire controls and the death canvas
    // start switched off. Comparing pointers also fails if another object of the same name is
    // found instead.
    EXPECT_EQ(world.FindIncludingInactive(name), o) << name << " is found by its name";
  }

  for (Button* b : {hud.attackButton.Get(), hud.aimButton.Get(), hud.sprintButton.Get(), hud.cameraButton.Get()})
    EXPECT_TRUE(b->IsInteractable()) << b->Object().name << ": " << WhyUnreachable(*b);
  // The hand is hidden by a zero scale, not by being inactive. Its button must still refuse
  // Click(), and the refusal must not reach the listener either.
  EXPECT_EQ(hud.handButton->Object().transform().localScale, glm::vec3(0));
  EXPECT_FALSE(hud.handButton->IsInteractable());
  EXPECT_FALSE(hud.handButton->Click()) << "a hidden hand cannot be clicked";
  EXPECT_EQ(clicks["Hand"], 0);

  // Widgets are tied to the game's input by these strings alone, so a renamed axis or button has
  // to change on both sides.
  EXPECT_EQ(hud.moveStick->GetComponent<TouchStick>()->horizontalAxis, "Horizontal");
  EXPECT_EQ(hud.lookArea->GetComponent<TouchLookArea>()->horizontalAxis, "Mouse X");
  EXPECT_EQ(hud.jumpButton->GetComponent<TouchButton>()->buttonName, "Jump");
  // Both fire controls drive the same "Fire1" that also clicks the sword button, which is why they
  // have a test of their own further down.
  for (const SceneObject* fire : {hud.fireA.Get(), hud.fireB.Get()}) {
    EXPECT_EQ(fire->GetComponent<TouchButton>()->buttonName, "Fire1");
    EXPECT_FALSE(fire->ActiveInHierarchy()) << fire->name << " waits for the bow";
  }
  for (const Image* bar : {hud.healthBar.Get(), hud.hungerBar.Get(), hud.thirstBar.Get(), hud.sleepBar.Get()})
    EXPECT_EQ(bar->fillAmount, 1);
  // Three ways of hiding are in use: the blood overlay is a disabled component with its sprite
  // already set, the crosshair is an active object scaled to zero, and the death canvas is an
  // inactive object. Code that shows one of them has to undo the matching state.
  EXPECT_FALSE(hud.bloodOverlay->IsEnabled());
  EXPECT_NE(hud.bloodOverlay->sprite, nullptr);
  EXPECT_EQ(hud.crosshair->transform().localScale, glm::vec3(0));
  const Crosshair* mark = hud.crosshair->GetComponent<Crosshair>();
  ASSERT_NE(mark, nullptr);
  EXPECT_FALSE(mark->Placement({1280, 720}).visible) << "scaled to zero, the crosshair is not drawn";
  EXPECT_FALSE(hud.dieCanvas->ActiveInHierarchy());
}

TEST_F(BrakmoorHudTest, InputButtonsClickTheirButtonsOnlyWhileShownAndClickable) {
  world.input().cursor.lockState = CursorLockMode::Locked;  // the mouse plays the game, not the widgets
  struct Case {
    const char* button;
    void (*feed)(Input&, bool);
  };
  // The attack button has two rows because pointer button 0 and "Fire1" each click it. Each
  // function takes the down flag, so one entry serves for both the press and the release.
  const Case cases[] = {
      {"AttackButton", [](Input& in, bool down) { in.SetPointerButton(0, down); }},
      {"AttackButton", [](Input& in, bool down) { in.SetButton("Fire1", down); }},
      {"Aim", [](Input& in, bool down) { in.SetKey("q", down); }},
      {"SprintButton", [](Input& in, bool down) { in.SetKey("left shift", down); }},
      {"CameraButton", [](Input& in, bool down) { in.SetKey("c", down); }},
      {"Hand", [](Input& in, bool down) { in.SetKey("e", down); }},
  };
  // Six inputs times four looks makes 24 rounds. One look expects a click and the other three
  // expect none, each blocking the button by a different means.
  enum class Look { Shown, Hidden, NotInteractable, Inactive };
  for (const Case& c : cases)
    for (Look look : {Look::Shown, Look::Hidden, Look::NotInteractable, Look::Inactive}) {
      SceneObject& o = *world.FindIncludingInactive(c.button);
      Button& b = *o.GetComponent<Button>();
      // All three states are set afresh in every round, so nothing leaks from the round before.
      // The hand needs this even for Shown, since it starts at zero scale.
      ShowHudControl(o, look != Look::Hidden);
      b.interactable = look != Look::NotInteractable;
      o.SetActive(look != Look::Inactive);
      // Cleared after the state is set and just before the press, so the count belongs to this
      // press alone.
      clicks.clear();
      c.feed(world.input(), true);
      Frames(3);  // held over several frames: one click on the press
      // The release gets a frame of its own, so the next round begins with the input up and its
      // press is a new one.
      c.feed(world.input(), false);
      Frame();
      const int expected = look == Look::Shown ? 1 : 0;
      EXPECT_EQ(clicks[c.button], expected) << c.button << " look " << int(look);
      o.SetActive(true);
      b.interactable = true;
    }
}

TEST_F(BrakmoorHudTest, AFingerOnAFireControlHoldsFire1WithoutSwingingTheSword) {
  for (SceneObject* fire : {hud.fireA.Get(), hud.fireB.Get()}) {
    // Both controls are shown whichever one is touched, and again in every round, because the end
    // of a round switches them off.
    hud.fireA->SetActive(true);
    hud.fireB->SetActive(true);
    Frame();
    clicks.clear();
    // The finger's id ties the touch together: the release further down must use the same 7.
    world.input().SetTouch(7, Centre(*fire), true);
    Frames(2);
    EXPECT_TRUE(fire->GetComponent<TouchButton>()->IsHeld()) << fire->name;
    EXPECT_TRUE(world.input().GetButton("Fire1")) << fire->name;
    Frames(3);
    EXPECT_TRUE(world.input().GetButton("Fire1")) << fire->name << " holds while touched";
    world.input().SetTouch(7, Centre(*fire), false);
    Frames(2);
    EXPECT_FALSE(world.input().GetButton("Fire1")) << fire->name << " lets go with the finger";
    // The finger was down for five frames and up for two, all with the sword button shown and
    // listening to "Fire1", and still no click was counted.
    EXPECT_EQ(clicks["AttackButton"], 0) << fire->name << "'s Fire1 is the bow's";
    hud.fireA->SetActive(false);
    hud.fireB->SetActive(false);
  }
  // The sword still answers Fire1 from elsewhere.
  world.input().SetButton("Fire1", true);
  Frame();
  world.input().SetButton("Fire1", false);
  Frame();
  // The last round cleared the counters and left this one at 0, so a single press set straight on
  // the input brings it to exactly 1.
  EXPECT_EQ(clicks["AttackButton"], 1);
}

TEST_F(BrakmoorHudTest, TheDeathPanelTakesThePointerOverTheHud) {
  // The pointer is moved before the press so that the press lands at the given point, and press
  // and release each get a frame to be seen in.
  auto tap = [this](glm::vec2 at) {
    world.input().pointerPosition = at;
    world.input().SetPointerButton(0, true);
    Frame();
    world.input().SetPointerButton(0, false);
    Frame();
  };
  const glm::vec2 attack = Centre(hud.attackButton->Object());
  tap(attack);
  EXPECT_EQ(clicks["AttackButton"], 1) << "a tap on the sword clicks it";
  hud.dieCanvas->SetActive(true);
  Frame();
  tap(attack);
  // The counters are not cleared in this test, so a tap that got through the panel would read 2
  // here.
  EXPECT_EQ(clicks["AttackButton"], 1) << "the dark panel covers the HUD";
  // The same kind of tap works on the restart button, so the panel blocks what is under it without
  // blocking its own control.
  tap(Centre(hud.restartButton->Object()));
  EXPECT_EQ(clicks["RestartButton"], 1);
}

TEST_F(BrakmoorHudTest, TheLayoutScalesWithTheScreenAndKeepsToItsCorners) {
  // The sums below rest on a starting screen of 1280 by 720: 1920 / 1280 and 1080 / 720 are both
  // 1.5. A button ending at x = 1240 is 40 from the right edge and must end up 60 from it, at
  // 1860.
  const UiRect small = hud.attackButton->Rect();
  const UiRect stick = hud.moveStick->GetComponent<RectPlacement>()->Rect();
  const float coinFont = hud.coinLabel->fontSize;
  ui.SetScreenSize({1920, 1080});
  Frames(2);
  const UiRect large = hud.attackButton->Rect();
  EXPECT_NEAR(large.Size().x, small.Size().x * 1.5f, 1e-3);
  EXPECT_NEAR(1920 - large.max.x, (1280 - small.max.x) * 1.5f, 1e-3) << "as far from the right edge, scaled";
  EXPECT_NEAR(large.min.y, small.min.y * 1.5f, 1e-3);
  EXPECT_NEAR(hud.moveStick->GetComponent<RectPlacement>()->Rect().min.x, stick.min.x * 1.5f, 1e-3);
  EXPECT_NEAR(hud.coinLabel->fontSize, coinFont * 1.5f, 1e-3) << "text grows with the rects";
  // A wider screen of the same height keeps the sizes and moves the right-hand controls out with the edge.
  ui.SetScreenSize({1600, 720});
  Frames(2);
  EXPECT_NEAR(hud.attackButton->Rect().Size().x, small.Size().x, 1e-3);
  // The scale stays 1 and the gap to the right edge is unchanged, so the control moves by the
  // whole extra width, 1600 - 1280 = 320.
  EXPECT_NEAR(hud.attackButton->Rect().max.x, small.max.x + 320, 1e-3);
  EXPECT_NEAR(hud.coinLabel->fontSize, coinFont, 1e-3);
}

TEST(HudIconsTest, EveryIconIsAShapeOnAClearGround) {
  std::vector<std::vector<glm::vec4>> seen;
  for (HudIcon icon : kAllHudIcons) {
    const std::shared_ptr<Sprite> sprite = HudIconSprite(icon);
    ASSERT_NE(sprite, nullptr);
    // This compares pointers: a second request must return the same sprite, not an equal copy.
    EXPECT_EQ(sprite, HudIconSprite(icon)) << "made once";
    const Texture& t = *sprite->texture;
    EXPECT_EQ(t.GetPixel(0, 0).a, 0) << HudIconName(icon) << ": corners are clear";
    EXPECT_EQ(t.GetPixel(kHudIconSize - 1, kHudIconSize - 1).a, 0) << HudIconName(icon);
    int solid = 0;
    // The comparison adds 1 for each nearly opaque pixel, so soft edges at 0.9 or below do not
    // count as solid.
    for (const glm::vec4& px : t.Pixels()) solid += px.a > 0.9f;
    const int all = kHudIconSize * kHudIconSize;
    // The solid part must lie between a twentieth and three quarters of the picture. At a size of
    // 64, for example, that is more than 204 and fewer than 3072 of 4096 pixels.
    EXPECT_GT(solid, all / 20) << HudIconName(icon) << " draws something";
    EXPECT_LT(solid, all * 3 / 4) << HudIconName(icon) << " is a shape, not a square";
    const std::vector<glm::vec4> pixels(t.Pixels().begin(), t.Pixels().end());
    // Each icon is compared with all those before it, so every pair is checked once and two icons
    // drawn alike are caught.
    for (const auto& other : seen) EXPECT_NE(pixels, other) << HudIconName(icon) << " is its own picture";
    seen.push_back(pixels);
  }
  const Texture& blood = *BloodVignetteSprite()->texture;
  // The width serves for both coordinates of the middle, so the vignette is taken to be square.
  const int n = blood.Width();
  EXPECT_EQ(blood.GetPixel(n / 2, n / 2).a, 0) << "the middle of the screen stays clear";
  const glm::vec4 corner = blood.GetPixel(0, 0);
  EXPECT_GT(corner.a, 0.6f);
  EXPECT_GT(corner.r, 3 * corner.g) << "red at the edge";
}

}  // namespace
