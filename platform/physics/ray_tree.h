// A flat bounding-volume tree over still scenery for closest-hit rays. Nodes sit in one array in depth-first order
// (a node's left child right after it), 32 bytes each, and boxes and spheres are tested from the tree's own copy
// of their pose, so a ray touches a few cache lines instead of chasing the simulation's objects. Other shapes are
// handed back to the caller. The physics world rebuilds it when scenery is added, removed or moved.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <vector>

#include "platform/core/geometry.h"

namespace veloria {

/// One shape in the tree.
struct RayTreeItem {
  enum Kind : uint8_t { Box, Sphere, Other };
  Kind kind = Other;
  bool trigger = false;
  int layer = 0;
  glm::vec3 center{0};
  glm::quat rotation{1, 0, 0, 0};  ///< boxes: world rotation
  glm::vec3 half{0};               ///< boxes: half extents; spheres: radius in x
  Bounds bounds;                   ///< world bounds (the whole shape)
  void* user = nullptr;            ///< the caller's own handle
};

/// A segment made ready for box tests: the entry of the segment into an axis-aligned box, as a fraction of it.
struct SegmentSlabs {
  glm::vec3 from;
  glm::vec3 inv;  ///< 1 / (to − from) per axis; an axis the segment runs along gets 1e30
  bool sign[3];
  SegmentSlabs(const glm::vec3& a, const glm::vec3& b) : from(a) {
    const glm::vec3 d = b - a;
    for (int i = 0; i < 3; ++i) {
      inv[i] = d[i] == 0 ? 1e30f : 1 / d[i];
      sign[i] = inv[i] < 0;
    }
  }
  /// Where the segment enters the box, in 0..hi, or 2 when it misses it before hi. The huge inverse of an axis
  /// the segment runs along makes that slab all-or-nothing without a branch.
  float Entry(const glm::vec3& mn, const glm::vec3& mx, float hi) const {
    float lo = 0;
    for (int i = 0; i < 3; ++i) {
      const float t1 = ((sign[i] ? mx[i] : mn[i]) - from[i]) * inv[i];
      const float t2 = ((sign[i] ? mn[i] : mx[i]) - from[i]) * inv[i];
      lo = t1 > lo ? t1 : lo;
      hi = t2 < hi ? t2 : hi;
    }
    return lo <= hi ? lo : 2.f;
  }
};

/// The tree.
class RayTree {
 public:
  /// Rebuilds over these items (they are moved in).
  void Build(std::vector<RayTreeItem> items);
  /// Number of items.
  size_t Size() const { return m_items.size(); }

  /// The nearest hit along the segment from `from` to `to` below `*fraction` (0..1 of the segment), among items
  /// that `accept(item)` lets through; Other items are tested by `other(item, &fraction, &normal)`, which returns
  /// whether it found a nearer hit. Updates `*fraction`, `*normal` and `*item` when it finds one. A segment that
  /// starts inside a box or sphere does not hit it.
  template <class Accept, class Other>
  bool Nearest(const glm::vec3& from, const glm::vec3& to, float* fraction, glm::vec3* normal,
               const RayTreeItem** item, const Accept& accept, const Other& other) const;

  /// The exact tests: the fraction `*t` along the segment from `from` by `d` where it enters a box or sphere item,
  /// and the surface normal there; false when it misses or starts inside.
  static bool TestBox(const RayTreeItem& it, const glm::vec3& from, const glm::vec3& d, float* t, glm::vec3* n);
  static bool TestSphere(const RayTreeItem& it, const glm::vec3& from, const glm::vec3& d, float* t, glm::vec3* n);

 private:
  struct Node {
    glm::vec3 min;
    uint32_t first;  ///< leaf: first item; inner: index of the right child (the left one follows this node)
    glm::vec3 max;
    uint32_t count;  ///< leaf: number of items; inner: 0
  };
  uint32_t BuildRange(uint32_t begin, uint32_t end);

  std::vector<Node> m_nodes;
  std::vector<RayTreeItem> m_items;
};

template <class Accept, class Other>
bool RayTree::Nearest(const glm::vec3& from, const glm::vec3& to, float* fraction, glm::vec3* normal,
                      const RayTreeItem** item, const Accept& accept, const Other& other) const {
  if (m_nodes.empty()) return false;
  const glm::vec3 d = to - from;
  const SegmentSlabs slabs(from, to);
  auto entry = [&](const Node& n) { return slabs.Entry(n.min, n.max, *fraction); };
  bool found = false;
  struct Item {
    uint32_t node;
    float t;
  };
  Item stack[64];
  int top = 0;
  const float t0 = entry(m_nodes[0]);
  if (t0 <= 1) stack[top++] = {0, t0};
  while (top > 0) {
    const Item at = stack[--top];
    if (at.t > *fraction) continue;
    const Node& n = m_nodes[at.node];
    if (n.count > 0) {
      for (uint32_t k = n.first; k < n.first + n.count; ++k) {
        const RayTreeItem& it = m_items[k];
        if (!accept(it)) continue;
        float t = *fraction;
        glm::vec3 nn;
        bool hit = false;
        if (it.kind == RayTreeItem::Box)
          hit = TestBox(it, from, d, &t, &nn) && t < *fraction;
        else if (it.kind == RayTreeItem::Sphere)
          hit = TestSphere(it, from, d, &t, &nn) && t < *fraction;
        else
          hit = other(it, &t, &nn) && t < *fraction;
        if (hit) {
          *fraction = t;
          *normal = nn;
          *item = &it;
          found = true;
        }
      }
      continue;
    }
    uint32_t a = at.node + 1, b = n.first;
    float ta = entry(m_nodes[a]), tb = entry(m_nodes[b]);
    if (ta > tb) {
      std::swap(a, b);
      std::swap(ta, tb);
    }
    // The tree is built balanced (median splits), so 64 levels are never reached.
    if (tb <= 1 && top < 64) stack[top++] = {b, tb};
    if (ta <= 1 && top < 64) stack[top++] = {a, ta};
  }
  return found;
}

}  // namespace veloria
