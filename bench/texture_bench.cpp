// Cost of the toolkit's BMP encoder on a 1024 × 1024 texture (the goal is at most 10 ms), with and without a
// separate alpha image.
#include <benchmark/benchmark.h>

#include <vector>

#include "toolkit/texture.h"

namespace {

// Fills the pixels row by row with x running fastest. Red follows x, green follows y and alpha
// follows their sum, so neighbouring pixels differ; at size 1024 the last alpha is 2046 / 2048,
// just under 1.
veloria::Texture Gradient(int size) {
  veloria::Texture tex(size, size);
  std::vector<glm::vec4> pixels;
  pixels.reserve(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      pixels.emplace_back(float(x) / float(size), float(y) / float(size), 0.5f, float(x + y) / float(2 * size));
  tex.SetPixels(0, 0, size, size, pixels);
  return tex;
}

void BM_EncodeToBMP(benchmark::State& state) {
  const veloria::Texture tex = Gradient(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Tex2DExtensionBMP::EncodeToBMP(tex));
  // An item is one pixel, so a 1024 texture counts 1,048,576 items per encode.
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_EncodeToBMP)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_EncodeToBMPWithAlphaImage(benchmark::State& state) {
  const veloria::Texture tex = Gradient(static_cast<int>(state.range(0)));
  // The alpha image has the same size as the texture, and both are built before the loop so that
  // only the encoding is timed.
  const veloria::Texture alpha = Gradient(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Tex2DExtensionBMP::EncodeToBMP(tex, &alpha));
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_EncodeToBMPWithAlphaImage)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
