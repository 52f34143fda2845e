// Small geometric value types shared by the engine's parts: a ray and an axis-aligned box.
#pragma once

#include <glm/glm.hpp>

namespace veloria {

/// A half-line from an origin along a direction (normalised by whoever builds it).
struct Ray {
  glm::vec3 origin{0};
  glm::vec3 direction{0, 0, 1};
  /// The point at a distance along the ray.
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// An axis-aligned box by its corners.
struct Bounds {
  glm::vec3 min{0};
  glm::vec3 max{0};
  /// Centre of the box.
  glm::vec3 Center() const { return (min + max) * 0.5f; }
  /// Full extent along each axis.
  glm::vec3 Size() const { return max - min; }
  /// Grows the box to hold a point.
  void Encapsulate(const glm::vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  /// Whether two boxes overlap (touching counts).
  bool Intersects(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
};

}  // namespace veloria
