// The renderer's costs on one scene: 5,000 instanced objects (four meshes, two materials) over a ground plane,
// 20 skinned characters of 31 bones, 16 point lights, a shadow-casting sun, the sky and 4 effect sources.
// - BM_FramePacket: building the frame packet on the CPU (what every frame pays in step 8, headless too); the
//   goal is at most 2 ms with fewer than 100 draw calls (counters drawCalls, instances, triangles, culled).
// - BM_WindowFrame/empty and /scene: whole frames in a window (step, GL draw, swap) with vertical sync off, the
//   empty scene beside the full one. They need a display: run under
//   `xvfb-run -a -s "-screen 0 1280x720x24" build/rel/bench/render_bench`, and are skipped without one.
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "bench/frame_timer.h"
#include "platform/backends/window/window_backend.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/mesh.h"
#include "platform/render/render_system.h"
#include "platform/render/renderers.h"

using namespace veloria;

namespace {

// Sparks: one batch of 200 additive billboards and one line, while live.
class BenchSparks : public Component, public EffectSource {
 public:
  glm::vec3 centre{0};
  void CollectEffects(const World& world, EffectDrawList& out) const override {
    if (&GetWorld() != &world || !IsActiveAndEnabled()) return;
    BillboardBatch& batch = out.batches.emplace_back();
    batch.blend = EffectBlend::Additive;
    batch.billboards.resize(200);
    for (size_t i = 0; i < batch.billboards.size(); ++i) {
      const float a = float(i) * 0.37f;
      batch.billboards[i] = {centre + glm::vec3(std::cos(a), float(i) * 0.02f, std::sin(a)), 0.3f,
                             glm::vec4(1, 0.6f, 0.2f, 0.8f), a};
    }
    out.lines.push_back(WorldLine{{centre, centre + glm::vec3(0, 3, 0), centre + glm::vec3(2, 3, 0)},
                                  glm::vec4(0.4f, 0.8f, 1, 1), 0.1f, false, {}, {}});
  }
};

// A character: a spine of 11 bones with two arms and two legs of 5 each, one box per bone weighted to it.
std::shared_ptr<Mesh> CharacterMesh(std::vector<glm::mat4>& bindWorld) {
  MeshBuilder b;
  bindWorld.clear();
  auto bone = [&](glm::vec3 at) {
    const int index = int(bindWorld.size());
    bindWorld.push_back(glm::translate(glm::mat4(1), at));
    b.SetBones({index, 0, 0, 0}, {1, 0, 0, 0});
    b.SetTransform(bindWorld.back());
    b.Box({0.18f, 0.16f, 0.18f});
  };
  for (int i = 0; i < 11; ++i) bone({0, 0.8f + float(i) * 0.09f, 0});
  for (int side = -1; side <= 1; side += 2) {
    for (int i = 0; i < 5; ++i) bone({float(side) * (0.2f + float(i) * 0.12f), 1.55f, 0});
    for (int i = 0; i < 5; ++i) bone({float(side) * 0.12f, 0.75f - float(i) * 0.16f, 0});
  }
  auto mesh = b.Build("character");
  for (const glm::mat4& m : bindWorld) mesh->bindPoses.push_back(glm::inverse(m));
  return mesh;
}

void BuildScene(World& world) {
  SceneObject& cam = world.CreateObject("Camera");
  cam.transform().localPosition = {0, 35, -110};
  cam.transform().LookAt({0, 0, 10});
  cam.AddComponent<Camera>([](Camera& c) { c.farClip = 600; });
  SceneObject& sun = world.CreateObject("Sun");
  sun.transform().LookAt({0.4f, -1, 0.5f});
  sun.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.shadows = true;
  });
  world.CreateObject("Sky").AddComponent<SkyRenderer>();
  GetRenderSettings(world).shadowDistance = 120;

  world.CreateObject("Ground").AddComponent<MeshRenderer>([](MeshRenderer& r) {
    r.mesh = MakePlane({240, 240}, glm::vec4(0.45f, 0.6f, 0.3f, 1), 8, 8);
  });
  const std::shared_ptr<Mesh> meshes[4] = {MakeCone(1, 3, glm::vec4(0.2f, 0.5f, 0.25f, 1), 7),
                                           MakeSphere(0.8f, glm::vec4(0.4f, 0.6f, 0.3f, 1), 7, 5),
                                           MakeBox({1, 1, 1}, glm::vec4(0.6f, 0.45f, 0.3f, 1)),
                                           MakeCylinder(0.3f, 2, glm::vec4(0.5f, 0.4f, 0.3f, 1), 6)};
  const std::shared_ptr<Material> materials[2] = {MakeMaterial("matt"), MakeMaterial("glossy")};
  materials[1]->smoothness = 0.7f;
  SceneObject& props = world.CreateObject("Props");
  for (int i = 0; i < 5000; ++i) {
    SceneObject& o = world.CreateObject("Prop", &props);
    const float x = float(i % 71) * 3.3f - 117, z = float(i / 71) * 3.3f - 117;
    o.transform().localPosition = {x + std::sin(float(i)) * 1.2f, 0.5f, z + std::cos(float(i) * 1.7f) * 1.2f};
    o.transform().localRotation = glm::angleAxis(float(i) * 0.61f, glm::vec3(0, 1, 0));
    o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
      r.mesh = meshes[i % 4];
      r.material = materials[(i / 4) % 2];
      r.tint = glm::vec4(0.9f + 0.1f * std::sin(float(i)), 1, 1, 1);
    });
  }

  std::vector<glm::mat4> bindWorld;
  const std::shared_ptr<Mesh> character = CharacterMesh(bindWorld);
  const auto skin = MakeMaterial("skin", {0.85f, 0.7f, 0.6f, 1});
  for (int c = 0; c < 20; ++c) {
    SceneObject& body = world.CreateObject("Character" + std::to_string(c));
    body.transform().localPosition = {float(c % 5) * 6 - 12, 0, float(c / 5) * 6 - 30};
    std::vector<Ref<SceneObject>> bones;
    for (size_t i = 0; i < bindWorld.size(); ++i) {
      SceneObject& bone = world.CreateObject("Bone", &body);  // flat under the body: poses are world-like
      bone.transform().localPosition = glm::vec3(bindWorld[i][3]);
      bone.transform().localRotation = glm::angleAxis(0.1f * float(i % 5), glm::vec3(1, 0, 0));
      bones.emplace_back(bone);
    }
    body.AddComponent<SkinnedMeshRenderer>([&](SkinnedMeshRenderer& s) {
      s.mesh = character;
      s.material = skin;
      s.bones = bones;
    });
  }
  for (int i = 0; i < 16; ++i) {
    SceneObject& o = world.CreateObject("Fire");
    o.transform().localPosition = {float(i % 4) * 20 - 30, 1.5f, float(i / 4) * 20 - 40};
    o.AddComponent<Light>([](Light& l) {
      l.color = {1, 0.6f, 0.3f};
      l.intensity = 2;
      l.range = 12;
    });
  }
  for (int i = 0; i < 4; ++i)
    world.CreateObject("Sparks").AddComponent<BenchSparks>([&](BenchSparks& s) {
      s.centre = {float(i) * 8 - 12, 1, -20};
    });
}

