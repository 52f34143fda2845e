// Line renderers (their world-space line, colours and widths along it) and the screen marks: placing world points
// on the screen with edge clamping and behind-camera hiding, crosshairs and world markers as the painter records them.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/markers.h"

using namespace veloria;

namespace {

// PaintSystem is never given this size, yet its commands are checked against it, so the two values
// have to match the size the painter uses when nobody sets one.
constexpr float kW = 1280, kH = 720;

// A failure is reported at the lines in here, so the caller's text is what tells which case or
// check went wrong.
void ExpectNear(glm::vec2 a, glm::vec2 b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
}

// ---------------------------------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------------------------------

TEST(LineRendererTest, ColoursAndWidthsRunAlongTheLength) {
  World world;
  LineRenderer& line = world.CreateObject("Rope").AddComponent<LineRenderer>([](LineRenderer& l) {
    // The points are unevenly spaced on purpose: the middle one is 1 unit along a line of 4, so
    // values spread by point index would give a half there instead of a quarter.
    l.positions = {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}};
    l.startWidth = 0.2f;
    l.endWidth = 0.6f;
    l.startColor = {1, 0, 0, 1};
    l.endColor = {0, 0, 1, 0};
  });
  EffectDrawList list;
  line.CollectEffects(world, list);
  ASSERT_EQ(list.lines.size(), 1u);
  const WorldLine& w = list.lines[0];
  EXPECT_EQ(w.points, line.positions);
  ASSERT_EQ(w.widths.size(), 3u);
  // 0.2 + (0.6 - 0.2) * 1/4 = 0.3.
  EXPECT_FLOAT_EQ(w.widths[1], 0.3f) << "a quarter of the length along";
  ASSERT_EQ(w.colors.size(), 3u);
  EXPECT_EQ(w.colors[0], glm::vec4(1, 0, 0, 1));
  // The same quarter mixes the colours, alpha included: red 1 - 0.25 = 0.75, blue 0.25, alpha
  // 0.75.
  EXPECT_EQ(w.colors[1], glm::vec4(0.75f, 0, 0.25f, 0.75f));
  EXPECT_EQ(w.colors[2], glm::vec4(0, 0, 1, 0));

  // A gradient multiplies the colour; a loop counts its closing segment.
  line.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  line.loop = true;
  line.endColor = line.startColor;
  // The gradient has no colour keys, just alpha falling from 1 to 0, so a change in alpha can come
  // from nowhere else now that both end colours are equal.
  line.colorGradient = Gradient({}, {{0, 1}, {1, 0}});
  const std::optional<WorldLine> ring = line.BuildLine();
  ASSERT_TRUE(ring);
  EXPECT_TRUE(ring->loop);
  // The square's outline is 4 long with its closing side. Point 3 lies 3/4 along, which leaves
  // alpha 1 - 0.75 = 0.25; without the closing side it would be the end of the line, with alpha 0.
  EXPECT_FLOAT_EQ(ring->colors[3].a, 0.25f);
  // Point 2 is half way round: 0.2 + 0.4 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(ring->widths[2], 0.4f);

