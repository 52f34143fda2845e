// A terrain height field: a regular grid of heights over the XZ plane. The physics world collides with it, the
// navigation mesh bakes over it and the renderer draws it, all from the same shared data.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <vector>

namespace veloria {

/// Heights on a grid of columns × rows samples, `cellSize` apart, starting at `origin` (the sample (0, 0)).
struct HeightField {
  int columns = 0;  ///< samples along X (≥ 2)
  int rows = 0;     ///< samples along Z (≥ 2)
  float cellSize = 1;
  glm::vec3 origin{0};        ///< world position of sample (0, 0) at height 0
  std::vector<float> heights;  ///< row-major: heights[row * columns + column]

  /// Whether the grid is usable (at least 2 × 2 samples, a positive cell size, finite heights of the right count).
  bool IsValid() const;
  /// The height at a sample, clamped to the grid.
  float At(int column, int row) const;
  /// The world height under a world XZ point, bilinear between samples (clamped at the edges).
  float SampleHeight(float x, float z) const;
  /// The surface normal under a world XZ point.
  glm::vec3 SampleNormal(float x, float z) const;
  /// Lowest and highest height.
  glm::vec2 HeightRange() const;
  /// Extent in X and Z.
  glm::vec2 Extent() const { return {float(columns - 1) * cellSize, float(rows - 1) * cellSize}; }
};

}  // namespace veloria
