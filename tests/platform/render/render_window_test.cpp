// The GL executor in this process, under a virtual X server: a shader that does not compile is logged with its
// name and the frame goes on in plain colour, textures and changed meshes reach the GPU, skinned meshes bend on
// it, drawing depth first changes no pixel, every lighting switch compiles, and a render scale draws the scene
// smaller. Materials are unlit where a test reads exact colours.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/backends/window/window_backend.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/lighting.h"
#include "platform/render/mesh.h"
#include "platform/render/render_system.h"
#include "platform/render/renderers.h"
#include "platform/render/terrain_renderer.h"
#include "platform/render/texture.h"

using namespace veloria;

namespace {

// Runs a test's step on every frame, counting from 1.
class Driver : public Behaviour {
 public:
  std::function<void(int)> step;
  int frame = 0;
  void OnFrame() override {
    if (step) step(++frame);
  }
};

struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  explicit Shot(const std::string& path) {
    int n = 0;
    unsigned char* p = stbi_load(path.c_str(), &width, &height, &n, 4);
    if (p) rgba.assign(p, p + size_t(width) * size_t(height) * 4);
    stbi_image_free(p);
  }
  // The pixel at (x, y) counted from the top left.
  glm::ivec3 At(int x, int y) const {
    const unsigned char* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
};

bool Near(glm::ivec3 a, glm::ivec3 b, int tolerance = 8) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

// A bar of two boxes from y 0 to 2; the upper one is weighted to the elbow bone at y 1.
std::shared_ptr<Mesh> ArmMesh() {
  MeshBuilder b;
  b.SetBones({0, 0, 0, 0}, {1, 0, 0, 0});
  b.SetTransform(glm::translate(glm::mat4(1), {0, 0.5f, 0}));
  b.Box({0.4f, 1, 0.4f});
  b.SetBones({1, 0, 0, 0}, {1, 0, 0, 0});
  b.SetTransform(glm::translate(glm::mat4(1), {0, 1.5f, 0}));
  b.Box({0.4f, 1, 0.4f});
  auto mesh = b.Build("arm");
  mesh->bindPoses = {glm::mat4(1), glm::translate(glm::mat4(1), {0, -1, 0})};
  return mesh;
}

class RenderWindowTest : public ::testing::Test {
 protected:
  RenderWindowTest() {
    Log::SetEchoToStderr(false);
    m_subscription = Log::Subscribe([this](const LogEntry& e) {
      if (e.level == LogLevel::Error) errors.push_back(e.text);
    });
    // The camera 6 m in front of the origin, looking at (0, 1, 0): one metre is about 104 pixels there.
    SceneObject& cam = world.CreateObject("Camera");
    cam.transform().localPosition = {0, 1, -6};
    cam.AddComponent<Camera>([](Camera& c) { c.backgroundColor = {0, 0, 0, 1}; });
    driver = &world.CreateObject("Driver").AddComponent<Driver>();
    dir = std::filesystem::temp_directory_path() / ("veloria-render-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  ~RenderWindowTest() override {
    Log::Unsubscribe(m_subscription);
    std::filesystem::remove_all(dir);
  }

  std::shared_ptr<Material> Unlit(glm::vec4 color) {
    auto m = MakeMaterial("unlit", color);
    m->unlit = true;
    return m;
  }

  MeshRenderer& Quad(glm::vec3 position, std::shared_ptr<Material> material, glm::vec2 size = {2, 2}) {
    SceneObject& o = world.CreateObject("Quad");
    o.transform().localPosition = position;
    // A plane faces up; turned to face the camera (-Z).
    o.transform().localRotation = glm::angleAxis(glm::radians(-90.f), glm::vec3(1, 0, 0));
    return o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
      r.mesh = MakePlane(size);
      r.material = std::move(material);
    });
  }

  // Runs frames, taking screenshots where the script says; returns the exit code.
  int Run(const std::string& script) {
    const std::string path = (dir / "run.script").string();
    std::ofstream(path) << script;
    WindowOptions options;
    options.frames = 0;
    options.vsync = false;
    options.scriptPath = path;
    options.renderScale = renderScale;
    return RunWindow(world, options, out);
  }
  std::string File(const char* name) const { return (dir / name).string(); }

