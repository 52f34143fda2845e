// The low-poly props of the island of Brakmoor, made from the mesh builder's primitives: pines, round trees, fruit
// trees with apples, mineable stones with ore facets, rocks, cacti, grass, flowers and bushes. Every mesh stands
// with its base at the origin and reaches a little below it, so a prop placed on a slope shows no gap under it.
// Colours are vertex colours; the props share plain materials.
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdint>

#include "content/brakmoor_island.h"
#include "platform/media/noise.h"
#include "platform/render/mesh.h"

namespace veloria::brakmoor {

namespace {

constexpr int kMeshSeed = 61;

// A small seeded generator of floats in [0, 1) for the meshes' details.
class MeshRandom {
 public:
  explicit MeshRandom(uint32_t seed) : m_state(seed * 2654435761u + 12345u) {}
  float Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return float(m_state >> 8) / 16777216.f;
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  uint32_t m_state;
};

glm::mat4 At(glm::vec3 position, glm::vec3 scale = glm::vec3(1)) {
  return glm::scale(glm::translate(glm::mat4(1), position), scale);
}

std::shared_ptr<Mesh> Faceted(const Mesh& smooth, const char* name) {
  auto mesh = FlatShaded(smooth);
  mesh->name = name;
  return mesh;
}

// Pushes the vertices of a smooth mesh in and out by noise around a centre so it is lumpy (shared positions move
// together, so the surface stays closed).
void Lumpy(Mesh& mesh, glm::vec3 centre, float amount, float frequency, int seed) {
  for (glm::vec3& p : mesh.positions) {
    const glm::vec3 d = p - centre;
    p = centre + d * (1 + amount * PerlinNoise(p.x * frequency, p.y * frequency, p.z * frequency, seed));
  }
}

// A trunk from below the ground up to `top`, narrowing slightly.
void Trunk(MeshBuilder& b, float radius, float top, glm::vec4 color) {
  constexpr float kBelow = 0.5f;
  b.SetColor(color);
  b.SetTransform(At({0, (top - kBelow) * 0.5f, 0}));
  b.Cylinder(radius, top + kBelow, 6);
}

}  // namespace

std::shared_ptr<Mesh> PineMesh() {
  MeshBuilder b;
  Trunk(b, kPineTrunkRadius, 2.2f, {0.42f, 0.29f, 0.19f, 1});
  const glm::vec4 greens[4] = {
      {0.17f, 0.38f, 0.22f, 1}, {0.20f, 0.43f, 0.24f, 1}, {0.23f, 0.48f, 0.26f, 1}, {0.27f, 0.53f, 0.28f, 1}};
  const float radii[4] = {2.0f, 1.62f, 1.24f, 0.82f};
  const float heights[4] = {2.5f, 2.2f, 1.9f, 1.6f};
  const float centres[4] = {2.5f, 3.6f, 4.6f, 5.5f};
  for (int i = 0; i < 4; ++i) {
    b.SetColor(greens[i]);
    b.SetTransform(glm::rotate(At({0, centres[i], 0}), float(i) * 0.45f, glm::vec3(0, 1, 0)));
    b.Cone(radii[i], heights[i], 7);
  }
  return Faceted(*b.Build("pine"), "brakmoor pine");
}

std::shared_ptr<Mesh> RoundTreeMesh() {
  MeshBuilder b;
  Trunk(b, kRoundTrunkRadius, 2.6f, {0.47f, 0.33f, 0.21f, 1});
  b.SetColor({0.40f, 0.47f, 0.22f, 1});
  b.SetTransform(glm::rotate(At({0.35f, 2.2f, 0}), -0.7f, glm::vec3(0, 0, 1)));
  b.Cylinder(0.1f, 1.2f, 5);
  auto trunk = b.Build("round tree trunk");
  MeshBuilder crown;
  crown.SetColor({0.38f, 0.58f, 0.23f, 1});
  crown.SetTransform(At({0, 3.6f, 0}, {1.0f, 0.85f, 1.0f}));
  crown.Sphere(1.75f, 8, 6);
  crown.SetColor({0.44f, 0.63f, 0.26f, 1});
  crown.SetTransform(At({0.95f, 4.1f, 0.35f}));
  crown.Sphere(1.0f, 7, 5);
  crown.SetColor({0.34f, 0.53f, 0.21f, 1});
  crown.SetTransform(At({-0.8f, 3.2f, -0.5f}));
  crown.Sphere(1.1f, 7, 5);
  auto leaves = crown.Build("round tree crown");
  Lumpy(*leaves, {0, 3.6f, 0}, 0.12f, 1.3f, kMeshSeed);
  MeshBuilder all;
  all.Append(*trunk);
  all.Append(*leaves);
  return Faceted(*all.Build("round tree"), "brakmoor round tree");
}

std::shared_ptr<Mesh> FruitTreeMesh() {
  MeshBuilder b;
  Trunk(b, kFruitTrunkRadius, 2.0f, {0.45f, 0.31f, 0.20f, 1});
  // Two boughs leaning out into the crown.
  b.SetColor({0.43f, 0.30f, 0.19f, 1});
  b.SetTransform(glm::rotate(At({0.45f, 2.2f, 0}), -0.75f, glm::vec3(0, 0, 1)));
  b.Cylinder(0.13f, 1.4f, 5);
  b.SetTransform(glm::rotate(At({-0.35f, 2.3f, 0.2f}), 0.7f, glm::vec3(0.3f, 0, 1)));
  b.Cylinder(0.12f, 1.3f, 5);
  auto wood = b.Build("fruit tree wood");

  // A broad crown of a few lobes, lumpy so it reads as foliage.
  struct Lobe {
    glm::vec3 centre, scale;
    float radius;
    glm::vec4 color;
  };
  const Lobe lobes[] = {
      {{0, 3.3f, 0}, {1.25f, 0.72f, 1.25f}, 2.1f, {0.31f, 0.55f, 0.22f, 1}},
      {{1.3f, 3.7f, 0.6f}, {1, 0.8f, 1}, 1.2f, {0.36f, 0.60f, 0.24f, 1}},
      {{-1.1f, 3.6f, -0.8f}, {1, 0.8f, 1}, 1.25f, {0.28f, 0.51f, 0.20f, 1}},
      {{0.2f, 4.3f, -0.3f}, {1, 0.8f, 1}, 1.1f, {0.38f, 0.62f, 0.25f, 1}},
  };
  MeshBuilder crown;
  for (const Lobe& l : lobes) {
    crown.SetColor(l.color);
    crown.SetTransform(At(l.centre, l.scale));
    crown.Sphere(l.radius, 8, 6);
  }
  auto leaves = crown.Build("fruit tree crown");
  Lumpy(*leaves, {0, 3.5f, 0}, 0.1f, 1.1f, kMeshSeed + 1);

  // Apples just proud of the main lobe's surface, around its sides and underneath where they show.
  MeshBuilder fruit;
  MeshRandom random(5);
  const Lobe& main = lobes[0];
  for (int i = 0; i < 22; ++i) {
    const float a = glm::two_pi<float>() * (float(i) + random.Range(-0.3f, 0.3f)) / 22;
    const float e = random.Range(-0.75f, 0.35f);  // below the equator mostly
    const glm::vec3 dir(std::cos(a) * std::cos(e), std::sin(e), std::sin(a) * std::cos(e));
    const glm::vec3 p = main.centre + dir * main.scale * (main.radius * 1.02f);
    fruit.SetColor(random.Next() < 0.8f ? glm::vec4(0.86f, 0.12f, 0.09f, 1) : glm::vec4(0.95f, 0.45f, 0.12f, 1));
    fruit.SetTransform(At(p));
    fruit.Sphere(0.19f, 6, 4);
  }
  MeshBuilder all;
  all.Append(*wood);
  all.Append(*leaves);
  all.Append(*fruit.Build("apples"));
  return Faceted(*all.Build("fruit tree"), "brakmoor fruit tree");
}

std::shared_ptr<Mesh> StoneMesh() {
  MeshBuilder b;
  b.SetColor({0.50f, 0.55f, 0.62f, 1});
  const glm::vec3 centre(0, kStoneRadius * 0.45f, 0);
  b.SetTransform(At(centre, {1.15f, 0.85f, 1.0f}));
  b.Sphere(kStoneRadius, 9, 6);
  auto rock = b.Build("stone body");
  Lumpy(*rock, centre, 0.22f, 1.9f, kMeshSeed + 2);

  // Ore facets: small gems set into the upper surface, golden and blue.
  MeshBuilder ore;
  MeshRandom random(11);
  int placed = 0;
  for (size_t i = 0; i < rock->positions.size() && placed < 12; i += 5) {
    const glm::vec3 p = rock->positions[(i * 13) % rock->positions.size()];
    if (p.y < centre.y * 0.9f) continue;
    const glm::vec3 n = glm::normalize(p - centre);
    ore.SetColor(placed % 3 == 2 ? glm::vec4(0.25f, 0.50f, 0.95f, 1) : glm::vec4(0.98f, 0.78f, 0.22f, 1));
    glm::mat4 m = At(p + n * 0.02f);
    m = glm::rotate(m, random.Range(0, 3.f), glm::normalize(glm::vec3(random.Range(-1, 1), 1, random.Range(-1, 1))));
    ore.SetTransform(m);
    ore.Sphere(random.Range(0.11f, 0.17f), 4, 2);
    ++placed;
  }
  MeshBuilder all;
  all.Append(*rock);
  all.Append(*ore.Build("ore"));
  return Faceted(*all.Build("stone"), "brakmoor stone");
}

std::shared_ptr<Mesh> RockMesh() {
  MeshBuilder b;
  b.SetColor({0.60f, 0.57f, 0.52f, 1});
  const glm::vec3 centre(0, 0.3f, 0);
  b.SetTransform(At(centre, {1.2f, 0.8f, 1.0f}));
  b.Sphere(0.8f, 8, 5);
  auto rock = b.Build("rock");
  Lumpy(*rock, centre, 0.3f, 2.0f, kMeshSeed + 3);
  return Faceted(*rock, "brakmoor rock");
}

std::shared_ptr<Mesh> CactusMesh() {
  MeshBuilder b;
  const glm::vec4 green(0.30f, 0.56f, 0.30f, 1), light(0.38f, 0.64f, 0.34f, 1);
  // The column, from below the sand to a rounded top.
  b.SetColor(green);
  b.SetTransform(At({0, 1.05f, 0}));
  b.Cylinder(0.3f, 2.7f, 8);
  b.SetColor(light);
  b.SetTransform(At({0, 2.4f, 0}, {1, 0.7f, 1}));
  b.Sphere(0.3f, 8, 4);
  // Two arms: out sideways, then up, each with a rounded tip.
  struct Arm {
    float side, height, reach, rise;
  };
  for (const Arm a : {Arm{1, 1.1f, 0.62f, 0.85f}, Arm{-1, 1.55f, 0.5f, 0.6f}}) {
    b.SetColor(green);
    b.SetTransform(glm::rotate(At({a.side * a.reach * 0.5f, a.height, 0}), glm::half_pi<float>(), glm::vec3(0, 0, 1)));
    b.Cylinder(0.17f, a.reach, 7);
    b.SetTransform(At({a.side * a.reach, a.height + a.rise * 0.5f - 0.05f, 0}));
    b.Cylinder(0.19f, a.rise + 0.1f, 7);
    b.SetColor(light);
    b.SetTransform(At({a.side * a.reach, a.height + a.rise, 0}, {1, 0.75f, 1}));
    b.Sphere(0.19f, 7, 4);
  }
  // A pink flower on top.
  b.SetColor({0.95f, 0.45f, 0.62f, 1});
  b.SetTransform(At({0.05f, 2.62f, 0.02f}));
  b.Sphere(0.1f, 5, 3);
  return Faceted(*b.Build("cactus"), "brakmoor cactus");
}

namespace {

// Blades leaning out from a tuft's middle, coloured between two colours.
std::shared_ptr<Mesh> Tuft(const char* name, glm::vec4 a, glm::vec4 c, int blades, float height, uint32_t seed) {
  MeshBuilder b;
  MeshRandom random(seed);
  for (int i = 0; i < blades; ++i) {
    const float angle = float(i) * glm::two_pi<float>() / float(blades) + random.Range(-0.3f, 0.3f);
    const float lean = random.Range(0.15f, 0.45f);
    const float h = height * random.Range(0.7f, 1.15f);
    b.SetColor(glm::mix(a, c, random.Next()));
    glm::mat4 m = glm::translate(glm::mat4(1), {std::cos(angle) * 0.14f, h * 0.5f - 0.05f, std::sin(angle) * 0.14f});
    m = glm::rotate(m, lean, glm::vec3(std::sin(angle), 0, -std::cos(angle)));
    b.SetTransform(m);
    b.Cone(0.07f, h, 3);
  }
  return Faceted(*b.Build(name), name);
}

}  // namespace

std::shared_ptr<Mesh> GrassMesh() {
  return Tuft("brakmoor grass", {0.40f, 0.62f, 0.24f, 1}, {0.60f, 0.74f, 0.30f, 1}, 6, 0.8f, 7);
}

std::shared_ptr<Mesh> DryGrassMesh() {
  return Tuft("brakmoor dry grass", {0.74f, 0.62f, 0.34f, 1}, {0.86f, 0.76f, 0.46f, 1}, 7, 0.65f, 9);
}

std::shared_ptr<Mesh> FlowersMesh(bool warm) {
  MeshBuilder b;
  MeshRandom random(warm ? 21 : 23);
  const glm::vec4 petals[2] = {warm ? glm::vec4(0.92f, 0.22f, 0.18f, 1) : glm::vec4(0.96f, 0.95f, 0.90f, 1),
                               warm ? glm::vec4(0.98f, 0.80f, 0.20f, 1) : glm::vec4(0.62f, 0.42f, 0.85f, 1)};
  for (int i = 0; i < 4; ++i) {
    const float angle = float(i) * 1.7f + random.Range(0, 0.5f);
    const float r = i == 0 ? 0 : random.Range(0.15f, 0.3f);
    const float h = random.Range(0.35f, 0.55f);
    const glm::vec3 base(std::cos(angle) * r, 0, std::sin(angle) * r);
    b.SetColor({0.30f, 0.52f, 0.22f, 1});
    b.SetTransform(At(base + glm::vec3(0, h * 0.5f - 0.05f, 0)));
    b.Cylinder(0.02f, h + 0.1f, 3);
    b.SetColor(petals[i % 2]);
    b.SetTransform(At(base + glm::vec3(0, h, 0), {1, 0.45f, 1}));
    b.Sphere(0.1f, 6, 3);
    b.SetColor({1.0f, 0.88f, 0.35f, 1});
    b.SetTransform(At(base + glm::vec3(0, h + 0.04f, 0)));
    b.Sphere(0.035f, 4, 2);
  }
  return Faceted(*b.Build("flowers"), warm ? "brakmoor flowers warm" : "brakmoor flowers cool");
}

std::shared_ptr<Mesh> BushMesh() {
  MeshBuilder b;
  b.SetColor({0.27f, 0.47f, 0.20f, 1});
  b.SetTransform(At({0, 0.45f, 0}, {1, 0.75f, 1}));
  b.Sphere(0.75f, 7, 5);
  b.SetColor({0.32f, 0.53f, 0.22f, 1});
  b.SetTransform(At({0.55f, 0.35f, 0.25f}, {1, 0.8f, 1}));
  b.Sphere(0.5f, 6, 4);
  b.SetColor({0.24f, 0.43f, 0.18f, 1});
  b.SetTransform(At({-0.45f, 0.3f, -0.3f}, {1, 0.8f, 1}));
  b.Sphere(0.48f, 6, 4);
  auto bush = b.Build("bush");
  Lumpy(*bush, {0, 0.4f, 0}, 0.12f, 2.5f, kMeshSeed + 4);
  return Faceted(*bush, "brakmoor bush");
}

}  // namespace veloria::brakmoor
