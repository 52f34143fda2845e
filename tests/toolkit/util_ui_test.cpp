// ZuUtil on the user interface, on a world stepped by hand with the UI, tween and paint systems: button texts,
// panel and image fades, HideGUI, whether rectangles are on screen, the pointer over the window, camera
// rectangles and debug boxes.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/painter.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_system.h"
#include "toolkit/util.h"

using namespace veloria;

namespace {

// Fades a panel in from its scene-start call, while the world is starting behaviours.
class UtilFadeOnStart : public Behaviour {
 public:
  // Assigned on the result of AddComponent in the test below. That works because OnStart runs in a
  // later world step, not inside AddComponent.
  std::string panel;
  void OnStart() override { ZuUtil::SetFadeOfPanelByName(panel, 1, 0.1f, 0); }
};

// Tests share one canvas, a console that collects what ZuUtil prints, and a clock that moves only
// when Run is called.
class ZuUtilUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    // The sink is static state of ZuUtil and the lambda captures this fixture, so it must be taken
    // out again before the fixture is destroyed.
    ZuUtil::SetConsoleSink([this](std::string_view text) { console.emplace_back(text); });
    canvas = &world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }
  // An empty function drops the lambda and with it the pointer to this fixture; left in place, a
  // later message would write into a dead console vector.
  void TearDown() override { ZuUtil::SetConsoleSink({}); }

  // A widget object whose rect has the given bottom-left corner and size in screen pixels.
  SceneObject& At(const char* name, glm::vec2 min, glm::vec2 size, SceneObject* parent = nullptr) {
    SceneObject& o = world.CreateObject(name, parent ? parent : canvas);
    // With the anchor at (0, 0), min counts from the lower-left of the screen, so min (100, 100)
    // and size (200, 100) give corners from (100, 100) to (300, 200).
    o.AddComponent<RectPlacement>().Place({0, 0}, min, size);
    return o;
  }
  // Steps frames of 50 ms until `seconds` of game time have passed.
  void Run(double seconds) {
    // The 0.5 rounds to the nearest frame: 0.3 / 0.05 can come out just under 6 in doubles, and
    // plain truncation would then run five frames instead of six.
    for (int frames = static_cast<int>(seconds / 0.05 + 0.5); frames > 0; --frames) world.Step(0.05);
  }

  std::vector<std::string> console;
  World world;
  // The systems take the world in their constructors, so it is declared above them; members are
  // destroyed in reverse, which lets the world outlive all three.
  UiSystem ui{world};
  TweenSystem tweens{world};
  PaintSystem painting{world};
  SceneObject* canvas = nullptr;
};

TEST_F(ZuUtilUiTest, SetButtonTextFindsTheFirstLabel) {
  SceneObject& play = At("Play", {0, 0}, {100, 40});
  // Made before Face, so it comes first among the children. A search that ignored the active flag
  // would change this label instead.
  SceneObject& off = world.CreateObject("Off", &play);
  off.AddComponent<Label>().text = "hidden face";
  off.SetActive(false);
  SceneObject& face = world.CreateObject("Face", &play);
  Label& label = face.AddComponent<Label>();
  label.text = "Play";
  play.SetActive(false);  // the button may itself be hidden: its text is still set

  ZuUtil::SetButtonText("Play", "Go");
  EXPECT_EQ(label.text, "Go");
  EXPECT_EQ(off.GetComponent<Label>()->text, "hidden face") << "a face switched off is skipped";

  // Here the label sits on the named object itself and not on a child, and it is found as well.
  SceneObject& own = At("Own", {0, 0}, {10, 10});
  Label& ownLabel = own.AddComponent<Label>();
  ZuUtil::SetButtonText("Own", "Mine");
  EXPECT_EQ(ownLabel.text, "Mine");

  // Two different failures: Missing has no object at all, while Bare exists but carries no label.
  // Each leaves one console line, and the total of two also shows that the successful calls above
  // printed nothing.
  At("Bare", {0, 0}, {10, 10});
  ZuUtil::SetButtonText("Missing", "x");
  ZuUtil::SetButtonText("Bare", "x");
  ASSERT_EQ(console.size(), 2u);
  EXPECT_EQ(console[0], "Can't find button named Missing");
  EXPECT_NE(console[1].find("Bare"), std::string::npos) << console[1];
}

