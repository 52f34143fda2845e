// Meshes: the builder's primitives are closed and face outwards, and Validate names what would break a draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/mesh.h"

namespace veloria {
namespace {

// Every triangle of a primitive centred at the origin faces away from the centre, and its vertex normals agree.
void ExpectOutward(const Mesh& m) {
  // Comes first because the loop uses the indices without checking them. A failed ASSERT leaves
  // this helper but not the test that called it, so the other shapes are still examined.
  ASSERT_TRUE(m.Validate().empty()) << m.Validate();
  for (size_t i = 0; i < m.indices.size(); i += 3) {
    const glm::vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
    // The cross product follows the winding: it points outwards when the corners run
    // counter-clockwise seen from outside.
    const glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < 1e-7f) continue;  // a sliver at a pole
    const glm::vec3 centroid = (a + b + c) / 3.f;
    // Comparing with the centroid works because the shapes are convex and hold the origin; a
    // hollow or shifted shape would need another check.
    EXPECT_GT(glm::dot(n, centroid), 0) << m.name << " triangle " << i / 3;
    // Winding and stored normals are separate data, so a mesh could have one right and the other
    // reversed.
    EXPECT_GT(glm::dot(m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]], n), 0)
        << m.name << " triangle " << i / 3;
  }
}

TEST(MeshTest, PrimitivesFaceOutwardsAndFitTheirSize) {
  const std::shared_ptr<Mesh> shapes[] = {MakeBox({2, 4, 6}), MakeSphere(1.5f), MakeCapsule(0.5f, 3),
                                          MakeCylinder(1, 2), MakeCone(1, 2)};
  for (const auto& m : shapes) ExpectOutward(*m);
  // Sizes are full extents: a depth of 6 reaches 3 from the centre. The capsule's height of 3
  // includes its round ends, hence -1.5 below.
  EXPECT_NEAR(shapes[0]->bounds.max.z, 3, 1e-5);
  EXPECT_NEAR(shapes[1]->bounds.max.y, 1.5, 1e-5);
  EXPECT_NEAR(shapes[2]->bounds.min.y, -1.5, 1e-5);
  EXPECT_NEAR(shapes[4]->bounds.max.y, 1, 1e-5);
  const auto plane = MakePlane({4, 2}, glm::vec4(1), 4, 2);
  // 4 by 2 cells need 5 * 3 = 15 vertices and 4 * 2 * 2 = 16 triangles.
  EXPECT_EQ(plane->positions.size(), 15u);
  EXPECT_EQ(plane->TriangleCount(), 16u);
  for (size_t i = 0; i < plane->indices.size(); i += 3) {
    const glm::vec3 a = plane->positions[plane->indices[i]], b = plane->positions[plane->indices[i + 1]],
                    c = plane->positions[plane->indices[i + 2]];
    // A flat sheet has no inside to face away from, so the check is that it faces +Y.
    EXPECT_GT(glm::cross(b - a, c - a).y, 0);
  }
}

TEST(MeshTest, BuilderAppliesTransformColourAndBones) {
  MeshBuilder b;
  b.Box({1, 1, 1});
  // A uniform scale of 2. Builder state applies to shapes added after it is set, so the box keeps
  // its size, colour and bones.
  b.SetTransform(glm::mat4(glm::mat3(2.f)) * glm::mat4(1));
  b.SetColor({1, 0, 0, 1});
  b.SetBones({1, 0, 0, 0}, {1, 0, 0, 0});
  b.Sphere(1, 6, 3);
  auto m = b.Build("two");
  // The vertices name bones 0 and 1, so two bind poses are needed before Validate can accept the
  // mesh.
  m->bindPoses.assign(2, glm::mat4(1));
  EXPECT_TRUE(m->Validate().empty()) << m->Validate();
  // The box was added without bones, yet once some part has them the weights must cover the
  // vertices of both.
  EXPECT_EQ(m->boneWeights.size(), m->positions.size());
  EXPECT_EQ(m->boneIndices.front().x, 0);  // the box, added before any bones, belongs to bone 0
  EXPECT_EQ(m->boneIndices.back().x, 1);
  EXPECT_EQ(m->colors.back(), glm::vec4(1, 0, 0, 1));
  // The sphere's radius of 1 doubled; the unscaled box reaches just 0.5.
  EXPECT_NEAR(m->bounds.max.y, 2, 1e-5);
}

TEST(MeshTest, ValidateNamesTheFault) {
  // Pairs a piece of the expected message with the change that provokes it. The lambdas capture
  // nothing, so they convert to plain function pointers.
  struct Case {
    const char* fault;
    void (*spoil)(Mesh&);
  };
  const Case cases[] = {
      {"no vertices", [](Mesh& m) { m.positions.clear(); }},
      {"NaN", [](Mesh& m) { m.positions[3].y = std::numeric_limits<float>::quiet_NaN(); }},
      {"past the", [](Mesh& m) { m.indices[5] = 999; }},
      {"whole triangles", [](Mesh& m) { m.indices.pop_back(); }},
      {"sum to", [](Mesh& m) {
         m.boneIndices.assign(m.positions.size(), glm::ivec4(0));
         // 0.5 + 0.2 = 0.7, not 1. The bone index and bind pose are valid, so the sum is the one
         // thing to complain about.
         m.boneWeights.assign(m.positions.size(), glm::vec4(0.5f, 0.2f, 0, 0));
         m.bindPoses.assign(1, glm::mat4(1));
       }},
      {"names bone", [](Mesh& m) {
         // Bone 3 with a single bind pose; here the weights do add up to 1.
         m.boneIndices.assign(m.positions.size(), glm::ivec4(3, 0, 0, 0));
         m.boneWeights.assign(m.positions.size(), glm::vec4(1, 0, 0, 0));
         m.bindPoses.assign(1, glm::mat4(1));
       }},
  };
  for (const Case& c : cases) {
    // A new box for each case, so that one fault does not carry over into the next.
    Mesh m = *MakeBox({1, 1, 1});
    c.spoil(m);
    EXPECT_NE(m.Validate().find(c.fault), std::string::npos) << c.fault << ": " << m.Validate();
  }
}

TEST(MeshTest, TransformedBoundsHoldTheTurnedBox) {
  Bounds b{{-1, -1, -1}, {1, 1, 1}};
  const glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1), {5, 0, 0}), glm::radians(45.f), glm::vec3(0, 1, 0));
  const Bounds t = b.Transformed(m);
  // Turned by 45 degrees, the corner at (1, 1) points along X at a distance of sqrt(2), so the box
  // reaches 5 + 1.414. Moving the centre alone would give 6.
  EXPECT_NEAR(t.max.x, 5 + std::sqrt(2.f), 1e-4);
  // Turning about Y leaves the height as it was.
  EXPECT_NEAR(t.min.y, -1, 1e-5);
}

}  // namespace
}  // namespace veloria
