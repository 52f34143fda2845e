// The frame packet, built headless: culling against the main camera, instanced batches, the point lights a frame
// keeps, the sun's shadow casters, skinning matrices that follow their bones, faulty meshes reported and skipped,
// effect items, and the state of lights, sky and render settings.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/mesh.h"
#include "platform/render/render_system.h"
#include "platform/render/renderers.h"
#include "platform/render/terrain_renderer.h"

namespace veloria {
namespace {

// Collects error lines logged while it lives.
class ErrorLog {
 public:
  // The callback captures `this` and appends to `lines`, so the destructor unsubscribes first;
  // members are destroyed only after its body has run.
  ErrorLog() {
    m_subscription = Log::Subscribe([this](const LogEntry& e) {
      if (e.level == LogLevel::Error) lines.push_back(e.text);
    });
  }
  ~ErrorLog() { Log::Unsubscribe(m_subscription); }
  std::vector<std::string> lines;

 private:
  LogSubscription m_subscription;
};

// glm stores matrices by column, so a[c][r] is column c, row r, and a[3] holds the translation.
// The tolerance is absolute, which suits entries around 1.
void ExpectNear(const glm::mat4& a, const glm::mat4& b) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(a[c][r], b[c][r], 1e-5) << "column " << c << " row " << r;
}

// A world with a render system and a camera at the origin looking along +Z (60 degrees, 16:9).
class RenderSystemTest : public ::testing::Test {
 protected:
  // The members below are initialised before this body runs, so world and render already exist
  // when the camera is added.
  RenderSystemTest() {
    Log::SetEchoToStderr(false);
    SceneObject& cam = world.CreateObject("Camera");
    camera = &cam.AddComponent<Camera>([](Camera& c) {
      c.nearClip = 0.1f;
      // The far plane at 200 m is what drops the object at z 260 in the culling test, and it
      // leaves room for lights at z 120.
      c.farClip = 200;
    });
  }

  // A null mesh or material stands for the shared box or stone, so renderers made with the
  // defaults can share a batch. A test that wants a renderer without a mesh has to clear it after
  // this returns.
  MeshRenderer& Renderer(const std::string& name, glm::vec3 position, std::shared_ptr<Mesh> mesh = nullptr,
                         std::shared_ptr<Material> material = nullptr) {
    SceneObject& o = world.CreateObject(name);
    o.transform().localPosition = position;
    return o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
      r.mesh = mesh ? mesh : box;
      r.material = material ? material : stone;
    });
  }

  Light& PointLight(const std::string& name, glm::vec3 position, float range = 5) {
    SceneObject& o = world.CreateObject(name);
    o.transform().localPosition = position;
    return o.AddComponent<Light>([&](Light& l) {
      l.type = LightType::Point;
      l.range = range;
    });
  }

  // Rebuilds the packet from the world as it is now and hands out a reference, not a copy. Check
  // one frame's values before building the next.
  const FramePacket& Frame() {
    render.BuildPacket(world);
    return render.Packet();
  }

  size_t OpaqueInstances() {
    size_t n = 0;
    for (const MeshBatch& b : render.Packet().opaque) n += b.instanceCount;
    return n;
  }

  // Declared before render, which is constructed from it; members are destroyed in reverse, so the
  // world also outlives the render system.
  World world;
  RenderSystem render{world};
  Camera* camera = nullptr;
  std::shared_ptr<Mesh> box = MakeBox({1, 1, 1});
  std::shared_ptr<Material> stone = MakeMaterial("stone");
};

