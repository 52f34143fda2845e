// The item and building icons, painted from signed distances: each icon is a stack of layers (a shape in a unit
// square, y up, and its paint), drawn back to front. The union of the outlined layers gets a dark edge; every layer
// is shaded from the upper left, darkened just inside its own edge (which draws the lines between parts) and given
// a faint painted grain from seeded noise.
#include "content/item_icons.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "content/icon_shapes.h"
#include "platform/core/asset.h"
#include "platform/media/noise.h"

namespace veloria {

namespace {

using namespace icon_shapes;
using glm::vec2;
using glm::vec3;
using glm::vec4;

using Sdf = std::function<float(vec2)>;
using Paint = std::function<vec4(vec2)>;

// One part of an icon.
struct Layer {
  // Returns the distance to the part's edge in unit-square units, negative inside. PaintIcon
  // compares it with fixed widths (0.045 for the dark edge, 0.028 for the rim), so a shape with
  // stretched distances gets wider or narrower bands.
  Sdf shape;
  // Gives colour and alpha at a point, with the colour not multiplied by alpha. PaintIcon calls it
  // only where the shape covers some of the pixel.
  Paint paint;
  // Turned off for halos, which would otherwise push the dark edge out to their faint rim, and for
  // highlights lying inside another part.
  bool outlined = true;  // counts for the dark edge round the icon
  // When off, the paint's colour goes to the blend as it is, without the clamp to 0..1, so such a
  // paint must stay in range by itself.
  bool shaded = true;    // light from the upper left, a darker rim and grain
};

// --- Signed distances (negative inside) ---

float Ellipse(vec2 p, vec2 c, vec2 r, float degrees = 0) {
  // The point is turned into the ellipse's own axes, so a positive angle turns the ellipse
  // counter-clockwise.
  const float a = glm::radians(degrees);
  const vec2 d = p - c, q(d.x * std::cos(a) + d.y * std::sin(a), -d.x * std::sin(a) + d.y * std::cos(a));
  // An approximation: exact along the short axis but too small along the long one. With radii 0.12
  // and 0.055, a point 0.045 beyond the long end gives only about 0.021, so the dark edge reaches
  // further out at the ends than at the sides.
  return (glm::length(q / r) - 1) * std::min(r.x, r.y);
}


// Distance to the nearest edge, with the sign found by counting edge crossings. Corners may run in
// either direction, and the last joins the first by itself. The list must not be empty, as v[0] is
// read straight away.
float Polygon(vec2 p, const std::vector<vec2>& v) {
  // Distances stay squared until the return, so one square root serves all the edges.
  float d = glm::dot(p - v[0], p - v[0]), s = 1;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    const vec2 e = v[j] - v[i], w = p - v[i];
    // The vector from the nearest point of this edge to p. The clamp holds that point between the
    // two corners, so beyond an end the distance is to the corner.
    const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.f, 1.f);
    d = std::min(d, glm::dot(b, b));
    // The test takes in one end of an edge's height range and leaves out the other, so a point
    // level with a shared corner counts one crossing there instead of two. Horizontal edges never
    // count.
    const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    // All three true or all three false means a ray from p crosses this edge, and each crossing
    // flips between outside and inside.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

// A union whose joint is filled in. Where the distances differ by k or more it is the plain
// minimum. Where they are equal the result lies k/4 lower: with k = 0.14 the surface bulges by
// about 0.035 at the joint.
float SmoothUnion(float a, float b, float k) {
  const float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.f, 1.f);
  return glm::mix(b, a, h) - k * h * (1 - h);
}

// --- Paints ---

Paint Flat(vec3 c, float alpha = 1) {
  return [c, alpha](vec2) { return vec4(c, alpha); };
}

// A colour that runs from `bottom` to `top` over y0..y1.
Paint Vertical(vec3 bottom, vec3 top, float y0, float y1) {
  // Holds the end colours outside y0..y1, which must differ because their difference is the
  // divisor. With 0.3 and 0.9, y = 0.6 gives an even mix.
  return [=](vec2 p) { return vec4(glm::mix(bottom, top, std::clamp((p.y - y0) / (y1 - y0), 0.f, 1.f)), 1); };
}

// Wood with grain lines along a direction.
Paint Grain(vec3 c, vec2 along, float lines = 60) {
  // The lines are counted across the grain. `along` is not normalised, so a longer vector packs
  // them closer.
  const vec2 across(-along.y, along.x);
  return [=](vec2 p) {
    // The inner sine shifts the lines as they run along the wood, so they waver instead of being
    // ruled straight. The brightness then moves between 0.84 and 1.
    const float g = std::sin(glm::dot(p, across) * lines + 3 * std::sin(glm::dot(p, along) * 9));
    return vec4(c * (0.92f + 0.08f * g), 1);
  };
}

// Cut wood: rings round a centre.
Paint Rings(vec2 centre, vec3 light, vec3 ring) {
  return [=](vec2 p) {
    const float r = glm::length(p - centre);
    // The threshold makes hard, thin rings instead of a smooth wave. They repeat every 2π/110,
    // about 0.057, which is under four pixels of the icon.
    return vec4(glm::mix(light, ring, std::sin(r * 110) > 0.55f ? 0.7f : 0.f), 1);
  };
}

// Soft glow round a point.
Paint Glow(vec2 centre, float radius, vec3 c, float strength) {
  return [=](vec2 p) {
    // Squared below, so the glow falls quickly and ends softly: full strength at the centre, a
    // quarter of it at half the radius, nothing from the radius outwards.
    const float k = std::clamp(1 - glm::length(p - centre) / radius, 0.f, 1.f);
    return vec4(c, strength * k * k);
  };
}

const vec3 kBark{0.55f, 0.35f, 0.20f}, kWood{0.72f, 0.50f, 0.29f}, kWoodLight{0.90f, 0.72f, 0.46f};
const vec3 kWoodDark{0.45f, 0.29f, 0.16f}, kSteel{0.80f, 0.83f, 0.87f}, kIron{0.50f, 0.52f, 0.57f};
const vec3 kGold{1.0f, 0.78f, 0.24f}, kGoldDeep{0.84f, 0.55f, 0.12f}, kCream{0.98f, 0.94f, 0.84f};
const vec3 kLeather{0.50f, 0.30f, 0.17f}, kStone{0.64f, 0.65f, 0.68f}, kRope{0.88f, 0.74f, 0.46f};
const vec3 kCanvas{0.90f, 0.72f, 0.46f}, kShingle{0.70f, 0.34f, 0.22f}, kGreenLeaf{0.36f, 0.66f, 0.26f};

// A frame along a stick from `base` towards `tip`: a point `a` along it and `b` to its right.
struct Frame {
  // The origin is the tip, so points back along the stick have a negative `a`. `u` must stay
  // declared before `v`, because members are initialised in declaration order and `v` is made from
  // `u`.
  vec2 origin, u, v;
  // The two points must differ, or there is no direction to normalise. With the tip straight above
  // the base, `v` points to the right.
  Frame(vec2 base, vec2 tip) : origin(tip), u(glm::normalize(tip - base)), v(u.y, -u.x) {}
  vec2 operator()(float a, float b) const { return origin + u * a + v * b; }
};

// --- The icons ---

std::vector<Layer> LogLayers(float y, float x0, float x1, float r, vec3 bark) {
  // The body is a rounded bar from x0 to x1, and the cut face is an ellipse over its right end,
  // reaching 0.4 r beyond x1. For x1 = 0.8 and r = 0.115 the face ends at 0.846.
  return {{[=](vec2 p) { return Box(p, {(x0 + x1) * 0.5f, y}, {(x1 - x0) * 0.5f, r}, r * 0.6f); }, Grain(bark, {1, 0})},
          {[=](vec2 p) { return Ellipse(p, {x1 - r * 0.3f, y}, {r * 0.7f, r * 0.95f}); },
           Rings({x1 - r * 0.3f, y}, kWoodLight, kWood)}};
}

// The added layers are painted over those already there. `more` must be a different vector, as
// insert may not read from the one it is growing.
void Append(std::vector<Layer>& to, const std::vector<Layer>& more) { to.insert(to.end(), more.begin(), more.end()); }

std::vector<Layer> Wood() {
  std::vector<Layer> l;
  // The logs are 0.23 thick and 0.24 apart, so gaps of 0.01 stay between them. The dark edge,
  // 0.045 wide, fills these and draws the lines between the logs.
  Append(l, LogLayers(0.26f, 0.1f, 0.8f, 0.115f, kBark));
  Append(l, LogLayers(0.5f, 0.16f, 0.88f, 0.115f, kBark * 0.92f));
  Append(l, LogLayers(0.74f, 0.08f, 0.76f, 0.115f, kBark * 1.06f));
  // The ropes come last so they cross in front. They span 0.13 to 0.87, just past the stack's
  // 0.145 to 0.855. `x` is captured by value because the layers outlive the loop.
  for (float x : {0.32f, 0.58f})
    l.push_back({[x](vec2 p) { return Box(p, {x, 0.5f}, {0.028f, 0.37f}, 0.02f); }, Flat(kRope)});
  return l;
}

std::vector<Layer> Stone() {
  // The corner lists are local, so the shapes below capture copies of them. A reference would
  // dangle once the layers are returned.
  const std::vector<vec2> outline = {{0.2f, 0.22f}, {0.5f, 0.14f}, {0.82f, 0.24f}, {0.9f, 0.5f},
                                     {0.74f, 0.76f}, {0.46f, 0.84f}, {0.2f, 0.7f}, {0.1f, 0.44f}};
  const std::vector<vec2> facet = {{0.24f, 0.62f}, {0.46f, 0.78f}, {0.66f, 0.7f}, {0.5f, 0.52f}, {0.3f, 0.5f}};
  // Shares the edge from (0.5, 0.52) to (0.66, 0.7) with the facet, so the two meet without a
  // strip of base stone between them. Move these corners together.
  const std::vector<vec2> shadow = {{0.5f, 0.52f}, {0.66f, 0.7f}, {0.86f, 0.48f}, {0.78f, 0.28f}, {0.54f, 0.3f}};
  return {{[=](vec2 p) { return Polygon(p, outline); }, Flat(kStone * 0.92f)},
          {[=](vec2 p) { return Polygon(p, facet); }, Flat(kStone * 1.18f)},
          {[=](vec2 p) { return Polygon(p, shadow); }, Flat(kStone * 0.78f)}};
}

std::vector<Layer> Apple() {
  return {
      {[](vec2 p) {
         const float body = SmoothUnion(Circle(p, {0.38f, 0.44f}, 0.26f), Circle(p, {0.62f, 0.44f}, 0.26f), 0.05f);
         return std::max(body, -Circle(p, {0.5f, 0.76f}, 0.07f));
       },
       [](vec2 p) {
         const vec3 red(0.88f, 0.14f, 0.10f), blush(0.98f, 0.52f, 0.18f);
         // The blush grows to the right and downwards and stops at 0.6, so some red always stays
         // in the mix. At (0.8, 0.4) it is 0.45.
         return vec4(glm::mix(red, blush, std::clamp((p.x - 0.55f) * 1.8f - (p.y - 0.4f), 0.f, 0.6f)), 1);
       }},
      {[](vec2 p) { return Ellipse(p, {0.34f, 0.56f}, {0.05f, 0.09f}, -25); }, Flat({1, 0.85f, 0.8f}, 0.6f), false,
       false},
      {[](vec2 p) { return Capsule(p, {0.5f, 0.68f}, {0.55f, 0.88f}, 0.028f); }, Flat(kWoodDark)},
      {[](vec2 p) { return Ellipse(p, {0.68f, 0.82f}, {0.12f, 0.055f}, 20); }, Flat(kGreenLeaf)},
  };
}

std::vector<Layer> Pear() {
  // The wide blend of 0.14 fills the waist between the two circles, which would otherwise show a
  // crease.
  return {
      {[](vec2 p) { return SmoothUnion(Circle(p, {0.5f, 0.33f}, 0.24f), Circle(p, {0.5f, 0.62f}, 0.14f), 0.14f); },
       [](vec2 p) {
         const vec3 green(0.72f, 0.80f, 0.22f), gold(0.96f, 0.82f, 0.28f);
         // Runs from green at x = 0.21 to gold at 0.93, so the pear, between 0.26 and 0.74, shows
         // neither colour pure.
         return vec4(glm::mix(green, gold, std::clamp(p.x * 1.4f - 0.3f, 0.f, 1.f)), 1);
       }},
      {[](vec2 p) { return Ellipse(p, {0.4f, 0.4f}, {0.05f, 0.1f}, -10); }, Flat({1, 1, 0.85f}, 0.5f), false, false},
      {[](vec2 p) { return Capsule(p, {0.5f, 0.74f}, {0.45f, 0.9f}, 0.026f); }, Flat(kWoodDark)},
      {[](vec2 p) { return Ellipse(p, {0.33f, 0.84f}, {0.11f, 0.05f}, -25); }, Flat(kGreenLeaf)},
  };
}

std::vector<Layer> Water() {
  // Taking the maximum with a half plane cuts a ring: the strap keeps its part above y = 0.5 and
  // the light arc its part below 0.32. The round body follows the neck, so it hides the neck's
  // lower end.
  return {
      {[](vec2 p) { return std::max(Ring(p, {0.5f, 0.5f}, 0.4f, 0.03f), 0.5f - p.y); }, Flat(kLeather)},
      {[](vec2 p) { return Box(p, {0.5f, 0.8f}, {0.07f, 0.07f}, 0.01f); }, Flat(kSteel)},
      {[](vec2 p) { return Box(p, {0.5f, 0.9f}, {0.055f, 0.05f}, 0.02f); }, Flat({0.72f, 0.52f, 0.32f})},
      {[](vec2 p) { return Circle(p, {0.5f, 0.42f}, 0.32f); }, Vertical({0.16f, 0.36f, 0.72f}, {0.36f, 0.62f, 0.95f}, 0.1f, 0.74f)},
      {[](vec2 p) { return Ring(p, {0.5f, 0.42f}, 0.3f, 0.028f); }, Flat(kLeather)},
      {[](vec2 p) { return std::max(Ring(p, {0.5f, 0.3f}, 0.17f, 0.028f), p.y - 0.32f); }, Flat({0.7f, 0.88f, 1.0f})},
      {[](vec2 p) { return Ellipse(p, {0.38f, 0.56f}, {0.05f, 0.08f}, -30); }, Flat({1, 1, 1}, 0.55f), false, false},
  };
}

std::vector<Layer> CookedMeat() {
  // The bone comes first, so the meat covers its upper end and only the shaft and the two knobs
  // show.
  return {
      {[](vec2 p) { return Capsule(p, {0.4f, 0.4f}, {0.2f, 0.2f}, 0.055f); }, Flat(kCream)},
      {[](vec2 p) { return Circle(p, {0.13f, 0.22f}, 0.065f); }, Flat(kCream)},
      {[](vec2 p) { return Circle(p, {0.22f, 0.13f}, 0.065f); }, Flat(kCream)},
      {[](vec2 p) { return Ellipse(p, {0.6f, 0.6f}, {0.32f, 0.23f}, 45); },
       [](vec2 p) {
         // The seed is fixed here, so the crust spots depend on position alone and not on the
         // icon's place in the table.
         const float n = FractalNoise(p.x * 9, p.y * 9, 0.5f, 3, 2, 0.5f, 17);
         const vec3 roast(0.74f, 0.36f, 0.14f), crust(0.50f, 0.22f, 0.08f), glaze(0.94f, 0.58f, 0.24f);
         // Glaze gathers towards the upper left: 0.3 of it on the diagonal y = x, none once x
         // exceeds y by 0.15, and the cap of 0.8 once y exceeds x by 0.25.
         vec3 c = glm::mix(roast, glaze, std::clamp((p.y - p.x) * 2 + 0.3f, 0.f, 0.8f));
         return vec4(n > 0.22f ? crust : c, 1);
       }},
      {[](vec2 p) { return Ellipse(p, {0.5f, 0.7f}, {0.1f, 0.04f}, 45); }, Flat({1, 0.9f, 0.7f}, 0.55f), false, false},
  };
}

std::vector<Layer> Medicine() {
  const vec3 glass(0.32f, 0.72f, 0.50f), red(0.86f, 0.14f, 0.12f);
  // The label is exactly as wide as the bottle, so it looks wrapped round it. The cross is the
  // minimum, the union, of two bars in one layer. As two layers, each bar would get its own dark
  // rim and a line would cut through the middle.
  return {
      {[](vec2 p) { return Box(p, {0.5f, 0.36f}, {0.22f, 0.25f}, 0.08f); }, Flat(glass)},
      {[](vec2 p) { return Box(p, {0.5f, 0.68f}, {0.08f, 0.1f}, 0.02f); }, Flat(glass * 1.1f)},
      {[](vec2 p) { return Box(p, {0.5f, 0.83f}, {0.1f, 0.07f}, 0.025f); }, Flat({0.72f, 0.52f, 0.32f})},
      {[](vec2 p) { return Box(p, {0.5f, 0.34f}, {0.22f, 0.12f}, 0.01f); }, Flat(kCream)},
      {[](vec2 p) { return std::min(Box(p, {0.5f, 0.34f}, {0.09f, 0.03f}), Box(p, {0.5f, 0.34f}, {0.03f, 0.09f})); },
       Flat(red)},
      {[](vec2 p) { return Box(p, {0.34f, 0.52f}, {0.025f, 0.06f}, 0.02f); }, Flat({1, 1, 1}, 0.5f), false, false},
  };
}

std::vector<Layer> Sparkle(vec2 c, float r) {
  // Neither outlined nor shaded, so a sparkle stays bright and can float beside its object without
  // a dark edge of its own.
  return {{[=](vec2 p) {
             const vec2 d = glm::abs(p - c);
             // Two thin crossed bars. Subtracting 0.004 thickens them on every side, which matters
             // for small ones: at r = 0.06 a bar is about 0.027 thick, under two pixels.
             return std::min(Box(d, {0, 0}, {r, r * 0.16f}), Box(d, {0, 0}, {r * 0.16f, r})) - 0.004f;
           },
           Flat({1, 0.98f, 0.85f}), false, false}};
}

std::vector<Layer> Gold() {
  const std::vector<vec2> outline = {{0.14f, 0.36f}, {0.3f, 0.2f}, {0.62f, 0.16f}, {0.86f, 0.3f},
                                     {0.84f, 0.56f}, {0.64f, 0.7f}, {0.36f, 0.68f}, {0.16f, 0.54f}};
  const std::vector<vec2> facet = {{0.24f, 0.5f}, {0.38f, 0.62f}, {0.6f, 0.6f}, {0.52f, 0.44f}, {0.32f, 0.4f}};
  // Uses the facet's edge from (0.52, 0.44) to (0.6, 0.6) again, so the light and dark faces
  // touch.
  const std::vector<vec2> shade = {{0.52f, 0.44f}, {0.6f, 0.6f}, {0.8f, 0.5f}, {0.78f, 0.32f}, {0.6f, 0.26f}};
  std::vector<Layer> l = {{[=](vec2 p) { return Polygon(p, outline); }, Flat(kGold)},
                          {[=](vec2 p) { return Polygon(p, facet); }, Flat({1, 0.92f, 0.55f})},
                          {[=](vec2 p) { return Polygon(p, shade); }, Flat(kGoldDeep)}};
  Append(l, Sparkle({0.74f, 0.78f}, 0.1f));
  Append(l, Sparkle({0.26f, 0.8f}, 0.06f));
  return l;
}

std::vector<Layer> ArrowHead() {
  const std::vector<vec2> head = {{0.5f, 0.92f}, {0.78f, 0.36f}, {0.59f, 0.44f}, {0.58f, 0.2f},
                                  {0.42f, 0.2f}, {0.41f, 0.44f}, {0.22f, 0.36f}};
  // The left half of `head`, split at x = 0.5 and using the same corners. It is unshaded, so no
  // rim darkens the seam, and it hides the left half's rim. A change to the left corners of `head`
  // has to be made here too.
  const std::vector<vec2> light = {{0.5f, 0.92f}, {0.5f, 0.2f}, {0.42f, 0.2f}, {0.41f, 0.44f}, {0.22f, 0.36f}};
  std::vector<Layer> l = {{[](vec2 p) { return Capsule(p, {0.5f, 0.2f}, {0.5f, 0.06f}, 0.045f); }, Grain(kWood, {0, 1})},
                          {[=](vec2 p) { return Polygon(p, head); }, Flat(kGoldDeep)},
                          {[=](vec2 p) { return Polygon(p, light); }, Flat(kGold), false, false}};
  Append(l, Sparkle({0.3f, 0.74f}, 0.07f));
  return l;
}

// Builds one arrow between any two different points. Lengths along it are fixed, so a longer arrow
// only gets a longer bare shaft.
std::vector<Layer> Arrow(vec2 nock, vec2 tip, vec3 head) {
  // Measured back from the tip: the shaft stops 0.1 short, and the head, painted after it, covers
  // the rounded end.
  const Frame f(nock, tip);
  std::vector<Layer> l = {
      {[=](vec2 p) { return Capsule(p, nock, f(-0.1f, 0), 0.022f); }, Flat(kWood)},
      {[=](vec2 p) { return Polygon(p, {f(0.03f, 0), f(-0.14f, 0.07f), f(-0.12f, 0), f(-0.14f, -0.07f)}); }, Flat(head)},
  };
  // The reversed frame has its origin at the nock, and negative `a` now runs up the shaft towards
  // the head. Each feather is widest near the nock and tapers to the shaft 0.18 along.
  const Frame back(tip, nock);
  l.push_back({[=](vec2 p) { return Polygon(p, {back(-0.02f, 0), back(-0.18f, 0), back(-0.02f, 0.08f)}); },
               Flat({0.86f, 0.2f, 0.22f})});
  l.push_back({[=](vec2 p) { return Polygon(p, {back(-0.02f, 0), back(-0.02f, -0.08f), back(-0.18f, 0)}); },
               Flat({0.97f, 0.95f, 0.9f})});
  return l;
}

std::vector<Layer> SilverArrows() {
  // The second arrow is appended after the first and so passes in front of it where they cross.
  std::vector<Layer> l = Arrow({0.16f, 0.12f}, {0.86f, 0.86f}, kSteel);
  Append(l, Arrow({0.84f, 0.12f}, {0.14f, 0.86f}, kSteel));
  return l;
}

std::vector<Layer> Sword() {
  // Everything is measured back from the point: blade to 0.64, guard at 0.65, grip from 0.69 to
  // 0.82, pommel at 0.86.
  const Frame f({0.16f, 0.16f}, {0.86f, 0.86f});
  // The bright half of the blade takes only the side with positive `b` and is unshaded, which
  // leaves a clean ridge down the middle. The guard comes last to cover the joint between blade
  // and grip.
  return {
      {[=](vec2 p) { return Capsule(p, f(-0.69f, 0), f(-0.82f, 0), 0.04f); }, Grain(kLeather, f.u, 120)},
      {[=](vec2 p) { return Circle(p, f(-0.86f, 0), 0.06f); }, Flat(kGold)},
      {[=](vec2 p) { return Polygon(p, {f(0, 0), f(-0.12f, 0.065f), f(-0.64f, 0.065f), f(-0.64f, -0.065f), f(-0.12f, -0.065f)}); },
       Flat(kSteel * 0.9f)},
      {[=](vec2 p) { return Polygon(p, {f(0, 0), f(-0.12f, 0.065f), f(-0.64f, 0.065f), f(-0.64f, 0)}); },
       Flat({0.95f, 0.97f, 1.0f}), false, false},
      {[=](vec2 p) { return Capsule(p, f(-0.65f, 0.17f), f(-0.65f, -0.17f), 0.045f); }, Flat(kGold)},
  };
}

std::vector<Layer> Axe() {
  const vec2 base(0.22f, 0.1f), top(0.6f, 0.84f);
  const Frame f(base, top);
  // The blade lies on the haft's right, at positive `b`. The last layer is a strip along its outer
  // edge, from `b` 0.27 to 0.34, left unshaded so that no rim dulls the sharpened steel.
  return {
      {[=](vec2 p) { return Capsule(p, base, top, 0.045f); }, Grain(kWood, f.u)},
      {[=](vec2 p) { return Polygon(p, {f(0.05f, -0.06f), f(0.05f, 0.06f), f(-0.14f, 0.06f), f(-0.14f, -0.06f)}); },
       Flat(kIron)},
      {[=](vec2 p) { return Polygon(p, {f(0.04f, 0.05f), f(0.14f, 0.34f), f(-0.3f, 0.34f), f(-0.13f, 0.05f)}); },
       Flat(kSteel * 0.88f)},
      {[=](vec2 p) { return Polygon(p, {f(0.14f, 0.34f), f(-0.3f, 0.34f), f(-0.26f, 0.27f), f(0.1f, 0.27f)}); },
       Flat({0.97f, 0.98f, 1.0f}), false, false},
  };
}

std::vector<Layer> Pickaxe() {
  const vec2 base(0.2f, 0.1f), top(0.62f, 0.78f);
  const Frame f(base, top);
  // The head is an arc about a point 0.34 down the haft. Its radius of 0.38 carries the middle of
  // the arc 0.04 past the haft's top.
  const vec2 centre = f(-0.34f, 0);
  return {
      {[=](vec2 p) { return Capsule(p, base, top, 0.042f); }, Grain(kWood, f.u)},
      {[=](vec2 p) {
         // Keeps the part of the ring at least half a radius from the centre along the haft. As
         // the cosine of 60 degrees is 0.5, that leaves 60 degrees on either side.
         const float arc = std::max(Ring(p, centre, 0.38f, 0.05f), -(glm::dot(p - centre, f.u) - 0.38f * 0.5f));
         // 0.5 and 0.866 are the cosine and sine of 60 degrees, which puts the small circles on
         // the two cut ends. The blend below then rounds the square cuts off.
         const float ends = std::min(Circle(p, centre + (f.u * 0.5f + f.v * 0.866f) * 0.38f, 0.02f),
                                     Circle(p, centre + (f.u * 0.5f - f.v * 0.866f) * 0.38f, 0.02f));
         return SmoothUnion(arc, ends, 0.04f);
       },
       Flat(kIron * 1.1f)},
      {[=](vec2 p) { return Box(p, top, {0.07f, 0.07f}, 0.02f); }, Flat(kIron * 0.85f)},
  };
}

std::vector<Layer> Bow() {
  const vec2 centre(0.18f, 0.5f);
  // The cut lies half a radius right of the centre, at x = 0.4, so the limb spans 60 degrees up
  // and down. The tips below use the matching sine of 0.866, and a change to one factor needs the
  // other changed too.
  const float radius = 0.44f, cut = centre.x + radius * 0.5f;
  const vec2 topTip(cut, centre.y + radius * 0.866f), bottomTip(cut, centre.y - radius * 0.866f);
  // The string runs between the tips and is painted first, so the limb covers its ends. The grip
  // is the same ring, slightly wider and kept within 0.09 of mid-height. It needs no cut at the
  // left, since that side of the ring lies outside the picture.
  return {
      {[=](vec2 p) { return Capsule(p, topTip, bottomTip, 0.012f); }, Flat(kCream)},
      {[=](vec2 p) {
         float d = std::max(Ring(p, centre, radius, 0.058f), cut - p.x);
         return std::min(d, std::min(Circle(p, topTip, 0.05f), Circle(p, bottomTip, 0.05f)));
       },
       Grain(kWood * 1.05f, {0, 1})},
      {[=](vec2 p) { return std::max(Ring(p, centre, radius, 0.068f), std::abs(p.y - 0.5f) - 0.09f); }, Flat(kLeather)},
  };
}

std::vector<Layer> BuildingKit() {
  const vec3 paint(0.80f, 0.28f, 0.18f);
  // The handle and the hammer come before the box, which hides the foot of the hammer's shaft so
  // that it seems to stand inside.
  return {
      {[](vec2 p) { return std::max(Ring(p, {0.5f, 0.5f}, 0.16f, 0.035f), 0.5f - p.y); }, Flat(kWoodDark)},
      {[](vec2 p) { return Capsule(p, {0.6f, 0.42f}, {0.74f, 0.86f}, 0.035f); }, Grain(kWood, {0.3f, 1})},
      {[](vec2 p) { return Capsule(p, {0.62f, 0.9f}, {0.9f, 0.82f}, 0.05f); }, Flat(kIron)},
      {[=](vec2 p) { return Box(p, {0.5f, 0.3f}, {0.38f, 0.18f}, 0.03f); }, Flat(paint)},
      {[](vec2 p) { return Box(p, {0.5f, 0.45f}, {0.38f, 0.035f}, 0.01f); }, Flat(kWoodLight)},
      {[](vec2 p) { return Box(p, {0.5f, 0.3f}, {0.07f, 0.05f}, 0.015f); }, Flat(kGold)},
  };
}

std::vector<Layer> Tent() {
  // The order builds the depth: the pole shows only above the peak, the dark opening lies on the
  // canvas, and the flaps cover the opening's sides.
  return {
      {[](vec2 p) { return Capsule(p, {0.5f, 0.84f}, {0.5f, 0.95f}, 0.025f); }, Flat(kWoodDark)},
      {[](vec2 p) { return Polygon(p, {{0.5f, 0.86f}, {0.06f, 0.14f}, {0.94f, 0.14f}}); },
       [](vec2 p) { return vec4(kCanvas * (p.x < 0.5f ? 1.05f : 0.88f), 1); }},
      {[](vec2 p) { return Polygon(p, {{0.5f, 0.7f}, {0.34f, 0.14f}, {0.66f, 0.14f}}); }, Flat({0.28f, 0.18f, 0.12f})},
      {[](vec2 p) { return Polygon(p, {{0.5f, 0.7f}, {0.3f, 0.14f}, {0.38f, 0.14f}}); }, Flat(kCanvas * 1.12f)},
      {[](vec2 p) { return Polygon(p, {{0.5f, 0.7f}, {0.62f, 0.14f}, {0.7f, 0.14f}}); }, Flat(kCanvas * 0.95f)},
      {[](vec2 p) { return Capsule(p, {0.02f, 0.12f}, {0.98f, 0.12f}, 0.02f); }, Flat(kWoodDark)},
  };
}

std::vector<Layer> CampFire() {
  // The first shape returns only -1 or 1, a mask and not a distance. That works because the layer
  // is neither outlined nor shaded, so the value serves for coverage alone. The mask ends where
  // the glow is nearly clear, so its hard border hardly shows.
  return {
      {[](vec2 p) { return Glow({0.5f, 0.5f}, 0.45f, {1, 0.6f, 0.2f}, 0.5f)(p).a > 0.01f ? -1.f : 1.f; },
       Glow({0.5f, 0.48f}, 0.45f, {1, 0.62f, 0.22f}, 0.45f), false, false},
      {[](vec2 p) { return Capsule(p, {0.14f, 0.14f}, {0.86f, 0.34f}, 0.06f); }, Grain(kBark, {1, 0.28f})},
      {[](vec2 p) { return Capsule(p, {0.14f, 0.34f}, {0.86f, 0.14f}, 0.06f); }, Grain(kBark * 0.9f, {1, -0.28f})},
      {[](vec2 p) { return SmoothUnion(Circle(p, {0.5f, 0.44f}, 0.17f), Polygon(p, {{0.5f, 0.92f}, {0.35f, 0.5f}, {0.65f, 0.5f}}), 0.06f); },
       Vertical({0.92f, 0.24f, 0.08f}, {1.0f, 0.62f, 0.14f}, 0.3f, 0.9f)},
      {[](vec2 p) { return SmoothUnion(Circle(p, {0.5f, 0.42f}, 0.09f), Polygon(p, {{0.5f, 0.7f}, {0.42f, 0.44f}, {0.58f, 0.44f}}), 0.04f); },
       Flat({1.0f, 0.88f, 0.36f}), false},
  };
}

std::vector<Layer> CrystalLayers(vec2 base, float degrees, float width, float height, vec3 c) {
  const float a = glm::radians(degrees);
  // The angle is measured from upright, and a positive one leans the crystal to the right.
  const vec2 up(std::sin(a), std::cos(a)), right(up.y, -up.x);
  // Maps crystal coordinates to the picture: x across from the middle of the foot, y up the axis.
  // It holds copies, so the shapes can keep it after this function returns.
  auto P = [=](float x, float y) { return base + right * x + up * y; };
  // The tip stands 1.6 widths above the shoulders: width 0.11 and height 0.56 put it at 0.736. The
  // left half is painted brighter and unshaded, so its colour is limited to 1 here, as PaintIcon
  // clamps only shaded layers. Full blue times 1.2 would otherwise be 1.2.
  return {{[=](vec2 p) { return Polygon(p, {P(-width, 0), P(width, 0), P(width, height), P(0, height + width * 1.6f), P(-width, height)}); },
           Flat(c * 0.82f)},
          {[=](vec2 p) { return Polygon(p, {P(-width, 0), P(0, 0), P(0, height + width * 1.6f), P(-width, height)}); },
           Flat(glm::min(c * 1.2f, vec3(1))), false, false}};
}

std::vector<Layer> BlueCrystal() {
  const vec3 blue(0.34f, 0.6f, 1.0f);
  // The halo's circle and its glow share the radius 0.46, so the light has faded to nothing where
  // the shape ends.
  std::vector<Layer> l = {{[](vec2 p) { return Circle(p, {0.5f, 0.5f}, 0.46f); }, Glow({0.5f, 0.5f}, 0.46f, {0.4f, 0.7f, 1}, 0.55f), false, false}};
  Append(l, CrystalLayers({0.3f, 0.14f}, -28, 0.08f, 0.34f, blue * 0.9f));
  Append(l, CrystalLayers({0.7f, 0.14f}, 26, 0.08f, 0.3f, {0.5f, 0.82f, 1.0f}));
  // Appended after the two leaning crystals so that it stands in front of them.
  Append(l, CrystalLayers({0.5f, 0.1f}, 0, 0.11f, 0.56f, blue));
  // The rock comes last and covers the feet of all three crystals.
  l.push_back({[](vec2 p) { return Ellipse(p, {0.5f, 0.12f}, {0.36f, 0.07f}); }, Flat(kStone * 0.8f)});
  return l;
}

std::vector<Layer> HealthCrystal() {
  const vec3 pink(0.98f, 0.36f, 0.52f), red(0.82f, 0.12f, 0.24f);
  // The facets overlap on purpose: the whole diamond in red, its left half in pink, then the pale
  // top across both halves. Changing the order would hide a facet.
  std::vector<Layer> l = {
      {[](vec2 p) { return Circle(p, {0.5f, 0.5f}, 0.46f); }, Glow({0.5f, 0.5f}, 0.46f, {1, 0.4f, 0.55f}, 0.55f), false, false},
      {[](vec2 p) { return Polygon(p, {{0.5f, 0.94f}, {0.8f, 0.58f}, {0.5f, 0.06f}, {0.2f, 0.58f}}); }, Flat(red)},
      {[](vec2 p) { return Polygon(p, {{0.5f, 0.94f}, {0.5f, 0.06f}, {0.2f, 0.58f}}); }, Flat(pink), false, false},
      {[](vec2 p) { return Polygon(p, {{0.5f, 0.94f}, {0.8f, 0.58f}, {0.2f, 0.58f}}); }, Flat({1, 0.62f, 0.72f}), false, false},
      {[](vec2 p) {
         // Two circles for the lobes and a triangle for the point, joined in one layer so that the
         // dark rim follows the whole heart and not each piece.
         const float heart = std::min(std::min(Circle(p, {0.435f, 0.53f}, 0.075f), Circle(p, {0.565f, 0.53f}, 0.075f)),
                                      Polygon(p, {{0.365f, 0.5f}, {0.635f, 0.5f}, {0.5f, 0.3f}}));
         return heart;
       },
       Flat({1, 0.96f, 0.96f})},
  };
  return l;
}

std::vector<Layer> Floor() {
  const vec2 top(0.5f, 0.8f), right(0.95f, 0.54f), bottom(0.5f, 0.28f), left(0.05f, 0.54f);
  // The first layer is the slab's thickness: the two lower edges dropped by 0.1, brighter left of
  // the middle than right. The top face is painted over it.
  return {
      {[=](vec2 p) { return Polygon(p, {left, bottom, right, right - vec2(0, 0.1f), bottom - vec2(0, 0.1f), left - vec2(0, 0.1f)}); },
       [](vec2 p) { return vec4(kWoodDark * (p.x < 0.5f ? 1.1f : 0.85f), 1); }},
      {[=](vec2 p) { return Polygon(p, {top, left, bottom, right}); },
       [](vec2 p) {
         // Planks running from lower left to upper right, with dark gaps.
         const float s = glm::dot(p - vec2(0.5f, 0.28f), glm::normalize(vec2(-0.45f, 0.26f)));
         // `s` is negative towards the right corner. There fmod alone would return remainders of
         // zero or less, all under the gap limit, and paint the whole area dark, hence the
         // absolute value. For s = 0.3 the product is 2.85: plank 2, a light one, at 0.85 of its
         // width.
         const float cell = std::fmod(std::abs(s) * 9.5f, 1.f);
         const int index = int(std::abs(s) * 9.5f);
         vec3 c = index % 2 ? kWood : kWoodLight * 0.94f;
         if (cell < 0.12f) c = kWoodDark * 0.8f;
         return vec4(c, 1);
       }},
  };
}

Paint LogWall(float y0) {
  return [y0](vec2 p) {
    // Counts logs of height 0.115 upwards from y0. The walls pass 0.3, the top of the stone base,
    // so the lowest visible log is a whole one.
    const float t = (p.y - y0) / 0.115f;
    const float f = t - std::floor(t);
    vec3 c = int(std::floor(t)) % 2 ? kBark : kBark * 1.12f;
    // Half a sine wave over each log makes it look round: 0.8 at the seams, 1.1 along its middle.
    c *= 0.8f + 0.3f * std::sin(f * 3.14159f);
    return vec4(c, 1);
  };
}

Paint StoneBase() {
  return [](vec2 p) {
    const int row = int(std::floor((p.y - 0.1f) / 0.1f));
    // Shifts the odd row by about half a stone, each being 1/6 wide, so the upright joints do not
    // line up.
    const float x = p.x + (row % 2 ? 0.08f : 0.f);
    const float cx = std::fmod(x * 6.f, 1.f), cy = std::fmod((p.y - 0.1f) / 0.1f, 1.f);
    // The row term starts each row at a different one of the four tones. At (0.5, 0.25) the row is
    // 1 and the shifted x is 0.58, giving 3 + 7 = 10, so tone 2 and a factor of 0.98.
    const int cell = int(x * 6.f) + row * 7;
    vec3 c = kStone * (0.86f + 0.06f * float(cell % 4));
    // Overrides the tone with mortar along the left and lower side of each stone, which is enough
    // because the neighbours supply the other two sides.
    if (cx < 0.08f || cy < 0.1f) c = kStone * 0.6f;
    return vec4(c, 1);
  };
}

std::vector<Layer> WallLayers(bool door) {
  // The posts follow the logs and stones to hide their ends, and the beam then caps the posts.
  std::vector<Layer> l = {
      {[](vec2 p) { return Box(p, {0.5f, 0.55f}, {0.4f, 0.33f}); }, LogWall(0.3f)},
      {[](vec2 p) { return Box(p, {0.5f, 0.2f}, {0.4f, 0.1f}); }, StoneBase()},
      {[](vec2 p) { return std::min(Box(p, {0.12f, 0.5f}, {0.045f, 0.4f}), Box(p, {0.88f, 0.5f}, {0.045f, 0.4f})); },
       Grain(kWoodDark, {0, 1})},
      {[](vec2 p) { return Box(p, {0.5f, 0.88f}, {0.43f, 0.035f}); }, Grain(kWood, {1, 0})},
  };
  if (door) {
    l.push_back({[](vec2 p) { return Box(p, {0.5f, 0.4f}, {0.17f, 0.3f}); }, Grain(kWood, {0, 1})});
    // The frame and the opening both end at y = 0.1, the foot of the wall, so wood shows at the
    // sides and top but there is no sill.
    l.push_back({[](vec2 p) { return Box(p, {0.5f, 0.37f}, {0.12f, 0.27f}); }, Flat({0.16f, 0.1f, 0.07f})});
  }
  return l;
}

std::vector<Layer> Roof() {
  return {
      {[](vec2 p) { return Polygon(p, {{0.5f, 0.74f}, {0.82f, 0.46f}, {0.82f, 0.16f}, {0.18f, 0.16f}, {0.18f, 0.46f}}); },
       Grain(kWoodLight * 0.9f, {0, 1})},
      {[](vec2 p) { return Polygon(p, {{0.5f, 0.9f}, {0.96f, 0.48f}, {0.96f, 0.36f}, {0.5f, 0.76f}, {0.04f, 0.36f}, {0.04f, 0.48f}}); },
       [](vec2 p) {
         // Mirrored about the ridge, so the shingle courses slope down equally on both sides.
         const float along = std::abs(p.x - 0.5f) * 0.66f + p.y;
         // Fourteen courses to the unit height, about 4.6 pixels each, with the lowest 18 percent
         // darkened as the shadow between them.
         const float f = std::fmod(along * 14.f, 1.f);
         return vec4(kShingle * (f < 0.18f ? 0.7f : 1.0f + 0.08f * std::sin(p.x * 40)), 1);
       }},
      {[](vec2 p) { return Box(p, {0.5f, 0.36f}, {0.09f, 0.1f}); }, Flat({0.2f, 0.13f, 0.09f})},
  };
}

std::vector<Layer> Stairs() {
  std::vector<vec2> outline = {{0.08f, 0.1f}, {0.92f, 0.1f}, {0.92f, 0.9f}};
  // Walks from the top step down to the left, so the corners continue round from the right side.
  // Each turn adds a tread from right to left and then the drop of 0.16: for i = 4, from (0.92,
  // 0.9) to (0.752, 0.9) and down to 0.74.
  for (int i = 4; i >= 0; --i) {
    const float x = 0.08f + 0.168f * float(i), y = 0.1f + 0.16f * float(i + 1);
    outline.push_back({x + 0.168f, y});
    outline.push_back({x, y});
    outline.push_back({x, y - 0.16f});
  }
  // The last drop ends on the starting corner (0.08, 0.1), which is removed because Polygon closes
  // the outline itself.
  outline.pop_back();
  return {{[=](vec2 p) { return Polygon(p, outline); },
           [](vec2 p) {
             // The height within one step, using the same start and rise as the outline. The top
             // 22 percent is painted light as the tread, so a change to the rise must be made in
             // both places.
             const float f = std::fmod((p.y - 0.1f) / 0.16f, 1.f);
             return vec4(f > 0.78f ? kWoodLight : kWood * (0.92f + 0.1f * std::sin(p.x * 50)), 1);
           }}};
}

std::vector<Layer> Fence() {
  // The rails go in first, so the pickets stand in front of them.
  std::vector<Layer> l;
  for (float y : {0.36f, 0.66f})
    l.push_back({[y](vec2 p) { return Box(p, {0.5f, y}, {0.46f, 0.05f}, 0.01f); }, Grain(kWood, {1, 0})});
  for (float x : {0.18f, 0.5f, 0.82f})
    l.push_back({[x](vec2 p) {
                   // The point's base lies exactly on the post's top at 0.78, and the union makes
                   // them one part without a line between.
                   return std::min(Box(p, {x, 0.44f}, {0.065f, 0.34f}), Polygon(p, {{x - 0.065f, 0.78f}, {x + 0.065f, 0.78f}, {x, 0.92f}}));
                 },
                 Grain(kWoodDark * 1.1f, {0, 1})});
  return l;
}

// --- Painting ---

// How much of a pixel of these icons a shape covers.
float Coverage(float distance) { return icon_shapes::Coverage(distance, kItemIconSize); }

// Works pixel by pixel in two passes over the layers: the first finds the joint silhouette for the
// dark edge, the second paints the parts over it. The same layers and seed give the same pixels.
std::shared_ptr<Texture> PaintIcon(const std::vector<Layer>& layers, int seed) {
  auto texture = std::make_shared<Texture>(kItemIconSize, kItemIconSize);
  texture->wrapMode = WrapMode::Clamp;
  for (int y = 0; y < kItemIconSize; ++y)
    for (int x = 0; x < kItemIconSize; ++x) {
      // Samples at pixel centres, so the first lies at 0.5/64. Row 0 is the bottom of the picture,
      // since y points up.
      const vec2 p((float(x) + 0.5f) / kItemIconSize, (float(y) + 0.5f) / kItemIconSize);
      // Starts far away, so an icon without outlined layers would get no dark edge.
      float outline = 1e9f;
      for (const Layer& l : layers)
        if (l.outlined) outline = std::min(outline, l.shape(p));
      vec4 px(0);
      // Subtracting 0.045 grows the silhouette by nearly three pixels. It is laid down before any
      // part, so only the border outside them stays visible as an edge.
      px = Over(px, vec4(0.10f, 0.06f, 0.04f, 0.92f * Coverage(outline - 0.045f)));
      // Worked out once per pixel and shared by the layers, so the grain runs on unbroken from one
      // part to the next.
      const float grain = 1 + 0.07f * FractalNoise(p.x * 14, p.y * 14, 0.5f, 3, 2, 0.5f, seed);
      // 0.88 in the middle, rising to 1.08 at the upper left corner and falling to 0.68 at the
      // lower right.
      const float light = 0.88f + 0.26f * (p.y - 0.5f) - 0.14f * (p.x - 0.5f);
      for (const Layer& l : layers) {
        const float d = l.shape(p);
        const float cover = Coverage(d);
        if (cover <= 0) continue;
        vec4 c = l.paint(p);
        if (l.shaded) {
          vec3 rgb = vec3(c) * light * grain;
          // The rim is just under two pixels wide. It comes from each layer's own distance, so a
          // part lying on top of another is still set off from it.
          if (d > -0.028f) rgb *= 0.72f;  // a darker rim inside each part's edge
          // Light and bright paints can pass 1 together, so the colour is limited here, while the
          // alpha stays as painted.
          c = vec4(glm::clamp(rgb, vec3(0), vec3(1)), c.a);
        }
        // Coverage goes into the alpha alone, which softens the part's edge without darkening its
        // colour.
        px = Over(px, vec4(vec3(c), c.a * cover));
      }
      texture->SetPixel(x, y, px);
    }
  texture->Apply();
  return texture;
}

struct IconEntry {
  std::string_view name;
  // A plain function pointer, so an entry costs nothing until its icon is painted. The function
  // can take no arguments.
  std::vector<Layer> (*layers)();
};

// The table's functions take no parameters, so these two fix the door flag.
std::vector<Layer> WallIcon() { return WallLayers(false); }
std::vector<Layer> DoorwayIcon() { return WallLayers(true); }

// An entry's position sets its grain seed. Add new icons at the end: one put in the middle would
// change the grain of those after it.
const IconEntry kIcons[] = {
    {"WoodItem", Wood},           {"StoneItem", Stone},           {"AppleItem", Apple},
    {"PearItem", Pear},           {"WaterItem", Water},           {"CookedMeatItem", CookedMeat},
    {"MedicineItem", Medicine},   {"GoldItem", Gold},             {"ArrowHeadItem", ArrowHead},
    {"SilverArrowItem", SilverArrows}, {"SwordItem", Sword},      {"AxeItem", Axe},
    {"PickaxeItem", Pickaxe},     {"BowItem", Bow},               {"BuildingKitItem", BuildingKit},
    {"TentItem", Tent},           {"CampFireItem", CampFire},     {"BlueCrystalItem", BlueCrystal},
    {"HealthCrystalItem", HealthCrystal}, {"Floor", Floor},       {"Wall", WallIcon},
    {"Doorway", DoorwayIcon},     {"Roof", Roof},                 {"Stairs", Stairs},
    {"Fence", Fence},
};

// Taken from the table so that the two cannot drift apart. It must stay below kIcons, whose size
// and names it reads.
const std::array<std::string_view, std::size(kIcons)> kNames = [] {
  std::array<std::string_view, std::size(kIcons)> names{};
  for (size_t i = 0; i < std::size(kIcons); ++i) names[i] = kIcons[i].name;
  return names;
}();

}  // namespace

