// The item windows' icons, drawn from signed distances in a unit square (y up): unions of circles, capsules,
// rounded boxes and triangles, filled with smooth edges over a soft dark rim, as the HUD's icons are.
#include "content/window_icons.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/core/asset.h"
#include "platform/render/texture.h"

namespace veloria {

namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;

// Signed distances in icon units: negative inside.
float Circle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }

float Capsule(vec2 p, vec2 a, vec2 b, float r) {
  const vec2 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / std::max(1e-6f, glm::dot(ba, ba)), 0.f, 1.f);
  return glm::length(pa - ba * h) - r;
}

float Box(vec2 p, vec2 c, vec2 half, float radius) {
  const vec2 q = glm::abs(p - c) - half + vec2(radius);
  return glm::length(glm::max(q, vec2(0))) + std::min(std::max(q.x, q.y), 0.f) - radius;
}

float Triangle(vec2 p, vec2 a, vec2 b, vec2 c) {
  const vec2 e0 = b - a, e1 = c - b, e2 = a - c;
  const vec2 v0 = p - a, v1 = p - b, v2 = p - c;
  const vec2 pq0 = v0 - e0 * std::clamp(glm::dot(v0, e0) / glm::dot(e0, e0), 0.f, 1.f);
  const vec2 pq1 = v1 - e1 * std::clamp(glm::dot(v1, e1) / glm::dot(e1, e1), 0.f, 1.f);
  const vec2 pq2 = v2 - e2 * std::clamp(glm::dot(v2, e2) / glm::dot(e2, e2), 0.f, 1.f);
  const float s = e0.x * e2.y - e0.y * e2.x > 0 ? 1.f : -1.f;
  const vec2 d = glm::min(glm::min(vec2(glm::dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                                   vec2(glm::dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                          vec2(glm::dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -std::sqrt(d.x) * (d.y > 0 ? 1.f : -1.f);
}

float Ring(vec2 p, vec2 c, float r, float halfWidth) { return std::abs(glm::length(p - c) - r) - halfWidth; }

// A point turned about a centre by an angle (radians), for shapes drawn at a slant.
vec2 Turned(vec2 p, vec2 c, float angle) {
  const float s = std::sin(angle), k = std::cos(angle);
  const vec2 d = p - c;
  return c + vec2(k * d.x - s * d.y, s * d.x + k * d.y);
}

// A satchel: a rounded body, a flap with a buckle, a carrying handle.
float BagShape(vec2 p) {
  float d = Box(p, vec2(0.5f, 0.4f), vec2(0.3f, 0.25f), 0.09f);
  d = std::min(d, Ring(p, vec2(0.5f, 0.66f), 0.13f, 0.038f) + std::max(0.f, 0.66f - p.y) * 4);  // handle, top half
  d = std::max(d, -Box(p, vec2(0.5f, 0.45f), vec2(0.31f, 0.016f), 0));                            // the flap's seam
  d = std::max(d, -Box(p, vec2(0.5f, 0.42f), vec2(0.065f, 0.06f), 0.02f));                        // buckle hole
  return std::min(d, Box(p, vec2(0.5f, 0.42f), vec2(0.03f, 0.035f), 0.01f));                      // its tongue
}

// A claw hammer at a slant: a wooden handle and a steel head.
float HammerShape(vec2 p) {
  const vec2 q = Turned(p, vec2(0.5f), 0.72f);  // the hammer drawn upright, then leant right
  float d = Capsule(q, vec2(0.5f, 0.1f), vec2(0.5f, 0.66f), 0.055f);
  d = std::min(d, Box(q, vec2(0.45f, 0.74f), vec2(0.2f, 0.09f), 0.03f));
  d = std::min(d, Box(q, vec2(0.7f, 0.74f), vec2(0.06f, 0.11f), 0.02f));  // the striking face
  return std::max(d, -Circle(q, vec2(0.22f, 0.7f), 0.06f));                // the claw's notch
}

// A flame over two crossed logs.
float FireShape(vec2 p) {
  float flame = std::min(Circle(p, vec2(0.5f, 0.46f), 0.19f),
                         Triangle(p, vec2(0.52f, 0.93f), vec2(0.32f, 0.5f), vec2(0.69f, 0.5f)));
  flame = std::min(flame, Triangle(p, vec2(0.3f, 0.72f), vec2(0.32f, 0.42f), vec2(0.46f, 0.52f)));  // side tongue
  flame = std::max(flame, -std::min(Circle(p, vec2(0.5f, 0.42f), 0.08f),
                                    Triangle(p, vec2(0.5f, 0.66f), vec2(0.43f, 0.42f), vec2(0.57f, 0.42f))));
  const float logs = std::min(Capsule(p, vec2(0.18f, 0.12f), vec2(0.82f, 0.26f), 0.055f),
                              Capsule(p, vec2(0.18f, 0.26f), vec2(0.82f, 0.12f), 0.055f));
  return std::min(flame, logs);
}

// A bed seen from the side under a crescent moon.
float BedShape(vec2 p) {
  float d = Box(p, vec2(0.15f, 0.36f), vec2(0.045f, 0.2f), 0.03f);               // headboard
  d = std::min(d, Box(p, vec2(0.52f, 0.3f), vec2(0.36f, 0.065f), 0.03f));        // mattress and frame
  d = std::min(d, Box(p, vec2(0.84f, 0.22f), vec2(0.04f, 0.1f), 0.02f));          // footboard
  d = std::min(d, Box(p, vec2(0.3f, 0.43f), vec2(0.1f, 0.05f), 0.045f));          // pillow
  d = std::min(d, Box(p, vec2(0.6f, 0.41f), vec2(0.2f, 0.05f), 0.05f));           // the blanket's hump
  d = std::min(d, Capsule(p, vec2(0.2f, 0.16f), vec2(0.2f, 0.1f), 0.03f));        // legs
  d = std::min(d, Capsule(p, vec2(0.82f, 0.16f), vec2(0.82f, 0.1f), 0.03f));
  const float moon = std::max(Circle(p, vec2(0.7f, 0.74f), 0.15f), -Circle(p, vec2(0.78f, 0.8f), 0.13f));
  return std::min(d, moon);
}

// A cottage: a pitched roof with a chimney over a walled room with a door.
float HouseShape(vec2 p) {
  float d = Triangle(p, vec2(0.5f, 0.88f), vec2(0.1f, 0.52f), vec2(0.9f, 0.52f));
  d = std::min(d, Box(p, vec2(0.72f, 0.76f), vec2(0.05f, 0.1f), 0.01f));       // chimney
  d = std::min(d, Box(p, vec2(0.5f, 0.33f), vec2(0.3f, 0.2f), 0.03f));
  d = std::max(d, -Box(p, vec2(0.5f, 0.5f), vec2(0.42f, 0.012f), 0));          // the eaves' gap
  d = std::max(d, -Box(p, vec2(0.42f, 0.24f), vec2(0.075f, 0.13f), 0.03f));    // door
  return std::max(d, -Box(p, vec2(0.66f, 0.36f), vec2(0.06f, 0.06f), 0.01f));  // window
}

float CloseShape(vec2 p) {
  return std::min(Capsule(p, vec2(0.26f, 0.26f), vec2(0.74f, 0.74f), 0.07f),
                  Capsule(p, vec2(0.26f, 0.74f), vec2(0.74f, 0.26f), 0.07f));
}

// A gem: a pointed crown over a long body tapering to a point below.
float CrystalShape(vec2 p) {
  float d = Triangle(p, vec2(0.5f, 0.94f), vec2(0.26f, 0.68f), vec2(0.74f, 0.68f));
  d = std::min(d, Box(p, vec2(0.5f, 0.52f), vec2(0.24f, 0.16f), 0));
  return std::min(d, Triangle(p, vec2(0.26f, 0.36f), vec2(0.74f, 0.36f), vec2(0.5f, 0.06f)));
}

// An arrowhead, point up, its barbs swept back, on a short stub of shaft.
float ArrowHeadShape(vec2 p) {
  float d = Triangle(p, vec2(0.5f, 0.92f), vec2(0.2f, 0.3f), vec2(0.8f, 0.3f));
  d = std::max(d, -Triangle(p, vec2(0.5f, 0.44f), vec2(0.3f, 0.26f), vec2(0.7f, 0.26f)));
  return std::min(d, Capsule(p, vec2(0.5f, 0.42f), vec2(0.5f, 0.1f), 0.05f));
}

// How much of a pixel a shape covers, from its distance in icon units.
float Coverage(float distance) { return std::clamp(0.5f - distance * kWindowIconSize, 0.f, 1.f); }

// Paints "source over" onto a pixel.
vec4 Over(vec4 dst, vec4 src) {
  const float a = src.a + dst.a * (1 - src.a);
  if (a <= 0) return vec4(0);
  const vec3 rgb = (vec3(src) * src.a + vec3(dst) * dst.a * (1 - src.a)) / a;
  return vec4(rgb, a);
}

// An icon from a shape: a soft dark edge, then the fill (whose colour may vary across the icon).
std::shared_ptr<Texture> Draw(const std::function<float(vec2)>& shape, const std::function<vec4(vec2, float)>& fill) {
  auto texture = std::make_shared<Texture>(kWindowIconSize, kWindowIconSize);
  texture->wrapMode = WrapMode::Clamp;
  for (int y = 0; y < kWindowIconSize; ++y)
    for (int x = 0; x < kWindowIconSize; ++x) {
      const vec2 p((float(x) + 0.5f) / kWindowIconSize, (float(y) + 0.5f) / kWindowIconSize);
      const float d = shape(p);
      vec4 px(0);
      px = Over(px, vec4(0.08f, 0.05f, 0.04f, 0.55f * Coverage(d - 0.035f)));
      const vec4 f = fill(p, d);
      px = Over(px, vec4(vec3(f), f.a * Coverage(d)));
      texture->SetPixel(x, y, px);
    }
  texture->Apply();
  return texture;
}

vec4 White(vec2 p, float) { return vec4(vec3(1.f, 0.98f, 0.94f) * (0.93f + 0.07f * p.y), 1); }

// The gem: a light left face, a deep right face, a pale crown, and a glint.
vec4 CrystalFill(vec2 p, float d) {
  const vec3 light(0.55f, 0.86f, 1.f), mid(0.24f, 0.6f, 0.98f), deep(0.12f, 0.34f, 0.8f);
  vec3 c = p.x < 0.5f ? mid : deep;
  if (p.y > 0.68f) c = p.x < 0.5f ? light : mid;
  if (p.y < 0.36f) c = glm::mix(deep, vec3(0.08f, 0.22f, 0.62f), 0.5f);
  if (std::abs(p.x - 0.5f) < 0.012f) c = light;  // the middle ridge
  if (d > -0.03f) c = glm::mix(c, deep * 0.7f, 0.6f);
  if (glm::distance(p, vec2(0.38f, 0.76f)) < 0.045f) c = vec3(0.95f, 0.99f, 1.f);
  return vec4(c, 1);
}

// The arrowhead's gold, brightest along its left edge, with a darker rim.
vec4 GoldFill(vec2 p, float d) {
  const vec3 gold(0.98f, 0.76f, 0.26f), deep(0.78f, 0.5f, 0.12f);
  vec3 c = p.x < 0.5f ? glm::mix(gold, vec3(1, 0.95f, 0.75f), 0.35f) : gold;
  if (p.y < 0.34f && std::abs(p.x - 0.5f) < 0.08f) c = vec3(0.55f, 0.36f, 0.2f);  // the wooden stub
  if (d > -0.03f) c = glm::mix(c, deep, 0.6f);
  return vec4(c, 1);
}

std::shared_ptr<Texture> DrawIcon(WindowIcon icon) {
  switch (icon) {
    case WindowIcon::Bag: return Draw(BagShape, White);
    case WindowIcon::Hammer: return Draw(HammerShape, White);
    case WindowIcon::Fire: return Draw(FireShape, White);
    case WindowIcon::Bed: return Draw(BedShape, White);
    case WindowIcon::House: return Draw(HouseShape, White);
    case WindowIcon::Close: return Draw(CloseShape, White);
    case WindowIcon::Crystal: return Draw(CrystalShape, CrystalFill);
    case WindowIcon::ArrowHead: return Draw(ArrowHeadShape, GoldFill);
  }
  return nullptr;
}

}  // namespace

std::string_view WindowIconName(WindowIcon icon) {
  switch (icon) {
    case WindowIcon::Bag: return "Bag";
    case WindowIcon::Hammer: return "Hammer";
    case WindowIcon::Fire: return "Fire";
    case WindowIcon::Bed: return "Bed";
    case WindowIcon::House: return "House";
    case WindowIcon::Close: return "Close";
    case WindowIcon::Crystal: return "Crystal";
    case WindowIcon::ArrowHead: return "ArrowHead";
  }
  return "";
}

std::shared_ptr<Sprite> WindowIconSprite(WindowIcon icon) {
  const std::string name = "WindowIcon" + std::string(WindowIconName(icon));
  if (std::shared_ptr<Sprite> found = AssetRegistry::Find<Sprite>(name)) return found;
  std::shared_ptr<Texture> texture = DrawIcon(icon);
  texture->name = name;
  std::shared_ptr<Sprite> sprite = Sprite::Create(name, std::move(texture));
  AssetRegistry::Add(sprite);
  return sprite;
}

}  // namespace veloria