TEST_F(RenderSystemTest, CullsWhatLiesOutsideTheViewAndKeepsWhatStraddlesAnEdge) {
  // At 20 m ahead the half-width of the view is 20 * tan(30 deg) * 16/9 = 20.5 m.
  struct Case {
    const char* name;
    // The straddling box has its centre at x -20.8, outside the 20.5 m half-width, but is 1 m wide
    // and reaches in to -20.3. The one above is far out too: the half-height at 20 m is 20 *
    // tan(30 deg) = 11.5 m.
    glm::vec3 position;
    bool drawn;
  } const cases[] = {
      {"ahead", {0, 0, 20}, true},        {"behind", {0, 0, -20}, false},
      {"far left", {-40, 0, 20}, false},  {"straddling the left edge", {-20.8f, 0, 20}, true},
      {"beyond far", {0, 0, 260}, false}, {"above", {0, 40, 20}, false},
  };
  for (const Case& c : cases) Renderer(c.name, c.position);
  const FramePacket& f = Frame();
  ASSERT_TRUE(f.hasCamera);
  ASSERT_EQ(f.opaque.size(), 1u);
  // Looks an object up by the translation column of its model matrix. A batch is a range in the
  // frame's shared instance array, so the index starts at firstInstance.
  auto drawn = [&](glm::vec3 p) {
    for (uint32_t i = 0; i < f.opaque[0].instanceCount; ++i)
      if (glm::vec3(f.instances[f.opaque[0].firstInstance + i].model[3]) == p) return true;
    return false;
  };
  for (const Case& c : cases) EXPECT_EQ(drawn(c.position), c.drawn) << c.name;
  EXPECT_EQ(f.opaque[0].instanceCount, 2u);
  // Behind, far left, beyond far and above; with the two drawn, that accounts for all six.
  EXPECT_EQ(f.stats.culled, 4);
  EXPECT_EQ(f.stats.instances, 2);
}

TEST_F(RenderSystemTest, ASmallPropIsDrawnOnlyWithinItsDrawDistance) {
  struct Case {
    const char* name;
    // A drawDistance of 0 means no limit, not never drawn.
    float z, drawDistance;
    bool drawn;
  } const cases[] = {{"near, limited", 20, 30, true}, {"far, limited", 40, 30, false}, {"far, unlimited", 40, 0, true}};
  // The objects sit on the camera's axis, so z is also their distance: 20 is within 30, 40 is not.
  for (const Case& c : cases) Renderer(c.name, {0, 0, c.z}).drawDistance = c.drawDistance;
  const FramePacket& f = Frame();
  ASSERT_EQ(f.opaque.size(), 1u);
  EXPECT_EQ(f.opaque[0].instanceCount, 2u);
  EXPECT_EQ(f.stats.culled, 1);
  // Adds one for each drawn instance beyond z 30. Both survivors are counted above, so this shows
  // which of the two objects at z 40 was kept.
  int far = 0;
  for (uint32_t i = 0; i < f.opaque[0].instanceCount; ++i)
    far += glm::vec3(f.instances[f.opaque[0].firstInstance + i].model[3]).z > 30;
  EXPECT_EQ(far, 1) << "only the unlimited one far away";
}

TEST_F(RenderSystemTest, SharedMeshAndMaterialMakeOneBatchWhateverTheTint) {
  for (int i = 0; i < 50; ++i) {
    // Ten to a row, five rows, all well inside the view so that culling cannot lower the count:
    // crate 27 stands at x 2, z 32, the division of i by 10 being a whole-number one.
    MeshRenderer& r = Renderer("Crate" + std::to_string(i), {float(i % 10) - 5, 0, 30 + float(i / 10)});
    r.tint = glm::vec4(1, float(i) / 50, 0, 1);
  }
  const FramePacket& f = Frame();
  ASSERT_EQ(f.opaque.size(), 1u);
  EXPECT_EQ(f.opaque[0].instanceCount, 50u);
  // Tint travels with the instance instead of the batch, and instances here keep the order of
  // creation: the eighth crate has green 7/50.
  EXPECT_EQ(f.instances[f.opaque[0].firstInstance + 7].tint, glm::vec4(1, 7.f / 50, 0, 1));
  EXPECT_EQ(f.stats.drawCalls, 1);
  // A box is six faces of two triangles. The 600 triangles count every instance, while the draw
  // call above counts the batch once.
  EXPECT_EQ(f.stats.triangles, 50 * 12);
}

