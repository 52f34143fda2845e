// Lines through points in the world (a rope, a trail, a ring on the ground round a camp), drawn by the renderer as
// camera-facing strips. Headless the component keeps its state and builds the same line for tests.
//
// Rules:
// - Points are in world space, or in the object's local space (moving with it) when useWorldSpace is off.
// - Width runs from startWidth at the first point to endWidth at the last, and colour from startColor to endColor
//   times colorGradient, both by the fraction of the line's length travelled (by the point index when the line has
//   no length). A loop closes back to the first point; its fractions count the closing segment.
// - Fewer than two points draw nothing; so does a line that is disabled or whose object is inactive.
#pragma once

#include <glm/glm.hpp>

#include <optional>
#include <vector>

#include "platform/core/curve.h"
#include "platform/core/object.h"
#include "platform/render/draw_items.h"

namespace veloria {

/// Draws a polyline through its points.
class LineRenderer : public Component, public EffectSource {
 public:
  /// The points, in world space or the object's local space.
  std::vector<glm::vec3> positions;
  /// Points are in world space (true) or move with the object (false).
  bool useWorldSpace = true;
  /// Closes the line back to its first point.
  bool loop = false;
  /// Width at the first point, world units.
  float startWidth = 0.1f;
  /// Width at the last point, world units.
  float endWidth = 0.1f;
  /// Colour at the first point.
  glm::vec4 startColor{1};
  /// Colour at the last point.
  glm::vec4 endColor{1};
  /// Multiplies the colour along the line (white, so no change, by default).
  Gradient colorGradient;

  /// The line as the renderer gets it, in world space; nullopt when it draws nothing.
  std::optional<WorldLine> BuildLine() const;
  void CollectEffects(const World& world, EffectDrawList& out) const override;
};

}  // namespace veloria
