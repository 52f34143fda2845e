// The survivor's skinned-mesh builder and figure regions: parts weighted across joints, surfaces of revolution
// for hanging cloth, and the body's shapes that garments inflate to cover it.
#include "content/survivor_figure.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace veloria::survivor {

namespace {
// kUp is also the axis along which the mesh builder's capsules and cones stand, which is why they
// are turned into place with glm::quat(kUp, direction).
const glm::vec3 kUp(0, 1, 0), kDown(0, -1, 0);
}  // namespace

// Only the colour is scaled, and capped at 1; alpha passes through. A channel of 0.85 at a factor
// of 0.96 gives 0.816, while 0.98 at 1.2 stops at 1.
glm::vec4 Shade(const glm::vec4& c, float f) { return glm::vec4(glm::min(glm::vec3(c) * f, glm::vec3(1)), c.a); }

// The body mesh takes its scales from here: 1.68 / 1.72, about 0.977, for the body, and that times
// 1.08, about 1.055, for the head. Joint positions come from the skeleton handed in, so it has to
// be built from these same proportions to fit.
HumanoidProportions SurvivorProportions() {
  HumanoidProportions p;
  p.height = 1.68f;
  p.legLength = 0.84f;
  p.shoulderWidth = 0.35f;
  p.hipWidth = 0.17f;
  p.armLength = 0.53f;
  p.build = 0.9f;
  p.headSize = 1.08f;
  return p;
}

// ---------------------------------------------------------------------------------------------------------------
// SkinBuilder
// ---------------------------------------------------------------------------------------------------------------

SkinBuilder::SkinBuilder(const Skeleton& skeleton, float blend) : m_skeleton(skeleton), m_blend(blend) {}

glm::vec3 SkinBuilder::At(std::string_view bone) const { return m_skeleton.RestPosition(Bone(bone)); }

// A missing bone is logged and replaced by bone 0, so the mesh still builds, with the part hanging
// on the wrong joint. Positions looked up through At fall back the same way.
int SkinBuilder::Bone(std::string_view name) const {
  const int b = m_skeleton.Find(name);
  if (b < 0) Log::Warning("a survivor part names the missing bone " + std::string(name));
  return std::max(b, 0);
}

// This form puts the joint at the named bone's own origin, which suits a child bone: the elbow is
// where LowerArm begins.
Joint SkinBuilder::Across(std::string_view bone, const glm::vec3& inward) const { return {Bone(bone), At(bone), inward}; }

// This form takes the point separately, for a neighbour that is the parent. Its origin lies at its
// far end, so an upper arm blending into "Shoulder" must pass the upper arm's own origin. In both
// forms inward points from the joint into the part being weighted.
Joint SkinBuilder::Across(std::string_view bone, const glm::vec3& point, const glm::vec3& inward) const {
  return {Bone(bone), point, inward};
}

// The neighbour gets half at the joint, fading in a straight line to nothing at the blend depth:
// with a blend of 0.07, a point 0.035 inside gets 0.25. Points beyond the joint stay at half.
// Since the part on the other side also gives half there, both surfaces move together and the
// joint doesn't split. A joint without a bone or direction gives 0.
float SkinBuilder::Share(const Joint& j, const glm::vec3& p) const {
  if (j.bone < 0 || glm::length(j.inward) < 1e-6f) return 0;
  const float depth = glm::dot(p - j.point, glm::normalize(j.inward));
  return 0.5f * std::clamp(1 - depth / m_blend, 0.f, 1.f);
}

WeightFn SkinBuilder::Blended(std::string_view bone, Joint start, Joint end) const {
  const int b = Bone(bone);
  // The function keeps a pointer to this builder and runs only in Build, so the builder must still
  // be alive then. The joints are copied, so they have to be complete before this call. As neither
  // share exceeds one half, the part's own bone never gets a negative weight.
  return [this, b, start, end](const glm::vec3& p, glm::ivec4& bones, glm::vec4& weights) {
    const float sa = Share(start, p), sb = Share(end, p);
    bones = glm::ivec4(b, std::max(start.bone, 0), std::max(end.bone, 0), 0);
    weights = glm::vec4(1 - sa - sb, sa, sb, 0);
  };
}

