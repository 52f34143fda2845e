// The 2D painter: which components paint and in what order, what is recorded, and polygon triangulation.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/painter.h"

using namespace veloria;

namespace {

// Paints one labelled rect; or throws, when asked to.
class Sketch : public Behaviour, public Paintable {
 public:
  std::string tag;
  bool fail = false;
  void OnPaint(Painter& p) override {
    // Thrown before anything is recorded, so a failing component adds no command at all.
    if (fail) throw std::runtime_error("bad brush");
    p.Text({0, 0}, tag, glm::vec4(1));
  }
};

// Lists the recorded texts in paint order. Each Sketch writes its tag as text, so the result shows
// who painted and when.
std::vector<std::string> Painted(const Painter& p) {
  std::vector<std::string> tags;
  for (const PaintCommand& c : p.Commands())
    if (c.shape == PaintShape::Text) tags.push_back(c.text);
  return tags;
}

TEST(PainterTest, LivePaintablesPaintInTheOrderMadeEveryFrame) {
  Log::SetEchoToStderr(false);
  World world;
  PaintSystem paint(world);
  SceneObject& root = world.CreateObject("Root");
  SceneObject& child = world.CreateObject("Child", &root);
  SceneObject& other = world.CreateObject("Other");
  // The child's component is made before the root's, so the expected order tells creation order
  // apart from tree order.
  child.AddComponent<Sketch>().tag = "child";
  root.AddComponent<Sketch>().tag = "root";
  // This one throws on each frame, ahead of the next component on the same object. That "after a
  // throw" still paints shows that one failure does not end the pass.
  other.AddComponent<Sketch>().fail = true;
  other.AddComponent<Sketch>().tag = "after a throw";
  // Kept alive during the steps so that its component could be picked up by mistake; a paint
  // system records its own world only.
  World elsewhere;
  elsewhere.CreateObject("Stranger").AddComponent<Sketch>().tag = "another world";

  world.Step(1.0 / 60);
  EXPECT_EQ(Painted(paint.GetPainter()), (std::vector<std::string>{"child", "root", "after a throw"}));
  world.Step(1.0 / 60);
  // Three tags from four components, as the failing one leaves nothing. Without a reset the second
  // frame would bring the count to six.
  EXPECT_EQ(paint.GetPainter().Commands().size(), 3u) << "the record starts afresh every frame";

  // Disabling a component silences that component alone: the child object under root goes on
  // painting. Deactivating an object silences every component on it.
  root.GetComponent<Sketch>()->SetEnabled(false);
  other.SetActive(false);
  world.Step(1.0 / 60);
  EXPECT_EQ(Painted(paint.GetPainter()), (std::vector<std::string>{"child"}));
}

TEST(PainterTest, RecordsShapes) {
  Painter p;
  // The corners come in mixed order. They are sorted per axis, so y 20 and 5 swap and the stored
  // points are (0, 5) and (10, 20).
  p.Rect({10, 20}, {0, 5}, {1, 0, 0, 1}, false, 2, 3);
  // A negative radius is stored as its size, and a circle is recorded as an ellipse with equal
  // radii.
  p.Circle({5, 5}, -4, {0, 1, 0, 1});
  p.Polygon(std::vector<glm::vec2>{{0, 0}, {1, 1}}, {1, 1, 1, 1});  // too few points: nothing
  // Stays in force for the commands that follow and leaves earlier ones as they were.
  p.SetOverlay(true);
  p.Line({0, 0}, {3, 4}, {1, 1, 1, 1}, 5);
  ASSERT_EQ(p.Commands().size(), 3u);
  EXPECT_EQ(p.Commands()[0].points, (std::vector<glm::vec2>{{0, 5}, {10, 20}}));
  EXPECT_FALSE(p.Commands()[0].filled);
  EXPECT_EQ(p.Commands()[1].shape, PaintShape::Ellipse);
  EXPECT_EQ(p.Commands()[1].radii, glm::vec2(4, 4));
  EXPECT_FALSE(p.Commands()[1].overlay);
  EXPECT_TRUE(p.Commands()[2].overlay);
  EXPECT_FLOAT_EQ(p.Commands()[2].thickness, 5);
}

// Signed area by the shoelace formula, positive for counter-clockwise points with y up. Starting j
// at the last point closes the outline. The 4 x 4 square sums to 32 and gives 16; the clockwise
// arrow gives -4.
float Area(std::span<const glm::vec2> pts) {
  float a = 0;
  for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) a += pts[j].x * pts[i].y - pts[i].x * pts[j].y;
  return a * 0.5f;
}

TEST(PainterTest, TriangulationCoversConcavePolygonsExactly) {
  struct Case {
    const char* what;
    std::vector<glm::vec2> points;
  } cases[] = {
      {"square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
      {"L shape", {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}},
      {"clockwise arrow", {{0, 0}, {2, 3}, {4, 0}, {2, 1}}},
      {"collinear corner", {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}},
      {"crescent", {{-5, 0}, {-3, -3}, {0, -4}, {3, -3}, {5, 0}, {3, -2}, {0, -3}, {-3, -2}}},
  };
  for (const Case& c : cases) {
    // A flat list of indices into the points, three for each triangle.
    const std::vector<int> tris = TriangulatePolygon(c.points);
    ASSERT_EQ(tris.size() % 3, 0u) << c.what;
    float covered = 0;
    for (size_t i = 0; i < tris.size(); i += 3) {
      const glm::vec2 tri[3] = {c.points[size_t(tris[i])], c.points[size_t(tris[i + 1])], c.points[size_t(tris[i + 2])]};
      const float a = Area(tri);
      // Strictly above zero, so a flat triangle on the collinear corner fails too. It also keeps
      // the sum honest, since a flipped triangle would subtract its area.
      EXPECT_GT(a, 0) << c.what << ": every triangle turns the same way";
      covered += a;
    }
    EXPECT_NEAR(covered, std::abs(Area(c.points)), 1e-4) << c.what;
  }
  EXPECT_TRUE(TriangulatePolygon(std::vector<glm::vec2>{{0, 0}, {1, 1}}).empty());
}

}  // namespace