TEST_F(ZuUtilUiTest, FadeGUIPanelByNameWaitsThenFadesIn) {
  SceneObject& menu = At("Menu", {0, 0}, {200, 200});
  // Starts fully transparent and switched off, so both the activation and the rise of alpha must
  // come from the fade.
  menu.AddComponent<AlphaGroup>().alpha = 0;
  menu.SetActive(false);

  // Target alpha 1, a fade of 1 s and a wait of 0.5 s, so alpha moves between 0.5 s and 1.5 s of
  // game time.
  ZuUtil::FadeGUIPanelByName("Menu", 1, 1.0f, 0.5f);
  AlphaGroup* group = menu.GetComponent<AlphaGroup>();
  // Checked before any frame has run: activation and pointer catching belong to the call itself
  // and not to the delayed part of the sequence.
  EXPECT_TRUE(menu.ActiveInHierarchy()) << "the panel is activated at once";
  EXPECT_TRUE(group->blocksPointer);
  Run(0.3);
  EXPECT_EQ(group->alpha, 0) << "still waiting";
  // Now at 1.0 s, halfway through the fade. The wide bounds only ask for a value in between,
  // whatever the easing curve.
  Run(0.7);
  EXPECT_GT(group->alpha, 0.1f);
  EXPECT_LT(group->alpha, 0.99f);
  Run(1.0);
  EXPECT_EQ(group->alpha, 1);
  EXPECT_TRUE(menu.ActiveInHierarchy());
  EXPECT_FALSE(tweens.IsTweening(Ref<Entity>(&menu))) << "the sequence ends by itself";
}

TEST_F(ZuUtilUiTest, FadeGUIPanelByNameToZeroLetsThePointerThroughThenDeactivates) {
  SceneObject& menu = At("Menu", {0, 0}, {200, 200});
  ZuUtil::FadeGUIPanelByName("Menu", 0, 0.5f, 0);
  // Fetched after the call because this panel had no group before it.
  AlphaGroup* group = menu.GetComponent<AlphaGroup>();
  ASSERT_NE(group, nullptr) << "an alpha group is added when missing";
  EXPECT_FALSE(group->blocksPointer) << "a fade out lets the pointer through from the start";
  // At 0.2 s of a 0.5 s fade the panel must still be active; the next run goes on to 0.7 s, past
  // the end, where deactivation is due.
  Run(0.2);
  EXPECT_TRUE(menu.ActiveSelf());
  Run(0.5);
  EXPECT_EQ(group->alpha, 0);
  EXPECT_FALSE(menu.ActiveSelf());
  EXPECT_TRUE(group->blocksPointer) << "pointer catching comes back at the end";
}

TEST_F(ZuUtilUiTest, ANewFadeStopsTheRunningOneWithoutCompletingIt) {
  SceneObject& menu = At("Menu", {0, 0}, {200, 200});
  // Left alone, this fade would end at 1.0 s and switch the panel off.
  ZuUtil::FadeGUIPanelByName("Menu", 0, 1.0f, 0);
  Run(0.3);
  ZuUtil::FadeGUIPanelByName("Menu", 1, 0.5f, 0);
  // The second fade starts at 0.3 s and ends at 0.8 s. Running on to 1.8 s passes the first fade's
  // end too, so a surviving first sequence would show up as an inactive panel.
  Run(1.5);
  EXPECT_TRUE(menu.ActiveSelf()) << "the fade out never completed, so it never deactivated the panel";
  EXPECT_EQ(menu.GetComponent<AlphaGroup>()->alpha, 1);
}

TEST_F(ZuUtilUiTest, FadeGUIImageByNameFadesTheImageColour) {
  SceneObject& icon = At("Icon", {0, 0}, {20, 20});
  Image& image = icon.AddComponent<Image>();
  ZuUtil::FadeGUIImageByName("Icon", 0, 0.5f, 0.25f);
  // 0.15 s is inside the 0.25 s wait, so the colour still has its full alpha. The fade is over at
  // 0.75 s, well before the next check at 1.15 s.
  Run(0.15);
  EXPECT_EQ(image.color.a, 1);
  Run(1.0);
  EXPECT_EQ(image.color.a, 0);
  EXPECT_FALSE(icon.ActiveSelf());
  EXPECT_EQ(icon.GetComponent<AlphaGroup>(), nullptr) << "an image fade adds no alpha group";
}

