// The survivor's 21 outfits, ClothesA .. ClothesU. Each is a faceted skinned mesh on the body's bones made of
// the figure's regions inflated over her (so the garment bends as the body under it) and hanging cloth (skirts,
// coats, capes, aprons) whose weights move from the waist to the thighs toward the hem, so striding legs carry
// the cloth with them instead of poking through.
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>

#include "content/survivor_figure.h"

namespace veloria::survivor {

namespace {

using C = glm::vec4;

glm::quat Roll(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }
glm::quat Pitch(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0)); }

// Garment makers over one figure.
class Tailor {
 public:
  Tailor(SkinBuilder& builder, const Figure& figure) : b(builder), f(figure), s(figure.s) {
    shoulderY = b.At("LeftShoulder").y;
    kneeY = b.At("LeftLowerLeg").y;
  }

  SkinBuilder& b;
  const Figure& f;
  float s;
  float shoulderY = 0, kneeY = 0;

  // Weights of cloth hanging from the waist: spine above, hips below, blending at the spine joint like the body.
  WeightFn FromWaist(float hemY = 0, float legShare = 0) const {
    return b.Hanging({{f.spine.y + 0.07f * s, "Spine"}, {f.spine.y - 0.07f * s, "Hips"}}, f.hips.y - 0.04f, hemY,
                     legShare);
  }
  // Weights of cloth hanging from the shoulders.
  WeightFn FromShoulders(float hemY, float legShare) const {
    return b.Hanging({{f.chest.y + 0.04f, "Chest"}, {f.spine.y, "Spine"}, {f.hips.y - 0.02f, "Hips"}},
                     f.hips.y - 0.08f, hemY, legShare);
  }
  WeightFn OnChest() const {
    return b.Hanging({{f.neck.y + 0.03f, "Neck"}, {f.neck.y - 0.03f, "Chest"}});
  }

