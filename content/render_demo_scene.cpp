// The demo island, and "RenderDemo": the island as the 3D renderer draws it. A terrain from seeded noise (one height field for the
// collider and the renderer), the sea around it, a few thousand low-poly trees, rocks and grass tufts placed by
// noise with a fixed seed, sixteen campfires with their point lights, a sun and a moon and the sky, from a
// camera above the south shore. The sky's time of day drives the lights; scripts set `Sky SkyRenderer timeOfDay`.
#include "content/demo_island.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdint>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/media/noise.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/lighting.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "platform/render/render_system.h"
#include "platform/render/terrain_renderer.h"

namespace veloria {

/// Turns the sun and the moon and sets the ambient light, the reflections and the haze for the sky's time of day.
class RenderDemoDayCycle : public Behaviour {
 public:
  // Without a sky Apply does nothing at all; without a sun or a moon only that light is skipped.
  Ref<SkyRenderer> sky;
  Ref<Light> sun;
  Ref<Light> moon;
  /// Real seconds for a whole day (0: the time of day stands still unless set).
  float daySeconds = 0;

  void OnStart() override { Apply(); }
  void OnFrame() override {
    // The wrap by fmod keeps a running time of day in 0..1: with daySeconds at 100, a frame of 0.5
    // s adds 0.005, and 0.998 becomes 0.003.
    if (SkyRenderer* s = sky.Get(); s && daySeconds > 0)
      s->timeOfDay = std::fmod(s->timeOfDay + float(GetWorld().clock().deltaTime) / daySeconds, 1.f);
    // Runs even when the clock stands still, so a time of day set from outside shows on the next
    // frame.
    Apply();
  }

