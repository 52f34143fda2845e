// The time of day: its advance and wrap, the sun's and moon's angles, the lights switched off while dark, and the
// scene's ambient and reflection lighting.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/lighting.h"
#include "survival/player/day_night.h"

using namespace veloria;

namespace {

// SetUp only builds the scene. The values that scene start fills in, timeRate and the starting
// time of 0.5, exist after the first world.Step, so a test that overrides them has to step once
// first.
class DayNightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    sunObject = &world.CreateObject("Sun");
    sun = &sunObject->AddComponent<Light>([](Light& l) { l.type = LightType::Directional; });
    moonObject = &world.CreateObject("Moon");
    moon = &moonObject->AddComponent<Light>([](Light& l) { l.type = LightType::Directional; });
    day = &world.CreateObject("DayNight").AddComponent<DayNight>([&](DayNight& d) {
      // At 120 seconds a day, a step of 1/60 s moves time by 1/7200.
      d.fulldayLength = 120;
      d.noon = {90, 20, 0};
      d.sun = Ref<Light>(*sun);
      d.moon = Ref<Light>(*moon);
      // The sun shines over the first half of the day, the moon over the second.
      d.sunIntensity = AnimationCurve({{0, 0}, {0.25f, 1}, {0.5f, 0}, {1, 0}}, CurveInterpolation::Linear);
      // Linear between keys: at 0.8 the moon gives 0.4 * 0.2 / 0.25 = 0.32. The curve is zero up
      // to 0.5, just as the sun's is zero from 0.5 on.
      d.moonIntensity = AnimationCurve({{0, 0}, {0.5f, 0}, {0.75f, 0.4f}, {1, 0}}, CurveInterpolation::Linear);
      d.sunColor.colorKeys = {{0, {1, 0.5f, 0.2f}}, {1, {1, 1, 1}}};
      // Both keys are equal, so blue is 1 at any time of day.
      d.moonColor.colorKeys = {{0, {0.5f, 0.6f, 1}}, {1, {0.5f, 0.6f, 1}}};
      // Runs from 0.2 to 1.2 over the day, so the ambient intensity expected at time t is 0.2 + t.
      d.lightningIntensityMultiplier = AnimationCurve::Linear(0, 0.2f, 1, 1.2f);
      d.reflectionIntensityMultiplier = AnimationCurve::Constant(0.7f);
    });
  }
  void TearDown() override { world.Clear(); }
  // Angle in degrees of the rotation between a and b. The absolute value is needed because q and
  // -q are the same rotation; the cap at 1 keeps rounding from pushing acos out of its domain. A
  // dot of 0.7071 gives 2 * 45 = 90 degrees.
  static float AngleBetween(const glm::quat& a, const glm::quat& b) {
    return glm::degrees(2 * std::acos(std::min(1.f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))))));
  }

  World world;
  SceneObject *sunObject = nullptr, *moonObject = nullptr;
  Light *sun = nullptr, *moon = nullptr;
  DayNight* day = nullptr;
};

TEST_F(DayNightTest, HalfADayOf120SecondsEndsExactlyAtZero) {
  world.Step(1.0 / 60);  // scene start: time = 0.5, then the first step
  EXPECT_FLOAT_EQ(day->timeRate, 1.f / 120);
  EXPECT_NEAR(day->time, 0.5 + 1.0 / 60 / 120, 1e-6);
  int frames = 1;
  // Time only rises until it wraps, so falling to 0.01 means the wrap has happened. The frame
  // limit ends the loop if it never does.
  while (day->time > 0.01f && frames < 5000) {
    world.Step(1.0 / 60);
    ++frames;
  }
  // 0.5 → 1 takes 60 s of game time at 60 frames a second; the frame that reaches 1 sets exactly 0.
  EXPECT_NEAR(frames, 3600, 2);
  EXPECT_EQ(day->time, 0.f);
  world.Step(1.0 / 60);
  EXPECT_NEAR(day->time, 1.0 / 60 / 120, 1e-7) << "the excess is not carried over";
}

TEST_F(DayNightTest, AStepPastOneDropsTheExcess) {
  world.Step(1.0 / 60);
  day->time = 0.999f;
  world.Step(1.0);  // 1/120 of a day would carry it to 1.0073
  EXPECT_EQ(day->time, 0.f);
}

TEST_F(DayNightTest, SunAndMoonAnglesAreMultiplesOfNoon) {
  world.Step(1.0 / 60);
  // Stops the clock so that each time set below survives the step.
  day->timeRate = 0;
  struct Case {
    float time;
    glm::vec3 sunAngles, moonAngles;
  };
  const glm::vec3 noon = day->noon;
  for (const Case& c : {Case{0, noon * 0.f, noon * -2.f}, Case{0.25f, noon, -noon}, Case{0.5f, noon * 2.f, noon * 0.f},
                        Case{0.75f, noon * 3.f, noon}}) {
    day->time = c.time;
    world.Step(1.0 / 60);
    // Compares rotations rather than Euler angles, since different angle triples can describe one
    // rotation.
    EXPECT_LT(AngleBetween(sunObject->transform().localRotation, EulerToQuat(c.sunAngles)), 0.05f) << c.time;
    EXPECT_LT(AngleBetween(moonObject->transform().localRotation, EulerToQuat(c.moonAngles)), 0.05f) << c.time;
  }
}

TEST_F(DayNightTest, ALightIsOffExactlyWhileItsCurveIsZero) {
  world.Step(1.0 / 60);
  day->timeRate = 0;
  struct Case {
    float time;
    bool sunOn, moonOn;
  };
  // The sun goes on, off and on again, so a light object that was switched off must also come
  // back.
  for (const Case& c : {Case{0.25f, true, false}, Case{0.6f, false, true}, Case{0.1f, true, false},
                        Case{0.8f, false, true}, Case{0.5f, false, false}}) {
    day->time = c.time;  // set from outside (as the bed does): taken as it is
    world.Step(1.0 / 60);
    EXPECT_EQ(day->time, c.time);
    EXPECT_EQ(sunObject->ActiveSelf(), c.sunOn) << c.time;
    EXPECT_EQ(moonObject->ActiveSelf(), c.moonOn) << c.time;
    EXPECT_NEAR(sun->intensity, day->sunIntensity.Evaluate(c.time), 1e-6);
    EXPECT_NEAR(moon->color.b, 1, 1e-6);
    EXPECT_NEAR(GetRenderSettings(world).ambientIntensity, 0.2f + c.time, 1e-5);
    EXPECT_NEAR(GetRenderSettings(world).reflectionIntensity, 0.7f, 1e-6);
  }
}

TEST_F(DayNightTest, ADayLengthThatIsNotPositiveStandsStillWithAWarning) {
  std::vector<std::string> lines;
  const LogSubscription id = Log::Subscribe([&](const LogEntry& e) { lines.push_back(e.text); });
  // Set before the first step, because scene start derives the rate from it.
  day->fulldayLength = 0;
  world.Step(1.0 / 60);
  world.Step(1.0 / 60);
  // The callback holds a reference to the local lines, so it must be gone before the test body
  // ends.
  Log::Unsubscribe(id);
  EXPECT_EQ(day->time, 0.5f);
  EXPECT_FALSE(lines.empty());
}

}  // namespace