  // Bust and waist.
  void Bodice(const C& color, float inflate = 0.009f) const {
    f.Waist(b, inflate, color);
    f.Bust(b, inflate, color);
  }
  // Sleeves to `length`: 0 shoulder caps only, 1 the elbow, 2 the wrist.
  void Sleeves(const C& color, float length, float inflate = 0.009f) const {
    f.Sides([&](const std::string& n) {
      f.Shoulder(b, n, inflate, color);
      if (length > 0.05f) f.UpperArm(b, n, inflate, color, 0, std::min(length, 1.f));
      if (length > 1.05f) f.LowerArm(b, n, inflate * 0.9f, color, 0, std::min(length - 1, 1.f));
    });
  }
  // A band round both forearms between two fractions of their length.
  void Cuffs(const C& color, float from, float to, float inflate) const {
    f.Sides([&](const std::string& n) { f.LowerArm(b, n, inflate, color, from, to); });
  }
  void Gloves(const C& color, float inflate = 0.006f) const {
    f.Sides([&](const std::string& n) { f.Hand(b, n, inflate, color); });
  }
  // Trousers to `length`: 1 the knee, 2 the ankle.
  void Trousers(const C& color, float length, float inflate = 0.009f) const {
    f.Pelvis(b, inflate, color);
    f.Sides([&](const std::string& n) {
      f.UpperLeg(b, n, inflate, color, 0, std::min(length, 1.f));
      if (length > 1.05f) f.LowerLeg(b, n, inflate, color, 0, std::min(length - 1, 1.f));
    });
  }
  // Stockings or leg wraps on the shins.
  void Shins(const C& color, float from, float to, float inflate = 0.006f) const {
    f.Sides([&](const std::string& n) { f.LowerLeg(b, n, inflate, color, from, to); });
  }
  void Boots(const C& color, const C& sole, float shaft, float inflate = 0.01f) const {
    f.Sides([&](const std::string& n) { f.Foot(b, n, inflate, color, sole, shaft); });
  }
  // A skirt from the waist to `hemY`, flaring to the hem's half widths; a darker band at the hem when given.
  void Skirt(const C& color, float hemY, float hemRx, float hemRz, float legShare = 0.55f, float waist = 0.016f,
             const C* hem = nullptr, int segments = 16) const {
    const float hipsY = f.hips.y - 0.012f * s;
    const float midY = (hipsY + hemY) * 0.5f;
    const float rx1 = 0.148f * s + waist + 0.01f, rz1 = 0.108f * s + waist + 0.012f;
    std::vector<Ring> rings = {{f.spine.y + 0.004f, 0.112f * s + waist, 0.09f * s + waist},
                               {hipsY, rx1, rz1},
                               {midY, rx1 + (hemRx - rx1) * 0.55f, rz1 + (hemRz - rz1) * 0.55f},
                               {hemY, hemRx, hemRz}};
    b.Lathe({0, -0.008f * s}, rings, color, FromWaist(hemY, legShare), segments);
    if (hem) {
      const float band = std::min(0.05f, (hipsY - hemY) * 0.25f);
      const float t = band / (midY - hemY);
      const float rxb = hemRx + (rings[2].rx - hemRx) * t, rzb = hemRz + (rings[2].rz - hemRz) * t;
      b.Lathe({0, -0.008f * s}, {{hemY + band, rxb + 0.006f, rzb + 0.006f}, {hemY - 0.004f, hemRx + 0.007f, hemRz + 0.007f}},
              *hem, FromWaist(hemY, legShare), segments);
    }
  }
  // A belt round the waist, with a buckle at the front when given.
  void Belt(const C& color, float y, float rx, float rz, const C* buckle = nullptr) const {
    b.Torus({0, y, -0.006f * s}, rx, rz, 0.014f, color, FromWaist(), 16, 4);
    if (buckle)
      b.Custom(glm::translate(glm::mat4(1), glm::vec3(0, y, rz + 0.006f)), *buckle, FromWaist(),
               [](MeshBuilder& mb) { mb.Box({0.04f, 0.034f, 0.012f}); });
  }
  // A ring round the base of the neck.
  void Collar(const C& color, float radius, float thickness, float drop = 0.0f) const {
    b.Torus(f.neck + glm::vec3(0, -drop, -0.005f), radius, radius * 0.92f, thickness, color, OnChest(), 14, 5);
  }
  // A cape over the back from the shoulders to `bottomY`.
  void Cape(const C& color, float bottomY, float width = 0.27f, float a0 = 112, float a1 = 248) const {
    std::vector<Ring> rings;
    for (const Ring& r : std::vector<Ring>{{f.neck.y + 0.01f, 0.11f, 0.1f},
                                           {shoulderY - 0.02f, width - 0.02f, 0.15f},
                                           {f.chest.y, width, 0.17f},
                                           {f.hips.y, width + 0.02f, 0.2f}})
      if (r.y > bottomY + 0.03f) rings.push_back(r);
    // The hem flares with the cape's length.
    const float flare = std::clamp((f.chest.y - bottomY) / (f.chest.y - 0.3f), 0.f, 1.f);
    rings.push_back({bottomY, rings.back().rx + 0.02f + 0.06f * flare, rings.back().rz + 0.02f + 0.08f * flare});
    b.Lathe({0, -0.015f}, rings, color, FromShoulders(bottomY, 0.4f), 16, a0, a1);
  }
  // A hood lying down behind the neck.
  void HoodDown(const C& color) const {
    b.Custom(glm::translate(glm::mat4(1), f.neck + glm::vec3(0, -0.02f, -0.115f)) *
                 glm::scale(glm::mat4(1), glm::vec3(0.125f, 0.08f, 0.07f)),
             color, OnChest(), [](MeshBuilder& mb) { mb.Sphere(1, 10, 7); });
    Collar(Shade(color, 0.9f), 0.085f, 0.03f, 0.01f);
  }
  // Shoulder plates, layered.
  void Pauldrons(const C& color, const C& trim, int plates = 3) const {
    f.Sides([&](const std::string& n) {
      const float x = n[0] == 'L' ? -1.f : 1.f;
      const glm::vec3 upper = b.At(n + "UpperArm");
      const Joint shoulder = b.Across(n + "Shoulder", upper + glm::vec3(-x * 0.06f, 0, 0), {x, 0, 0});
      for (int i = 0; i < plates; ++i) {
        const float k = float(i);
        b.Ellipsoid(n + "UpperArm", upper + glm::vec3(x * (0.004f + 0.012f * k), 0.035f - 0.04f * k, 0),
                    glm::vec3(0.085f + 0.004f * k, 0.045f, 0.082f), i == 0 ? color : Shade(color, 0.92f - 0.05f * k),
                    shoulder, {}, 10, 6, Roll(-x * (22 + 14 * k)));
      }
      b.Ellipsoid(n + "UpperArm", upper + glm::vec3(x * 0.006f, 0.07f, 0), glm::vec3(0.03f), trim, shoulder, {}, 6, 4);
    });
  }
  // A flat panel on the front of the body between two heights (tabard, apron, bib).
  void FrontPanel(const C& color, float topY, float bottomY, float width, float z, const WeightFn& weights) const {
    b.Custom(glm::translate(glm::mat4(1), glm::vec3(0, (topY + bottomY) * 0.5f, z)), color, weights,
             [&](MeshBuilder& mb) { mb.Box({width, topY - bottomY, 0.012f}); });
  }
  // A cap on the head: centre and half sizes relative to the head joint.
  void Cap(const C& color, const glm::vec3& offset, const glm::vec3& radii, const glm::quat& turn = {1, 0, 0, 0},
           int segments = 12, int rings = 7) const {
    b.Ellipsoid("Head", f.head + offset, radii, color, {}, {}, segments, rings, turn);
  }
  void HeadCone(const C& color, const glm::vec3& offset, const glm::vec3& dir, float radius, float height) const {
    b.Cone("Head", f.head + offset, dir, radius, height, color, 10);
  }
  void HeadDisc(const C& color, const glm::vec3& offset, float radius, float height) const {
    b.Custom(glm::translate(glm::mat4(1), f.head + offset), color, b.Blended("Head"),
             [&](MeshBuilder& mb) { mb.Cylinder(radius, height, 16); });
  }
  // A button or a stud on the chest.
  void Studs(const C& color, int count, float topY, float step, float z, float x = 0) const {
    for (int i = 0; i < count; ++i)
      b.Custom(glm::translate(glm::mat4(1), glm::vec3(x, topY - step * float(i), z)), color,
               b.Hanging({{f.chest.y, "Chest"}, {f.spine.y - 0.05f, "Spine"}, {f.hips.y, "Hips"}}),
               [](MeshBuilder& mb) { mb.Sphere(0.011f, 6, 4); });
  }
  // Front of the torso at a height (for panels and buttons), measured from the bodice.
  float FrontZ(float y, float inflate) const {
    if (y >= f.chest.y) return 0.098f * s + 0.035f * s + inflate;
    return 0.09f * s + inflate;
  }
};