TEST_F(ZuUtilUiTest, FadesReportMissingObjectsAndImages) {
  At("Plain", {0, 0}, {20, 20});
  ZuUtil::FadeGUIPanelByName("Nope", 1, 1, 0);
  ZuUtil::SetFadeOfPanelByName("Nope", 1, 1, 0);
  ZuUtil::FadeGUIImageByName("Nope", 1, 1, 0);
  ZuUtil::FadeGUIImageByName("Plain", 1, 1, 0);
  // Comparing the whole list fixes the order, the wording and the absence of extra lines. Plain is
  // found but has no Image, hence its different message.
  EXPECT_EQ(console, std::vector<std::string>({
                         "Can't find panel by the name of Nope, aborting FadeGUIPanelByName",
                         "Can't find panel by the name of Nope, aborting SetFadeOfPanelByName",
                         "Can't find Image by the name of Nope, aborting FadeGUIImageByName",
                         "Error, can't find image in object named Plain",
                     }));
  // An aborted call must return before it creates a tween, or a sequence would run with nothing to
  // fade.
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(ZuUtilUiTest, SetFadeOfPanelByNameRemovesHideGUIFirst) {
  // The same hidden panel, carrying a HideGUI that has not started yet, faded in both ways.
  struct Case {
    // Picks the function under test: true for SetFadeOfPanelByName, false for FadeGUIPanelByName.
    bool setFade;
    // With FadeGUIPanelByName the panel becomes active, its HideGUI then starts and switches it
    // off again, so false is expected. The other function removes the HideGUI first and the panel
    // stays on.
    bool activeAfter;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SceneObject& popup = At(c.setFade ? "PopupA" : "PopupB", {0, 0}, {50, 50});
    // Switched off before HideGUI is added, so that the behaviour cannot start until a fade
    // activates the panel.
    popup.SetActive(false);
    popup.AddComponent<HideGUI>();
    AlphaGroup& group = popup.AddComponent<AlphaGroup>();
    // Set to false so that the check below can tell whether the function touched it; a fade in by
    // FadeGUIPanelByName would turn it on.
    group.blocksPointer = false;
    if (c.setFade)
      ZuUtil::SetFadeOfPanelByName(popup.name, 0.5f, 0.2f, 0);
    else
      ZuUtil::FadeGUIPanelByName(popup.name, 0.5f, 0.2f, 0);
    Run(0.5);
    EXPECT_EQ(popup.ActiveSelf(), c.activeAfter) << popup.name;
    if (c.setFade) {
      EXPECT_EQ(popup.GetComponent<HideGUI>(), nullptr);
      EXPECT_FLOAT_EQ(group.alpha, 0.5f);
      EXPECT_FALSE(group.blocksPointer) << "SetFadeOfPanelByName leaves pointer catching alone";
    }
  }

  // Called while behaviours are being started, the panel's HideGUI would start in the same pass.
  SceneObject& popup = At("PopupC", {0, 0}, {50, 50});
  // The removal of HideGUI has to count before the panel turns active, since Starter's OnStart
  // runs in the middle of the pass that starts behaviours.
  popup.SetActive(false);
  popup.AddComponent<HideGUI>();
  world.CreateObject("Starter").AddComponent<UtilFadeOnStart>().panel = "PopupC";
  Run(0.5);
  EXPECT_TRUE(popup.ActiveSelf());
  EXPECT_EQ(popup.GetComponent<HideGUI>(), nullptr);
  // The test never gave this panel an alpha group, so the pointer is valid only because the fade
  // added one.
  EXPECT_FLOAT_EQ(popup.GetComponent<AlphaGroup>()->alpha, 1);
}

TEST_F(ZuUtilUiTest, HideGUISetsAlphaDeactivatesAndRemovesItself) {
  struct Case {
    HideGUI::eStartupAlpha alpha;
    bool setInactive;
    float expectedAlpha;
  } cases[] = {
      {HideGUI::eStartupAlpha::SetAlphaToZero, true, 0},
      {HideGUI::eStartupAlpha::SetAlphaToOne, false, 1},
      {HideGUI::eStartupAlpha::DontChange, false, 0.3f},
  };
  for (const Case& c : cases) {
    SceneObject& panel = At("Panel", {0, 0}, {50, 50});
    // 0.3 differs from both 0 and 1, so DontChange can be told apart from the two settings that
    // write alpha.
    panel.AddComponent<AlphaGroup>().alpha = 0.3f;
    // The fields are set in the setup callback, before the behaviour can start and read them.
    panel.AddComponent<HideGUI>([&](HideGUI& h) {
      h._SetAlphaAtStart = c.alpha;
      h.SetInactive = c.setInactive;
    });
    Run(0.05);
    // A scoped enum has no stream output, so failures print its number.
    const int alphaSetting = static_cast<int>(c.alpha);
    EXPECT_FLOAT_EQ(panel.GetComponent<AlphaGroup>()->alpha, c.expectedAlpha) << alphaSetting;
    EXPECT_EQ(panel.ActiveSelf(), !c.setInactive) << alphaSetting;
    EXPECT_EQ(panel.GetComponent<HideGUI>(), nullptr) << alphaSetting;
    // Destroy only queues the object; the flush removes it now, so the next round does not share
    // the world with an old Panel.
    Destroy(&panel);
    world.FlushDestroyed();
  }
  // Built outside any object, only to read the default field values.
  const HideGUI defaults;
  EXPECT_EQ(defaults._SetAlphaAtStart, HideGUI::eStartupAlpha::SetAlphaToZero);
  EXPECT_TRUE(defaults.SetInactive);
  // The registry finds fields by string, so renaming a member without its registered name shows up
  // here.
  const TypeInfo* type = Registry::Find("HideGUI");
  ASSERT_NE(type, nullptr);
  EXPECT_NE(type->FindField("_SetAlphaAtStart"), nullptr);
  EXPECT_NE(type->FindField("SetInactive"), nullptr);
}

TEST_F(ZuUtilUiTest, CornersVisibleOnTheScreen) {
  struct Case {
    const char* name;
    glm::vec2 min;
    glm::vec2 size;
    // Out of four on a 1280x720 screen. RightEdge spans x from 1200 to 1400 and keeps its two left
    // corners; Corner reaches (1400, 850) and keeps only (1200, 650).
    int corners;
  } cases[] = {
      {"Inside", {100, 100}, {200, 100}, 4},
      {"RightEdge", {1200, 100}, {200, 100}, 2},
      {"TouchesRight", {1180, 100}, {100, 100}, 2},  // x = 1280 lies just off the screen
      {"Corner", {1200, 650}, {200, 200}, 1},
      {"Away", {2000, 100}, {10, 10}, 0},
      {"Below", {10, -50}, {10, 10}, 0},
  };
  std::vector<RectPlacement*> rects;
  for (const Case& c : cases) rects.push_back(At(c.name, c.min, c.size).GetComponent<RectPlacement>());
  // No frame is stepped in this test, so the layout is run by hand before the rectangles are read.
  ui.Layout();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Emptied for each case, and counted before the next two calls, so that the four lines belong
    // to one call.
    console.clear();
    EXPECT_EQ(LayoutRectExtension::CountCornersVisibleFrom(*rects[i], nullptr), c.corners) << c.name;
    EXPECT_EQ(console.size(), 4u) << "without a camera every corner is logged";
    EXPECT_EQ(LayoutRectExtension::IsFullyVisibleFrom(*rects[i], nullptr), c.corners == 4) << c.name;
    EXPECT_EQ(LayoutRectExtension::IsVisibleFrom(*rects[i], nullptr), c.corners > 0) << c.name;
  }
  console.clear();
  LayoutRectExtension::CountCornersVisibleFrom(*rects[0], nullptr);
  // The corner order is lower left, upper left, upper right, lower right. GetGUIElementOffset
  // depends on the last one, as its own test shows.
  EXPECT_EQ(console, std::vector<std::string>({"Inside :: (100.00, 100.00, 0.00)", "Inside :: (100.00, 200.00, 0.00)",
                                               "Inside :: (300.00, 200.00, 0.00)", "Inside :: (300.00, 100.00, 0.00)"}));

  // The rectangle keeps its on-screen corners from the layout above, so only the active flag can
  // make these two calls return false.
  rects[0]->Object().SetActive(false);
  EXPECT_FALSE(LayoutRectExtension::IsVisibleFrom(*rects[0], nullptr)) << "an inactive rectangle is not visible";
  EXPECT_FALSE(LayoutRectExtension::IsFullyVisibleFrom(*rects[0], nullptr));
}

