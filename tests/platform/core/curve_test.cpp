// Curves: linear and smooth evaluation, clamping, tangents that never overshoot, key order; gradients: colour and
// alpha keys, blend and fixed modes; both print as records.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/curve.h"
#include "platform/core/registry.h"

using namespace veloria;

// Evaluates curves and gradients at chosen times and compares the results with values worked out
// by hand. The tests share no state: each builds its own keys, so they can run in any order.
// Linear curves and supplied tangents are checked against exact formulas, while automatic tangents
// are checked by sampling between keys for overshoot and reversal. The last test pins the text
// that the registry's shape printer gives for both types, so renaming or reordering a registered
// field breaks it.
TEST(CurveTest, LinearInterpolatesAndHoldsItsEnds) {
  const AnimationCurve line({{1, 10}, {3, 20}, {4, 0}}, CurveInterpolation::Linear);
  struct Case {
    // At 3.5 the value is halfway from 20 down to 0, so 10; times before 1 or after 4 take the
    // nearest end key's value.
    float t, expected;
  } cases[] = {{-5, 10}, {1, 10}, {2, 15}, {3, 20}, {3.5f, 10}, {4, 0}, {9, 0}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(line.Evaluate(c.t), c.expected) << "t = " << c.t;

  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.f) << "an empty curve is 0";
  EXPECT_EQ(AnimationCurve::Constant(2.5f).Evaluate(-3), 2.5f);
  EXPECT_EQ(AnimationCurve::Constant(2.5f).Evaluate(7), 2.5f);
}

TEST(CurveTest, SmoothPassesThroughKeysWithoutOvershoot) {
  // Unevenly spaced keys with a peak, a dip and a monotone run.
  const AnimationCurve curve({{0, 0}, {0.2f, 1}, {0.3f, 0.4f}, {0.6f, 0.5f}, {0.7f, 2}, {1, 2.2f}});
  for (const CurveKey& k : curve.keys) EXPECT_FLOAT_EQ(curve.Evaluate(k.time), k.value) << "at key " << k.time;
  // Writing i + 1 < size() rather than i < size() - 1 avoids unsigned wraparound if the key list
  // is ever empty.
  for (size_t i = 0; i + 1 < curve.keys.size(); ++i) {
    const CurveKey& a = curve.keys[i];
    const CurveKey& b = curve.keys[i + 1];
    const float lo = std::min(a.value, b.value), hi = std::max(a.value, b.value);
    float previous = a.value;
    // Steps 1 to 49 stay strictly inside the segment, since the keys themselves were checked
    // above.
    for (int step = 1; step < 50; ++step) {
      const float v = curve.Evaluate(a.time + (b.time - a.time) * float(step) / 50);
      EXPECT_GE(v, lo - 1e-6f) << "segment " << i << " dips below its keys";
      EXPECT_LE(v, hi + 1e-6f) << "segment " << i << " rises above its keys";
      if (b.value >= a.value)
        EXPECT_GE(v, previous - 1e-6f) << "rising segment " << i << " turns back";
      else
        EXPECT_LE(v, previous + 1e-6f) << "falling segment " << i << " turns back";
      previous = v;
    }
  }
  // Smooth, not straight: the middle of the last run lies off the chord.
  const float chord = 0.5f + (2 - 0.5f) * 0.5f;
  // The chord at 0.65 is 1.25. A cubic whose two end slopes are equal also crosses its chord
  // midway, so this check relies on the slopes at 0.6 and 0.7 differing.
  EXPECT_GT(std::abs(curve.Evaluate(0.65f) - chord), 0.01f);
}

TEST(CurveTest, FlatRunsStayExactlyFlat) {
  // A brightness that is off until morning and after dusk must read exactly 0 there.
  const AnimationCurve brightness({{0, 0}, {0.3f, 0}, {0.5f, 1}, {0.7f, 0}, {1, 0}});
  for (float t : {0.f, 0.1f, 0.2999f, 0.3f, 0.7f, 0.75f, 0.95f, 1.f}) EXPECT_EQ(brightness.Evaluate(t), 0.f) << t;
  // Just inside the rise and the fall the value must already be positive, so a curve that is 0
  // everywhere cannot pass.
  EXPECT_GT(brightness.Evaluate(0.31f), 0.f);
  EXPECT_GT(brightness.Evaluate(0.69f), 0.f);
}

