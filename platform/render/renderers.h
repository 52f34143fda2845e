// What the 3D renderer draws: materials, mesh renderers and skinned mesh renderers, as components on scene
// objects. Headless, every one keeps its state (mesh, material, tint, bones) so tests and scripts read it the same
// way; in a window the renderer draws the live ones from the main camera in frame step 8.
//
// Rules: a renderer draws only while it is enabled and its object is active in the hierarchy. Objects that share
// a mesh and a material are drawn together in one instanced call. A skinned renderer's bones are scene objects
// (a rig of transforms); its mesh's bind poses say where each bone was when the mesh was weighted, so the
// skinning matrix of bone i is inverse(renderer's world matrix) * bone i's world matrix * bindPoses[i].
//
// Morph weights: a renderer keeps a weight per shape of its mesh, by name. Setting a name its mesh has no shape
// of is ignored and logged once per renderer and name. While every weight is 0 the mesh is drawn as it is and
// nothing is computed; otherwise DrawnMesh() is the renderer's own copy of the mesh with the weighted offsets
// added, computed again only when a weight or the mesh changes, in both backends (headless runs read the same
// deformed vertices). Skinning then bends the deformed copy.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <set>
#include <string>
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

/// A renderer's morph weights by shape name and the deformed copy of its mesh they make.
class ShapeWeights {
 public:
  /// Sets the weight of the mesh's shape of this name; false (logged once per name, naming `owner`) when the
  /// mesh has no such shape or the weight is not a finite number.
  bool Set(const std::shared_ptr<Mesh>& mesh, const std::string& shapeName, float weight, const std::string& owner);
  /// The weight of a shape by name (0 when never set or unknown).
  float Get(const std::string& shapeName) const;
  /// The mesh to draw: `mesh` itself while every weight is 0, otherwise the deformed copy, refreshed when a
  /// weight or the mesh changed since the last call.
  const std::shared_ptr<Mesh>& Drawn(const std::shared_ptr<Mesh>& mesh);
  /// The weights set, by shape name.
  const std::vector<std::pair<std::string, float>>& All() const { return m_weights; }
  /// Times the deformed copy was computed (a weight or the mesh changed).
  uint64_t Refreshes() const { return m_refreshes; }

 private:
  void Bind(const std::shared_ptr<Mesh>& mesh);

  std::vector<std::pair<std::string, float>> m_weights;
  std::vector<float> m_byShape;          ///< per shape of the bound mesh
  std::set<std::string> m_reported;      ///< unknown names already logged
  std::shared_ptr<Mesh> m_copy;          ///< the deformed copy
  const Mesh* m_bound = nullptr;         ///< identity of the mesh the copy was made from
  std::weak_ptr<Mesh> m_boundOwner;
  uint64_t m_boundVersion = 0;
  std::vector<uint32_t> m_touched;       ///< vertices of the copy that differ from the mesh
  std::vector<uint64_t> m_stamp;         ///< per vertex: the refresh that last listed it
  bool m_dirty = true;                   ///< the copy does not match the weights
  bool m_resolved = false;               ///< m_byShape holds the weights
  uint64_t m_refreshes = 0;
};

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

  /// Sets a morph weight by the mesh's shape name (see the rules above); false when the mesh has no such shape.
  bool SetBlendShapeWeight(const std::string& shapeName, float weight) {
    return m_shapes.Set(mesh, shapeName, weight, OwnerName());
  }
  /// A morph weight by shape name (0 when unset).
  float GetBlendShapeWeight(const std::string& shapeName) const { return m_shapes.Get(shapeName); }
  /// The mesh as drawn: the mesh, or its deformed copy while a weight is not 0.
  const std::shared_ptr<Mesh>& DrawnMesh() { return m_shapes.Drawn(mesh); }
  /// The morph weights and their deformed copy.
  const ShapeWeights& Shapes() const { return m_shapes; }

  /// Every mesh renderer that exists (of every world, live or not).
  static const std::vector<MeshRenderer*>& All() { return LiveListEntry<MeshRenderer>::All(); }

 private:
  std::string OwnerName() const;
  ShapeWeights m_shapes;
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

  /// Sets a morph weight by the mesh's shape name (see the rules above); false when the mesh has no such shape.
  bool SetBlendShapeWeight(const std::string& shapeName, float weight) {
    return m_shapes.Set(mesh, shapeName, weight, OwnerName());
  }
  /// A morph weight by shape name (0 when unset).
  float GetBlendShapeWeight(const std::string& shapeName) const { return m_shapes.Get(shapeName); }
  /// The mesh as drawn, before skinning: the mesh, or its deformed copy while a weight is not 0.
  const std::shared_ptr<Mesh>& DrawnMesh() { return m_shapes.Drawn(mesh); }
  /// The morph weights and their deformed copy.
  const ShapeWeights& Shapes() const { return m_shapes; }

  /// Every skinned mesh renderer that exists (of every world, live or not).
  static const std::vector<SkinnedMeshRenderer*>& All() { return LiveListEntry<SkinnedMeshRenderer>::All(); }

 private:
  std::string OwnerName() const;
  ShapeWeights m_shapes;
  LiveListEntry<SkinnedMeshRenderer> m_listEntry{this};
};

}  // namespace veloria
