// Placing world points on the screen (with edge clamping), and painting crosshairs and world markers.
#include "platform/render/markers.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/text_metrics.h"

namespace veloria {

// Finds where a world point falls on the screen, then paints crosshairs and markers there.
// PlaceOnScreen does the geometry for both components: it projects a point ahead of the camera,
// and for one behind it can only give a direction, which is then pulled back to the screen edge.
// Each OnPaint asks its Placement first and stops when the result is not visible, so the reasons
// for hiding a mark are settled before anything is painted. The registrations at the end list the
// fields by name.
ScreenPlacement PlaceOnScreen(const Camera& camera, const glm::vec3& point, glm::vec2 screen, bool clampToEdge,
                              float edgeMargin) {
  ScreenPlacement out;
  const Transform& eye = camera.transform();
  const glm::vec3 relative = point - eye.Position();
  out.distance = glm::length(relative);
  // The conjugate of a unit rotation is its inverse, so this turns the world offset into the
  // camera's own axes.
  const glm::vec3 view = glm::conjugate(eye.Rotation()) * relative;  // x right, y up, z ahead
  const glm::vec2 centre = screen * 0.5f;
  glm::vec2 direction;
  // Perspective mirrors points behind the eye, so only points beyond the near plane are projected.
  if (view.z > camera.nearClip) {
    const glm::vec2 at(camera.WorldToScreen(point, screen.x, screen.y));
    if (!clampToEdge) {
      out.visible = at.x >= 0 && at.y >= 0 && at.x <= screen.x && at.y <= screen.y;
      out.position = at;
      return out;
    }
    direction = at - centre;
  } else {
    // The result stays invisible here, but distance is already filled in.
    if (!clampToEdge) return out;
    direction = glm::vec2(view.x, view.y);
    // A point dead behind falls to the bottom edge, where turning round begins to show it.
    if (glm::length(direction) < 1e-6f) direction = glm::vec2(0, -1);
    // Only the direction means anything here, so it is made long enough to end off screen whatever
    // its angle: the larger component is at least 0.7 * 4 = 2.8 times the longer side. The scaling
    // below then always brings it back to the edge.
    direction = glm::normalize(direction) * std::max(screen.x, screen.y) * 4.f;
  }
  // The space from the centre to the margin on each axis. A margin wider than half the screen
  // leaves none, which puts the mark at the centre instead of on the far side.
  const glm::vec2 room = glm::max(centre - glm::vec2(edgeMargin), glm::vec2(0));
  float scale = 1;
  // One scale for both axes keeps the direction true. On 1920 by 1080 with margin 28 the room is
  // 932 by 512; a direction of (1864, 256) is scaled by 0.5 and lands at (1892, 668).
  if (std::abs(direction.x) > room.x) scale = std::min(scale, room.x / std::abs(direction.x));
  if (std::abs(direction.y) > room.y) scale = std::min(scale, room.y / std::abs(direction.y));
  out.visible = true;
  out.position = centre + direction * scale;
  out.clamped = scale < 1;
  if (out.clamped && glm::length(direction) > 0) out.direction = glm::normalize(direction);
  return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Crosshair
// ---------------------------------------------------------------------------------------------------------------

ScreenPlacement Crosshair::Placement(glm::vec2 screen) const {
  if (!shown) return {};
  if (anchor == CrosshairAnchor::ScreenCentre) {
    ScreenPlacement centre;
    centre.visible = true;
    centre.position = screen * 0.5f;
    return centre;
  }
  const glm::vec3 scale = transform().LossyScale();
  if (std::min({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)}) < 1e-6f) return {};
  const Camera* camera = Camera::Main(GetWorld());
  if (!camera) return {};
  // Without clamping, the crosshair vanishes once its object leaves the screen.
  return PlaceOnScreen(*camera, transform().Position(), screen, false, 0);
}

void Crosshair::OnPaint(Painter& painter) {
  const ScreenPlacement at = Placement(painter.Size());
  if (!at.visible) return;
  const glm::vec2 c = at.position;
  const float half = size * 0.5f;
  const bool outlined = outlineColor.a > 0;
  switch (style) {
    case CrosshairStyle::Cross: {
      // Limiting the gap to half the size keeps an arm from running backwards. With size 18 and
      // gap 4 each arm runs from 4 to 9 pixels out.
      const float inner = std::min(gap, half), outer = half;
      const glm::vec2 arms[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      // All outlines go down before any coloured arm, so no outline covers a neighbouring arm. One
      // pixel more at each end and two more in width leave a one-pixel edge all round.
      if (outlined)
        for (const glm::vec2& d : arms)
          painter.Line(c + d * (inner - 1), c + d * (outer + 1), outlineColor, thickness + 2);
      for (const glm::vec2& d : arms) painter.Line(c + d * inner, c + d * outer, color, thickness);
      break;
    }
    case CrosshairStyle::Dot:
      if (outlined) painter.Circle(c, half + 1, outlineColor);
      painter.Circle(c, half, color);
      break;
    case CrosshairStyle::Circle:
      if (outlined) painter.Circle(c, half, outlineColor, false, thickness + 2);
      painter.Circle(c, half, color, false, thickness);
      break;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// World marker
// ---------------------------------------------------------------------------------------------------------------

glm::vec3 WorldMarker::Target() const { return transform().Position() + offset; }

ScreenPlacement WorldMarker::Placement(glm::vec2 screen) const {
  const Camera* camera = Camera::Main(GetWorld());
  if (!camera) return {};
  ScreenPlacement at = PlaceOnScreen(*camera, Target(), screen, clampToScreen, edgeMargin);
  // This is straight-line distance to the target, so turning the camera does not change it, and it
  // hides clamped markers too.
  if (maxDistance > 0 && at.distance > maxDistance) at.visible = false;
  return at;
}

void WorldMarker::OnPaint(Painter& painter) {
  const ScreenPlacement at = Placement(painter.Size());
  if (!at.visible) return;
  const glm::vec2 c = at.position;
  // The shade takes its alpha from the marker's colour, so both fade together.
  const glm::vec4 shade(0, 0, 0, 0.45f * color.a);
  switch (icon) {
    case MarkerIcon::Ring:
      painter.Circle(c, size, shade, false, 4.5f);
      painter.Circle(c, size, color, false, 2.5f);
      break;
    case MarkerIcon::Dot:
      painter.Circle(c, size * 0.5f + 1.5f, shade);
      painter.Circle(c, size * 0.5f, color);
      break;
    case MarkerIcon::Diamond: {
      const glm::vec2 corners[4] = {c + glm::vec2(0, size), c + glm::vec2(size * 0.7f, 0), c - glm::vec2(0, size),
                                    c - glm::vec2(size * 0.7f, 0)};
      painter.Polygon(corners, color);
      painter.Polygon(corners, shade, false, 1.5f);
      break;
    }
    case MarkerIcon::None: break;
  }
  if (at.clamped && showArrow) {
    const glm::vec2 d = at.direction, side(-d.y, d.x);
    // With size 12 the arrow's base is 16 pixels from the centre and its tip 26, which just fits
    // inside the default margin of 28.
    const float reach = (icon == MarkerIcon::None ? 0.f : size) + 4;
    const glm::vec2 arrow[3] = {c + d * (reach + 10), c + d * reach + side * 6.f, c + d * reach - side * 6.f};
    painter.Polygon(arrow, color);
  }
  if (!label.empty()) {
    const float width = MeasureUiText(label, labelSize, false, false);
    // With y up, lower means smaller. A marker clamped at y 28 with size 12 and a 16-pixel label
    // would reach 28 - 16 - 16 = -4, so the label's top goes to 60 instead.
    const float below = icon == MarkerIcon::None ? 0.f : size + 4;
    // Under the icon, unless that runs off the bottom of the screen (a marker clamped there): then above it.
    const float top = c.y - below - labelSize < 0 ? c.y + below + labelSize : c.y - below;
    const glm::vec2 topLeft(c.x - width * 0.5f, top);
    // A copy one pixel right and down is painted first as the label's shadow.
    painter.Text(topLeft + glm::vec2(1, -1), label, shade, labelSize);
    painter.Text(topLeft, label, color, labelSize);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------------------

VELORIA_REGISTER(Crosshair, Behaviour) {
  type.Field("style", &Crosshair::style);
  type.Field("anchor", &Crosshair::anchor);
  type.Field("color", &Crosshair::color);
  type.Field("outlineColor", &Crosshair::outlineColor);
  type.Field("size", &Crosshair::size);
  type.Field("thickness", &Crosshair::thickness);
  type.Field("gap", &Crosshair::gap);
  type.Field("shown", &Crosshair::shown);
  type.Op("Show", &Crosshair::Show);
  type.Op("Hide", &Crosshair::Hide);
}

VELORIA_REGISTER(WorldMarker, Behaviour) {
  type.Field("icon", &WorldMarker::icon);
  type.Field("color", &WorldMarker::color);
  type.Field("size", &WorldMarker::size);
  type.Field("label", &WorldMarker::label);
  type.Field("labelSize", &WorldMarker::labelSize);
  type.Field("offset", &WorldMarker::offset);
  type.Field("clampToScreen", &WorldMarker::clampToScreen);
  type.Field("edgeMargin", &WorldMarker::edgeMargin);
  type.Field("showArrow", &WorldMarker::showArrow);
  type.Field("maxDistance", &WorldMarker::maxDistance);
}

}  // namespace veloria
