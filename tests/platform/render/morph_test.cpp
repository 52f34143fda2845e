// Morph shapes: a mesh's named offsets, the renderers' weights by name and the deformed copy they draw, computed
// headless exactly as a window would draw it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/render_system.h"
#include "platform/render/renderers.h"

namespace veloria {
namespace {

// Collects the lines logged while it lives that mention a text.
class LogLines {
 public:
  // Any log line containing m_part counts, whatever its level. The lambda captures this, so the
  // object has to stay at one address while it is subscribed.
  explicit LogLines(std::string part) : m_part(std::move(part)) {
    Log::SetEchoToStderr(false);
    m_subscription = Log::Subscribe([this](const LogEntry& e) {
      if (e.text.find(m_part) != std::string::npos) lines.push_back(e.text);
    });
  }
  // The log would otherwise still hold a callback into a destroyed object.
  ~LogLines() { Log::Unsubscribe(m_subscription); }
  std::vector<std::string> lines;

 private:
  std::string m_part;
  LogSubscription m_subscription;
};

// Offsets that move only the listed vertices.
std::vector<glm::vec3> Offsets(const Mesh& m, const std::vector<std::pair<uint32_t, glm::vec3>>& moves) {
  // AddShape takes one offset per vertex, so the list starts as zeros for the whole mesh and the
  // moves are filled in.
  std::vector<glm::vec3> d(m.positions.size(), glm::vec3(0));
  // Indices are not range checked here, so they must lie below the vertex count. A vertex listed
  // twice keeps its last offset.
  for (const auto& [v, o] : moves) d[v] = o;
  return d;
}

// A sphere with three shapes over different (partly shared) vertices.
std::shared_ptr<Mesh> ShapedSphere() {
  // Other tests rely on these details: Open is shape 0 and Wide is shape 1 because they are added
  // in that order, and vertex 4 is in both so that blending two shapes on one vertex is covered.
  // The checks are EXPECT because ASSERT needs a function that returns void.
  std::shared_ptr<Mesh> m = MakeSphere(1, glm::vec4(1), 8, 6);
  EXPECT_TRUE(m->AddShape("Open", Offsets(*m, {{3, {0, -0.2f, 0}}, {4, {0, -0.3f, 0.1f}}, {5, {0.05f, 0, 0}}})));
  EXPECT_TRUE(m->AddShape("Wide", Offsets(*m, {{4, {0.4f, 0, 0}}, {20, {-0.4f, 0, 0}}})));
  EXPECT_TRUE(m->AddShape("Lift", Offsets(*m, {{30, {0, 0.25f, 0}}})));
  return m;
}

// GoogleTest builds a new fixture for each test, so the objects and weights of one test never
// reach the next. Within a test, Make adds another "Face" to the same world on every call and
// returns a reference to a component of that object.
class MorphTest : public ::testing::Test {
 protected:
  MorphTest() { Log::SetEchoToStderr(false); }

  template <class R>
  R& Make(const std::shared_ptr<Mesh>& mesh) {
    return world.CreateObject("Face").AddComponent<R>([&](R& r) { r.mesh = mesh; });
  }

