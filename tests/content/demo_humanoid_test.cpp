// The demo humanoid on a headless world: it idles in place, walks and runs with legs in step, and waves with the
// right arm while the legs go on, calling its hook once at the top of the wave.
#include <gtest/gtest.h>

#include "content/demo_humanoid.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

// Puts one demo humanoid into a world stepped by hand, and measures how its feet and hand move.
// Each test begins with a fresh figure at its starting pose.
class DemoHumanoidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    // The animation system is registered as a service and as a stepped system before the prefab is
    // created, so the Animator has it from the start.
    world.Services().animation = &system;
    world.AddSystem(&system);
    person = world.Instantiate("DemoHumanoid");
    ASSERT_NE(person, nullptr);
    hooks = person->GetComponent<DemoHumanoidHooks>();
    animator = person->GetComponent<Animator>();
    leftFoot = Find("LeftFoot");
    rightFoot = Find("RightFoot");
    rightHand = Find("RightHand");
    head = Find("Head");
  }
  // Returning false on a match is meant to end the walk at the first object with that name. The
  // result is null when none has it, and the world keeps ownership.
  SceneObject* Find(const char* name) {
    SceneObject* found = nullptr;
    world.ForEachObject([&](SceneObject& o) {
      if (o.name == name) found = &o;
      return !found;
    });
    return found;
  }
  // The span of a foot's position (in the humanoid's space) over some frames.
  struct Span {
    // The limits start inside out, so the first tracked point sets both of them. Size means
    // nothing before that.
    glm::vec3 min{1e9f}, max{-1e9f};
    glm::vec3 Size() const { return max - min; }
  };
  // Measured in the humanoid's own space, so moving or turning the whole figure adds nothing to
  // the span.
  void Track(Span& s, SceneObject* o) {
    const glm::vec3 p = person->transform().InverseTransformPoint(o->transform().Position());
    s.min = glm::min(s.min, p);
    s.max = glm::max(s.max, p);
  }

  // Declared before the world that holds a pointer to it. Members are destroyed in reverse order,
  // so the system outlives the world.
  AnimationSystem system;
  World world;
  SceneObject* person = nullptr;
  DemoHumanoidHooks* hooks = nullptr;
  Animator* animator = nullptr;
  SceneObject *leftFoot = nullptr, *rightFoot = nullptr, *rightHand = nullptr, *head = nullptr;
};

TEST_F(DemoHumanoidTest, ItPlaysTheSharedControllerAndIdlesInPlace) {
  ASSERT_NE(animator, nullptr);
  // Compares pointers: the animator must use the shared controller itself, not an equal copy.
  EXPECT_EQ(animator->Controller(), DemoHumanoidController());
  EXPECT_EQ(animator->Controller()->Validate(), "");
  EXPECT_EQ(animator->LayerCount(), 2);
  Span feet;
  // Five seconds of game time, enough for slow drift to show.
  for (int i = 0; i < 300; ++i) {
    world.Step(1.0 / 60);
    Track(feet, leftFoot);
  }
  EXPECT_LT(glm::length(feet.Size()), 0.05f) << "standing, the feet stay put";
  EXPECT_EQ(animator->CurrentState(), "Locomotion");
}

TEST_F(DemoHumanoidTest, WalkingAndRunningSwingTheLegsInTurn) {
  struct Case {
    float speed;
    float minStride;  // metres the foot travels forward and back in a cycle
  };
  // Both speeds run on the same figure, so the second case starts from the first one's walk.
  for (const Case c : {Case{1.3f, 0.5f}, Case{3.6f, 0.8f}}) {
    hooks->speed = c.speed;
    for (int i = 0; i < 60; ++i) world.Step(1.0 / 60);  // settle into the cycle
    Span left, right;
    // The lowest ankle height of either foot over the two seconds measured.
    float lowest = 1e9f;
    int frames = 0;
    for (int i = 0; i < 120; ++i) {
      world.Step(1.0 / 60);
      Track(left, leftFoot);
      Track(right, rightFoot);
      const glm::vec3 l = person->transform().InverseTransformPoint(leftFoot->transform().Position());
      const glm::vec3 r = person->transform().InverseTransformPoint(rightFoot->transform().Position());
      lowest = std::min({lowest, l.y, r.y});
      // The comparison adds 1 for each frame in which the feet are over 15 cm apart along the
      // walking direction.
      frames += std::abs(l.z - r.z) > 0.15f;
    }
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    EXPECT_GT(left.Size().z, c.minStride);
    EXPECT_GT(right.Size().z, c.minStride);
    EXPECT_GT(left.Size().y, 0.08f) << "the foot lifts in the swing";
    // Passes from 0.025 to 0.125, so feet that sink into the ground or float above it both fail.
    EXPECT_NEAR(lowest, 0.075f, 0.05f) << "the ankles come down to their standing height";
    EXPECT_GT(frames, 30) << "the feet are apart most of the time, one in front of the other";
  }
  // The count covers both speeds and the settling time, six seconds in all.
  EXPECT_GT(hooks->footsteps, 4);
}

TEST_F(DemoHumanoidTest, AWaveRaisesTheRightHandWhileTheLegsWalkAndCallsItsHookOnce) {
  hooks->speed = 1.3f;
  // Half a second of walking first, so the wave starts over moving legs.
  for (int i = 0; i < 30; ++i) world.Step(1.0 / 60);
  hooks->Wave();
  Span left;
  float highest = -1e9f;
  // A little over three seconds, so the wave has ended when the last checks look for the empty
  // state and the lowered arm.
  for (int i = 0; i < 200; ++i) {
    world.Step(1.0 / 60);
    Track(left, leftFoot);
    // Taken relative to the head, so the body's rise and fall while walking does not count as
    // raising the hand.
    highest = std::max(highest, rightHand->transform().Position().y - head->transform().Position().y);
  }
  EXPECT_EQ(hooks->waveCount, 1);
  EXPECT_GT(highest, 0.1f) << "the hand went above the head";
  EXPECT_GT(left.Size().z, 0.5f) << "the legs kept walking";
  // Layer 1 carries the wave over the walking on layer 0 and rests in this state.
  EXPECT_EQ(animator->GetCurrentStateInfo(1).name, "Empty") << "the wave is over";
  EXPECT_LT(rightHand->transform().Position().y, 1.0f) << "and the arm is down again";
}

}  // namespace
