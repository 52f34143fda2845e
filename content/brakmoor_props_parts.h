// The pieces shared by the files that build Brakmoor's props: the island's wood, stone and canvas colours, shared
// meshes and materials made once by name, placement matrices, logs and planks, and lumpy noise for stones. Only the
// props' own .cpp files include it.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <memory>
#include <string>

#include "platform/core/object.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"

namespace veloria {

class World;

namespace props {

using C = glm::vec4;

/// The island's palette: bark and cut wood, planks, stone, canvas, rope, iron.
inline constexpr C kBark{0.45f, 0.31f, 0.20f, 1}, kBarkDark{0.36f, 0.24f, 0.15f, 1}, kCutWood{0.86f, 0.70f, 0.46f, 1};
inline constexpr C kRing{0.72f, 0.55f, 0.34f, 1}, kPlank{0.66f, 0.47f, 0.29f, 1}, kPlankLight{0.74f, 0.55f, 0.34f, 1};
inline constexpr C kPlankDark{0.52f, 0.36f, 0.22f, 1}, kStone{0.58f, 0.59f, 0.60f, 1}, kStoneDark{0.47f, 0.49f, 0.52f, 1};
inline constexpr C kStoneWarm{0.64f, 0.60f, 0.54f, 1}, kCanvas{0.86f, 0.76f, 0.56f, 1}, kCanvasDark{0.72f, 0.60f, 0.42f, 1};
inline constexpr C kRope{0.80f, 0.68f, 0.44f, 1}, kIron{0.38f, 0.39f, 0.42f, 1}, kSteel{0.76f, 0.78f, 0.82f, 1};
inline constexpr C kLeather{0.42f, 0.26f, 0.15f, 1}, kBrass{0.86f, 0.68f, 0.30f, 1};

/// A colour darker (<1) or lighter (>1), alpha kept.
C Shade(const C& c, float f);

/// A faceted mesh made once by `make` and shared by name afterwards; with `cutAtGround` whatever reaches below
/// y = 0 is flattened onto it (stones and slanted beams that stand on the ground).
std::shared_ptr<Mesh> Cached(const std::string& name, const std::function<void(MeshBuilder&)>& make,
                             bool cutAtGround = false);
/// A copy of a shared mesh with its colours paled towards white (kept a little so the shape still reads).
std::shared_ptr<Mesh> Paled(const std::string& name, const std::shared_ptr<Mesh>& mesh);
/// A plain material made once by name.
std::shared_ptr<Material> PropMaterial(const std::string& name, float smoothness = 0.12f, bool doubleSided = false,
                                       const glm::vec3& emission = glm::vec3(0));
/// An object with a renderer of a mesh and a material.
SceneObject& Model(World& world, const std::string& name, SceneObject* parent, std::shared_ptr<Mesh> mesh,
                   std::shared_ptr<Material> material);

/// A translation, then a turn in degrees (x, y, z order as the transform's Euler angles), then a scale.
glm::mat4 At(const glm::vec3& p, const glm::vec3& degrees = glm::vec3(0), const glm::vec3& scale = glm::vec3(1));
/// A frame at the middle of a..b whose +Y runs along a..b (for cylinders and boxes laid between two points).
glm::mat4 Between(const glm::vec3& a, const glm::vec3& b);

/// A log from a to b: bark round it and lighter cut ends.
void AddLog(MeshBuilder& mb, const glm::vec3& a, const glm::vec3& b, float radius, const C& bark = kBark,
            int segments = 7);
/// A cord wound round a log or bundle at a point: a thin ring of radius `radius` about the axis a..b.
void AddBand(MeshBuilder& mb, const glm::vec3& centre, const glm::vec3& axis, float radius, float width,
             const C& color = kRope);
/// A box from corner to corner in a colour.
void AddBox(MeshBuilder& mb, const glm::vec3& lo, const glm::vec3& hi, const C& color);
/// A box between two points with a square cross-section of `half` half-width.
void AddBeam(MeshBuilder& mb, const glm::vec3& a, const glm::vec3& b, float half, const C& color);
/// Pushes the vertices of a smooth mesh in and out by seeded noise round a centre (the surface stays closed).
void Lumpy(Mesh& mesh, const glm::vec3& centre, float amount, float frequency, int seed);

}  // namespace props
}  // namespace veloria