  // Derives everything from the sun's direction, chiefly its height toSun.y, and keeps no state of
  // its own, so it can be called at any moment and any number of times.
  void Apply() {
    SkyRenderer* s = sky.Get();
    if (!s) return;
    const glm::vec3 toSun = s->SunDirectionAt(s->timeOfDay);
    // 0 at night and 1 in full day; with the sun exactly on the horizon it is already about 0.1,
    // so the ambient light starts to rise before sunrise.
    const float day = glm::smoothstep(-0.06f, 0.25f, toSun.y);
    if (Light* l = sun.Get()) {
      // The light looks away from the sun, along the path its rays travel.
      l->transform().LookAt(l->transform().Position() - toSun);
      l->intensity = 1.35f * glm::smoothstep(-0.03f, 0.12f, toSun.y);
      l->color = glm::mix(glm::vec3(1.0f, 0.60f, 0.36f), glm::vec3(1.0f, 0.95f, 0.86f), glm::smoothstep(0.05f, 0.4f, toSun.y));
    }
    if (Light* l = moon.Get()) {
      // The moon stands opposite the sun, so its rays travel toward the sun's side. Its intensity
      // uses the sun's curve with the height negated: at the horizon both are at about a tenth of
      // their peak, and the change-over has no dark gap.
      l->transform().LookAt(l->transform().Position() + toSun);
      l->intensity = 0.32f * glm::smoothstep(-0.03f, 0.12f, -toSun.y);
    }
    RenderSettings& settings = GetRenderSettings(GetWorld());
    // The night ends of these mixes stay well above zero, so the land remains readable when the
    // sun is down.
    settings.ambientIntensity = glm::mix(0.55f, 1.0f, day);
    settings.reflectionIntensity = glm::mix(0.45f, 1.0f, day);
    settings.ambientSkyColor = glm::mix(glm::vec3(0.22f, 0.28f, 0.46f), glm::vec3(0.60f, 0.68f, 0.80f), day);
    settings.ambientGroundColor = glm::mix(glm::vec3(0.10f, 0.10f, 0.14f), glm::vec3(0.42f, 0.36f, 0.27f), day);
    settings.fog = true;
    // Taking the haze colour from the sky's own horizon lets distant ground fade into the sky
    // without a visible edge at any hour.
    settings.fogColor = s->Evaluate().horizonColor;
  }
};

VELORIA_REGISTER(RenderDemoDayCycle, Behaviour) {
  type.Field("sky", &RenderDemoDayCycle::sky);
  type.Field("sun", &RenderDemoDayCycle::sun);
  type.Field("moon", &RenderDemoDayCycle::moon);
  type.Field("daySeconds", &RenderDemoDayCycle::daySeconds);
  type.Op("Apply", &RenderDemoDayCycle::Apply);
}

namespace {

// Feeds the coastline, the hills (+1), the forest density (+3), the rock's lumps (+5), the terrain
// renderer and the prop placement; changing it moves nearly everything. The ridge noise and the
// grass tuft do not depend on it.
constexpr int kSeed = 20;
constexpr int kSamples = 129;
constexpr float kCell = 1.6f;
// 129 samples make 128 cells of 1.6, so the field runs from -102.4 to 102.4 on both axes.
constexpr float kHalf = (kSamples - 1) * kCell * 0.5f;

// An island: a noisy coastline around a ridge of hills, sloping down to a sandy sea bed.
std::shared_ptr<HeightField> IslandField() {
  auto field = std::make_shared<HeightField>();
  field->columns = field->rows = kSamples;
  field->cellSize = kCell;
  field->origin = {-kHalf, 0, -kHalf};
  field->heights.reserve(size_t(kSamples) * kSamples);
  // Heights are appended row by row, with z fixed by the row and x by the column; swapping the
  // loops would transpose the island.
  for (int r = 0; r < kSamples; ++r)
    for (int c = 0; c < kSamples; ++c) {
      const float x = float(c) * kCell - kHalf, z = float(r) * kCell - kHalf;
      const float warp = FractalNoise(x * 0.012f, 0.2f, z * 0.012f, 3, 2, 0.5f, kSeed) * 28;
      // The 1.25 shortens the island along Z: before the warp the land factor reaches zero at 82
      // along X but at about 73 along Z. The warp then bends that outline by noise.
      const float d = std::sqrt(x * x + z * z * 1.25f) + warp;
      const float land = glm::clamp(1 - d / 82, -1.f, 1.f);
      const float hills = FractalNoise(x * 0.02f, 0.7f, z * 0.02f, 4, 2, 0.5f, kSeed + 1) * 0.5f + 0.5f;
      const float ridge = RidgeNoise(x * 0.013f + 3.1f, 0.4f, z * 0.013f, 4, 2, 0.5f);
      // Both branches give 0 at land = 0, so the ground has no step there, and the test keeps pow
      // away from a negative base, which would yield NaN. With land, hills and ridge all 0.5 the
      // sum is about 5.9 + 1.9, or 6.8 after the lowering below.
      float h = land > 0 ? std::pow(land, 0.6f) * (3.5f + hills * 11) + ridge * ridge * 30 * land * land : land * 8;
      h -= 1.0f;
      // The slope outside would go down to -9; the floor of -6 turns its outer part into a level
      // bed.
      field->heights.push_back(std::max(h, -6.f));
    }
  return field;
}

// Above 0 the ground is wooded; below it, open meadow.
float ForestDensity(float x, float z) { return FractalNoise(x * 0.025f, 2.3f, z * 0.025f, 3, 2, 0.5f, kSeed + 3); }

// Names the flat-shaded mesh itself, so the name does not depend on what FlatShaded carries over.
std::shared_ptr<Mesh> Faceted(MeshBuilder& b, const char* name) {
  auto smooth = b.Build(name);
  auto mesh = FlatShaded(*smooth);
  mesh->name = name;
  return mesh;
}

std::shared_ptr<Mesh> PineMesh() {
  MeshBuilder b;
  b.SetColor({0.45f, 0.31f, 0.20f, 1});
  b.SetTransform(glm::translate(glm::mat4(1), {0, 0.9f, 0}));
  b.Cylinder(0.2f, 1.8f, 6);
  const glm::vec4 greens[3] = {{0.20f, 0.43f, 0.24f, 1}, {0.23f, 0.48f, 0.26f, 1}, {0.27f, 0.53f, 0.28f, 1}};
  for (int i = 0; i < 3; ++i) {
    b.SetColor(greens[i]);
    // The tiers rise by 1.25 while the cones are 2.3, 2.0 and 1.7 tall, so each overlaps the one
    // below and no gap shows.
    b.SetTransform(glm::translate(glm::mat4(1), {0, 2.4f + float(i) * 1.25f, 0}));
    b.Cone(1.6f - float(i) * 0.4f, 2.3f - float(i) * 0.3f, 7);
  }
  return Faceted(b, "pine");
}

std::shared_ptr<Mesh> RoundTreeMesh() {
  MeshBuilder b;
  b.SetColor({0.47f, 0.33f, 0.21f, 1});
  b.SetTransform(glm::translate(glm::mat4(1), {0, 1.0f, 0}));
  b.Cylinder(0.22f, 2.0f, 6);
  b.SetColor({0.40f, 0.60f, 0.24f, 1});
  // The scale acts before the translation, so the crown is flattened about its own centre and
  // still sits at 2.9.
  b.SetTransform(glm::scale(glm::translate(glm::mat4(1), {0, 2.9f, 0}), {1.0f, 0.85f, 1.0f}));
  b.Sphere(1.5f, 7, 5);
  b.SetColor({0.46f, 0.65f, 0.27f, 1});
  b.SetTransform(glm::translate(glm::mat4(1), {0.7f, 3.4f, 0.3f}));
  b.Sphere(0.9f, 6, 4);
  return Faceted(b, "round tree");
}

std::shared_ptr<Mesh> RockMesh() {
  MeshBuilder b;
  b.SetColor({0.58f, 0.55f, 0.50f, 1});
  b.SetTransform(glm::scale(glm::mat4(1), {1.2f, 0.75f, 1.0f}));
  b.Sphere(0.8f, 7, 4);
  auto rock = b.Build("rock");
  // Pushes the vertices in and out by noise so the rock is lumpy; shared positions move together.
  for (glm::vec3& p : rock->positions) p *= 1 + 0.28f * PerlinNoise(p.x * 2.1f, p.y * 2.1f, p.z * 2.1f, kSeed + 5);
  // Flat shading has to come after the displacement, so that the facets fit the moved vertices;
  // that is why Faceted is not used here.
  auto mesh = FlatShaded(*rock);
  mesh->name = "rock";
  return mesh;
}

std::shared_ptr<Mesh> GrassMesh() {
  MeshBuilder b;
  // A generator of its own gives the same tuft on every build and takes no draws from the island's
  // placement sequence.
  SeededRandom random(7);
  for (int i = 0; i < 5; ++i) {
    const float angle = float(i) * 1.3f;
    const float lean = random.Range(0.15f, 0.4f);
    b.SetColor(glm::mix(glm::vec4(0.42f, 0.62f, 0.25f, 1), glm::vec4(0.58f, 0.72f, 0.30f, 1), random.Next()));
    glm::mat4 m = glm::translate(glm::mat4(1), {std::cos(angle) * 0.15f, 0.3f, std::sin(angle) * 0.15f});
    // This axis is horizontal and square to the blade's direction from the centre, so a positive
    // lean tips the blade outward.
    m = glm::rotate(m, lean, glm::vec3(std::sin(angle), 0, -std::cos(angle)));
    b.SetTransform(m);
    b.Cone(0.07f, 0.7f + random.Range(0, 0.3f), 3);
  }
  return Faceted(b, "grass tuft");
}

std::shared_ptr<Mesh> CampfireMesh() {
  MeshBuilder b;
  b.SetColor({0.50f, 0.48f, 0.45f, 1});
  for (int i = 0; i < 8; ++i) {
    const float a = glm::two_pi<float>() * float(i) / 8;
    b.SetTransform(glm::rotate(glm::translate(glm::mat4(1), {std::cos(a) * 0.75f, 0.12f, std::sin(a) * 0.75f}), a,
                               glm::vec3(0, 1, 0)));
    b.Box({0.32f, 0.24f, 0.28f});
  }
  b.SetColor({0.36f, 0.24f, 0.15f, 1});
  for (int i = 0; i < 3; ++i) {
    const float a = glm::two_pi<float>() * float(i) / 3;
    glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1), {0, 0.25f, 0}), a, glm::vec3(0, 1, 0));
    // The tilt is applied before the turn about Y, so the three logs lean in directions 120
    // degrees apart.
    b.SetTransform(glm::rotate(m, 1.2f, glm::vec3(1, 0, 0)));
    b.Cylinder(0.09f, 1.0f, 5);
  }
  return Faceted(b, "campfire");
}

