// Seeded gradient noise for procedural content (terrain heights, placement, colour variation): the same inputs give
// the same values on every run.
#pragma once

namespace veloria {

/// Perlin noise in about -1..1 at a 3D point; `seed` picks one of 256 independent fields.
float PerlinNoise(float x, float y, float z, int seed = 0);
/// Fractal sum of `octaves` layers of noise, each `lacunarity` times finer and `gain` times weaker (about -1..1).
float FractalNoise(float x, float y, float z, int octaves = 5, float lacunarity = 2, float gain = 0.5f, int seed = 0);
/// Ridged fractal noise in about 0..1 (sharp crests, for mountains and rock).
float RidgeNoise(float x, float y, float z, int octaves = 5, float lacunarity = 2, float gain = 0.5f);

}  // namespace veloria