// Colour helpers.
const C kBrown{0.45f, 0.30f, 0.18f, 1}, kDarkBrown{0.28f, 0.18f, 0.11f, 1}, kSole{0.18f, 0.12f, 0.09f, 1};
const C kBrass{0.86f, 0.68f, 0.30f, 1}, kGold{0.95f, 0.76f, 0.28f, 1}, kWhite{0.96f, 0.95f, 0.92f, 1};
const C kBlack{0.12f, 0.11f, 0.13f, 1}, kSteel{0.68f, 0.70f, 0.75f, 1}, kFur{0.95f, 0.92f, 0.86f, 1};
const C kViolet{0.44f, 0.30f, 0.76f, 1}, kVioletDark{0.34f, 0.22f, 0.60f, 1}, kLilac{0.64f, 0.52f, 0.88f, 1};

using Maker = void (*)(Tailor&);

void OutfitA(Tailor& t) {  // her violet dress, made for the road: knee length, puffed sleeves, belt and boots
  t.Bodice(kViolet);
  t.Sleeves(kLilac, 0.42f, 0.014f);
  t.Skirt(kViolet, 0.44f, 0.27f, 0.25f, 0.55f, 0.018f, &kVioletDark);
  t.Belt(kBrown, t.f.spine.y + 0.01f, 0.128f, 0.108f, &kBrass);
  t.Collar(kWhite, 0.05f, 0.014f);
  t.Boots(kBrown, kSole, 0.2f);
  // A small pouch on the belt at her left.
  t.b.Custom(glm::translate(glm::mat4(1), glm::vec3(-0.12f, t.f.spine.y - 0.04f, 0.06f)), kDarkBrown, t.FromWaist(),
             [](MeshBuilder& mb) { mb.Box({0.05f, 0.07f, 0.04f}); });
}

void OutfitB(Tailor& t) {  // a long lavender gown with flowing sleeves, gold trim and a pink sash
  const C gown{0.86f, 0.80f, 0.96f, 1};
  t.Bodice(gown);
  t.Sleeves(gown, 1.0f);
  t.f.Sides([&](const std::string& n) {  // bell sleeves widening to the wrist
    const glm::vec3 lower = t.b.At(n + "LowerArm"), hand = t.b.At(n + "Hand");
    t.b.Custom(glm::translate(glm::mat4(1), (lower + hand) * 0.5f) * glm::mat4_cast(Pitch(180)), gown,
               t.b.Blended(n + "LowerArm", t.b.Across(n + "UpperArm", lower, {0, -1, 0})),
               [&](MeshBuilder& mb) { mb.Cone(0.07f, glm::length(hand - lower) * 1.05f, 12); });
  });
  t.Skirt(gown, 0.07f, 0.34f, 0.32f, 0.6f, 0.016f, &kGold, 18);
  t.Belt({0.95f, 0.55f, 0.72f, 1}, t.f.spine.y + 0.02f, 0.126f, 0.105f);
  t.Collar(kGold, 0.055f, 0.01f);
  t.Boots({0.80f, 0.72f, 0.90f, 1}, {0.5f, 0.42f, 0.6f, 1}, 0);
}

void OutfitC(Tailor& t) {  // traveller: green tunic to mid-thigh over brown trousers, elbow sleeves, boots
  const C tunic{0.36f, 0.56f, 0.33f, 1};
  t.Trousers({0.47f, 0.34f, 0.24f, 1}, 2);
  t.Bodice(tunic, 0.014f);
  t.Sleeves(tunic, 1.0f, 0.014f);
  t.Skirt(tunic, 0.66f, 0.2f, 0.17f, 0.5f, 0.024f, nullptr, 14);
  t.Belt(kDarkBrown, t.f.spine.y - 0.01f, 0.14f, 0.118f, &kBrass);
  t.Collar(Shade(tunic, 0.8f), 0.05f, 0.012f);
  t.Boots(kDarkBrown, kSole, 0.16f, 0.016f);
}

void OutfitD(Tailor& t) {  // a hooded cloak of slate blue over a linen shirt and dark trousers
  const C cloak{0.28f, 0.34f, 0.48f, 1};
  t.Trousers({0.22f, 0.21f, 0.27f, 1}, 2);
  t.Bodice({0.86f, 0.78f, 0.62f, 1}, 0.012f);
  t.Sleeves({0.86f, 0.78f, 0.62f, 1}, 2.0f, 0.012f);
  t.Belt(kDarkBrown, t.f.spine.y - 0.01f, 0.13f, 0.11f);
  t.Cape(cloak, 0.26f, 0.28f, 100, 260);
  t.HoodDown(cloak);
  t.b.Custom(glm::translate(glm::mat4(1), t.f.neck + glm::vec3(0.0f, -0.06f, 0.08f)), kBrass, t.OnChest(),
             [](MeshBuilder& mb) { mb.Sphere(0.018f, 8, 5); });
  t.Boots({0.32f, 0.24f, 0.18f, 1}, kSole, 0.24f, 0.016f);
}

