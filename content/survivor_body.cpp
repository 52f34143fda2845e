// The survivor's own body: smooth fair skin, her face (eyes with violet irises, lids that blink, brows, nose, lips
// that shape the vowels, blushed cheeks, and its expression shapes; see mireth_face.h), violet hair with a fringe,
// side locks and a ponytail, the pink hair flower, and plain soft shoes so her feet are never bare whatever she
// wears.
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "content/mireth_face.h"
#include "content/survivor_figure.h"

namespace veloria::survivor {

namespace {

const glm::vec4 kSkin{0.98f, 0.85f, 0.76f, 1};
const glm::vec4 kHair{0.30f, 0.17f, 0.40f, 1};
const glm::vec4 kHairLight{0.42f, 0.26f, 0.55f, 1};
const glm::vec4 kPetal{0.98f, 0.62f, 0.78f, 1};
const glm::vec4 kFlowerHeart{1.0f, 0.86f, 0.35f, 1};


}  // namespace

MirethFaceLayout SurvivorFaceLayout(const Skeleton& k) {
  const HumanoidProportions p = SurvivorProportions();
  const float s = p.height / 1.72f, hs = p.headSize * s;
  const glm::vec3 head = k.RestPosition(k.Find("Head"));
  return MirethFaceLayoutFor(head + glm::vec3(0, 0.076f, 0.012f) * hs, glm::vec3(0.09f, 0.11f, 0.097f) * hs, hs);
}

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
  b.SetTag(kFaceSkin);
  b.Ellipsoid("Head", face, skull, kSkin, fromNeck, {}, 20, 14);
  b.Ellipsoid("Head", face + glm::vec3(0, -0.05f, 0.016f) * hs, glm::vec3(0.056f, 0.046f, 0.062f) * hs, kSkin, fromNeck,
              {}, 16, 10);
  b.SetTag(kFaceNone);
  for (float x : {-1.f, 1.f})
    b.Ellipsoid("Head", face + glm::vec3(x * 0.088f, -0.008f, 0.0f) * hs, glm::vec3(0.016f, 0.027f, 0.02f) * hs,
                Shade(kSkin, 0.96f), {}, {}, 8, 6);

  // Her face: eyes with lids and lashes, brows, cheeks, nose, lips and the mouth behind them (mireth_face.cpp).
  const MirethFaceLayout faceLayout = SurvivorFaceLayout(k);
  BuildMirethFace(b, faceLayout);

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

  std::shared_ptr<Mesh> mesh = b.Build("SurvivorBody");
  AddMirethFaceShapes(*mesh, b.VertexTags(), faceLayout);
  return mesh;
}

}  // namespace veloria::survivor
