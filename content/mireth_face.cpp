// Mireth's face: the moving features of her head and the expression shapes made from them. Each shape moves a
// feature from its rest pose to its expression pose (a lip dropped, the mouth's inside grown, a lid drawn down)
// or, for the skin of the chin and the cheeks, by a soft falloff around the mouth; the offsets are the differences
// between the two, so a shape at weight 1 is exactly the expression and its normals turn with it.
#include "content/mireth_face.h"
#include "content/survivor_figure.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace veloria::survivor {

namespace {

const glm::vec4 kSkin{0.98f, 0.85f, 0.76f, 1};
const glm::vec4 kLine{0.25f, 0.14f, 0.22f, 1};
const glm::vec4 kBrow{0.30f, 0.17f, 0.40f, 1};
const glm::vec4 kLip{0.80f, 0.40f, 0.47f, 1};
const glm::vec4 kLowerLip{0.84f, 0.46f, 0.52f, 1};
const glm::vec4 kMouthInside{0.32f, 0.10f, 0.14f, 1};
const glm::vec4 kTeeth{0.97f, 0.95f, 0.92f, 1};
const glm::vec4 kTongue{0.82f, 0.42f, 0.46f, 1};


float Smooth(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

// One feature's rest ellipsoid (or box) centre and the radii the shapes scale from.
struct Part {
  glm::vec3 centre{0};
  glm::vec3 radii{1};
};

// The offset that carries p from a part at rest to the same part centred at `to` with radii `toRadii`.
glm::vec3 Refit(const glm::vec3& p, const Part& rest, const glm::vec3& to, const glm::vec3& toRadii) {
  return to + (toRadii / rest.radii) * (p - rest.centre) - p;
}

// Where every moving feature rests, from the layout.
struct Features {
  Part upperLip, lowerLip, inside, teeth, tongue;
  Part lids[2], lowerLids[2];
  float lidDepth = 0;
};

Features FeaturesOf(const MirethFaceLayout& f) {
  const float hs = f.hs;
  Features p;
  p.upperLip = {f.mouth + glm::vec3(0, 0.0028f, 0) * hs, glm::vec3(0.017f, 0.0032f, 0.006f) * hs};
  p.lowerLip = {f.mouth + glm::vec3(0, -0.0033f, 0.0005f) * hs, glm::vec3(0.0145f, 0.004f, 0.0065f) * hs};
  p.inside = {f.mouth + glm::vec3(0, -0.0005f, -0.002f) * hs, glm::vec3(0.015f, 0.0015f, 0.0035f) * hs};
  p.teeth = {f.mouth + glm::vec3(0, 0.0015f, 0.0005f) * hs, glm::vec3(0.009f, 0.001f, 0.002f) * hs};
  p.tongue = {f.mouth + glm::vec3(0, -0.002f, -0.0015f) * hs, glm::vec3(0.009f, 0.0025f, 0.0045f) * hs};
  p.lidDepth = 0.0142f * hs;
  for (int i = 0; i < 2; ++i)
    p.lids[i] = {f.eyes[i] + glm::vec3(0, f.eyeRadii.y * 0.96f, 0),
                 glm::vec3(f.eyeRadii.x * 1.15f, f.eyeRadii.y * 0.2f, p.lidDepth)};
  for (int i = 0; i < 2; ++i)
    p.lowerLids[i] = {f.eyes[i] + glm::vec3(0, -f.eyeRadii.y * 0.97f, 0),
                      glm::vec3(f.eyeRadii.x * 1.08f, f.eyeRadii.y * 0.14f, p.lidDepth * 0.95f)};
  return p;
}

// How a mouth shape moves the lips, the mouth's inside and the chin (metres before the head's scale).
struct MouthPose {
  float width = 1;        ///< the lips' width, times the rest width
  float forward = 0;      ///< lips pushed forward
  float lowerDrop = 0;    ///< the lower lip down
  float upperLift = 0;    ///< the upper lip up
  float open = 0;         ///< half the height of the opening between the lips
  float insideWidth = 1;  ///< the opening's width, times the rest width
  float jaw = 0;          ///< the chin down
  float thick = 1;        ///< the lips' thickness, times the rest thickness
  float brow = 0;         ///< the brows up
};

glm::vec3 MouthOffset(const MouthPose& m, const Features& q, const MirethFaceLayout& f, int tag, const glm::vec3& p) {
  const float hs = f.hs;
  const float fwd = m.forward * hs;
  switch (tag) {
    case kFaceUpperLip:
      return Refit(p, q.upperLip, q.upperLip.centre + glm::vec3(0, m.upperLift * hs, fwd),
                   q.upperLip.radii * glm::vec3(m.width, m.thick, 1));
    case kFaceLowerLip:
      return Refit(p, q.lowerLip, q.lowerLip.centre + glm::vec3(0, -m.lowerDrop * hs, fwd),
                   q.lowerLip.radii * glm::vec3(m.width, m.thick, 1));
    case kFaceMouthInside: {
      const float middle = f.mouth.y + (m.upperLift - m.lowerDrop) * 0.5f * hs;
      return Refit(p, q.inside, glm::vec3(q.inside.centre.x, middle, q.inside.centre.z + fwd),
                   q.inside.radii * glm::vec3(m.insideWidth, 1, 1) * glm::vec3(1, m.open * hs / q.inside.radii.y, 1));
    }
    case kFaceTeeth: {
      // The upper teeth come forward into the opening as it opens; closed, they hide inside the upper lip.
      const float show = std::clamp(m.open / 0.004f, 0.f, 1.f);
      return Refit(p, q.teeth, q.teeth.centre + glm::vec3(0, m.upperLift * 0.6f * hs, fwd + 0.0022f * hs * show),
                   q.teeth.radii * glm::vec3(std::min(m.insideWidth, 1.f), 1, 1));
    }
    case kFaceTongue: {
      const float show = std::clamp(m.open / 0.006f, 0.f, 1.f);
      return Refit(p, q.tongue, q.tongue.centre + glm::vec3(0, -m.lowerDrop * 0.8f * hs, fwd + 0.0022f * hs * show),
                   q.tongue.radii * glm::vec3(std::min(m.insideWidth, 1.f), 1, 1));
    }
    case kFaceSkin: {
      // The chin follows the jaw: everything of the face's front below the mouth, fading out at the sides.
      const float below = Smooth((f.mouth.y - 0.004f * hs - p.y) / (0.012f * hs));
      const float middle = Smooth((0.064f * hs - std::abs(p.x - f.mouth.x)) / (0.026f * hs));
      const float front = Smooth((p.z - (f.face.z + 0.02f * hs)) / (0.025f * hs));
      const float w = below * middle * front;
      return glm::vec3(0, -m.jaw * hs * w, fwd * 0.25f * w);
    }
    case kFaceBrow:
      return glm::vec3(0, m.brow * hs, 0);
    default:
      return glm::vec3(0);
  }
}

glm::vec3 BlinkOffset(const Features& q, const MirethFaceLayout& f, int tag, const glm::vec3& p) {
  const int side = p.x >= f.face.x ? 0 : 1;
  const glm::vec3& eye = f.eyes[side];
  switch (tag) {
    case kFaceLid:
      // The lid, folded at the top of the eye, is drawn down over all of it.
      return Refit(p, q.lids[side], eye + glm::vec3(0, -0.05f * f.eyeRadii.y, 0.0004f * f.hs),
                   glm::vec3(q.lids[side].radii.x, f.eyeRadii.y * 1.12f, q.lidDepth));
    case kFaceLash:
      return glm::vec3(0, -f.eyeRadii.y * 1.5f, 0.004f * f.hs);
    case kFaceBrow:
      return glm::vec3(0, -0.0015f * f.hs, 0);
    default:
      return glm::vec3(0);
  }
}

glm::vec3 FunOffset(const Features& q, const MirethFaceLayout& f, int tag, const glm::vec3& p) {
  const float hs = f.hs;
  switch (tag) {
    case kFaceLowerLid: {
      // The lower lids rise over the bottom of the eyes: a smiling squint.
      const int side = p.x >= f.face.x ? 0 : 1;
      const Part& lid = q.lowerLids[side];
      return Refit(p, lid, f.eyes[side] + glm::vec3(0, -f.eyeRadii.y * 0.8f, 0),
                   glm::vec3(lid.radii.x, f.eyeRadii.y * 0.4f, lid.radii.z));
    }
    case kFaceUpperLip:
    case kFaceLowerLip:
    case kFaceMouthInside:
    case kFaceTeeth: {
      // The corners rise and spread; the middle stays.
      const float dx = p.x - f.mouth.x;
      const float t = std::min(std::abs(dx) / f.mouthHalfWidth, 1.2f);
      return glm::vec3(0.08f * dx, 0.0095f * hs * t * t, -0.0012f * hs * t * t);
    }
    case kFaceCheek:
      return glm::vec3(0, 0.0045f * hs, 0.0015f * hs);
    case kFaceSkin: {
      // The cheeks round out beside the mouth's corners.
      const float ax = std::abs(p.x - f.mouth.x);
      const float across = Smooth(1 - std::abs(ax - 0.03f * hs) / (0.02f * hs));
      const float height = Smooth(1 - std::abs(p.y - (f.mouth.y + 0.008f * hs)) / (0.022f * hs));
      const float front = Smooth((p.z - (f.face.z + 0.03f * hs)) / (0.02f * hs));
      const float w = across * height * front;
      return glm::vec3(0, 0.003f * hs * w, 0.002f * hs * w);
    }
    case kFaceBrow:
      return glm::vec3(0, 0.0015f * hs, 0);
    default:
      return glm::vec3(0);
  }
}

}  // namespace

MirethFaceLayout MirethFaceLayoutFor(const glm::vec3& face, const glm::vec3& skull, float hs) {
  MirethFaceLayout f;
  f.face = face;
  f.skull = skull;
  f.hs = hs;
  for (int i = 0; i < 2; ++i) {
    const float x = i == 0 ? 1.f : -1.f;
    f.eyes[i] = OnFace(face, skull, x * 0.034f * hs, -0.004f * hs, -0.006f * hs);
  }
  f.eyeRadii = glm::vec3(0.018f, 0.02f, 0.009f) * hs;
  f.mouth = face + glm::vec3(0, -0.064f, 0.083f) * hs;
  f.mouthHalfWidth = 0.017f * hs;
  return f;
}

void BuildMirethFace(SkinBuilder& b, const MirethFaceLayout& f) {
  const float hs = f.hs;
  const Features q = FeaturesOf(f);
  for (int i = 0; i < 2; ++i) {
    const float x = i == 0 ? 1.f : -1.f;
    const glm::vec3 eye = f.eyes[i];
    // White, violet iris with a lighter ring, dark pupil and two glints, kept shallow so the lid closes over them.
    b.SetTag(kFaceNone);
    b.Ellipsoid("Head", eye, f.eyeRadii, {0.98f, 0.97f, 0.96f, 1}, {}, {}, 12, 8);
    b.Ellipsoid("Head", eye + glm::vec3(0, -0.002f, 0.005f) * hs, glm::vec3(0.0125f, 0.0155f, 0.006f) * hs,
                {0.40f, 0.24f, 0.58f, 1}, {}, {}, 12, 8);
    b.Ellipsoid("Head", eye + glm::vec3(0, -0.0045f, 0.0068f) * hs, glm::vec3(0.0085f, 0.008f, 0.0045f) * hs,
                {0.56f, 0.40f, 0.74f, 1}, {}, {}, 10, 6);
    b.Ellipsoid("Head", eye + glm::vec3(0, -0.001f, 0.0085f) * hs, glm::vec3(0.0058f, 0.0075f, 0.003f) * hs,
                {0.10f, 0.06f, 0.12f, 1}, {}, {}, 10, 6);
    b.Ellipsoid("Head", eye + glm::vec3(x * 0.0045f, 0.0055f, 0.0105f) * hs, glm::vec3(0.0032f) * hs, {1, 1, 1, 1},
                {}, {}, 6, 4);
    b.Ellipsoid("Head", eye + glm::vec3(-x * 0.003f, -0.006f, 0.0105f) * hs, glm::vec3(0.0016f) * hs,
                {0.95f, 0.92f, 1, 1}, {}, {}, 6, 4);
    // The upper lid, folded at the top of the eye.
    b.SetTag(kFaceLid);
    b.Ellipsoid("Head", q.lids[i].centre, q.lids[i].radii, Shade(kSkin, 0.94f), {}, {}, 14, 8);
    // The lower lid, a fold under the eye.
    b.SetTag(kFaceLowerLid);
    b.Ellipsoid("Head", q.lowerLids[i].centre, q.lowerLids[i].radii, Shade(kSkin, 0.96f), {}, {}, 14, 6);
    // The lash line along the lid and a flick at the outer corner.
    b.SetTag(kFaceLash);
    b.Box("Head", eye + glm::vec3(x * 0.002f, 0.019f, 0.005f) * hs, glm::vec3(0.04f, 0.005f, 0.012f) * hs, kLine, {},
          Roll(-x * 8));
    b.Box("Head", eye + glm::vec3(x * 0.021f, 0.0175f, 0.004f) * hs, glm::vec3(0.011f, 0.0035f, 0.009f) * hs, kLine, {},
          Roll(x * 28));
    b.SetTag(kFaceBrow);
    b.Box("Head", OnFace(f.face, f.skull, x * 0.036f * hs, 0.04f * hs, 0.0f), glm::vec3(0.034f, 0.0065f, 0.01f) * hs,
          kBrow, {}, Roll(-x * 5));
    // A rosy cheek under each eye.
    b.SetTag(kFaceCheek);
    b.Ellipsoid("Head", OnFace(f.face, f.skull, x * 0.047f * hs, -0.033f * hs, -0.0045f * hs),
                glm::vec3(0.019f, 0.011f, 0.006f) * hs, {0.98f, 0.72f, 0.72f, 1}, {}, {}, 10, 6);
  }
  // The nose.
  b.SetTag(kFaceNone);
  b.Ellipsoid("Head", OnFace(f.face, f.skull, 0, -0.024f * hs, -0.004f * hs), glm::vec3(0.0065f, 0.011f, 0.0075f) * hs,
              Shade(kSkin, 0.98f), {}, {}, 8, 6);
  // The mouth: the dark inside, the upper teeth and the tongue hidden behind the closed lips, then the lips.
  b.SetTag(kFaceMouthInside);
  b.Ellipsoid("Head", q.inside.centre, q.inside.radii, kMouthInside, {}, {}, 14, 8);
  b.SetTag(kFaceTeeth);
  b.Ellipsoid("Head", q.teeth.centre, q.teeth.radii, kTeeth, {}, {}, 10, 4);
  b.SetTag(kFaceTongue);
  b.Ellipsoid("Head", q.tongue.centre, q.tongue.radii, kTongue, {}, {}, 10, 6);
  b.SetTag(kFaceUpperLip);
  b.Ellipsoid("Head", q.upperLip.centre, q.upperLip.radii, kLip, {}, {}, 16, 8);
  b.SetTag(kFaceLowerLip);
  b.Ellipsoid("Head", q.lowerLip.centre, q.lowerLip.radii, kLowerLip, {}, {}, 16, 8);
  b.SetTag(kFaceNone);
}

void AddMirethFaceShapes(Mesh& mesh, const std::vector<int>& tags, const MirethFaceLayout& f) {
  if (tags.size() != mesh.positions.size()) return;
  const Features q = FeaturesOf(f);
  auto add = [&](const std::string& name, auto&& offset) {
    std::vector<glm::vec3> d(mesh.positions.size(), glm::vec3(0));
    for (size_t v = 0; v < d.size(); ++v)
      if (tags[v] != kFaceNone) d[v] = offset(tags[v], mesh.positions[v]);
    mesh.AddShape(name, d);
  };
  struct Named {
    const char* name;
    MouthPose pose;
  } const mouths[] = {
      {"A", {1.0f, 0.0f, 0.015f, 0.002f, 0.0085f, 0.92f, 0.012f, 1.0f, 0.002f}},
      {"I", {1.2f, -0.001f, 0.004f, 0.001f, 0.003f, 1.15f, 0.003f, 0.85f, 0.0f}},
      {"U", {0.62f, 0.006f, 0.003f, 0.001f, 0.0028f, 0.45f, 0.003f, 1.35f, 0.0f}},
      {"E", {1.1f, 0.0f, 0.009f, 0.0015f, 0.0055f, 1.05f, 0.007f, 0.95f, 0.001f}},
      {"O", {0.74f, 0.004f, 0.013f, 0.003f, 0.0085f, 0.68f, 0.010f, 1.2f, 0.0025f}},
  };
  for (const Named& m : mouths)
    add(m.name, [&](int tag, const glm::vec3& p) { return MouthOffset(m.pose, q, f, tag, p); });
  add("Blink", [&](int tag, const glm::vec3& p) { return BlinkOffset(q, f, tag, p); });
  add("Fun", [&](int tag, const glm::vec3& p) { return FunOffset(q, f, tag, p); });
}

const std::vector<std::string>& MirethFaceShapeNames() {
  static const std::vector<std::string> names = {"A", "I", "U", "E", "O", "Blink", "Fun"};
  return names;
}

}  // namespace veloria::survivor