void OutfitE(Tailor& t) {  // ranger: forest green jerkin, short mantle with a hood, bracers, tall boots
  const C jerkin{0.20f, 0.38f, 0.22f, 1};
  t.Trousers({0.38f, 0.37f, 0.24f, 1}, 2);
  t.Sleeves({0.40f, 0.32f, 0.22f, 1}, 2.0f, 0.01f);
  t.Bodice(jerkin, 0.018f);
  t.Skirt(jerkin, 0.72f, 0.19f, 0.16f, 0.45f, 0.026f, nullptr, 10);
  t.Cuffs({0.48f, 0.31f, 0.17f, 1}, 0.3f, 0.95f, 0.016f);
  t.Cape({0.26f, 0.42f, 0.24f, 1}, t.f.spine.y - 0.02f, 0.25f, 95, 265);
  t.HoodDown({0.26f, 0.42f, 0.24f, 1});
  t.Belt(kBrown, t.f.spine.y - 0.015f, 0.148f, 0.125f, &kBrass);
  t.Boots({0.36f, 0.24f, 0.14f, 1}, kSole, 0.32f, 0.016f);
}

void OutfitF(Tailor& t) {  // winter coat: thick red wool to the knee, white fur trim, fur hat, mittens
  const C coat{0.74f, 0.17f, 0.17f, 1};
  t.Trousers({0.25f, 0.22f, 0.25f, 1}, 2, 0.012f);
  t.Bodice(coat, 0.03f);
  t.Sleeves(coat, 2.0f, 0.026f);
  t.Skirt(coat, 0.42f, 0.24f, 0.22f, 0.5f, 0.04f, &kFur, 14);
  t.Cuffs(kFur, 0.78f, 1.0f, 0.036f);
  t.Collar(kFur, 0.075f, 0.035f);
  t.Belt(kBlack, t.f.spine.y + 0.02f, 0.152f, 0.132f, &kGold);
  t.Studs(kGold, 3, t.f.chest.y + 0.05f, 0.07f, 0.143f);
  t.Gloves({0.50f, 0.10f, 0.12f, 1}, 0.012f);
  t.Cap(kFur, {0, 0.2f, -0.01f}, {0.108f, 0.075f, 0.115f});
  t.Cap(kFur, {0, 0.265f, -0.01f}, {0.035f, 0.035f, 0.035f});
  t.Boots({0.40f, 0.36f, 0.34f, 1}, kSole, 0.2f, 0.02f);
  t.Shins(kFur, 0.6f, 0.68f, 0.03f);
}

void OutfitG(Tailor& t) {  // knight: steel breastplate and pauldrons, mail sleeves and skirt, violet tabard, greaves
  const C mail{0.48f, 0.50f, 0.55f, 1};
  t.Trousers({0.25f, 0.24f, 0.30f, 1}, 2);
  t.Sleeves(mail, 1.6f, 0.012f);
  t.Skirt(mail, 0.62f, 0.2f, 0.17f, 0.5f, 0.02f, nullptr, 12);
  t.Bodice(kSteel, 0.03f);
  t.FrontPanel(kViolet, t.f.spine.y - 0.03f, 0.56f, 0.14f, 0.15f, t.FromWaist(0.56f, 0.5f));
  t.Pauldrons(kSteel, kGold);
  t.Cuffs(kSteel, 0.45f, 1.0f, 0.022f);
  t.Gloves({0.36f, 0.26f, 0.18f, 1}, 0.01f);
  t.Shins(kSteel, 0.0f, 0.85f, 0.022f);
  t.Belt(kDarkBrown, t.f.spine.y - 0.035f, 0.15f, 0.13f, &kGold);
  t.Boots({0.40f, 0.42f, 0.46f, 1}, kSole, 0.1f, 0.018f);
}

void OutfitH(Tailor& t) {  // sailor: white middy top, navy collar and pleated skirt, red neckerchief, white socks
  const C navy{0.14f, 0.20f, 0.44f, 1};
  t.Bodice(kWhite, 0.011f);
  t.Sleeves(kWhite, 0.55f, 0.013f);
  t.f.Sides([&](const std::string& n) { t.f.UpperArm(t.b, n, 0.016f, navy, 0.45f, 0.55f); });
  // The square collar falling over the back, and its front edges.
  t.b.Custom(glm::translate(glm::mat4(1), t.f.neck + glm::vec3(0, -0.08f, -0.118f)) * glm::mat4_cast(Pitch(-12)), navy,
             t.OnChest(), [](MeshBuilder& mb) { mb.Box({0.24f, 0.15f, 0.012f}); });
  t.Collar(navy, 0.062f, 0.012f, 0.01f);
  t.b.Cone("Chest", t.f.neck + glm::vec3(0, -0.09f, 0.11f), {0, -1, 0.15f}, 0.04f, 0.08f, {0.85f, 0.16f, 0.16f, 1}, 6);
  t.Skirt(navy, 0.52f, 0.26f, 0.24f, 0.55f, 0.016f, &kWhite, 12);
  t.Shins(kWhite, 0.0f, 1.0f, 0.006f);
  t.Boots(kBlack, kSole, 0.0f, 0.01f);
}

void OutfitI(Tailor& t) {  // summer dress: sunny yellow, sleeveless with straps, white hem, straw hat
  const C sun{0.98f, 0.82f, 0.30f, 1};
  t.f.Waist(t.b, 0.009f, sun);
  t.f.Bust(t.b, 0.009f, sun);
  t.f.Sides([&](const std::string& n) {  // straps over the shoulders
    const float x = n[0] == 'L' ? -1.f : 1.f;
    t.b.Box("Chest", t.b.At(n + "Shoulder") + glm::vec3(x * 0.045f, 0.006f, 0), {0.025f, 0.02f, 0.17f}, sun);
  });
  t.Skirt(sun, 0.5f, 0.3f, 0.28f, 0.5f, 0.016f, &kWhite, 16);
  t.Belt(kWhite, t.f.spine.y + 0.03f, 0.124f, 0.102f);
  t.HeadDisc({0.93f, 0.82f, 0.55f, 1}, {0, 0.175f, -0.01f}, 0.2f, 0.01f);
  t.Cap({0.93f, 0.82f, 0.55f, 1}, {0, 0.19f, -0.012f}, {0.105f, 0.07f, 0.11f});
  t.HeadDisc({0.95f, 0.55f, 0.35f, 1}, {0, 0.19f, -0.012f}, 0.108f, 0.022f);
  t.Boots({0.78f, 0.60f, 0.40f, 1}, {0.55f, 0.40f, 0.26f, 1}, 0, 0.004f);
}

