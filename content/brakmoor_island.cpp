// The island of Brakmoor: its terrain from seeded noise (a squarish island with a noisy coast, sandy beaches, a reef
// edge where the shallows drop into deep water, rolling hills, two high rocky hills, a flat clearing where the
// survivor starts and a dry corner to the south-east), the sea, sun, moon and sky, and the props placed on it with
// a fixed seed: the forest, fruit trees and stones near the start and across the island, rocks, cacti in the dry
// corner, bushes, grass and flowers. Props keep apart through a coarse grid of the circles already placed.
#include "content/brakmoor_island.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/core/log.h"
#include "platform/media/noise.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "platform/render/terrain_renderer.h"
#include "survival/player/hazards.h"

namespace veloria {

namespace {

constexpr int kSeed = 1207;
constexpr float kCell = 2.0f;
constexpr int kSamples = 301;
constexpr float kHalf = (kSamples - 1) * kCell * 0.5f;  // the ground reaches 300 m from the middle each way
constexpr float kWaterLevel = 0;
constexpr float kCoast = 196;                        // metres from the middle to the coast, before its noise
const glm::vec2 kStart(-4, -92);                     // the start clearing, south of the middle
const glm::vec2 kDryCentre(118, -118);               // the dry corner, south-east
struct Hill {
  glm::vec2 centre;
  float radius, height;
};
const Hill kHills[] = {{{-62, 82}, 60, 42}, {{94, 64}, 42, 28}};

// Metres inland from the coast (negative out at sea): a rounded square with a wandering shore.
float Inland(float x, float z) {
  constexpr float p = 2.6f;
  const float d = std::pow(std::pow(std::abs(x), p) + std::pow(std::abs(z), p), 1 / p);
  const float warp = FractalNoise(x * 0.0065f, 0.3f, z * 0.0065f, 3, 2, 0.5f, kSeed) * 24 +
                     FractalNoise(x * 0.03f, 0.9f, z * 0.03f, 2, 2, 0.5f, kSeed + 7) * 3.5f;
  return kCoast + warp - d;
}

// How much of a hill rises at a distance from its top (1 at the top, fading out past its radius).
float HillShare(const Hill& hill, float x, float z) {
  const float d = glm::distance(glm::vec2(x, z), hill.centre) / hill.radius;
  return std::exp(-2.2f * d * d);
}

// The bare upper part of a hill, from its share of the hill.
float RockyShare(float hillShare) { return glm::smoothstep(0.3f, 0.75f, hillShare); }

// The highest share of any hill at a point.
float HillShareAt(float x, float z) {
  float share = 0;
  for (const Hill& hill : kHills) share = std::max(share, HillShare(hill, x, z));
  return share;
}

// How bare the rock is at a point (0 grass, 1 bare): on the hills' upper parts, in patches.
float BareRock(float x, float z) {
  const float rocky = RockyShare(HillShareAt(x, z));
  if (rocky <= 0) return 0;
  const float patch = FractalNoise(x * 0.06f, 5.1f, z * 0.06f, 2, 2, 0.5f, kSeed + 10);
  return glm::clamp((rocky - 0.45f + patch * 0.8f) * 2.5f, 0.f, 1.f);
}

// The ground before the start clearing is levelled.
float RawHeight(float x, float z) {
  const float s = Inland(x, z);
  if (s < 0) {
    // Shallows to a metre deep, then the reef edge drops steeply into deep water.
    return kWaterLevel - 1.0f * glm::smoothstep(0.f, 10.f, -s) - 7.0f * glm::smoothstep(10.f, 15.f, -s);
  }
  const float dry = BrakmoorDryness(x, z);
  const float beach = 1.9f * glm::smoothstep(0.f, 16.f, s);
  const float inland = glm::smoothstep(14.f, 70.f, s);
  const float rolling = (FractalNoise(x * 0.011f, 1.3f, z * 0.011f, 4, 2, 0.5f, kSeed + 1) * 0.5f + 0.5f) * 9;
  const float undulate = FractalNoise(x * 0.035f, 0.6f, z * 0.035f, 3, 2, 0.5f, kSeed + 2) * 1.2f;
  const float dunes = PerlinNoise(x * 0.05f, 2.2f, z * 0.03f, kSeed + 8) * 1.4f;
  float hills = 0;
  for (const Hill& hill : kHills) {
    const float share = HillShare(hill, x, z);
    const float crag = RidgeNoise(x * 0.04f + 5.3f, 0.5f, z * 0.04f, 4, 2, 0.5f);
    hills += share * hill.height + RockyShare(share) * std::pow(crag, 1.5f) * 24;
  }
  return kWaterLevel + beach + inland * (rolling * (1 - 0.7f * dry) + undulate * (1 - dry) + dunes * dry + hills);
}

// How much the start clearing levels the ground (1 inside it, 0 well outside).
float ClearingShare(float x, float z) {
  return 1 - glm::smoothstep(16.f, 34.f, glm::distance(glm::vec2(x, z), kStart));
}

float GroundHeight(float x, float z) {
  const float w = ClearingShare(x, z);
  const float h = RawHeight(x, z);
  return w > 0 ? glm::mix(h, RawHeight(kStart.x, kStart.y), w) : h;
}

std::shared_ptr<HeightField> IslandField() {
  auto field = std::make_shared<HeightField>();
  field->columns = field->rows = kSamples;
  field->cellSize = kCell;
  field->origin = {-kHalf, 0, -kHalf};
  field->heights.reserve(size_t(kSamples) * kSamples);
  for (int r = 0; r < kSamples; ++r)
    for (int c = 0; c < kSamples; ++c) {
      const float x = float(c) * kCell - kHalf, z = float(r) * kCell - kHalf;
      float h = GroundHeight(x, z);
      // Deep water: a ragged bed too steep to walk, so the navigation mesh ends in the shallows.
      if (h < kWaterLevel - 2) h += ((c + r) & 1 ? 1.f : -1.f) * 1.5f * glm::smoothstep(-2.f, -4.f, h - kWaterLevel);
      field->heights.push_back(h);
    }
  return field;
}

// Above 0 the ground is wooded: patches of forest, thicker to the north, none in the dry corner or the clearing.
float ForestDensity(float x, float z) {
  float f = FractalNoise(x * 0.014f, 2.7f, z * 0.014f, 4, 2, 0.5f, kSeed + 3) + 0.16f + 0.15f * (z / 200);
  f -= BrakmoorDryness(x, z) * 1.2f;
  f -= (1 - glm::smoothstep(22.f, 48.f, glm::distance(glm::vec2(x, z), kStart))) * 0.9f;
  return f;
}

// Circles already taken across the ground, on a coarse grid, so props keep apart.
class Spacing {
 public:
  static constexpr float kGrid = 4;
  static constexpr int kSide = int(2 * kHalf / kGrid) + 1;

