// Mireth's room: the shell, the window onto the night, the furniture and the lights, built from boxes, cylinders,
// spheres and cones with vertex colours (faceted), a sky painted into a texture, and the floor's collider and
// navigation surface; Mireth herself for the companion scenes, and the marker she follows.
#include "content/mireth_room.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "companion/cameras.h"
#include "companion/lip_sync.h"
#include "content/mireth_avatar.h"
#include "content/survival_sounds.h"
#include "content/survivor_anim.h"
#include "content/survivor_room_anim.h"
#include "platform/audio/audio_system.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/nav/nav_components.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"
#include "platform/render/texture.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/ui_system.h"
#include "survival/player/creatures.h"
#include "wardrobe/buying_consumables.h"
#include "wardrobe/outfit_buttons.h"

namespace veloria {

namespace {

using C = glm::vec4;

constexpr float kPi = 3.14159265f;

// The room's extent: side walls at ±kHalfWidth, the back wall at kBack, the open front at kFront.
constexpr float kHalfWidth = 4.0f, kBack = 2.8f, kFront = -7.5f, kHeight = 3.2f;
// The window in the back wall.
constexpr float kWindowLeft = -2.75f, kWindowRight = -1.05f, kWindowBottom = 1.0f, kWindowTop = 2.45f;

// The palette: honey planks, rose plaster, a walnut wainscot, cream paint, linen, lavender, plum and leaf greens.
constexpr C kPlank{0.72f, 0.50f, 0.31f, 1}, kWainscot{0.50f, 0.32f, 0.22f, 1}, kPlaster{0.80f, 0.56f, 0.55f, 1};
constexpr C kCream{0.95f, 0.88f, 0.76f, 1}, kWalnut{0.44f, 0.28f, 0.18f, 1}, kOak{0.66f, 0.46f, 0.28f, 1};
constexpr C kLinen{0.96f, 0.93f, 0.88f, 1}, kLavender{0.62f, 0.50f, 0.80f, 1}, kPlum{0.55f, 0.26f, 0.42f, 1};
constexpr C kLeaf{0.30f, 0.58f, 0.32f, 1}, kLeafDark{0.20f, 0.44f, 0.26f, 1}, kTerracotta{0.78f, 0.42f, 0.28f, 1};
constexpr C kBeam{0.40f, 0.26f, 0.17f, 1}, kBrass{0.86f, 0.68f, 0.32f, 1}, kTeal{0.26f, 0.56f, 0.58f, 1};

// A small seeded generator: every build of the room is the same.
struct Seeded {
  // Holds the whole sequence: two generators started with the same number give the same values in
  // the same order. Adding or dropping a draw therefore shifts every later value taken from that
  // generator, and with it the look of whatever is drawn next.
  uint32_t state;
  float Next() {
    // The unsigned arithmetic wraps modulo 2^32, which is part of the recurrence and well defined.
    state = state * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, which a float holds exactly, so the result starts at 0 and stays
    // below 1: the largest is 16777215 / 16777216.
    return float(state >> 8) / float(1u << 24);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

// Multiplies the colour's channels and stops each at 1, leaving alpha alone. Factors below 1
// darken and factors above 1 lighten: kCream at 1.1 gives red 0.95 * 1.1 = 1.045, held at 1, and
// green 0.968, so strong lightening also shifts the hue a little.
C Shade(const C& c, float f) { return {std::min(c.r * f, 1.f), std::min(c.g * f, 1.f), std::min(c.b * f, 1.f), c.a}; }

// Builds translation * yaw * scale, so a shape is first stretched along its own axes, then turned
// about the vertical, then moved to p. Yaw is in degrees here, while the glm::rotate calls
// elsewhere in the file take radians.
glm::mat4 At(const glm::vec3& p, float yawDegrees = 0, const glm::vec3& scale = glm::vec3(1)) {
  glm::mat4 m = glm::translate(glm::mat4(1), p);
  m = glm::rotate(m, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
  return glm::scale(m, scale);
}

// A box from corner to corner.
void Box(MeshBuilder& mb, const glm::vec3& lo, const glm::vec3& hi, const C& color) {
  // The builder keeps its transform and colour until they are set again, so this helper sets both
  // before it draws. Code that draws on the builder directly after a helper inherits the helper's
  // last placement unless it sets its own. The corners must be ordered lo below hi on each axis,
  // because the size is their difference.
  mb.SetTransform(At((lo + hi) * 0.5f));
  mb.SetColor(color);
  mb.Box(hi - lo);
}

// Takes the centre of the bottom face and lifts the shape by half its height, since the builder's
// cylinder is centred on its transform. The bedside lamp's foot, at y 0.66 and 0.03 high, is thus
// centred at 0.675 and stands on the nightstand's top.
void Cylinder(MeshBuilder& mb, const glm::vec3& base, float radius, float height, const C& color, int segments = 10) {
  mb.SetTransform(At(base + glm::vec3(0, height / 2, 0)));
  mb.SetColor(color);
  mb.Cylinder(radius, height, segments);
}

// Scales a unit sphere by the three radii, so unequal radii make ellipsoids: pillows, leaves and
// the flat discs in the pictures all come from here.
void Sphere(MeshBuilder& mb, const glm::vec3& centre, const glm::vec3& radii, const C& color, int segments = 8,
            int rings = 6) {
  mb.SetTransform(At(centre, 0, radii));
  mb.SetColor(color);
  mb.Sphere(1, segments, rings);
}

// Places the cone by the centre of its base, with the same half-height lift as Cylinder. Cones
// that must be turned over are drawn on the builder directly with a rotated transform.
void Cone(MeshBuilder& mb, const glm::vec3& base, float radius, float height, const C& color, int segments = 10) {
  mb.SetTransform(At(base + glm::vec3(0, height / 2, 0)));
  mb.SetColor(color);
  mb.Cone(radius, height, segments);
}

// A quad facing `normal`, corners counter-clockwise seen from the front.
void Quad(MeshBuilder& mb, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
          const C& color) {
  // The corners are already in the mesh's own space, so the transform left by the previous shape
  // has to be cleared or it would move them.
  mb.SetTransform(glm::mat4(1));
  mb.SetColor(color);
  mb.FlatQuad(a, b, c, d);
}

std::shared_ptr<Material> RoomMaterial(const std::string& name, float smoothness = 0.1f, bool doubleSided = false) {
  auto m = MakeMaterial(name);
  m->smoothness = smoothness;
  m->doubleSided = doubleSided;
  return m;
}

// Hangs one mesh with its material on a new child of the parent. The initialiser captures the
// parameters by reference and moves out of them, so it has to run once, before this function
// returns.
SceneObject& Piece(World& world, const std::string& name, SceneObject& parent, std::shared_ptr<Mesh> mesh,
                   std::shared_ptr<Material> material, bool shadows = true) {
  SceneObject& o = world.CreateObject(name, &parent);
  o.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
    r.mesh = std::move(mesh);
    r.material = std::move(material);
    r.castShadows = shadows;
  });
  return o;
}

// ---------------------------------------------------------------------------------------------------------------
// The shell: floor, walls, ceiling and beams.
// ---------------------------------------------------------------------------------------------------------------

void AddFloor(MeshBuilder& mb) {
  // A fixed seed keeps the plank pattern the same in each build. The boards run along z in strips
  // 0.2 wide, 40 of them across the 8 metre room.
  Seeded rng{0x51ED2701u};
  const float plank = 0.2f;
  // The small margin stops the loop when rounding in the repeated addition leaves x just short of
  // the right wall; without it a further strip could start there and stick out of the room.
  for (float x = -kHalfWidth; x < kHalfWidth - 1e-3f; x += plank) {
    // Each strip begins up to 1.5 metres before the open front, so the joints of neighbouring
    // strips don't line up.
    float z = kFront - rng.Range(0, 1.5f);
    while (z < kBack) {
      const float end = std::min(kBack, z + rng.Range(1.3f, 2.6f));
      const float z0 = std::max(z, kFront);
      // A first board can end before the room begins: a strip starting at -9.0 with a 1.3 metre
      // board ends at -7.7, short of kFront at -7.5. Such a board is skipped, and one that
      // straddles the front is cut off at z0.
      if (end > z0) {
        const C c = Shade(kPlank, rng.Range(0.84f, 1.1f));
        // Taken off on all four sides, so two neighbouring boards lie 12 millimetres apart and the
        // dark base shows between them.
        const float gap = 0.006f;
        Quad(mb, {x + gap, 0, z0 + gap}, {x + gap, 0, end - gap}, {x + plank - gap, 0, end - gap},
             {x + plank - gap, 0, z0 + gap}, c);
      }
      z = end;
    }
  }
  // The dark seams between planks show through a slightly lower base.
  Quad(mb, {-kHalfWidth, -0.004f, kFront}, {-kHalfWidth, -0.004f, kBack}, {kHalfWidth, -0.004f, kBack},
       {kHalfWidth, -0.004f, kFront}, Shade(kPlank, 0.45f));
}

// A wall panel from (u0, y0) to (u1, y1) in the wall's own frame: `origin` + u * `along` + y * up, facing `normal`.
struct Wall {
  // Origin lies at floor level, along is the unit direction in which u grows, and normal points
  // into the room. The origins are chosen so that u equals the room's x on the back wall and the
  // room's z on the side walls, which lets callers pass room coordinates.
  glm::vec3 origin, along, normal;
  glm::vec3 P(float u, float y, float out = 0) const { return origin + along * u + glm::vec3(0, y, 0) + normal * out; }
  void Panel(MeshBuilder& mb, float u0, float y0, float u1, float y1, const C& color, float out = 0) const {
    // Counter-clockwise seen from the normal's side.
    const glm::vec3 a = P(u0, y0, out), b = P(u1, y0, out), c = P(u1, y1, out), d = P(u0, y1, out);
    // Whether u, up and the normal form a right-handed set differs from wall to wall, so the
    // winding is tested instead of assumed. On the back wall x cross y gives +z against a normal
    // of -z, so the corners are reversed; on the right wall the product already points along the
    // normal and they stay.
    const glm::vec3 n = glm::cross(b - a, d - a);
    if (glm::dot(n, normal) >= 0)
      Quad(mb, a, b, c, d, color);
    else
      Quad(mb, a, d, c, b, color);
  }
  // A strip that stands out of the wall by `depth` (a rail, a skirting board, a wainscot).
  void Strip(MeshBuilder& mb, float u0, float y0, float u1, float y1, float depth, const C& color) const {
    // The front face is an ordinary panel moved out by depth; the quads after it close the gap
    // between that face and the wall along the top edge.
    Panel(mb, u0, y0, u1, y1, color, depth);
    Quad(mb, P(u0, y1, 0), P(u1, y1, 0), P(u1, y1, depth), P(u0, y1, depth), Shade(color, 1.1f));
    // On the right wall the top quad's winding faces down, so a reversed copy is added that faces
    // up. On the back and left walls the first quad already faces up and nothing is added.
    if (glm::dot(glm::cross(P(u1, y1, 0) - P(u0, y1, 0), P(u0, y1, depth) - P(u0, y1, 0)), glm::vec3(0, 1, 0)) < 0)
      Quad(mb, P(u0, y1, 0), P(u0, y1, depth), P(u1, y1, depth), P(u1, y1, 0), Shade(color, 1.1f));
  }
};

// The wainscot, its rail, the skirting and the plaster above, between u0 and u1 of a wall, skipping the window.
void DressWall(MeshBuilder& mb, const Wall& w, float u0, float u1, bool window) {
  // Height where the wainscot ends and the plaster begins. The rail strip below reaches 0.05 above
  // it, to 1.0, which is level with the window's lower edge, so the narrow band of plaster under
  // the window lies behind the rail.
  const float rail = 0.95f;
  // Plaster with faint vertical stripes of wallpaper.
  const float stripe = 0.35f;
  // Walks the wall in stripe widths and trims the last one to u1: the 8 metre back wall takes 22
  // full stripes and one of 0.3. The margin in the condition keeps rounding from adding a sliver
  // at the end.
  for (float u = u0; u < u1 - 1e-3f; u += stripe) {
    const float e = std::min(u + stripe, u1);
    // The stripe's number is rounded, not truncated, because the summed u can give 1.9999 for the
    // second index; truncation would then repeat a colour.
    const C c = (int(std::round((u - u0) / stripe)) % 2 == 0) ? kPlaster : Shade(kPlaster, 0.94f);
    // Compares u with the window's x limits, which works because u is the room's x on the back
    // wall. The side walls pass false, as their u is a z coordinate that could fall in the same
    // range by chance.
    if (window && e > kWindowLeft && u < kWindowRight) {
      // Around the window opening.
      const float l = std::max(u, kWindowLeft), r = std::min(e, kWindowRight);
      // A stripe that crosses the window's edge is split. The one from -2.95 to -2.6 gets a
      // full-height piece up to the window's left edge at -2.75, and the rest of it is drawn below
      // and above the opening. A stripe wholly inside the opening gets just the lower and upper
      // pieces.
      if (u < l) w.Panel(mb, u, rail, l, kHeight, c);
      if (r < e) w.Panel(mb, r, rail, e, kHeight, c);
      w.Panel(mb, l, rail, r, kWindowBottom, c);
      w.Panel(mb, l, kWindowTop, r, kHeight, c);
    } else {
      w.Panel(mb, u, rail, e, kHeight, c);
    }
  }
  // Wainscot boards with a rail on top and a skirting at the floor.
  const float board = 0.3f;
  for (float u = u0; u < u1 - 1e-3f; u += board) {
    const float e = std::min(u + board, u1);
    // The layers stand out by rising amounts: boards 0.02, their raised fields 0.03, the skirting
    // 0.04, the rail 0.05. Two layers at the same depth would lie in one plane where they overlap
    // and flicker.
    w.Panel(mb, u, 0, e, rail, Shade(kWainscot, (int(std::round((u - u0) / board)) % 2 == 0) ? 1.f : 0.92f), 0.02f);
    w.Panel(mb, u + 0.02f, 0.15f, e - 0.02f, rail - 0.1f, Shade(kWainscot, 1.12f), 0.03f);
  }
  w.Strip(mb, u0, rail - 0.02f, u1, rail + 0.05f, 0.05f, kWalnut);
  w.Strip(mb, u0, 0, u1, 0.12f, 0.04f, Shade(kWalnut, 0.9f));
  w.Strip(mb, u0, kHeight - 0.1f, u1, kHeight, 0.05f, kCream);
}

void AddShell(MeshBuilder& mb) {
  AddFloor(mb);
  // The normals point inward, so the panels face the viewer in the room. There is no wall at
  // kFront: the cameras look in through that side.
  const Wall back{{0, 0, kBack}, {1, 0, 0}, {0, 0, -1}};
  const Wall left{{-kHalfWidth, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  const Wall right{{kHalfWidth, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
  DressWall(mb, back, -kHalfWidth, kHalfWidth, true);
  DressWall(mb, left, kFront, kBack, false);
  DressWall(mb, right, kFront, kBack, false);
  // The window's reveal: the wall's thickness round the opening.
  const float depth = 0.18f;
  Quad(mb, {kWindowLeft, kWindowBottom, kBack}, {kWindowRight, kWindowBottom, kBack},
       {kWindowRight, kWindowBottom, kBack + depth}, {kWindowLeft, kWindowBottom, kBack + depth}, Shade(kCream, 0.9f));
  Quad(mb, {kWindowLeft, kWindowTop, kBack}, {kWindowLeft, kWindowTop, kBack + depth},
       {kWindowRight, kWindowTop, kBack + depth}, {kWindowRight, kWindowTop, kBack}, Shade(kCream, 0.8f));
  Quad(mb, {kWindowLeft, kWindowBottom, kBack}, {kWindowLeft, kWindowBottom, kBack + depth},
       {kWindowLeft, kWindowTop, kBack + depth}, {kWindowLeft, kWindowTop, kBack}, Shade(kCream, 0.85f));
  Quad(mb, {kWindowRight, kWindowBottom, kBack}, {kWindowRight, kWindowTop, kBack},
       {kWindowRight, kWindowTop, kBack + depth}, {kWindowRight, kWindowBottom, kBack + depth}, Shade(kCream, 0.85f));
  // Ceiling and beams.
  Quad(mb, {-kHalfWidth, kHeight, kFront}, {kHalfWidth, kHeight, kFront}, {kHalfWidth, kHeight, kBack},
       {-kHalfWidth, kHeight, kBack}, Shade(kCream, 0.85f));
  // The first beam lies 0.6 from the back wall and the rest follow every 1.5 metres while z is
  // beyond kFront, from 2.2 to -6.8, seven in all. They hang down to 2.98, which is the clearance
  // for anything tall put under them.
  for (float z = kBack - 0.6f; z > kFront; z -= 1.5f)
    Box(mb, {-kHalfWidth, kHeight - 0.22f, z - 0.09f}, {kHalfWidth, kHeight, z + 0.09f}, kBeam);
}

// ---------------------------------------------------------------------------------------------------------------
// The window, the night outside and the curtains.
// ---------------------------------------------------------------------------------------------------------------

void AddWindowFrame(MeshBuilder& mb) {
  // The frame's plane lies 0.1 behind the wall's face, inside the reveal, which is 0.18 deep in
  // AddShell. Changing either depth needs a look at the other.
  const float z = kBack + 0.1f, t = 0.06f;
  const C frame = kCream;
  Box(mb, {kWindowLeft, kWindowBottom, z - t / 2}, {kWindowLeft + t, kWindowTop, z + t / 2}, frame);
  Box(mb, {kWindowRight - t, kWindowBottom, z - t / 2}, {kWindowRight, kWindowTop, z + t / 2}, frame);
  Box(mb, {kWindowLeft, kWindowBottom, z - t / 2}, {kWindowRight, kWindowBottom + t, z + t / 2}, frame);
  Box(mb, {kWindowLeft, kWindowTop - t, z - t / 2}, {kWindowRight, kWindowTop, z + t / 2}, frame);
  // Puts the crossbar at 62 percent of the opening's height, about y 1.9, so the upper panes are
  // shorter than the lower ones.
  const float midX = (kWindowLeft + kWindowRight) / 2, midY = kWindowBottom + (kWindowTop - kWindowBottom) * 0.62f;
  Box(mb, {midX - 0.025f, kWindowBottom, z - 0.02f}, {midX + 0.025f, kWindowTop, z + 0.02f}, frame);
  Box(mb, {kWindowLeft, midY - 0.025f, z - 0.02f}, {kWindowRight, midY + 0.025f, z + 0.02f}, frame);
  // The sill, with a candle jar and a little cactus on it.
  Box(mb, {kWindowLeft - 0.12f, kWindowBottom - 0.06f, kBack - 0.16f}, {kWindowRight + 0.12f, kWindowBottom,
                                                                           kBack + 0.18f},
      Shade(kCream, 0.95f));
  Cylinder(mb, {kWindowRight - 0.3f, kWindowBottom, kBack - 0.05f}, 0.06f, 0.1f, kTerracotta, 8);
  // The cactus is centred 0.16 above the sill with a half height of 0.08, so its lowest 0.02 sinks
  // into the pot, whose rim is at 0.1, and no gap shows.
  Sphere(mb, {kWindowRight - 0.3f, kWindowBottom + 0.16f, kBack - 0.05f}, {0.045f, 0.08f, 0.045f}, kLeaf, 7, 5);
  // Curtain rod.
  mb.SetTransform(glm::rotate(At({(kWindowLeft + kWindowRight) / 2, kWindowTop + 0.18f, kBack - 0.12f}),
                              kPi / 2, glm::vec3(0, 0, 1)));
  mb.SetColor(kBrass);
  // The quarter turn about z lays the upright cylinder along x. Its length is the window's width
  // plus 1.1, which puts its ends 0.55 beyond each side, where the two knobs below are set.
  mb.Cylinder(0.018f, kWindowRight - kWindowLeft + 1.1f, 8);
  for (float x : {kWindowLeft - 0.55f, kWindowRight + 0.55f})
    Sphere(mb, {x, kWindowTop + 0.18f, kBack - 0.12f}, glm::vec3(0.04f), kBrass, 8, 5);
}

// A curtain hanging in soft folds from the rod, gathered by a tie at two thirds of its height.
void AddCurtain(MeshBuilder& mb, float x0, float x1, float gatherX) {
  // The cloth hangs from just under the rod, at 2.61, to 0.75, a little below the sill. It lies
  // 0.1 in front of the wall's face.
  const float top = kWindowTop + 0.16f, bottom = kWindowBottom - 0.25f, z = kBack - 0.1f;
  const int columns = 12, rows = 8;
  // Maps a grid index to a point on the cloth. Neighbouring quads ask for the same indices and so
  // get identical corners, which keeps the curtain free of cracks.
  auto point = [&](int i, int j) {
    const float u = float(i) / columns, v = float(j) / rows;  // v = 0 at the top
    const float y = top + (bottom - top) * v;
    // Gathered toward gatherX near the tie (v ≈ 0.62), flaring out below and above.
    const float pinch = 1 - 0.55f * std::exp(-std::pow((v - 0.62f) / 0.22f, 2.f));
    // Pinch scales the distance from gatherX. At the tie it is 0.45, so the left curtain, 0.65
    // wide, narrows to about 0.29; at the top the exponential has faded to almost nothing and the
    // cloth keeps its full width. Since gatherX is off centre, the cloth is drawn toward the wall
    // side and clears the window.
    const float x = gatherX + (x0 + (x1 - x0) * u - gatherX) * pinch;
    // Three and a half waves across the width, with both side edges in the plane of the cloth
    // because the sine is zero at u = 0 and u = 1. The folds deepen from 0.021 at the top to 0.035
    // at the hem.
    const float fold = 0.035f * std::sin(u * kPi * 7) * (0.6f + 0.4f * v);
    return glm::vec3(x, y, z + fold);
  };
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j) {
      const C c = Shade(kPlum, (i % 2 == 0) ? 1.0f : 0.86f);
      Quad(mb, point(i, j + 1), point(i + 1, j + 1), point(i + 1, j), point(i, j), c);
    }
  // The band sits at the same 0.62 of the height as the narrowest point of the pinch above; move
  // one and the other has to follow.
  Box(mb, glm::vec3(gatherX - 0.14f, top + (bottom - top) * 0.62f - 0.03f, z - 0.06f),
      glm::vec3(gatherX + 0.14f, top + (bottom - top) * 0.62f + 0.03f, z + 0.04f), kBrass);
}

// The night outside: a deep blue sky paling to violet at the horizon, stars, the moon with its halo, and the dark
// line of hills and pines.
std::shared_ptr<Texture> MakeNightSky() {
  constexpr int kW = 256, kH = 220;
  auto texture = std::make_shared<Texture>(kW, kH, TextureFormat::RGBA, false);
  texture->name = "MirethRoomNightSky";
  texture->wrapMode = WrapMode::Clamp;
  const glm::vec3 zenith{0.03f, 0.05f, 0.16f}, horizon{0.24f, 0.17f, 0.36f};
  const glm::vec2 moon{172, 150};
  const float moonRadius = 17;
  Seeded rng{0x5EEDu};
  std::vector<glm::vec4> stars;
  // Each star is x, y, radius and brightness. A braced list evaluates its elements from left to
  // right, so the draws reach the same fields with any compiler; a plain function call would leave
  // their order open.
  for (int i = 0; i < 90; ++i) stars.push_back({rng.Range(0, kW), rng.Range(40, kH), rng.Range(0.5f, 1.4f), rng.Next()});
  // The hills' and pines' outline, in pixels from the bottom.
  std::vector<float> ridge(kW);
  // Two sine waves make rolling hills between 15 and 45 pixels high. One height per column is
  // enough, as the painting loop below just asks whether a pixel lies under it.
  for (int x = 0; x < kW; ++x) {
    const float fx = float(x);
    float h = 30 + 9 * std::sin(fx * 0.021f + 1.3f) + 6 * std::sin(fx * 0.057f);
    const float pine = std::fmod(fx * 0.9f + 7, 23.f);
    // Each pine is a triangle 16 pixels high at the middle of a 23-unit sawtooth, falling to
    // nothing 10 units away, about 11 columns. The second modulus lets trees grow in just the
    // first 23 of each 41 columns, so the row looks irregular.
    if (std::fmod(fx, 41.f) < 23) h += std::max(0.f, 16 - std::fabs(pine - 11.5f) * 1.6f);
    ridge[size_t(x)] = h;
  }
  // The layers are painted from far to near within each pixel: gradient, halo, stars, moon, hills.
  // The moon and the hills replace the colour instead of adding to it, so stars drawn behind them
  // are covered.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float v = float(y) / kH;
      glm::vec3 c = glm::mix(horizon, zenith, std::pow(v, 0.7f));
      const glm::vec2 p{float(x), float(y)};
      const float dMoon = glm::distance(p, moon);
      // The halo falls off as a bell curve around the moon: at 55 pixels from its centre about 37
      // percent of the glow is left.
      c += glm::vec3(0.35f, 0.33f, 0.45f) * std::exp(-std::pow(dMoon / 55, 2.f)) * 0.7f;
      for (const glm::vec4& s : stars) {
        const float d = glm::distance(p, glm::vec2(s));
        // The distance test only saves work. A star's light reaches zero at 1.2 * (radius + 0.2),
        // which for the largest radius of 1.4 is 1.92 pixels, inside the tested 2.4, so no star is
        // cut off with a hard edge.
        if (d < s.z + 1) c += glm::vec3(1, 0.95f, 0.85f) * std::clamp(1.2f - d / (s.z + 0.2f), 0.f, 1.f) * (0.6f + 0.4f * s.w);
      }
      if (dMoon < moonRadius) {
        // The moon, a little shaded toward one side, with two faint maria.
        const float shade = 0.88f + 0.12f * (moon.x - p.x) / moonRadius;
        // The shade runs from 1.0 at the moon's left edge through 0.88 in the middle to 0.76 at
        // the right edge.
        c = glm::vec3(1.0f, 0.96f, 0.82f) * shade;
        if (glm::distance(p, moon + glm::vec2(-5, 4)) < 5 || glm::distance(p, moon + glm::vec2(6, -3)) < 4)
          c *= 0.9f;
      }
      if (float(y) < ridge[size_t(x)]) c = glm::vec3(0.04f, 0.05f, 0.1f) + glm::vec3(0.02f, 0.03f, 0.04f) * v;
      // Halo and starlight are added on top of the sky and can pass 1, so the colour is limited
      // before it is stored.
      texture->SetPixel(x, y, glm::vec4(glm::min(c, glm::vec3(1)), 1));
    }
  texture->Apply();
  return texture;
}

void AddNightOutside(World& world, SceneObject& root) {
  MeshBuilder mb;
  // The picture reaches 1.2 past the opening at the sides and 0.9 above and below, because it
  // stands 1.2 behind the wall: a viewer looking in at a slant sees past the window's edge and
  // should still meet sky.
  const float x0 = kWindowLeft - 1.2f, x1 = kWindowRight + 1.2f, y0 = kWindowBottom - 0.9f, y1 = kWindowTop + 0.9f;
  const float z = kBack + 1.2f;
  mb.SetColor(glm::vec4(1));
  const uint32_t a = mb.Vertex({x0, y0, z}, {0, 0, -1}, {0, 0});
  const uint32_t b = mb.Vertex({x1, y0, z}, {0, 0, -1}, {1, 0});
  const uint32_t c = mb.Vertex({x1, y1, z}, {0, 0, -1}, {1, 1});
  const uint32_t d = mb.Vertex({x0, y1, z}, {0, 0, -1}, {0, 1});
  // The vertices are taken in the order a, c, b so that the face turns toward -z, into the room,
  // in agreement with the normals given above.
  mb.Triangle(a, c, b);
  mb.Triangle(a, d, c);
  auto material = MakeMaterial("MirethRoomNight");
  material->texture = MakeNightSky();
  // Unlit, so the lamps and the moonlight in the room neither brighten nor tint the painted night.
  material->unlit = true;
  material->doubleSided = true;
  Piece(world, "NightSky", root, mb.Build("MirethRoomNightSky"), material, false);
}

// ---------------------------------------------------------------------------------------------------------------
// Furniture.
// ---------------------------------------------------------------------------------------------------------------

void AddBed(MeshBuilder& mb) {
  // The bed's parts are placed from these four edges, but its collider in BuildMirethRoom is
  // written out in room coordinates. With the overhang of the boards the bed covers x 0.91 to 2.79
  // and starts at z 0.69; the collider is about 0.01 larger, so it must be changed along with
  // these.
  const float x0 = 0.95f, x1 = 2.75f, z0 = 0.75f, z1 = kBack - 0.02f;
  // Frame, legs and the headboard against the wall, its top in three steps.
  Box(mb, {x0, 0.12f, z0}, {x1, 0.36f, z1}, kOak);
  for (float x : {x0 + 0.05f, x1 - 0.05f}) Box(mb, {x - 0.05f, 0, z0}, {x + 0.05f, 0.14f, z0 + 0.1f}, kWalnut);
  Box(mb, {x0 - 0.04f, 0, z1 - 0.08f}, {x1 + 0.04f, 1.05f, z1}, kOak);
  Box(mb, {x0 + 0.25f, 1.05f, z1 - 0.08f}, {x1 - 0.25f, 1.18f, z1}, kOak);
  Box(mb, {x0 + 0.55f, 1.18f, z1 - 0.08f}, {x1 - 0.55f, 1.26f, z1}, kOak);
  Box(mb, {x0 + 0.1f, 0.55f, z1 - 0.1f}, {x1 - 0.1f, 0.95f, z1 - 0.07f}, Shade(kOak, 1.15f));
  Box(mb, {x0 - 0.04f, 0, z0 - 0.06f}, {x1 + 0.04f, 0.55f, z0}, kOak);
  // Mattress, duvet with a folded-back band, pillows and a heart cushion.
  Box(mb, {x0 + 0.04f, 0.36f, z0 + 0.02f}, {x1 - 0.04f, 0.55f, z1 - 0.1f}, kLinen);
  Box(mb, {x0 + 0.02f, 0.5f, z0 + 0.01f}, {x1 - 0.02f, 0.62f, z1 - 0.62f}, kLavender);
  Box(mb, {x0 + 0.02f, 0.58f, z1 - 0.72f}, {x1 - 0.02f, 0.64f, z1 - 0.55f}, kLinen);
  // The stripes overlap the duvet and rise 0.005 above its top at 0.62, enough to show without
  // sharing its surface.
  for (int k = 0; k < 3; ++k)
    Box(mb, {x0 + 0.02f, 0.6f, z0 + 0.15f + 0.35f * float(k)}, {x1 - 0.02f, 0.625f, z0 + 0.22f + 0.35f * float(k)},
        Shade(kLavender, 0.85f));
  Sphere(mb, {x0 + 0.47f, 0.68f, z1 - 0.3f}, {0.32f, 0.1f, 0.18f}, kLinen, 10, 6);
  Sphere(mb, {x1 - 0.47f, 0.68f, z1 - 0.3f}, {0.32f, 0.1f, 0.18f}, Shade(kLinen, 0.96f), 10, 6);
  Sphere(mb, {(x0 + x1) / 2 - 0.07f, 0.78f, z1 - 0.52f}, {0.1f, 0.1f, 0.06f}, {0.92f, 0.46f, 0.58f, 1}, 8, 6);
  Sphere(mb, {(x0 + x1) / 2 + 0.07f, 0.78f, z1 - 0.52f}, {0.1f, 0.1f, 0.06f}, {0.92f, 0.46f, 0.58f, 1}, 8, 6);
  Cone(mb, {(x0 + x1) / 2, 0.62f, z1 - 0.5f}, 0.14f, -0.001f, {0.92f, 0.46f, 0.58f, 1}, 8);
  // The cone is drawn on the builder directly because it needs a half turn about z, which the Cone
  // helper can't give. Together with the two spheres above it makes the heart.
  mb.SetTransform(glm::rotate(At({(x0 + x1) / 2, 0.66f, z1 - 0.52f}), kPi, glm::vec3(0, 0, 1)));
  mb.SetColor({0.92f, 0.46f, 0.58f, 1});
  mb.Cone(0.17f, 0.16f, 8);
  // A knitted throw over the foot of the bed.
  Box(mb, {x0 - 0.01f, 0.45f, z0 + 0.05f}, {x1 + 0.01f, 0.64f, z0 + 0.4f}, kTeal);
  for (int k = 0; k < 6; ++k)
    Box(mb, {x0 - 0.015f, 0.47f, z0 + 0.08f + 0.055f * float(k)}, {x1 + 0.015f, 0.645f, z0 + 0.1f + 0.055f * float(k)},
        Shade(kTeal, 1.2f));
}

// Takes two builders because the lampshade belongs to another material: what goes into glow is
// drawn unlit and shines at full colour, while the rest is lit furniture.
void AddNightstand(MeshBuilder& mb, MeshBuilder& glow) {
  const float x0 = 0.2f, x1 = 0.8f, z0 = kBack - 0.48f, z1 = kBack - 0.02f;
  Box(mb, {x0, 0.08f, z0}, {x1, 0.62f, z1}, kWalnut);
  Box(mb, {x0 - 0.02f, 0.62f, z0 - 0.02f}, {x1 + 0.02f, 0.66f, z1}, kOak);
  Box(mb, {x0 + 0.04f, 0.36f, z0 - 0.01f}, {x1 - 0.04f, 0.57f, z0}, Shade(kWalnut, 1.2f));
  Sphere(mb, {(x0 + x1) / 2, 0.465f, z0 - 0.02f}, glm::vec3(0.02f), kBrass, 6, 4);
  for (float x : {x0 + 0.03f, x1 - 0.03f}) Box(mb, {x - 0.03f, 0, z0 + 0.02f}, {x + 0.03f, 0.1f, z0 + 0.08f}, kWalnut);
  // The bedside lamp: a brass foot, a stem and a glowing pleated shade.
  const glm::vec3 base{0.38f, 0.66f, kBack - 0.25f};
  Cylinder(mb, base, 0.08f, 0.03f, kBrass, 10);
  Cylinder(mb, base, 0.015f, 0.3f, kBrass, 6);
  mb.SetTransform(At(base + glm::vec3(0, 0.38f, 0)));
  // Each builder has its own transform, so the shade's place is set on glow itself. It spans 0.28
  // to 0.48 above the foot's base, and the stem, 0.3 high, ends just inside it.
  glow.SetTransform(At(base + glm::vec3(0, 0.38f, 0)));
  glow.SetColor({1.0f, 0.86f, 0.62f, 1});
  glow.Cone(0.16f, 0.2f, 12);
  // A book and a mug.
  Box(mb, {0.55f, 0.66f, kBack - 0.36f}, {0.75f, 0.69f, kBack - 0.12f}, kPlum);
  Cylinder(mb, {0.66f, 0.69f, kBack - 0.24f}, 0.035f, 0.08f, kCream, 8);
}

void AddDesk(MeshBuilder& mb, MeshBuilder& glow) {
  const float x0 = -2.95f, x1 = -0.85f, z0 = kBack - 0.62f, z1 = kBack - 0.03f, top = 0.76f;
  Box(mb, {x0, top - 0.05f, z0}, {x1, top, z1}, kOak);
  for (float x : {x0 + 0.05f, x1 - 0.05f})
    for (float z : {z0 + 0.05f, z1 - 0.05f}) Box(mb, {x - 0.035f, 0, z - 0.035f}, {x + 0.035f, top - 0.05f, z + 0.035f}, kOak);
  Box(mb, {x0 + 0.1f, top - 0.2f, z0 + 0.02f}, {x0 + 0.7f, top - 0.05f, z1 - 0.02f}, Shade(kOak, 0.9f));
  Sphere(mb, {x0 + 0.4f, top - 0.125f, z0}, glm::vec3(0.018f), kBrass, 6, 4);
  // Books standing and lying, a plant in a pot, a notebook with a pencil.
  Seeded rng{0xB00C5u};
  const C covers[] = {kPlum, kTeal, {0.85f, 0.62f, 0.30f, 1}, {0.80f, 0.38f, 0.36f, 1}, kLavender, kLeafDark};
  // The books are set side by side from a running x, each 0.035 to 0.06 wide with a gap of 0.004.
  // The bookend is placed from the x left after the last book, so it closes the row whatever
  // widths were drawn.
  float x = x0 + 0.08f;
  for (int k = 0; k < 6; ++k) {
    const float w = rng.Range(0.035f, 0.06f), h = rng.Range(0.2f, 0.28f);
    Box(mb, {x, top, z1 - 0.25f}, {x + w, top + h, z1 - 0.06f}, covers[k % 6]);
    x += w + 0.004f;
  }
  Box(mb, {x + 0.02f, top, z1 - 0.25f}, {x + 0.12f, top + 0.22f, z1 - 0.06f}, kWalnut);  // bookend
  Box(mb, {-1.75f, top, z0 + 0.12f}, {-1.45f, top + 0.015f, z0 + 0.34f}, kCream);
  Box(mb, {-1.5f, top + 0.015f, z0 + 0.14f}, {-1.49f, top + 0.025f, z0 + 0.33f}, {0.9f, 0.75f, 0.3f, 1});
  Cylinder(mb, {-1.15f, top, z1 - 0.22f}, 0.07f, 0.11f, kTerracotta, 8);
  for (int k = 0; k < 6; ++k) {
    const float a = float(k) * kPi / 3;
    Sphere(mb, {-1.15f + 0.06f * std::cos(a), top + 0.16f + 0.02f * float(k % 2), z1 - 0.22f + 0.06f * std::sin(a)},
           {0.05f, 0.025f, 0.05f}, k % 2 ? kLeaf : kLeafDark, 6, 4);
  }
  // The desk lamp: foot, two arm segments and a glowing head.
  const glm::vec3 foot{-2.35f, top, z1 - 0.18f};
  Cylinder(mb, foot, 0.07f, 0.025f, kTeal, 10);
  Box(mb, foot + glm::vec3(-0.012f, 0, -0.012f), foot + glm::vec3(0.012f, 0.32f, 0.012f), kTeal);
  Box(mb, foot + glm::vec3(-0.012f, 0.3f, -0.012f), foot + glm::vec3(0.2f, 0.33f, 0.012f), kTeal);
  glow.SetTransform(glm::rotate(At(foot + glm::vec3(0.22f, 0.27f, 0)), kPi, glm::vec3(0, 0, 1)));
  glow.SetColor({1.0f, 0.88f, 0.62f, 1});
  glow.Cone(0.07f, 0.1f, 10);
  // A stool tucked under.
  Cylinder(mb, {-1.9f, 0.42f, z0 - 0.1f}, 0.2f, 0.06f, kPlum, 12);
  for (int k = 0; k < 3; ++k) {
    const float a = float(k) * 2 * kPi / 3;
    Box(mb, {-1.9f + 0.13f * std::cos(a) - 0.02f, 0, z0 - 0.1f + 0.13f * std::sin(a) - 0.02f},
        {-1.9f + 0.13f * std::cos(a) + 0.02f, 0.42f, z0 - 0.1f + 0.13f * std::sin(a) + 0.02f}, kOak);
  }
}

void AddShelves(MeshBuilder& mb) {
  const float x0 = -0.75f, x1 = 0.65f, z1 = kBack - 0.01f, z0 = kBack - 0.24f;
  Seeded rng{0x5E1F5u};
  const C covers[] = {kPlum, kTeal, {0.85f, 0.62f, 0.30f, 1}, {0.80f, 0.38f, 0.36f, 1}, kLavender, kCream, kLeafDark};
  for (int shelf = 0; shelf < 2; ++shelf) {
    // The boards' upper faces lie at 1.78 and 2.20. Books are at most 0.27 tall, so those on the
    // lower board stay clear of the upper one.
    const float y = 1.78f + 0.42f * float(shelf);
    Box(mb, {x0, y - 0.03f, z0}, {x1, y, z1}, kOak);
    for (float x : {x0 + 0.12f, x1 - 0.12f})
      Box(mb, {x - 0.02f, y - 0.14f, z1 - 0.1f}, {x + 0.02f, y - 0.03f, z1}, kBrass);
    float x = x0 + 0.05f;
    // Limits where a book may start, not where it ends, so the last can overrun by up to 0.06. On
    // the upper shelf that reaches at most 0.26, short of the jar's edge at 0.28; on the lower it
    // ends well before the plant's pot.
    const float end = shelf == 0 ? x0 + 0.8f : x1 - 0.45f;
    int k = shelf * 3;
    while (x < end) {
      const float w = rng.Range(0.03f, 0.06f), h = rng.Range(0.17f, 0.27f);
      Box(mb, {x, y, z0 + 0.04f}, {x + w, y + h, z1 - 0.02f}, Shade(covers[k++ % 7], rng.Range(0.9f, 1.1f)));
      x += w + 0.006f;
    }
    if (shelf == 0) {
      // A trailing plant beside the books.
      Cylinder(mb, {x1 - 0.28f, y, z0 + 0.12f}, 0.07f, 0.1f, kCream, 8);
      for (int t = 0; t < 9; ++t) {
        const float side = (t % 2 ? -1.f : 1.f) * (0.03f + 0.01f * float(t % 3));
        Sphere(mb, {x1 - 0.28f + side, y + 0.1f - 0.07f * float(t) * (t % 3 == 0 ? 1.f : 0.7f), z0 + 0.03f},
               {0.035f, 0.022f, 0.03f}, t % 2 ? kLeaf : kLeafDark, 6, 4);
      }
    } else {
      // A jar of shells, a little frame and a star.
      Cylinder(mb, {x1 - 0.32f, y, z0 + 0.12f}, 0.05f, 0.14f, {0.7f, 0.85f, 0.9f, 1}, 8);
      Box(mb, {x1 - 0.2f, y, z1 - 0.05f}, {x1 - 0.06f, y + 0.18f, z1 - 0.03f}, kBrass);
      Box(mb, {x1 - 0.185f, y + 0.015f, z1 - 0.055f}, {x1 - 0.075f, y + 0.165f, z1 - 0.05f}, {0.55f, 0.72f, 0.86f, 1});
    }
  }
}

void AddDresser(MeshBuilder& mb) {
  const float x0 = -kHalfWidth + 0.02f, x1 = -kHalfWidth + 0.55f, z0 = 0.1f, z1 = 1.5f, top = 0.95f;
  Box(mb, {x0, 0.08f, z0}, {x1, top, z1}, kLavender);
  Box(mb, {x0, top, z0 - 0.03f}, {x1 + 0.03f, top + 0.04f, z1 + 0.03f}, kOak);
  // Three drawers, 0.27 apart and 0.23 high, with their lower edges at 0.15, 0.42 and 0.69. The
  // last ends at 0.92, just under the dresser's top at 0.95, so another row or a larger step would
  // break through it.
  for (int row = 0; row < 3; ++row) {
    const float y0 = 0.15f + 0.27f * float(row);
    Box(mb, {x1, y0, z0 + 0.06f}, {x1 + 0.015f, y0 + 0.23f, z1 - 0.06f}, Shade(kLavender, 1.1f));
    for (float z : {z0 + 0.4f, z1 - 0.4f}) Sphere(mb, {x1 + 0.03f, y0 + 0.115f, z}, glm::vec3(0.025f), kBrass, 6, 4);
  }
  for (float z : {z0 + 0.05f, z1 - 0.05f}) Box(mb, {x0, 0, z - 0.04f}, {x1 - 0.05f, 0.08f, z + 0.04f}, kOak);
  // A round mirror above, a vase of flowers and a jewellery box on top.
  mb.SetTransform(glm::rotate(At({-kHalfWidth + 0.02f, 1.65f, 0.8f}), kPi / 2, glm::vec3(0, 0, 1)));
  mb.SetColor(kBrass);
  mb.Cylinder(0.42f, 0.03f, 16);
  // The glass is 0.05 smaller in radius than the brass disc and its face stands 0.01 in front of
  // it, which leaves the brass visible as a ring. The quarter turn makes both discs face along x,
  // away from the left wall.
  mb.SetTransform(glm::rotate(At({-kHalfWidth + 0.035f, 1.65f, 0.8f}), kPi / 2, glm::vec3(0, 0, 1)));
  mb.SetColor({0.70f, 0.78f, 0.86f, 1});
  mb.Cylinder(0.37f, 0.02f, 16);
  Cylinder(mb, {-kHalfWidth + 0.3f, top + 0.04f, 0.45f}, 0.06f, 0.2f, kTeal, 8);
  const C petals[] = {{0.98f, 0.70f, 0.80f, 1}, {1.0f, 0.90f, 0.55f, 1}, {0.96f, 0.56f, 0.60f, 1}};
  for (int k = 0; k < 5; ++k) {
    const float a = float(k) * 2 * kPi / 5;
    const glm::vec3 tip{-kHalfWidth + 0.3f + 0.09f * std::cos(a), top + 0.38f + 0.04f * float(k % 2), 0.45f + 0.09f * std::sin(a)};
    Box(mb, {-kHalfWidth + 0.295f, top + 0.2f, 0.445f}, {-kHalfWidth + 0.305f, tip.y, 0.455f}, kLeafDark);
    Sphere(mb, tip, glm::vec3(0.045f), petals[k % 3], 6, 4);
  }
  Box(mb, {-kHalfWidth + 0.15f, top + 0.04f, 1.05f}, {-kHalfWidth + 0.42f, top + 0.14f, 1.3f}, kPlum);
  Box(mb, {-kHalfWidth + 0.14f, top + 0.14f, 1.04f}, {-kHalfWidth + 0.43f, top + 0.16f, 1.31f}, kBrass);
}

// A tall leafy plant in a terracotta pot.
void AddPlant(MeshBuilder& mb, const glm::vec3& at, float scale, uint32_t seed) {
  // The plant is built upward from the centre of its pot's base, and scale applies to the pot and
  // the foliage alike. The seed fixes the leaves, so each plant in the room has its own shape that
  // stays the same between builds.
  Cylinder(mb, at, 0.2f * scale, 0.38f * scale, kTerracotta, 10);
  Cylinder(mb, at + glm::vec3(0, 0.36f * scale, 0), 0.22f * scale, 0.06f * scale, Shade(kTerracotta, 1.1f), 10);
  Seeded rng{seed};
  for (int k = 0; k < 14; ++k) {
    const float a = rng.Range(0, 2 * kPi), r = rng.Range(0.05f, 0.3f) * scale;
    const float y = rng.Range(0.5f, 1.35f) * scale;
    const glm::vec3 leaf = at + glm::vec3(r * std::cos(a), y, r * std::sin(a));
    Box(mb, at + glm::vec3(-0.008f, 0.38f * scale, -0.008f), glm::vec3(at.x + 0.008f, leaf.y, at.z + 0.008f), kLeafDark);
    // At expects degrees, hence the conversion of the angle that placed the leaf. The further 0.5
    // is in radians and tilts the leaf by about 29 degrees.
    mb.SetTransform(glm::rotate(At(leaf, glm::degrees(a)), 0.5f, glm::vec3(1, 0, 0)));
    mb.SetColor(k % 2 ? kLeaf : Shade(kLeaf, 0.8f));
    // Reads the transform back and appends the scale on the right, so the sphere is flattened into
    // a leaf in its own axes before it is tilted and turned. Scaling on the outside would shear
    // it.
    mb.SetTransform(glm::scale(mb.GetTransform(), glm::vec3(0.13f, 0.04f, 0.22f) * scale));
    mb.Sphere(1, 6, 4);
  }
}

void AddRug(MeshBuilder& mb) {
  const glm::vec3 c{0.1f, 0, 0.2f};
  const C rings[] = {kTerracotta, kCream, kTeal, kCream, {0.92f, 0.62f, 0.5f, 1}, kCream};
  // Full discs stacked from the widest to the narrowest, radius 1.7 down to 0.35, each 0.002
  // higher than the one before, so each shows as a ring around the next. The topmost surface is at
  // 0.021; flat things laid on the rug have to be higher. Squeezing z to 0.72 makes it oval.
  for (int k = 0; k < 6; ++k) {
    const float r = 1.7f - 0.27f * float(k);
    mb.SetTransform(At(c + glm::vec3(0, 0.006f + 0.002f * float(k), 0), 0, glm::vec3(1, 1, 0.72f)));
    mb.SetColor(rings[k]);
    mb.Cylinder(r, 0.01f, 24);
  }
}

void AddPictures(MeshBuilder& mb) {
  // Two framed pictures on the left wall: a sunset over the sea and a moon over hills.
  struct Pic {
    // The centre along the wall and its height, then the width and height of the picture without
    // the 0.04 frame around it.
    float z, y, w, h;
    C top, bottom;
  };
  const Pic pics[] = {{-0.7f, 1.75f, 0.6f, 0.45f, {0.98f, 0.66f, 0.45f, 1}, {0.35f, 0.50f, 0.70f, 1}},
                      {-1.6f, 1.9f, 0.4f, 0.55f, {0.20f, 0.22f, 0.45f, 1}, {0.30f, 0.45f, 0.35f, 1}}};
  const float x = -kHalfWidth;
  for (const Pic& p : pics) {
    Box(mb, {x, p.y - p.h / 2 - 0.04f, p.z - p.w / 2 - 0.04f}, {x + 0.03f, p.y + p.h / 2 + 0.04f, p.z + p.w / 2 + 0.04f},
        kWalnut);
    Box(mb, {x + 0.03f, p.y, p.z - p.w / 2}, {x + 0.035f, p.y + p.h / 2, p.z + p.w / 2}, p.top);
    Box(mb, {x + 0.03f, p.y - p.h / 2, p.z - p.w / 2}, {x + 0.035f, p.y, p.z + p.w / 2}, p.bottom);
    Sphere(mb, {x + 0.036f, p.y + p.h * 0.12f, p.z + p.w * 0.15f}, {0.005f, 0.06f, 0.06f}, {1.0f, 0.93f, 0.75f, 1}, 8, 4);
  }
}

// The string of fairy lights along the back wall and the paper lantern under the ceiling.
void AddFairyLights(MeshBuilder& mb, MeshBuilder& glow) {
  const int bulbs = 30;
  const float x0 = -kHalfWidth + 0.2f, x1 = kHalfWidth - 0.2f, z = kBack - 0.06f;
  const int swags = 4;
  auto point = [&](float u) {
    const float phase = std::fmod(u * float(swags), 1.f);
    // A parabola that is 0 at both ends of a swag and 0.28 in its middle. At u = 0.125 the phase
    // is 0.5, and the cord hangs at 2.95 - 0.28 = 2.67.
    const float sag = 0.28f * 4 * phase * (1 - phase);
    return glm::vec3(x0 + (x1 - x0) * u, 2.95f - sag, z);
  };
  const C bulb[] = {{1.0f, 0.82f, 0.52f, 1}, {1.0f, 0.62f, 0.72f, 1}, {1.0f, 0.92f, 0.7f, 1}};
  // Two cord pieces for each bulb interval, so each bulb falls on a joint of the cord and hangs
  // from it, not beside it.
  const int steps = bulbs * 2;
  for (int k = 0; k < steps; ++k) {
    const glm::vec3 a = point(float(k) / steps), b = point(float(k + 1) / steps);
    const glm::vec3 mid = (a + b) * 0.5f, d = b - a;
    // The cylinder stands along y, so a quarter turn is taken off the piece's angle: a level piece
    // has angle 0 and is turned by -90 degrees to lie along x. One turn about z is enough because
    // the whole cord keeps the same z.
    mb.SetTransform(glm::rotate(At(mid), std::atan2(d.y, d.x) - kPi / 2, glm::vec3(0, 0, 1)));
    mb.SetColor({0.25f, 0.3f, 0.22f, 1});
    mb.Cylinder(0.005f, glm::length(d), 4);
  }
  // Runs to bulbs inclusive, which puts a light at both ends of the cord: 31 in all.
  for (int k = 0; k <= bulbs; ++k) {
    const glm::vec3 p = point(float(k) / bulbs) - glm::vec3(0, 0.035f, 0);
    glow.SetTransform(At(p, 0, glm::vec3(0.028f, 0.036f, 0.028f)));
    glow.SetColor(bulb[k % 3]);
    glow.Sphere(1, 6, 4);
  }
  // The lantern: a ribbed paper globe on a cord.
  const glm::vec3 lantern{0.9f, 2.55f, 0.2f};
  Box(mb, lantern + glm::vec3(-0.005f, 0.2f, -0.005f), glm::vec3(lantern.x + 0.005f, kHeight, lantern.z + 0.005f),
      {0.3f, 0.25f, 0.2f, 1});
  glow.SetTransform(At(lantern, 0, glm::vec3(0.26f, 0.24f, 0.26f)));
  glow.SetColor({1.0f, 0.76f, 0.50f, 1});
  glow.Sphere(1, 12, 8);
}

Light& AddLight(World& world, SceneObject& root, const std::string& name, const glm::vec3& at, const glm::vec3& color,
                float intensity, float range) {
  SceneObject& o = world.CreateObject(name, &root);
  o.transform().localPosition = at;
  return o.AddComponent<Light>([&](Light& l) {
    l.type = LightType::Point;
    l.color = color;
    l.intensity = intensity;
    l.range = range;
  });
}

// Puts the object in the middle of the box and gives the collider the full extent. The corners are
// relative to root, which BuildMirethRoom leaves at its default place, so they read as room
// coordinates. No mesh is added: these boxes are only there to be hit and walked around.
void AddStaticBox(World& world, SceneObject& root, const std::string& name, const glm::vec3& lo, const glm::vec3& hi) {
  SceneObject& o = world.CreateObject(name, &root);
  o.transform().localPosition = (lo + hi) * 0.5f;
  o.AddComponent<BoxCollider>([&](BoxCollider& b) { b.size = hi - lo; });
}

}  // namespace

// Collects geometry in four builders, one for each kind of surface, so that dozens of pieces
// become a few meshes; lights, render settings and colliders follow. With navigation false the
// surface isn't created and room.navigation keeps its default, so a caller has to check it before
// use.
MirethRoom BuildMirethRoom(World& world, bool navigation) {
  MirethRoom room;
  SceneObject& root = world.CreateObject("MirethRoom");
  room.root = Ref<SceneObject>(root);

  MeshBuilder shell, furniture, glow, curtains;
  AddShell(shell);
  AddWindowFrame(furniture);
  AddBed(furniture);
  AddNightstand(furniture, glow);
  AddDesk(furniture, glow);
  AddShelves(furniture);
  AddDresser(furniture);
  AddPlant(furniture, {-3.45f, 0, 2.35f}, 1.0f, 0x91A47u);
  AddPlant(furniture, {3.4f, 0, 2.3f}, 0.9f, 0x7A3E1u);
  AddPlant(furniture, {-3.5f, 0, -1.3f}, 0.75f, 0x1EAF5u);
  AddRug(furniture);
  AddPictures(furniture);
  AddFairyLights(furniture, glow);
  AddCurtain(curtains, kWindowLeft - 0.5f, kWindowLeft + 0.15f, kWindowLeft - 0.3f);
  AddCurtain(curtains, kWindowRight - 0.15f, kWindowRight + 0.5f, kWindowRight + 0.3f);

  Piece(world, "RoomShell", root, shell.Build("MirethRoomShell"), RoomMaterial("MirethRoomShell", 0.08f), true);
  Piece(world, "RoomFurniture", root, FlatShaded(*furniture.Build("MirethRoomFurnitureSmooth")),
        RoomMaterial("MirethRoomFurniture", 0.15f));
  // Double-sided, because a curtain is a single sheet whose back can be seen through the window
  // and at its folds.
  Piece(world, "RoomCurtains", root, curtains.Build("MirethRoomCurtains"), RoomMaterial("MirethRoomCurtains", 0.05f, true));
  auto glowMaterial = MakeMaterial("MirethRoomGlow");
  glowMaterial->unlit = true;
  Piece(world, "RoomGlow", root, glow.Build("MirethRoomGlow"), glowMaterial, false);
  AddNightOutside(world, root);

  // Warm lamps, the lantern and the fairy lights; the moon's cool light through the window; a soft fill from
  // where the player looks in.
  room.lights.emplace_back(AddLight(world, root, "DeskLampLight", {-2.1f, 1.0f, 2.3f}, {1.0f, 0.72f, 0.45f}, 1.4f, 3.5f));
  room.lights.emplace_back(AddLight(world, root, "BedsideLampLight", {0.38f, 1.05f, 2.5f}, {1.0f, 0.70f, 0.45f}, 1.5f, 3.5f));
  room.lights.emplace_back(AddLight(world, root, "LanternLight", {0.9f, 2.45f, 0.2f}, {1.0f, 0.80f, 0.6f}, 1.3f, 7));
  room.lights.emplace_back(AddLight(world, root, "FairyLights", {-0.6f, 2.6f, 2.3f}, {1.0f, 0.68f, 0.60f}, 0.9f, 4.5f));
  room.lights.emplace_back(AddLight(world, root, "Moonlight", {-1.9f, 1.9f, 2.2f}, {0.55f, 0.65f, 1.0f}, 0.9f, 4));
  room.lights.emplace_back(AddLight(world, root, "FillLight", {0.8f, 2.1f, -2.6f}, {1.0f, 0.86f, 0.74f}, 1.0f, 7));
  // Unlike the six point lights above, this one isn't stored in room.lights, so code that goes
  // through that list leaves it as it is.
  SceneObject& key = world.CreateObject("RoomKeyLight", &root);
  key.transform().LookAt({0.25f, -0.8f, 0.55f});
  key.AddComponent<Light>([](Light& l) {
    l.type = LightType::Directional;
    l.color = {1.0f, 0.82f, 0.66f};
    l.intensity = 0.35f;
    l.shadows = false;
  });
  // These settings belong to the world, not to the room's object: they affect everything drawn in
  // the scene, and a scene that wants other values has to set them after building the room.
  RenderSettings& settings = GetRenderSettings(world);
  settings.ambientSkyColor = {0.50f, 0.40f, 0.50f};
  settings.ambientGroundColor = {0.36f, 0.26f, 0.22f};
  settings.ambientIntensity = 0.9f;
  settings.reflectionIntensity = 0.4f;
  settings.shadowDistance = 14;
  settings.shadowStrength = 0.55f;
  // Few triangles, large surfaces under six lights: lighting each pixel once is the cheaper way to draw it.
  settings.depthPrepass = true;

  // The floor and the furniture she walks round, as static colliders; the walls keep her in.
  SceneObject& floor = world.CreateObject("RoomFloor", &root);
  // Its top a little below the planks, where the baked mesh comes out level with them.
  floor.transform().localPosition = {0, -0.3f, (kFront + kBack) / 2};
  // Centred at -0.3 with a height of 0.5, the box has its top at -0.05. That offset equals the
  // navigation surface's cellHeight below, so look at both when changing either.
  floor.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {2 * kHalfWidth, 0.5f, kBack - kFront}; });
  room.floor = Ref<SceneObject>(floor);
  AddStaticBox(world, root, "BedCollider", {0.9f, 0, 0.68f}, {2.8f, 1.0f, kBack});
  AddStaticBox(world, root, "NightstandCollider", {0.18f, 0, kBack - 0.5f}, {0.82f, 0.7f, kBack});
  AddStaticBox(world, root, "DeskCollider", {-2.97f, 0, kBack - 0.75f}, {-0.83f, 0.8f, kBack});
  AddStaticBox(world, root, "DresserCollider", {-kHalfWidth, 0, 0.05f}, {-kHalfWidth + 0.6f, 1.0f, 1.55f});
  AddStaticBox(world, root, "PlantCollider", {-3.7f, 0, 2.1f}, {-3.2f, 1.0f, kBack});
  // The wall boxes start at the room's inner faces and grow 0.2 outward, so they take no floor
  // space.
  AddStaticBox(world, root, "BackWall", {-kHalfWidth, 0, kBack}, {kHalfWidth, kHeight, kBack + 0.2f});
  AddStaticBox(world, root, "LeftWall", {-kHalfWidth - 0.2f, 0, kFront}, {-kHalfWidth, kHeight, kBack});
  AddStaticBox(world, root, "RightWall", {kHalfWidth, 0, kFront}, {kHalfWidth + 0.2f, kHeight, kBack});
  if (navigation) {
    SceneObject& nav = world.CreateObject("RoomNavigation", &root);
    nav.AddComponent<NavMeshSurface>([](NavMeshSurface& s) {
      s.agentRadius = 0.3f;
      s.agentHeight = 1.7f;
      s.cellSize = 0.1f;
      s.cellHeight = 0.05f;
      s.tileSize = 16;
      // Leaves Mireth's layer out of the surface; otherwise her own body could count as an
      // obstacle where she stands. It depends on BuildMireth3D putting her parts on that layer.
      s.layerMask = ~(1u << kMirethLayer);
    });
    room.navigation = Ref<SceneObject>(nav);
  }
  return room;
}

int StoredOutfit(KeyValueStore* store) {
  // The scenes she stands in carry the coin controller, which reads the same value and says when it is bad.
  return ReadSelectedOutfit(store, /*quiet=*/true);
}

// Listening and Talking name both a state and the condition that leads to it; walk and idle, in
// lower case, are conditions of their own. The spelling and case must match what callers set on
// the animator.
void AddMirethStates(Animator& animator) {
  auto room = [](const char* name) { return Motion{MirethRoomClip(name), nullptr}; };
  animator.AddState({"Idle", 6, true, 1, {}, room("MirethRoomIdle")});
  animator.AddState({"Listening", 4, true, 1, {}, room("MirethListening")});
  animator.AddState({"Talking", 3.2f, true, 1, {}, room("MirethTalking")});
  animator.AddState({"Walk", 1, true, 1, {}, Motion{SurvivorClip("SurvivorWalk"), nullptr}});
  using Mode = AnimatorCondition::Mode;
  const float fade = kMirethRoomFade;
  animator.AddTransition({"Idle", "Listening", {{"Listening", Mode::If, 0}}, {}, fade});
  animator.AddTransition({"Talking", "Listening", {{"Listening", Mode::If, 0}}, {}, fade});
  animator.AddTransition({"Idle", "Talking", {{"Talking", Mode::If, 0}}, {}, fade});
  // There is no direct way from Listening to Talking. When she stops listening and starts to talk,
  // she passes through Idle: Listening turning false leads there, and Talking being true leads on.
  animator.AddTransition({"Listening", "Idle", {{"Listening", Mode::IfNot, 0}}, {}, fade});
  animator.AddTransition({"Talking", "Idle", {{"Talking", Mode::IfNot, 0}}, {}, fade});
  animator.AddTransition({"Idle", "Walk", {{"walk", Mode::If, 0}}, {}, fade});
  // Walking can begin from Idle or Listening but not from Talking, so Talking has to be cleared
  // before she sets off. Walk ends on the idle condition, not on walk turning false.
  animator.AddTransition({"Listening", "Walk", {{"walk", Mode::If, 0}}, {}, fade});
  animator.AddTransition({"Walk", "Idle", {{"idle", Mode::If, 0}}, {}, fade});
}

// Assembles her in dependent order: the model first, then its outfit and layer, then the face,
// animator and sound that attach to it. The returned struct holds references to objects that live
// in the world; fun is the smile's strength handed to the lip-sync.
Mireth3D BuildMireth3D(World& world, const glm::vec3& position, float yaw, float fun) {
  Mireth3D m;
  SceneObject& mireth = world.CreateObject("Mireth");
  mireth.transform().localPosition = position;
  mireth.transform().SetLocalEulerAngles({0, yaw, 0});
  m.object = Ref<SceneObject>(mireth);
  m.model = BuildSurvivorModel(world, mireth);
  // Her reach and hit volumes belong to the island; here they would only stand in the way of clicks.
  // So are the bow, the quiver and the satchel she carries there.
  for (const Ref<SceneObject>& part :
       {m.model.itemTrigger, m.model.hitVolume, m.model.woodenBow, m.model.arrowBox, m.model.secondary})
    if (SceneObject* o = part.Get()) o->SetActive(false);
  m.outfit = StoredOutfit(world.Services().store);
  WearOutfit(m.model, m.outfit);
  // Visits her whole tree with an explicit stack, as the model is nested. It reaches only what
  // exists at this point, so a part that must be on her layer has to be created before it. The
  // floor pointer and the navigation surface both rely on this layer to ignore her.
  std::vector<SceneObject*> stack{&mireth};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->layer = kMirethLayer;
    for (size_t i = 0; i < o->transform().ChildCount(); ++i) stack.push_back(&o->transform().Child(i).Object());
  }
  AttachMirethFace(mireth, m.model);
  Animator& animator = mireth.AddComponent<Animator>();
  AddMirethStates(animator);
  m.animator = Ref<Animator>(animator);
  mireth.AddComponent<TalkWithLipSync>([fun](TalkWithLipSync& t) { t._Fun_Value = fun; });
  // The blinker works through the lip-sync on its own object, so the two belong on the same one.
  mireth.AddComponent<MirethBlinker>();
  // A soft round shadow under her feet (the room's lamps cast none, and a shadow map costs a software renderer
  // more than the whole rest of the frame).
  {
    MeshBuilder blob;
    const int segments = 20;
    blob.SetColor({1, 1, 1, 0.75f});
    // The centre is the first vertex and gets index 0; the rim's vertices then take 1 to 20, which
    // the triangles below count on. Opaque to 0.75 here and clear at the rim, the colour fades
    // between them and gives the soft edge.
    const uint32_t centre = blob.Vertex({0, 0, 0}, {0, 1, 0});
    blob.SetColor({1, 1, 1, 0});
    for (int k = 0; k < segments; ++k) {
      const float a = 2 * kPi * float(k) / segments;
      blob.Vertex({0.42f * std::cos(a), 0, 0.34f * std::sin(a)}, {0, 1, 0});
    }
    // The remainder closes the circle: for k = 19 the next rim vertex is 1 again. Taking the next
    // vertex before the current one turns the triangles upward.
    for (int k = 0; k < segments; ++k)
      blob.Triangle(centre, uint32_t(1 + (k + 1) % segments), uint32_t(1 + k));
    auto material = MakeMaterial("MirethShadow", {0.10f, 0.05f, 0.05f, 1});
    material->transparent = true;
    material->unlit = true;
    material->doubleSided = true;
    SceneObject& shadow = world.CreateObject("FloorShadow", &mireth);
    // High enough to clear the rug, whose top ring is at 0.021. As a child of her object the
    // shadow follows her without further code.
    shadow.transform().localPosition = {0, 0.03f, 0};
    shadow.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
      r.mesh = blob.Build("MirethFloorShadow");
      r.material = material;
      r.castShadows = false;
      r.receiveShadows = false;
      r.tint = {1, 1, 1, 1};
    });
  }
  // Soft footfalls for the walk's hooks.
  AudioEmitter& feet = mireth.AddComponent<AudioEmitter>([](AudioEmitter& a) {
    a.volume = 0.35f;
    a.spatialBlend = 0.5f;
    a.maxDistance = 20;
  });
  // Added after the emitter because it keeps a reference to it for playing the steps.
  mireth.AddComponent<FootStepSoundsAI>([&](FootStepSoundsAI& f) {
    f.playerFootAudio = Ref<AudioEmitter>(feet);
    f.footClip = MakeSurvivalClip("footstep_grass_3");
  });
  return m;
}

