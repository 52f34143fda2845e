// The static scenery of a world as plain geometry, for baking the navigation mesh: terrain height fields, the
// triangles of static mesh colliders and the surfaces and footprints of static box, sphere and capsule colliders.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/physics/height_field.h"
#include "platform/physics/layers.h"

namespace veloria {

class World;

/// What the navigation mesh is baked from.
struct StaticGeometry {
  /// Height fields of live terrain colliders (rasterised tile by tile from the grid).
  std::vector<std::shared_ptr<const HeightField>> terrains;
  /// World-space triangles of static mesh colliders and of the primitive shapes.
  std::vector<glm::vec3> vertices;
  std::vector<int> indices;
  /// World bounds of each static primitive shape (box, sphere, capsule): obstacles whose footprint can be carved.
  std::vector<Bounds> obstacles;
  /// Bounds of everything above.
  Bounds bounds;
  bool empty = true;
};

/// Collects the live, enabled, solid colliders with no body (static scenery) on objects whose layer is in the mask.
StaticGeometry CollectStaticGeometry(const World& world, LayerMask mask = LayerMask::All());

}  // namespace veloria
