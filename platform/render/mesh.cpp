// Mesh data, its checks, and the mesh builder's primitives.
#include "platform/render/mesh.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace veloria {

// The box grows from the first position, so nothing but the positions can widen it: a mesh far
// from the origin gets a box that leaves the origin out. An empty mesh gets a default Bounds. The
// version is not raised here; MarkChanged does both.
void Mesh::RecalculateBounds() {
  if (positions.empty()) {
    bounds = Bounds{};
    return;
  }
  bounds = Bounds{positions[0], positions[0]};
  for (const glm::vec3& p : positions) bounds.Encapsulate(p);
}

// Each triangle adds its raw cross product to its three corners, and the sum is normalised only at
// the end. The product's length is twice the triangle's area, so large faces weigh more: legs of 2
// and 3 at a right angle add a vector of length 6. Corners that share a position but not an index
// are not merged, so such edges stay sharp. Call MarkChanged afterwards, since the version is not
// raised here.
void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), glm::vec3(0));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // A triangle that names a vertex past the end is skipped whole. The loop condition likewise
    // ignores one or two leftover indices at the end of the list.
    if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
    const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (glm::vec3& n : normals) {
    const float len = glm::length(n);
    // A vertex that no triangle uses, or whose triangles cancel out, has no direction to normalise
    // and gets straight up instead of a division by zero.
    n = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
  }
}

// Raising topology along with version tells the renderer that refreshing the vertices alone is not
// enough. Normals are left as they are, so recompute them first if the positions changed.
void Mesh::MarkChanged() {
  RecalculateBounds();
  ++version;
  ++topology;
}

// The match is exact, and the first one wins. The index is also the shape's place in the weight
// list that ApplyShapes takes.
int Mesh::FindShape(std::string_view shapeName) const {
  for (size_t i = 0; i < shapes.size(); ++i)
    if (shapes[i].name == shapeName) return int(i);
  return -1;
}

namespace {
// Area-weighted normals of the listed vertices from the triangles in `triangles` (indices into the index list).
void FanNormals(const std::vector<glm::vec3>& positions, const std::vector<uint32_t>& indices,
                const std::vector<size_t>& triangles, std::vector<glm::vec3>& out) {
  // Indices are used unchecked here, so the caller must list only triangles whose corners are all
  // in range, as AddShape does.
  for (size_t t : triangles) {
    const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    const glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    out[a] += n;
    out[b] += n;
    out[c] += n;
  }
}

// Returns zero, not up, for a vector too short to have a direction. AddShape then gets no turn
// from two degenerate normals, and ApplyShapes can recognise the case and fall back to the base
// normal.
glm::vec3 Unit(const glm::vec3& v) {
  const float len = glm::length(v);
  return len > 1e-12f ? v / len : glm::vec3(0);
}
}  // namespace

// Works out the normals of the touched triangles twice, at rest and with the full offsets applied,
// and stores the difference of the unit normals as the shape's normal offset. The mesh's own
// positions and normals stay unchanged, so its bounds need no update.
bool Mesh::AddShape(std::string shapeName, const std::vector<glm::vec3>& positionOffsets) {
  const size_t n = positions.size();
  if (positionOffsets.size() != n) return false;
  std::vector<char> moved(n, 0);
  bool any = false;
  for (size_t v = 0; v < n; ++v)
    if (positionOffsets[v] != glm::vec3(0)) moved[v] = 1, any = true;
  if (!any) return false;

  // The triangles that touch a moved vertex, and every vertex of those triangles (their normals turn too).
  std::vector<size_t> triangles;
  // Starting from the moved vertices keeps those that belong to no triangle in the shape. The loop
  // then adds the unmoved corners of touched triangles.
  std::vector<char> listed(moved);
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const uint32_t t[3] = {indices[i], indices[i + 1], indices[i + 2]};
    if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
    if (!moved[t[0]] && !moved[t[1]] && !moved[t[2]]) continue;
    triangles.push_back(i);
    for (uint32_t v : t) listed[v] = 1;
  }
  std::vector<glm::vec3> posed(positions);
  for (size_t v = 0; v < n; ++v) posed[v] += positionOffsets[v];
  std::vector<glm::vec3> before(n, glm::vec3(0)), after(n, glm::vec3(0));
  FanNormals(positions, indices, triangles, before);
  FanNormals(posed, indices, triangles, after);

  MorphShape shape;
  shape.name = std::move(shapeName);
  // Without one normal per vertex there is nothing for offsets to be added to, so the turns are
  // zero here and the list is emptied below; an empty list means that normals stay.
  const bool withNormals = normals.size() == n;
  for (size_t v = 0; v < n; ++v) {
    if (!listed[v]) continue;
    const glm::vec3 turn = withNormals ? Unit(after[v]) - Unit(before[v]) : glm::vec3(0);
    // An unmoved neighbour is kept only if its normal really turns, which keeps the shape sparse.
    // A moved vertex is kept even when its normal does not turn, as when a flat patch slides along
    // its own plane.
    if (!moved[v] && glm::length(turn) < 1e-6f) continue;
    shape.vertices.push_back(uint32_t(v));
    shape.positionDeltas.push_back(positionOffsets[v]);
    shape.normalDeltas.push_back(turn);
  }
  if (!withNormals) shape.normalDeltas.clear();
  // A shape of the same name is replaced in place, so its index and those of the other shapes
  // still fit existing weight lists.
  const int existing = FindShape(shape.name);
  if (existing >= 0)
    shapes[size_t(existing)] = std::move(shape);
  else
    shapes.push_back(std::move(shape));
  ++version;
  ++topology;
  return true;
}

