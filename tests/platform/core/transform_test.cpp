// Euler angles of transforms: the order of the turns, reading back what was set, and world against local.
#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

// The tolerance is an absolute 1e-4 per component and angles are not wrapped, so 359.9999 read
// against an expected 0 would fail.
void ExpectNear(const glm::vec3& a, const glm::vec3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST(EulerTest, TurnsAboutZThenXThenY) {
  const glm::vec3 forward(0, 0, 1), up(0, 1, 0);
  ExpectNear(EulerToQuat({0, 90, 0}) * forward, {1, 0, 0}, "a yaw turns forward to the right");
  ExpectNear(EulerToQuat({90, 0, 0}) * forward, {0, -1, 0}, "a pitch turns forward down");
  ExpectNear(EulerToQuat({0, 0, 90}) * up, {-1, 0, 0}, "a roll turns up to the left");
  const glm::vec3 degrees(30, 45, 60);
  // With column vectors the rightmost factor acts first, so this product rolls 60 about Z, pitches
  // 30 about X, then yaws 45 about Y.
  const glm::quat composed = glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)) *
                             glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0)) *
                             glm::angleAxis(glm::radians(60.0f), glm::vec3(0, 0, 1));
  // Comparing turned vectors avoids the sign ambiguity of quaternions, where q and -q are one
  // rotation. One vector would leave a turn about itself unnoticed, hence the second check with
  // up.
  ExpectNear(EulerToQuat(degrees) * forward, composed * forward, "forward");
  ExpectNear(EulerToQuat(degrees) * up, composed * up, "up");
}

TEST(EulerTest, AnglesReadBackInTheirRange) {
  // Angles come back wrapped: -90 reads 270 and 450 reads 90. A pitch of 300 equals -60, short of
  // straight up or down, so that row keeps all three of its angles.
  struct Row {
    glm::vec3 set;
    glm::vec3 read;
  } rows[] = {
      {{0, 0, 0}, {0, 0, 0}},         {{0, 90, 0}, {0, 90, 0}},        {{10, 20, 30}, {10, 20, 30}},
      {{0, -90, 0}, {0, 270, 0}},     {{-10, 0, 0}, {350, 0, 0}},      {{0, 450, 0}, {0, 90, 0}},
      {{0, 180, 0}, {0, 180, 0}},     {{300, 200, 100}, {300, 200, 100}},
  };
  for (const Row& r : rows) {
    const glm::vec3 read = QuatToEuler(EulerToQuat(r.set));
    ExpectNear(read, r.read, "read back");
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(read[i], 0.0f);
      EXPECT_LT(read[i], 360.0f);
    }
  }
  // Looking straight down, only the sum of yaw and roll counts: the rotation is kept, roll reads 0.
  const glm::quat down = EulerToQuat({90, 30, 40});
  const glm::vec3 read = QuatToEuler(down);
  EXPECT_NEAR(read.z, 0, 1e-4f);
  // Several angle triples describe this rotation, so its effect on two perpendicular axes is
  // compared instead of the numbers.
  ExpectNear(EulerToQuat(read) * glm::vec3(0, 1, 0), down * glm::vec3(0, 1, 0), "the same rotation");
  ExpectNear(EulerToQuat(read) * glm::vec3(1, 0, 0), down * glm::vec3(1, 0, 0), "the same rotation");
}

TEST(EulerTest, WorldAnglesOfAChildCountItsParent) {
  Log::SetEchoToStderr(false);
  World world;
  SceneObject& parent = world.CreateObject("parent");
  SceneObject& child = world.CreateObject("child", &parent);
  parent.transform().SetEulerAngles({0, 90, 0});
  child.transform().SetLocalEulerAngles({0, 45, 0});
  ExpectNear(child.transform().EulerAngles(), {0, 135, 0}, "world");
  // A world yaw of 10 under a parent turned by 90 needs a local yaw of 10 - 90 = -80, which reads
  // as 280. The later Rotate by 20 then gives a world yaw of 30.
  child.transform().SetEulerAngles({0, 10, 0});
  ExpectNear(child.transform().LocalEulerAngles(), {0, 280, 0}, "local");
  child.transform().Rotate({0, 20, 0});
  ExpectNear(child.transform().EulerAngles(), {0, 30, 0}, "after Rotate");
}

}  // namespace