TEST_F(RenderSystemTest, BatchesSplitByMeshMaterialAndShadowFlags) {
  auto glass = MakeMaterial("glass", {1, 1, 1, 0.5f});
  glass->transparent = true;
  auto ball = MakeSphere(0.5f);
  Renderer("A", {0, 0, 10});
  Renderer("B", {1, 0, 10});
  Renderer("Glass", {2, 0, 10}, nullptr, glass);
  Renderer("Ball", {3, 0, 10}, ball);
  // castShadows is a property of the whole batch, so this box cannot join A and B although mesh
  // and material are the same.
  Renderer("NoShadow", {-1, 0, 10}).castShadows = false;
  Renderer("Disabled", {-2, 0, 10}).SetEnabled(false);
  Renderer("Hidden", {-3, 0, 10}).Object().SetActive(false);
  // Passing nullptr to the helper would give it the shared box, so the mesh is taken away
  // afterwards.
  MeshRenderer& noMesh = Renderer("NoMesh", {-4, 0, 10});
  noMesh.mesh = nullptr;
  const FramePacket& f = Frame();
  ASSERT_EQ(f.opaque.size(), 3u);  // box+stone, sphere+stone, box+stone without shadows
  EXPECT_EQ(f.opaque[0].instanceCount, 2u);
  // The checks by index rely on batches coming in the order their first renderer was created: A,
  // then Ball, then NoShadow.
  EXPECT_EQ(f.opaque[0].mesh, box);
  EXPECT_EQ(f.opaque[1].mesh, ball);
  EXPECT_FALSE(f.opaque[2].castShadows);
  ASSERT_EQ(f.transparent.size(), 1u);
  EXPECT_EQ(f.transparent[0].material, glass);
  // A, B, Ball and NoShadow are opaque and Glass is transparent; the disabled, hidden and meshless
  // ones add nothing.
  EXPECT_EQ(f.stats.instances, 5);
}

TEST_F(RenderSystemTest, TransparentCopiesAreDrawnFarToNear) {
  auto glass = MakeMaterial("glass", {1, 1, 1, 0.5f});
  glass->transparent = true;
  // Created out of depth order on purpose, so the sorted result cannot come from creation order.
  for (float z : {12.f, 30.f, 5.f, 18.f}) Renderer("Pane", {0, 0, z}, nullptr, glass);
  const FramePacket& f = Frame();
  ASSERT_EQ(f.transparent.size(), 1u);
  std::vector<float> order;
  // One instanced draw blends its copies in array order, so the order has to be right within the
  // batch as well as between batches.
  for (uint32_t i = 0; i < 4; ++i) order.push_back(f.instances[f.transparent[0].firstInstance + i].model[3].z);
  EXPECT_EQ(order, (std::vector<float>{30, 18, 12, 5}));
}

TEST_F(RenderSystemTest, SixteenPointLightsLightTogetherAndTheNearestAreKept) {
  std::vector<Light*> lights;
  // The lights run from z 10 to 25 and x -8 to 7, each touching the view, so none is lost to
  // culling.
  for (int i = 0; i < 16; ++i) lights.push_back(&PointLight("Fire" + std::to_string(i), {float(i) - 8, 0, 10 + float(i)}));
  EXPECT_EQ(Frame().pointLights.size(), 16u);

  // Four more, further away: still sixteen, and the far ones are left out.
  for (int i = 0; i < 4; ++i) PointLight("Far" + std::to_string(i), {0, 0, 120 + float(i)});
  const FramePacket& f = Frame();
  ASSERT_EQ(f.pointLights.size(), size_t(kMaxPointLights));
  // The first sixteen lie at z 25 or nearer and the others at 120 or beyond, so 100 separates the
  // two groups.
  for (const PointLightData& l : f.pointLights) EXPECT_LT(l.position.z, 100);

  // Switching a light's object off takes it out; another steps in.
  lights[3]->Object().SetActive(false);
  // One light is switched off through its object and one through the component. That leaves 14
  // near and 4 far, 18 in all, so the limit of sixteen is still filled.
  lights[4]->SetEnabled(false);
  const FramePacket& g = Frame();
  EXPECT_EQ(g.pointLights.size(), 16u);
  for (const PointLightData& l : g.pointLights) {
    EXPECT_NE(l.position, lights[3]->transform().Position());
    EXPECT_NE(l.position, lights[4]->transform().Position());
  }
  // A light whose reach misses the view does not count.
  for (Light* l : lights) l->Object().SetActive(false);
  for (int i = 0; i < 4; ++i) world.Find("Far" + std::to_string(i))->SetActive(false);
  // With a range of 5 m it lights no further forward than z -25, still behind the camera.
  PointLight("Behind", {0, 0, -30}, 5);
  EXPECT_TRUE(Frame().pointLights.empty());
}