TEST_F(ZuUtilUiTest, CornersSeenThroughACamera) {
  // A camera that sees exactly the 1280x720 screen plane at z = 0.
  SceneObject& eye = world.CreateObject("Eye");
  Camera& camera = eye.AddComponent<Camera>();
  camera.fieldOfView = 60;
  // Half the screen height over the tangent of half the view angle gives the distance: 360 / tan
  // 30° is about 623.5. It is negative because the camera looks along +z towards the plane at 0.
  eye.transform().SetPosition({640, 360, -360 / std::tan(glm::radians(30.0f))});
  RectPlacement& inside = *At("Inside", {100, 100}, {200, 100}).GetComponent<RectPlacement>();
  RectPlacement& half = *At("Half", {1200, 100}, {200, 100}).GetComponent<RectPlacement>();
  ui.Layout();
  console.clear();
  EXPECT_EQ(LayoutRectExtension::CountCornersVisibleFrom(inside, &camera), 4);
  EXPECT_EQ(LayoutRectExtension::CountCornersVisibleFrom(half, &camera), 2);
  EXPECT_TRUE(console.empty()) << "corners are logged only without a camera";
  // Points behind a camera can still project into the view after the perspective divide, so a
  // count of 0 needs depth to be checked too.
  eye.transform().Rotate({0, 180, 0});
  EXPECT_EQ(LayoutRectExtension::CountCornersVisibleFrom(inside, &camera), 0) << "behind the camera";
}

