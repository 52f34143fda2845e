// The item windows' icons, drawn from signed distances in a unit square (y up): unions of circles, capsules,
// rounded boxes and triangles, filled with smooth edges over a soft dark rim, as the HUD's icons are.
#include "content/window_icons.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "content/icon_shapes.h"
#include "platform/core/asset.h"
#include "platform/render/texture.h"

namespace veloria {

namespace {

using namespace icon_shapes;
using glm::vec2;
using glm::vec3;
using glm::vec4;

// An icon of this set's size from a shape and its fill.
std::shared_ptr<Texture> Draw(const std::function<float(vec2)>& shape, const std::function<vec4(vec2, float)>& fill) {
  return DrawShapeIcon(kWindowIconSize, shape, fill);
}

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