void OutfitJ(Tailor& t) {  // tavern maid: green laced bodice, white blouse, long brown skirt, white apron
  const C blouse{0.97f, 0.95f, 0.88f, 1};
  t.Bodice(blouse, 0.009f);
  t.Sleeves(blouse, 1.0f, 0.02f);
  t.f.Waist(t.b, 0.02f, {0.22f, 0.44f, 0.30f, 1});
  t.Skirt({0.50f, 0.31f, 0.18f, 1}, 0.22f, 0.3f, 0.28f, 0.55f, 0.024f, nullptr, 16);
  const std::vector<Ring> apron = {{t.f.spine.y + 0.004f, 0.15f, 0.122f},
                                   {t.f.hips.y - 0.012f, 0.185f, 0.15f},
                                   {0.38f, 0.27f, 0.27f}};
  t.b.Lathe({0, -0.008f}, apron, kWhite, t.FromWaist(0.38f, 0.55f), 8, -50, 50);
  t.Belt(kWhite, t.f.spine.y + 0.005f, 0.15f, 0.125f);
  t.Studs(kWhite, 4, t.f.chest.y - 0.01f, 0.04f, 0.118f, -0.02f);
  t.Studs(kWhite, 4, t.f.chest.y - 0.01f, 0.04f, 0.118f, 0.02f);
  t.Boots(kDarkBrown, kSole, 0.06f);
}

void OutfitK(Tailor& t) {  // hunter: leather vest over a cream shirt, leather trousers, pouch belt, black boots
  const C leather{0.52f, 0.34f, 0.20f, 1};
  t.Trousers({0.36f, 0.24f, 0.15f, 1}, 2);
  t.Bodice({0.92f, 0.86f, 0.70f, 1}, 0.009f);
  t.Sleeves({0.92f, 0.86f, 0.70f, 1}, 1.7f, 0.012f);
  t.f.Bust(t.b, 0.02f, leather);
  t.f.Waist(t.b, 0.02f, leather);
  t.Studs(kBrass, 4, t.f.chest.y + 0.03f, 0.05f, 0.132f);
  t.Belt(kDarkBrown, t.f.spine.y - 0.03f, 0.152f, 0.128f, &kBrass);
  for (float x : {-0.13f, 0.13f})
    t.b.Custom(glm::translate(glm::mat4(1), glm::vec3(x, t.f.spine.y - 0.07f, 0.05f)), kDarkBrown, t.FromWaist(),
               [](MeshBuilder& mb) { mb.Box({0.045f, 0.065f, 0.05f}); });
  t.Boots(kBlack, kSole, 0.3f, 0.016f);
}

void OutfitL(Tailor& t) {  // mage: a floor-length midnight robe, gold trim, bell sleeves and a pointed hat
  const C robe{0.18f, 0.22f, 0.56f, 1};
  t.Bodice(robe, 0.012f);
  t.Sleeves(robe, 1.0f, 0.014f);
  t.f.Sides([&](const std::string& n) {
    const glm::vec3 lower = t.b.At(n + "LowerArm"), hand = t.b.At(n + "Hand");
    t.b.Custom(glm::translate(glm::mat4(1), (lower + hand) * 0.5f + glm::vec3(0, 0.01f, 0)) * glm::mat4_cast(Pitch(180)),
               robe, t.b.Blended(n + "LowerArm", t.b.Across(n + "UpperArm", lower, {0, -1, 0})),
               [&](MeshBuilder& mb) { mb.Cone(0.09f, glm::length(hand - lower) * 1.0f, 12); });
    t.f.LowerArm(t.b, n, 0.05f, kGold, 0.84f, 0.9f);
  });
  t.Skirt(robe, 0.04f, 0.3f, 0.28f, 0.6f, 0.02f, &kGold, 16);
  t.FrontPanel(kGold, t.f.neck.y - 0.06f, 0.05f, 0.03f, 0.0f, t.FromShoulders(0.05f, 0.5f));
  t.Belt(kGold, t.f.spine.y + 0.01f, 0.13f, 0.11f, &kViolet);
  t.Cap(robe, {0, 0.19f, -0.012f}, {0.108f, 0.06f, 0.112f});
  t.HeadDisc(robe, {0, 0.185f, -0.012f}, 0.2f, 0.012f);
  t.HeadCone(robe, {0, 0.2f, -0.015f}, {0, 1, -0.35f}, 0.095f, 0.26f);
  t.HeadDisc(kGold, {0, 0.205f, -0.012f}, 0.104f, 0.02f);
  t.Boots(Shade(robe, 0.7f), kSole, 0);
}

