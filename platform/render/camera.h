// Cameras: the views the renderer draws from. Exactly the enabled cameras render; the one with the highest depth
// among them is the main camera (the listener and the 3D-to-screen mapping follow it).
#pragma once

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/render/live_list.h"

namespace veloria {

class World;

/// A view of the world from its scene object.
class Camera : public Behaviour {
 public:
  float fieldOfView = 60;  ///< vertical, degrees
  float nearClip = 0.1f;
  float farClip = 1000;
  float depth = 0;  ///< the enabled camera with the highest depth is the main one
  glm::vec4 backgroundColor{0.12f, 0.12f, 0.16f, 1};

  /// The main camera of a world: enabled, active, highest depth (first in search order on ties); nullptr for none.
  static Camera* Main(const World& world);
  /// Projects a world point to window pixels (origin bottom left) for a window of the given size; z is the depth.
  glm::vec3 WorldToScreen(const glm::vec3& world, float width, float height) const;

 private:
  LiveListEntry<Camera> m_listEntry{this};
};

}  // namespace veloria
