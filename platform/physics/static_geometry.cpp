// Gathering the static scenery for the navigation bake.
#include "platform/physics/static_geometry.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/collider.h"

namespace veloria {

// Sorts the live, solid colliders that have no body and lie on the masked layers by shape.
// Terrains are handed on as height fields, meshes as triangles, and other shapes as triangles plus
// a world box in obstacles. Each accepted collider also widens the common bounds.
StaticGeometry CollectStaticGeometry(const World& world, LayerMask mask) {
  StaticGeometry out;
  // Inside out, so the first box encapsulated sets both corners; if none is, the end swaps in
  // zeros.
  out.bounds = {glm::vec3(INFINITY), glm::vec3(-INFINITY)};
  auto grow = [&](const Bounds& b) {
    out.bounds.Encapsulate(b.min);
    out.bounds.Encapsulate(b.max);
    out.empty = false;
  };
  for (Collider* c : world.FindComponents<Collider>()) {
    if (!c->IsActiveAndEnabled() || c->IsBeingDestroyed() || c->isTrigger || c->AttachedBody()) continue;
    if (!mask.Contains(c->Object().layer)) continue;
    switch (c->Shape()) {
      case ColliderShape::Terrain: {
        auto* t = static_cast<TerrainCollider*>(c);
        // This continues the collider loop, so a terrain without a valid field leaves bounds and
        // empty untouched.
        if (!t->heightField || !t->heightField->IsValid()) continue;
        out.terrains.push_back(t->heightField);
        grow(t->WorldBounds());
        break;
      }
      case ColliderShape::Mesh:
        c->AppendWorldTriangles(out.vertices, out.indices);
        grow(c->WorldBounds());
        break;
      default:
        c->AppendWorldTriangles(out.vertices, out.indices);
        out.obstacles.push_back(c->WorldBounds());
        grow(out.obstacles.back());
        break;
    }
  }
  if (out.empty) out.bounds = {glm::vec3(0), glm::vec3(0)};
  return out;
}

}  // namespace veloria
