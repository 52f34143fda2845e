// Curve evaluation with overshoot-free automatic tangents, gradient evaluation, and their record registrations.
#include "platform/core/curve.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"

namespace veloria {

namespace {

// The first index whose key time is above t (keys.size() when none): keys[i - 1].time <= t < keys[i].time,
// so the segment found always has a positive length.
template <class Key>
size_t UpperKey(const std::vector<Key>& keys, float t) {
  // A linear scan that relies on time order. With key times 0, 1, 1, 2 and t = 1 it returns 3, so
  // of two keys at the same time the later one in the list is the one that counts.
  size_t i = 0;
  while (i < keys.size() && keys[i].time <= t) ++i;
  return i;
}

// Stable, because UpperKey lets the last of several equal-time keys win: an unstable sort could
// change which value that is.
template <class Key>
void SortByTime(std::vector<Key>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Two keys at the same time give slope 0 instead of a division by zero.
float Secant(const CurveKey& a, const CurveKey& b) {
  const float span = b.time - a.time;
  return span > 0 ? (b.value - a.value) / span : 0.f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// AnimationCurve
// ---------------------------------------------------------------------------------------------------------------

AnimationCurve::AnimationCurve(std::initializer_list<CurveKey> list, CurveInterpolation mode)
    : keys(list), interpolation(mode) {
  SortKeys();
}

void AnimationCurve::SortKeys() { SortByTime(keys); }

size_t AnimationCurve::AddKey(float time, float value) {
  CurveKey key;
  key.time = time;
  key.value = value;
  return AddKey(key);
}

size_t AnimationCurve::AddKey(const CurveKey& key) {
  // The binary search needs keys already in time order. It finds the first key not earlier than
  // the new one, which is either the key to replace or the place to insert.
  auto at = std::lower_bound(keys.begin(), keys.end(), key.time,
                             [](const CurveKey& k, float t) { return k.time < t; });
  if (at != keys.end() && at->time == key.time) {
    *at = key;
  } else {
    at = keys.insert(at, key);
  }
  // insert returned a fresh iterator, so this holds even if the vector moved. After an insertion,
  // the indices of later keys are one higher than before.
  return size_t(at - keys.begin());
}

float AnimationCurve::AutoSlope(size_t i) const {
  const size_t n = keys.size();
  if (n < 2) return 0;
  if (i == 0) return Secant(keys[0], keys[1]);
  if (i == n - 1) return Secant(keys[n - 2], keys[n - 1]);
  const float left = Secant(keys[i - 1], keys[i]);
  const float right = Secant(keys[i], keys[i + 1]);
  // Past this line both slopes are non-zero with the same sign. Secant gives 0 for an empty span,
  // so hl and hr below are both positive and the division is sound.
  if (left * right <= 0) return 0;  // a peak, a dip, or beside a flat run
  const float hl = keys[i].time - keys[i - 1].time;
  const float hr = keys[i + 1].time - keys[i].time;
  // Each slope is weighted by the length of the opposite side, so the shorter segment counts more.
  // Keys (0,0), (1,1), (3,9) have slopes 1 and 4 over lengths 1 and 2: (2*1 + 1*4) / 3 = 2.
  const float mean = (hr * left + hl * right) / (hl + hr);
  // The cap bites when the slopes differ widely: slopes 1 and 10 with equal spacing average 5.5
  // but are limited to 3.
  const float limit = 3 * std::min(std::abs(left), std::abs(right));
  return std::copysign(std::min(std::abs(mean), limit), mean);
}

// An automatic key has the same slope on both sides, so the curve passes through it without a
// corner; a manual key may differ on each side. The index is not checked.
float AnimationCurve::InSlope(size_t i) const { return keys[i].autoTangents ? AutoSlope(i) : keys[i].inTangent; }

float AnimationCurve::OutSlope(size_t i) const { return keys[i].autoTangents ? AutoSlope(i) : keys[i].outTangent; }

float AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return 0;
  const size_t hi = UpperKey(keys, t);
  // Before the first key. The next check covers t at or after the last key, so a one-key curve
  // always returns at one of the two.
  if (hi == 0) return keys.front().value;
  if (hi == keys.size()) return keys.back().value;
  const CurveKey& a = keys[hi - 1];
  const CurveKey& b = keys[hi];
  const float span = b.time - a.time;
  const float s = (t - a.time) / span;
  const float rise = b.value - a.value;
  // Linear mode returns before any slope is computed, so tangents have no effect on it.
  if (interpolation == CurveInterpolation::Linear) return a.value + s * rise;
  const float s2 = s * s, s3 = s2 * s;
  const float h01 = -2 * s3 + 3 * s2;  // Hermite basis, written so that a flat segment gives its value exactly
  const float h10 = s3 - 2 * s2 + s;
  const float h11 = s3 - s2;
  // Slopes are per unit of time while s runs over 0..1, so they are scaled by span. OutSlope
  // belongs to the key on the left of the segment, InSlope to the one on the right.
  return a.value + h01 * rise + span * (h10 * OutSlope(hi - 1) + h11 * InSlope(hi));
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0}, {t1, v1}}, CurveInterpolation::Linear);
}