TEST_F(RenderSystemTest, TheBrightestDirectionalLightIsTheSunAndCastsTheShadow) {
  auto directional = [&](const char* name, float intensity, glm::vec3 target) -> Light& {
    SceneObject& o = world.CreateObject(name);
    // The objects stand at the origin, so the target given to LookAt is also the direction in
    // which the light shines.
    o.transform().LookAt(target);
    return o.AddComponent<Light>([&](Light& l) {
      l.type = LightType::Directional;
      l.intensity = intensity;
      l.shadows = true;
    });
  };
  directional("Moon", 0.2f, {0, -1, 1});
  Light& sun = directional("Sun", 1.3f, {0.3f, -1, 0.2f});
  // A tall post just left of the view, with the sun low on the left: out of sight, it still casts into it.
  sun.transform().LookAt(glm::vec3(1, -0.4f, 0));
  // At z 8 the view is only about 8.2 m wide to the left, so a post at x -16 is well outside. The
  // light falls 0.4 m for each metre toward +X: from the post's top at y 4 it is still near y 0.9
  // at the view's edge.
  MeshRenderer& post = Renderer("Post", {-16, 0, 8}, MakeBox({1, 8, 1}));
  const FramePacket& f = Frame();
  EXPECT_TRUE(f.sun.present);
  EXPECT_FLOAT_EQ(f.sun.intensity, 1.3f);
  // With two directional lights, the brightest fills the packet's sun and the other its moon.
  EXPECT_TRUE(f.moon.present);
  EXPECT_FLOAT_EQ(f.moon.intensity, 0.2f);
  ASSERT_TRUE(f.shadowsOn);
  EXPECT_TRUE(f.opaque.empty());
  // The post counts as culled and is missing from the opaque batches, yet it is kept as a caster:
  // shadow casters are chosen apart from what the camera sees.
  ASSERT_EQ(f.shadowCasters.size(), 1u);
  EXPECT_EQ(f.stats.culled, 1);

  post.castShadows = false;
  EXPECT_TRUE(Frame().shadowCasters.empty());
  sun.shadows = false;
  EXPECT_FALSE(Frame().shadowsOn);
  sun.Object().SetActive(false);
  // The slot is filled by intensity, not by object name, so the light named Moon now appears as
  // the sun.
  EXPECT_FLOAT_EQ(Frame().sun.intensity, 0.2f) << "the moon is the brightest left";
}

TEST_F(RenderSystemTest, SkinningMatricesFollowTheBones) {
  // Two bones along Y; the upper half of a box is weighted to the second.
  MeshBuilder b;
  // The builder's bones and transform apply to the shapes added after them, so both are set before
  // each Box. This box takes its whole weight from bone 0 and spans y 0 to 1.
  b.SetBones({0, 0, 0, 0}, {1, 0, 0, 0});
  b.SetTransform(glm::translate(glm::mat4(1), {0, 0.5f, 0}));
  b.Box({0.5f, 1, 0.5f});
  b.SetBones({1, 0, 0, 0}, {1, 0, 0, 0});
  b.SetTransform(glm::translate(glm::mat4(1), {0, 1.5f, 0}));
  b.Box({0.5f, 1, 0.5f});
  auto mesh = b.Build("arm");
  // A bind pose undoes the bone's rest position in the mesh: the elbow rests at y 1, so its matrix
  // moves down by 1.
  mesh->bindPoses = {glm::mat4(1), glm::translate(glm::mat4(1), {0, -1, 0})};

  SceneObject& body = world.CreateObject("Body");
  body.transform().localPosition = {0, 0, 10};
  SceneObject& root = world.CreateObject("Root", &body);
  SceneObject& elbow = world.CreateObject("Elbow", &root);
  elbow.transform().localPosition = {0, 1, 0};
  SkinnedMeshRenderer& skin = body.AddComponent<SkinnedMeshRenderer>([&](SkinnedMeshRenderer& s) {
    s.mesh = mesh;
    s.bones = {root, elbow};
    s.rootBone = root;
  });

  const FramePacket& rest = Frame();
  ASSERT_EQ(rest.skinned.size(), 1u);
  EXPECT_TRUE(rest.skinned[0].skinned);
  ASSERT_EQ(rest.bones.size(), 2u);
  // At rest each bone cancels its bind pose. The body stands at z 10 and the matrices are still
  // identity, so they are relative to the body and not to the world.
  for (const glm::mat4& m : rest.bones) ExpectNear(m, glm::mat4(1));

  // Bend the elbow 90 degrees about Z: the tip of the upper box moves from (0, 2) to (-1, 1).
  elbow.transform().localRotation = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 0, 1));
  const FramePacket& bent = Frame();
  // firstBone is where this mesh's matrices start in the frame's shared array; adding 1 gives the
  // elbow, second in the renderer's bones.
  const glm::mat4& m = bent.bones[bent.skinned[0].firstBone + 1];
  // Step by step: the bind pose takes (0, 2) to (0, 1), the quarter turn takes that to (-1, 0),
  // and the elbow's own height of 1 gives (-1, 1).
  const glm::vec3 tip = glm::vec3(m * glm::vec4(0, 2, 0, 1));
  EXPECT_NEAR(tip.x, -1, 1e-5);
  EXPECT_NEAR(tip.y, 1, 1e-5);
  std::vector<glm::mat4> direct;
  // The renderer works out the same matrices when asked directly, and returns true when its bones
  // fit the mesh.
  ASSERT_TRUE(skin.SkinningMatrices(direct));
  ExpectNear(direct[1], m);

  // Fewer bones than bind poses: the mesh is drawn unskinned, and that is logged once.
  skin.bones.pop_back();
  // Subscribed before the frame that finds the fault, as that is the one frame that logs it.
  ErrorLog log;
  const FramePacket& broken = Frame();
  ASSERT_EQ(broken.skinned.size(), 1u);
  EXPECT_FALSE(broken.skinned[0].skinned);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("arm"), std::string::npos) << log.lines[0];
  Frame();
  EXPECT_EQ(log.lines.size(), 1u) << "logged once";
}