  // One colour and one width need no lists.
  line.colorGradient = Gradient();
  // With equal colours, equal widths and a default gradient nothing varies along the line, so
  // BuildLine leaves both lists empty and puts the values in the single color and width. Code that
  // reads a WorldLine must handle both forms.
  line.endWidth = line.startWidth;
  const std::optional<WorldLine> plain = line.BuildLine();
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->colors.empty());
  EXPECT_TRUE(plain->widths.empty());
  EXPECT_EQ(plain->color, glm::vec4(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(plain->width, 0.2f);
}

TEST(LineRendererTest, LocalPointsFollowTheObjectAndEmptyLinesDrawNothing) {
  World world;
  SceneObject& o = world.CreateObject("Trail");
  o.transform().localPosition = {0, 5, 0};
  o.transform().localScale = glm::vec3(2);
  LineRenderer& line = o.AddComponent<LineRenderer>([](LineRenderer& l) {
    // These points are in the object's own space, so BuildLine has to carry them through its
    // transform: (1, 0, 0) is doubled to (2, 0, 0) and then raised to (2, 5, 0).
    l.useWorldSpace = false;
    l.positions = {{0, 0, 0}, {1, 0, 0}};
  });
  // BuildLine returns an optional, so it is checked here before the next line dereferences it.
  ASSERT_TRUE(line.BuildLine());
  EXPECT_EQ(line.BuildLine()->points, (std::vector<glm::vec3>{{0, 5, 0}, {2, 5, 0}}));

  EffectDrawList list;
  World elsewhere;
  // The line is enabled and has two points here, so the world passed in is the sole reason for it
  // to add nothing.
  line.CollectEffects(elsewhere, list);
  EXPECT_TRUE(list.lines.empty()) << "another world's line";
  line.SetEnabled(false);
  line.CollectEffects(world, list);
  EXPECT_TRUE(list.lines.empty()) << "disabled";
  // Enabled again, so that the next empty result is due to the missing second point and not to the
  // disabled state.
  line.SetEnabled(true);
  line.positions.resize(1);
  line.CollectEffects(world, list);
  EXPECT_TRUE(list.lines.empty()) << "one point";
}

// ---------------------------------------------------------------------------------------------------------------
// Placing world points on the screen
// ---------------------------------------------------------------------------------------------------------------

// A camera at the origin looking along +Z, with a paint system for the marks.
class MarksTest : public ::testing::Test {
 protected:
  // Runs before each test. The camera keeps its default transform, which puts it at the origin
  // facing +Z; the expected positions below count on that.
  void SetUp() override {
    Log::SetEchoToStderr(false);
    camera = &world.CreateObject("Eye").AddComponent<Camera>();
  }
  // Advances the world by one frame so that the marks are painted afresh, then hands out the
  // painter's list by reference. Read what you need from one result before calling Paint again,
  // because the next frame's commands replace it.
  const std::vector<PaintCommand>& Paint() {
    world.Step(1.0 / 60);
    return paint.GetPainter().Commands();
  }
  World world;
  // Declared after world because it is built from it: members are constructed in this order and
  // destroyed in reverse, so the paint system goes first.
  PaintSystem paint{world};
  // Points at a component that belongs to the world; SetUp fills it in and nothing here deletes
  // it.
  Camera* camera = nullptr;
};

TEST_F(MarksTest, PointsAheadProjectAndPointsBehindHideOrClampToTheNearEdge) {
  const float margin = 20;
  // The clamped rows show which edge is chosen. (100, 0, 10) is far to the right, so x stops at
  // 1280 - 20 = 1260 while y stays at 360. Behind the camera the sideways or upward offset still
  // picks the side: (-3, 0, -10) goes to x = 20 and (0, 3, -10) to y = 700. Straight behind there
  // is no offset to follow, and the mark goes to the middle of the bottom edge, (640, 20).
  struct Case {
    const char* what;
    glm::vec3 point;
    bool clamp;
    bool visible;
    bool clamped;
    glm::vec2 at;  // checked when visible; -1 for "any"
  } cases[] = {
      {"ahead", {0, 0, 10}, false, true, false, {kW / 2, kH / 2}},
      {"ahead, clamping", {0, 0, 10}, true, true, false, {kW / 2, kH / 2}},
      {"far right", {100, 0, 10}, false, false, false, {-1, -1}},
      {"far right, clamped", {100, 0, 10}, true, true, true, {kW - margin, kH / 2}},
      {"behind", {0, 0, -10}, false, false, false, {-1, -1}},
      {"behind and left, clamped", {-3, 0, -10}, true, true, true, {margin, kH / 2}},
      {"behind and above, clamped", {0, 3, -10}, true, true, true, {kW / 2, kH - margin}},
      {"dead behind, clamped", {0, 0, -10}, true, true, true, {kW / 2, margin}},
  };
  for (const Case& c : cases) {
    const ScreenPlacement p = PlaceOnScreen(*camera, c.point, {kW, kH}, c.clamp, margin);
    EXPECT_EQ(p.visible, c.visible) << c.what;
    EXPECT_EQ(p.clamped, c.clamped) << c.what;
    // A hidden point has no position worth comparing, so the -1 entries are never read.
    if (c.visible) ExpectNear(p.position, c.at, 1e-3f, c.what);
    // The camera is at the origin, so the distance is simply the length of the point. It is
    // checked for hidden points as well, so PlaceOnScreen must fill it in even when it reports
    // nothing to draw.
    EXPECT_NEAR(p.distance, glm::length(c.point), 1e-4f) << c.what;
  }
  // A clamped point's direction points from the centre towards it, and the camera's turn counts.
  camera->transform().SetEulerAngles({0, 90, 0});  // now looking along +X
  const ScreenPlacement left = PlaceOnScreen(*camera, {0, 0, 10}, {kW, kH}, true, margin);
  EXPECT_TRUE(left.clamped);
  ExpectNear(left.direction, {-1, 0}, 1e-4f, "+Z is on the left of a camera looking along +X");
  // After the turn (10, 0, 0) is straight ahead, so it projects to the centre without help from
  // clamping, which is off.
  ExpectNear(PlaceOnScreen(*camera, {10, 0, 0}, {kW, kH}, false, 0).position, {kW / 2, kH / 2}, 1e-3f, "ahead");
}

// ---------------------------------------------------------------------------------------------------------------
// Crosshair
// ---------------------------------------------------------------------------------------------------------------

TEST_F(MarksTest, CrosshairCrossSitsAtTheScreenCentre) {
  Crosshair& cross = world.CreateObject("Cross").AddComponent<Crosshair>([](Crosshair& c) {
    c.size = 20;
    c.gap = 4;
    // A fully transparent outline is not recorded at all, which leaves one line for each of the
    // four arms.
    c.outlineColor.a = 0;
  });
  const std::vector<PaintCommand>& lines = Paint();
  ASSERT_EQ(lines.size(), 4u);
  // Adds up both ends of the four arms, eight points. Their mean is the centre if the arms are
  // opposite each other; the distances alone would also pass with all four on one side.
  glm::vec2 sum(0);
  for (const PaintCommand& c : lines) {
    ASSERT_EQ(c.shape, PaintShape::Line);
    EXPECT_EQ(c.color, cross.color);
    EXPECT_NEAR(glm::distance(c.points[0], {kW / 2, kH / 2}), 4, 1e-4f) << "arms start after the gap";
    EXPECT_NEAR(glm::distance(c.points[1], {kW / 2, kH / 2}), 10, 1e-4f) << "and end at half the size";
    sum += c.points[0] + c.points[1];
  }
  ExpectNear(sum / 8.f, {kW / 2, kH / 2}, 1e-3f, "the arms balance around the centre");

  cross.outlineColor.a = 0.5f;
  // The four arms plus four outlines now that the outline has some alpha.
  EXPECT_EQ(Paint().size(), 8u) << "an outline under each arm";
  // Called by name through the world, the way scripts reach it, rather than as a C++ method.
  world.CallOperation(cross, "Hide", {});
  EXPECT_TRUE(Paint().empty());
  world.CallOperation(cross, "Show", {});
  cross.style = CrosshairStyle::Circle;
  const std::vector<PaintCommand>& ring = Paint();
  // The outline alpha is still 0.5, so the circle also comes as two commands: the outline first,
  // and the ring itself over it at index 1.
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_EQ(ring[1].shape, PaintShape::Ellipse);
  EXPECT_FALSE(ring[1].filled);
  // Size is the full width, so a size of 20 gives radii of 10.
  EXPECT_EQ(ring[1].radii, glm::vec2(10));
}

TEST_F(MarksTest, CrosshairOnItsObjectFollowsThePointAndHidesWhenScaledToZero) {
  // From here (1, 2, 3) is 8 units ahead and off to one side, so a dot left at the screen centre
  // would not match.
  camera->transform().localPosition = {0, 1, -5};
  SceneObject& mark = world.CreateObject("CrossHair");
  mark.AddComponent<Crosshair>([](Crosshair& c) {
    c.anchor = CrosshairAnchor::ObjectPosition;
    c.style = CrosshairStyle::Dot;
    c.outlineColor.a = 0;
  });
  mark.transform().localPosition = {1, 2, 3};
  const std::vector<PaintCommand>& dot = Paint();
  ASSERT_EQ(dot.size(), 1u);
  // Compared exactly, not within a tolerance: the crosshair is expected to go through the same
  // projection with the same screen size.
  EXPECT_EQ(dot[0].points[0], glm::vec2(camera->WorldToScreen({1, 2, 3}, kW, kH)));

  mark.transform().localScale = glm::vec3(0);
  EXPECT_TRUE(Paint().empty()) << "scaled to zero";
  // The scale is put back first, so that the position behind the camera is the one remaining
  // reason to hide.
  mark.transform().localScale = glm::vec3(1);
  mark.transform().localPosition = {0, 1, -20};
  EXPECT_TRUE(Paint().empty()) << "behind the camera";
  camera->SetEnabled(false);
  // Back in front of where the camera stands, so that the missing main camera alone explains the
  // empty result.
  mark.transform().localPosition = {1, 2, 3};
  EXPECT_TRUE(Paint().empty()) << "no main camera";
}

// ---------------------------------------------------------------------------------------------------------------
// World marker
// ---------------------------------------------------------------------------------------------------------------

TEST_F(MarksTest, WorldMarkerDrawsItsIconAndLabelOverThePoint) {
  SceneObject& chest = world.CreateObject("Chest");
  chest.transform().localPosition = {0, 0, 10};
  WorldMarker& marker = chest.AddComponent<WorldMarker>([](WorldMarker& m) {
    m.offset = {0, 1, 0};
    m.label = "Chest";
    m.size = 12;
  });
  // The marker points at the object's position plus its offset: (0, 0, 10) + (0, 1, 0).
  const glm::vec2 at(camera->WorldToScreen({0, 1, 10}, kW, kH));
  const std::vector<PaintCommand>& drawn = Paint();
  // Commands are in drawing order, backing first: shade 0, ring 1, label shadow 2, label text 3.
  // The indices used below depend on it.
  ASSERT_EQ(drawn.size(), 4u) << "ring over a shade, label over a shadow";
  EXPECT_EQ(drawn[1].shape, PaintShape::Ellipse);
  EXPECT_EQ(drawn[1].points[0], at);
  EXPECT_EQ(drawn[1].color, marker.color);
  const PaintCommand& text = drawn[3];
  EXPECT_EQ(text.text, "Chest");
  // Screen y grows upwards, so a smaller y is lower down.
  EXPECT_LT(text.points[0].y, at.y - marker.size) << "under the icon";
  // The text's point is its left end, so a centred label starts left of the mark, but by less than
  // 100 pixels for a word this short.
  EXPECT_LT(text.points[0].x, at.x);
  EXPECT_GT(text.points[0].x, at.x - 100) << "centred on the point";

  // The point is a little over 10 units from the camera, twice the limit.
  marker.maxDistance = 5;
  EXPECT_TRUE(Paint().empty()) << "beyond its distance";
  // Zero means no limit: the marker is drawn again further down at a distance of 10.
  marker.maxDistance = 0;
  chest.transform().localPosition = {0, 0, -10};
  EXPECT_TRUE(Paint().empty()) << "behind the camera, unclamped";

  marker.clampToScreen = true;
  // Without the offset the point is exactly behind the camera. The old offset of 1 upwards would
  // have sent the mark to the top edge instead.
  marker.offset = glm::vec3(0);
  const std::vector<PaintCommand>& edge = Paint();
  // The arrow comes between the ring and the label, so the indices are shade 0, ring 1, arrow 2,
  // label shadow 3 and label text 4.
  ASSERT_EQ(edge.size(), 5u) << "ring, shade, the arrow and the label";
  // The label's usual place under the icon would run off the bottom of the screen here.
  EXPECT_GT(edge[4].points[0].y, edge[1].points[0].y + marker.size) << "at the bottom edge the label goes above";
  EXPECT_NEAR(edge[1].points[0].y, marker.edgeMargin, 1e-3f) << "dead behind sits on the bottom edge";
  const PaintCommand& arrow = edge[2];
  ASSERT_EQ(arrow.shape, PaintShape::Polygon);
  EXPECT_LT(arrow.points[0].y, edge[1].points[0].y) << "the arrow's tip points off the edge";
  marker.showArrow = false;
  marker.label.clear();
  // An empty label drops its shadow along with its text, so just the shade and the ring remain.
  EXPECT_EQ(Paint().size(), 2u);
}

}  // namespace
