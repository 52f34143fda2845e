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

bool SkinnedMeshRenderer::SkinningMatrices(std::vector<glm::mat4>& out) const {
  out.clear();
  if (!mesh || mesh->bindPoses.size() != bones.size()) return false;
  const glm::mat4 toObject = Object().transform().WorldToLocal();
  out.resize(bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    const SceneObject* bone = bones[i].Get();
    out[i] = bone ? toObject * bone->transform().LocalToWorld() * mesh->bindPoses[i] : glm::mat4(1);
  }
  return true;
}

VELORIA_REGISTER(MeshRenderer, Component) {
  type.Field("tint", &MeshRenderer::tint);
  type.Field("castShadows", &MeshRenderer::castShadows);
  type.Field("receiveShadows", &MeshRenderer::receiveShadows);
}

VELORIA_REGISTER(SkinnedMeshRenderer, Component) {
  type.Field("tint", &SkinnedMeshRenderer::tint);
  type.Field("castShadows", &SkinnedMeshRenderer::castShadows);
}

}  // namespace veloria