TEST(CurveTest, GivenTangentsShapeTheSegment) {
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 2, 10);
  EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 10 * 0.15625f);  // 3s^2 - 2s^3 at s = 0.25
  EXPECT_FLOAT_EQ(ease.Evaluate(1), 5);
  // Here s is 0.01, giving about 0.003; a straight line would already be at 0.1.
  EXPECT_LT(ease.Evaluate(0.02f), 0.01f) << "starts flat";

  // A hump between two equal keys: out slope 1, in slope -1 gives s - s^2 over a unit span.
  const AnimationCurve hump({{0, 0, 0, 1, false}, {1, 0, -1, 0, false}});
  EXPECT_FLOAT_EQ(hump.Evaluate(0.5f), 0.25f);
  EXPECT_FLOAT_EQ(hump.Evaluate(0.25f), 0.1875f);
}

TEST(CurveTest, KeysStayInTimeOrder) {
  AnimationCurve curve;
  curve.interpolation = CurveInterpolation::Linear;
  EXPECT_EQ(curve.AddKey(1, 10), 0u);
  EXPECT_EQ(curve.AddKey(0, 0), 0u);
  // AddKey returns the index where the key ended up, not the order of insertion.
  EXPECT_EQ(curve.AddKey(2, 0), 2u);
  EXPECT_EQ(curve.AddKey(1, 4), 1u) << "a key at the same time is replaced";
  ASSERT_EQ(curve.keys.size(), 3u);
  // With the replaced value 4 the midpoint is 2; a leftover 10 would give 5.
  EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 2);

  // Pushing straight into keys bypasses AddKey's ordering, so SortKeys must run before the next
  // Evaluate.
  curve.keys.push_back({-1, 8});
  curve.SortKeys();
  EXPECT_EQ(curve.keys.front().time, -1);
  EXPECT_FLOAT_EQ(curve.Evaluate(-0.5f), 4);
}

TEST(GradientTest, ColourAndAlphaKeysBlendIndependently) {
  // Alpha has its own key times: at 0.25 it has gone 0.05 of the 0.4 span from 1 to 0, giving
  // 0.875, while colour is halfway from red to green.
  const Gradient g({{0, {1, 0, 0}}, {0.5f, {0, 1, 0}}, {1, {0, 0, 1}}}, {{0.2f, 1}, {0.6f, 0}});
  struct Case {
    float t;
    glm::vec4 expected;
  } cases[] = {
      {-1, {1, 0, 0, 1}},    {0, {1, 0, 0, 1}},    {0.25f, {0.5f, 0.5f, 0, 0.875f}},
      {0.5f, {0, 1, 0, 0.25f}}, {0.75f, {0, 0.5f, 0.5f, 0}}, {2, {0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    const glm::vec4 v = g.Evaluate(c.t);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], c.expected[i], 1e-6f) << "t = " << c.t << ", channel " << i;
  }
}

TEST(GradientTest, FixedModeHoldsEachKeyUntilTheNext) {
  Gradient g({{0, {1, 0, 0}}, {0.5f, {0, 1, 0}}}, {{0, 0.2f}, {0.8f, 1}}, GradientMode::Fixed);
  EXPECT_EQ(g.Evaluate(0.49f), glm::vec4(1, 0, 0, 0.2f));
  // A key takes effect exactly at its own time. Alpha still holds 0.2 because its next key is at
  // 0.8.
  EXPECT_EQ(g.Evaluate(0.5f), glm::vec4(0, 1, 0, 0.2f));
  EXPECT_EQ(g.Evaluate(0.9f), glm::vec4(0, 1, 0, 1));

  EXPECT_EQ(Gradient().Evaluate(0.3f), glm::vec4(1)) << "no keys: white and opaque";
  EXPECT_EQ(Gradient::Solid({0.2f, 0.4f, 0.6f, 0.5f}).Evaluate(0.9f), glm::vec4(0.2f, 0.4f, 0.6f, 0.5f));
  const glm::vec4 mid = Gradient::TwoColor({0, 0, 0, 0}, {1, 1, 1, 1}).Evaluate(0.5f);
  EXPECT_EQ(mid, glm::vec4(0.5f));
}

TEST(CurveTest, CurvesAndGradientsPrintAsRecords) {
  const AnimationCurve curve = AnimationCurve::Linear(0, 1, 2, 3);
  EXPECT_EQ(PrintShaped(&curve, *ShapeOf<AnimationCurve>()),
            "{keys: [{time: 0, value: 1, inTangent: 0, outTangent: 0, autoTangents: true}, "
            "{time: 2, value: 3, inTangent: 0, outTangent: 0, autoTangents: true}], interpolation: 0}");
  // Solid splits the four components into one colour key and one alpha key, both at time 0.
  const Gradient g = Gradient::Solid({1, 0.5f, 0, 1});
  EXPECT_EQ(PrintShaped(&g, *ShapeOf<Gradient>()),
            "{colorKeys: [{time: 0, color: (1, 0.5, 0)}], alphaKeys: [{time: 0, alpha: 1}], mode: 0}");
}