// Offsets are added to what `out` already holds, so the listed vertices must hold base values on
// entry too; a second call without resetting them would add the shapes twice. Weights are not
// clamped: 0.5 on an offset of (0, 0.2, 0) moves a vertex by 0.1, and -1 moves it the opposite way
// by the full offset.
void ApplyShapes(const Mesh& base, const std::vector<float>& weights, Mesh& out) {
  const size_t n = std::min(base.positions.size(), out.positions.size());
  const bool normals = base.normals.size() >= n && out.normals.size() >= n;
  for (size_t s = 0; s < base.shapes.size() && s < weights.size(); ++s) {
    const float w = weights[s];
    if (w == 0) continue;
    const MorphShape& shape = base.shapes[s];
    const size_t count = std::min(shape.vertices.size(), shape.positionDeltas.size());
    // A shape whose normal list is empty or too short still moves positions but leaves the normals
    // alone.
    const bool turns = normals && shape.normalDeltas.size() >= count;
    for (size_t k = 0; k < count; ++k) {
      const uint32_t v = shape.vertices[k];
      if (v >= n) continue;
      out.positions[v] += w * shape.positionDeltas[k];
      if (turns) out.normals[v] += w * shape.normalDeltas[k];
    }
  }
  // Normalising waits until all shapes have been added, because doing it between shapes would
  // change how much the later ones count. A vertex listed by two shapes is normalised twice, which
  // does no harm.
  if (!normals) return;
  for (size_t s = 0; s < base.shapes.size() && s < weights.size(); ++s) {
    if (weights[s] == 0 || base.shapes[s].normalDeltas.empty()) continue;
    for (uint32_t v : base.shapes[s].vertices)
      if (v < n) {
        const glm::vec3 u = Unit(out.normals[v]);
        // Offsets that cancel the normal leave no direction, so the base normal is put back.
        out.normals[v] = u == glm::vec3(0) ? base.normals[v] : u;
      }
  }
}

