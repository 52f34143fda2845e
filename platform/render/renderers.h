// What the 3D renderer draws: materials, mesh renderers and skinned mesh renderers, as components on scene
// objects. Headless, every one keeps its state (mesh, material, tint, bones) so tests and scripts read it the same
// way; in a window the renderer draws the live ones from the main camera in frame step 8.
//
// Rules: a renderer draws only while it is enabled and its object is active in the hierarchy. Objects that share
// a mesh and a material are drawn together in one instanced call. A skinned renderer's bones are scene objects
// (a rig of transforms); its mesh's bind poses say where each bone was when the mesh was weighted, so the
// skinning matrix of bone i is inverse(renderer's world matrix) * bone i's world matrix * bindPoses[i].
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/object.h"
#include "platform/render/live_list.h"
#include "platform/render/mesh.h"

namespace veloria {

class Texture;

/// How a surface is shaded: a base colour (times the vertex colours and the texture), emission and shininess.
class Material : public Asset {
 public:
  glm::vec4 color{1};
  /// Optional texture sampled with the mesh's texture coordinates (null: none).
  std::shared_ptr<Texture> texture;
  /// Light the surface gives off by itself (added after lighting; not lit, not shadowed).
  glm::vec3 emission{0};
  /// 0 matt to 1 glossy: the size and strength of the specular highlight.
  float smoothness = 0.1f;
  /// Drawn after the opaque objects, blended by alpha, casting no shadow.
  bool transparent = false;
  /// Both faces drawn (leaves, cloth, flat cards).
  bool doubleSided = false;
  /// Colour as it is, ignoring lights and fog's darkening (markers, sky bits).
  bool unlit = false;
};

/// A new material of a colour.
std::shared_ptr<Material> MakeMaterial(std::string name, const glm::vec4& color = glm::vec4(1));

/// Draws a mesh with a material at its object's transform.
class MeshRenderer : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
  /// Null draws with a plain white material.
  std::shared_ptr<Material> material;
  /// Multiplies the material's colour for this renderer only (a hit flash, a selection).
  glm::vec4 tint{1};
  bool castShadows = true;
  bool receiveShadows = true;
  /// Metres from the camera beyond which it is not drawn (small props: grass, flowers); 0 draws it at any distance.
  float drawDistance = 0;

  /// Every mesh renderer that exists (of every world, live or not).
  static const std::vector<MeshRenderer*>& All() { return LiveListEntry<MeshRenderer>::All(); }

 private:
  LiveListEntry<MeshRenderer> m_listEntry{this};
};

/// Draws a skinned mesh bent by a hierarchy of bone transforms (skinned on the GPU).
class SkinnedMeshRenderer : public Component {
 public:
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
  /// Multiplies the material's colour for this renderer only (creatures flash red when hit).
  glm::vec4 tint{1};
  bool castShadows = true;
  /// The bones, in the order of the mesh's bind poses and bone indices.
  std::vector<Ref<SceneObject>> bones;
  /// The top of the rig (culling bounds follow it); may be absent.
  Ref<SceneObject> rootBone;

  /// Writes one skinning matrix per bone (in this renderer's object space); a destroyed bone gives its bind
  /// pose's identity. Returns false when the mesh is missing or its bind poses do not match the bones.
  bool SkinningMatrices(std::vector<glm::mat4>& out) const;

  /// Every skinned mesh renderer that exists (of every world, live or not).
  static const std::vector<SkinnedMeshRenderer*>& All() { return LiveListEntry<SkinnedMeshRenderer>::All(); }

 private:
  LiveListEntry<SkinnedMeshRenderer> m_listEntry{this};
};

}  // namespace veloria