WeightFn SkinBuilder::Hanging(std::vector<std::pair<float, std::string>> keys, float legsFrom, float legsTo,
                              float legShare) const {
  // Keys must run from the highest to the lowest, and there must be at least one. Bones are looked
  // up here, once, so the returned function holds plain values and doesn't depend on the builder.
  std::vector<std::pair<float, int>> k;
  for (auto& [y, name] : keys) k.push_back({y, Bone(name)});
  const int left = Bone("LeftUpperLeg"), right = Bone("RightUpperLeg");
  const float hipHalf = std::fabs(At("RightUpperLeg").x);
  return [k, left, right, legsFrom, legsTo, legShare, hipHalf](const glm::vec3& p, glm::ivec4& bones,
                                                               glm::vec4& weights) {
    // Between the two keys around the height, by linear blend; above the first or below the last, that key.
    int upper = k.front().second, lower = k.front().second;
    float t = 0;
    if (p.y <= k.back().first) {
      upper = lower = k.back().second;
    } else {
      // The height ranges are half open, so a point on a key falls in one range only; above the
      // first key none matches and the starting values stand. With "Neck" at 0.02 and "Chest" at
      // 0.12 below the neck joint, a point 0.07 below it gets t = 0.5, half of each.
      for (size_t i = 0; i + 1 < k.size(); ++i)
        if (p.y <= k[i].first && p.y > k[i + 1].first) {
          upper = k[i].second;
          lower = k[i + 1].second;
          t = (k[i].first - p.y) / std::max(1e-6f, k[i].first - k[i + 1].first);
        }
    }
    float legs = 0;
    // The legs' pull grows from nothing at legsFrom to legShare at legsTo. With 0.9, 0.5 and a
    // share of 0.6, a point at height 0.7 gives 0.3 to the legs and leaves 0.7 to the keys.
    if (legShare > 0 && p.y < legsFrom)
      legs = legShare * std::clamp((legsFrom - p.y) / std::max(1e-6f, legsFrom - legsTo), 0.f, 1.f);
    // The legs' share passes smoothly from left to right between the hip joints, so cloth in the
    // middle follows both legs equally. Halfway out to the right hip the right leg has about 0.84
    // of it.
    const float rightSide = glm::smoothstep(-hipHalf, hipHalf, p.x);
    const float body = 1 - legs;
    if (upper == lower) {
      bones = glm::ivec4(upper, left, right, 0);
      weights = glm::vec4(body, legs * (1 - rightSide), legs * rightSide, 0);
    } else {
      // Two keys and two legs fill the four influences a vertex can have, so nothing more can be
      // blended in here.
      bones = glm::ivec4(upper, lower, left, right);
      weights = glm::vec4(body * (1 - t), body * t, legs * (1 - rightSide), legs * rightSide);
    }
  };
}

// Vertices are added with bone 0 as a placeholder, and the range they occupy is remembered with
// its weight function. The faceted flag and tag are recorded as they stand at this moment, so they
// must be set before the part is added.
void SkinBuilder::Part(const WeightFn& weights, const glm::vec4& color, const glm::mat4& m,
                       const std::function<void(MeshBuilder&)>& add) {
  m_builder.SetBones(glm::ivec4(0), glm::vec4(1, 0, 0, 0));
  m_builder.SetColor(color);
  m_builder.SetTransform(m);
  const size_t first = m_builder.VertexCount();
  add(m_builder);
  m_ranges.push_back({first, m_builder.VertexCount(), weights, m_faceted, m_tag});
}

void SkinBuilder::Capsule(std::string_view bone, const glm::vec3& a, const glm::vec3& b, float radius,
                          const glm::vec4& color, Joint start, Joint end, const glm::vec3& squash, int segments) {
  const glm::vec3 d = b - a;
  const float len = glm::length(d);
  // When both ends coincide there is no direction to normalise, so the capsule stands upright and
  // comes out as a ball.
  const glm::vec3 dir = len > 1e-6f ? d / len : kUp;
  // A joint given without a direction takes the capsule's own axis, pointing inward from its end.
  // Ellipsoids and boxes don't do this, and there such a joint has no effect.
  if (start.bone >= 0 && glm::length(start.inward) < 1e-6f) start.inward = dir;
  if (end.bone >= 0 && glm::length(end.inward) < 1e-6f) end.inward = -dir;
  // The squash applies first, along the capsule's own axes, then the turn and the move. A squash
  // of {1, 1, 0.8} therefore flattens the section and leaves the length alone.
  const glm::mat4 m = glm::translate(glm::mat4(1), (a + b) * 0.5f) * glm::mat4_cast(glm::quat(kUp, dir)) *
                      glm::scale(glm::mat4(1), squash);
  // The points a and b are the centres of the round caps, so the full height adds a radius at each
  // end: a length of 0.25 with a radius of 0.04 makes 0.33.
  Part(Blended(bone, start, end), color, m, [&](MeshBuilder& mb) { mb.Capsule(radius, len + 2 * radius, segments, 3); });
}