  bool Free(float x, float z, float radius) const {
    const int gx = Index(x), gz = Index(z);
    for (int j = std::max(gz - 2, 0); j <= std::min(gz + 2, kSide - 1); ++j)
      for (int i = std::max(gx - 2, 0); i <= std::min(gx + 2, kSide - 1); ++i)
        for (const glm::vec3& c : m_cells[size_t(j * kSide + i)])
          if (glm::distance(glm::vec2(x, z), glm::vec2(c.x, c.y)) < radius + c.z) return false;
    return true;
  }
  void Take(float x, float z, float radius) { m_cells[size_t(Index(z) * kSide + Index(x))].push_back({x, z, radius}); }

 private:
  static int Index(float v) { return std::clamp(int((v + kHalf) / kGrid), 0, kSide - 1); }
  std::vector<std::vector<glm::vec3>> m_cells = std::vector<std::vector<glm::vec3>>(size_t(kSide) * kSide);
};

// One kind of prop: its mesh, material and group.
struct Kind {
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
  SceneObject* group = nullptr;
  /// Small props are drawn only near the camera, and cast no shadows.
  float drawDistance = 0;
  bool castShadows = true;
};

SceneObject& Prop(World& world, const Kind& kind, const char* name, glm::vec3 position, float yaw, glm::vec3 scale,
                  glm::vec4 tint) {
  SceneObject& o = world.CreateObject(name, kind.group);
  o.transform().localPosition = position;
  o.transform().localRotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
  o.transform().localScale = scale;
  o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
    r.mesh = kind.mesh;
    r.material = kind.material;
    r.tint = tint;
    r.drawDistance = kind.drawDistance;
    r.castShadows = kind.castShadows;
  });
  return o;
}