  World world;
};

// Runs the three shapes through both renderer types, six combinations on one shared mesh. Checking
// the rest positions inside the loop shows that no earlier combination has altered that mesh.
TEST_F(MorphTest, AShapeAtFullWeightMovesExactlyItsVerticesByItsOffsets) {
  const std::shared_ptr<Mesh> mesh = ShapedSphere();
  const std::vector<glm::vec3> rest = mesh->positions;
  for (const char* shapeName : {"Open", "Wide", "Lift"}) {
    SCOPED_TRACE(shapeName);
    const MorphShape& shape = mesh->shapes[size_t(mesh->FindShape(shapeName))];
    for (const bool skinned : {false, true}) {
      std::shared_ptr<Mesh> drawn;
      if (skinned) {
        SkinnedMeshRenderer& r = Make<SkinnedMeshRenderer>(mesh);
        ASSERT_TRUE(r.SetBlendShapeWeight(shapeName, 1));
        drawn = r.DrawnMesh();
      } else {
        MeshRenderer& r = Make<MeshRenderer>(mesh);
        ASSERT_TRUE(r.SetBlendShapeWeight(shapeName, 1));
        drawn = r.DrawnMesh();
      }
      ASSERT_NE(drawn, mesh) << "a weighted mesh is drawn from the renderer's own copy";
      ASSERT_EQ(drawn->positions.size(), rest.size());
      std::vector<glm::vec3> expected = rest;
      // The lists run in parallel: entry k of positionDeltas belongs to the vertex numbered
      // vertices[k]. Vertices that are not listed keep their rest position in the expected result.
      for (size_t k = 0; k < shape.vertices.size(); ++k) expected[shape.vertices[k]] += shape.positionDeltas[k];
      // Exact equality is fair here because multiplying an offset by a weight of 1 does not round.
      for (size_t v = 0; v < rest.size(); ++v) EXPECT_EQ(drawn->positions[v], expected[v]) << "vertex " << v;
      EXPECT_EQ(drawn->indices, mesh->indices);
      EXPECT_EQ(mesh->positions, rest) << "the shared mesh itself never moves";
    }
  }
}

// Covers both ways to have nothing to deform, no weight set and weights of 0, and then the way
// back from a real weight. Pointer equality with the shared mesh shows that no copy is drawn.
TEST_F(MorphTest, ZeroWeightsDrawTheMeshItselfAndComputeNothing) {
  const std::shared_ptr<Mesh> mesh = ShapedSphere();
  const std::vector<glm::vec3> rest = mesh->positions;
  SkinnedMeshRenderer& r = Make<SkinnedMeshRenderer>(mesh);
  EXPECT_EQ(r.DrawnMesh(), mesh) << "no weight set";
  ASSERT_TRUE(r.SetBlendShapeWeight("Open", 0));
  ASSERT_TRUE(r.SetBlendShapeWeight("Wide", 0));
  EXPECT_EQ(r.DrawnMesh(), mesh) << "weights of 0";
  // DrawnMesh has been called twice by now, so a count of 0 shows that asking for the mesh does
  // not by itself cost a computation.
  EXPECT_EQ(r.Shapes().Refreshes(), 0u);

  // Up, then back to 0: the mesh itself again, unchanged.
  ASSERT_TRUE(r.SetBlendShapeWeight("Open", 1));
  EXPECT_NE(r.DrawnMesh(), mesh);
  // The copy names the span its vertices may move in: from the first to the last vertex any shape lists.
  uint32_t lo = ~0u, hi = 0;
  // lo starts at the largest value so that the first vertex replaces it. The loop takes in all
  // three shapes although only Open has a weight, so the expected span does not depend on the
  // current weights.
  for (const MorphShape& s : mesh->shapes)
    for (uint32_t v : s.vertices) lo = std::min(lo, v), hi = std::max(hi, v);
  EXPECT_EQ(r.DrawnMesh()->movedFirst, lo);
  // Both ends are included: a span from vertex 3 to vertex 30 would count 30 + 1 - 3 = 28.
  EXPECT_EQ(r.DrawnMesh()->movedCount, hi + 1 - lo);
  EXPECT_LT(r.DrawnMesh()->movedCount, mesh->positions.size());
  ASSERT_TRUE(r.SetBlendShapeWeight("Open", 0));
  EXPECT_EQ(r.DrawnMesh(), mesh);
  EXPECT_EQ(mesh->positions, rest);
}

// Sets pairs of weights in turn on one renderer and compares the drawn copy with a sum worked out
// afresh from the rest positions. An offset left over from the step before would show up as a
// difference.
TEST_F(MorphTest, WeightsBlendLinearlyAndAChangeReplacesTheLastWeightsInsteadOfAddingToThem) {
  const std::shared_ptr<Mesh> mesh = ShapedSphere();
  MeshRenderer& r = Make<MeshRenderer>(mesh);
  // Weights rise, fall, reach 0 and go below it, and -0.5 must act as it stands, without clamping.
  // At {0.5, 0.5} vertex 4 moves by half of (0, -0.3, 0.1) plus half of (0.4, 0, 0), which is
  // (0.2, -0.15, 0.05).
  struct Step {
    float open, wide;
  } const steps[] = {{1, 0}, {0.5f, 0.5f}, {0.25f, 1}, {0, 0.75f}, {1, 1}, {-0.5f, 0.3f}};
  const MorphShape& open = mesh->shapes[0];
  const MorphShape& wide = mesh->shapes[1];
  for (const Step& s : steps) {
    r.SetBlendShapeWeight("Open", s.open);
    r.SetBlendShapeWeight("Wide", s.wide);
    const std::shared_ptr<Mesh>& drawn = r.DrawnMesh();
    std::vector<glm::vec3> expected = mesh->positions;
    for (size_t k = 0; k < open.vertices.size(); ++k) expected[open.vertices[k]] += s.open * open.positionDeltas[k];
    for (size_t k = 0; k < wide.vertices.size(); ++k) expected[wide.vertices[k]] += s.wide * wide.positionDeltas[k];
    for (size_t v = 0; v < expected.size(); ++v) {
      EXPECT_NEAR(drawn->positions[v].x, expected[v].x, 1e-6) << "open " << s.open << " wide " << s.wide << " v" << v;
      EXPECT_NEAR(drawn->positions[v].y, expected[v].y, 1e-6) << "open " << s.open << " wide " << s.wide << " v" << v;
      EXPECT_NEAR(drawn->positions[v].z, expected[v].z, 1e-6) << "open " << s.open << " wide " << s.wide << " v" << v;
    }
    // Blended normals must be brought back to unit length, also when weights add up to more than 1
    // or are negative.
    for (const glm::vec3& n : drawn->normals) EXPECT_NEAR(glm::length(n), 1, 1e-5);
  }
}

// Follows two counters: the version of the drawn copy and the renderer's number of refreshes. Both
// must stand still while nothing changes.
TEST_F(MorphTest, TheCopyIsComputedOnlyWhenAWeightOrTheMeshChanges) {
  const std::shared_ptr<Mesh> mesh = ShapedSphere();
  SkinnedMeshRenderer& r = Make<SkinnedMeshRenderer>(mesh);
  r.SetBlendShapeWeight("Lift", 0.5f);
  // Kept as a number, so the later comparisons still hold the old version after the copy is
  // refreshed.
  const uint64_t first = r.DrawnMesh()->version;
  r.DrawnMesh();
  r.SetBlendShapeWeight("Lift", 0.5f);  // the same value
  EXPECT_EQ(r.DrawnMesh()->version, first);
  EXPECT_EQ(r.Shapes().Refreshes(), 1u);
  r.SetBlendShapeWeight("Lift", 0.6f);
  EXPECT_GT(r.DrawnMesh()->version, first) << "a moved copy is uploaded again";
  EXPECT_EQ(r.Shapes().Refreshes(), 2u);

  // Another mesh with a shape of the same name takes the weight over.
  std::shared_ptr<Mesh> other = MakeBox({1, 1, 1});
  ASSERT_TRUE(other->AddShape("Lift", Offsets(*other, {{0, {0, 1, 0}}})));
  // The weight is not set again after the swap. The 0.6 given for Lift has to find the new mesh's
  // shape by name, so vertex 0 rises by 0.6 of its offset of 1.
  r.mesh = other;
  const std::shared_ptr<Mesh>& drawn = r.DrawnMesh();
  ASSERT_EQ(drawn->positions.size(), other->positions.size());
  EXPECT_EQ(drawn->positions[0], other->positions[0] + glm::vec3(0, 0.6f, 0));
}

TEST_F(MorphTest, AnUnknownShapeNameIsIgnoredWithOneLogLine) {
  const std::shared_ptr<Mesh> mesh = ShapedSphere();
  // The quotes are part of the search text, so the log line has to give the name in quotes.
  LogLines log("\"Sorrow\"");
  MeshRenderer& r = Make<MeshRenderer>(mesh);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(r.SetBlendShapeWeight("Sorrow", 1));
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(r.GetBlendShapeWeight("Sorrow"), 0);
  EXPECT_EQ(r.DrawnMesh(), mesh) << "an ignored weight moves nothing";

  // Subscribed after the unknown name was tried, so it counts just the lines that follow. The
  // refused value must leave the weight as it was, and the shared mesh is still drawn.
  LogLines nan("not a number");
  EXPECT_FALSE(r.SetBlendShapeWeight("Open", std::nanf("")));
  EXPECT_EQ(nan.lines.size(), 1u);
  EXPECT_EQ(r.DrawnMesh(), mesh);
}

TEST_F(MorphTest, AShapeTurnsTheNormalsOfTheFacesItBends) {
  // A flat grid; lifting its middle vertex tilts the normals around it and leaves the far corners alone.
  std::shared_ptr<Mesh> grid = MakePlane({2, 2}, glm::vec4(1), 2, 2);
  uint32_t middle = 0;
  for (uint32_t v = 0; v < grid->positions.size(); ++v)
    if (glm::length(grid->positions[v]) < 1e-6f) middle = v;
  // The plain offsets name one vertex, yet the stored shape may list its neighbours too, because
  // their normals turn although they do not move.
  ASSERT_TRUE(grid->AddShape("Bump", Offsets(*grid, {{middle, {0, 0.5f, 0}}})));
  // A shape that moves nothing and one with too few offsets are both refused, and neither may
  // leave an entry behind in shapes.
  EXPECT_FALSE(grid->AddShape("Nothing", std::vector<glm::vec3>(grid->positions.size(), glm::vec3(0))));
  EXPECT_FALSE(grid->AddShape("Short", {glm::vec3(1)}));
  EXPECT_EQ(grid->shapes.size(), 1u);
  // The shape lists the middle and the vertices of the triangles around it, nothing else.
  std::vector<char> nearMiddle(grid->positions.size(), 0);
  // Indices come in threes, one triangle each. If any corner is the middle vertex, all three
  // corners are marked.
  for (size_t i = 0; i < grid->indices.size(); i += 3)
    if (grid->indices[i] == middle || grid->indices[i + 1] == middle || grid->indices[i + 2] == middle)
      for (int k = 0; k < 3; ++k) nearMiddle[grid->indices[i + size_t(k)]] = 1;
  for (uint32_t v : grid->shapes[0].vertices) EXPECT_TRUE(nearMiddle[v]) << "vertex " << v;

  MeshRenderer& r = Make<MeshRenderer>(grid);
  r.SetBlendShapeWeight("Bump", 1);
  const std::shared_ptr<Mesh>& drawn = r.DrawnMesh();
  for (uint32_t v = 0; v < grid->positions.size(); ++v) {
    const glm::vec3 p = grid->positions[v];
    // True when exactly one of x and z is 0: the middle (both 0) and the corners (neither 0) are
    // skipped.
    const bool edgeMiddle = (std::abs(p.x) < 1e-5f) != (std::abs(p.z) < 1e-5f);
    if (!edgeMiddle) continue;
    // An edge midpoint on the bump's slope faces outward, away from the raised middle.
    EXPECT_LT(drawn->normals[v].y, 0.99f) << "vertex " << v;
    // For a midpoint at positive x and z 0 the product is p.x times the normal's x, so the normal
    // has to lean toward positive x.
    EXPECT_GT(glm::dot(glm::vec2(drawn->normals[v].x, drawn->normals[v].z), glm::vec2(p.x, p.z)), 0) << v;
  }
}

// First checks the text ValidateShapes returns, then draws a mesh with a faulty shape to see that
// the sound part still works.
TEST_F(MorphTest, FaultyShapesAreNamed) {
  struct Case {
    const char* name;
    MorphShape shape;
    // A piece of text the report must contain; empty means the shape has to pass with no report.
    const char* fault;
  } const cases[] = {
      {"past the end", {"S", {0, 999}, {glm::vec3(1), glm::vec3(1)}, {}}, "names vertex 999"},
      {"short offsets", {"S", {0, 1}, {glm::vec3(1)}, {}}, "do not match"},
      {"NaN", {"S", {0}, {glm::vec3(std::nanf(""))}, {}}, "NaN"},
      {"sound", {"S", {0, 1}, {glm::vec3(1), glm::vec3(2)}, {glm::vec3(0), glm::vec3(0)}}, ""},
  };
  for (const Case& c : cases) {
    std::shared_ptr<Mesh> m = MakeBox({1, 1, 1});
    // Written straight into the mesh, since AddShape takes one offset per vertex and could not
    // express an index of 999.
    m->shapes = {c.shape};
    const std::string fault = m->ValidateShapes();
    if (std::string(c.fault).empty())
      EXPECT_TRUE(fault.empty()) << c.name << ": " << fault;
    else
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
  }
  // A faulty shape is applied as far as it is sound and does not write past the vertices.
  std::shared_ptr<Mesh> m = MakeBox({1, 1, 1});
  // Case 0 lists vertices 0 and 999: the first must move by its full offset and the second must be
  // skipped, with one log line for the fault.
  m->shapes = {cases[0].shape};
  MeshRenderer& r = Make<MeshRenderer>(m);
  LogLines log("faulty offsets");
  r.SetBlendShapeWeight("S", 1);
  EXPECT_EQ(r.DrawnMesh()->positions[0], m->positions[0] + glm::vec3(1));
  EXPECT_EQ(log.lines.size(), 1u);
}

// Two renderers share one mesh but carry different weights, so the packet must hold a separate
// copy for each of them.
TEST_F(MorphTest, TheFramePacketDrawsTheDeformedCopy) {
  RenderSystem render{world};
  SceneObject& cam = world.CreateObject("Camera");
  cam.AddComponent<Camera>();
  const std::shared_ptr<Mesh> mesh = ShapedSphere();
  SceneObject& face = world.CreateObject("Face");
  face.transform().localPosition = {0, 0, 5};
  SkinnedMeshRenderer& skinned = face.AddComponent<SkinnedMeshRenderer>([&](SkinnedMeshRenderer& r) { r.mesh = mesh; });
  SceneObject& plain = world.CreateObject("Plain");
  plain.transform().localPosition = {1, 0, 6};
  MeshRenderer& flat = plain.AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.mesh = mesh; });