void SkinBuilder::Ellipsoid(std::string_view bone, const glm::vec3& centre, const glm::vec3& radii,
                            const glm::vec4& color, Joint start, Joint end, int segments, int rings,
                            const glm::quat& turn) {
  // The radii scale a unit sphere before the turn, so they are measured along the ellipsoid's own
  // axes and not the body's.
  const glm::mat4 m = glm::translate(glm::mat4(1), centre) * glm::mat4_cast(turn) * glm::scale(glm::mat4(1), radii);
  Part(Blended(bone, start, end), color, m, [&](MeshBuilder& mb) { mb.Sphere(1, segments, rings); });
}

void SkinBuilder::Box(std::string_view bone, const glm::vec3& centre, const glm::vec3& size, const glm::vec4& color,
                      Joint start, const glm::quat& turn, Joint end) {
  const glm::mat4 m = glm::translate(glm::mat4(1), centre) * glm::mat4_cast(turn);
  Part(Blended(bone, start, end), color, m, [&](MeshBuilder& mb) { mb.Box(size); });
}

void SkinBuilder::Cone(std::string_view bone, const glm::vec3& base, const glm::vec3& dir, float radius, float height,
                       const glm::vec4& color, int segments) {
  // The direction needs some length, as it is normalised unchecked. The cone mesh is centred on
  // its middle, hence the shift of half its height to put its base at the given point.
  const glm::vec3 n = glm::normalize(dir);
  const glm::mat4 m =
      glm::translate(glm::mat4(1), base + n * (height * 0.5f)) * glm::mat4_cast(glm::quat(kUp, n));
  Part(Blended(bone), color, m, [&](MeshBuilder& mb) { mb.Cone(radius, height, segments); });
}

void SkinBuilder::Lathe(const glm::vec2& axis, const std::vector<Ring>& rings, const glm::vec4& color,
                        const WeightFn& weights, int segments, float a0, float a1, bool capBottom, float tilt) {
  if (rings.size() < 2 || segments < 3) return;
  // A full turn wraps its last column onto the first, while an open arc needs one more to end on:
  // 12 segments give 12 columns closed and 13 open. The slack below 360 absorbs rounding in the
  // angles.
  const bool closed = a1 - a0 >= 359.9f;
  const int columns = closed ? segments : segments + 1;
  const glm::mat4 m = glm::translate(glm::mat4(1), glm::vec3(axis.x, 0, axis.y));
  Part(weights, color, m, [&](MeshBuilder& mb) {
    std::vector<uint32_t> ids;
    for (size_t r = 0; r < rings.size(); ++r) {
      const Ring& ring = rings[r];
      const Ring& above = rings[r == 0 ? 0 : r - 1];
      const Ring& below = rings[std::min(r + 1, rings.size() - 1)];
      for (int c = 0; c < columns; ++c) {
        const float a = glm::radians(a0 + (a1 - a0) * float(c) / float(segments));
        // Angles start at +Z and turn toward +X. Tilt shifts a ring along Z in proportion to its
        // drop from the top one: at 0.2, a ring 0.5 lower moves 0.1 forward, so a skirt can hang
        // aslant while its rings stay level.
        const glm::vec3 p(ring.rx * std::sin(a), ring.y, ring.rz * std::cos(a) + tilt * (rings.front().y - ring.y));
        // The outward normal: across the ring, tipped by the slope of the profile.
        const float slope = ((above.rx + above.rz) - (below.rx + below.rz)) * 0.5f / std::max(1e-4f, above.y - below.y);
        const glm::vec3 n = glm::normalize(glm::vec3(std::sin(a) / std::max(ring.rx, 1e-3f),
                                                     slope / std::max(0.5f * (ring.rx + ring.rz), 1e-3f),
                                                     std::cos(a) / std::max(ring.rz, 1e-3f)));
        ids.push_back(mb.Vertex(p, n));
      }
    }
    for (size_t r = 0; r + 1 < rings.size(); ++r)
      for (int c = 0; c < segments; ++c) {
        const int c1 = closed ? (c + 1) % segments : c + 1;
        const uint32_t i00 = ids[r * size_t(columns) + size_t(c)], i01 = ids[r * size_t(columns) + size_t(c1)];
        const uint32_t i10 = ids[(r + 1) * size_t(columns) + size_t(c)],
                       i11 = ids[(r + 1) * size_t(columns) + size_t(c1)];
        // Counter-clockwise seen from outside: rings run top to bottom, columns turn from +Z toward +X.
        mb.Triangle(i00, i10, i11);
        mb.Triangle(i00, i11, i01);
      }
    // Only a full ring can be capped. The fan reuses the last ring's vertices with their side
    // normals, and winds the other way round from the columns so that it faces down.
    if (capBottom && closed) {
      const Ring& last = rings.back();
      const uint32_t centre = mb.Vertex({0, last.y, tilt * (rings.front().y - last.y)}, kDown);
      const size_t base = (rings.size() - 1) * size_t(columns);
      for (int c = 0; c < segments; ++c)
        mb.Triangle(centre, ids[base + size_t((c + 1) % segments)], ids[base + size_t(c)]);
    }
  });
}

