// Rect placement, canvases, canvases placed in the world, scale, alpha groups and scroll views, on a world laid out
// by a UI system.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_system.h"

using namespace veloria;

namespace {

// The checks are EXPECT rather than ASSERT, so one wrong edge still lets the other three be
// compared. The label is streamed because a failure reports a line inside this helper, which would
// not tell which rect or case was meant.
void ExpectRect(const UiRect& r, glm::vec2 min, glm::vec2 max, const std::string& what) {
  EXPECT_FLOAT_EQ(r.min.x, min.x) << what;
  EXPECT_FLOAT_EQ(r.min.y, min.y) << what;
  EXPECT_FLOAT_EQ(r.max.x, max.x) << what;
  EXPECT_FLOAT_EQ(r.max.y, max.y) << what;
}

TEST(RectPlacementTest, ResolvesAgainstTheParentRect) {
  // Y grows upwards. An anchor is a fraction of this parent, and the position moves the pivot away
  // from the anchored point. For "moved from the centre", the centre (200, 100) plus (10, -5)
  // gives (210, 95), and taking off half of 40 x 20 gives a minimum of (190, 85).
  const UiRect parent{{100, 50}, {300, 150}};  // 200 x 100
  struct Case {
    const char* what;
    // The size is the span between the two anchors plus sizeDelta. With equal anchors the span is
    // zero and sizeDelta is the whole size; stretched over the parent, -20 and -10 turn 200 x 100
    // into 180 x 90.
    glm::vec2 anchorMin, anchorMax, position, sizeDelta, pivot;
    glm::vec2 min, max;
  } cases[] = {
      {"centred point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 20}, {0.5f, 0.5f}, {180, 90}, {220, 110}},
      {"moved from the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -5}, {40, 20}, {0.5f, 0.5f}, {190, 85}, {230, 105}},
      {"top left corner, pivot top left", {0, 1}, {0, 1}, {5, -5}, {50, 30}, {0, 1}, {105, 115}, {155, 145}},
      {"stretched with margins", {0, 0}, {1, 1}, {0, 0}, {-20, -10}, {0.5f, 0.5f}, {110, 55}, {290, 145}},
      {"bottom strip", {0, 0}, {1, 0}, {0, 0}, {0, 30}, {0.5f, 0}, {100, 50}, {300, 80}},
  };
  for (const Case& c : cases)
    ExpectRect(RectPlacement::Resolve(parent, c.anchorMin, c.anchorMax, c.position, c.sizeDelta, c.pivot), c.min,
               c.max, c.what);
}

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetEchoToStderr(false); }

  // The expected rects below rely on the anchor serving as the pivot too: a box placed at anchor
  // (1, 1) with offset (-10, -10) has its top right corner, not its centre, 10 in from the
  // parent's corner. A test that needs another pivot sets it afterwards.
  SceneObject& Placed(const char* name, SceneObject* parent, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    SceneObject& o = world.CreateObject(name, parent);
    o.AddComponent<RectPlacement>().Place(anchor, position, size);
    return o;
  }
  SceneObject& MakeCanvas() {
    SceneObject& c = world.CreateObject("Canvas");
    c.AddComponent<Canvas>();
    return c;
  }

  World world;
  // Must stay below world: members are built in the order declared and destroyed in reverse, so
  // the system gets a finished world and goes away before it.
  UiSystem ui{world};
};

// On a 1280 x 720 screen the centre is (640, 360), so a 400 x 200 panel runs from (440, 260) to
// (840, 460). At 800 x 600 the centre moves to (400, 300) and the same panel starts at (200, 200).
TEST_F(LayoutTest, CanvasFollowsTheScreenAndChildrenFollowTheCanvas) {
  SceneObject& canvas = MakeCanvas();
  SceneObject& panel = Placed("Panel", &canvas, {0.5f, 0.5f}, {0, 0}, {400, 200});
  SceneObject& inner = world.CreateObject("Inner", &panel);
  inner.AddComponent<RectPlacement>([](RectPlacement& p) {
    p.Stretch();
    // On a stretched rect this is a margin: 20 off each axis, shared by both sides, so the inner
    // rect starts 10 inside the panel.
    p.sizeDelta = {-20, -20};
  });
  ui.Layout();
  ExpectRect(panel.GetComponent<RectPlacement>()->Rect(), {440, 260}, {840, 460}, "panel");
  ExpectRect(inner.GetComponent<RectPlacement>()->Rect(), {450, 270}, {830, 450}, "inner");
  EXPECT_EQ(canvas.GetComponent<Canvas>()->referenceSize, glm::vec2(1280, 720));

  ui.SetScreenSize({800, 600});
  // No Layout call follows the resize, so this also proves that a world step lays the UI out by
  // itself.
  world.Step(1.0 / 60);  // the frame's layout
  EXPECT_EQ(canvas.GetComponent<Canvas>()->referenceSize, glm::vec2(800, 600));
  ExpectRect(panel.GetComponent<RectPlacement>()->Rect(), {200, 200}, {600, 400}, "panel after resize");

  const auto corners = inner.GetComponent<RectPlacement>()->ScreenCorners();
  EXPECT_EQ(corners[0], glm::vec2(210, 210));  // bottom left, then clockwise
  EXPECT_EQ(corners[1], glm::vec2(210, 390));
  EXPECT_EQ(corners[2], glm::vec2(590, 390));
  EXPECT_EQ(corners[3], glm::vec2(590, 210));
  // Index 2 is the top right corner in both corner lists. On a plain screen canvas the world
  // corners are the screen positions with z at 0.
  EXPECT_EQ(inner.GetComponent<RectPlacement>()->WorldCorners()[2], glm::vec3(590, 390, 0));
}

TEST_F(LayoutTest, OnlyWidgetsUnderACanvasAreLaidOutOnceInCanvasOrder) {
  world.CreateObject("Loose").AddComponent<Image>();  // under no canvas: not laid out
  SceneObject& front = MakeCanvas();
  Image& frontImage = front.AddComponent<Image>();
  SceneObject& nested = world.CreateObject("Nested", &front);
  // This object is both a canvas and a descendant of one, so it could be visited twice. The exact
  // list of three widgets below rules that out.
  nested.AddComponent<Canvas>();
  Image& nestedImage = nested.AddComponent<Image>();
  SceneObject& back = MakeCanvas();
  // Made last but sorted first: a lower sortOrder puts the canvas earlier in the node list, which
  // means further back.
  back.GetComponent<Canvas>()->sortOrder = -1;
  Image& backImage = back.AddComponent<Image>();
  ui.Layout();
  std::vector<Widget*> order;
  // Nodes run from back to front, which is why the hit test below answers with the last of them
  // where all three overlap.
  for (const UiNode& n : ui.Nodes()) order.push_back(n.widget.Get());
  EXPECT_EQ(order, (std::vector<Widget*>{&backImage, &frontImage, &nestedImage}));
  EXPECT_EQ(ui.HitTest({10, 10}), &nestedImage) << "the front canvas lies on top";

  // Switching off the front canvas takes the nested canvas with it, so only the back image is
  // left.
  front.SetActive(false);
  ui.Layout();
  ASSERT_EQ(ui.Nodes().size(), 1u);
  EXPECT_EQ(ui.Nodes()[0].widget.Get(), &backImage);
}

TEST_F(LayoutTest, ScaleActsAboutThePivotAndZeroScaleHides) {
  SceneObject& canvas = MakeCanvas();
  SceneObject& panel = Placed("Panel", &canvas, {0.5f, 0.5f}, {0, 0}, {400, 200});
  SceneObject& child = Placed("Child", &panel, {0, 0}, {0, 0}, {100, 50});
  child.GetComponent<RectPlacement>()->pivot = {0, 0};
  child.AddComponent<Image>();
  // The panel's pivot is its centre (640, 360). Half of 400 x 200 leaves 100 and 50 on each side
  // of it, hence (540, 310) to (740, 410). The child keeps to the panel's lower left corner and
  // shrinks from 100 x 50 to 50 x 25.
  panel.transform().localScale = glm::vec3(0.5f, 0.5f, 1);
  ui.Layout();
  ExpectRect(panel.GetComponent<RectPlacement>()->Rect(), {540, 310}, {740, 410}, "scaled panel");
  ExpectRect(panel.GetComponent<RectPlacement>()->LayoutRect(), {440, 260}, {840, 460}, "panel before scale");
  ExpectRect(child.GetComponent<RectPlacement>()->Rect(), {540, 310}, {590, 335}, "child of a scaled panel");
  EXPECT_EQ(ui.HitTest({560, 320}), child.GetComponent<Image>());
  // The point lies inside the scaled panel but right of the child, which now ends at x 590. The
  // panel has no widget of its own, so nothing is hit.
  EXPECT_EQ(ui.HitTest({600, 320}), nullptr);

  // Zero on a single axis is enough to drop the panel and everything under it from the node list.
  panel.transform().localScale = glm::vec3(0, 1, 1);
  ui.Layout();
  EXPECT_TRUE(ui.Nodes().empty());
  EXPECT_EQ(ui.HitTest({560, 320}), nullptr);
}

TEST_F(LayoutTest, RebuildLayoutWorksAtOnceWithoutAFrame) {
  // A separate world is needed because the fixture's world already has a UI system attached.
  World bare;  // no UI system: the screen is 1280x720
  SceneObject& canvas = bare.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& box = bare.CreateObject("Box", &canvas);
  RectPlacement& p = box.AddComponent<RectPlacement>();
  p.Place({1, 1}, {-10, -10}, {100, 40});
  p.RebuildLayout();
  ExpectRect(p.Rect(), {1170, 670}, {1270, 710}, "top right box");
  // The pivot is the top right corner, so the extra 100 of width grows to the left: the minimum x
  // goes from 1170 to 1070 and the maximum stays.
  p.sizeDelta = {200, 40};
  p.RebuildLayout();
  ExpectRect(p.Rect(), {1070, 670}, {1270, 710}, "after a change");
}

TEST_F(LayoutTest, AlphaGroupsMultiplyDownTheTree) {
  SceneObject& canvas = MakeCanvas();
  SceneObject& outer = Placed("Outer", &canvas, {0.5f, 0.5f}, {0, 0}, {400, 400});
  outer.AddComponent<AlphaGroup>().alpha = 0.5f;
  SceneObject& inner = Placed("Inner", &outer, {0.5f, 0.5f}, {0, 0}, {200, 200});
  inner.AddComponent<AlphaGroup>().alpha = 0.5f;
  Image& image = inner.AddComponent<Image>();
  // Added after the inner image on purpose: the node order checked below comes from the tree,
  // parent before child, and not from the order in which components were made.
  Image& outerImage = outer.AddComponent<Image>();
  ui.Layout();
  ASSERT_EQ(ui.Nodes().size(), 2u);
  EXPECT_EQ(ui.Nodes()[0].widget.Get(), &outerImage);
  EXPECT_FLOAT_EQ(ui.Nodes()[0].alpha, 0.5f);
  // The outer 0.5 times the inner 0.5.
  EXPECT_FLOAT_EQ(ui.Nodes()[1].alpha, 0.25f);
  EXPECT_FLOAT_EQ(image.InheritedAlpha(), 0.25f);

  // A group that lets the pointer through makes everything under it click-through.
  inner.GetComponent<AlphaGroup>()->blocksPointer = false;
  ui.Layout();
  // Both images cover the screen centre. With the inner one click-through, the pointer falls to
  // the outer image, whose own group still blocks.
  EXPECT_EQ(ui.HitTest({640, 360}), &outerImage);
}

TEST_F(LayoutTest, ScrollViewPlacesAndClipsItsContent) {
  SceneObject& canvas = MakeCanvas();
  SceneObject& view = Placed("View", &canvas, {0, 0}, {100, 100}, {200, 100});
  view.GetComponent<RectPlacement>()->pivot = {0, 0};  // the view spans 100..300 x 100..200
  SceneObject& content = world.CreateObject("Content", &view);
  // Left at its defaults, since the scroll view places its content: as wide as the view,
  // contentHeight tall, and at scroll position 0 with its top on the view's top edge. With the
  // view's top at 200 and a height of 500, the bottom is at -300.
  content.AddComponent<RectPlacement>();
  SceneObject& first = Placed("First", &content, {0.5f, 1}, {0, 0}, {200, 50});
  first.AddComponent<Image>();
  // Its top is at 200 - 80 = 120 and its bottom at 70, while the view ends at 100. The point at y
  // 110 therefore hits it, and the one at y 90 is inside its rect but clipped.
  SceneObject& middle = Placed("Middle", &content, {0.5f, 1}, {0, -80}, {200, 50});  // straddles the bottom edge
  middle.AddComponent<Image>();
  SceneObject& last = Placed("Last", &content, {0.5f, 0}, {0, 0}, {200, 50});
  last.AddComponent<Image>();
  ScrollView& scroll = view.AddComponent<ScrollView>([&](ScrollView& s) {
    s.content = Ref<SceneObject>(content);
    s.contentHeight = 500;
  });
  ui.Layout();
  ExpectRect(content.GetComponent<RectPlacement>()->Rect(), {100, -300}, {300, 200}, "content at the top");
  EXPECT_EQ(ui.HitTest({200, 190}), first.GetComponent<Image>());
  EXPECT_EQ(ui.HitTest({200, 110}), middle.GetComponent<Image>());
  EXPECT_EQ(ui.HitTest({200, 90}), nullptr) << "the part below the view is cut off";

  scroll.ScrollToBottom();
  ui.Layout();
  EXPECT_FLOAT_EQ(scroll.scrollPosition, 400);
  // Content height less view height: 500 - 100. Scrolled that far, the content spans 100 to 600,
  // which brings the last item to 100..150 and lifts the first to 550..600, above the view.
  EXPECT_FLOAT_EQ(scroll.MaxScroll(), 400);
  EXPECT_EQ(ui.HitTest({200, 110}), last.GetComponent<Image>());
  EXPECT_EQ(ui.HitTest({200, 190}), nullptr) << "the first item has scrolled out";

  // Scrolling past the end is clamped; a bottom pin survives the content growing before the next layout.
  scroll.scrollPosition = 9999;
  ui.Layout();
  EXPECT_FLOAT_EQ(scroll.scrollPosition, 400);
  scroll.contentHeight = 650;
  scroll.ScrollToBottom();
  ui.Layout();
  // The limit follows the new height: 650 - 100.
  EXPECT_FLOAT_EQ(scroll.scrollPosition, 550);

  // The wheel scrolls the view under the pointer.
  world.input().pointerPosition = {200, 150};
  world.input().SetAxis("Mouse ScrollWheel", 0.1f);  // one notch up
  world.Step(1.0 / 60);
  // The position counts down from the top of the content, so a notch up lowers it, by one
  // scrollSensitivity.
  EXPECT_FLOAT_EQ(scroll.scrollPosition, 550 - scroll.scrollSensitivity);
}

TEST_F(LayoutTest, AWorldCanvasFollowsItsObjectThroughTheMainCameraAndHidesBehindIt) {
  SceneObject& eye = world.CreateObject("Eye");
  eye.transform().SetPosition({0, 1, 0});
  Camera& camera = eye.AddComponent<Camera>();
  SceneObject& creature = world.CreateObject("Creature");
  SceneObject& tag = world.CreateObject("Tag", &creature);
  tag.AddComponent<Canvas>();
  WorldCanvas& placed = tag.AddComponent<WorldCanvas>([](WorldCanvas& w) {
    w.size = {120, 24};
    w.worldOffset = {0, 2, 0};  // above the head
  });
  SceneObject& bar = Placed("Bar", &tag, {0, 0}, {10, 4}, {50, 10});
  Image& fill = bar.AddComponent<Image>();

  // Two places at different depths show that the canvas is placed anew by each layout. The bar's
  // expected size is the same for both, so distance does not shrink the canvas.
  for (const glm::vec3 at : {glm::vec3(1, 0, 10), glm::vec3(-3, 0.5f, 25)}) {
    creature.transform().SetPosition(at);
    ui.Layout();
    // The expected point comes from the camera's own projection of the object's position plus
    // worldOffset, so the test holds no screen numbers that depend on the lens.
    const glm::vec3 seen = camera.WorldToScreen(at + glm::vec3(0, 2, 0), 1280, 720);
    ASSERT_TRUE(placed.IsShown());
    EXPECT_NEAR(placed.ScreenPoint().x, seen.x, 1e-3);
    EXPECT_NEAR(placed.ScreenPoint().y, seen.y, 1e-3);
    // Pivot at the bottom middle: the canvas sits above the point, the bar 10, 4 in from its corner.
    const glm::vec2 corner = glm::vec2(seen) - glm::vec2(60, 0);
    ExpectRect(bar.GetComponent<RectPlacement>()->Rect(), corner + glm::vec2(10, 4), corner + glm::vec2(60, 14),
               "bar");
    ASSERT_EQ(ui.Nodes().size(), 1u);
  }

  // The offset of 2 is added to each position first. In the near-plane case -1 + 2 gives 1, the
  // camera's own height, so the point is straight ahead and only its depth of 0.05 can hide it.
  struct Case {
    const char* what;
    glm::vec3 at;
    float maxDistance;
  } hidden[] = {
      {"behind the camera", {0, 0, -5}, 0},
      {"nearer than the near plane", {0, -2 + 1, 0.05f}, 0},
      {"farther than the limit", {0, 0, 30}, 20},
  };
  for (const Case& c : hidden) {
    creature.transform().SetPosition(c.at);
    placed.maxDistance = c.maxDistance;
    ui.Layout();
    EXPECT_FALSE(placed.IsShown()) << c.what;
    EXPECT_TRUE(ui.Nodes().empty()) << c.what;
    EXPECT_EQ(ui.HitTest(glm::vec2(640, 360)), nullptr) << c.what;
  }
  // Zero means no distance limit, as the shown canvas at the end confirms. It also keeps the limit
  // of 20 from the last case out of the camera checks.
  placed.maxDistance = 0;
  creature.transform().SetPosition({0, 0, 10});
  // With its one camera disabled the world has no main camera to project through. Enabling it
  // again brings the canvas back at the next layout.
  camera.SetEnabled(false);
  ui.Layout();
  EXPECT_FALSE(placed.IsShown()) << "no main camera";
  camera.SetEnabled(true);
  ui.Layout();
  EXPECT_TRUE(placed.IsShown());
  EXPECT_EQ(ui.HitTest(fill.Placement()->Rect().Center()), &fill) << "a world canvas takes the pointer like any other";
}

}  // namespace
