// Projecting world-space lines through the main camera onto the painter.
#include "platform/render/debug_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace veloria {

// Draws colliders, terrain grids and navigation as lines over the finished picture. The physics
// and navigation systems and the terrain loops all feed one local function, which drops far lines,
// clips the rest at the near plane and projects both ends through the main camera. With no main
// camera nothing is painted.
void DebugView::OnPaint(Painter& painter) {
  const Camera* camera = Camera::Main(GetWorld());
  if (!camera) return;
  const glm::vec2 size = painter.Size();
  const glm::vec3 eye = camera->transform().Position();
  const glm::vec3 forward = camera->transform().Forward();
  // The floor of 0.01 keeps clipped ends ahead of the eye, where WorldToScreen gives a real
  // position.
  const float nearPlane = std::max(camera->nearClip, 0.01f);
  auto line = [&](glm::vec3 a, glm::vec3 b, const glm::vec4& colour) {
    if (glm::length(a - eye) > maxDistance && glm::length(b - eye) > maxDistance) return;
    // Clip against the near plane so lines that pass behind the camera do not fold over the screen.
    const float da = glm::dot(a - eye, forward) - nearPlane, db = glm::dot(b - eye, forward) - nearPlane;
    if (da < 0 && db < 0) return;
    // With da = -1 and db = 3 the factor is -1 / -4 = 0.25, so a moves a quarter of the way to b,
    // onto the plane.
    if (da < 0) a = a + (b - a) * (da / (da - db));
    if (db < 0) b = b + (a - b) * (db / (db - da));
    const glm::vec3 sa = camera->WorldToScreen(a, size.x, size.y);
    const glm::vec3 sb = camera->WorldToScreen(b, size.x, size.y);
    painter.Line(glm::vec2(sa), glm::vec2(sb), colour, 1.5f);
  };
  if (showColliders) {
    if (PhysicsSystem* physics = GetPhysics(GetWorld())) physics->ForEachDebugLine(line);
    const glm::vec4 ground(0.55f, 0.75f, 0.35f, 0.8f);
    // A stride of 0 or less would keep the loops below from advancing.
    const int stride = std::max(1, terrainStride);
    for (TerrainCollider* t : GetWorld().FindComponents<TerrainCollider>()) {
      if (!t->IsActiveAndEnabled() || !t->heightField || !t->heightField->IsValid()) continue;
      const HeightField& f = *t->heightField;
      auto at = [&](int c, int r) { return f.origin + glm::vec3(c * f.cellSize, f.At(c, r), r * f.cellSize); };
      // Only whole strides are drawn: 10 columns at stride 4 give segments 0-4 and 4-8.
      for (int r = 0; r < f.rows; r += stride)
        for (int c = 0; c + stride < f.columns; c += stride) line(at(c, r), at(c + stride, r), ground);
      for (int c = 0; c < f.columns; c += stride)
        for (int r = 0; r + stride < f.rows; r += stride) line(at(c, r), at(c, r + stride), ground);
    }
  }
  if (showNavigation)
    if (NavigationSystem* nav = GetNavigation(GetWorld())) nav->ForEachDebugLine(line);
}

VELORIA_REGISTER(DebugView, Behaviour) {
  type.Field("showColliders", &DebugView::showColliders);
  type.Field("showNavigation", &DebugView::showNavigation);
  type.Field("terrainStride", &DebugView::terrainStride);
}

}  // namespace veloria