void SkinBuilder::Torus(const glm::vec3& centre, float rx, float rz, float thickness, const glm::vec4& color,
                        const WeightFn& weights, int segments, int sides) {
  const glm::mat4 m = glm::translate(glm::mat4(1), centre);
  Part(weights, color, m, [&](MeshBuilder& mb) {
    std::vector<uint32_t> ids;
    for (int i = 0; i < segments; ++i) {
      const float a = glm::two_pi<float>() * float(i) / float(segments);
      // The ring lies flat, round the vertical axis; one that must lean has to go through Custom
      // with a transform.
      const glm::vec3 out(std::sin(a), 0, std::cos(a));
      const glm::vec3 c(rx * out.x, 0, rz * out.z);
      for (int j = 0; j < sides; ++j) {
        const float b = glm::two_pi<float>() * float(j) / float(sides);
        const glm::vec3 n = out * std::cos(b) + kUp * std::sin(b);
        ids.push_back(mb.Vertex(c + n * thickness, n));
      }
    }
    for (int i = 0; i < segments; ++i)
      for (int j = 0; j < sides; ++j) {
        // Both indices wrap, so the ring and its tube close without a seam or doubled vertices: 16
        // segments of 6 sides give 96 vertices and 192 triangles.
        const int i1 = (i + 1) % segments, j1 = (j + 1) % sides;
        const uint32_t a = ids[size_t(i * sides + j)], b = ids[size_t(i1 * sides + j)];
        const uint32_t c = ids[size_t(i1 * sides + j1)], d = ids[size_t(i * sides + j1)];
        mb.Triangle(a, b, c);
        mb.Triangle(a, c, d);
      }
  });
}

void SkinBuilder::Custom(const glm::mat4& transform, const glm::vec4& color, const WeightFn& weights,
                         const std::function<void(MeshBuilder&)>& add) {
  // The weight function is given points after the transform, in the space of the skeleton's rest
  // pose, so keys and joints are written there whatever the shape's own coordinates.
  Part(weights, color, transform, add);
}