TEST_F(RenderSystemTest, AFaultyMeshIsReportedOnceAndSkippedWhileTheRestIsDrawn) {
  // A mesh of its own, not the fixture's shared box, so damaging it leaves the good crate alone.
  auto bad = MakeBox({1, 1, 1});
  bad->name = "broken crate";
  bad->positions[2].x = std::numeric_limits<float>::quiet_NaN();
  auto empty = std::make_shared<Mesh>();
  empty->name = "nothing";
  Renderer("Bad", {0, 0, 10}, bad);
  Renderer("Empty", {1, 0, 10}, empty);
  Renderer("Good", {2, 0, 10});
  ErrorLog log;
  const FramePacket& f = Frame();
  ASSERT_EQ(f.opaque.size(), 1u);
  EXPECT_EQ(f.opaque[0].mesh, box);
  // Rejected meshes have their own count; they are not mixed in with the culled ones.
  EXPECT_EQ(f.stats.rejected, 2);
  ASSERT_EQ(log.lines.size(), 2u);
  // The message names both mesh and object, and the lines come in the order the renderers were
  // created.
  EXPECT_NE(log.lines[0].find("\"broken crate\" on Bad"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find("NaN"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[1].find("\"nothing\" on Empty"), std::string::npos) << log.lines[1];
  world.Step(1.0 / 60);
  world.Step(1.0 / 60);
  EXPECT_EQ(log.lines.size(), 2u) << "each fault is logged once";

  // Mended and marked changed, the mesh is drawn again.
  bad->positions[2].x = 0.5f;
  // The vertices are edited in place, so the mesh must be told. The mended box is a different Mesh
  // from the shared one, hence two batches and not one of two instances.
  bad->MarkChanged();
  EXPECT_EQ(Frame().opaque.size(), 2u);

  // Bad bone weights on a skinned mesh: drawn, unskinned.
  MeshBuilder sb;
  // The weights add up to 0.6 instead of 1. There is one bone for one bind pose, so the weights
  // are the only fault.
  sb.SetBones({0, 0, 0, 0}, {0.6f, 0, 0, 0});
  sb.Box({1, 1, 1});
  auto limp = sb.Build("limp");
  limp->bindPoses = {glm::mat4(1)};
  SceneObject& o = world.CreateObject("Limp");
  o.transform().localPosition = {0, 0, 12};
  SceneObject& bone = world.CreateObject("Bone", &o);
  o.AddComponent<SkinnedMeshRenderer>([&](SkinnedMeshRenderer& s) {
    s.mesh = limp;
    s.bones = {bone};
  });
  const FramePacket& g = Frame();
  ASSERT_EQ(g.skinned.size(), 1u);
  // Unlike a NaN position, which rejects the mesh, bad weights cost it only its skinning.
  EXPECT_FALSE(g.skinned[0].skinned);
  EXPECT_NE(log.lines.back().find("drawn unskinned"), std::string::npos) << log.lines.back();
}

// A source of one billboard batch and one line, live while its component is.
class Sparks : public Component, public EffectSource {
 public:
  // Adds its items to the list it is given and leaves what is already there. It adds nothing for a
  // world other than its own, or while it or its object is off.
  void CollectEffects(const World& world, EffectDrawList& out) const override {
    if (&GetWorld() != &world || !IsActiveAndEnabled()) return;
    BillboardBatch batch;
    batch.blend = EffectBlend::Additive;
    batch.billboards.resize(3);
    out.batches.push_back(batch);
    // The last value says whether the line closes on itself; left open, three points make two
    // segments.
    out.lines.push_back(WorldLine{{{0, 0, 5}, {1, 0, 5}, {1, 1, 5}}, glm::vec4(1), 0.1f, false});
  }
};

TEST_F(RenderSystemTest, EffectSourcesHandOverTheirItems) {
  Sparks& sparks = world.CreateObject("Sparks").AddComponent<Sparks>();
  const FramePacket& f = Frame();
  ASSERT_EQ(f.effects.batches.size(), 1u);
  EXPECT_EQ(f.effects.batches[0].billboards.size(), 3u);
  ASSERT_EQ(f.effects.lines.size(), 1u);
  // One call for the billboard batch and one for the lines.
  EXPECT_EQ(f.stats.drawCalls, 2);
  // Two triangles to each of three billboards and to each of two segments: 10.
  EXPECT_EQ(f.stats.triangles, 3 * 2 + 2 * 2);
  sparks.SetEnabled(false);
  EXPECT_TRUE(Frame().effects.batches.empty());
}

TEST(LineRibbonTest, SegmentsFaceTheCameraAtTheirWidth) {
  std::vector<RibbonVertex> out;
  // The viewer is at the origin and the line runs along X at z 10, so the direction across both
  // line and view is Y, and the width shows there.
  BuildLineRibbons({WorldLine{{{0, 0, 10}, {4, 0, 10}}, glm::vec4(1, 0, 0, 1), 0.5f, false},
                    WorldLine{{{0, 0, 0}, {0, 0, 0}}, glm::vec4(1), 1, false}},
                   glm::vec3(0), out);
  // Vertices are written out per triangle without an index list, so a segment costs six.
  ASSERT_EQ(out.size(), 6u) << "two triangles; the zero-length line adds none";
  for (const RibbonVertex& v : out) {
    EXPECT_NEAR(std::abs(v.position.y), 0.25f, 1e-5) << "half the width either side, across the view";
    EXPECT_NEAR(v.position.z, 10, 1e-5);
    EXPECT_EQ(v.color, glm::vec4(1, 0, 0, 1));
  }
  // Emptied so that the next size is that call's alone: three segments of six vertices.
  out.clear();
  BuildLineRibbons({WorldLine{{{0, 0, 5}, {1, 0, 5}, {1, 1, 5}}, glm::vec4(1), 0.1f, true}}, glm::vec3(0), out);
  EXPECT_EQ(out.size(), 18u) << "a loop of three points has three segments";

  // One colour and width per point: each end of a segment takes its own point's.
  out.clear();
  WorldLine graded{{{0, 0, 10}, {4, 0, 10}}, glm::vec4(1), 1, false};
  // Filled in, the lists take the place of the line's single colour and width: white and 1 no
  // longer show in the result.
  graded.colors = {glm::vec4(1, 0, 0, 1), glm::vec4(0, 0, 1, 1)};
  graded.widths = {0.2f, 1.0f};
  BuildLineRibbons({graded}, glm::vec3(0), out);
  ASSERT_EQ(out.size(), 6u);
  for (const RibbonVertex& v : out) {
    // The vertices lie at x 0 or x 4, so 2 tells the ends apart. Half of 0.2 and half of 1.0 give
    // the expected offsets.
    const bool start = v.position.x < 2;
    EXPECT_NEAR(std::abs(v.position.y), start ? 0.1f : 0.5f, 1e-5);
    EXPECT_EQ(v.color, start ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1));
  }
}

TEST_F(RenderSystemTest, SkyStateFollowsTheTimeOfDayAndGoesWithItsObject) {
  SceneObject& o = world.CreateObject("Sky");
  SkyRenderer& sky = o.AddComponent<SkyRenderer>();
  // Time runs as a fraction of a day: 0 is midnight, 0.25 sunrise and 0.5 noon. Evaluate works it
  // out on the spot, with no frame built.
  sky.timeOfDay = 0.5f;
  const SkyState noon = sky.Evaluate();
  EXPECT_GT(noon.sunDirection.y, 0.8f);
  EXPECT_GT(noon.sunVisibility, 0.99f);
  EXPECT_LT(noon.starVisibility, 0.01f);
  EXPECT_GT(noon.zenithColor.b, 0.7f);

  sky.timeOfDay = 0;
  const SkyState midnight = sky.Evaluate();
  EXPECT_LT(midnight.sunDirection.y, -0.8f);
  // The moon stands high while the sun is below the horizon.
  EXPECT_GT(midnight.moonDirection.y, 0.8f);
  EXPECT_GT(midnight.starVisibility, 0.99f);
  EXPECT_LT(midnight.zenithColor.b, 0.1f);

  sky.timeOfDay = 0.25f;
  const SkyState sunrise = sky.Evaluate();
  EXPECT_NEAR(sunrise.sunDirection.y, 0, 1e-5);
  EXPECT_GT(sunrise.sunDirection.x, 0.99f) << "the sun rises in the east";
  EXPECT_GT(sunrise.glow, 0.8f);

  // Following a light: the disc sits opposite the way it shines.
  Light& sun = world.CreateObject("Sun").AddComponent<Light>([](Light& l) { l.type = LightType::Directional; });
  sun.transform().LookAt({0, -1, -1});
  // The time is still 0.25, which put the sun at +X a moment ago; a linked light overrides it. The
  // light shines toward (0, -1, -1), so the disc lies toward (0, 1, 1).
  sky.sunLight = sun;
  EXPECT_NEAR(glm::dot(sky.Evaluate().sunDirection, glm::normalize(glm::vec3(0, 1, 1))), 1, 1e-5);

  sky.timeOfDay = 0.5f;
  EXPECT_TRUE(Frame().hasSky);
  o.SetActive(false);
  EXPECT_FALSE(Frame().hasSky) << "the camera's background shows";
  o.SetActive(true);
  sky.SetEnabled(false);
  EXPECT_FALSE(Frame().hasSky);
}

TEST_F(RenderSystemTest, RenderSettingsBelongToTheWorldAndResetOnSceneLoad) {
  // Registered first, because the scene is loaded by this name. It builds nothing, so any change
  // in the settings comes from the load itself.
  SceneRegistry::Register("RenderSettingsTestScene", [](World&) {});
  RenderSettings& s = GetRenderSettings(world);
  // Both ways lead to one object, so a value set through either reaches the next packet.
  EXPECT_EQ(&s, &render.Settings());
  s.ambientIntensity = 0.3f;
  s.reflectionIntensity = 0.2f;
  s.fog = true;
  const FramePacket& f = Frame();
  EXPECT_FLOAT_EQ(f.settings.ambientIntensity, 0.3f);
  EXPECT_TRUE(f.settings.fog);
  ASSERT_TRUE(world.LoadSceneNow("RenderSettingsTestScene"));
  // Fetched anew after the load and compared with a freshly made RenderSettings, so changing a
  // default does not break the test.
  EXPECT_FLOAT_EQ(GetRenderSettings(world).ambientIntensity, RenderSettings{}.ambientIntensity);
  EXPECT_FLOAT_EQ(GetRenderSettings(world).reflectionIntensity, RenderSettings{}.reflectionIntensity);
  EXPECT_FALSE(GetRenderSettings(world).fog);

  // The result must be a different object, or settings made for one world would leak into another.
  World bare;
  EXPECT_NE(&GetRenderSettings(bare), &render.Settings()) << "a world without a renderer gets a stand-in";
}

TEST_F(RenderSystemTest, WithoutAMainCameraNothingIsDrawn) {
  // Straight ahead and in range, so the missing camera is the only reason it is not drawn.
  Renderer("Crate", {0, 0, 10});
  camera->SetEnabled(false);
  const FramePacket& f = Frame();
  EXPECT_FALSE(f.hasCamera);
  EXPECT_TRUE(f.opaque.empty());
}

TEST(TerrainMeshTest, ColoursFollowHeightAndSlopeAndTheMeshIsBuiltOncePerField) {
  // A shore rising from the sea to a flat meadow, then a cliff.
  auto field = std::make_shared<HeightField>();
  field->columns = 40;
  field->rows = 4;
  field->cellSize = 1;
  // Heights go in row by row. Columns 0 to 9 climb from -0.5 to 1.3, columns 10 to 29 rise gently
  // from 1.5 to 2.45, and from column 30 each step is 3 m up.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 40; ++c) field->heights.push_back(c < 10 ? float(c) * 0.2f - 0.5f : c < 30 ? 1.5f + float(c - 10) * 0.05f : 2.5f + float(c - 30) * 3);
  TerrainPalette palette;
  // Without variation the colours can be compared with the palette's own.
  palette.variation = 0;
  auto mesh = BuildTerrainMesh(*field, palette, 0, 1);
  ASSERT_TRUE(mesh && mesh->Validate().empty());
  // 40 by 4 points enclose 39 by 3 cells, two triangles each: 234.
  EXPECT_EQ(mesh->TriangleCount(), size_t(39 * 3 * 2));
  // Takes the colour of the first triangle whose centre is within 0.4 m of x. Centres lie a third
  // and two thirds across a cell, so 20.5 finds 20.33 or 20.67 and never the next cell. If none
  // fits, -1 matches no palette colour.
  auto colourAt = [&](float x) {
    for (size_t i = 0; i < mesh->positions.size(); i += 3)
      if (std::abs((mesh->positions[i].x + mesh->positions[i + 1].x + mesh->positions[i + 2].x) / 3 - x) < 0.4f)
        return glm::vec3(mesh->colors[i]);
    return glm::vec3(-1);
  };
  auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 0.2f; };
  EXPECT_TRUE(near(colourAt(4.5f), palette.sand)) << "just above the water";
  const glm::vec3 meadow = colourAt(20.5f);
  EXPECT_GT(meadow.g, meadow.r) << "grass on the flat";
  EXPECT_TRUE(near(colourAt(34.5f), palette.rock)) << "the cliff";
  for (const glm::vec3& n : mesh->normals) EXPECT_GT(n.y, 0) << "faces up";

  World world;
  Log::SetEchoToStderr(false);
  TerrainRenderer& t = world.CreateObject("Terrain").AddComponent<TerrainRenderer>();
  t.heightField = field;
  const auto first = t.GetMesh();
  EXPECT_EQ(t.GetMesh(), first) << "built once";
  // A copy with the same heights still brings a new mesh, so equal contents are not enough for
  // reuse. Holding on to `first` keeps its address from being taken by the new one.
  t.heightField = std::make_shared<HeightField>(*field);
  EXPECT_NE(t.GetMesh(), first) << "a new field, a new mesh";
  auto invalid = std::make_shared<HeightField>();
  t.heightField = invalid;
  // A field with no heights yields a null mesh, not an empty one, so callers have to test the
  // pointer.
  EXPECT_EQ(t.GetMesh(), nullptr);
}

