// "BrakmoorIslandPreview": the island of Brakmoor alone, for looking at it. The main camera ("StartCamera") stands at the survivor's
// start in the clearing, at eye height, facing the way the survivor does; a second camera ("HighCamera", depth
// -1) looks down over the whole island from the south-west and becomes the main one when a script raises its depth.
#include <glm/glm.hpp>

#include <cmath>

#include "content/brakmoor_island.h"
#include "platform/render/camera.h"

namespace veloria {

VELORIA_SCENE("BrakmoorIslandPreview") {
  const BrakmoorIsland island = BuildBrakmoorIsland(world);
  const float yaw = glm::radians(island.playerStartYaw);
  const glm::vec3 forward(std::sin(yaw), 0, std::cos(yaw));

  SceneObject& eye = world.CreateObject("StartCamera");
  eye.transform().localPosition = island.playerStart + glm::vec3(0, 1.7f, 0) - forward * 4.f;
  eye.transform().LookAt(island.playerStart + forward * 60.f + glm::vec3(0, 6, 0));
  eye.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 60;
    c.nearClip = 0.2f;
    c.farClip = 1800;
  });

  SceneObject& high = world.CreateObject("HighCamera");
  high.transform().localPosition = {-200, 190, -290};
  high.transform().LookAt({10, 0, 10});
  high.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 55;
    c.nearClip = 0.5f;
    c.farClip = 2500;
    c.depth = -1;
  });
}

}  // namespace veloria