// The span points at a static array in table order, so callers may keep it.
std::span<const std::string_view> ItemIconNames() { return kNames; }

// Names must match exactly, including case. The layers are built anew on each call and dropped
// after painting.
std::shared_ptr<Texture> PaintItemIcon(std::string_view itemName) {
  for (size_t i = 0; i < std::size(kIcons); ++i)
    if (kIcons[i].name == itemName) return PaintIcon(kIcons[i].layers(), 70 + int(i));
  return nullptr;
}

std::shared_ptr<Sprite> ItemIconSprite(std::string_view itemName) {
  const std::string name = "ItemIcon" + std::string(itemName);
  // Looked up before painting, so later calls return the registered sprite and skip the work.
  if (std::shared_ptr<Sprite> found = AssetRegistry::Find<Sprite>(name)) return found;
  std::shared_ptr<Texture> texture = PaintItemIcon(itemName);
  // An unknown name leaves before anything is registered, so the registry never gets an empty
  // entry.
  if (!texture) return nullptr;
  // Must happen before the move below, which leaves `texture` empty.
  texture->name = name;
  std::shared_ptr<Sprite> sprite = Sprite::Create(name, std::move(texture));
  // Without this the lookup above would not find the sprite, and each call would paint and create
  // another.
  AssetRegistry::Add(sprite);
  return sprite;
}

}  // namespace veloria
