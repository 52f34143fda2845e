// Character animation per frame: 100 characters of 30 bones, each sampling a 1D blend tree (idle, walk, run; two of
// them weighed at once) on the base layer and an upper-body aim on a masked second layer, blending them, writing
// the bones, and then computing the skinning matrices of every character. Goal: at most 1 ms a frame on one core.
// The counter "allocs/frame" counts heap allocations during the measured frames (the hot path makes none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/anim/animator.h"
#include "platform/anim/clip_builder.h"
#include "platform/anim/rig.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counting replacements of the global allocation functions (malloc and free underneath, as the defaults).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace veloria;

namespace {

constexpr int kCharacters = 100;
constexpr float kTau = 6.2831853f;

// The humanoid's 22 bones and 8 more (a backpack strap and a braid) make 30.
Skeleton BenchSkeleton() {
  Skeleton k = HumanoidSkeleton();
  k.Add("Pack1", "Chest", {0, 0.1f, -0.15f});
  k.Add("Pack2", "Pack1", {0, -0.1f, -0.02f});
  k.Add("Pack3", "Pack2", {0, -0.1f, -0.02f});
  k.Add("Pack4", "Pack3", {0, -0.1f, -0.02f});
  k.Add("Braid1", "Head", {0, 0.1f, -0.1f});
  k.Add("Braid2", "Braid1", {0, -0.08f, -0.02f});
  k.Add("Braid3", "Braid2", {0, -0.08f, -0.02f});
  k.Add("Braid4", "Braid3", {0, -0.08f, -0.02f});
  return k;
}

// A cycle that turns every bone on its own wave, with the hips bobbing: 25 keys a track.
std::shared_ptr<AnimationClip> Cycle(const Skeleton& k, const char* name, float length, float amplitude) {
  return ClipBuilder(name, length, ClipWrap::Loop, &k)
      .Sample(24,
              [&k, amplitude](float p) {
                ClipPose pose;
                for (size_t b = 0; b < k.bones.size(); ++b)
                  pose.Turn(k.bones[b].name, {amplitude * std::sin(kTau * p + float(b)), 0.3f * amplitude * std::cos(kTau * p), 0});
                pose.hipsHeight = -0.02f * amplitude / 20 * std::cos(2 * kTau * p);
                return pose;
              })
      .Build();
}

std::shared_ptr<AnimatorController> BenchController(const Skeleton& k) {
  auto c = std::make_shared<AnimatorController>();
  c->name = "BenchController";
  c->AddParameter("speed", ParameterType::Float);
  auto tree = std::make_shared<BlendTree>();
  tree->parameterX = "speed";
  tree->children = {{Cycle(k, "bench_idle", 3, 3), 0}, {Cycle(k, "bench_walk", 1, 20), 1.3f},
                    {Cycle(k, "bench_run", 0.7f, 35), 3.6f}};
  c->AddLayer("Base").states.push_back({"Locomotion", 1, true, 1, {}, {nullptr, tree}});
  AnimatorLayer& upper = c->AddLayer("Aim", 0.8f);
  upper.mask = {"Spine", "Chest", "Neck", "Head", "RightShoulder", "RightUpperArm", "RightLowerArm", "RightHand",
                "LeftShoulder", "LeftUpperArm", "LeftLowerArm", "LeftHand"};
  upper.states.push_back({"Aim", 1, true, 1, {}, {Cycle(k, "bench_aim", 2, 10), nullptr}});
  return c;
}

struct Crowd {
  AnimationSystem system;
  World world;
  std::vector<SkinnedMeshRenderer*> renderers;
  std::vector<glm::mat4> matrices;

  Crowd() {
    Log::SetEchoToStderr(false);
    world.Services().animation = &system;
    world.AddSystem(&system);
    const Skeleton k = BenchSkeleton();
    const std::shared_ptr<Mesh> body = HumanoidBody(k);
    const std::shared_ptr<AnimatorController> controller = BenchController(k);
    for (int i = 0; i < kCharacters; ++i) {
      SceneObject& o = world.CreateObject("Character" + std::to_string(i));
      o.transform().localPosition = {float(i % 10) * 2, 0, float(i / 10) * 2};
      renderers.push_back(&BuildRig(o, k, body));
      Animator& a = o.AddComponent<Animator>([&](Animator& a) { a.SetController(controller); });
      a.SetFloat("speed", 3.6f * float(i) / kCharacters);  // every pair of neighbouring clips, at many weights
    }
    for (int i = 0; i < 10; ++i) Frame();  // bind and warm up
  }
  void Frame() {
    system.Animate(world, 1.0 / 60);
    for (SkinnedMeshRenderer* r : renderers) r->SkinningMatrices(matrices);
  }
};

void BM_CrowdOf100x30Bones(benchmark::State& state) {
  Crowd crowd;
  const long before = g_allocations.load();
  long frames = 0;
  for (auto _ : state) {
    crowd.Frame();
    ++frames;
    benchmark::DoNotOptimize(crowd.matrices.data());
  }
  state.counters["allocs/frame"] = double(g_allocations.load() - before) / double(std::max(frames, 1L));
  state.counters["bones"] = double(kCharacters * BenchSkeleton().bones.size());
}
BENCHMARK(BM_CrowdOf100x30Bones)->Unit(benchmark::kMicrosecond);

void BM_SamplingAndBlendingOnly(benchmark::State& state) {
  Crowd crowd;
  for (auto _ : state) crowd.system.Animate(crowd.world, 1.0 / 60);
}
BENCHMARK(BM_SamplingAndBlendingOnly)->Unit(benchmark::kMicrosecond);

void BM_SkinningMatricesOnly(benchmark::State& state) {
  Crowd crowd;
  for (auto _ : state)
    for (SkinnedMeshRenderer* r : crowd.renderers) r->SkinningMatrices(crowd.matrices);
}
BENCHMARK(BM_SkinningMatricesOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
