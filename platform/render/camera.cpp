// Camera selection and projection.
#include "platform/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace veloria {

// Chooses the camera a world is seen through and maps world points to window pixels with it. One
// pass over the live list finds the greatest depth and counts how many cameras share it; only a
// tie costs the slower search of the world, whose order then decides. The projection builds its
// matrices anew from the transform on each call.
Camera* Camera::Main(const World& world) {
  // The list of every camera finds the deepest without walking the scene; only a tie needs the search order.
  Camera* best = nullptr;
  int tied = 0;
  for (Camera* c : LiveListEntry<Camera>::All()) {
    if (&c->GetWorld() != &world || !c->IsActiveAndEnabled()) continue;
    if (!best || c->depth > best->depth) {
      best = c;
      tied = 1;
    } else if (c->depth == best->depth) {
      ++tied;
    }
  }
  if (tied <= 1) return best;
  best = nullptr;
  for (Camera* c : world.FindComponents<Camera>())
    if (c->IsActiveAndEnabled() && (!best || c->depth > best->depth)) best = c;
  return best;
}

glm::vec3 Camera::WorldToScreen(const glm::vec3& point, float width, float height) const {
  const glm::vec3 eye = transform().Position();
  const glm::mat4 view = glm::lookAtLH(eye, eye + transform().Forward(), transform().Up());
  const glm::mat4 projection = glm::perspectiveLH(glm::radians(fieldOfView), width / height, nearClip, farClip);
  const glm::vec4 clip = projection * view * glm::vec4(point, 1);
  // At or behind the eye the divide by w is undefined or mirrors the point, so z = -1 marks it;
  // projected points have z above 0.
  if (clip.w <= 0) return glm::vec3(-1, -1, -1);
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  return glm::vec3((ndc.x * 0.5f + 0.5f) * width, (ndc.y * 0.5f + 0.5f) * height, clip.w);
}

VELORIA_REGISTER(Camera, Behaviour) {
  type.Field("fieldOfView", &Camera::fieldOfView);
  type.Field("depth", &Camera::depth);
  type.Property("enabled", ValueType::Bool, [](const Camera& c) { return Value(c.IsEnabled()); });
}

}  // namespace veloria