AnimationCurve AnimationCurve::Constant(float value) { return AnimationCurve({{0, value}}); }

// With both tangents 0 only the h01 term remains. From (0, 0) to (2, 10) at t = 0.5, s is 0.25 and
// h01 is 0.15625, giving 1.5625, where a straight line would give 2.5.
AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0, false}, {t1, v1, 0, 0, false}});
}

// ---------------------------------------------------------------------------------------------------------------
// Gradient
// ---------------------------------------------------------------------------------------------------------------

namespace {

// Needs at least one key, since it reads keys.front(); Gradient::Evaluate handles empty lists
// itself. The read callback picks the part to blend, so colours and alphas share this code.
template <class Key, class Read>
auto SampleKeys(const std::vector<Key>& keys, float t, GradientMode mode, Read read) {
  const size_t hi = UpperKey(keys, t);
  if (hi == 0) return read(keys.front());
  // Tested after the hi == 0 case, so Fixed mode also takes the first key's value before that
  // key's time.
  if (hi == keys.size() || mode == GradientMode::Fixed) return read(keys[hi - 1]);
  const Key& a = keys[hi - 1];
  const Key& b = keys[hi];
  const float s = (t - a.time) / (b.time - a.time);
  return read(a) + (read(b) - read(a)) * s;
}

}  // namespace

Gradient::Gradient(std::initializer_list<GradientColorKey> colors, std::initializer_list<GradientAlphaKey> alphas,
                   GradientMode m)
    : colorKeys(colors), alphaKeys(alphas), mode(m) {
  SortKeys();
}

void Gradient::SortKeys() {
  SortByTime(colorKeys);
  SortByTime(alphaKeys);
}

// Colour and alpha are sampled independently, so the two lists may differ in key count and times.
glm::vec4 Gradient::Evaluate(float t) const {
  const glm::vec3 color =
      colorKeys.empty() ? glm::vec3(1)
                        : SampleKeys(colorKeys, t, mode, [](const GradientColorKey& k) { return k.color; });
  const float alpha =
      alphaKeys.empty() ? 1.f : SampleKeys(alphaKeys, t, mode, [](const GradientAlphaKey& k) { return k.alpha; });
  return glm::vec4(color, alpha);
}

Gradient Gradient::Solid(const glm::vec4& color) { return Gradient({{0, glm::vec3(color)}}, {{0, color.a}}); }

Gradient Gradient::TwoColor(const glm::vec4& from, const glm::vec4& to) {
  return Gradient({{0, glm::vec3(from)}, {1, glm::vec3(to)}}, {{0, from.a}, {1, to.a}});
}

// ---------------------------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------------------------

VELORIA_RECORD(CurveKey) {
  type.Field("time", &CurveKey::time);
  type.Field("value", &CurveKey::value);
  type.Field("inTangent", &CurveKey::inTangent);
  type.Field("outTangent", &CurveKey::outTangent);
  type.Field("autoTangents", &CurveKey::autoTangents);
}

// The names registered here are the ones a field path uses: keys[1].value below a curve field
// reaches the second key's value.
VELORIA_RECORD(AnimationCurve) {
  type.Field("keys", &AnimationCurve::keys);
  type.Field("interpolation", &AnimationCurve::interpolation);
}

VELORIA_RECORD(GradientColorKey) {
  type.Field("time", &GradientColorKey::time);
  type.Field("color", &GradientColorKey::color);
}

VELORIA_RECORD(GradientAlphaKey) {
  type.Field("time", &GradientAlphaKey::time);
  type.Field("alpha", &GradientAlphaKey::alpha);
}

VELORIA_RECORD(Gradient) {
  type.Field("colorKeys", &Gradient::colorKeys);
  type.Field("alphaKeys", &Gradient::alphaKeys);
  type.Field("mode", &Gradient::mode);
}

}  // namespace veloria
