// Effect costs headless: one frame of four particle systems of about 500 particles each (two blended and sorted
// for the camera, two additive) and 20 lines of 32 points with colours along them, simulated and collected for
// the renderer; and the two halves alone.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particles.h"

using namespace veloria;

namespace {

// Times the processor side of particles and lines, with no window or drawing involved. Each
// benchmark builds its own copy of one scene, whose constructor does the warm-up before the timed
// loop starts. One benchmark simulates and then collects, as a frame would, and the other two time
// each half alone, so a change in the whole can be traced to its part. The step below serves both
// the warm-up and the simulation.
constexpr float kFrame = 1.f / 60;

// Four steady systems (250 a second living 1.5 to 2.5 s) in front of a camera, and 20 wavy coloured lines.
struct EffectsScene {
  World world;
  // Borrowed pointers to components living in the world above, usable only as long as it keeps
  // them.
  std::vector<ParticleSystem*> systems;

  EffectsScene() {
    Log::SetEchoToStderr(false);
    SceneObject& eye = world.CreateObject("Eye");
    eye.AddComponent<Camera>();
    eye.transform().localPosition = {0, 2, -8};
    const ParticlePreset looks[4] = {ParticlePreset::Smoke, ParticlePreset::Fire, ParticlePreset::Dust,
                                     ParticlePreset::Sparks};
    for (int i = 0; i < 4; ++i) {
      SceneObject& o = world.CreateObject("Effect" + std::to_string(i));
      // The four systems stand side by side at x = -3, -1, 1 and 3.
      o.transform().localPosition = {float(i) * 2 - 3, 0, 0};
      systems.push_back(&o.AddComponent<ParticleSystem>([&](ParticleSystem& s) {
        // The preset goes first, because the lines after it replace some of its values to give all
        // four systems the same load.
        ApplyPreset(s, looks[i]);
        s.looping = true;
        s.duration = 4;
        s.prewarm = true;
        // 250 a second times a mean life of 2 s gives about 500 alive. Even at the longest life,
        // 250 × 2.5 = 625 stays under the cap of 1000, so the cap does not distort the load.
        s.rateOverTime = 250;
        s.bursts.clear();
        s.startLifetime = {1.5f, 2.5f};
        s.maxParticles = 1000;
        // Fixed seeds, 1 to 4, give each system its own sequence and keep it the same between
        // runs.
        s.randomSeed = uint32_t(i + 1);
      }));
    }
    for (int i = 0; i < 20; ++i) {
      world.CreateObject("Line" + std::to_string(i)).AddComponent<LineRenderer>([i](LineRenderer& l) {
        // Points run from x = 0 to 6.2 in steps of 0.2; adding i shifts the wave from one line to
        // the next.
        for (int k = 0; k < 32; ++k)
          l.positions.push_back({float(k) * 0.2f, std::sin(float(k + i) * 0.4f), float(i) * 0.3f});
        l.startColor = {1, 0.8f, 0.3f, 1};
        l.endColor = {0.8f, 0.2f, 0.1f, 0.5f};
        l.startWidth = 0.08f;
        l.endWidth = 0.02f;
      });
    }
    world.Step(kFrame);  // prewarm
  }

  int Particles() const {
    int n = 0;
    for (const ParticleSystem* s : systems) n += s->ParticleCount();
    return n;
  }

  void Collect(EffectDrawList& list) const {
    // The caller reuses one list, so without this the batches of earlier iterations would pile up.
    list.Clear();
    for (const EffectSource* source : EffectSources()) source->CollectEffects(world, list);
  }
};

void BM_EffectsFrame(benchmark::State& state) {
  EffectsScene scene;
  EffectDrawList list;
  for (auto _ : state) {
    // Simulating directly, rather than through world.Step, keeps the world's other work out of the
    // timing.
    for (ParticleSystem* s : scene.systems) s->Simulate(kFrame);
    scene.Collect(list);
    benchmark::DoNotOptimize(list.batches.data());
  }
  state.counters["particles"] = double(scene.Particles());
  state.counters["lines"] = double(list.lines.size());
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMicrosecond);

void BM_ParticleSimulate(benchmark::State& state) {
  EffectsScene scene;
  for (auto _ : state)
    for (ParticleSystem* s : scene.systems) s->Simulate(kFrame);
  state.counters["particles"] = double(scene.Particles());
}
BENCHMARK(BM_ParticleSimulate)->Unit(benchmark::kMicrosecond);

void BM_EffectsCollect(benchmark::State& state) {
  EffectsScene scene;
  EffectDrawList list;
  for (auto _ : state) {
    // Nothing is simulated between iterations, so each one collects the same particles.
    scene.Collect(list);
    benchmark::DoNotOptimize(list.batches.data());
  }
  // The billboards are summed over the batches of the last collection, after timing has ended.
  state.counters["billboards"] = [&] {
    double n = 0;
    for (const BillboardBatch& b : list.batches) n += double(b.billboards.size());
    return n;
  }();
}
BENCHMARK(BM_EffectsCollect)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