// Weights are worked out on the shared mesh first and faceted triangles split afterwards, so the
// copies of a corner carry equal weights and the surface doesn't tear when it bends. The vertex
// tags are rebuilt to match the returned mesh, so they are only worth reading after this call.
std::shared_ptr<Mesh> SkinBuilder::Build(std::string name) {
  std::shared_ptr<Mesh> smooth = m_builder.Build(name);
  std::vector<char> faceted(smooth->positions.size(), 0);
  std::vector<int> tags(smooth->positions.size(), 0);
  m_vertexTags.clear();
  for (const Range& r : m_ranges)
    for (size_t v = r.first; v < r.last && v < smooth->positions.size(); ++v) {
      glm::ivec4 bones(0);
      glm::vec4 weights(1, 0, 0, 0);
      // Without a weight function the whole part stays on bone 0.
      if (r.weights) r.weights(smooth->positions[v], bones, weights);
      // Merge repeated bones and drop negative or tiny shares, so the weights stay clean and sum to 1.
      glm::ivec4 outBones(0);
      glm::vec4 outWeights(0);
      // Bones 4, 4 and 7 with weights 0.5, 0.25 and 0.25 come out as 0.75 on bone 4 and 0.25 on
      // bone 7. Skipping tiny weights also removes the index 0 that stands in for an absent joint.
      int used = 0;
      for (int i = 0; i < 4; ++i) {
        if (weights[i] <= 1e-5f) continue;
        int slot = -1;
        for (int j = 0; j < used; ++j)
          if (outBones[j] == bones[i]) slot = j;
        if (slot < 0) {
          slot = used++;
          outBones[slot] = bones[i];
        }
        outWeights[slot] += weights[i];
      }
      const float sum = outWeights.x + outWeights.y + outWeights.z + outWeights.w;
      // If nothing usable is left, the first bone takes the full weight, which also avoids
      // dividing by zero.
      if (sum <= 1e-5f) {
        outBones = glm::ivec4(bones.x, 0, 0, 0);
        outWeights = glm::vec4(1, 0, 0, 0);
      } else {
        outWeights /= sum;
      }
      smooth->boneIndices[v] = outBones;
      smooth->boneWeights[v] = outWeights;
      faceted[v] = r.faceted ? 1 : 0;
      tags[v] = r.tag;
    }
  smooth->bindPoses = m_skeleton.BindPoses();

  // Faceted parts get their own three corners per triangle and the face's normal; smooth parts keep shared ones.
  auto out = std::make_shared<Mesh>();
  out->name = std::move(name);
  out->bindPoses = smooth->bindPoses;
  // Holds the new index of each smooth vertex, or -1 until a triangle first uses it. Vertices that
  // no triangle uses are left behind.
  std::vector<int> remap(smooth->positions.size(), -1);
  // The streams and the tags grow together here, so one index fits them all. An attribute added to
  // the mesh but not copied here would be lost.
  auto copy = [&](uint32_t v, const glm::vec3* normal) {
    out->positions.push_back(smooth->positions[v]);
    out->normals.push_back(normal ? *normal : smooth->normals[v]);
    out->colors.push_back(smooth->colors[v]);
    out->uvs.push_back(smooth->uvs[v]);
    out->boneIndices.push_back(smooth->boneIndices[v]);
    out->boneWeights.push_back(smooth->boneWeights[v]);
    m_vertexTags.push_back(tags[v]);
    return uint32_t(out->positions.size() - 1);
  };
  for (size_t i = 0; i + 2 < smooth->indices.size(); i += 3) {
    const uint32_t t[3] = {smooth->indices[i], smooth->indices[i + 1], smooth->indices[i + 2]};
    const glm::vec3 cross = glm::cross(smooth->positions[t[1]] - smooth->positions[t[0]],
                                       smooth->positions[t[2]] - smooth->positions[t[0]]);
    const float len = glm::length(cross);
    if (len < 1e-12f) continue;  // a degenerate sliver at a pole adds nothing
    if (faceted[t[0]] && faceted[t[1]] && faceted[t[2]]) {
      // The normal follows the winding, so a part whose triangles run clockwise seen from outside
      // would be lit from the wrong side.
      const glm::vec3 n = cross / len;
      for (uint32_t v : t) out->indices.push_back(copy(v, &n));
    } else {
      for (uint32_t v : t) {
        if (remap[v] < 0) remap[v] = int(copy(v, nullptr));
        out->indices.push_back(uint32_t(remap[v]));
      }
    }
  }
  // The bounds depend on the final positions, so this comes after the last copy.
  out->RecalculateBounds();
  return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Figure
// ---------------------------------------------------------------------------------------------------------------

Figure::Figure(const Skeleton& k, float scale)
    : skeleton(k),
      s(scale),
      hips(k.RestPosition(k.Find("Hips"))),
      spine(k.RestPosition(k.Find("Spine"))),
      chest(k.RestPosition(k.Find("Chest"))),
      neck(k.RestPosition(k.Find("Neck"))),
      head(k.RestPosition(k.Find("Head"))) {}

// Inflate is a plain distance, not scaled with the figure, and is added to each radius. At a scale
// of 0.977 the half-width of 0.148 becomes about 0.145, and 0.155 with an inflate of 0.01.
void Figure::Pelvis(SkinBuilder& b, float inflate, const glm::vec4& color) const {
  b.Ellipsoid("Hips", hips + glm::vec3(0, -0.012f * s, -0.008f * s),
              glm::vec3(0.148f * s, 0.105f * s, 0.108f * s) + inflate, color, b.Across("Spine", glm::vec3(0, -1, 0)),
              {}, 14, 9);
}

// The pelvis blends into "Spine" at the same point where this part blends into "Hips", so both are
// half and half there and bend as one. Depth is squashed to 0.8, inflate included: 0.01 adds only
// 0.008 at the front.
void Figure::Waist(SkinBuilder& b, float inflate, const glm::vec4& color) const {
  b.Capsule("Spine", spine, chest, 0.112f * s + inflate, color, b.Across("Hips", spine, kUp), b.Across("Chest", kDown),
            {1, 1, 0.8f}, 12);
}

void Figure::Bust(SkinBuilder& b, float inflate, const glm::vec4& color) const {
  b.Ellipsoid("Chest", (chest + neck) * 0.5f + glm::vec3(0, -0.025f * s, 0),
              glm::vec3(0.150f * s, 0.128f * s, 0.098f * s) + inflate, color, b.Across("Spine", chest, kUp),
              b.Across("Neck", kDown), 14, 9);
  // The slope from the neck to the shoulders.
  b.Ellipsoid("Chest", neck + glm::vec3(0, -0.04f * s, -0.012f * s), glm::vec3(0.125f * s, 0.05f * s, 0.075f * s) + inflate,
              color, {}, b.Across("Neck", kDown), 12, 7);
  // The bust's fullness at the front.
  b.Ellipsoid("Chest", (chest + neck) * 0.5f + glm::vec3(0, -0.03f * s, 0.03f * s),
              glm::vec3(0.118f * s, 0.075f * s, 0.07f * s) + inflate, color, {}, {}, 12, 7);
}

// The three parts overlap and share one inflate, so a garment drawn with a larger value than the
// skin lies outside it over the whole torso.
void Figure::Torso(SkinBuilder& b, float inflate, const glm::vec4& color) const {
  Pelvis(b, inflate, color);
  Waist(b, inflate, color);
  Bust(b, inflate, color);
}

// The share of "Head" is measured from the head joint and not from where the capsule stops, so a
// collar cut short by a smaller value of to bends just like the skin under it.
void Figure::Neck(SkinBuilder& b, float inflate, const glm::vec4& color, float to) const {
  b.Capsule("Neck", neck, neck + (head - neck) * to, 0.05f * s + inflate, color, b.Across("Chest", neck, kUp),
            b.Across("Head", kDown));
}

// The side name starts the bone names, and its first letter picks the outward direction, -X for
// the left and +X for the right.
void Figure::Shoulder(SkinBuilder& b, const std::string& n, float inflate, const glm::vec4& color) const {
  const float x = n[0] == 'L' ? -1.f : 1.f;
  const glm::vec3 shoulder = b.At(n + "Shoulder"), upper = b.At(n + "UpperArm");
  b.Ellipsoid(n + "Shoulder", (shoulder + upper) * 0.5f + glm::vec3(0, -0.012f * s, -0.004f * s),
              glm::vec3(0.078f * s, 0.046f * s, 0.055f * s) + inflate, color,
              b.Across("Chest", shoulder, {x, 0, 0}), b.Across(n + "UpperArm", upper, {-x, 0, 0}));
  // The ball fills the gap when the arm lifts. Its centre is half "Shoulder"; at its outer edge,
  // 0.05 into a blend of 0.07, that share is down to about 0.14.
  b.Ellipsoid(n + "UpperArm", upper, glm::vec3(0.05f * s) + inflate, color, b.Across(n + "Shoulder", upper, {x, 0, 0}));
}

// The range runs from 0 at the shoulder to 1 at the elbow, so a sleeve can cover part of the arm.
// The joints stay at the real shoulder and elbow whatever the range.
void Figure::UpperArm(SkinBuilder& b, const std::string& n, float inflate, const glm::vec4& color, float from,
                      float to) const {
  const glm::vec3 upper = b.At(n + "UpperArm"), lower = b.At(n + "LowerArm");
  b.Capsule(n + "UpperArm", upper + (lower - upper) * from, upper + (lower - upper) * to, 0.043f * s + inflate, color,
            b.Across(n + "Shoulder", upper, kDown), b.Across(n + "LowerArm", kUp));
}

void Figure::LowerArm(SkinBuilder& b, const std::string& n, float inflate, const glm::vec4& color, float from,
                      float to) const {
  const glm::vec3 lower = b.At(n + "LowerArm"), hand = b.At(n + "Hand");
  b.Capsule(n + "LowerArm", lower + (hand - lower) * from, lower + (hand - lower) * to, 0.034f * s + inflate, color,
            b.Across(n + "UpperArm", lower, kDown), b.Across(n + "Hand", kUp));
}

void Figure::Hand(SkinBuilder& b, const std::string& n, float inflate, const glm::vec4& color) const {
  const float x = n[0] == 'L' ? -1.f : 1.f;
  const glm::vec3 hand = b.At(n + "Hand");
  // Box sizes are full extents where ellipsoids take radii, so inflate counts twice to move each
  // face out by that distance.
  b.Box(n + "Hand", hand + glm::vec3(0, -0.048f * s, 0.004f * s),
        glm::vec3(0.034f * s, 0.092f * s, 0.062f * s) + 2 * inflate, color, b.Across(n + "LowerArm", hand, kDown));
  // Thumb toward the front, curled a little in toward the palm.
  b.Box(n + "Hand", hand + glm::vec3(-x * 0.008f * s, -0.03f * s, 0.038f * s),
        glm::vec3(0.018f * s, 0.045f * s, 0.018f * s) + 2 * inflate, Shade(color, 0.97f), {},
        glm::angleAxis(glm::radians(25.f), glm::vec3(1, 0, 0)));
}

void Figure::UpperLeg(SkinBuilder& b, const std::string& n, float inflate, const glm::vec4& color, float from,
                      float to) const {
  const glm::vec3 upper = b.At(n + "UpperLeg"), lower = b.At(n + "LowerLeg");
  // The thigh blends into "Hips" at its own top, since the origin of "Hips" lies elsewhere.
  b.Capsule(n + "UpperLeg", upper + (lower - upper) * from, upper + (lower - upper) * to, 0.07f * s + inflate, color,
            b.Across("Hips", upper, kDown), b.Across(n + "LowerLeg", kUp), {1, 1, 1}, 12);
}

void Figure::LowerLeg(SkinBuilder& b, const std::string& n, float inflate, const glm::vec4& color, float from,
                      float to) const {
  const glm::vec3 lower = b.At(n + "LowerLeg"), foot = b.At(n + "Foot");
  b.Capsule(n + "LowerLeg", lower + (foot - lower) * from, lower + (foot - lower) * to, 0.05f * s + inflate, color,
            b.Across(n + "UpperLeg", lower, kDown), b.Across(n + "Foot", kUp), {1, 1, 1}, 12);
}

void Figure::Foot(SkinBuilder& b, const std::string& n, float inflate, const glm::vec4& color, const glm::vec4& sole,
                  float shaft) const {
  const glm::vec3 foot = b.At(n + "Foot");
  // The shaft is a height above the ankle in plain units, not scaled; zero or less leaves it out.
  // It belongs to the lower leg and blends into the foot at the ankle, so a boot creases there.
  if (shaft > 0)
    b.Capsule(n + "LowerLeg", foot + glm::vec3(0, -0.01f * s, 0), foot + glm::vec3(0, shaft, 0),
              0.056f * s + inflate, color, {}, b.Across(n + "Foot", kUp), {1, 1, 1}, 12);
  b.Box(n + "Foot", foot + glm::vec3(0, -0.036f * s, 0.04f * s),
        glm::vec3(0.085f * s, 0.07f * s, 0.2f * s) + 2 * inflate, color, b.Across(n + "LowerLeg", foot, kDown));
  b.Ellipsoid(n + "Foot", foot + glm::vec3(0, -0.045f * s, 0.12f * s),
              glm::vec3(0.044f * s, 0.03f * s, 0.05f * s) + inflate, color, {}, {}, 8, 5);
  // The sole has no joint and stays rigid with the foot. Its underside is 0.075 below the ankle
  // joint, before scaling, against 0.071 for the upper, so it shows as a rim beneath.
  b.Box(n + "Foot", foot + glm::vec3(0, -0.068f * s, 0.045f * s),
        glm::vec3(0.092f * s, 0.014f * s, 0.22f * s) + 2 * inflate, sole);
}

}  // namespace veloria::survivor
