// A small 2D painter for things drawn by code rather than built from widgets (the companion's 2D avatar):
// lines, rectangles, circles and ellipses (filled or outlined), polygons and text, in window pixels with the
// origin at the bottom left and y up, like the pointer and the UI rects.
//
// A component paints by also deriving from Paintable; the PaintSystem calls OnPaint on every live one, in the
// order they were made, once a frame in frame step 8. The painter records what is painted; in a window the
// record is drawn through Dear ImGui beneath the widgets (or above them, for shapes painted in overlay mode),
// headless it is kept for tests to read.
#pragma once

#include <glm/glm.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace veloria {

/// Kinds of painted shapes.
enum class PaintShape { Line, Rect, Ellipse, Polygon, Text };

/// One painted shape.
struct PaintCommand {
  PaintShape shape = PaintShape::Line;  ///< what is painted
  /// Line: the two ends; Rect: min and max corners; Ellipse: the centre; Polygon: the corners; Text: top left.
  std::vector<glm::vec2> points;
  glm::vec4 color{1, 1, 1, 1};  ///< RGBA, 0..1
  bool filled = true;           ///< filled, or only the outline
  float thickness = 1;          ///< line and outline width, pixels
  float rounding = 0;    ///< corner radius of a rect
  glm::vec2 radii{0};    ///< radii of an ellipse
  float rotation = 0;    ///< turn of an ellipse, radians counter-clockwise
  std::string text;
  float size = 18;       ///< text height in pixels
  bool overlay = false;  ///< drawn above the widgets instead of beneath them
};

/// Records shapes for one frame.
class Painter {
 public:
  /// A line from a to b.
  void Line(glm::vec2 a, glm::vec2 b, const glm::vec4& color, float thickness = 1);
  /// An axis-aligned rectangle between two corners.
  void Rect(glm::vec2 min, glm::vec2 max, const glm::vec4& color, bool filled = true, float thickness = 1,
            float rounding = 0);
  /// A circle.
  void Circle(glm::vec2 center, float radius, const glm::vec4& color, bool filled = true, float thickness = 1);
  /// An ellipse, turned by `rotation` radians.
  void Ellipse(glm::vec2 center, glm::vec2 radii, const glm::vec4& color, bool filled = true, float thickness = 1,
               float rotation = 0);
  /// A closed polygon (filled ones may be concave, not self-crossing); fewer than three points paint nothing.
  void Polygon(std::span<const glm::vec2> points, const glm::vec4& color, bool filled = true, float thickness = 1);
  /// Text whose top left corner is at `topLeft`.
  void Text(glm::vec2 topLeft, std::string_view text, const glm::vec4& color, float size = 18);

  /// Shapes painted from now on go above the widgets (true) or beneath them (false, the default).
  void SetOverlay(bool overlay) { m_overlay = overlay; }

  /// What was painted since the last Clear.
  const std::vector<PaintCommand>& Commands() const { return m_commands; }
  /// Forgets what was painted.
  void Clear() {
    m_commands.clear();
    m_overlay = false;
  }
  /// Size of the surface in pixels (the window's; 1280x720 headless).
  glm::vec2 Size() const { return m_size; }
  /// Sets the surface size (the paint system does, every frame).
  void SetSize(glm::vec2 size) { m_size = size; }

 private:
  void Add(PaintCommand command);
  std::vector<PaintCommand> m_commands;
  glm::vec2 m_size{1280, 720};
  bool m_overlay = false;
};

/// Mixed into a component that paints: `class Face : public Behaviour, public Paintable`.
class Paintable {
 public:
  /// Joins the paintables.
  Paintable();
  /// Leaves the paintables.
  virtual ~Paintable();
  Paintable(const Paintable&) = delete;
  Paintable& operator=(const Paintable&) = delete;
  /// Paints this frame's shapes.
  virtual void OnPaint(Painter& painter) = 0;
};

/// Calls the paintables of a world once a frame and, in a window, draws what they painted.
class PaintSystem : public EngineSystem {
 public:
  /// Attaches to the world.
  explicit PaintSystem(World& world);
  /// Detaches from the world.
  ~PaintSystem() override;
  PaintSystem(const PaintSystem&) = delete;
  PaintSystem& operator=(const PaintSystem&) = delete;

  /// Frame step 8: every live paintable paints; in a window the shapes are drawn.
  void Present(World& world) override;
  /// The painter with the last frame's shapes.
  const Painter& GetPainter() const { return m_painter; }

 private:
  World& m_world;
  Painter m_painter;
};

/// Triangles that fill a simple polygon (either winding), three indices into points per triangle.
std::vector<int> TriangulatePolygon(std::span<const glm::vec2> points);

}  // namespace veloria