TEST_F(ZuUtilUiTest, GUIElementOffsetBringsTheRectangleBack) {
  struct Case {
    const char* name;
    glm::vec2 min;
    glm::vec2 size;
    // The movement to add: OffRight ends at x = 1300 and needs -20, OffTop ends at y = 760 and
    // needs -40. Wider gets +10 from its left corners and -20 from its right ones, and the later
    // value stands.
    glm::vec2 offset;
  } cases[] = {
      {"Inside", {100, 100}, {50, 50}, {0, 0}},
      {"OffRight", {1200, 100}, {100, 50}, {-20, 0}},
      {"OffLeft", {-30, 100}, {100, 50}, {30, 0}},
      {"OffTop", {100, 700}, {50, 60}, {0, -40}},
      {"OffBottom", {100, -10}, {50, 60}, {0, 10}},
      {"Wider", {-10, 100}, {1310, 50}, {-20, 0}},  // both sides off: the last corner (bottom right) decides
  };
  std::vector<RectPlacement*> rects;
  for (const Case& c : cases) rects.push_back(At(c.name, c.min, c.size).GetComponent<RectPlacement>());
  ui.Layout();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(LayoutRectExtension::GetGUIElementOffset(*rects[i]), cases[i].offset) << cases[i].name;
}

TEST_F(ZuUtilUiTest, MouseOverTheWindowIncludesTheEdges) {
  struct Case {
    glm::vec2 pointer;
    // Both far edges count as inside here, unlike the corner test above, where x = 1280 is already
    // off the screen.
    bool over;
  } cases[] = {
      {{0, 0}, true},    {{1280, 720}, true},   {{640, 360}, true},    {{1280.5f, 10}, false},
      {{-1, 5}, false},  {{640, 720.1f}, false}, {{5, -0.01f}, false},
  };
  for (const Case& c : cases) {
    world.input().pointerPosition = c.pointer;
    EXPECT_EQ(ZuUtil::IsMouseOverGameWindow(), c.over) << c.pointer.x << ", " << c.pointer.y;
  }
  ui.SetScreenSize({800, 600});
  // (1000, 500) lies inside 1280x720 but outside 800x600, so a size kept from before the change
  // would give true.
  world.input().pointerPosition = {1000, 500};
  EXPECT_FALSE(ZuUtil::IsMouseOverGameWindow()) << "the screen is the UI system's";
}