void OutfitM(Tailor& t) {  // desert nomad: sand wrap to the knee, wide terracotta trousers, red sash, thick scarf
  const C sand{0.88f, 0.74f, 0.52f, 1}, terra{0.76f, 0.40f, 0.24f, 1};
  t.Trousers(terra, 2, 0.022f);
  t.Bodice(sand, 0.016f);
  t.Sleeves(sand, 1.8f, 0.02f);
  t.Skirt(sand, 0.48f, 0.22f, 0.2f, 0.55f, 0.03f, nullptr, 12);
  t.Belt({0.78f, 0.16f, 0.14f, 1}, t.f.spine.y - 0.01f, 0.155f, 0.135f);
  t.b.Custom(glm::translate(glm::mat4(1), glm::vec3(0.1f, t.f.spine.y - 0.1f, 0.1f)) * glm::mat4_cast(Roll(10)),
             {0.78f, 0.16f, 0.14f, 1}, t.FromWaist(), [](MeshBuilder& mb) { mb.Box({0.05f, 0.2f, 0.014f}); });
  t.Collar(terra, 0.07f, 0.04f, -0.01f);
  t.Collar(Shade(terra, 0.85f), 0.06f, 0.032f, -0.045f);
  t.Boots({0.62f, 0.46f, 0.30f, 1}, kSole, 0.04f, 0.01f);
}

void OutfitN(Tailor& t) {  // fisher: red shirt with rolled sleeves, blue overalls with a bib, yellow rubber boots
  const C denim{0.25f, 0.37f, 0.60f, 1};
  t.Bodice({0.78f, 0.22f, 0.20f, 1}, 0.009f);
  t.Sleeves({0.78f, 0.22f, 0.20f, 1}, 1.2f, 0.012f);
  t.f.Sides([&](const std::string& n) { t.f.LowerArm(t.b, n, 0.02f, {0.66f, 0.16f, 0.15f, 1}, 0.1f, 0.24f); });
  t.Trousers(denim, 2, 0.014f);
  t.f.Waist(t.b, 0.016f, denim);
  t.FrontPanel(denim, t.f.chest.y + 0.02f, t.f.spine.y, 0.16f, 0.135f,
               t.b.Hanging({{t.f.chest.y, "Chest"}, {t.f.spine.y, "Spine"}}));
  for (float x : {-0.06f, 0.06f}) {
    t.b.Box("Chest", glm::vec3(x, t.f.chest.y + 0.12f, 0.01f), {0.03f, 0.012f, 0.24f}, denim, {},
            glm::angleAxis(glm::radians(-8.f), glm::vec3(1, 0, 0)));
    t.Studs(kBrass, 1, t.f.chest.y + 0.035f, 0, 0.145f, x);
  }
  t.Boots({0.98f, 0.80f, 0.16f, 1}, {0.5f, 0.4f, 0.1f, 1}, 0.3f, 0.022f);
}

void OutfitO(Tailor& t) {  // festival dancer: teal dress with a three-tiered skirt, gold sash, a flower garland
  const C teal{0.10f, 0.60f, 0.62f, 1};
  t.Bodice(teal);
  t.Sleeves(teal, 0.0f, 0.012f);
  t.Skirt(teal, 0.44f, 0.3f, 0.28f, 0.55f, 0.018f, nullptr, 14);
  t.Skirt(kGold, 0.58f, 0.29f, 0.27f, 0.5f, 0.024f, nullptr, 14);
  t.Skirt({0.12f, 0.66f, 0.68f, 1}, 0.72f, 0.25f, 0.23f, 0.45f, 0.03f, nullptr, 14);
  t.Belt(kGold, t.f.spine.y + 0.01f, 0.13f, 0.108f);
  const C pink{0.98f, 0.55f, 0.72f, 1};
  for (int i = 0; i < 10; ++i) {
    const float a = glm::two_pi<float>() * (float(i) / 10);
    const glm::vec3 at = t.f.neck + glm::vec3(0.085f * std::sin(a), -0.025f + 0.01f * std::cos(a),
                                              0.08f * std::cos(a) - 0.004f);
    t.b.Custom(glm::translate(glm::mat4(1), at), (i % 2) ? pink : kWhite, t.OnChest(),
               [](MeshBuilder& mb) { mb.Sphere(0.022f, 6, 4); });
  }
  t.Boots(kGold, Shade(kGold, 0.6f), 0, 0.006f);
}

void OutfitP(Tailor& t) {  // leather armour: studded cuirass, a shoulder guard, a skirt of strips, bracers
  const C hide{0.44f, 0.27f, 0.14f, 1};
  t.Trousers({0.42f, 0.15f, 0.16f, 1}, 2);
  t.Sleeves({0.42f, 0.15f, 0.16f, 1}, 1.0f, 0.01f);
  t.Bodice(hide, 0.024f);
  for (int row = 0; row < 3; ++row) t.Studs(kSteel, 1, t.f.chest.y - 0.02f * float(row), 0, 0.15f, -0.05f + 0.05f * float(row));
  const std::vector<Ring> strips = {{t.f.spine.y - 0.03f, 0.15f, 0.13f}, {0.64f, 0.21f, 0.18f}};
  for (int i = 0; i < 8; ++i) {
    const float a = 45.f * float(i) - 18;
    t.b.Lathe({0, -0.008f}, strips, i % 2 ? hide : Shade(hide, 0.8f), t.FromWaist(0.64f, 0.5f), 3, a, a + 36);
  }
  t.f.Sides([&](const std::string& n) {
    if (n[0] == 'R')
      t.b.Ellipsoid("RightUpperArm", t.b.At("RightUpperArm") + glm::vec3(0.01f, 0.03f, 0), {0.09f, 0.05f, 0.086f},
                    Shade(hide, 0.8f), t.b.Across("RightShoulder", t.b.At("RightUpperArm") - glm::vec3(0.06f, 0, 0), {1, 0, 0}),
                    {}, 10, 6, Roll(-28));
  });
  t.Cuffs(Shade(hide, 0.85f), 0.35f, 0.95f, 0.016f);
  t.Belt(kDarkBrown, t.f.spine.y - 0.03f, 0.152f, 0.13f, &kSteel);
  t.Boots(kDarkBrown, kSole, 0.26f, 0.016f);
}