TEST(WaterMeshTest, DepthOverTheShoreFieldThinsTheWater) {
  auto bed = std::make_shared<HeightField>();
  bed->columns = bed->rows = 11;
  bed->cellSize = 10;
  // Eleven points 10 m apart span 100 m; starting at -50 they lie exactly under the water plane.
  bed->origin = {-50, 0, -50};
  // The bed depends on the column alone: -8 at the west edge, rising 1 m per column to 2 at the
  // east.
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 11; ++c) bed->heights.push_back(float(c) - 8);  // deeper toward -X
  World world;
  WaterRenderer& w = world.CreateObject("Sea").AddComponent<WaterRenderer>([&](WaterRenderer& s) {
    s.size = {100, 100};
    s.resolution = 10;
    s.shoreField = bed;
    // The depth at which the water reaches full strength: 8 m over 4 would be 2, held at 1, while
    // a bed above the surface gives 0.
    s.shoreDepth = 4;
  });
  auto mesh = w.GetMesh();
  ASSERT_TRUE(mesh && mesh->Validate().empty());
  float west = 0, east = 0;
  // Only the outermost vertices lie beyond 49 m. Depth is the same all along an edge, so it does
  // not matter which of them is read last.
  for (size_t i = 0; i < mesh->positions.size(); ++i) {
    if (mesh->positions[i].x < -49) west = mesh->colors[i].a;
    if (mesh->positions[i].x > 49) east = mesh->colors[i].a;
  }
  EXPECT_FLOAT_EQ(west, 1) << "8 m deep";
  EXPECT_FLOAT_EQ(east, 0) << "the bed is above the surface";
  EXPECT_EQ(w.GetMesh(), mesh);
  // The depths, and so the colours, depend on the level; the kept mesh must not be reused once it
  // changes.
  w.level = 1;
  EXPECT_NE(w.GetMesh(), mesh) << "a new level, a new plane";
}

}  // namespace
}  // namespace veloria