  World world;
  RenderSystem render{world};
  Driver* driver = nullptr;
  std::filesystem::path dir;
  std::vector<std::string> errors;
  std::ostringstream out;
  float renderScale = 1;  // full size, whatever the renderer: the tests read exact pixels

 private:
  LogSubscription m_subscription;
};

TEST_F(RenderWindowTest, AShaderThatDoesNotCompileIsLoggedByNameAndTheFrameGoesOnInPlainColour) {
  Quad({0, 1, 0}, MakeMaterial("red", {1, 0, 0, 1}));
  world.CreateObject("Sky").AddComponent<SkyRenderer>();
  render.OverrideShader("lit", "#version 330 core\nvoid main() { gl_Position = vec4(0); }\n",
                        "#version 330 core\nout vec4 c; void main() { c = undefined_name; }\n");
  render.OverrideShader("sky", "#version 330 core\nthis is not glsl\n", "#version 330 core\nvoid main() {}\n");
  ASSERT_EQ(Run("frames 4\nscreenshot " + File("fallback.png") + "\n"), 0) << out.str();
  int lit = 0, sky = 0;
  for (const std::string& e : errors) {
    if (e.find("shader program \"lit\": the fragment shader did not compile") != std::string::npos) ++lit;
    if (e.find("shader program \"sky\": the vertex shader did not compile") != std::string::npos) ++sky;
  }
  EXPECT_EQ(lit, 1) << "logged once over every frame";
  EXPECT_EQ(sky, 1);
  const Shot shot(File("fallback.png"));
  ASSERT_EQ(shot.width, 1280);
  EXPECT_TRUE(Near(shot.At(640, 360), {255, 0, 0})) << "the quad in the plain colour shader";
  EXPECT_TRUE(Near(shot.At(20, 20), {0, 0, 0})) << "no sky pass: the camera's background";
}

TEST_F(RenderWindowTest, TexturesAndChangedMeshesReachTheGpu) {
  // A texture with a red left half and a blue right half, on an unlit white material.
  auto texture = std::make_shared<Texture>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) texture->SetPixel(x, y, x < 2 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1));
  texture->filterMode = FilterMode::Point;
  texture->Apply();
  auto material = Unlit(glm::vec4(1));
  material->texture = texture;
  Quad({-1.5f, 1, 0}, material);
  MeshRenderer& plain = Quad({1.5f, 1, 0}, Unlit(glm::vec4(1)));
  driver->step = [&](int frame) {
    if (frame == 3) {
      // Recolour the right quad's mesh and the texture: both upload again.
      for (glm::vec4& c : plain.mesh->colors) c = {0, 1, 0, 1};
      plain.mesh->MarkChanged();
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) texture->SetPixel(x, y, glm::vec4(1, 1, 0, 1));
      texture->Apply();
    }
  };
  ASSERT_EQ(Run("frames 2\nscreenshot " + File("a.png") + "\nframes 3\nscreenshot " + File("b.png") + "\n"), 0)
      << out.str();
  const Shot a(File("a.png")), b(File("b.png"));
  // The textured quad spans pixels 640 - 2.5 * 104 to 640 - 0.5 * 104 across.
  const glm::ivec3 left = a.At(420, 360), right = a.At(560, 360);
  EXPECT_TRUE(Near(left, {255, 0, 0})) << left.x << " " << left.y << " " << left.z;
  EXPECT_TRUE(Near(right, {0, 0, 255})) << right.x << " " << right.y << " " << right.z;
  EXPECT_TRUE(Near(a.At(796, 360), {255, 255, 255})) << "white vertex colours";
  EXPECT_TRUE(Near(b.At(796, 360), {0, 255, 0})) << "the changed mesh";
  EXPECT_TRUE(Near(b.At(420, 360), {255, 255, 0})) << "the applied texture";
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(RenderWindowTest, SkinnedMeshesBendOnTheGpu) {
  auto mesh = ArmMesh();
  SceneObject& body = world.CreateObject("Body");
  SceneObject& root = world.CreateObject("Root", &body);
  SceneObject& elbow = world.CreateObject("Elbow", &root);
  elbow.transform().localPosition = {0, 1, 0};
  body.AddComponent<SkinnedMeshRenderer>([&](SkinnedMeshRenderer& s) {
    s.mesh = mesh;
    s.material = Unlit({0, 1, 0, 1});
    s.bones = {root, elbow};
  });
  driver->step = [&](int frame) {
    if (frame == 3) elbow.transform().localRotation = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 0, 1));
  };
  ASSERT_EQ(Run("frames 2\nscreenshot " + File("straight.png") + "\nframes 3\nscreenshot " + File("bent.png") + "\n"),
            0)
      << out.str();
  const Shot straight(File("straight.png")), bent(File("bent.png"));
  const glm::ivec3 green{0, 255, 0}, black{0, 0, 0};
  // (0, 1.6) is above the elbow; (-0.6, 1) is where the bent upper box lies, to the left on screen.
  EXPECT_TRUE(Near(straight.At(640, 298), green));
  EXPECT_TRUE(Near(straight.At(578, 360), black));
  EXPECT_TRUE(Near(bent.At(640, 298), black));
  EXPECT_TRUE(Near(bent.At(578, 360), green));
  EXPECT_TRUE(Near(bent.At(640, 420), green)) << "the lower box stays";
}