void OutfitQ(Tailor& t) {  // noble rider: burgundy tailcoat with gold buttons, white cravat, black breeches, tall boots
  const C coat{0.52f, 0.10f, 0.20f, 1};
  t.Trousers({0.15f, 0.14f, 0.17f, 1}, 2);
  t.Bodice(coat, 0.016f);
  t.Sleeves(coat, 2.0f, 0.014f);
  t.Cuffs(kWhite, 0.92f, 1.0f, 0.018f);
  const std::vector<Ring> tails = {{t.f.spine.y + 0.02f, 0.135f, 0.118f},
                                   {t.f.hips.y - 0.012f, 0.18f, 0.15f},
                                   {0.46f, 0.2f, 0.22f}};
  t.b.Lathe({0, -0.008f}, tails, coat, t.FromWaist(0.46f, 0.5f), 10, 115, 245);
  t.Studs(kGold, 4, t.f.chest.y + 0.02f, 0.05f, 0.14f, -0.035f);
  t.Studs(kGold, 4, t.f.chest.y + 0.02f, 0.05f, 0.14f, 0.035f);
  t.Collar(kWhite, 0.05f, 0.018f);
  t.b.Ellipsoid("Chest", t.f.neck + glm::vec3(0, -0.06f, 0.09f), {0.03f, 0.04f, 0.02f}, kWhite);
  t.Gloves(kWhite);
  t.Boots(kBlack, kSole, 0.34f, 0.016f);
  t.Shins({0.62f, 0.42f, 0.26f, 1}, 0.0f, 0.1f, 0.026f);
}

void OutfitR(Tailor& t) {  // forest druid: moss-green dress to the ankle, a mantle of leaves, a bark belt
  const C moss{0.34f, 0.50f, 0.24f, 1};
  t.Bodice(moss);
  t.Sleeves(moss, 1.9f, 0.01f);
  t.Skirt(moss, 0.1f, 0.3f, 0.28f, 0.6f, 0.016f, nullptr, 14);
  const C leaves[3] = {{0.28f, 0.56f, 0.20f, 1}, {0.52f, 0.66f, 0.22f, 1}, {0.78f, 0.56f, 0.18f, 1}};
  for (int i = 0; i < 14; ++i) {
    const float a = glm::two_pi<float>() * (float(i) / 14);
    const glm::vec3 at = t.f.neck + glm::vec3(0.15f * std::sin(a), -0.06f + 0.01f * float(i % 2), 0.12f * std::cos(a));
    const glm::quat turn = glm::angleAxis(a, glm::vec3(0, 1, 0)) * Pitch(35);
    t.b.Custom(glm::translate(glm::mat4(1), at) * glm::mat4_cast(turn) * glm::scale(glm::mat4(1), {0.05f, 0.012f, 0.075f}),
               leaves[i % 3], t.OnChest(), [](MeshBuilder& mb) { mb.Sphere(1, 6, 4); });
  }
  t.Belt({0.40f, 0.28f, 0.16f, 1}, t.f.spine.y, 0.13f, 0.11f);
  t.Cap(leaves[0], {0.0f, 0.215f, 0.03f}, {0.1f, 0.022f, 0.06f}, Pitch(-20), 10, 5);
  t.Boots({0.40f, 0.28f, 0.16f, 1}, kSole, 0.04f);
}

void OutfitS(Tailor& t) {  // snow parka: pale padded parka to the hips, a fur ruff, blue trousers, fur boots, mittens
  const C parka{0.86f, 0.90f, 0.95f, 1}, ruff{0.74f, 0.60f, 0.44f, 1};
  t.Trousers({0.20f, 0.28f, 0.48f, 1}, 2, 0.016f);
  t.Bodice(parka, 0.034f);
  t.Sleeves(parka, 2.0f, 0.03f);
  t.Skirt(parka, 0.76f, 0.21f, 0.19f, 0.4f, 0.046f, nullptr, 12);
  for (float y : {t.f.chest.y - 0.04f, t.f.spine.y + 0.03f})
    t.b.Torus({0, y, -0.005f}, y > t.f.chest.y - 0.1f ? 0.19f : 0.165f, y > t.f.chest.y - 0.1f ? 0.15f : 0.13f, 0.012f,
              Shade(parka, 0.85f), t.b.Hanging({{t.f.chest.y, "Chest"}, {t.f.spine.y, "Spine"}}), 14, 4);
  t.Collar(ruff, 0.1f, 0.045f, -0.005f);
  t.b.Custom(glm::translate(glm::mat4(1), t.f.neck + glm::vec3(0, 0.0f, -0.11f)) *
                 glm::scale(glm::mat4(1), glm::vec3(0.13f, 0.09f, 0.06f)),
             ruff, t.OnChest(), [](MeshBuilder& mb) { mb.Sphere(1, 10, 6); });
  t.Gloves({0.24f, 0.36f, 0.66f, 1}, 0.014f);
  t.Boots(ruff, kSole, 0.22f, 0.026f);
}

