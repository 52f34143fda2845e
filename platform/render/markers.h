// Screen-space marks over the 3D view: a crosshair (at the screen centre, or where its object is in the world) and
// world markers (an icon, a ring or a label over a point in the world, such as a quest target or a lost arrow).
// Both paint through the 2D painter (see painter.h), so headless the painter's record shows what they drew.
//
// Rules:
// - World points go to the screen through the main camera; with no main camera nothing world-anchored is drawn.
// - A point behind the camera is not drawn, unless its mark is clamped to the screen edge: then it sits on the
//   edge on the side the point lies (as it would appear if the camera turned towards it), like a point off
//   screen does. A clamped mark stays `edgeMargin` pixels inside the edge and may show an arrow pointing outward.
// - A crosshair anchored to its object is hidden while the object's scale is zero on any axis (game code hides
//   such a crosshair by scaling it to zero).
// - Sizes are in pixels; the painter's origin is at the bottom left with y up.
#pragma once

#include <glm/glm.hpp>

#include <string>

#include "platform/core/object.h"
#include "platform/render/painter.h"

namespace veloria {

class Camera;

/// Where a world point appears on the screen.
struct ScreenPlacement {
  /// Whether the mark is drawn at all.
  bool visible = false;
  /// Pixels, origin bottom left.
  glm::vec2 position{0};
  /// Held at the screen edge because the point is off screen or behind the camera.
  bool clamped = false;
  /// Unit direction from the screen centre towards the point (set when clamped).
  glm::vec2 direction{0};
  /// Distance from the camera, world units.
  float distance = 0;
};

/// Places a world point on a screen of `screen` pixels through a camera; see the rules above.
ScreenPlacement PlaceOnScreen(const Camera& camera, const glm::vec3& point, glm::vec2 screen, bool clampToEdge,
                              float edgeMargin);

/// Looks of a crosshair.
enum class CrosshairStyle { Cross, Dot, Circle };

/// Where a crosshair sits.
enum class CrosshairAnchor { ScreenCentre, ObjectPosition };

/// A crosshair painted at the screen centre or over its object's world position.
class Crosshair : public Behaviour, public Paintable {
 public:
  /// Four arms around a gap, a filled dot, or a ring.
  CrosshairStyle style = CrosshairStyle::Cross;
  /// The screen centre, or where the object is in the world.
  CrosshairAnchor anchor = CrosshairAnchor::ScreenCentre;
  /// Colour of the mark.
  glm::vec4 color{1, 0.97f, 0.9f, 0.9f};
  /// Colour of the thin dark edge that keeps it visible on bright ground (alpha 0: none).
  glm::vec4 outlineColor{0, 0, 0, 0.45f};
  /// Full width of the mark, pixels.
  float size = 18;
  /// Line width of arms and ring, pixels.
  float thickness = 2;
  /// Empty space between the centre and the arms of a cross, pixels.
  float gap = 4;
  /// Whether it is drawn.
  bool shown = true;

  /// Shows the crosshair.
  void Show() { shown = true; }
  /// Hides the crosshair.
  void Hide() { shown = false; }
  /// Where it is drawn on a screen of this size, or invisible.
  ScreenPlacement Placement(glm::vec2 screen) const;
  void OnPaint(Painter& painter) override;
};

/// Icons of a world marker.
enum class MarkerIcon { Ring, Dot, Diamond, None };

/// A mark over a point in the world: its object's position plus an offset.
class WorldMarker : public Behaviour, public Paintable {
 public:
  /// The icon drawn at the point.
  MarkerIcon icon = MarkerIcon::Ring;
  /// Colour of icon, arrow and label.
  glm::vec4 color{1, 0.82f, 0.35f, 1};
  /// Radius of the icon, pixels.
  float size = 12;
  /// Text under the icon, or above it where under would leave the screen (none when empty).
  std::string label;
  /// Height of the label's text, pixels.
  float labelSize = 16;
  /// World-space offset from the object's position (above a head, say).
  glm::vec3 offset{0};
  /// Keeps the marker on screen at the edge when its point is off screen or behind the camera.
  bool clampToScreen = false;
  /// How far inside the edge a clamped marker sits, pixels.
  float edgeMargin = 28;
  /// Draws an arrow towards the point while the marker is clamped.
  bool showArrow = true;
  /// Beyond this distance from the camera the marker is hidden (0: never).
  float maxDistance = 0;

  /// The world point marked.
  glm::vec3 Target() const;
  /// Where it is drawn on a screen of this size, or invisible.
  ScreenPlacement Placement(glm::vec2 screen) const;
  void OnPaint(Painter& painter) override;
};

}  // namespace veloria