// Hands over a soft white spot, a hard red square, an additive green spot over the square and a blue line.
TEST_F(RenderWindowTest, MorphWeightsMoveTheDrawnVertices) {
  MeshRenderer& quad = Quad({0, 1, 0}, Unlit({1, 0, 1, 1}));
  // A plane far off to the side first, so the sliding one's vertices sit after it in the buffer.
  MeshBuilder builder;
  builder.SetTransform(glm::translate(glm::mat4(1), glm::vec3(-30, 0, 0)));
  builder.Plane({2, 2});
  const size_t first = builder.VertexCount();
  builder.SetTransform(glm::mat4(1));
  builder.Plane({2, 2});
  auto mesh = builder.Build("TwoPlanes");
  std::vector<glm::vec3> slide(mesh->positions.size(), glm::vec3(0));
  for (size_t v = first; v < slide.size(); ++v) slide[v] = glm::vec3(1.5f, 0, 0);
  ASSERT_TRUE(mesh->AddShape("Slide", slide));
  quad.mesh = mesh;
  driver->step = [&](int frame) {
    if (frame == 3) quad.SetBlendShapeWeight("Slide", 1);
    if (frame == 6) quad.SetBlendShapeWeight("Slide", 0.5f);  // a second refresh of the same buffer
  };
  ASSERT_EQ(Run("frames 2\nscreenshot " + File("rest.png") + "\nframes 3\nscreenshot " + File("slid.png") +
                "\nframes 3\nscreenshot " + File("half.png") + "\n"),
            0)
      << out.str();
  const Shot rest(File("rest.png")), slid(File("slid.png")), half(File("half.png"));
  const glm::ivec3 magenta{255, 0, 255}, black{0, 0, 0};
  // World x 0 is pixel 640, x 2.2 is about pixel 869 (at 104 pixels a metre).
  EXPECT_TRUE(Near(rest.At(640, 360), magenta));
  EXPECT_TRUE(Near(rest.At(869, 360), black));
  EXPECT_TRUE(Near(slid.At(640, 360), black)) << "slid by 1.5 m: the quad spans 0.5 .. 2.5";
  EXPECT_TRUE(Near(slid.At(869, 360), magenta));
  EXPECT_TRUE(Near(half.At(640, 360), magenta)) << "half way: -0.25 .. 1.75";
  EXPECT_TRUE(Near(half.At(869, 360), black));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

class TestEffects : public Component, public EffectSource {
 public:
  void CollectEffects(const World& world, EffectDrawList& out) const override {
    if (&GetWorld() != &world || !IsActiveAndEnabled()) return;
    BillboardBatch soft;
    soft.billboards.push_back({{-1.5f, 1, 0}, 2, glm::vec4(1), 0});
    out.batches.push_back(soft);
    BillboardBatch hard;
    hard.soft = false;
    hard.billboards.push_back({{1.5f, 1, 0}, 1.6f, glm::vec4(1, 0, 0, 1), 0});
    out.batches.push_back(hard);
    BillboardBatch glow;
    glow.blend = EffectBlend::Additive;
    glow.billboards.push_back({{1.5f, 1, 0}, 0.8f, glm::vec4(0, 1, 0, 1), 0});
    out.batches.push_back(glow);
    out.lines.push_back(WorldLine{{{-2, -0.2f, 0}, {2, -0.2f, 0}}, glm::vec4(0, 0, 1, 1), 0.2f, false});
  }
};

TEST_F(RenderWindowTest, BillboardsAndLinesFaceTheCameraBlendedAndDepthTested) {
  world.CreateObject("Effects").AddComponent<TestEffects>();
  // An opaque grey wall in front of the right half of the line hides it.
  Quad({1.5f, -0.2f, -1}, Unlit({0.5f, 0.5f, 0.5f, 1}), {1, 0.6f});
  ASSERT_EQ(Run("frames 2\nscreenshot " + File("effects.png") + "\n"), 0) << out.str();
  const Shot shot(File("effects.png"));
  // The soft spot: white in the middle, fading out toward its rim (one metre is about 104 pixels at 6 m).
  const glm::ivec3 middle = shot.At(484, 360), rim = shot.At(484 + 85, 360);
  EXPECT_GT(middle.x, 230);
  EXPECT_LT(rim.x, 60);
  EXPECT_GT(rim.x, 0) << "still a little light near the rim";
  // The hard square: full red to its corner; the additive spot adds green over it (red and green: yellow).
  EXPECT_TRUE(Near(shot.At(796 + 70, 360 + 70), {255, 0, 0})) << "a hard corner";
  EXPECT_TRUE(Near(shot.At(796, 360), {255, 255, 0}, 12)) << "additive green over red";
  // The line: blue where it is in view, hidden behind the wall.
  EXPECT_TRUE(Near(shot.At(640 - 150, 360 + 128), {0, 0, 255}, 12));
  EXPECT_TRUE(Near(shot.At(796, 360 + 128), {128, 128, 128}, 12)) << "behind the wall";
}

TEST_F(RenderWindowTest, TheExecutorIssuesTheDrawCallsThePacketCounts) {
  SceneObject& sun = world.CreateObject("Sun");
  sun.transform().LookAt({0.3f, -1, 0.4f});
  sun.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.shadows = true;
  });
  world.CreateObject("Sky").AddComponent<SkyRenderer>();
  world.CreateObject("Sea").AddComponent<WaterRenderer>([](WaterRenderer& w) {
    w.level = -0.5f;
    w.size = {40, 40};
    w.resolution = 8;
  });
  Quad({-2, 0, 0}, MakeMaterial("a"));
  Quad({2, 0, 0}, MakeMaterial("b"));
  auto glass = MakeMaterial("glass", {1, 1, 1, 0.4f});
  glass->transparent = true;
  Quad({0, 2, 0}, glass);
  SceneObject& body = world.CreateObject("Body");
  SceneObject& root = world.CreateObject("Root", &body);
  SceneObject& elbow = world.CreateObject("Elbow", &root);
  elbow.transform().localPosition = {0, 1, 0};
  body.AddComponent<SkinnedMeshRenderer>([&](SkinnedMeshRenderer& s) {
    s.mesh = ArmMesh();
    s.bones = {root, elbow};
  });
  world.CreateObject("Effects").AddComponent<TestEffects>();
  ASSERT_EQ(Run("frames 3\n"), 0) << out.str();
  const RenderStats& stats = render.Packet().stats;
  // Shadow map: 2 batches + the arm; then 2 opaque batches, the arm, the sky, the sea, the glass, 3 billboard
  // batches and the lines.
  EXPECT_EQ(stats.drawCalls, 3 + 2 + 1 + 1 + 1 + 1 + 3 + 1);
  EXPECT_EQ(render.ExecutedDrawCalls(), stats.drawCalls);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// Lit surfaces under the sun, a point light and fog, overlapping at several depths, one double-sided and the