void BM_FramePacket(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  RenderSystem render(world);
  BuildScene(world);
  for (auto _ : state) {
    render.BuildPacket(world);
    benchmark::DoNotOptimize(render.Packet().instances.data());
  }
  const RenderStats& s = render.Packet().stats;
  state.counters["drawCalls"] = s.drawCalls;
  state.counters["instances"] = s.instances;
  state.counters["triangles"] = double(s.triangles);
  state.counters["culled"] = s.culled;
  state.counters["pointLights"] = double(render.Packet().pointLights.size());
}
BENCHMARK(BM_FramePacket)->Unit(benchmark::kMillisecond);

void BM_WindowFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  Log::SetEchoToStderr(false);
  const bool full = state.range(0) == 1;
  for (auto _ : state) {
    World world;
    RenderSystem render(world);
    if (full) {
      BuildScene(world);
    } else {
      world.CreateObject("Camera").AddComponent<Camera>();
    }
    FrameTimer& timer = world.CreateObject("Timer").AddComponent<FrameTimer>();
    WindowOptions options;
    options.vsync = false;
    options.maxFps = 0;  // frame time as drawn, not as paced
    options.renderScale = 1;
    options.frames = FrameTimer::kWarmUp + FrameTimer::kFrames + 1;
    std::ostringstream out;
    if (RunWindow(world, options, out) != 0) {
      state.SkipWithError("the window did not open");
      return;
    }
    state.SetIterationTime(timer.seconds / FrameTimer::kFrames);
    state.counters["drawCalls"] = render.Packet().stats.drawCalls;
    world.Clear();
  }
}
BENCHMARK(BM_WindowFrame)->ArgName("scene")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
