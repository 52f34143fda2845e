// Mireth painted through the main camera, her blinker, and the companion scenes' procedural click.
#include "content/mireth_avatar.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "companion/lip_sync.h"
#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace veloria {

namespace {

// Paints a 2D figure over the camera's view: points given in metres are carried through the camera
// to window pixels and drawn back to front, so later shapes cover earlier ones. OnPaint reads the
// blend-shape weights, the animator's state and the world clock, builds a View and a HeadFrame,
// and passes them to helpers for the eyes, mouth and flower. No pose is stored between paints; it
// follows from the clock and the current state. The blinker writes the lip-sync component's blink
// value from the same clock. The sound function stands apart and synthesises its samples from
// seeded noise.
constexpr float kPi = 3.14159265f;

const glm::vec4 kSkin{0.98f, 0.85f, 0.76f, 1};
const glm::vec4 kSkinShade{0.90f, 0.72f, 0.64f, 1};
const glm::vec4 kHair{0.30f, 0.17f, 0.40f, 1};
const glm::vec4 kHairLight{0.42f, 0.26f, 0.55f, 1};
const glm::vec4 kDress{0.44f, 0.30f, 0.76f, 1};
const glm::vec4 kDressDark{0.34f, 0.22f, 0.60f, 1};
const glm::vec4 kLine{0.25f, 0.14f, 0.22f, 1};

// A positive angle turns counter-clockwise with y up: {0, 1} turned by a quarter circle becomes
// {-1, 0}.
glm::vec2 Rotate(glm::vec2 v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Maps the avatar's local metres (x right, y up, feet at 0) to window pixels through a camera.
struct View {
  // Held by reference, so a View must not outlive the paint that looked the camera up.
  const Camera& camera;
  glm::vec3 origin;
  glm::vec2 size;
  // Stays 1 until OnPaint measures it, so S gives pixel lengths only after that step.
  float pixelsPerMetre = 1;

  // The offset is added along the world axes with z 0, so the figure stands in the world's XY
  // plane whatever the object's rotation or scale.
  glm::vec2 P(glm::vec2 local) const {
    return glm::vec2(camera.WorldToScreen(origin + glm::vec3(local, 0), size.x, size.y));
  }
  // One scale serves the whole figure's radii and line widths, while positions go through the
  // camera point by point.
  float S(float metres) const { return metres * pixelsPerMetre; }
};

// The head's frame: points relative to the head centre, turned by the tilt about the neck.
struct HeadFrame {
  const View& view;
  glm::vec2 neck;
  glm::vec2 centre;
  float tilt;

  // The offset joins the neck-to-centre vector before the turn, so the whole face swings about the
  // neck as one piece. With the centre 0.135 m above the neck and a tilt of 0.16, the centre lands
  // about 0.022 m towards -x and 0.133 m up.
  glm::vec2 P(glm::vec2 offset) const { return view.P(neck + Rotate(centre - neck + offset, tilt)); }
};

// floorY is the floor's top edge in pixels from the bottom of the window; zero or less leaves the
// floor out.
void PaintRoom(Painter& p, glm::vec2 size, float floorY) {
  const int bands = 12;
  for (int i = 0; i < bands; ++i) {
    const float f = float(i) / float(bands - 1);
    const glm::vec4 color = glm::mix(glm::vec4(0.36f, 0.30f, 0.50f, 1), glm::vec4(0.12f, 0.10f, 0.22f, 1), f);
    // The extra pixel makes neighbouring bands overlap, so fractional edges leave no gap between
    // them.
    p.Rect({0, size.y * float(i) / bands}, {size.x, size.y * float(i + 1) / bands + 1}, color);
  }
  // A window with the night outside.
  const glm::vec2 wmin{size.x * 0.05f, size.y * 0.45f}, wmax{size.x * 0.25f, size.y * 0.92f};
  p.Rect(wmin - glm::vec2(8), wmax + glm::vec2(8), {0.55f, 0.45f, 0.62f, 1}, true, 1, 6);
  p.Rect(wmin, wmax, {0.07f, 0.09f, 0.22f, 1});
  p.Circle({wmin.x + (wmax.x - wmin.x) * 0.7f, wmin.y + (wmax.y - wmin.y) * 0.75f}, 22, {0.98f, 0.95f, 0.80f, 1});
  const glm::vec2 stars[] = {{0.2f, 0.3f}, {0.35f, 0.8f}, {0.5f, 0.45f}, {0.82f, 0.3f}, {0.15f, 0.65f}, {0.6f, 0.15f}};
  // Star positions are fractions of the window's rectangle and move with its size; their radius is
  // in fixed pixels.
  for (glm::vec2 s : stars) p.Circle(wmin + s * (wmax - wmin), 2.2f, {1, 1, 0.9f, 0.9f});
  p.Line({(wmin.x + wmax.x) / 2, wmin.y}, {(wmin.x + wmax.x) / 2, wmax.y}, {0.55f, 0.45f, 0.62f, 1}, 6);
  p.Line({wmin.x, (wmin.y + wmax.y) / 2}, {wmax.x, (wmin.y + wmax.y) / 2}, {0.55f, 0.45f, 0.62f, 1}, 6);
  if (floorY > 0) p.Rect({0, 0}, {size.x, std::min(floorY, size.y)}, {0.24f, 0.18f, 0.26f, 1});
}

// A limb as a thick line with round ends.
void Limb(Painter& p, glm::vec2 a, glm::vec2 b, float width, const glm::vec4& color) {
  p.Line(a, b, color, width);
  p.Circle(a, width / 2, color);
  p.Circle(b, width / 2, color);
}

// The weights add up to a width and a height in metres, and the height picks the drawing: a curve
// when closed, a filled outline when open. A alone at 0.1 gives 0.0042 and stays closed; at 0.2 it
// gives 0.0084 and opens.
void PaintMouth(Painter& p, const HeadFrame& head, float a, float i, float u, float e, float o, float fun) {
  // U and O narrow the mouth and the others widen it. The lower bound also keeps the divisions by
  // width below away from zero: U and O both at 1 would give 0.014 and are held at 0.022.
  const float width = std::max(0.022f, 0.048f + i * 0.026f + e * 0.016f - u * 0.022f - o * 0.012f + fun * 0.012f);
  const float height = std::max(0.f, a * 0.042f + o * 0.034f + u * 0.02f + e * 0.02f + i * 0.008f);
  const float lift = 0.003f + fun * 0.012f;
  const glm::vec2 centre{0, -0.062f};
  const int steps = 12;
  if (height < 0.006f) {
    // Closed: a curve whose corners rise with Fun.
    glm::vec2 prev = head.P(centre + glm::vec2(-width / 2, lift));
    for (int k = 1; k <= steps; ++k) {
      const float x = -width / 2 + width * float(k) / steps;
      const float rel = 2 * x / width;
      const glm::vec2 next = head.P(centre + glm::vec2(x, lift * rel * rel - 0.002f));
      p.Line(prev, next, kLine, head.view.S(0.006f));
      prev = next;
    }
    return;
  }
  std::vector<glm::vec2> outline;
  // rel runs from -1 to 1 across the mouth, so the lift term is zero in the middle and full at
  // both corners.
  for (int k = 0; k <= steps; ++k) {  // upper edge, left to right
    const float x = -width / 2 + width * float(k) / steps;
    const float rel = 2 * x / width;
    outline.push_back(head.P(centre + glm::vec2(x, lift * rel * rel + height * 0.12f * (1 - rel * rel))));
  }
  // Skips both corners, which the upper edge has already added, and so closes the loop with 13 +
  // 11 points. It also keeps rel within 10/12 of the centre, so the square root never sees a
  // negative number.
  for (int k = steps - 1; k >= 1; --k) {  // lower edge, right to left
    const float x = -width / 2 + width * float(k) / steps;
    const float rel = 2 * x / width;
    outline.push_back(head.P(centre + glm::vec2(x, lift * rel * rel - height * std::sqrt(1 - rel * rel))));
  }
  p.Polygon(outline, {0.50f, 0.10f, 0.18f, 1});
  // The lower pink patch needs a well-opened mouth: with A alone, a weight above about 0.43.
  if (height > 0.018f)
    p.Ellipse(head.P(centre + glm::vec2(0, -height * 0.72f)), {head.view.S(width * 0.28f), head.view.S(height * 0.25f)},
              {0.93f, 0.48f, 0.55f, 1}, true, 1, head.tilt);
  if (a + e + i > 0.35f)
    p.Ellipse(head.P(centre + glm::vec2(0, height * 0.02f)), {head.view.S(width * 0.36f), head.view.S(0.005f)},
              {1, 1, 1, 0.95f}, true, 1, head.tilt);
  // The same outline is stroked last so that the rim lies over the patches inside it.
  p.Polygon(outline, {0.80f, 0.38f, 0.45f, 1}, false, head.view.S(0.004f));
}

// side is -1 or 1 and mirrors the eye's place. A blink above 0.8 swaps the whole eye for two
// strokes in a shallow V; below that the heights shrink with the opening while the widths stay.
void PaintEye(Painter& p, const HeadFrame& head, float side, float blink, bool listening) {
  const glm::vec2 c{side * 0.043f, 0.004f};
  // The clamp keeps the radii from turning negative or growing too large when a weight leaves 0 to
  // 1.
  const float open = 1 - std::clamp(blink, 0.f, 1.f);
  const float s = head.view.S(1);
  if (open < 0.2f) {
    p.Line(head.P(c + glm::vec2(-0.022f, 0.002f)), head.P(c + glm::vec2(0, -0.004f)), kLine, s * 0.005f);
    p.Line(head.P(c + glm::vec2(0, -0.004f)), head.P(c + glm::vec2(0.022f, 0.002f)), kLine, s * 0.005f);
  } else {
    p.Ellipse(head.P(c), {s * 0.022f, s * (0.021f * open + 0.002f)}, {1, 1, 1, 1}, true, 1, head.tilt);
    // Both irises shift the same way, towards the -x side where the hand is raised while
    // listening.
    const glm::vec2 look{listening ? -0.004f : 0.f, 0};
    p.Ellipse(head.P(c + look + glm::vec2(0, -0.002f)), {s * 0.0145f, s * 0.018f * open}, {0.42f, 0.30f, 0.72f, 1},
              true, 1, head.tilt);
    p.Ellipse(head.P(c + look + glm::vec2(0, -0.002f)), {s * 0.007f, s * 0.009f * open}, {0.12f, 0.06f, 0.18f, 1},
              true, 1, head.tilt);
    p.Circle(head.P(c + look + glm::vec2(0.005f, 0.006f * open)), s * 0.004f, {1, 1, 1, 0.95f});
    p.Line(head.P(c + glm::vec2(-0.024f, 0.018f * open)), head.P(c + glm::vec2(0.024f, 0.02f * open)), kLine,
           s * 0.004f);
  }
  const float brow = listening ? 0.058f : 0.048f;
  // The side term mirrors the slant, so the inner end of each brow sits 6 mm above the outer end.
  p.Line(head.P(c + glm::vec2(-0.02f, brow + 0.003f * side)), head.P(c + glm::vec2(0.02f, brow - 0.003f * side)),
         kHair, s * 0.005f);
}

// turn spins the petals about the flower's own centre, which stays fixed in the head's frame.
void PaintFlower(Painter& p, const HeadFrame& head, float turn) {
  const glm::vec2 c{0.085f, 0.1f};
  const float s = head.view.S(1);
  for (int k = 0; k < 5; ++k) {
    const float angle = turn + float(k) * 2 * kPi / 5;
    const glm::vec2 petal = c + Rotate({0.018f, 0}, angle);
    // head.P already tilts the petal's position but not the ellipse's own angle, so the tilt is
    // added to that separately.
    p.Ellipse(head.P(petal), {s * 0.017f, s * 0.009f}, {0.98f, 0.62f, 0.78f, 1}, true, 1,
              angle + head.tilt);
  }
  p.Circle(head.P(c), s * 0.008f, {1.0f, 0.86f, 0.35f, 1});
}

}  // namespace

// The order of the calls is the depth order, so moving a block changes what covers what. Without a
// camera only the room is painted, with no floor. Without a proxy the weights are 0, and without
// an animator the idle pose is used.
void MirethAvatar::OnPaint(Painter& p) {
  World& world = GetWorld();
  const Camera* camera = Camera::Main(world);
  const glm::vec2 size = p.Size();
  if (!camera) {
    if (paintBackground) PaintRoom(p, size, 0);
    return;
  }
  View view{*camera, transform().Position(), size};
  // Measures ten centimetres near head height and multiplies by ten: 30 pixels there mean 300 per
  // metre. It must come before the first use of S, which is in the floor line just below.
  view.pixelsPerMetre = glm::length(view.P({0, 1.6f}) - view.P({0, 1.5f})) * 10;
  if (paintBackground) PaintRoom(p, size, view.P({0, 0}).y + view.S(0.05f));

  const BlendShapeProxy* proxy = GetComponent<BlendShapeProxy>();
  auto weight = [&](const char* name) { return proxy ? proxy->GetValue(name) : 0.f; };
  const Animator* animator = GetComponent<Animator>();
  const std::string state = animator ? animator->CurrentState() : std::string();
  const bool listening = state == "Listening";
  const bool talking = state == "Talking";
  const float t = float(world.clock().time);

  const float breathe = std::sin(t * 1.6f) * 0.004f;
  // Listening holds a steady tilt of about 9 degrees; the other poses sway around upright. A
  // change of state switches the formula at once, without blending.
  const float tilt = listening ? 0.16f : talking ? std::sin(t * 3.1f) * 0.045f : std::sin(t * 0.7f) * 0.02f;
  // The absolute value makes the head bounce upwards only, by at most 7 mm.
  const float bob = talking ? std::fabs(std::sin(t * 6.5f)) * 0.007f : 0;

  // Shadow, legs and shoes.
  p.Ellipse(view.P({0, 0}), {view.S(0.32f), view.S(0.05f)}, {0, 0, 0, 0.25f});
  for (float side : {-1.f, 1.f}) {
    // The legs start at 0.6 m, above the hem at about 0.55 m, so the skirt painted later hides
    // their tops.
    Limb(p, view.P({side * 0.065f, 0.6f}), view.P({side * 0.06f, 0.05f}), view.S(0.075f), kSkinShade);
    p.Ellipse(view.P({side * 0.075f, 0.03f}), {view.S(0.06f), view.S(0.03f)}, {0.30f, 0.20f, 0.35f, 1});
  }
  // Long hair behind the body.
  const glm::vec2 neck{0, 1.44f + breathe};
  // Breathing moves neck and head together, while the bob moves only the head centre.
  const HeadFrame head{view, neck, {0, 1.575f + breathe + bob}, tilt};
  {
    const glm::vec2 back[] = {head.P({-0.14f, 0.02f}), head.P({0.14f, 0.02f}), head.P({0.18f, -0.34f}),
                              head.P({0.0f, -0.30f}), head.P({-0.18f, -0.34f})};
    p.Polygon(back, kHair);
  }
  // Dress and torso.
  {
    const glm::vec2 skirt[] = {view.P({-0.13f, 1.03f}), view.P({0.13f, 1.03f}), view.P({0.27f, 0.55f}),
                               view.P({0.0f, 0.53f}), view.P({-0.27f, 0.55f})};
    p.Polygon(skirt, kDress);
    // Only the shoulder edge breathes; the waist stays at 1.03 m so the torso does not part from
    // the skirt.
    const glm::vec2 torso[] = {view.P({-0.175f, 1.36f + breathe}), view.P({0.175f, 1.36f + breathe}),
                               view.P({0.125f, 1.03f}), view.P({-0.125f, 1.03f})};
    p.Polygon(torso, kDress);
    p.Rect(view.P({-0.13f, 1.0f}), view.P({0.13f, 1.05f}), kDressDark);
    const glm::vec2 collar[] = {view.P({-0.06f, 1.36f + breathe}), view.P({0.06f, 1.36f + breathe}),
                                view.P({0, 1.28f + breathe})};
    p.Polygon(collar, kSkin);
    for (int k = 0; k < 3; ++k)
      p.Line(view.P({-0.22f + 0.02f * float(k), 0.6f}), view.P({-0.08f + 0.04f * float(k), 1.0f}), kDressDark,
             view.S(0.006f));
  }
  // Arms: at rest, one hand cupped at her ear while she listens, both gesturing while she talks.
  for (float side : {-1.f, 1.f}) {
    const glm::vec2 shoulder{side * 0.165f, 1.33f + breathe};
    glm::vec2 elbow{side * 0.22f, 1.09f}, hand{side * 0.225f, 0.87f};
    if (listening && side < 0) {
      elbow = {-0.27f, 1.30f};
      hand = {-0.14f, 1.55f};
    } else if (talking) {
      // side shifts the phase, so the two arms do not swing in step.
      const float swing = std::sin(t * 4.2f + side * 1.3f);
      elbow = {side * 0.235f, 1.13f};
      hand = {side * (0.17f + swing * 0.03f), 1.24f + std::sin(t * 5.0f + side) * 0.03f};
    }
    Limb(p, view.P(shoulder), view.P(elbow), view.S(0.07f), kDress);
    Limb(p, view.P(elbow), view.P(hand), view.S(0.055f), kSkin);
    p.Circle(view.P(hand), view.S(0.035f), kSkin);
  }
  // Neck and head.
  p.Rect(view.P({-0.032f, 1.34f + breathe}), view.P({0.032f, 1.47f + breathe}), kSkinShade);
  const float s = view.S(1);
  // Larger than the face ellipse painted after it, so it remains visible as a rim of hair.
  p.Ellipse(head.P({0, 0.015f}), {s * 0.15f, s * 0.165f}, kHair, true, 1, tilt);
  for (float side : {-1.f, 1.f})
    p.Ellipse(head.P({side * 0.104f, -0.005f}), {s * 0.018f, s * 0.028f}, kSkinShade, true, 1, tilt);
  p.Ellipse(head.P({0, 0}), {s * 0.105f, s * 0.126f}, kSkin, true, 1, tilt);

  const float blink = weight("Blink");
  const float fun = weight("Fun");
  for (float side : {-1.f, 1.f}) {
    PaintEye(p, head, side, blink, listening);
    p.Ellipse(head.P({side * 0.066f, -0.036f}), {s * 0.022f, s * 0.012f}, {0.96f, 0.45f, 0.55f, 0.22f + 0.35f * fun},
              true, 1, tilt);
  }
  p.Line(head.P({0.002f, -0.012f}), head.P({-0.004f, -0.03f}), kSkinShade, s * 0.004f);
  PaintMouth(p, head, weight("A"), weight("I"), weight("U"), weight("E"), weight("O"), fun);

  // Bangs over the forehead.
  {
    // The arc runs from the +x side over the top to -x, and the zigzag comes back from -x to +x,
    // so the polygon closes without crossing itself. Even points hang lower and form five tips.
    std::vector<glm::vec2> bangs;
    for (int k = 0; k <= 12; ++k) {
      const float angle = kPi * float(k) / 12;
      bangs.push_back(head.P({std::cos(angle) * 0.128f, 0.02f + std::sin(angle) * 0.13f}));
    }
    for (int k = 0; k <= 8; ++k) {
      const float x = -0.115f + 0.23f * float(k) / 8;
      bangs.push_back(head.P({x, (k % 2 == 0) ? 0.05f : 0.078f}));
    }
    p.Polygon(bangs, kHair);
    p.Line(head.P({-0.05f, 0.12f}), head.P({0.02f, 0.135f}), kHairLight, s * 0.01f);
  }
  float turn = 0;
  // Only the roll about z is used; with no flower object the turn stays 0.
  if (SceneObject* flower = hairFlower.Get()) turn = glm::roll(flower->transform().Rotation());
  PaintFlower(p, head, turn);

  if (listening) {
    const glm::vec2 ear = head.P({-0.16f, 0.0f});
    for (int k = 0; k < 3; ++k) {
      // Three rings a third of a cycle apart drift outwards and grow; each has faded to nothing
      // when its phase wraps, so the jump back is not seen.
      const float phase = std::fmod(t * 1.5f + float(k) / 3, 1.f);
      p.Circle(ear - glm::vec2(s * (0.05f + 0.08f * phase), 0), s * (0.03f + 0.06f * phase),
               {0.75f, 0.90f, 1.0f, 0.8f * (1 - phase)}, false, 3);
    }
  }
  if (talking) {
    const glm::vec2 tip = head.P({0.16f, 0.08f});
    p.Ellipse(tip + glm::vec2(s * 0.09f, s * 0.05f), {s * 0.08f, s * 0.045f}, {1, 1, 1, 0.9f});
    // Each dot is bright for 60 percent of a half-second cycle, and the offsets make the light run
    // along the row.
    for (int k = 0; k < 3; ++k)
      p.Circle(tip + glm::vec2(s * (0.055f + 0.035f * float(k)), s * 0.05f), s * 0.009f,
               {0.4f, 0.3f, 0.6f, std::fmod(t * 2 + float(k) * 0.33f, 1.f) < 0.6f ? 1.f : 0.3f});
  }
}

// Writes the value each frame, also the 0 between blinks, so it overrides what others put there.
// With interval 3.7 and duration 0.16, time 3.78 gives phase 0.08 and a fully closed 1. A duration
// of 0 never reaches the division; an interval of 0 or less leaves the value as it was.
void MirethBlinker::OnFrame() {
  TalkWithLipSync* lipSync = GetComponent<TalkWithLipSync>();
  if (!lipSync || interval <= 0) return;
  const float phase = std::fmod(float(GetWorld().clock().time), interval);
  lipSync->_Blink_Value = phase < duration ? std::sin(phase / duration * kPi) : 0.f;
}

// Shapes noise with two low-pass filters and an envelope, then scales the result. The fixed seed
// gives the same noise sequence on each call.
ClipPtr MakeMuffledBump() {
  constexpr int kRate = 22050;
  // Multiplies before dividing, because 35 / 1000 is 0 in integers; the result is 771 frames.
  constexpr int kFrames = kRate * 35 / 1000;  // 35 ms
  PcmBuffer pcm;
  pcm.sampleRate = kRate;
  pcm.channels = 1;
  pcm.samples.resize(kFrames);
  uint32_t seed = 0x9E3779B9u;
  float low1 = 0, low2 = 0, peak = 0;
  for (int i = 0; i < kFrames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly and map to -1 up to just below 1.
    const float noise = float(seed >> 8) / float(1 << 24) * 2 - 1;
    low1 += 0.12f * (noise - low1);
    // Feeds on the low1 just updated; the second stage doubles the steepness of the roll-off. Each
    // stage cuts off at roughly 450 Hz.
    low2 += 0.12f * (low1 - low2);
    // A fade-in over 40 frames, about 1.8 ms, starts the sound from zero, and a 7 ms decay leaves
    // under 1 percent at the end, so neither edge jumps.
    const float envelope = std::exp(-float(i) / (kRate * 0.007f)) * std::min(1.f, float(i) / 40.f);
    pcm.samples[size_t(i)] = low2 * envelope;
    peak = std::max(peak, std::fabs(pcm.samples[size_t(i)]));
  }
  // Brings the loudest sample to 0.8; the check avoids dividing by zero on silence.
  if (peak > 0)
    for (float& v : pcm.samples) v *= 0.8f / peak;
  return AudioClip::Make("muffled_bump", std::move(pcm));
}

VELORIA_REGISTER(MirethAvatar, Behaviour) {
  type.Field("hairFlower", &MirethAvatar::hairFlower);
  type.Field("paintBackground", &MirethAvatar::paintBackground);
}

VELORIA_REGISTER(MirethBlinker, Behaviour) {
  type.Field("interval", &MirethBlinker::interval);
  type.Field("duration", &MirethBlinker::duration);
}

}  // namespace veloria
