// Height field sampling.
#include "platform/physics/height_field.h"

#include <algorithm>
#include <cmath>

namespace veloria {

// Reads heights, slopes and ranges from a grid of samples. IsValid is the gate: At and the
// samplers index the array without checking its size, so callers test the field first.
// SampleHeight blends At's values within one cell, and SampleNormal derives the slope from four
// SampleHeight calls.
bool HeightField::IsValid() const {
  if (columns < 2 || rows < 2 || !(cellSize > 0) || !std::isfinite(cellSize)) return false;
  if (heights.size() != size_t(columns) * size_t(rows)) return false;
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
  return std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); });
}

float HeightField::At(int column, int row) const {
  column = std::clamp(column, 0, columns - 1);
  row = std::clamp(row, 0, rows - 1);
  return heights[size_t(row) * size_t(columns) + size_t(column)];
}

float HeightField::SampleHeight(float x, float z) const {
  const float gx = std::clamp((x - origin.x) / cellSize, 0.f, float(columns - 1));
  const float gz = std::clamp((z - origin.z) / cellSize, 0.f, float(rows - 1));
  // On the far edge gx equals columns - 1; using the last cell with fx = 1 keeps c + 1 on the
  // grid.
  const int c = std::min(int(gx), columns - 2);
  const int r = std::min(int(gz), rows - 2);
  const float fx = gx - float(c), fz = gz - float(r);
  // The same split as the collision shape's triangles: the diagonal from (c, r) to (c + 1, r + 1).
  const float h00 = At(c, r), h10 = At(c + 1, r), h01 = At(c, r + 1), h11 = At(c + 1, r + 1);
  // With h00 = 0, h10 = 4, h11 = 8, fx = 0.75 and fz = 0.25 the first triangle applies: 0 + 3 + 1
  // = 4.
  const float h = fx >= fz ? h00 + (h10 - h00) * fx + (h11 - h10) * fz : h00 + (h11 - h01) * fx + (h01 - h00) * fz;
  return origin.y + h;
}

glm::vec3 HeightField::SampleNormal(float x, float z) const {
  const float e = cellSize * 0.5f;
  const float dx = SampleHeight(x + e, z) - SampleHeight(x - e, z);
  const float dz = SampleHeight(x, z + e) - SampleHeight(x, z - e);
  return glm::normalize(glm::vec3(-dx, 2 * e, -dz));
}

glm::vec2 HeightField::HeightRange() const {
  if (heights.empty()) return {0, 0};
  auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
  return {*lo, *hi};
}

}  // namespace veloria
