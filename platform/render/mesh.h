// Meshes: triangles with normals, vertex colours, texture coordinates and, for skinned meshes, up to four bone
// weights per vertex. Content builds them in C++ from primitives and the mesh builder; the renderer uploads a
// mesh once per version and draws it many times. A mesh is an asset shared by std::shared_ptr.
//
// Rules: indices are triangles (three per face, counter-clockwise seen from the front). Normals, colours and
// texture coordinates are either empty (the renderer uses up, white and zero) or one per position. A skinned mesh
// has one bone index and weight set per position and one bind pose per bone (the inverse of the bone's
// mesh-space matrix at bind time). Validate names the first fault; the renderer draws a faulty mesh plainly or
// not at all and logs that once.
//
// Morph shapes (blend shapes): a mesh may carry named shapes, each a sparse list of vertices with the offsets of
// their positions and normals at full weight. A renderer adds each shape's offsets times its weight to a copy of
// the mesh (see renderers.h); the mesh itself is never changed by weights.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/geometry.h"

namespace veloria {

/// One named morph shape: the vertices it moves, with their position and normal offsets at full weight.
struct MorphShape {
  std::string name;
  /// Vertex indices, each once.
  std::vector<uint32_t> vertices;
  /// Per listed vertex: the position offset at weight 1.
  std::vector<glm::vec3> positionDeltas;
  /// Per listed vertex: the normal offset at weight 1 (empty: normals stay).
  std::vector<glm::vec3> normalDeltas;
};

/// Triangles with per-vertex attributes.
class Mesh : public Asset {
 public:
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec4> colors;
  std::vector<glm::vec2> uvs;
  /// Skinned meshes: four bone indices and weights per vertex (weights sum to 1; unused ones are 0).
  std::vector<glm::ivec4> boneIndices;
  std::vector<glm::vec4> boneWeights;
  /// Skinned meshes: per bone, the inverse of its mesh-space matrix in the bind pose.
  std::vector<glm::mat4> bindPoses;
  std::vector<uint32_t> indices;
  /// Named morph shapes (none for most meshes).
  std::vector<MorphShape> shapes;

  /// Box around the positions (RecalculateBounds keeps it).
  Bounds bounds;
  /// Raised on every change the renderer must upload again (MarkChanged, MarkMoved).
  uint64_t version = 1;
  /// Raised on every change other than moved positions and normals (MarkChanged): while it stays, the renderer
  /// may refresh the vertices alone.
  uint64_t topology = 1;
  /// The first vertex and the number of vertices MarkMoved may have moved (a count of 0: any of them).
  size_t movedFirst = 0, movedCount = 0;

  /// Recomputes bounds from the positions.
  void RecalculateBounds();
  /// Smooth normals from the triangles (area-weighted).
  void RecalculateNormals();
  /// Records a change of the data: bounds again and a new version.
  void MarkChanged();
  /// Records that only positions and normals moved (bounds are kept): a new version, the same topology.
  void MarkMoved() { ++version; }
  /// The index of the shape of this name, or -1.
  int FindShape(std::string_view shapeName) const;
  /// Adds (or replaces) a shape from one position offset per vertex; vertices whose offset is zero are left out,
  /// and the normal offsets are found by recomputing the normals of the triangles the shape moves. False (and no
  /// shape) when the offsets do not match the vertices or none moves a vertex.
  bool AddShape(std::string shapeName, const std::vector<glm::vec3>& positionOffsets);
  /// The first fault of the shapes (a vertex past the end, a list of the wrong length, a NaN offset); empty when
  /// they are sound.
  std::string ValidateShapes() const;
  /// Whether the mesh carries bone weights.
  bool IsSkinned() const { return !boneWeights.empty(); }
  /// Number of triangles.
  size_t TriangleCount() const { return indices.size() / 3; }
  /// Empty when the mesh can be drawn; otherwise the first fault ("no vertices", "a NaN position at vertex 12",
  /// "bone weights of vertex 3 sum to 0.7", "index 99 is past the 24 vertices", ...).
  std::string Validate() const;
  /// The first fault of the triangles alone (positions, attribute counts, indices); empty when they can be drawn.
  std::string ValidateGeometry() const;
  /// The first fault of the bone weights alone; empty for a mesh without weights. A mesh whose geometry is sound
  /// but whose weights are not can still be drawn unskinned.
  std::string ValidateSkin() const;
};

/// Builds meshes face by face: every primitive is appended in the builder's current transform and colour.
class MeshBuilder {
 public:
  /// The transform applied to what is added next (identity at first).
  void SetTransform(const glm::mat4& m) { m_transform = m; }
  const glm::mat4& GetTransform() const { return m_transform; }
  /// The colour of what is added next (white at first).
  void SetColor(const glm::vec4& c) { m_color = c; }
  /// Bone weights given to what is added next (none at first): up to four bones and weights.
  void SetBones(const glm::ivec4& bones, const glm::vec4& weights) {
    m_bones = bones;
    m_weights = weights;
    m_skinned = true;
  }