namespace {
template <class V>
bool Finite(const V& v) {
  for (int i = 0; i < v.length(); ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}
}  // namespace

// The checks run from cheap counts to a scan of the indices, and the first fault ends them. Empty
// attribute lists pass; a list that is present must have one entry per position.
std::string Mesh::ValidateGeometry() const {
  const size_t n = positions.size();
  if (n == 0) return "no vertices";
  if (indices.empty()) return "no triangles";
  if (indices.size() % 3 != 0) return std::to_string(indices.size()) + " indices do not make whole triangles";
  for (size_t i = 0; i < n; ++i)
    if (!Finite(positions[i])) return "a NaN or infinite position at vertex " + std::to_string(i);
  if (!normals.empty() && normals.size() != n) return "normals do not match the vertices";
  if (!colors.empty() && colors.size() != n) return "colours do not match the vertices";
  if (!uvs.empty() && uvs.size() != n) return "texture coordinates do not match the vertices";
  for (uint32_t index : indices)
    if (index >= n) return "index " + std::to_string(index) + " is past the " + std::to_string(n) + " vertices";
  return {};
}

std::string Mesh::ValidateShapes() const {
  const size_t n = positions.size();
  for (const MorphShape& shape : shapes) {
    // The list lengths are compared before the loop, which then reads the delta lists at the same
    // k as the vertex list.
    if (shape.positionDeltas.size() != shape.vertices.size() ||
        (!shape.normalDeltas.empty() && shape.normalDeltas.size() != shape.vertices.size()))
      return "shape " + shape.name + " has offsets that do not match its vertices";
    for (size_t k = 0; k < shape.vertices.size(); ++k) {
      if (shape.vertices[k] >= n)
        return "shape " + shape.name + " names vertex " + std::to_string(shape.vertices[k]) + " past the " +
               std::to_string(n) + " vertices";
      if (!Finite(shape.positionDeltas[k]) || (!shape.normalDeltas.empty() && !Finite(shape.normalDeltas[k])))
        return "shape " + shape.name + " has a NaN or infinite offset at vertex " + std::to_string(shape.vertices[k]);
    }
  }
  return {};
}

// A mesh with neither weights nor bone indices passes as unskinned; having only one of the two is
// a fault.
std::string Mesh::ValidateSkin() const {
  const size_t n = positions.size();
  if (boneWeights.empty() && boneIndices.empty()) return {};
  if (boneWeights.size() != n || boneIndices.size() != n) return "bone weights do not match the vertices";
  for (size_t i = 0; i < n; ++i) {
    const glm::vec4& w = boneWeights[i];
    const float sum = w.x + w.y + w.z + w.w;
    // The finite test is needed besides the sum: a NaN weight makes the sum NaN, and a comparison
    // with NaN is false. The sum may be off by 0.001, so 0.9995 passes and 0.7 does not.
    if (!Finite(w) || std::abs(sum - 1) > 1e-3f)
      return "bone weights of vertex " + std::to_string(i) + " sum to " + std::to_string(sum);
    // Only slots with a non-zero weight need a real bone, so unused slots may hold any index. The
    // negative test comes before the cast to size_t, which would turn -1 into a huge number.
    for (int k = 0; k < 4; ++k)
      if (w[k] != 0 && (boneIndices[i][k] < 0 || size_t(boneIndices[i][k]) >= bindPoses.size()))
        return "vertex " + std::to_string(i) + " names bone " + std::to_string(boneIndices[i][k]) + " of " +
               std::to_string(bindPoses.size());
  }
  return {};
}

// Skin faults are looked for only once the geometry is sound. Shapes are not part of this check;
// ValidateShapes reports on them.
std::string Mesh::Validate() const {
  std::string fault = ValidateGeometry();
  return fault.empty() ? ValidateSkin() : fault;
}

uint32_t MeshBuilder::Vertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv) {
  const uint32_t index = uint32_t(m_mesh.positions.size());
  m_mesh.positions.push_back(glm::vec3(m_transform * glm::vec4(position, 1)));
  // Normals go through the inverse transpose so that they stay perpendicular under uneven scaling.
  // With a scale of (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0) and the surface direction
  // (1, -1, 0) becomes (2, -1, 0); their dot product is still 0.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m_transform)));
  const glm::vec3 n = normalMatrix * normal;
  const float len = glm::length(n);
  m_mesh.normals.push_back(len > 1e-12f ? n / len : glm::vec3(0, 1, 0));
  m_mesh.colors.push_back(m_color);
  m_mesh.uvs.push_back(uv);
  // The resizes below pad only the first time bones are used. After that both lists already have
  // `index` entries and the resizes change nothing.
  if (m_skinned) {
    // Vertices added before the first bones belong fully to bone 0.
    m_mesh.boneIndices.resize(index, glm::ivec4(0));
    m_mesh.boneWeights.resize(index, glm::vec4(1, 0, 0, 0));
    m_mesh.boneIndices.push_back(m_bones);
    m_mesh.boneWeights.push_back(m_weights);
  }
  return index;
}

// Indices count from the start of the builder's mesh, as Vertex returns them, and are not
// range-checked. Their order sets which side is the front.
void MeshBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c) {
  m_mesh.indices.push_back(a);
  m_mesh.indices.push_back(b);
  m_mesh.indices.push_back(c);
}

void MeshBuilder::FlatTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  const glm::vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  const glm::vec3 normal = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
  // C++ does not fix the order in which the three Vertex calls run, so the corners may be stored
  // in any order. The winding still holds, because each call returns the index of its own corner.
  Triangle(Vertex(a, normal), Vertex(b, normal), Vertex(c, normal));
}

