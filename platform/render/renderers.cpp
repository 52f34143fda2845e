// Materials, mesh renderers and skinned mesh renderers: their state, the skinning matrices and the morph weights
// with the deformed copy of the mesh they make.
#include "platform/render/renderers.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"

namespace veloria {

std::shared_ptr<Material> MakeMaterial(std::string name, const glm::vec4& color) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->color = color;
  return m;
}

namespace {
// A transform's matrix relative to its parent.
glm::mat4 LocalMatrix(const Transform& t) {
  glm::mat4 m = glm::mat4_cast(t.localRotation);
  m[0] *= t.localScale.x;
  m[1] *= t.localScale.y;
  m[2] *= t.localScale.z;
  m[3] = glm::vec4(t.localPosition, 1);
  return m;
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Morph weights
// ---------------------------------------------------------------------------------------------------------------

bool ShapeWeights::Set(const std::shared_ptr<Mesh>& mesh, const std::string& shapeName, float weight,
                       const std::string& owner) {
  const int shape = mesh ? mesh->FindShape(shapeName) : -1;
  if (shape < 0 || !std::isfinite(weight)) {
    if (m_reported.insert(shapeName).second)
      Log::Warning(shape < 0 ? "no blend shape \"" + shapeName + "\" on " + owner + "'s mesh" +
                                   (mesh ? " \"" + mesh->name + "\"" : std::string(" (none)")) + ": ignored"
                             : "blend shape \"" + shapeName + "\" on " + owner + " given a weight that is not a number: ignored",
                   "render");
    return false;
  }
  for (auto& [name, value] : m_weights)
    if (name == shapeName) {
      if (value != weight) m_dirty = true, m_resolved = false;
      value = weight;
      return true;
    }
  m_weights.emplace_back(shapeName, weight);
  if (weight != 0) m_dirty = true, m_resolved = false;
  return true;
}

float ShapeWeights::Get(const std::string& shapeName) const {
  for (const auto& [name, value] : m_weights)
    if (name == shapeName) return value;
  return 0;
}

void ShapeWeights::Bind(const std::shared_ptr<Mesh>& mesh) {
  m_bound = mesh.get();
  m_boundOwner = mesh;
  m_boundVersion = mesh->version;
  m_copy = std::make_shared<Mesh>(*mesh);
  m_copy->shapes.clear();
  m_copy->name = mesh->name + " (morphed)";
  m_touched.clear();
  m_stamp.assign(mesh->positions.size(), 0);
  // Only the shapes' vertices ever move in the copy: the renderer need refresh no more than their span.
  size_t first = mesh->positions.size(), last = 0;
  for (const MorphShape& shape : mesh->shapes)
    for (uint32_t v : shape.vertices)
      if (v < mesh->positions.size()) first = std::min(first, size_t(v)), last = std::max(last, size_t(v) + 1);
  m_copy->movedFirst = first < last ? first : 0;
  m_copy->movedCount = first < last ? last - first : 0;
  m_dirty = true;
  if (const std::string fault = mesh->ValidateShapes(); !fault.empty())
    Log::Error("mesh \"" + mesh->name + "\": " + fault + " (the faulty offsets are skipped)", "render");
}

const std::shared_ptr<Mesh>& ShapeWeights::Drawn(const std::shared_ptr<Mesh>& mesh) {
  if (!mesh || mesh->shapes.empty()) return mesh;
  const bool same = m_bound == mesh.get() && m_boundVersion == mesh->version && !m_boundOwner.owner_before(mesh) &&
                    !mesh.owner_before(m_boundOwner);
  // Weights by the mesh's shape order; a weight whose shape the mesh lost stays kept but applies to nothing.
  if (!same || m_byShape.size() != mesh->shapes.size()) {
    m_byShape.assign(mesh->shapes.size(), 0);
    m_dirty = true;
    m_resolved = false;
  }
  bool any = false;
  if (m_dirty && !m_resolved) {
    std::fill(m_byShape.begin(), m_byShape.end(), 0.f);
    for (const auto& [name, value] : m_weights)
      if (const int s = mesh->FindShape(name); s >= 0) m_byShape[size_t(s)] = value;
    m_resolved = true;
  }
  for (float w : m_byShape) any = any || w != 0;
  if (!any) return mesh;  // zero weights cost nothing: the mesh itself is drawn
  if (!same || !m_copy) Bind(mesh);
  if (!m_dirty) return m_copy;

  // Back to the mesh's own vertices where the last weights moved them, then the weighted offsets.
  Mesh& copy = *m_copy;
  const bool normals = mesh->normals.size() == mesh->positions.size() && copy.normals.size() == copy.positions.size();
  for (uint32_t v : m_touched) {
    copy.positions[v] = mesh->positions[v];
    if (normals) copy.normals[v] = mesh->normals[v];
  }
  m_touched.clear();
  ++m_refreshes;
  const uint64_t stamp = m_refreshes;
  for (size_t s = 0; s < mesh->shapes.size(); ++s) {
    if (m_byShape[s] == 0) continue;
    for (uint32_t v : mesh->shapes[s].vertices)
      if (v < m_stamp.size() && m_stamp[v] != stamp) {
        m_stamp[v] = stamp;
        m_touched.push_back(v);
      }
  }
  ApplyShapes(*mesh, m_byShape, copy);
  copy.MarkMoved();
  m_dirty = false;
  return m_copy;
}

std::string MeshRenderer::OwnerName() const { return Object().name; }
std::string SkinnedMeshRenderer::OwnerName() const { return Object().name; }

bool SkinnedMeshRenderer::SkinningMatrices(std::vector<glm::mat4>& out) const {
  out.clear();
  if (!mesh || mesh->bindPoses.size() != bones.size()) return false;
  const SceneObject* self = &Object();
  const size_t n = bones.size();
  out.resize(n);
  // Each bone's matrix in this object's space, built on its parent's when the parent is an earlier bone (rigs list
  // parents first), so a frame walks every link of the rig once. Scratch space is kept between calls.
  thread_local std::vector<const SceneObject*> objects;
  thread_local std::vector<glm::mat4> inObject;
  objects.assign(n, nullptr);
  inObject.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const SceneObject* bone = bones[i].Get();
    objects[i] = bone;
    if (!bone) {
      out[i] = glm::mat4(1);
      continue;
    }
    glm::mat4 m = LocalMatrix(bone->transform());
    const SceneObject* p = bone->Parent();
    bool placed = false;
    while (p && p != self) {
      size_t j = i;
      while (j > 0 && objects[j - 1] != p) --j;
      if (j > 0) {
        m = inObject[j - 1] * m;
        placed = true;
        break;
      }
      m = LocalMatrix(p->transform()) * m;
      p = p->Parent();
    }
    if (!placed && !p) m = self->transform().WorldToLocal() * m;  // a bone outside this object's hierarchy
    inObject[i] = m;
    out[i] = m * mesh->bindPoses[i];
  }
  return true;
}

VELORIA_REGISTER(MeshRenderer, Component) {
  type.Field("tint", &MeshRenderer::tint);
  type.Op("SetBlendShapeWeight", &MeshRenderer::SetBlendShapeWeight);
  type.Op("GetBlendShapeWeight", &MeshRenderer::GetBlendShapeWeight);
  type.Field("castShadows", &MeshRenderer::castShadows);
  type.Field("receiveShadows", &MeshRenderer::receiveShadows);
  type.Field("drawDistance", &MeshRenderer::drawDistance);
}

VELORIA_REGISTER(SkinnedMeshRenderer, Component) {
  type.Field("tint", &SkinnedMeshRenderer::tint);
  type.Field("castShadows", &SkinnedMeshRenderer::castShadows);
  type.Op("SetBlendShapeWeight", &SkinnedMeshRenderer::SetBlendShapeWeight);
  type.Op("GetBlendShapeWeight", &SkinnedMeshRenderer::GetBlendShapeWeight);
}

}  // namespace veloria
