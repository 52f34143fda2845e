// The survivor's own body: smooth fair skin, a face that reads at game distance (eyes with violet irises, lids,
// brows, nose, a mouth line, blushed cheeks), violet hair with a fringe, side locks and a ponytail, the pink hair
// flower, and plain soft shoes so her feet are never bare whatever she wears.
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "content/survivor_figure.h"

namespace veloria::survivor {

namespace {

const glm::vec4 kSkin{0.98f, 0.85f, 0.76f, 1};
const glm::vec4 kHair{0.30f, 0.17f, 0.40f, 1};
const glm::vec4 kHairLight{0.42f, 0.26f, 0.55f, 1};
const glm::vec4 kPetal{0.98f, 0.62f, 0.78f, 1};
const glm::vec4 kFlowerHeart{1.0f, 0.86f, 0.35f, 1};
const glm::vec4 kLine{0.25f, 0.14f, 0.22f, 1};

// A point on the face's ellipsoid at (x, y) from its centre, `out` further along the view.
glm::vec3 OnFace(const glm::vec3& centre, const glm::vec3& radii, float x, float y, float out) {
  const float q = 1 - (x / radii.x) * (x / radii.x) - (y / radii.y) * (y / radii.y);
  return centre + glm::vec3(x, y, radii.z * std::sqrt(std::max(q, 0.f)) + out);
}

glm::quat Roll(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1)); }

}  // namespace

