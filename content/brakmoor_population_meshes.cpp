// The low-poly meshes of the things Brakmoor's population adds to the island, in the island's own style (faceted,
// vertex-coloured, made from the mesh builder's primitives with seeded noise): a gold vein (a weathered rock shot
// with gold), a pile of bleached driftwood for the beaches, a pile of dead wood for the forest edges and the cold
// ring of a ruined camp. Each stands with its base at the origin and reaches a little below it, so it shows no
// gap on a slope.
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

#include "content/brakmoor_population.h"
#include "platform/media/noise.h"
#include "platform/render/mesh.h"

namespace veloria::brakmoor {

namespace {

constexpr int kPopulationMeshSeed = 83;

glm::mat4 At(glm::vec3 position, glm::vec3 scale = glm::vec3(1)) {
  return glm::scale(glm::translate(glm::mat4(1), position), scale);
}

// A frame at the middle of a..b whose +Y runs along a..b.
glm::mat4 Between(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 axis = b - a;
  const float length = glm::length(axis);
  const glm::vec3 up = axis / length;
  const glm::vec3 from(0, 1, 0);
  const float c = glm::dot(from, up);
  glm::mat4 turn(1);
  if (c < -0.9999f) {
    turn = glm::rotate(glm::mat4(1), glm::pi<float>(), glm::vec3(1, 0, 0));
  } else if (c < 0.9999f) {
    turn = glm::rotate(glm::mat4(1), std::acos(c), glm::normalize(glm::cross(from, up)));
  }
  return glm::translate(glm::mat4(1), (a + b) * 0.5f) * turn;
}

// A log from a to b with its bark and paler cut ends.
void Log(MeshBuilder& b, glm::vec3 a, glm::vec3 c, float radius, glm::vec4 bark, glm::vec4 cut) {
  const glm::mat4 frame = Between(a, c);
  const float length = glm::distance(a, c);
  b.SetColor(bark);
  b.SetTransform(frame);
  b.Cylinder(radius, length, 7);
  b.SetColor(cut);
  for (float end : {-0.5f, 0.5f}) {
    b.SetTransform(glm::translate(frame, glm::vec3(0, end * length, 0)));
    b.Cylinder(radius * 0.82f, 0.02f, 7);
  }
}

// Pushes the vertices of a smooth mesh in and out by noise around a centre (shared positions move together).
void Lumpy(Mesh& mesh, glm::vec3 centre, float amount, float frequency, int seed) {
  for (glm::vec3& p : mesh.positions) {
    const glm::vec3 d = p - centre;
    p = centre + d * (1 + amount * PerlinNoise(p.x * frequency, p.y * frequency, p.z * frequency, seed));
  }
}

std::shared_ptr<Mesh> Faceted(const Mesh& smooth, const char* name) {
  auto mesh = FlatShaded(smooth);
  mesh->name = name;
  return mesh;
}

// A pile of logs: a few long ones crossed over each other, a short one and a branch stub.
std::shared_ptr<Mesh> LogPile(const char* name, glm::vec4 bark, glm::vec4 cut, float scale, uint32_t seed) {
  MeshBuilder b;
  SeededRandom random(seed);
  struct Piece {
    glm::vec3 a, c;
    float radius;
  };
  const Piece pieces[] = {
      {{-0.9f, 0.14f, -0.25f}, {0.95f, 0.16f, 0.2f}, 0.16f},   {{-0.8f, 0.13f, 0.35f}, {0.7f, 0.12f, 0.5f}, 0.13f},
      {{-0.5f, 0.36f, -0.45f}, {0.45f, 0.34f, 0.55f}, 0.12f},  {{0.15f, 0.1f, -0.6f}, {0.75f, 0.11f, -0.35f}, 0.1f},
      {{-0.25f, 0.42f, 0.1f}, {0.35f, 0.62f, -0.05f}, 0.055f},
  };
  for (const Piece& p : pieces) {
    const glm::vec4 shade(random.Range(0.88f, 1.08f));
    Log(b, p.a * scale, p.c * scale, p.radius * scale, bark * glm::vec4(glm::vec3(shade), 1),
        cut * glm::vec4(glm::vec3(shade), 1));
  }
  return Faceted(*b.Build(name), name);
}

}  // namespace

std::shared_ptr<Mesh> GoldVeinMesh() {
  MeshBuilder b;
  const glm::vec3 centre(0, 0.42f, 0);
  b.SetColor({0.55f, 0.49f, 0.42f, 1});
  b.SetTransform(At(centre, {1.25f, 0.8f, 1.0f}));
  b.Sphere(kGoldVeinRadius, 9, 6);
  b.SetColor({0.48f, 0.43f, 0.38f, 1});
  b.SetTransform(At({0.55f, 0.22f, 0.35f}, {1, 0.7f, 1}));
  b.Sphere(0.42f, 7, 4);
  auto rock = b.Build("gold vein rock");
  Lumpy(*rock, centre, 0.24f, 1.8f, kPopulationMeshSeed);

  // Gold in a band across the upper face, with a few white quartz chips.
  MeshBuilder ore;
  SeededRandom random(17);
  int placed = 0;
  for (size_t i = 0; i < rock->positions.size() && placed < 16; i += 3) {
    const glm::vec3 p = rock->positions[(i * 7) % rock->positions.size()];
    if (p.y < centre.y * 0.7f) continue;
    const glm::vec3 n = glm::normalize(p - centre);
    const bool quartz = placed % 4 == 3;
    ore.SetColor(quartz ? glm::vec4(0.93f, 0.92f, 0.86f, 1)
                        : glm::vec4(1.0f, 0.80f, 0.22f, 1) * glm::vec4(glm::vec3(random.Range(0.9f, 1.05f)), 1));
    glm::mat4 m = At(p + n * 0.02f);
    m = glm::rotate(m, random.Range(0, 3.f), glm::normalize(glm::vec3(random.Range(-1, 1), 1, random.Range(-1, 1))));
    ore.SetTransform(m);
    ore.Sphere(quartz ? random.Range(0.06f, 0.09f) : random.Range(0.08f, 0.15f), 4, 2);
    ++placed;
  }
  MeshBuilder all;
  all.Append(*rock);
  all.Append(*ore.Build("gold flecks"));
  return Faceted(*all.Build("gold vein"), "brakmoor gold vein");
}

std::shared_ptr<Mesh> DriftwoodMesh() {
  return LogPile("brakmoor driftwood", {0.74f, 0.70f, 0.63f, 1}, {0.86f, 0.82f, 0.74f, 1}, 1.0f, 29);
}

std::shared_ptr<Mesh> DeadWoodMesh() {
  return LogPile("brakmoor dead wood", {0.40f, 0.29f, 0.19f, 1}, {0.78f, 0.62f, 0.40f, 1}, 0.85f, 31);
}

std::shared_ptr<Mesh> CampRuinMesh() {
  MeshBuilder b;
  SeededRandom random(41);
  // A ring of soot-darkened stones, two missing, round a bed of ash with charred log ends.
  for (int i = 0; i < 9; ++i) {
    if (i == 2 || i == 6) continue;
    const float a = glm::two_pi<float>() * float(i) / 9 + random.Range(-0.1f, 0.1f);
    const float shade = random.Range(0.32f, 0.5f);
    b.SetColor({shade, shade * 0.97f, shade * 0.95f, 1});
    b.SetTransform(glm::rotate(At({std::cos(a) * 0.55f, 0.06f, std::sin(a) * 0.55f}, {1.2f, 0.75f, 1}),
                               random.Range(0, 3.f), glm::vec3(0, 1, 0)));
    b.Sphere(0.14f, 6, 3);
  }
  b.SetColor({0.36f, 0.34f, 0.32f, 1});
  b.SetTransform(At({0, 0.0f, 0}));
  b.Cylinder(0.45f, 0.06f, 9);
  Log(b, {-0.3f, 0.06f, -0.12f}, {0.22f, 0.09f, 0.1f}, 0.06f, {0.12f, 0.10f, 0.09f, 1}, {0.25f, 0.2f, 0.17f, 1});
  Log(b, {-0.1f, 0.07f, 0.28f}, {0.12f, 0.06f, -0.25f}, 0.05f, {0.14f, 0.11f, 0.09f, 1}, {0.3f, 0.22f, 0.16f, 1});
  // A fallen seat log beside it.
  Log(b, {-1.0f, 0.13f, 0.9f}, {0.35f, 0.13f, 1.25f}, 0.14f, {0.42f, 0.30f, 0.20f, 1}, {0.80f, 0.64f, 0.42f, 1});
  return Faceted(*b.Build("camp ruin"), "brakmoor camp ruin");
}

}  // namespace veloria::brakmoor