void OutfitT(Tailor& t) {  // pirate: billowy white shirt, black vest, red sash with hanging ends, bandana, cuffed boots
  const C red{0.76f, 0.12f, 0.12f, 1};
  t.Trousers({0.46f, 0.32f, 0.20f, 1}, 1.4f);
  t.Bodice(kWhite, 0.01f);
  t.Sleeves(kWhite, 1.9f, 0.02f);
  t.f.Bust(t.b, 0.022f, kBlack);
  t.f.Waist(t.b, 0.018f, kBlack);
  t.Belt(red, t.f.spine.y - 0.02f, 0.15f, 0.128f);
  t.Belt(red, t.f.spine.y - 0.05f, 0.152f, 0.13f);
  t.b.Custom(glm::translate(glm::mat4(1), glm::vec3(-0.11f, t.f.spine.y - 0.16f, 0.08f)) * glm::mat4_cast(Roll(-8)), red,
             t.FromWaist(0.7f, 0.4f), [](MeshBuilder& mb) { mb.Box({0.05f, 0.22f, 0.014f}); });
  t.Cap(red, {0, 0.165f, -0.016f}, {0.108f, 0.09f, 0.112f});
  t.b.Ellipsoid("Head", t.f.head + glm::vec3(0.0f, 0.12f, -0.125f), {0.03f, 0.022f, 0.02f}, red, {}, {}, 8, 5);
  t.Boots(kBlack, kSole, 0.3f, 0.016f);
  t.Shins(kBlack, 0.28f, 0.42f, 0.03f);
}

void OutfitU(Tailor& t) {  // royal gown: gold bodice, a wide white-and-gold ball skirt, puffed sleeves, gloves, a tiara
  const C ivory{0.97f, 0.94f, 0.86f, 1};
  t.Bodice(kGold, 0.01f);
  t.Sleeves(ivory, 0.5f, 0.026f);
  t.Skirt(ivory, 0.035f, 0.46f, 0.44f, 0.5f, 0.016f, &kGold, 20);
  t.Skirt(kGold, 0.3f, 0.44f, 0.42f, 0.45f, 0.026f, nullptr, 20);
  t.Belt(kViolet, t.f.spine.y + 0.015f, 0.13f, 0.108f, &kWhite);
  t.f.Sides([&](const std::string& n) {
    t.f.LowerArm(t.b, n, 0.008f, ivory);
    t.f.UpperArm(t.b, n, 0.008f, ivory, 0.55f, 1.0f);
  });
  t.Gloves(ivory);
  t.Collar(kGold, 0.052f, 0.01f);
  t.HeadDisc(kGold, {0, 0.19f, 0.01f}, 0.078f, 0.022f);
  t.HeadCone(kGold, {0, 0.2f, 0.085f}, {0, 1, 0.1f}, 0.018f, 0.05f);
  t.b.Ellipsoid("Head", t.f.head + glm::vec3(0, 0.21f, 0.09f), glm::vec3(0.012f), kViolet, {}, {}, 8, 5);
  t.Boots(kGold, Shade(kGold, 0.6f), 0);
}

struct OutfitInfo {
  const char* name;
  Maker make;
  float smoothness;
};

const std::array<OutfitInfo, 21> kOutfits = {{
    {"Violet Traveller", OutfitA, 0.15f}, {"Lavender Gown", OutfitB, 0.2f},    {"Wayfarer", OutfitC, 0.1f},
    {"Hooded Cloak", OutfitD, 0.1f},      {"Ranger", OutfitE, 0.1f},           {"Winter Coat", OutfitF, 0.1f},
    {"Knight", OutfitG, 0.55f},           {"Sailor", OutfitH, 0.15f},          {"Summer Dress", OutfitI, 0.15f},
    {"Tavern Maid", OutfitJ, 0.1f},       {"Hunter", OutfitK, 0.2f},           {"Mage Robe", OutfitL, 0.25f},
    {"Desert Nomad", OutfitM, 0.1f},      {"Fisher", OutfitN, 0.2f},           {"Festival Dancer", OutfitO, 0.3f},
    {"Leather Armour", OutfitP, 0.25f},   {"Noble Rider", OutfitQ, 0.25f},     {"Forest Druid", OutfitR, 0.1f},
    {"Snow Parka", OutfitS, 0.15f},       {"Pirate", OutfitT, 0.15f},          {"Royal Gown", OutfitU, 0.35f},
}};

}  // namespace

std::shared_ptr<Mesh> SurvivorOutfitMesh(const Skeleton& skeleton, int index) {
  if (index < 0 || index >= int(kOutfits.size())) return nullptr;
  const HumanoidProportions p = SurvivorProportions();
  const Figure figure(skeleton, p.height / 1.72f);
  SkinBuilder builder(skeleton, 0.07f * figure.s);
  builder.SetFaceted(true);
  Tailor tailor(builder, figure);
  kOutfits[size_t(index)].make(tailor);
  return builder.Build(std::string("SurvivorClothes") + char('A' + index));
}

float SurvivorOutfitSmoothness(int index) {
  return index >= 0 && index < int(kOutfits.size()) ? kOutfits[size_t(index)].smoothness : 0.1f;
}

const char* SurvivorOutfitNameAt(int index) {
  return index >= 0 && index < int(kOutfits.size()) ? kOutfits[size_t(index)].name : "";
}

}  // namespace veloria::survivor