// bending arm: drawn with their depth first they look exactly as without, at the cost of one more draw each.
TEST_F(RenderWindowTest, DrawingDepthFirstChangesNoPixel) {
  SceneObject& sun = world.CreateObject("Sun");
  sun.transform().LookAt({0.3f, -1, 0.6f});
  sun.AddComponent<Light>([](Light& l) { l.type = LightType::Directional; });
  SceneObject& lamp = world.CreateObject("Lamp");
  lamp.transform().localPosition = {0.5f, 1.5f, -1.5f};
  lamp.AddComponent<Light>([](Light& l) {
    l.type = LightType::Point;
    l.color = {1, 0.7f, 0.4f};
    l.range = 5;
  });
  RenderSettings& settings = GetRenderSettings(world);
  settings.fog = true;
  settings.fogDensity = 0.05f;
  Quad({0, 1, 2}, MakeMaterial("wall", {0.8f, 0.7f, 0.6f, 1}), {8, 5});
  Quad({-1, 1, 0.5f}, MakeMaterial("middle", {0.3f, 0.6f, 0.9f, 1}), {2.5f, 2.5f});
  auto both = MakeMaterial("both sides", {0.9f, 0.4f, 0.3f, 1});
  both->doubleSided = true;
  both->smoothness = 0.8f;
  Quad({0.8f, 0.6f, -0.5f}, both, {1.5f, 1.5f});
  SceneObject& body = world.CreateObject("Body");
  body.transform().localPosition = {-0.5f, 0, -1};
  SceneObject& root = world.CreateObject("Root", &body);
  SceneObject& elbow = world.CreateObject("Elbow", &root);
  elbow.transform().localPosition = {0, 1, 0};
  elbow.transform().localRotation = glm::angleAxis(glm::radians(50.f), glm::vec3(0, 0, 1));
  body.AddComponent<SkinnedMeshRenderer>([&](SkinnedMeshRenderer& s) {
    s.mesh = ArmMesh();
    s.material = MakeMaterial("arm", {0.4f, 0.8f, 0.4f, 1});
    s.bones = {root, elbow};
  });
  int before = 0;
  driver->step = [&](int frame) {
    if (frame == 4) {
      before = render.ExecutedDrawCalls();
      settings.depthPrepass = true;
    }
  };
  ASSERT_EQ(Run("frames 3\nscreenshot " + File("colour.png") + "\nframes 3\nscreenshot " + File("depth.png") + "\n"),
            0)
      << out.str();
  const Shot colour(File("colour.png")), depth(File("depth.png"));
  ASSERT_EQ(colour.rgba.size(), depth.rgba.size());
  ASSERT_FALSE(colour.rgba.empty());
  int differing = 0, lit = 0;
  for (int y = 0; y < colour.height; ++y)
    for (int x = 0; x < colour.width; ++x) {
      differing += colour.At(x, y) != depth.At(x, y);
      lit += colour.At(x, y) != glm::ivec3(0);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(lit, colour.width * colour.height / 4) << "the surfaces fill much of the frame";
  EXPECT_EQ(render.ExecutedDrawCalls(), before + 4) << "three batches and the arm, twice";
  EXPECT_EQ(render.ExecutedDrawCalls(), render.Packet().stats.drawCalls);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// The lit program is built for each combination of switches a frame needs; each must compile and each fog mode
// must thicken with distance.
TEST_F(RenderWindowTest, EveryLightingSwitchCompilesAndFogThickensWithDistance) {
  SceneObject& sun = world.CreateObject("Sun");
  sun.transform().LookAt({0.2f, -1, 0.5f});
  sun.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.shadows = true;
  });
  SceneObject& moon = world.CreateObject("Moon");
  moon.transform().LookAt({-0.2f, -1, 0.5f});
  moon.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.intensity = 0.3f;
  });
  auto texture = std::make_shared<Texture>(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) texture->SetPixel(x, y, glm::vec4(1));
  texture->Apply();
  auto textured = MakeMaterial("textured", {0.8f, 0.8f, 0.8f, 1});
  textured->texture = texture;
  // A near and a far quad of the same white, side by side on screen.
  Quad({-1.2f, 1, 0}, textured, {2, 2});
  Quad({24, 1, 100}, MakeMaterial("far", {0.8f, 0.8f, 0.8f, 1}), {40, 40});
  auto glow = Unlit({0.2f, 0.9f, 0.2f, 1});
  glow->texture = texture;
  Quad({0, 0.5f, -1}, glow, {0.5f, 0.5f});
  RenderSettings& settings = GetRenderSettings(world);
  settings.fogColor = {1, 0, 1};
  settings.fogStart = 10;
  settings.fogEnd = 150;
  settings.fogDensity = 0.01f;
  struct Mode {
    const char* file;
    bool fog;
    FogMode mode;
  };
  const Mode modes[] = {{"fog_none.png", false, FogMode::Linear},
                        {"fog_linear.png", true, FogMode::Linear},
                        {"fog_exponential.png", true, FogMode::Exponential},
                        {"fog_exponential_squared.png", true, FogMode::ExponentialSquared}};
  // Frames 1-2 without fog, then three frames of each mode, each shot after its last.
  std::string script = "frames 2\n";
  for (const Mode& m : modes) script += "screenshot " + File(m.file) + "\nframes 3\n";
  driver->step = [&](int frame) {
    const size_t i = std::min(frame <= 2 ? 0 : size_t(frame - 3) / 3 + 1, std::size(modes) - 1);
    settings.fog = modes[i].fog;
    settings.fogMode = modes[i].mode;
  };
  ASSERT_EQ(Run(script), 0) << out.str();
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.file);
    const Shot shot(File(m.file));
    ASSERT_FALSE(shot.rgba.empty());
    // Fog tints toward magenta: red and blue above green. The near quad (left) barely, the far one (right) more.
    const glm::ivec3 nearQuad = shot.At(515, 360), farQuad = shot.At(780, 300);
    const int nearTint = nearQuad.x - nearQuad.y, farTint = farQuad.x - farQuad.y;
    EXPECT_GT(nearQuad.y, 60) << "lit, not black";
    if (m.fog)
      EXPECT_GT(farTint, nearTint + 40) << "far " << farQuad.x << "," << farQuad.y << " near " << nearQuad.x << ","
                                        << nearQuad.y;
    else
      EXPECT_LT(std::abs(farTint - nearTint), 8) << "no fog: both lit alike";
    EXPECT_TRUE(Near(shot.At(640, 422), {51, 230, 51}, 10)) << "the unlit textured quad keeps its colour";
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// At a quarter of the window's size the scene is drawn into a smaller framebuffer and stretched: a quad's edge
// blurs over several pixels, its middle keeps its colour. At full size the edge is sharp.
TEST_F(RenderWindowTest, ARenderScaleDrawsTheSceneSmallerAndStretchesIt) {
  Quad({0, 1, 0}, Unlit({1, 1, 1, 1}), {2, 2});
  auto blended = [](const Shot& shot) {
    // Pixels across the quad's left edge (near x = 640 - 104) that are neither black nor white.
    int n = 0;
    for (int x = 500; x < 580; ++x) {
      const glm::ivec3 p = shot.At(x, 360);
      n += p.x > 8 && p.x < 247;
    }
    return n;
  };
  ASSERT_EQ(Run("frames 2\nscreenshot " + File("full.png") + "\n"), 0) << out.str();
  renderScale = 0.25f;
  ASSERT_EQ(Run("frames 2\nscreenshot " + File("quarter.png") + "\n"), 0) << out.str();
  const Shot full(File("full.png")), quarter(File("quarter.png"));
  ASSERT_EQ(full.width, quarter.width) << "the screenshot keeps the window's size";
  EXPECT_LE(blended(full), 1);
  EXPECT_GE(blended(quarter), 3);
  EXPECT_TRUE(Near(quarter.At(640, 360), {255, 255, 255}, 2));
  EXPECT_TRUE(Near(quarter.At(300, 360), {0, 0, 0}, 2));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST(GlRendererTest, TheRenderScaleSuitsTheRenderer) {
  struct Case {
    float asked;
    const char* renderer;
    float scale;
  };
  const Case cases[] = {
      {0, "llvmpipe (LLVM 15.0.6, 256 bits)", GlRenderer::kSoftwareRenderScale},
      {0, "softpipe", GlRenderer::kSoftwareRenderScale},
      {0, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 1},
      {0, "AMD Radeon RX 6600 (radeonsi, navy_flounder, LLVM 15.0.6, DRM 3.49)", 1},
      {-1, "NVIDIA GeForce RTX 3060/PCIe/SSE2", 1},
      {std::nanf(""), "llvmpipe (LLVM 15.0.6, 256 bits)", GlRenderer::kSoftwareRenderScale},
      {0.75f, "llvmpipe (LLVM 15.0.6, 256 bits)", 0.75f},
      {1, "llvmpipe (LLVM 15.0.6, 256 bits)", 1},
      {0.1f, "NVIDIA GeForce RTX 3060/PCIe/SSE2", GlRenderer::kMinRenderScale},
      {5, "NVIDIA GeForce RTX 3060/PCIe/SSE2", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GlRenderer::ChooseRenderScale(c.asked, c.renderer), c.scale) << c.asked << " on " << c.renderer;
}

}  // namespace
