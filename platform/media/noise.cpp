// Noise through stb_perlin (libstb holds its implementation).
#include "platform/media/noise.h"

#include <stb/stb_perlin.h>

namespace veloria {

float PerlinNoise(float x, float y, float z, int seed) {
  return stb_perlin_noise3_seed(x, y, z, 0, 0, 0, seed & 255);
}

float FractalNoise(float x, float y, float z, int octaves, float lacunarity, float gain, int seed) {
  // stb's fBm has no seed; a seed shifts the sample point far away instead, which is as independent.
  const float shift = float(seed & 255) * 131.7f;
  const float sum = stb_perlin_fbm_noise3(x + shift, y, z - shift, lacunarity, gain, octaves);
  // The fBm sums octaves of weight 1, gain, gain², ...: scale back into about -1..1.
  float total = 0, w = 1;
  for (int i = 0; i < octaves; ++i, w *= gain) total += w;
  return total > 0 ? sum / total : 0;
}

float RidgeNoise(float x, float y, float z, int octaves, float lacunarity, float gain) {
  return stb_perlin_ridge_noise3(x, y, z, lacunarity, gain, 1.0f, octaves) / float(octaves > 0 ? octaves : 1);
}

}  // namespace veloria
