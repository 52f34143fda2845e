// "BrakmoorCampPreview": the island of Brakmoor populated, for looking at the camp beside the start. The main
// camera ("StartCamera") stands behind the survivor's start at eye height, facing the way she does, with the camp
// in view; a second camera ("CampCamera", depth -1) looks at the camp from close by and becomes the main one when a
// script raises its depth.
#include <glm/glm.hpp>

#include <cmath>

#include "content/brakmoor_island.h"
#include "content/brakmoor_population.h"
#include "platform/render/camera.h"

namespace veloria {

VELORIA_SCENE("BrakmoorCampPreview") {
  const BrakmoorIsland island = BuildBrakmoorIsland(world);
  const BrakmoorPopulation population = PopulateBrakmoor(world, island);
  const float yaw = glm::radians(island.playerStartYaw);
  const glm::vec3 forward(std::sin(yaw), 0, std::cos(yaw));

  SceneObject& eye = world.CreateObject("StartCamera");
  eye.transform().localPosition = island.playerStart + glm::vec3(0, 1.7f, 0) - forward * 4.f;
  eye.transform().LookAt(island.playerStart + forward * 30.f + glm::vec3(0, 1.5f, 0));
  eye.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 60;
    c.nearClip = 0.2f;
    c.farClip = 1800;
  });

  const glm::vec3 camp = population.campfire ? population.campCentre : island.playerStart + forward * 9.f;
  const glm::vec3 fromStart = glm::normalize(glm::vec3(camp.x - island.playerStart.x, 0, camp.z - island.playerStart.z));
  SceneObject& close = world.CreateObject("CampCamera");
  close.transform().localPosition = camp - fromStart * 6.5f + glm::vec3(0, 2.6f, 0);
  close.transform().LookAt(camp + glm::vec3(0, 0.4f, 0));
  close.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 55;
    c.nearClip = 0.2f;
    c.farClip = 1800;
    c.depth = -1;
  });
}

}  // namespace veloria
