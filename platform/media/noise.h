// Seeded gradient noise for procedural content (terrain heights, placement, colour variation): the same inputs give
// the same values on every run.
#pragma once

#include <cstdint>

namespace veloria {

/// A small seeded generator of floats in [0, 1) (a permuted congruential step): the same sequence on every run and
/// every machine, for placing props.
class SeededRandom {
 public:
  explicit SeededRandom(uint32_t seed) : m_state(seed * 747796405u + 2891336453u) {}
  /// The next float in [0, 1).
  float Next() {
    m_state = m_state * 747796405u + 2891336453u;
    uint32_t x = ((m_state >> ((m_state >> 28u) + 4u)) ^ m_state) * 277803737u;
    x = (x >> 22u) ^ x;
    return float(x >> 8) / 16777216.f;
  }
  /// The next float in [lo, hi).
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  uint32_t m_state;
};

/// Perlin noise in about -1..1 at a 3D point; `seed` picks one of 256 independent fields.
float PerlinNoise(float x, float y, float z, int seed = 0);
/// Fractal sum of `octaves` layers of noise, each `lacunarity` times finer and `gain` times weaker (about -1..1).
float FractalNoise(float x, float y, float z, int octaves = 5, float lacunarity = 2, float gain = 0.5f, int seed = 0);
/// Ridged fractal noise in about 0..1 (sharp crests, for mountains and rock).
float RidgeNoise(float x, float y, float z, int octaves = 5, float lacunarity = 2, float gain = 0.5f);

}  // namespace veloria