SceneObject& BuildStarMobile(World& world, SceneObject& parent) {
  SceneObject& mobile = world.CreateObject("StarMobile", &parent);
  // In front of the middle of the window, just below its upper edge. The position is relative to
  // the parent, so it fits the window only if the parent shares the room's origin.
  mobile.transform().localPosition = {(kWindowLeft + kWindowRight) / 2, kWindowTop - 0.05f, kBack - 0.35f};
  // Forward (+Z) up, so that the turn about it is a turn about the vertical.
  mobile.transform().localRotation = glm::angleAxis(-kPi / 2, glm::vec3(1, 0, 0));
  MeshBuilder mb;
  // In the mobile's frame the vertical is +Z: the cord runs up along +Z, the charms hang below along -Z.
  const C gold{1.0f, 0.84f, 0.45f, 1};
  mb.SetTransform(At({0, 0, 0.15f}, 0, glm::vec3(0.004f, 0.004f, 0.3f)));
  mb.SetColor({0.3f, 0.25f, 0.2f, 1});
  mb.Box(glm::vec3(1));
  mb.SetTransform(At({0, 0, 0}, 0, glm::vec3(0.4f, 0.01f, 0.01f)));
  mb.SetColor(kBrass);
  mb.Box(glm::vec3(1));
  mb.SetTransform(At({0, 0, 0}, 90, glm::vec3(0.4f, 0.01f, 0.01f)));
  mb.Box(glm::vec3(1));
  const glm::vec3 ends[] = {{0.2f, 0, -0.12f}, {-0.2f, 0, -0.18f}, {0, 0.2f, -0.22f}, {0, -0.2f, -0.14f}};
  for (int k = 0; k < 4; ++k) {
    const glm::vec3 e = ends[k];
    // The thread runs from the arms at z = 0 down to the charm: for an end at -0.12 it is centred
    // at -0.06 and 0.12 long. The ends must have a negative z, since the length is its negation.
    mb.SetTransform(At({e.x, e.y, e.z / 2}, 0, glm::vec3(0.003f, 0.003f, -e.z)));
    mb.SetColor({0.3f, 0.25f, 0.2f, 1});
    mb.Box(glm::vec3(1));
    // A star: two flattened cones point to point, or the crescent as two spheres.
    mb.SetTransform(glm::rotate(At(e, 45.f * float(k), glm::vec3(0.05f, 0.012f, 0.05f)), kPi / 2, glm::vec3(1, 0, 0)));
    mb.SetColor(k == 2 ? glm::vec4(0.95f, 0.92f, 0.8f, 1) : gold);
    mb.Cone(1, 1, 5);
    // The same placement with the opposite quarter turn, so the second cone points the other way.
    // The turn is applied before the scale, which then flattens the charm to 0.012 along y
    // whichever way the cone points.
    mb.SetTransform(glm::rotate(At(e, 45.f * float(k), glm::vec3(0.05f, 0.012f, 0.05f)), -kPi / 2, glm::vec3(1, 0, 0)));
    mb.Cone(1, 1, 5);
  }
  auto material = MakeMaterial("StarMobile");
  material->emission = {0.35f, 0.28f, 0.15f};
  mobile.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
    r.mesh = FlatShaded(*mb.Build("StarMobileSmooth"));
    r.material = material;
  });
  mobile.AddComponent<RotateAnim>([](RotateAnim& r) { r.speed = 12; });
  return mobile;
}

