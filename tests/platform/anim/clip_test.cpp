// Clips sampled by hand: interpolation between keys, clamping outside them, loop and hold time, authoring helpers.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/anim/clip.h"
#include "platform/anim/clip_builder.h"
#include "platform/core/log.h"

using namespace veloria;

namespace {

// Absolute tolerance for sampled positions, times and curve values; angles are compared in degrees
// with a tolerance of their own.
constexpr float kEps = 1e-4f;

// The dot product of unit quaternions is the cosine of half the angle, hence the doubling: 90
// degrees apart gives 0.707, acos 45. The absolute value treats q and -q as the same rotation, and
// the clamp keeps rounding from pushing acos out of its domain.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(2 * std::acos(std::clamp(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 0.f, 1.f)));
}

TEST(ClipSampling, PositionsLerpRotationsSlerpAndEndsHold) {
  AnimationClip clip;
  clip.length = 2;
  clip.AddPosition("Arm", 0.5f, {0, 0, 0});
  clip.AddPosition("Arm", 1.5f, {2, 4, -6});
  const glm::quat from = glm::angleAxis(0.f, glm::vec3(0, 1, 0));
  const glm::quat to = glm::angleAxis(glm::radians(120.f), glm::vec3(0, 1, 0));
  clip.AddRotation("Arm", 0.5f, from);
  clip.AddRotation("Arm", 1.5f, to);
  // A reference into the track list, so it is taken after the last key is added; growing the list
  // could move the tracks.
  const BoneTrack& track = clip.tracks[size_t(clip.FindTrack("Arm"))];

  struct Case {
    float time;
    glm::vec3 position;
    float yawDegrees;
  };
  // Keys sit at 0.5 and 1.5, so time 0.75 is a fraction of 0.25: position 0.25 * (2, 4, -6) =
  // (0.5, 1, -1.5) and yaw 0.25 * 120 = 30.
  const Case cases[] = {
      {0.0f, {0, 0, 0}, 0},     // before the first key: it holds
      {0.5f, {0, 0, 0}, 0},     // on a key
      {0.75f, {0.5f, 1, -1.5f}, 30},  // a quarter of the way: lerp and, for the angle, slerp (a normalized lerp would give 27.8)
      {1.0f, {1, 2, -3}, 60},
      {1.5f, {2, 4, -6}, 120},
      {1.9f, {2, 4, -6}, 120},  // after the last key: it holds
  };
  for (const Case& c : cases) {
    BonePose pose;
    // A marker value: the track has no scale keys, so Sample must leave it at 7 and report just
    // the other two channels in its mask.
    pose.scale = {7, 7, 7};
    const ChannelMask written = track.Sample(c.time, pose);
    EXPECT_EQ(written, BoneTrack::Position | BoneTrack::Rotation) << "t=" << c.time;
    EXPECT_NEAR(glm::length(pose.position - c.position), 0, kEps) << "t=" << c.time;
    EXPECT_NEAR(AngleBetween(pose.rotation, glm::angleAxis(glm::radians(c.yawDegrees), glm::vec3(0, 1, 0))), 0, 0.01f)
        << "t=" << c.time;
    EXPECT_EQ(pose.scale, glm::vec3(7)) << "a channel without keys is left alone";
  }
}

// Looping takes whole lengths off: 2.5 - 3 * 0.8 = 0.1. A negative time wraps upward, -0.1 + 0.8 =
// 0.7, where a bare fmod would stay negative. Hold clamps to the range 0 to length instead.
TEST(ClipSampling, LocalTimeWrapsLoopsAndClampsHolds) {
  AnimationClip clip;
  clip.length = 0.8f;
  clip.wrap = ClipWrap::Loop;
  EXPECT_NEAR(clip.LocalTime(0.3), 0.3f, kEps);
  EXPECT_NEAR(clip.LocalTime(1.0), 0.2f, kEps);
  EXPECT_NEAR(clip.LocalTime(2.5), 0.1f, kEps);
  EXPECT_NEAR(clip.LocalTime(-0.1), 0.7f, kEps);
  clip.wrap = ClipWrap::Hold;
  EXPECT_NEAR(clip.LocalTime(0.3), 0.3f, kEps);
  EXPECT_NEAR(clip.LocalTime(2.5), 0.8f, kEps);
  EXPECT_NEAR(clip.LocalTime(-1), 0.f, kEps);
}