void TrunkCollider(SceneObject& o, float radius) {
  o.AddComponent<CapsuleCollider>([&](CapsuleCollider& c) {
    c.radius = radius;
    c.height = brakmoor::kTrunkColliderHeight;
    c.center = {0, brakmoor::kTrunkColliderHeight * 0.5f - 0.3f, 0};
  });
}

// The trigger a survivor standing beside a fruit tree or a stone is inside; `reach` is in world metres. It sits on
// the node itself, beside its solid collider, so the node's own behaviours hear who enters without a body.
void GatherVolume(SceneObject& node, glm::vec3 localCentre, float worldRadius, float scale) {
  node.AddComponent<SphereCollider>([&](SphereCollider& s) {
    s.isTrigger = true;
    s.center = localCentre;
    s.radius = worldRadius / scale;
  });
}

glm::vec4 Shade(SeededRandom& random, float lo, float hi) {
  const float s = random.Range(lo, hi);
  return {s, s * random.Range(0.96f, 1.04f), s * random.Range(0.92f, 1.0f), 1};
}

// Tints the terrain's faces: the hills' upper parts toward bare rock in patches, the dry corner toward ochre sand
// and dry earth.
void ColourTerrain(Mesh& terrain, const TerrainPalette& palette) {
  const glm::vec3 ochre(0.80f, 0.60f, 0.37f), pale(0.89f, 0.79f, 0.58f);
  for (size_t i = 0; i + 2 < terrain.positions.size(); i += 3) {
    const glm::vec3 centre = (terrain.positions[i] + terrain.positions[i + 1] + terrain.positions[i + 2]) / 3.f;
    if (centre.y < kWaterLevel - 0.3f) continue;
    const float up = terrain.normals[i].y;
    if (const float bare = BareRock(centre.x, centre.z); bare > 0) {
      const glm::vec3 hillRock(0.60f, 0.58f, 0.55f);
      const float shade = 0.88f + 0.24f * (PerlinNoise(centre.x * 0.3f, 6.3f, centre.z * 0.3f, kSeed + 11) * 0.5f + 0.5f);
      for (size_t k = i; k < i + 3; ++k) {
        glm::vec4& colour = terrain.colors[k];
        colour = glm::vec4(glm::mix(glm::vec3(colour), hillRock * shade, bare), colour.a);
      }
    }
    const float dry = BrakmoorDryness(centre.x, centre.z);
    if (dry <= 0) continue;
    const float n = PerlinNoise(centre.x * 0.08f, 4.4f, centre.z * 0.08f, kSeed + 9) * 0.5f + 0.5f;
    glm::vec3 dryColour = glm::mix(pale, ochre, n);
    if (up < palette.rockSlope + 0.04f) dryColour = glm::mix(dryColour, glm::vec3(0.66f, 0.46f, 0.30f), 0.6f);
    for (size_t k = i; k < i + 3; ++k) {
      glm::vec4& colour = terrain.colors[k];
      const float bright = (colour.r + colour.g + colour.b) / 3.f;
      const glm::vec3 varied = dryColour * (0.9f + 0.25f * bright);
      colour = glm::vec4(glm::mix(glm::vec3(colour), varied, dry), colour.a);
    }
  }
  terrain.MarkChanged();
}

}  // namespace

float BrakmoorDryness(float x, float z) {
  const float d = glm::distance(glm::vec2(x, z), kDryCentre) +
                  FractalNoise(x * 0.014f, 4.1f, z * 0.014f, 3, 2, 0.5f, kSeed + 5) * 30;
  return 1 - glm::smoothstep(45.f, 80.f, d);
}

