// Mireth's face per frame: the lip-sync's seven weights handed to her body by the blend-shape proxy and her body's
// deformed copy computed again, as every frame of her talking does (the mouth weights change each frame). Also the
// frame where nothing changes (the weights stay: nothing is computed) and the frame at rest (all weights 0: the mesh
// itself is drawn). Goal: a talking frame's face well under 0.05 ms on one core.
#include <benchmark/benchmark.h>

#include <cmath>

#include "content/survivor_model.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/renderers.h"

using namespace veloria;

namespace {

struct Face {
  Face() {
    Log::SetEchoToStderr(false);
    SceneObject& root = world.CreateObject("Mireth");
    model = BuildSurvivorModel(world, root);
    proxy = &root.AddComponent<BlendShapeProxy>();
    proxy->face = model.body;
  }
  World world;
  SurvivorModel model;
  BlendShapeProxy* proxy = nullptr;
};

// A talking frame: the mouth weights move (as the lip-sync moves them a tenth a frame), Blink and Fun held.
void BM_FaceTalkingFrame(benchmark::State& state) {
  Face f;
  SkinnedMeshRenderer& body = *f.model.body;
  int frame = 0;
  for (auto _ : state) {
    const float t = float(frame++ % 10) * 0.1f;
    f.proxy->SetValues({{"A", t}, {"I", 0}, {"U", 0}, {"E", 0.9f - t}, {"O", 0}, {"Blink", 0}, {"Fun", 0.5f}});
    f.proxy->Apply();
    benchmark::DoNotOptimize(body.DrawnMesh()->positions.data());
  }
  state.counters["vertices"] = double(body.mesh->positions.size());
  size_t moved = 0;
  for (const MorphShape& s : body.mesh->shapes) moved += s.vertices.size();
  state.counters["shape entries"] = double(moved);
  state.counters["refreshed span"] = double(body.DrawnMesh()->movedCount);
}
BENCHMARK(BM_FaceTalkingFrame)->Unit(benchmark::kMicrosecond);

// A frame whose weights did not change: the copy made last frame is drawn again.
void BM_FaceUnchangedFrame(benchmark::State& state) {
  Face f;
  SkinnedMeshRenderer& body = *f.model.body;
  f.proxy->SetValues({{"A", 0.4f}, {"I", 0}, {"U", 0}, {"E", 0}, {"O", 0.3f}, {"Blink", 0}, {"Fun", 0.5f}});
  f.proxy->Apply();
  body.DrawnMesh();
  for (auto _ : state) {
    f.proxy->Apply();
    benchmark::DoNotOptimize(body.DrawnMesh()->positions.data());
  }
}
BENCHMARK(BM_FaceUnchangedFrame)->Unit(benchmark::kMicrosecond);

// At rest: every weight 0, the shared mesh is drawn.
void BM_FaceAtRestFrame(benchmark::State& state) {
  Face f;
  SkinnedMeshRenderer& body = *f.model.body;
  f.proxy->SetValues({{"A", 0}, {"I", 0}, {"U", 0}, {"E", 0}, {"O", 0}, {"Blink", 0}, {"Fun", 0}});
  for (auto _ : state) {
    f.proxy->Apply();
    benchmark::DoNotOptimize(body.DrawnMesh()->positions.data());
  }
}
BENCHMARK(BM_FaceAtRestFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