TEST_F(ZuUtilUiTest, ViewportPointsAndCameraRectangles) {
  SceneObject& eye = world.CreateObject("Eye");
  Camera& camera = eye.AddComponent<Camera>();
  eye.transform().SetPosition({3, 4, -10});
  eye.transform().Rotate({0, 30, 0});
  // A round trip with depth 10: x is 0.25 * 1280 = 320 and y is 0.75 * 720 = 540. The moved and
  // turned camera makes sure its transform takes part.
  const glm::vec3 point = Extensions::ViewportToWorldPoint(camera, {0.25f, 0.75f, 10});
  const glm::vec3 back = camera.WorldToScreen(point, 1280, 720);
  EXPECT_NEAR(back.x, 320, 0.01f);
  EXPECT_NEAR(back.y, 540, 0.01f);
  EXPECT_NEAR(back.z, 10, 0.001f);

  const ZuRect screen = Extensions::GetScreenRect(camera);
  EXPECT_FLOAT_EQ(screen.x, 0);
  EXPECT_FLOAT_EQ(screen.y, 0);
  // 6 and 8 are twice the camera's x of 3 and y of 4. The world rectangle below has the same size
  // but starts at the camera's position.
  EXPECT_NEAR(screen.width, 6, 1e-5f);
  EXPECT_NEAR(screen.height, 8, 1e-5f);
  const ZuRect worldRect = Extensions::GetScreenWorldRect(camera);
  EXPECT_NEAR(worldRect.x, 3, 1e-5f);
  EXPECT_NEAR(worldRect.y, 4, 1e-5f);
  EXPECT_NEAR(worldRect.width, 6, 1e-5f);
  EXPECT_NEAR(worldRect.height, 8, 1e-5f);
}

TEST_F(ZuUtilUiTest, DrawDebugBoundsPaintsTheBoxWhileItLasts) {
  world.CreateObject("Eye").AddComponent<Camera>();  // at the origin, looking along +z
  // Reads the painter's current commands on each call and keeps only lines, so other shapes do not
  // disturb the count.
  const auto lines = [&] {
    std::vector<glm::vec4> colours;
    for (const PaintCommand& c : painting.GetPainter().Commands())
      if (c.shape == PaintShape::Line) colours.push_back(c.color);
    return colours;
  };
  ZuUtil::DrawDebugBounds(ZuBounds{{0, 0, 10}, {1, 1, 1}}, 0.5f);
  Run(0.05);
  const std::vector<glm::vec4> painted = lines();
  // A box has twelve edges. This must hold before the loop below indexes the painted colours.
  ASSERT_EQ(painted.size(), 12u);
  const auto edges = ZuUtil::DebugBoundsLines(ZuBounds{{0, 0, 10}, {1, 1, 1}});
  for (size_t i = 0; i < edges.size(); ++i) EXPECT_EQ(painted[i], edges[i].color) << i;
  // 0.35 s have passed of the 0.5 s asked for; the next run reaches 0.65 s, past the end.
  Run(0.3);
  EXPECT_EQ(lines().size(), 12u) << "still within its time";
  Run(0.3);
  EXPECT_TRUE(lines().empty());
  // Expired lines are also dropped from the store, not merely left unpainted, so it does not grow
  // with use.
  EXPECT_EQ(ZuDebugDraw::Get()->LineCount(), 0u);

  ZuUtil::DrawDebugBounds(ZuBounds{{0, 0, 10}, {1, 1, 1}}, 0);
  Run(0.05);
  EXPECT_EQ(lines().size(), 12u) << "a time of 0 paints once";
  Run(0.05);
  EXPECT_TRUE(lines().empty());

  // Lasts a full second, so an empty result after one frame comes from its place behind the camera
  // and not from its time running out.
  ZuUtil::DrawDebugBounds(ZuBounds{{0, 0, -10}, {1, 1, 1}}, 1);
  Run(0.05);
  EXPECT_TRUE(lines().empty()) << "a box behind the camera is not painted";
  EXPECT_TRUE(ZuDebugDraw::Get()->Object().SurvivesSceneLoad());
}

}  // namespace
