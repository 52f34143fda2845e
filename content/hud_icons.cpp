// The HUD's icons, drawn from signed distances: each icon is a union of circles, capsules, rounded boxes and
// triangles in a unit square (y up), filled with smooth edges and ringed with a thin dark edge.
#include "content/hud_icons.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/core/asset.h"
#include "content/icon_shapes.h"
#include "platform/media/noise.h"

namespace veloria {

namespace {

using namespace icon_shapes;
using glm::vec2;
using glm::vec4;

// An icon of this set's size from a shape and its fill.
std::shared_ptr<Texture> Draw(const std::function<float(vec2)>& shape, const std::function<vec4(vec2, float)>& fill) {
  // The shape is measured once at each pixel's centre and the fill gets that distance, even
  // outside the shape. The dark rim reaches 0.035 beyond the outline, 2.24 pixels at size 64, so
  // keep shapes at least that far from the square's border.
  return DrawShapeIcon(kHudIconSize, shape, fill);
}

// Laid along the diagonal with the point at the upper right; `side` is the axis turned a quarter
// turn, used to offset across the blade. Each part joins the union through `min`, so their order
// does not matter.
float SwordShape(vec2 p) {
  const vec2 axis = glm::normalize(vec2(1, 1)), side(-axis.y, axis.x);
  const vec2 guard = vec2(0.31f, 0.31f);
  float d = Capsule(p, guard + axis * 0.04f, vec2(0.74f, 0.74f), 0.055f);                        // blade
  // The base corners lie 0.055 to either side of the blade's end, the same as the blade's radius,
  // so the tip's sides start flush with its edges. Change both numbers together.
  d = std::min(d, Triangle(p, vec2(0.86f, 0.86f), vec2(0.74f, 0.74f) + side * 0.055f,
                           vec2(0.74f, 0.74f) - side * 0.055f));                                 // tip
  d = std::min(d, Capsule(p, guard + side * 0.15f, guard - side * 0.15f, 0.04f));               // cross guard
  d = std::min(d, Capsule(p, guard, vec2(0.19f, 0.19f), 0.038f));                                // grip
  return std::min(d, Circle(p, vec2(0.16f, 0.16f), 0.06f));                                      // pommel
}

// The arrow points right, across a limb that bulges the same way.
float BowShape(vec2 p) {
  const vec2 centre(0.16f, 0.5f);
  const float radius = 0.44f;
  // The bow's limb: the right part of a ring, its tips rounded.
  const float cut = centre.x + radius * 0.5f;  // 60 degrees either side of the middle
  // 0.5 and 0.866 are the cosine and sine of 60 degrees, so both points lie on the ring's centre
  // line at the cut: x 0.38, y about 0.88 and 0.12.
  const vec2 top(cut, centre.y + radius * 0.866f), bottom(cut, centre.y - radius * 0.866f);
  // `max` intersects the ring with the half-plane right of the cut. That leaves flat ends, which
  // the circles added next cover, being slightly wider (0.045) than the ring's half-width (0.04).
  float d = std::max(Ring(p, centre, radius, 0.04f), cut - p.x);
  d = std::min(d, std::min(Circle(p, top, 0.045f), Circle(p, bottom, 0.045f)));
  d = std::min(d, Capsule(p, top, bottom, 0.013f));                                             // string
  d = std::min(d, Capsule(p, vec2(0.24f, 0.5f), vec2(0.74f, 0.5f), 0.022f));                    // arrow shaft
  d = std::min(d, Triangle(p, vec2(0.88f, 0.5f), vec2(0.72f, 0.59f), vec2(0.72f, 0.41f)));      // head
  // Two mirrored triangles share the edge along the shaft. Together they form a feather with a
  // notch at the back, a concave outline that one triangle cannot give.
  d = std::min(d, Triangle(p, vec2(0.34f, 0.5f), vec2(0.22f, 0.6f), vec2(0.26f, 0.5f)));        // fletching
  return std::min(d, Triangle(p, vec2(0.34f, 0.5f), vec2(0.26f, 0.5f), vec2(0.22f, 0.4f)));
}

// Limb segments share their end points, so the capsules' round caps make the elbows and knees. The
// head stays about 0.026 clear of the torso, and the dark rim shows through that gap.
float RunnerShape(vec2 p) {
  const float limb = 0.045f;
  const vec2 neck(0.56f, 0.64f), hip(0.46f, 0.42f);
  float d = Circle(p, vec2(0.62f, 0.8f), 0.085f);
  d = std::min(d, Capsule(p, neck, hip, 0.06f));
  d = std::min(d, Capsule(p, neck, vec2(0.7f, 0.52f), limb));            // front arm
  d = std::min(d, Capsule(p, vec2(0.7f, 0.52f), vec2(0.82f, 0.62f), limb));
  d = std::min(d, Capsule(p, neck, vec2(0.4f, 0.6f), limb));             // back arm
  d = std::min(d, Capsule(p, vec2(0.4f, 0.6f), vec2(0.28f, 0.5f), limb));
  d = std::min(d, Capsule(p, hip, vec2(0.62f, 0.28f), limb + 0.008f));   // front leg
  d = std::min(d, Capsule(p, vec2(0.62f, 0.28f), vec2(0.62f, 0.1f), limb));
  d = std::min(d, Capsule(p, hip, vec2(0.34f, 0.27f), limb + 0.008f));   // back leg
  return std::min(d, Capsule(p, vec2(0.34f, 0.27f), vec2(0.16f, 0.22f), limb));
}

float CameraShape(vec2 p) {
  const vec2 lens(0.5f, 0.45f);
  float d = Box(p, vec2(0.5f, 0.45f), vec2(0.34f, 0.22f), 0.06f);
  d = std::min(d, Box(p, vec2(0.38f, 0.7f), vec2(0.11f, 0.06f), 0.03f));  // viewfinder hump
  // A negated distance under `max` cuts a hole. This must come before the inner disc is added, or
  // the disc would be cut away too; what remains between them is a gap 0.06 wide.
  d = std::max(d, -Circle(p, lens, 0.155f));                               // the lens opening
  d = std::min(d, Circle(p, lens, 0.095f));
  return std::max(d, -Circle(p, vec2(0.72f, 0.58f), 0.03f));               // a little window
}

float HandShape(vec2 p) {
  float d = Box(p, vec2(0.52f, 0.36f), vec2(0.18f, 0.17f), 0.08f);
  const float xs[] = {0.385f, 0.475f, 0.565f, 0.655f};
  const float tops[] = {0.74f, 0.84f, 0.82f, 0.72f};
  // Fingers start at y 0.45, inside the palm, whose top is at 0.53. Spaced 0.09 apart with radius
  // 0.042, they leave gaps of 0.006, under half a pixel, so only faint lines part them.
  for (int i = 0; i < 4; ++i) d = std::min(d, Capsule(p, vec2(xs[i], 0.45f), vec2(xs[i], tops[i]), 0.042f));
  return std::min(d, Capsule(p, vec2(0.38f, 0.33f), vec2(0.2f, 0.52f), 0.045f));  // thumb
}

float JumpShape(vec2 p) {
  float d = Triangle(p, vec2(0.5f, 0.88f), vec2(0.24f, 0.56f), vec2(0.76f, 0.56f));
  d = std::min(d, Box(p, vec2(0.5f, 0.43f), vec2(0.1f, 0.15f), 0.02f));
  return std::min(d, Capsule(p, vec2(0.24f, 0.16f), vec2(0.76f, 0.16f), 0.04f));
}

float TargetShape(vec2 p) {
  const vec2 c(0.5f);
  float d = Ring(p, c, 0.27f, 0.035f);
  d = std::min(d, Circle(p, c, 0.06f));
  // Each tick runs from 0.18 to 0.4 off the centre and so crosses the ring at 0.27; its round cap
  // ends at 0.43, leaving room for the rim.
  for (vec2 dir : {vec2(1, 0), vec2(-1, 0), vec2(0, 1), vec2(0, -1)})
    d = std::min(d, Capsule(p, c + dir * 0.18f, c + dir * 0.4f, 0.03f));
  return d;
}

float HeartShape(vec2 p) {
  float d = std::min(Circle(p, vec2(0.34f, 0.6f), 0.19f), Circle(p, vec2(0.66f, 0.6f), 0.19f));
  // The top corners sit almost on the lobes' outer edges at y 0.53 (the left lobe's edge is at x
  // 0.163), so the sides run on without a step.
  return std::min(d, Triangle(p, vec2(0.165f, 0.53f), vec2(0.835f, 0.53f), vec2(0.5f, 0.13f)));
}

// The first two circles are the meat. DrawIcon repeats their centres and radii to choose the
// colour, so change them in both places.
float DrumstickShape(vec2 p) {
  float d = Circle(p, vec2(0.6f, 0.6f), 0.25f);
  d = std::min(d, Circle(p, vec2(0.45f, 0.45f), 0.15f));
  d = std::min(d, Capsule(p, vec2(0.42f, 0.42f), vec2(0.24f, 0.24f), 0.05f));
  return std::min(d, std::min(Circle(p, vec2(0.16f, 0.24f), 0.065f), Circle(p, vec2(0.24f, 0.16f), 0.065f)));
}

float DropletShape(vec2 p) {
  const vec2 c(0.5f, 0.38f);
  const float r = 0.25f;
  // The tip's sides touch the circle at 30 degrees above its middle.
  const vec2 left = c + r * vec2(-0.866f, 0.5f), right = c + r * vec2(0.866f, 0.5f);
  // Tangents from those two points would meet r / 0.5 = 0.5 above the centre, at y 0.88; the tip
  // at 0.9 is close to that. Moving the circle or resizing it means moving the tip as well.
  return std::min(Circle(p, c, r), Triangle(p, vec2(0.5f, 0.9f), left, right));
}

// A disc with a second one bitten out of its upper right, leaving a crescent 0.26 thick at the
// lower left.
float MoonShape(vec2 p) { return std::max(Circle(p, vec2(0.48f, 0.5f), 0.34f), -Circle(p, vec2(0.64f, 0.62f), 0.28f)); }

float CoinShape(vec2 p) { return Circle(p, vec2(0.5f), 0.4f); }

// A colour lit from the upper left, a little lighter near the shape's top.
std::function<vec4(vec2, float)> Shaded(vec4 base) {
  // `base` is captured by value because the returned function outlives this call.
  return [base](vec2 p, float d) {
    // 0.86 at the centre, rising upwards and to the left: (0.5, 0.9) gives 0.972.
    const float light = 0.86f + 0.28f * (p.y - 0.5f) - 0.1f * (p.x - 0.5f);
    glm::vec3 c = glm::vec3(base) * light;
    // The band is 0.03 deep, about two pixels. Averaging with 0.7 of the base keeps some of the
    // light: where `light` is 0.86 the result is 0.78 of the base.
    if (d > -0.03f) c = glm::mix(c, glm::vec3(base) * 0.7f, 0.5f);  // a darker rim inside the edge
    return vec4(glm::min(c, glm::vec3(1)), base.a);
  };
}

std::function<vec4(vec2, float)> White() {
  return [](vec2 p, float) { return vec4(glm::vec3(1.f, 0.98f, 0.94f) * (0.93f + 0.07f * p.y), 1); };
}

// The tests run from the outside in and the first match wins, so the shine never covers the rim
// (beyond radius 0.35) or the inner ring (0.238 to 0.282).
vec4 CoinFill(vec2 p, float d) {
  const glm::vec3 gold(0.98f, 0.76f, 0.26f), deep(0.78f, 0.5f, 0.12f);
  if (d > -0.05f) return vec4(deep, 1);                                            // rim
  if (std::abs(Circle(p, vec2(0.5f), 0.26f)) < 0.022f) return vec4(deep * 1.05f, 1);  // inner ring
  const float shine = std::clamp(1 - glm::distance(p, vec2(0.38f, 0.64f)) / 0.2f, 0.f, 1.f);
  return vec4(glm::mix(gold, glm::vec3(1, 0.96f, 0.8f), shine * 0.8f), 1);
}

std::shared_ptr<Texture> DrawIcon(HudIcon icon) {
  switch (icon) {
    case HudIcon::Sword: return Draw(SwordShape, White());
    case HudIcon::Bow: return Draw(BowShape, White());
    case HudIcon::Runner: return Draw(RunnerShape, White());
    case HudIcon::Camera: return Draw(CameraShape, White());
    case HudIcon::Hand: return Draw(HandShape, White());
    case HudIcon::Jump: return Draw(JumpShape, White());
    case HudIcon::Target: return Draw(TargetShape, White());
    case HudIcon::Heart: return Draw(HeartShape, Shaded({0.93f, 0.26f, 0.24f, 1}));
    case HudIcon::Drumstick:
      // `d` is the distance to the whole outline, not to the meat alone, so the darker rim follows
      // the outer edge and does not cross where the bone enters the meat.
      return Draw(DrumstickShape, [](vec2 p, float d) {
        // The bone is cream, the meat roasted orange.
        if (glm::distance(p, vec2(0.6f, 0.6f)) > 0.25f && glm::distance(p, vec2(0.45f, 0.45f)) > 0.15f)
          return vec4(0.98f, 0.93f, 0.82f, 1);
        return Shaded({0.96f, 0.56f, 0.2f, 1})(p, d);
      });
    case HudIcon::Droplet: return Draw(DropletShape, Shaded({0.36f, 0.66f, 0.98f, 1}));
    case HudIcon::Moon: return Draw(MoonShape, Shaded({0.72f, 0.56f, 0.98f, 1}));
    case HudIcon::Coin: return Draw(CoinShape, CoinFill);
  }
  return nullptr;
}

// A sprite from the asset table, or made by `make` and added there.
std::shared_ptr<Sprite> Registered(const std::string& name, const std::function<std::shared_ptr<Texture>()>& make) {
  // The name is the only key: `make` runs just when no sprite of that name is found, and two
  // pictures under one name would share the first.
  if (std::shared_ptr<Sprite> found = AssetRegistry::Find<Sprite>(name)) return found;
  std::shared_ptr<Texture> texture = make();
  // Set before the move below, after which `texture` may no longer be used.
  texture->name = name;
  std::shared_ptr<Sprite> sprite = Sprite::Create(name, std::move(texture));
  AssetRegistry::Add(sprite);
  return sprite;
}

}  // namespace

// The result is part of the asset name HudIconSprite looks up, so names must be unique, and
// renaming one changes the name scripts have to use.
std::string_view HudIconName(HudIcon icon) {
  switch (icon) {
    case HudIcon::Sword: return "Sword";
    case HudIcon::Bow: return "Bow";
    case HudIcon::Runner: return "Runner";
    case HudIcon::Camera: return "Camera";
    case HudIcon::Hand: return "Hand";
    case HudIcon::Jump: return "Jump";
    case HudIcon::Target: return "Target";
    case HudIcon::Heart: return "Heart";
    case HudIcon::Drumstick: return "Drumstick";
    case HudIcon::Droplet: return "Droplet";
    case HudIcon::Moon: return "Moon";
    case HudIcon::Coin: return "Coin";
  }
  return "";
}

std::shared_ptr<Sprite> HudIconSprite(HudIcon icon) {
  return Registered("HudIcon" + std::string(HudIconName(icon)), [icon] { return DrawIcon(icon); });
}

std::shared_ptr<Sprite> BloodVignetteSprite() {
  return Registered("HudBloodVignette", [] {
    constexpr int kSize = 128;
    auto texture = std::make_shared<Texture>(kSize, kSize);
    texture->wrapMode = WrapMode::Clamp;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const vec2 p((float(x) + 0.5f) / kSize, (float(y) + 0.5f) / kSize);
        // Distance from the middle, 1 at the middle of an edge, about 1.41 in a corner; ragged by noise.
        const float r = glm::length((p - vec2(0.5f)) * 2.f);
        const float ragged = r + 0.12f * FractalNoise(p.x * 6, p.y * 6, 0.5f, 4, 2, 0.5f, 31);
        // Clear below 0.72 and full above 1.32. Without noise, the middle of an edge (r = 1) gives
        // about 0.45, so an alpha near 0.4, while the corners reach the full 0.88.
        const float a = glm::smoothstep(0.72f, 1.32f, ragged);
        const glm::vec3 red = glm::mix(glm::vec3(0.72f, 0.05f, 0.04f), glm::vec3(0.32f, 0.0f, 0.02f), a);
        texture->SetPixel(x, y, vec4(red, 0.88f * a));
      }
    texture->Apply();
    return texture;
  });
}

}  // namespace veloria