SceneObject& BuildFollowTarget(World& world, const glm::vec3& position) {
  SceneObject& target = world.CreateObject("FollowTarget");
  target.transform().localPosition = position;
  MeshBuilder ring;
  const int segments = 24;
  // Each step adds one quad between radius 0.2 and 0.27, with its corners worked out from the step
  // number, so neighbours share the same edge.
  for (int k = 0; k < segments; ++k) {
    const float a0 = 2 * kPi * float(k) / segments, a1 = 2 * kPi * float(k + 1) / segments;
    const float r0 = 0.2f, r1 = 0.27f, y = 0.015f;
    ring.SetColor({1.0f, 0.42f, 0.62f, 1});
    ring.FlatQuad({r0 * std::cos(a0), y, r0 * std::sin(a0)}, {r0 * std::cos(a1), y, r0 * std::sin(a1)},
                  {r1 * std::cos(a1), y, r1 * std::sin(a1)}, {r1 * std::cos(a0), y, r1 * std::sin(a0)});
  }
  for (int k = 0; k < 4; ++k) {
    // Four little petals pointing in.
    const float a = kPi / 2 * float(k) + kPi / 4;
    // A positive yaw turns x toward -z, so the angle is negated to point the petal's long axis
    // along its own radius. Each reaches from 0.08 to 0.18 from the centre and stays inside the
    // ring.
    ring.SetTransform(At({0.13f * std::cos(a), 0.016f, 0.13f * std::sin(a)}, -glm::degrees(a), glm::vec3(0.05f, 0.004f, 0.025f)));
    ring.SetColor({1.0f, 0.80f, 0.36f, 1});
    ring.Sphere(1, 6, 3);
    ring.SetTransform(glm::mat4(1));
  }
  auto material = MakeMaterial("FollowTargetGlow");
  material->unlit = true;
  material->doubleSided = true;
  target.AddComponent<MeshRenderer>([&](MeshRenderer& r) {
    r.mesh = ring.Build("FollowTargetRing");
    r.material = material;
    r.castShadows = false;
  });
  return target;
}

