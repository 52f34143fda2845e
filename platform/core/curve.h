// Curves and gradients: a number or a colour that changes over a span, read at any point. The day-night cycle
// drives light brightness and colour from them; particles take their size and colour over their life from them.
//
// Rules:
// - Keys are kept in time order: AddKey inserts in place; code that edits `keys` directly calls SortKeys after.
// - Outside its first and last key a curve holds the end values. An empty curve is 0 everywhere; a curve of one
//   key is that key's value everywhere.
// - A smooth curve is made of cubic Hermite segments. A key with automatic tangents never makes its curve
//   overshoot: its slope is flat at a peak or a dip and next to a run of equal values (so a span of equal keys
//   stays exactly at their value), otherwise the spacing-weighted mean of its two neighbouring slopes, limited to
//   three times the smaller of them; the first and last keys take their segment's slope. A key with
//   autoTangents off uses its own inTangent and outTangent (value per unit of time).
// - A gradient has colour keys and alpha keys, each over 0..1 and held beyond its end keys. With no colour keys it
//   is white; with no alpha keys it is opaque. Blend mode interpolates linearly between keys; Fixed mode holds
//   each key's value from its time until the next key's.
// - Both register as records, so scripts and logs print them as their keys.
#pragma once

#include <glm/glm.hpp>

#include <initializer_list>
#include <vector>

namespace veloria {

/// One key of a curve: a value at a time, and the slopes on either side of it.
struct CurveKey {
  float time = 0;
  float value = 0;
  /// Slope arriving at the key, used when autoTangents is off.
  float inTangent = 0;
  /// Slope leaving the key, used when autoTangents is off.
  float outTangent = 0;
  /// Picks both slopes from the neighbouring keys (see the rules above).
  bool autoTangents = true;
};

/// How a curve runs between two keys.
enum class CurveInterpolation { Linear, Smooth };

/// A number as a function of time, given by keys.
class AnimationCurve {
 public:
  /// The keys, in time order.
  std::vector<CurveKey> keys;
  /// Straight lines or smooth segments between keys.
  CurveInterpolation interpolation = CurveInterpolation::Smooth;

  /// An empty curve (0 everywhere).
  AnimationCurve() = default;
  /// A curve of these keys (sorted by time).
  AnimationCurve(std::initializer_list<CurveKey> keys, CurveInterpolation interpolation = CurveInterpolation::Smooth);

  /// The value at time t.
  float Evaluate(float t) const;
  /// Adds a key in time order; a key already at exactly that time takes the new value instead. Returns its index.
  size_t AddKey(float time, float value);
  /// Adds a key in time order (one at exactly its time is replaced). Returns its index.
  size_t AddKey(const CurveKey& key);
  /// Puts the keys back in time order (stable for keys of equal time).
  void SortKeys();
  /// Slope used on the left of key i (its own, or the automatic one).
  float InSlope(size_t i) const;
  /// Slope used on the right of key i.
  float OutSlope(size_t i) const;

  /// A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  /// The same value everywhere (one key at time 0).
  static AnimationCurve Constant(float value);
  /// An S-shaped run from (t0, v0) to (t1, v1) that starts and ends flat.
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

 private:
  float AutoSlope(size_t i) const;
};

/// A colour at a point of a gradient.
struct GradientColorKey {
  float time = 0;
  glm::vec3 color{1};
};

/// An opacity at a point of a gradient.
struct GradientAlphaKey {
  float time = 0;
  float alpha = 1;
};

/// How a gradient runs between keys.
enum class GradientMode { Blend, Fixed };

/// A colour with opacity as a function of a fraction 0..1.
class Gradient {
 public:
  /// Colour keys in time order.
  std::vector<GradientColorKey> colorKeys;
  /// Alpha keys in time order.
  std::vector<GradientAlphaKey> alphaKeys;
  /// Interpolated or held between keys.
  GradientMode mode = GradientMode::Blend;

  /// White and opaque everywhere.
  Gradient() = default;
  /// A gradient of these keys (each list sorted by time).
  Gradient(std::initializer_list<GradientColorKey> colors, std::initializer_list<GradientAlphaKey> alphas,
           GradientMode mode = GradientMode::Blend);

  /// The colour and alpha at t.
  glm::vec4 Evaluate(float t) const;
  /// Puts both key lists back in time order.
  void SortKeys();

  /// One colour everywhere.
  static Gradient Solid(const glm::vec4& color);
  /// From one colour at 0 to another at 1, alpha included.
  static Gradient TwoColor(const glm::vec4& from, const glm::vec4& to);
};

}  // namespace veloria
