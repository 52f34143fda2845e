// Terrain meshes from height fields and the water plane.
#include "platform/render/terrain_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/media/noise.h"
#include "platform/render/mesh.h"

namespace veloria {

namespace {

// The colour of one face from its centre height above the water, the up component of its normal and noise.
glm::vec3 FaceColor(const TerrainPalette& p, float height, float up, float x, float z, int seed) {
  // Both noises are sampled at the face's world x and z, so a face gets the same shade at every
  // rebuild with the same seed. The broad one repeats over roughly 22 units (1 / 0.045) and shifts
  // the bands; the fine one uses seed + 1 so that it does not follow the first.
  const float n = FractalNoise(x * 0.045f, 0.37f, z * 0.045f, 3, 2, 0.5f, seed);  // broad patches
  const float fine = PerlinNoise(x * 0.6f, 1.7f, z * 0.6f, seed + 1);             // face to face
  glm::vec3 c;
  // The patches make the sand line wander: with sandHeight 1.2, n = 0.5 gives 1.41 and n = -0.5
  // gives 0.99.
  const float sandTop = p.sandHeight * (1 + 0.35f * n);
  // Sand reaches 0.3 below the water, so the seabed colour does not begin right at the shoreline.
  if (height < -0.3f) {
    c = p.seabed;
  } else if (height < sandTop) {
    c = p.sand;
  } else {
    // Lush low down, darker patches and higher ground.
    const float dark = glm::clamp(0.5f + n * 1.6f + (height - sandTop) * 0.03f, 0.f, 1.f);
    c = glm::mix(p.grass, p.darkGrass, dark);
    // A thin band where sand turns to grass.
    const float edge = glm::clamp((height - sandTop) / 0.5f, 0.f, 1.f);
    c = glm::mix(glm::mix(p.sand, p.grass, 0.5f), c, edge);
  }
  // Rock fades in over 0.06 of slope around rockSlope: with 0.72, an up of 0.75 gives 0, 0.72
  // gives half and 0.69 gives full rock.
  const float rockBlend = glm::clamp((p.rockSlope - up) / 0.06f + 0.5f, 0.f, 1.f);
  if (height > -0.3f) c = glm::mix(c, p.rock * (1 + 0.15f * n), rockBlend);
  return glm::clamp(c * (1 + p.variation * fine * 2.2f), glm::vec3(0), glm::vec3(1));
}

}  // namespace

std::shared_ptr<Mesh> BuildTerrainMesh(const HeightField& f, const TerrainPalette& palette, float waterLevel,
                                       int seed) {
  if (!f.IsValid()) return nullptr;
  auto mesh = std::make_shared<Mesh>();
  // Widened before multiplying, so a large field does not overflow int. Each cell needs two
  // triangles of three unshared vertices: 101 x 101 samples make 10,000 cells and 60,000 vertices.
  const size_t cells = size_t(f.columns - 1) * size_t(f.rows - 1);
  mesh->positions.reserve(cells * 6);
  mesh->normals.reserve(cells * 6);
  mesh->colors.reserve(cells * 6);
  mesh->uvs.reserve(cells * 6);
  mesh->indices.reserve(cells * 6);
  const glm::vec2 extent = f.Extent();
  auto point = [&](int c, int r) {
    return f.origin + glm::vec3(float(c) * f.cellSize, f.At(c, r), float(r) * f.cellSize);
  };
  // Corners are not shared between faces, because each face has its own normal and colour; sharing
  // them would smooth the flat shading.
  auto face = [&](const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    const glm::vec3 centre = (a + b + c) / 3.f;
    const glm::vec4 color(FaceColor(palette, centre.y - waterLevel, n.y, centre.x, centre.z, seed), 1);
    for (const glm::vec3* p : {&a, &b, &c}) {
      mesh->indices.push_back(uint32_t(mesh->positions.size()));
      mesh->positions.push_back(*p);
      mesh->normals.push_back(n);
      mesh->colors.push_back(color);
      mesh->uvs.push_back({(p->x - f.origin.x) / extent.x, (p->z - f.origin.z) / extent.y});
    }
  };
  for (int r = 0; r + 1 < f.rows; ++r)
    for (int c = 0; c + 1 < f.columns; ++c) {
      const glm::vec3 a = point(c, r), b = point(c + 1, r), d = point(c, r + 1), e = point(c + 1, r + 1);
      // The collider's split: the diagonal from (c, r) to (c + 1, r + 1), faces up in a left-handed world.
      face(a, e, b);
      face(a, d, e);
    }
  mesh->RecalculateBounds();
  return mesh;
}

std::shared_ptr<Mesh> TerrainRenderer::GetMesh() {
  const HeightField* field = heightField.get();
  // The address alone is not enough: a new field may be allocated where a freed one lay, and the
  // expired weak pointer tells them apart. Rebuild works through the same test by emptying
  // m_builtFrom.
  const bool current = m_mesh && field && field == m_builtAddress && !m_builtFrom.expired() &&
                       m_builtFrom.lock() == heightField;
  if (current) return m_mesh;
  // The old mesh goes before the field is checked, so a missing or invalid field cannot leave
  // stale terrain on screen.
  m_mesh.reset();
  m_builtFrom.reset();
  m_builtAddress = nullptr;
  if (!field) return nullptr;
  if (!field->IsValid()) {
    if (!m_reportedInvalid)
      Log::Error("terrain on " + Object().name + ": the height field is not valid (size, cell size or heights)",
                 "render");
    m_reportedInvalid = true;
    return nullptr;
  }
  m_mesh = BuildTerrainMesh(*field, palette, waterLevel, seed);
  m_mesh->name = Object().name + " terrain";
  m_builtFrom = heightField;
  m_builtAddress = field;
  // Cleared only by a successful build, so a field that turns invalid later is logged again.
  m_reportedInvalid = false;
  return m_mesh;
}

std::shared_ptr<Mesh> WaterRenderer::GetMesh() {
  const glm::vec3 p = transform().Position();
  const glm::vec3 centre(p.x, level, p.z);
  // The clamped count is also what the cache compares, so going from 2000 to 3000 cells builds
  // nothing.
  const int cells = std::clamp(resolution, 1, 1024);
  const bool sameShore = shoreField.get() == m_builtAddress &&
                         (!shoreField || (!m_builtFrom.expired() && m_builtFrom.lock() == shoreField));
  // The position counts because the shore depths are baked in at world places; moving the object
  // or the level builds the plane again.
  if (m_mesh && sameShore && centre == m_builtCentre && size == m_builtSize && cells == m_builtResolution &&
      shoreDepth == m_builtShoreDepth)
    return m_mesh;
  MeshBuilder b;
  b.Plane(glm::max(size, glm::vec2(0.01f)), cells, cells);
  m_mesh = b.Build(Object().name + " water");
  const bool shore = shoreField && shoreField->IsValid();
  for (size_t i = 0; i < m_mesh->positions.size(); ++i) {
    // Without a valid shore field the whole plane counts as deep.
    float depth = 1;
    if (shore) {
      const glm::vec3& v = m_mesh->positions[i];
      // Vertices are relative to the plane's centre, while the field is sampled in world space.
      const float bed = shoreField->SampleHeight(centre.x + v.x, centre.z + v.z);
      // With level 0 and shoreDepth 2.5, a bed at -1 gives 0.4; a bed above the surface gives 0.
      // The lower limit avoids dividing by zero.
      depth = glm::clamp((level - bed) / std::max(shoreDepth, 0.01f), 0.f, 1.f);
    }
    m_mesh->colors[i] = glm::vec4(1, 1, 1, depth);
  }
  m_builtFrom = shoreField;
  m_builtAddress = shoreField.get();
  m_builtCentre = centre;
  m_builtSize = size;
  m_builtResolution = cells;
  m_builtShoreDepth = shoreDepth;
  return m_mesh;
}

VELORIA_RECORD(TerrainPalette) {
  type.Field("sand", &TerrainPalette::sand);
  type.Field("grass", &TerrainPalette::grass);
  type.Field("darkGrass", &TerrainPalette::darkGrass);
  type.Field("rock", &TerrainPalette::rock);
  type.Field("seabed", &TerrainPalette::seabed);
  type.Field("sandHeight", &TerrainPalette::sandHeight);
  type.Field("rockSlope", &TerrainPalette::rockSlope);
  type.Field("variation", &TerrainPalette::variation);
}

// GetMesh does not compare palette, waterLevel or seed, so a change to them shows only after
// Rebuild.
VELORIA_REGISTER(TerrainRenderer, Component) {
  type.Field("palette", &TerrainRenderer::palette);
  type.Field("waterLevel", &TerrainRenderer::waterLevel);
  type.Field("seed", &TerrainRenderer::seed);
  type.Field("castShadows", &TerrainRenderer::castShadows);
  type.Field("receiveShadows", &TerrainRenderer::receiveShadows);
  type.Op("Rebuild", &TerrainRenderer::Rebuild);
}

VELORIA_REGISTER(WaterRenderer, Component) {
  type.Field("level", &WaterRenderer::level);
  type.Field("size", &WaterRenderer::size);
  type.Field("resolution", &WaterRenderer::resolution);
  type.Field("shallowColor", &WaterRenderer::shallowColor);
  type.Field("deepColor", &WaterRenderer::deepColor);
  type.Field("waveHeight", &WaterRenderer::waveHeight);
  type.Field("waveSpeed", &WaterRenderer::waveSpeed);
  type.Field("smoothness", &WaterRenderer::smoothness);
  type.Field("shoreDepth", &WaterRenderer::shoreDepth);
  type.Op("Rebuild", &WaterRenderer::Rebuild);
}

}  // namespace veloria
