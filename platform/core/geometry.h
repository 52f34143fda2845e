// Small geometric value types shared by the engine's parts: a ray and an axis-aligned box.
#pragma once

#include <glm/glm.hpp>

#include <cmath>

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
  /// Half the size along each axis.
  glm::vec3 Extents() const { return (max - min) * 0.5f; }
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
  /// The box around this one moved by a matrix.
  Bounds Transformed(const glm::mat4& m) const {
    // Arvo's method: the box of the transformed box from the matrix's absolute values.
    const glm::vec3 c = glm::vec3(m * glm::vec4(Center(), 1));
    const glm::vec3 e = Extents();
    glm::vec3 r(0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r[i] += std::abs(m[j][i]) * e[j];
    return Bounds{c - r, c + r};
  }
};

}  // namespace veloria