// The normal comes from corners a, b and d alone, so c should lie in their plane. Two triangles
// share the diagonal from a to c.
void MeshBuilder::FlatQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d) {
  const glm::vec3 n = glm::cross(b - a, d - a);
  const float len = glm::length(n);
  const glm::vec3 normal = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
  const uint32_t i0 = Vertex(a, normal, {0, 0}), i1 = Vertex(b, normal, {1, 0}), i2 = Vertex(c, normal, {1, 1}),
                 i3 = Vertex(d, normal, {0, 1});
  Triangle(i0, i1, i2);
  Triangle(i0, i2, i3);
}

// Each face has four vertices of its own, which keeps the edges sharp: 24 vertices and 12
// triangles in all.
void MeshBuilder::Box(const glm::vec3& size) {
  const glm::vec3 h = size * 0.5f;
  const glm::vec3 p[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z},
                          {-h.x, -h.y, h.z},  {h.x, -h.y, h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
  FlatQuad(p[4], p[5], p[6], p[7]);  // +Z
  FlatQuad(p[1], p[0], p[3], p[2]);  // -Z
  FlatQuad(p[5], p[1], p[2], p[6]);  // +X
  FlatQuad(p[0], p[4], p[7], p[3]);  // -X
  FlatQuad(p[7], p[6], p[2], p[3]);  // +Y
  FlatQuad(p[0], p[1], p[5], p[4]);  // -Y
}

namespace {

// A surface of revolution around Y: a profile of (radius, height) points from bottom to top, smooth-shaded.
void Lathe(MeshBuilder& b, const std::vector<glm::vec2>& profile, const std::vector<glm::vec2>& profileNormals,
           int segments) {
  // Each row has one vertex more than there are segments: the last repeats the first position with
  // u = 1, so a texture does not run backwards across the seam. Twelve segments give 13 vertices a
  // row. The profile needs at least two rows, since v is divided by rows - 1.
  segments = std::max(segments, 3);
  const size_t rows = profile.size();
  std::vector<uint32_t> index;
  index.reserve(rows * size_t(segments + 1));
  for (size_t r = 0; r < rows; ++r)
    for (int s = 0; s <= segments; ++s) {
      const float a = glm::two_pi<float>() * float(s) / float(segments);
      const float ca = std::cos(a), sa = std::sin(a);
      const glm::vec3 p(profile[r].x * ca, profile[r].y, profile[r].x * sa);
      const glm::vec3 n(profileNormals[r].x * ca, profileNormals[r].y, profileNormals[r].x * sa);
      index.push_back(b.Vertex(p, n, {float(s) / float(segments), float(r) / float(rows - 1)}));
    }
  for (size_t r = 0; r + 1 < rows; ++r)
    for (int s = 0; s < segments; ++s) {
      const uint32_t i0 = index[r * size_t(segments + 1) + size_t(s)], i1 = i0 + 1;
      const uint32_t i2 = index[(r + 1) * size_t(segments + 1) + size_t(s)], i3 = i2 + 1;
      // With the profile running from bottom to top, this order makes the faces point outwards; a
      // profile given from top to bottom would turn them inwards.
      b.Triangle(i0, i2, i1);
      b.Triangle(i1, i2, i3);
    }
}

// A flat disc at height y facing up or down.
void Disc(MeshBuilder& b, float radius, float y, bool up, int segments) {
  segments = std::max(segments, 3);
  const glm::vec3 n(0, up ? 1.f : -1.f, 0);
  // The disc has its own centre and rim vertices instead of sharing the wall's, so the edge
  // between cap and wall stays sharp.
  const uint32_t centre = b.Vertex({0, y, 0}, n, {0.5f, 0.5f});
  std::vector<uint32_t> rim;
  for (int s = 0; s <= segments; ++s) {
    const float a = glm::two_pi<float>() * float(s) / float(segments);
    rim.push_back(b.Vertex({radius * std::cos(a), y, radius * std::sin(a)}, n,
                           {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
  }
  for (int s = 0; s < segments; ++s) {
    // The angle runs from +X towards +Z, which is clockwise seen from above, so the upward disc
    // takes its rim points in reverse.
    if (up)
      b.Triangle(centre, rim[size_t(s) + 1], rim[size_t(s)]);
    else
      b.Triangle(centre, rim[size_t(s)], rim[size_t(s) + 1]);
  }
}

}  // namespace

void MeshBuilder::Sphere(float radius, int segments, int rings) {
  // At least two rings are needed, because with one there would be only the two poles and no width
  // between them.
  rings = std::max(rings, 2);
  std::vector<glm::vec2> profile, normals;
  for (int r = 0; r <= rings; ++r) {
    // The angle climbs from -90 to 90 degrees, giving Lathe its bottom-to-top order. With 10
    // rings, r = 5 is the equator, with normal (1, 0).
    const float t = glm::pi<float>() * float(r) / float(rings) - glm::half_pi<float>();
    normals.push_back({std::cos(t), std::sin(t)});
    profile.push_back(normals.back() * radius);
  }
  Lathe(*this, profile, normals, segments);
}

void MeshBuilder::Capsule(float radius, float height, int segments, int rings) {
  rings = std::max(rings, 1);
  // Half the length of the straight part. A radius of 0.5 and a height of 2 give 0.5, so the
  // capsule runs from -1 to 1. A height below twice the radius gives 0, and the result is a sphere
  // taller than asked for.
  const float half = std::max(height * 0.5f - radius, 0.f);
  std::vector<glm::vec2> profile, normals;
  for (int r = 0; r <= rings; ++r) {  // bottom cap, pole to equator
    const float t = -glm::half_pi<float>() + glm::half_pi<float>() * float(r) / float(rings);
    normals.push_back({std::cos(t), std::sin(t)});
    profile.push_back(normals.back() * radius + glm::vec2(0, -half));
  }
  // The equator comes a second time here, raised to the top cap. Lathe joins the two equator rows,
  // and that band is the straight wall.
  for (int r = 0; r <= rings; ++r) {  // top cap, equator to pole
    const float t = glm::half_pi<float>() * float(r) / float(rings);
    normals.push_back({std::cos(t), std::sin(t)});
    profile.push_back(normals.back() * radius + glm::vec2(0, half));
  }
  Lathe(*this, profile, normals, segments);
}

void MeshBuilder::Cylinder(float radius, float height, int segments) {
  const float h = height * 0.5f;
  Lathe(*this, {{radius, -h}, {radius, h}}, {{1, 0}, {1, 0}}, segments);
  Disc(*this, radius, h, true, segments);
  Disc(*this, radius, -h, false, segments);
}

void MeshBuilder::Cone(float radius, float height, int segments) {
  const float h = height * 0.5f;
  // The side runs from base to tip along (-radius, height), and (height, radius) is perpendicular
  // to it. For radius 3 and height 4 the normal is (0.8, 0.6).
  const glm::vec2 n = glm::normalize(glm::vec2(height, radius));
  // The tip is a ring of zero radius so that each face keeps its own normal there.
  Lathe(*this, {{radius, -h}, {0, h}}, {n, n}, segments);
  Disc(*this, radius, -h, false, segments);
}

void MeshBuilder::Plane(const glm::vec2& size, int cellsX, int cellsZ) {
  cellsX = std::max(cellsX, 1);
  cellsZ = std::max(cellsZ, 1);
  // The builder may already hold vertices, so cell indices count from here.
  const uint32_t first = uint32_t(VertexCount());
  for (int z = 0; z <= cellsZ; ++z)
    for (int x = 0; x <= cellsX; ++x) {
      const glm::vec2 t(float(x) / float(cellsX), float(z) / float(cellsZ));
      Vertex({(t.x - 0.5f) * size.x, 0, (t.y - 0.5f) * size.y}, {0, 1, 0}, t);
    }
  const uint32_t row = uint32_t(cellsX + 1);
  for (int z = 0; z < cellsZ; ++z)
    for (int x = 0; x < cellsX; ++x) {
      // Neighbouring cells share their corners. With two cells each way a row has 3 vertices, and
      // the cell at x = 1, z = 1 uses first + 4, 5, 7 and 8.
      const uint32_t i0 = first + uint32_t(z) * row + uint32_t(x), i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
      Triangle(i0, i2, i1);
      Triangle(i1, i2, i3);
    }
}

// Vertices pass through Vertex, so they take the builder's transform and its current bones, if
// set. The builder's colour tints the mesh's own colours, and is restored after each vertex so
// that the tint does not build up.
void MeshBuilder::Append(const Mesh& mesh) {
  const uint32_t first = uint32_t(VertexCount());
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    const glm::vec4 saved = m_color;
    if (i < mesh.colors.size()) m_color = mesh.colors[i] * saved;
    Vertex(mesh.positions[i], i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0),
           i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0));
    m_color = saved;
  }
  for (uint32_t index : mesh.indices) m_mesh.indices.push_back(first + index);
}

// The data is moved out, so the builder gets a fresh Mesh before it is used again. Clearing
// m_skinned makes the next mesh unskinned until SetBones is called. The builder fills no bind
// poses; a skinned mesh needs them set before it passes Validate.
std::shared_ptr<Mesh> MeshBuilder::Build(std::string name) {
  auto mesh = std::make_shared<Mesh>(std::move(m_mesh));
  mesh->name = std::move(name);
  mesh->RecalculateBounds();
  m_mesh = Mesh{};
  m_transform = glm::mat4(1);
  m_color = glm::vec4(1);
  m_skinned = false;
  return mesh;
}

// Corners are copied out triangle by triangle, so a box of 24 vertices and 12 triangles becomes 36
// vertices. Leftover indices and triangles naming a missing vertex are dropped. Morph shapes are
// not copied, and the source's vertex numbers do not apply to the result.
std::shared_ptr<Mesh> FlatShaded(const Mesh& m) {
  auto out = std::make_shared<Mesh>();
  out->name = m.name;
  out->bindPoses = m.bindPoses;
  const size_t n = m.indices.size() - m.indices.size() % 3;
  out->positions.reserve(n);
  out->normals.reserve(n);
  out->indices.reserve(n);
  for (size_t i = 0; i < n; i += 3) {
    const uint32_t t[3] = {m.indices[i], m.indices[i + 1], m.indices[i + 2]};
    if (t[0] >= m.positions.size() || t[1] >= m.positions.size() || t[2] >= m.positions.size()) continue;
    const glm::vec3 a = m.positions[t[0]], b = m.positions[t[1]], c = m.positions[t[2]];
    const glm::vec3 cross = glm::cross(b - a, c - a);
    const float len = glm::length(cross);
    if (len < 1e-12f) continue;  // a degenerate sliver adds nothing
    for (uint32_t v : t) {
      out->indices.push_back(uint32_t(out->positions.size()));
      out->positions.push_back(m.positions[v]);
      out->normals.push_back(cross / len);
      // An attribute the source has is written for every corner, with a default where its list is
      // too short, so the new list matches the new positions.
      if (!m.colors.empty()) out->colors.push_back(v < m.colors.size() ? m.colors[v] : glm::vec4(1));
      if (!m.uvs.empty()) out->uvs.push_back(v < m.uvs.size() ? m.uvs[v] : glm::vec2(0));
      if (!m.boneWeights.empty()) {
        out->boneIndices.push_back(v < m.boneIndices.size() ? m.boneIndices[v] : glm::ivec4(0));
        out->boneWeights.push_back(v < m.boneWeights.size() ? m.boneWeights[v] : glm::vec4(1, 0, 0, 0));
      }
    }
  }
  out->RecalculateBounds();
  return out;
}

namespace {
// Each call uses a new builder with an identity transform, so the shape is centred at the origin.
// `add` runs before this returns, so the callers' lambdas may capture their arguments by
// reference.
template <class F>
std::shared_ptr<Mesh> One(const char* name, const glm::vec4& color, F&& add) {
  MeshBuilder b;
  b.SetColor(color);
  add(b);
  return b.Build(name);
}
}  // namespace

std::shared_ptr<Mesh> MakeBox(const glm::vec3& size, const glm::vec4& color) {
  return One("box", color, [&](MeshBuilder& b) { b.Box(size); });
}
std::shared_ptr<Mesh> MakeSphere(float radius, const glm::vec4& color, int segments, int rings) {
  return One("sphere", color, [&](MeshBuilder& b) { b.Sphere(radius, segments, rings); });
}
std::shared_ptr<Mesh> MakeCapsule(float radius, float height, const glm::vec4& color) {
  return One("capsule", color, [&](MeshBuilder& b) { b.Capsule(radius, height); });
}
std::shared_ptr<Mesh> MakeCylinder(float radius, float height, const glm::vec4& color, int segments) {
  return One("cylinder", color, [&](MeshBuilder& b) { b.Cylinder(radius, height, segments); });
}
std::shared_ptr<Mesh> MakeCone(float radius, float height, const glm::vec4& color, int segments) {
  return One("cone", color, [&](MeshBuilder& b) { b.Cone(radius, height, segments); });
}
std::shared_ptr<Mesh> MakePlane(const glm::vec2& size, const glm::vec4& color, int cellsX, int cellsZ) {
  return One("plane", color, [&](MeshBuilder& b) { b.Plane(size, cellsX, cellsZ); });
}

}  // namespace veloria
