// The pieces every procedural icon of the game is drawn from: signed distances of simple shapes in a unit square
// (y up, negative inside), the coverage of a pixel by a shape, "source over" compositing, and the common way of
// painting an icon from one shape: a soft dark rim under a fill whose colour may vary across the icon.
#pragma once

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/render/texture.h"

namespace veloria::icon_shapes {

/// A disc.
inline float Circle(glm::vec2 p, glm::vec2 c, float r) { return glm::length(p - c) - r; }

/// A segment from a to b thickened by r.
inline float Capsule(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r) {
  const glm::vec2 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / std::max(1e-6f, glm::dot(ba, ba)), 0.f, 1.f);
  return glm::length(pa - ba * h) - r;
}

/// A box of half-extents `half` round c with corners rounded by `radius`.
inline float Box(glm::vec2 p, glm::vec2 c, glm::vec2 half, float radius = 0) {
  const glm::vec2 q = glm::abs(p - c) - half + glm::vec2(radius);
  return glm::length(glm::max(q, glm::vec2(0))) + std::min(std::max(q.x, q.y), 0.f) - radius;
}

/// A triangle.
inline float Triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  const glm::vec2 e0 = b - a, e1 = c - b, e2 = a - c;
  const glm::vec2 v0 = p - a, v1 = p - b, v2 = p - c;
  const glm::vec2 pq0 = v0 - e0 * std::clamp(glm::dot(v0, e0) / glm::dot(e0, e0), 0.f, 1.f);
  const glm::vec2 pq1 = v1 - e1 * std::clamp(glm::dot(v1, e1) / glm::dot(e1, e1), 0.f, 1.f);
  const glm::vec2 pq2 = v2 - e2 * std::clamp(glm::dot(v2, e2) / glm::dot(e2, e2), 0.f, 1.f);
  const float s = e0.x * e2.y - e0.y * e2.x > 0 ? 1.f : -1.f;
  const glm::vec2 d = glm::min(glm::min(glm::vec2(glm::dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                                        glm::vec2(glm::dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                               glm::vec2(glm::dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -std::sqrt(d.x) * (d.y > 0 ? 1.f : -1.f);
}

/// A ring of radius r and half-width `halfWidth`.
inline float Ring(glm::vec2 p, glm::vec2 c, float r, float halfWidth) {
  return std::abs(glm::length(p - c) - r) - halfWidth;
}

/// How much of a pixel of an icon `size` pixels wide a shape covers, from its distance in icon units.
inline float Coverage(float distance, int size) { return std::clamp(0.5f - distance * float(size), 0.f, 1.f); }

/// Paints `src` over `dst` ("source over").
inline glm::vec4 Over(glm::vec4 dst, glm::vec4 src) {
  const float a = src.a + dst.a * (1 - src.a);
  if (a <= 0) return glm::vec4(0);
  const glm::vec3 rgb = (glm::vec3(src) * src.a + glm::vec3(dst) * dst.a * (1 - src.a)) / a;
  return glm::vec4(rgb, a);
}

/// A square icon of `size` pixels from a shape: a soft dark rim, then the fill (its colour may vary across it).
inline std::shared_ptr<Texture> DrawShapeIcon(int size, const std::function<float(glm::vec2)>& shape,
                                              const std::function<glm::vec4(glm::vec2, float)>& fill) {
  auto texture = std::make_shared<Texture>(size, size);
  texture->wrapMode = WrapMode::Clamp;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const glm::vec2 p((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
      const float d = shape(p);
      glm::vec4 px(0);
      px = Over(px, glm::vec4(0.08f, 0.05f, 0.04f, 0.55f * Coverage(d - 0.035f, size)));
      const glm::vec4 f = fill(p, d);
      px = Over(px, glm::vec4(glm::vec3(f), f.a * Coverage(d, size)));
      texture->SetPixel(x, y, px);
    }
  texture->Apply();
  return texture;
}

}  // namespace veloria::icon_shapes