// Moves the marker to the walkable point under a screen pixel and tells whether it did. The steps
// are a ray through the pixel, the first thing it hits, then the nearest point of the navigation
// mesh; if one fails, the marker keeps its place.
bool FollowTargetPointer::MoveTo(glm::vec2 pixel) {
  World& world = GetWorld();
  SceneObject* marker = target.Get();
  const SceneObject* floorObject = floor.Get();
  const Camera* camera = Camera::Main(world);
  if (!marker || !floorObject || !camera) return false;
  // The size used when there is no UI system. The pixel has to be in the same units as this size,
  // or the ray goes through the wrong spot.
  glm::vec2 screen(1280, 720);
  if (UiSystem* ui = world.Services().ui) screen = ui->ScreenSize();
  const Ray ray = ScreenPointToRay(*camera, pixel, screen.x, screen.y);
  RaycastHit hit;
  // The first thing hit must be the floor itself: a click on the bed is refused instead of
  // choosing the floor behind it. Mireth's layer is left out of the ray, so a click on her goes
  // through to the floor.
  if (!Raycast(world, ray, 50, &hit, LayerMask(~(1u << kMirethLayer))) || hit.Object() != floorObject) return false;
  NavMeshHit onMesh;
  // The mesh keeps the agent's radius of 0.3 away from walls and furniture, so a click close to
  // them misses it. Searching within 0.6 brings such a click to the nearest walkable point, and
  // the marker is put there and not where the ray hit.
  if (!SamplePosition(world, hit.point, 0.6f, &onMesh)) return false;
  marker->transform().SetPosition(onMesh.position);
  return true;
}

void FollowTargetPointer::OnFrame() {
  const Input& input = GetWorld().input();
  // Reacts once per press, on the frame the button goes down, and leaves presses on the UI to the
  // UI. The result is dropped on purpose: a refused click simply changes nothing.
  if (input.GetPointerButtonDown(0) && !input.PointerButtonOnUi(0)) MoveTo(input.pointerPosition);
}

VELORIA_REGISTER(FollowTargetPointer, Behaviour) {
  type.Field("target", &FollowTargetPointer::target);
  type.Field("floor", &FollowTargetPointer::floor);
}

}  // namespace veloria