  /// A vertex; returns its index.
  uint32_t Vertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv = glm::vec2(0));
  /// A triangle of three vertex indices.
  void Triangle(uint32_t a, uint32_t b, uint32_t c);
  /// A flat-shaded triangle with its own three vertices.
  void FlatTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);
  /// A flat quad a-b-c-d (counter-clockwise from the front).
  void FlatQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d);

  /// A box of the given size centred at the origin.
  void Box(const glm::vec3& size);
  /// A sphere: rings from pole to pole and segments around the Y axis.
  void Sphere(float radius, int segments = 16, int rings = 10);
  /// A capsule along Y of total height (ends included) and radius.
  void Capsule(float radius, float height, int segments = 12, int rings = 4);
  /// A closed cylinder along Y, centred at the origin.
  void Cylinder(float radius, float height, int segments = 12);
  /// A cone along Y from a base of the radius at -height/2 to the tip at +height/2.
  void Cone(float radius, float height, int segments = 12);
  /// A plane in XZ facing up, divided into cells.
  void Plane(const glm::vec2& size, int cellsX = 1, int cellsZ = 1);

  /// Everything added so far is appended from another builder's mesh.
  void Append(const Mesh& mesh);
  /// Number of vertices so far.
  size_t VertexCount() const { return m_mesh.positions.size(); }
  /// The finished mesh (bounds computed); the builder starts over.
  std::shared_ptr<Mesh> Build(std::string name);

 private:
  Mesh m_mesh;
  glm::mat4 m_transform{1};
  glm::vec4 m_color{1};
  glm::ivec4 m_bones{0};
  glm::vec4 m_weights{1, 0, 0, 0};
  bool m_skinned = false;
};

/// A copy of a mesh with every triangle given its own vertices and face normal: the faceted low-poly look.
/// Colours, texture coordinates and bone weights are kept per corner.
std::shared_ptr<Mesh> FlatShaded(const Mesh& mesh);

/// Writes `base` deformed by shape weights (one per shape of `base`, missing ones 0) into the positions and
/// normals of `out`, which must have the same vertices; only vertices some weighted shape lists are touched, so
/// `out` must hold the base positions elsewhere. Normals of moved vertices are renormalised.
void ApplyShapes(const Mesh& base, const std::vector<float>& weights, Mesh& out);

/// One-call primitives (a builder with a single shape, in one colour).
std::shared_ptr<Mesh> MakeBox(const glm::vec3& size, const glm::vec4& color = glm::vec4(1));
std::shared_ptr<Mesh> MakeSphere(float radius, const glm::vec4& color = glm::vec4(1), int segments = 16, int rings = 10);
std::shared_ptr<Mesh> MakeCapsule(float radius, float height, const glm::vec4& color = glm::vec4(1));
std::shared_ptr<Mesh> MakeCylinder(float radius, float height, const glm::vec4& color = glm::vec4(1), int segments = 12);
std::shared_ptr<Mesh> MakeCone(float radius, float height, const glm::vec4& color = glm::vec4(1), int segments = 12);
std::shared_ptr<Mesh> MakePlane(const glm::vec2& size, const glm::vec4& color = glm::vec4(1), int cellsX = 1,
                                int cellsZ = 1);

}  // namespace veloria