std::shared_ptr<Mesh> SurvivorBodyMesh(const Skeleton& k) {
  const HumanoidProportions p = SurvivorProportions();
  const float s = p.height / 1.72f, hs = p.headSize * s;
  const Figure f(k, s);
  SkinBuilder b(k, 0.07f * s);

  // Skin everywhere the outfits may leave bare.
  f.Torso(b, 0, kSkin);
  f.Neck(b, 0, kSkin);
  f.Sides([&](const std::string& n) {
    f.Shoulder(b, n, 0, kSkin);
    f.UpperArm(b, n, 0, kSkin);
    f.LowerArm(b, n, 0, kSkin);
    f.Hand(b, n, 0, kSkin);
    f.UpperLeg(b, n, 0, kSkin);
    f.LowerLeg(b, n, 0, kSkin);
    f.Foot(b, n, 0.003f, {0.42f, 0.28f, 0.20f, 1}, {0.24f, 0.16f, 0.12f, 1});
  });

  // Head: skull, a softer jaw and chin, ears.
  const glm::vec3 face = f.head + glm::vec3(0, 0.076f, 0.012f) * hs;
  const glm::vec3 skull = glm::vec3(0.09f, 0.11f, 0.097f) * hs;
  const Joint fromNeck = b.Across("Neck", f.head, {0, 1, 0});
  b.Ellipsoid("Head", face, skull, kSkin, fromNeck, {}, 16, 12);
  b.Ellipsoid("Head", face + glm::vec3(0, -0.05f, 0.016f) * hs, glm::vec3(0.056f, 0.046f, 0.062f) * hs, kSkin, fromNeck,
              {}, 12, 8);
  for (float x : {-1.f, 1.f})
    b.Ellipsoid("Head", face + glm::vec3(x * 0.088f, -0.008f, 0.0f) * hs, glm::vec3(0.016f, 0.027f, 0.02f) * hs,
                Shade(kSkin, 0.96f), {}, {}, 8, 6);

  // Eyes: white, violet iris, dark pupil, a glint; a lid line above and a brow.
  for (float x : {-1.f, 1.f}) {
    const glm::vec3 eye = OnFace(face, skull, x * 0.034f * hs, -0.004f * hs, -0.006f * hs);
    b.Ellipsoid("Head", eye, glm::vec3(0.018f, 0.02f, 0.009f) * hs, {0.98f, 0.97f, 0.96f, 1}, {}, {}, 10, 6);
    b.Ellipsoid("Head", eye + glm::vec3(0, -0.002f, 0.005f) * hs, glm::vec3(0.012f, 0.015f, 0.006f) * hs,
                {0.36f, 0.22f, 0.52f, 1}, {}, {}, 10, 6);
    b.Ellipsoid("Head", eye + glm::vec3(0, -0.002f, 0.0095f) * hs, glm::vec3(0.006f, 0.008f, 0.003f) * hs,
                {0.10f, 0.06f, 0.12f, 1}, {}, {}, 8, 4);
    b.Ellipsoid("Head", eye + glm::vec3(x * 0.004f, 0.005f, 0.012f) * hs, glm::vec3(0.0035f) * hs,
                {1, 1, 1, 1}, {}, {}, 6, 4);
    b.Box("Head", eye + glm::vec3(x * 0.002f, 0.019f, 0.004f) * hs, glm::vec3(0.04f, 0.006f, 0.012f) * hs, kLine, {},
          Roll(-x * 8));
    b.Box("Head", OnFace(face, skull, x * 0.036f * hs, 0.04f * hs, 0.0f), glm::vec3(0.034f, 0.007f, 0.01f) * hs, kHair,
          {}, Roll(-x * 3));
    // A rosy cheek under each eye.
    b.Ellipsoid("Head", OnFace(face, skull, x * 0.056f * hs, -0.036f * hs, -0.008f * hs),
                glm::vec3(0.02f, 0.012f, 0.01f) * hs, {0.98f, 0.70f, 0.70f, 1}, {}, {}, 8, 5);
  }
  // Nose and mouth.
  b.Ellipsoid("Head", OnFace(face, skull, 0, -0.024f * hs, -0.004f * hs), glm::vec3(0.008f, 0.014f, 0.009f) * hs,
              Shade(kSkin, 0.97f), {}, {}, 8, 6);
  const glm::vec3 mouth = face + glm::vec3(0, -0.064f, 0.088f) * hs;
  b.Box("Head", mouth, glm::vec3(0.03f, 0.006f, 0.012f) * hs, {0.72f, 0.33f, 0.40f, 1});
  for (float x : {-1.f, 1.f})
    b.Box("Head", mouth + glm::vec3(x * 0.017f, 0.002f, -0.002f) * hs, glm::vec3(0.008f, 0.005f, 0.01f) * hs,
          {0.72f, 0.33f, 0.40f, 1}, {}, Roll(x * 30));

  // Hair: a cap over the skull, the back's fullness, side locks framing the face and a swept fringe.
  b.SetFaceted(true);
  b.Ellipsoid("Head", face + glm::vec3(0, 0.026f, -0.014f) * hs, glm::vec3(0.099f, 0.11f, 0.103f) * hs, kHair, {}, {},
              14, 10);
  b.Ellipsoid("Head", face + glm::vec3(0, -0.025f, -0.046f) * hs, glm::vec3(0.094f, 0.095f, 0.08f) * hs, kHair, {}, {},
              12, 8);
  for (float x : {-1.f, 1.f}) {
    b.Ellipsoid("Head", face + glm::vec3(x * 0.082f, -0.03f, 0.035f) * hs, glm::vec3(0.022f, 0.075f, 0.032f) * hs,
                x > 0 ? kHairLight : kHair, {}, {}, 8, 6, Roll(-x * 6));
  }
  for (int i = -2; i <= 2; ++i) {
    const float x = float(i) * 0.03f * hs;
    const glm::vec3 at = OnFace(face, skull, x, (0.066f - 0.01f * float(std::abs(i))) * hs, 0.004f * hs);
    b.Ellipsoid("Head", at, glm::vec3(0.03f, 0.036f, 0.016f) * hs, (i % 2) ? kHairLight : kHair, {}, {}, 8, 6,
                Roll(-float(i) * 14 - 12));
  }

  // The ponytail: a tie at the back of the head and locks hanging to between her shoulder blades.
  const glm::vec3 tie = face + glm::vec3(0, 0.01f, -0.112f) * hs;
  b.Ellipsoid("Head", tie, glm::vec3(0.035f, 0.03f, 0.022f) * hs, {0.58f, 0.32f, 0.62f, 1}, {}, {}, 10, 6);
  const WeightFn tail = b.Hanging({{tie.y, "Head"}, {f.neck.y - 0.02f, "Neck"}, {f.neck.y - 0.12f, "Chest"}});
  const int locks = 6;
  for (int i = 0; i < locks; ++i) {
    const float t = float(i) / float(locks - 1);
    const glm::vec3 at = tie + glm::vec3(0, -0.02f - 0.26f * t, -0.03f - 0.05f * std::sin(t * 2.2f)) * hs;
    const float r = (0.045f - 0.022f * t) * hs;
    b.Custom(glm::translate(glm::mat4(1), at) * glm::mat4_cast(glm::angleAxis(glm::radians(-10.f + 25 * t),
                                                                             glm::vec3(1, 0, 0))) *
                 glm::scale(glm::mat4(1), glm::vec3(r, 0.055f * hs, r * 0.85f)),
             (i % 2) ? kHairLight : kHair, tail, [](MeshBuilder& mb) { mb.Sphere(1, 8, 6); });
  }
  b.SetFaceted(false);

  // The flower above her right ear: five pink petals round a yellow heart, facing out and a little forward.
  const glm::vec3 flower = face + glm::vec3(0.086f, 0.058f, 0.03f) * hs;
  const glm::vec3 facing = glm::normalize(glm::vec3(0.85f, 0.3f, 0.45f));
  const glm::quat toFacing = glm::quat(glm::vec3(0, 0, 1), facing);
  for (int i = 0; i < 5; ++i) {
    const float a = glm::two_pi<float>() * float(i) / 5;
    const glm::quat turn = toFacing * glm::angleAxis(a, glm::vec3(0, 0, 1));
    b.Ellipsoid("Head", flower + turn * glm::vec3(0.02f * hs, 0, 0), glm::vec3(0.021f, 0.012f, 0.006f) * hs, kPetal,
                {}, {}, 8, 5, turn);
  }
  b.Ellipsoid("Head", flower + facing * 0.004f, glm::vec3(0.009f) * hs, kFlowerHeart, {}, {}, 8, 5);

  return b.Build("SurvivorBody");
}

}  // namespace veloria::survivor