// Kept apart from the campfire's mesh because it is drawn with an unlit, glowing material.
std::shared_ptr<Mesh> FlameMesh() {
  MeshBuilder b;
  b.SetColor({1.0f, 0.55f, 0.15f, 1});
  b.SetTransform(glm::translate(glm::mat4(1), {0, 0.55f, 0}));
  b.Cone(0.32f, 0.8f, 6);
  b.SetColor({1.0f, 0.85f, 0.35f, 1});
  b.SetTransform(glm::translate(glm::mat4(1), {0.05f, 0.5f, 0.03f}));
  b.Cone(0.18f, 0.55f, 5);
  return Faceted(b, "flame");
}

// The position is relative to the parent and the yaw is in radians. Variation between props goes
// into the tint, so many props can use one material.
SceneObject& Prop(World& world, SceneObject& parent, const std::string& name, const std::shared_ptr<Mesh>& mesh,
                  const std::shared_ptr<Material>& material, glm::vec3 position, float yaw, float scale,
                  glm::vec4 tint = glm::vec4(1)) {
  SceneObject& o = world.CreateObject(name, &parent);
  o.transform().localPosition = position;
  o.transform().localRotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
  o.transform().localScale = glm::vec3(scale);
  o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
    r.mesh = mesh;
    r.material = material;
    r.tint = tint;
  });
  return o;
}

}  // namespace

