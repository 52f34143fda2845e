// Terrain and water as components. A TerrainRenderer draws a HeightField (the same object a TerrainCollider
// collides with) as flat-shaded low-poly triangles coloured by height and slope; a WaterRenderer draws a large
// translucent plane at a level with gentle animated waves, fading out over the shallows of a height field.
//
// Rules:
// - The height field is in world space (its origin is where sample (0, 0) lies), like the collider's: the
//   terrain ignores its object's transform. The water plane is centred under its object, at `level`.
// - The meshes are built on first use and again only when the height field (the shared object itself) changes,
//   or after Rebuild. An invalid height field gives no mesh and is logged once.
// - Both draw while enabled on an active object.
#pragma once

#include <glm/glm.hpp>

#include <memory>

#include "platform/core/object.h"
#include "platform/physics/height_field.h"
#include "platform/render/live_list.h"

namespace veloria {

class Mesh;
class Material;

/// The colour bands of a terrain.
struct TerrainPalette {
  glm::vec3 sand{0.86f, 0.76f, 0.52f};
  glm::vec3 grass{0.45f, 0.62f, 0.27f};
  glm::vec3 darkGrass{0.28f, 0.45f, 0.20f};
  glm::vec3 rock{0.52f, 0.47f, 0.42f};
  glm::vec3 seabed{0.66f, 0.60f, 0.45f};
  /// Height above the water level up to which the shore is sand.
  float sandHeight = 1.2f;
  /// Faces steeper than this (the up component of their normal below it) are rock.
  float rockSlope = 0.72f;
  /// How much the brightness of neighbouring faces differs (0 none).
  float variation = 0.07f;
};

/// Builds the terrain mesh of a height field: flat-shaded triangles, vertex colours from the palette, `seed`
/// varying the bands and brightness; null for an invalid field.
std::shared_ptr<Mesh> BuildTerrainMesh(const HeightField& field, const TerrainPalette& palette, float waterLevel,
                                       int seed);

/// Draws a height field.
class TerrainRenderer : public Component {
 public:
  std::shared_ptr<const HeightField> heightField;
  TerrainPalette palette;
  /// The sea level the sand band follows.
  float waterLevel = 0;
  int seed = 1;
  /// Null draws with a matt white material (the vertex colours show as they are).
  std::shared_ptr<Material> material;
  bool castShadows = true;
  bool receiveShadows = true;

  /// The mesh for the current height field (built when it changed); null when the field is missing or invalid.
  std::shared_ptr<Mesh> GetMesh();
  /// Builds the mesh again at its next use (after the heights or the palette changed in place).
  void Rebuild() { m_builtFrom.reset(); }
  /// Every terrain renderer that exists (of every world, live or not).
  static const std::vector<TerrainRenderer*>& All() { return LiveListEntry<TerrainRenderer>::All(); }

 private:
  LiveListEntry<TerrainRenderer> m_listEntry{this};
  std::shared_ptr<Mesh> m_mesh;
  std::weak_ptr<const HeightField> m_builtFrom;
  const HeightField* m_builtAddress = nullptr;
  bool m_reportedInvalid = false;
};

/// Draws a sea.
class WaterRenderer : public Component {
 public:
  /// Height of the surface in world space.
  float level = 0;
  /// Width and depth of the plane (metres), centred under the object.
  glm::vec2 size{600, 600};
  /// Cells along each side of the plane's grid.
  int resolution = 120;
  glm::vec4 shallowColor{0.30f, 0.72f, 0.70f, 0.55f};
  glm::vec4 deepColor{0.07f, 0.30f, 0.42f, 0.88f};
  /// Height of the waves (metres) and how fast they move.
  float waveHeight = 0.12f;
  float waveSpeed = 1;
  /// 0 matt to 1 mirror-like highlights.
  float smoothness = 0.92f;
  /// The sea bed under the plane: where it is closer than `shoreDepth` below the surface, the water thins out.
  std::shared_ptr<const HeightField> shoreField;
  float shoreDepth = 2.5f;

  /// The plane (built when the shore field changed); each vertex colour's alpha is its depth as 0 shore to 1 deep.
  std::shared_ptr<Mesh> GetMesh();
  /// Builds the plane again at its next use.
  void Rebuild() { m_mesh.reset(); }
  /// Every water renderer that exists (of every world, live or not).
  static const std::vector<WaterRenderer*>& All() { return LiveListEntry<WaterRenderer>::All(); }

 private:
  LiveListEntry<WaterRenderer> m_listEntry{this};
  std::shared_ptr<Mesh> m_mesh;
  std::weak_ptr<const HeightField> m_builtFrom;
  const HeightField* m_builtAddress = nullptr;
  glm::vec3 m_builtCentre{0};
  glm::vec2 m_builtSize{0};
  int m_builtResolution = 0;
  float m_builtShoreDepth = 0;
};

}  // namespace veloria