BrakmoorIsland BuildBrakmoorIsland(World& world) {
  BrakmoorIsland made;
  made.waterLevel = kWaterLevel;
  const std::shared_ptr<HeightField> ground = IslandField();
  made.ground = ground;

  // Terrain and sea.
  SceneObject& terrain = world.CreateObject("Terrain");
  terrain.AddComponent<TerrainCollider>([&](TerrainCollider& t) { t.heightField = ground; });
  TerrainRenderer& terrainRenderer = terrain.AddComponent<TerrainRenderer>([&](TerrainRenderer& t) {
    t.heightField = ground;
    t.seed = kSeed;
    t.waterLevel = kWaterLevel;
    t.palette.sand = {0.90f, 0.80f, 0.56f};
    t.palette.grass = {0.47f, 0.64f, 0.28f};
    t.palette.darkGrass = {0.30f, 0.49f, 0.21f};
    t.palette.rock = {0.56f, 0.51f, 0.46f};
    t.palette.sandHeight = 1.1f;
  });
  if (const std::shared_ptr<Mesh> mesh = terrainRenderer.GetMesh()) ColourTerrain(*mesh, terrainRenderer.palette);
  world.CreateObject("Sea").AddComponent<WaterRenderer>([&](WaterRenderer& w) {
    w.level = kWaterLevel;
    w.size = {4000, 4000};
    w.resolution = 300;
    w.shoreField = ground;
    w.shoreDepth = 1.6f;
  });

  // Sky, sun and moon: a warm afternoon until the scene turns the day.
  SceneObject& skyObject = world.CreateObject("Sky");
  SkyRenderer& sky = skyObject.AddComponent<SkyRenderer>([](SkyRenderer& s) { s.timeOfDay = 0.6f; });
  const glm::vec3 toSun = sky.SunDirectionAt(sky.timeOfDay);
  SceneObject& sunObject = world.CreateObject("Sun");
  sunObject.transform().localPosition = {0, 120, 0};
  sunObject.transform().LookAt(sunObject.transform().Position() - toSun);
  Light& sun = sunObject.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {1.0f, 0.93f, 0.82f};
    l.intensity = 1.3f;
    l.shadows = true;
  });
  SceneObject& moonObject = world.CreateObject("Moon");
  moonObject.transform().localPosition = {0, 120, 0};
  moonObject.transform().LookAt(moonObject.transform().Position() + toSun);
  Light& moon = moonObject.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {0.60f, 0.70f, 1.0f};
    l.intensity = 0.12f;
  });
  sky.sunLight = sun;
  sky.moonLight = moon;
  made.sky = sky;
  made.sun = sun;
  made.moon = moon;
  RenderSettings& settings = GetRenderSettings(world);
  settings.ambientIntensity = 1.0f;
  settings.ambientSkyColor = {0.62f, 0.67f, 0.78f};
  settings.ambientGroundColor = {0.47f, 0.39f, 0.27f};
  settings.fog = true;
  settings.fogMode = FogMode::ExponentialSquared;
  settings.fogDensity = 0.0013f;
  settings.fogColor = glm::mix(sky.Evaluate().horizonColor, glm::vec3(0.95f, 0.85f, 0.70f), 0.2f);
  settings.shadowDistance = 90;

  // The start, facing the forest edge and the high hill beyond it.
  made.playerStart = {kStart.x, ground->SampleHeight(kStart.x, kStart.y), kStart.y};
  const glm::vec2 toHill = kHills[0].centre - kStart;
  made.playerStartYaw = glm::degrees(std::atan2(toHill.x, toHill.y));

  // Shared meshes and materials.
  const auto foliage = MakeMaterial("brakmoor foliage");
  foliage->smoothness = 0.12f;
  const auto stoneMaterial = MakeMaterial("brakmoor stone");
  stoneMaterial->smoothness = 0.3f;
  const auto plants = MakeMaterial("brakmoor plants");
  plants->smoothness = 0.08f;
  Kind pine{brakmoor::PineMesh(), foliage, &world.CreateObject("Forest")};
  Kind round{brakmoor::RoundTreeMesh(), foliage, pine.group};
  Kind fruit{brakmoor::FruitTreeMesh(), foliage, &world.CreateObject("FruitTrees")};
  Kind stone{brakmoor::StoneMesh(), stoneMaterial, &world.CreateObject("Stones")};
  Kind rock{brakmoor::RockMesh(), stoneMaterial, &world.CreateObject("Rocks")};
  Kind cactus{brakmoor::CactusMesh(), plants, &world.CreateObject("Cacti")};
  SceneObject& meadow = world.CreateObject("Meadow");
  Kind grass{brakmoor::GrassMesh(), plants, &meadow, 85, false};
  Kind dryGrass{brakmoor::DryGrassMesh(), plants, &meadow, 85, false};
  Kind warmFlowers{brakmoor::FlowersMesh(true), plants, &meadow, 70, false};
  Kind coolFlowers{brakmoor::FlowersMesh(false), plants, &meadow, 70, false};
  Kind bush{brakmoor::BushMesh(), foliage, &meadow, 160, true};

  SeededRandom random(kSeed);
  Spacing spacing;
  const float landHalf = kCoast + 30;
  auto slopeUp = [&](float x, float z) { return ground->SampleNormal(x, z).y; };
  auto startDistance = [&](float x, float z) { return glm::distance(glm::vec2(x, z), kStart); };
  spacing.Take(kStart.x, kStart.y, 3);  // the survivor's own spot

  // Fruit trees: a ring of them around the start clearing, then more at forest edges and in meadows.
  auto placeFruitTree = [&](float x, float z) {
    const float scale = random.Range(0.9f, 1.15f);
    SceneObject& o = Prop(world, fruit, "FruitTree", {x, ground->SampleHeight(x, z), z},
                          random.Range(0, glm::two_pi<float>()), glm::vec3(scale), Shade(random, 0.92f, 1.08f));
    TrunkCollider(o, brakmoor::kFruitTrunkRadius);
    GatherVolume(o, {0, 1, 0}, brakmoor::kFruitTrunkRadius * scale + brakmoor::kGatherReach, scale);
    spacing.Take(x, z, 3.2f);
    made.fruitTrees.emplace_back(o);
  };
  for (int i = 0, attempts = 0; i < 8 && attempts < 200; ++attempts) {
    const float a = glm::two_pi<float>() * (float(i) + random.Range(-0.25f, 0.25f)) / 8;
    const float d = random.Range(22, 36);
    const float x = kStart.x + std::sin(a) * d, z = kStart.y + std::cos(a) * d;
    if (Inland(x, z) < 24 || slopeUp(x, z) < 0.9f || !spacing.Free(x, z, 3.5f)) continue;
    placeFruitTree(x, z);
    ++i;
  }
  for (int attempts = 0; made.fruitTrees.size() < 44 && attempts < 6000; ++attempts) {
    const float x = random.Range(-landHalf, landHalf), z = random.Range(-landHalf, landHalf);
    const float f = ForestDensity(x, z);
    if (Inland(x, z) < 30 || f < -0.25f || f > 0.1f || BrakmoorDryness(x, z) > 0.1f) continue;
    if (ground->SampleHeight(x, z) > 22 || slopeUp(x, z) < 0.88f || !spacing.Free(x, z, 5)) continue;
    placeFruitTree(x, z);
  }

  // Mineable stones: several near the start, the rest on the hills and in the open.
  auto placeStone = [&](float x, float z) {
    const float scale = random.Range(0.85f, 1.25f);
    SceneObject& o = Prop(world, stone, "Stone", {x, ground->SampleHeight(x, z), z},
                          random.Range(0, glm::two_pi<float>()), glm::vec3(scale), Shade(random, 0.9f, 1.08f));
    const glm::vec3 centre(0, brakmoor::kStoneRadius * 0.45f, 0);
    o.AddComponent<SphereCollider>([&](SphereCollider& s) {
      s.center = centre;
      s.radius = brakmoor::kStoneRadius * 0.95f;
    });
    GatherVolume(o, centre, brakmoor::kStoneRadius * 1.15f * scale + brakmoor::kGatherReach, scale);
    spacing.Take(x, z, 2.2f);
    made.stones.emplace_back(o);
  };
  for (int i = 0, attempts = 0; i < 7 && attempts < 300; ++attempts) {
    const float a = glm::two_pi<float>() * (float(i) + random.Range(-0.3f, 0.3f)) / 7 + 0.4f;
    const float d = random.Range(13, 30);
    const float x = kStart.x + std::sin(a) * d, z = kStart.y + std::cos(a) * d;
    if (Inland(x, z) < 20 || slopeUp(x, z) < 0.85f || !spacing.Free(x, z, 2.5f)) continue;
    placeStone(x, z);
    ++i;
  }
  for (int attempts = 0; made.stones.size() < 45 && attempts < 6000; ++attempts) {
    const float x = random.Range(-landHalf, landHalf), z = random.Range(-landHalf, landHalf);
    const float hill = HillShareAt(x, z);
    if (Inland(x, z) < 22 || slopeUp(x, z) < 0.72f || !spacing.Free(x, z, 4)) continue;
    if (hill < 0.25f && random.Next() > 0.25f) continue;  // most on the hills
    placeStone(x, z);
  }

  // Cacti in the dry corner.
  for (int attempts = 0; made.cacti.size() < 18 && attempts < 4000; ++attempts) {
    const float x = kDryCentre.x + random.Range(-70, 70), z = kDryCentre.y + random.Range(-70, 70);
    if (BrakmoorDryness(x, z) < 0.75f || Inland(x, z) < 12 || slopeUp(x, z) < 0.85f || !spacing.Free(x, z, 4))
      continue;
    const float scale = random.Range(0.75f, 1.3f);
    SceneObject& o = Prop(world, cactus, "Cactus", {x, ground->SampleHeight(x, z), z},
                          random.Range(0, glm::two_pi<float>()), glm::vec3(scale), Shade(random, 0.9f, 1.1f));
    // One solid box round the whole plant, the column and both arms (the long arm reaches 0.81 m to one side, the
    // short one 0.69 m to the other), from below the sand to the flower: brushing a cactus anywhere is one contact,
    // one sting a period.
    o.AddComponent<BoxCollider>([](BoxCollider& c) {
      c.center = {0.06f, 1.21f, 0};
      c.size = {1.5f, 3.02f, 0.6f};
    });
    // Its spines hurt her 5 points a second while she touches it.
    o.AddComponent<Cactus>([](Cactus& c) {
      c.damage = 5;
      c.damageRate = 1;
    });
    spacing.Take(x, z, 1.5f);
    made.cacti.emplace_back(o);
  }

  // The forest: a jittered grid kept where the density says wood, with lone trees in the meadows.
  constexpr float kTreeStep = 4.2f;
  for (float z = -landHalf; z < landHalf; z += kTreeStep)
    for (float x = -landHalf; x < landHalf; x += kTreeStep) {
      const float px = x + random.Range(0, kTreeStep), pz = z + random.Range(0, kTreeStep);
      const float pick = random.Next(), kindPick = random.Next(), yaw = random.Range(0, glm::two_pi<float>());
      const float scale = random.Range(0.75f, 1.35f);
      const float s = Inland(px, pz);
      if (s < 22 || startDistance(px, pz) < 24) continue;
      const float f = ForestDensity(px, pz);
      const bool wooded = f > 0 ? pick < 0.35f + 0.6f * glm::smoothstep(0.f, 0.2f, f) : pick < 0.015f;
      if (!wooded) continue;
      const float h = ground->SampleHeight(px, pz);
      if (h > 42 || BareRock(px, pz) > 0.4f || slopeUp(px, pz) < 0.8f || BrakmoorDryness(px, pz) > 0.3f || !spacing.Free(px, pz, 1.3f)) continue;
      const bool isPine = kindPick < glm::clamp(0.3f + (h - 6) * 0.04f + pz * 0.0015f, 0.1f, 0.9f);
      const Kind& kind = isPine ? pine : round;
      SceneObject& o = Prop(world, kind, isPine ? "Pine" : "RoundTree", {px, h, pz}, yaw, glm::vec3(scale),
                            Shade(random, 0.86f, 1.1f));
      TrunkCollider(o, isPine ? brakmoor::kPineTrunkRadius : brakmoor::kRoundTrunkRadius);
      spacing.Take(px, pz, 1.3f);
      made.trees.emplace_back(o);
    }

  // Rocks and boulders: many on the rocky hills and steep ground, a few in the meadows, forest and beaches.
  for (int attempts = 0; made.rocks.size() < 260 && attempts < 20000; ++attempts) {
    const float x = random.Range(-landHalf, landHalf), z = random.Range(-landHalf, landHalf);
    const float pick = random.Next();
    const float s = Inland(x, z);
    if (s < 3 || startDistance(x, z) < 14) continue;
    const float hill = HillShareAt(x, z);
    const float up = slopeUp(x, z);
    const bool rugged = up < 0.85f || hill > 0.3f;
    if (!(rugged ? pick < 0.5f : pick < 0.05f)) continue;
    const float size = rugged ? random.Range(0.8f, 2.8f) : random.Range(0.5f, 1.4f);
    if (ground->SampleHeight(x, z) < kWaterLevel + 0.5f || !spacing.Free(x, z, size)) continue;
    const glm::vec3 scale(size * random.Range(0.9f, 1.3f), size * random.Range(0.6f, 1.0f), size * random.Range(0.9f, 1.2f));
    SceneObject& o = Prop(world, rock, "Rock", {x, ground->SampleHeight(x, z), z}, random.Range(0, glm::two_pi<float>()),
                          scale, Shade(random, 0.85f, 1.1f));
    const Bounds b = rock.mesh->bounds;
    o.AddComponent<BoxCollider>([&](BoxCollider& c) {
      c.center = b.Center();
      c.size = b.Size() * 0.8f;
    });
    spacing.Take(x, z, size * 0.9f);
    made.rocks.emplace_back(o);
  }

  // Ground cover without colliders: bushes at the forest edges, grass and flowers in the open, dry grass in the
  // dry corner, and a bed of flowers in the start clearing.
  int bushes = 0, tufts = 0, flowers = 0;
  constexpr float kCoverStep = 2.4f;
  for (float z = -landHalf; z < landHalf; z += kCoverStep)
    for (float x = -landHalf; x < landHalf; x += kCoverStep) {
      const float px = x + random.Range(0, kCoverStep), pz = z + random.Range(0, kCoverStep);
      const float pick = random.Next(), yaw = random.Range(0, glm::two_pi<float>());
      const float scale = random.Range(0.8f, 1.35f);
      const float s = Inland(px, pz);
      if (s < 16) continue;
      const float up = slopeUp(px, pz);
      if (up < 0.84f || BareRock(px, pz) > 0.3f) continue;
      const float h = ground->SampleHeight(px, pz);
      const glm::vec3 at(px, h, pz);
      const float dry = BrakmoorDryness(px, pz), f = ForestDensity(px, pz);
      const float nearStart = 1 - glm::smoothstep(8.f, 30.f, startDistance(px, pz));
      const glm::vec4 tint = Shade(random, 0.88f, 1.1f);
      if (dry > 0.4f) {
        if (pick < 0.07f * dry && spacing.Free(px, pz, 0.4f)) {
          Prop(world, dryGrass, "DryGrass", at, yaw, glm::vec3(scale), tint);
          ++tufts;
        }
        continue;
      }
      if (f > -0.08f && f < 0.06f && pick < 0.12f && startDistance(px, pz) > 20 && spacing.Free(px, pz, 1.2f)) {
        Prop(world, bush, "Bush", at, yaw, glm::vec3(scale), tint);
        spacing.Take(px, pz, 0.8f);
        ++bushes;
      } else if (pick > 1 - (0.05f + 0.25f * nearStart) * (f < 0 ? 1.f : 0.3f) && startDistance(px, pz) > 3.5f) {
        Prop(world, random.Next() < 0.55f ? warmFlowers : coolFlowers, "Flowers", at, yaw, glm::vec3(scale), glm::vec4(1));
        ++flowers;
      } else if (pick < (f < 0 ? 0.42f : 0.2f) && h > 1.8f) {
        Prop(world, grass, "Grass", at, yaw, glm::vec3(scale), tint);
        ++tufts;
      }
    }

  // The navigation mesh over the land, baked when the build ends.
  made.navigation = world.CreateObject("Navigation").AddComponent<NavMeshSurface>([](NavMeshSurface& n) {
    n.agentRadius = 0.4f;
    n.cellSize = 0.5f;
    n.cellHeight = 0.1f;
    n.maxSlope = 40;
    n.tileSize = 40;
    n.layerMask = ~(1u << brakmoor::kItemsLayer);
  });

  Log::Info("Brakmoor: " + std::to_string(made.trees.size()) + " trees, " + std::to_string(made.fruitTrees.size()) +
                " fruit trees, " + std::to_string(made.stones.size()) + " stones, " +
                std::to_string(made.rocks.size()) + " rocks, " + std::to_string(made.cacti.size()) + " cacti, " +
                std::to_string(bushes) + " bushes, " + std::to_string(tufts) + " grass tufts, " +
                std::to_string(flowers) + " flower clumps",
            "content");
  return made;
}

}  // namespace veloria
