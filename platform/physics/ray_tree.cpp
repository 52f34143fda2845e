// Building the ray tree (median splits on the widest axis of the items' centres) and its exact box and sphere tests.
#include "platform/physics/ray_tree.h"

#include <algorithm>
#include <cmath>

namespace veloria {

namespace {
// Build takes over the items, and BuildRange reorders them in place while it appends nodes, so a
// leaf is just a run of m_items. Nearest walks those nodes and calls TestBox and TestSphere at the
// leaves. Both tests take the segment as a start plus its whole displacement, so t is a fraction
// of the segment, not a distance.
constexpr uint32_t kLeafSize = 4;
}

void RayTree::Build(std::vector<RayTreeItem> items) {
  m_items = std::move(items);
  m_nodes.clear();
  if (m_items.empty()) return;
  m_nodes.reserve(2 * (m_items.size() / kLeafSize + 1));
  BuildRange(0, uint32_t(m_items.size()));
}

uint32_t RayTree::BuildRange(uint32_t begin, uint32_t end) {
  const uint32_t index = uint32_t(m_nodes.size());
  // The slot is taken before the children so that the left one lands at index + 1. It is filled in
  // by index, as the recursion may move the array.
  m_nodes.push_back({});
  glm::vec3 lo(INFINITY), hi(-INFINITY), clo(INFINITY), chi(-INFINITY);
  for (uint32_t i = begin; i < end; ++i) {
    lo = glm::min(lo, m_items[i].bounds.min);
    hi = glm::max(hi, m_items[i].bounds.max);
    const glm::vec3 c = m_items[i].bounds.Center();
    clo = glm::min(clo, c);
    chi = glm::max(chi, c);
  }
  if (end - begin <= kLeafSize) {
    m_nodes[index] = {lo, begin, hi, end - begin};
    return index;
  }
  const glm::vec3 extent = chi - clo;
  const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
  const uint32_t mid = begin + (end - begin) / 2;
  // Min + max is twice the centre, which sorts the same. Splitting by count halves the range even
  // when all centres coincide, so the recursion ends: 5 items give leaves of 2 and 3.
  std::nth_element(m_items.begin() + begin, m_items.begin() + mid, m_items.begin() + end,
                   [axis](const RayTreeItem& a, const RayTreeItem& b) {
                     return a.bounds.min[axis] + a.bounds.max[axis] < b.bounds.min[axis] + b.bounds.max[axis];
                   });
  BuildRange(begin, mid);  // the left child lands right after this node
  const uint32_t right = BuildRange(mid, end);
  m_nodes[index] = {lo, right, hi, 0};
  return index;
}

bool RayTree::TestBox(const RayTreeItem& it, const glm::vec3& from, const glm::vec3& d, float* t, glm::vec3* n) {
  const glm::quat inv = glm::conjugate(it.rotation);
  const glm::vec3 o = inv * (from - it.center);
  const glm::vec3 ld = inv * d;
  float enter = -INFINITY, exit = INFINITY;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    // Along a near-parallel axis the division would blow up, so the start must already lie within
    // the slab.
    if (std::abs(ld[i]) < 1e-12f) {
      if (o[i] < -it.half[i] || o[i] > it.half[i]) return false;
      continue;
    }
    float t1 = (-it.half[i] - o[i]) / ld[i], t2 = (it.half[i] - o[i]) / ld[i];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > enter) {
      enter = t1;
      axis = i;
    }
    exit = std::min(exit, t2);
    if (enter > exit) return false;
  }
  // With half extent 1, local x = -3 and ld.x = 4, enter is 0.5 and the local normal is -x. A
  // negative enter means the start is inside or past the box.
  if (axis < 0 || enter < 0 || enter > 1) return false;
  glm::vec3 local(0);
  local[axis] = ld[axis] > 0 ? -1.f : 1.f;
  *t = enter;
  *n = it.rotation * local;
  return true;
}

bool RayTree::TestSphere(const RayTreeItem& it, const glm::vec3& from, const glm::vec3& d, float* t, glm::vec3* n) {
  const float r = it.half.x;
  const glm::vec3 m = from - it.center;
  const float a = glm::dot(d, d), b = glm::dot(m, d), c = glm::dot(m, m) - r * r;
  if (c <= 0 || b > 0) return false;  // starts inside, or points away
  const float disc = b * b - a * c;
  if (disc < 0) return false;
  // The nearer root of a·s² + 2b·s + c = 0. For r = 1, m.x = -3 and d.x = 4: a = 16, b = -12, c =
  // 8, so s = (12 - 4) / 16 = 0.5.
  const float s = (-b - std::sqrt(disc)) / a;
  if (s < 0 || s > 1) return false;
  *t = s;
  *n = (m + d * s) / r;
  return true;
}

}  // namespace veloria
