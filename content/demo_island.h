// The demo island shared by the 3D demo scenes: terrain and collider on one height field, the sea, trees, rocks,
// grass, sixteen campfires with their lights, a sun, a moon and the sky with its day cycle, and a main camera.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/height_field.h"
#include "platform/render/lighting.h"

namespace veloria {

/// What the island builder made that scenes built on it use.
struct DemoIsland {
  std::shared_ptr<HeightField> ground;
  Ref<SkyRenderer> sky;
  Ref<Light> sun;
  Ref<Light> moon;
  /// The main camera, looking over the island from the south.
  Ref<SceneObject> camera;
  /// The campfires, each with its point light as a child.
  std::vector<Ref<SceneObject>> campfires;
};

/// Builds the island into the world (the same island every run); the sky turns through a whole day in
/// `daySeconds` of game time (0: it stands still at noon unless set).
DemoIsland BuildDemoIsland(World& world, float daySeconds);

}  // namespace veloria