// Keys are added at 1, 0 and 0.5 on purpose: insertion must sort them by time, and the second key
// at 0.5 must overwrite the first, leaving three.
TEST(ClipSampling, FloatCurvesInterpolateAndKeysStayInOrder) {
  AnimationClip clip;
  clip.AddPosition("B", 1.f, {1, 0, 0});
  clip.AddPosition("B", 0.f, {0, 0, 0});
  clip.AddPosition("B", 0.5f, {5, 0, 0});
  clip.AddPosition("B", 0.5f, {3, 0, 0});  // the same time replaces
  const auto& keys = clip.tracks[0].positions;
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1].value.x, 3);
  EXPECT_TRUE(clip.Validate().empty()) << clip.Validate();

  // The value rises from 0 to 1 over two seconds, so time 0.5 gives 0.25; outside the keys the
  // nearest one holds.
  FloatCurve curve{"", "RawImage", "color", 3, {{0, 0}, {2, 1}}};
  EXPECT_NEAR(curve.Evaluate(-1), 0, kEps);
  EXPECT_NEAR(curve.Evaluate(0.5f), 0.25f, kEps);
  EXPECT_NEAR(curve.Evaluate(3), 1, kEps);
}

TEST(ClipSampling, AClipWithoutKeysSaysSoOnce) {
  Log::SetEchoToStderr(false);
  std::vector<std::string> logged;
  const LogSubscription sub = Log::Subscribe([&](const LogEntry& e) { logged.push_back(e.text); });
  AnimationClip clip;
  clip.name = "empty_clip";
  // A track that exists but has three empty channels still counts as having no keys.
  clip.tracks.push_back({"Arm", {}, {}, {}});
  EXPECT_FALSE(clip.CheckKeys());
  EXPECT_FALSE(clip.CheckKeys());
  EXPECT_EQ(clip.Validate(), "no keys");
  // Comes before the assertion, which returns early on failure: the callback refers to the local
  // `logged` and must not outlive it.
  Log::Unsubscribe(sub);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("empty_clip has no keys"), std::string::npos) << logged[0];
}

TEST(ClipBuilding, PosesBecomeKeysAndLoopsJoinUp) {
  Skeleton skeleton;
  skeleton.Add("Hips", -1, {0, 0.9f, 0});
  skeleton.Add("Leg", "Hips", {0.1f, -0.1f, 0});
  // Build closes the loop by copying the first key to time 1. The last argument of Key is an
  // offset from the skeleton's rest height of the hips, so -0.05 becomes 0.9 - 0.05 = 0.85.
  std::shared_ptr<AnimationClip> clip = ClipBuilder("step", 1, ClipWrap::Loop, &skeleton)
                                            .Key(0, {{"Leg", {-20, 0, 0}}}, 0.0f)
                                            .Key(0.5f, {{"Leg", {20, 0, 0}}}, -0.05f)
                                            .Event(0.25, "PlayFootSound")
                                            .Build();
  const BoneTrack& leg = clip->tracks[size_t(clip->FindTrack("Leg"))];
  ASSERT_EQ(leg.rotations.size(), 3u) << "a key at the length copies the first";
  EXPECT_EQ(leg.rotations[2].time, 1.f);
  EXPECT_NEAR(AngleBetween(leg.rotations[2].value, EulerToQuat({-20, 0, 0})), 0, 0.01f);
  const BoneTrack& hips = clip->tracks[size_t(clip->FindTrack("Hips"))];
  ASSERT_EQ(hips.positions.size(), 3u);
  EXPECT_NEAR(hips.positions[1].value.y, 0.85f, kEps) << "a hips height is metres above the rest height";
  ASSERT_EQ(clip->events.size(), 1u);
  EXPECT_EQ(clip->events[0].function, "PlayFootSound");
}

}  // namespace