  render.BuildPacket(world);
  ASSERT_EQ(render.Packet().skinned.size(), 1u);
  EXPECT_EQ(render.Packet().skinned[0].mesh, mesh);

  skinned.SetBlendShapeWeight("Open", 1);
  flat.SetBlendShapeWeight("Wide", 1);
  render.BuildPacket(world);
  const FramePacket& f = render.Packet();
  ASSERT_EQ(f.skinned.size(), 1u);
  // Pointer equality works because DrawnMesh returns the same copy again while neither the weights
  // nor the mesh change.
  EXPECT_EQ(f.skinned[0].mesh, skinned.DrawnMesh());
  EXPECT_EQ(f.skinned[0].mesh->positions[4], mesh->positions[4] + glm::vec3(0, -0.3f, 0.1f));
  bool flatDrawn = false;
  // The batch is found by its mesh pointer. If no batch draws the plain renderer's copy, flatDrawn
  // stays false and the test fails, just as it does when vertex 4 lacks Wide's offset.
  for (const MeshBatch& b : f.opaque)
    if (b.mesh == flat.DrawnMesh()) flatDrawn = b.mesh->positions[4] == mesh->positions[4] + glm::vec3(0.4f, 0, 0);
  EXPECT_TRUE(flatDrawn);
}

}  // namespace
}  // namespace veloria