DemoIsland BuildDemoIsland(World& world, float daySeconds) {
  DemoIsland made;
  // The collider, the terrain renderer, the water's shore, the prop placement and the caller all
  // get this one field, so props stand on the ground that is drawn and collided with.
  const std::shared_ptr<HeightField> island = IslandField();

  SceneObject& cam = world.CreateObject("Main Camera");
  cam.transform().localPosition = {-34, 42, -132};
  cam.transform().LookAt({6, 4, 4});
  cam.AddComponent<Camera>([](Camera& c) {
    c.fieldOfView = 55;
    c.farClip = 900;
    c.nearClip = 0.3f;
  });

  SceneObject& terrain = world.CreateObject("Terrain");
  terrain.AddComponent<TerrainCollider>([&](TerrainCollider& t) { t.heightField = island; });
  terrain.AddComponent<TerrainRenderer>([&](TerrainRenderer& t) {
    t.heightField = island;
    t.seed = kSeed;
  });

  world.CreateObject("Sea").AddComponent<WaterRenderer>([&](WaterRenderer& w) {
    w.size = {900, 900};
    w.shoreField = island;
  });

  SceneObject& sunObject = world.CreateObject("Sun");
  // Direction, colour and intensity are left out here because Apply sets them each frame.
  Light& sun = sunObject.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.shadows = true;
  });
  SceneObject& moonObject = world.CreateObject("Moon");
  Light& moon = moonObject.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    // Set once here, since Apply changes only the moon's direction and intensity.
    l.color = {0.62f, 0.70f, 0.95f};
    l.shadows = true;
  });
  SceneObject& skyObject = world.CreateObject("Sky");
  SkyRenderer& sky = skyObject.AddComponent<SkyRenderer>([](SkyRenderer& s) { s.timeOfDay = 0.5f; });
  skyObject.AddComponent<RenderDemoDayCycle>([&](RenderDemoDayCycle& d) {
    d.sky = sky;
    d.sun = sun;
    d.moon = moon;
    d.daySeconds = daySeconds;
  });
  GetRenderSettings(world).shadowDistance = 140;
  // Apply switches the fog on and colours it but leaves its density alone.
  GetRenderSettings(world).fogDensity = 0.0022f;

  // Trees, rocks and grass on a jittered grid, kept where the ground suits them.
  const auto pine = PineMesh(), round = RoundTreeMesh(), rock = RockMesh(), grass = GrassMesh();
  const auto foliage = MakeMaterial("foliage");
  foliage->smoothness = 0.15f;
  const auto stone = MakeMaterial("stone");
  stone->smoothness = 0.25f;
  SceneObject& forest = world.CreateObject("Forest");
  SceneObject& rocks = world.CreateObject("Rocks");
  SceneObject& meadow = world.CreateObject("Meadow");
  // One sequence serves the props and then the campfires, so an added draw, or a changed threshold
  // that alters which branch runs, shifts everything placed afterwards.
  SeededRandom random(kSeed);
  int trees = 0, stones = 0, tufts = 0;
  constexpr float kStep = 1.6f;
  for (float z = -kHalf; z < kHalf; z += kStep)
    for (float x = -kHalf; x < kHalf; x += kStep) {
      // Each candidate stays inside its own grid cell, which breaks up the rows without letting
      // props bunch up freely.
      const float px = x + random.Range(0, kStep), pz = z + random.Range(0, kStep);
      const float h = island->SampleHeight(px, pz);
      // The normal's upward part is 1 on level ground; 0.8 is a slope of about 37 degrees and 0.85
      // about 32.
      const float up = island->SampleNormal(px, pz).y;
      // This single draw decides between tree, rock, grass and nothing, so the ranges tested below
      // depend on each other and on the order of the branches.
      const float pick = random.Next();
      const float yaw = random.Range(0, glm::two_pi<float>());
      const float forestDensity = ForestDensity(px, pz);
      const float shade = random.Range(0.88f, 1.1f);
      const glm::vec4 tint(shade, shade * random.Range(0.95f, 1.05f), shade * 0.95f, 1);
      const bool inForest = forestDensity > -0.08f ? pick < 0.8f : pick < 0.025f;  // woods and lone trees
      if (h > 2.0f && h < 19 && up > 0.8f && inForest) {
        // In the woods picks run up to 0.8, so about 62% of the trees are pines on high or dense
        // ground and 15% elsewhere. Lone trees have a pick below 0.025 and are therefore always
        // pines.
        const bool isPine = h > 8 || forestDensity > 0.25f ? pick < 0.5f : pick < 0.12f;
        // Sunk a little so that the base does not hang in the air on the downhill side.
        Prop(world, forest, "Tree" + std::to_string(++trees), isPine ? pine : round, foliage, {px, h - 0.1f, pz}, yaw,
             random.Range(0.75f, 1.35f), tint);
      } else if (h > 0.3f && (up < 0.85f || pick > 0.965f) && pick > 0.55f) {
        // Steep ground takes picks above 0.55, gentle ground only those above 0.965: a pick of 0.7
        // gives a rock where up is 0.7, but not on the flat.
        Prop(world, rocks, "Rock" + std::to_string(++stones), rock, stone, {px, h - 0.15f, pz}, yaw,
             random.Range(0.5f, 1.9f), glm::vec4(glm::vec3(random.Range(0.85f, 1.1f)), 1));
      } else if (h > 1.6f && up > 0.85f && pick > 0.45f) {
        // Takes what the trees and rocks leave: on gentle ground at height 5, picks from 0.8 to
        // 0.965 in the woods and from 0.45 to 0.965 in the open.
        Prop(world, meadow, "Grass" + std::to_string(++tufts), grass, foliage, {px, h - 0.05f, pz}, yaw,
             random.Range(0.8f, 1.4f), tint);
      }
    }
  Log::Info("RenderDemo: " + std::to_string(trees) + " trees, " + std::to_string(stones) + " rocks, " +
            std::to_string(tufts) + " grass tufts", "content");

  // Sixteen campfires along the southern slopes, each with its own warm light.
  const auto firepit = CampfireMesh(), flame = FlameMesh();
  const auto wood = MakeMaterial("campfire");
  const auto fire = MakeMaterial("flame");
  fire->unlit = true;
  fire->emission = {0.9f, 0.45f, 0.12f};
  SceneObject& camps = world.CreateObject("Campfires");
  int placed = 0;
  // The cap on attempts ends the loop even if too few spots qualify, so there may be fewer than
  // sixteen fires.
  for (int attempt = 0; attempt < 400 && placed < 16; ++attempt) {
    const float px = random.Range(-70, 70), pz = random.Range(-75, 10);
    const float h = island->SampleHeight(px, pz);
    // Accepts only low, nearly level ground (under about 23 degrees). The density limit of -0.14
    // is stricter than the -0.08 where woods begin, which keeps fires a little away from the
    // forest's edge.
    if (h < 1.2f || h > 12 || island->SampleNormal(px, pz).y < 0.92f || ForestDensity(px, pz) > -0.14f) continue;
    // The counter goes up here, so the light below gets the same number as its campfire.
    SceneObject& camp = Prop(world, camps, "Campfire" + std::to_string(++placed), firepit, wood, {px, h, pz},
                             random.Range(0, 6.3f), 1);
    // The zero position is relative to the campfire, so the flame follows it.
    Prop(world, camp, "Flame", flame, fire, {0, 0, 0}, 0, 1);
    made.campfires.push_back(Ref<SceneObject>(camp));
    SceneObject& glow = world.CreateObject("CampfireLight" + std::to_string(placed), &camp);
    glow.transform().localPosition = {0, 1.2f, 0};
    glow.AddComponent<Light>([](Light& l) {
      l.type = LightType::Point;
      l.color = {1.0f, 0.62f, 0.30f};
      l.intensity = 2.1f;
      l.range = 10;
    });
  }
  made.ground = island;
  made.sky = sky;
  made.sun = sun;
  made.moon = moon;
  made.camera = Ref<SceneObject>(cam);
  return made;
}

// With 0 seconds per day the time stays at 0.5 until something sets it.
VELORIA_SCENE("RenderDemo") { BuildDemoIsland(world, 0); }

}  // namespace veloria
