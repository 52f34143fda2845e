// Materials, mesh renderers and skinned mesh renderers: their state and the skinning matrices.
#include "platform/render/renderers.h"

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
  type.Field("castShadows", &MeshRenderer::castShadows);
  type.Field("receiveShadows", &MeshRenderer::receiveShadows);
  type.Field("drawDistance", &MeshRenderer::drawDistance);
}

VELORIA_REGISTER(SkinnedMeshRenderer, Component) {
  type.Field("tint", &SkinnedMeshRenderer::tint);
  type.Field("castShadows", &SkinnedMeshRenderer::castShadows);
}

}  // namespace veloria
