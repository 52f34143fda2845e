// The companion follower on a flat navigation mesh: which distances send her after the target and which leave her
// be, the walk and idle triggers by the agent's remaining distance, the talking flag that blocks them while the
// destination is still set, facing the target, and switching following off.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "companion/ai_manager.h"
#include "platform/core/registry.h"
#include "platform/nav/nav_components.h"
#include "platform/nav/navigation.h"
#include "platform/physics/collider.h"
#include "survival/player/follow_ai.h"
#include "survival_world.h"

namespace {

using namespace veloria;
using survival_test::SurvivalWorld;

/// A 40 m floor with its navigation mesh, a follower near the origin facing +Z, her target at an offset from where
/// the mesh puts her, and a conversation manager.
struct FollowWorld {
  NavigationSystem nav;  // outlives the world, whose teardown still reaches it
  SurvivalWorld w;
  FollowAI* follower = nullptr;
  Animator* animator = nullptr;
  NavMeshAgent* agent = nullptr;
  AIManager* manager = nullptr;
  SceneObject* target = nullptr;

  explicit FollowWorld(glm::vec3 offset) {
    w.world.AddSystem(&nav);
    w.world.Services().navigation = &nav;
    w.Build([&] {
      SceneObject& floor = w.world.CreateObject("Floor");
      floor.transform().localPosition = {0, -0.5f, 0};
      floor.AddComponent<BoxCollider>([](BoxCollider& b) { b.size = {40, 1, 40}; });
      w.world.CreateObject("Navigation").AddComponent<NavMeshSurface>();
      manager = &w.world.CreateObject("GameLogic").AddComponent<AIManager>();
      target = &w.world.CreateObject("Target");
      SceneObject& her = w.world.CreateObject("Follower");
      agent = &her.AddComponent<NavMeshAgent>([](NavMeshAgent& a) { a.stoppingDistance = 0.5f; });
      animator = &her.AddComponent<Animator>();
      animator->AddState(AnimatorState("Idle", 1));
      animator->AddState(AnimatorState("Walk", 1));
      using C = AnimatorCondition;
      animator->AddTransition({"Idle", "Walk", {{"walk", C::Mode::If}}});
      animator->AddTransition({"Walk", "Idle", {{"idle", C::Mode::If}}});
      follower = &her.AddComponent<FollowAI>([&](FollowAI& f) {
        f.ai = Ref<NavMeshAgent>(*agent);
        f.player = Ref<SceneObject>(*target);
        f.aianim = Ref<Animator>(*animator);
        f.aimanager = Ref<AIManager>(*manager);
      });
    });
    start = Position();
    target->transform().SetPosition(start + offset);
  }
  glm::vec3 start{0};
  glm::vec3 Position() const { return follower->transform().Position(); }
};

TEST(FollowAITest, TheTwoDistancesAndTheTalkingFlagDecideDestinationAndAnimation) {
  struct Case {
    const char* name;
    glm::vec3 target;
    bool follow;
    bool talking;
    bool destinationSet;  // dest and the agent's path follow the target this frame
    const char* state;    // the animator's state after the frame
  };
  const std::vector<Case> cases = {
      {"beyond the start distance: sent after it", {0, 0, 12}, true, false, true, "Walk"},
      {"at the start distance: between the two, left be", {0, 0, 10}, true, false, false, "Idle"},
      {"between the distances: left be", {7, 0, 0}, true, false, false, "Idle"},
      {"at the stop distance: updated, still far enough to walk", {0, 0, 5}, true, false, true, "Walk"},
      {"within the stop distance: walks the last bit", {3, 0, 0}, true, false, true, "Walk"},
      {"within the agent's stopping distance: idles", {0.3f, 0, 0}, true, false, true, "Idle"},
      {"following off: nothing", {0, 0, 12}, false, false, false, "Idle"},
      {"talking: the destination is set, no walk", {0, 0, 12}, true, true, true, "Idle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowWorld f(c.target);
    f.manager->isTalking = c.talking;
    f.follower->OnFollow(c.follow);
    f.w.Frame();
    EXPECT_NEAR(f.follower->distance, glm::length(c.target), 1e-3f);
    if (c.destinationSet) {
      EXPECT_NEAR(glm::distance(f.follower->dest, f.start + c.target), 0, 1e-4f);
      EXPECT_NEAR(glm::distance(f.agent->Destination(), f.start + c.target), 0, 0.2f);
    } else {
      EXPECT_EQ(f.follower->dest, glm::vec3(0));
      EXPECT_FALSE(f.agent->HasPath());
    }
    EXPECT_EQ(f.animator->CurrentState(), c.state);
  }
}

TEST(FollowAITest, SheWalksToTheTargetAndIdlesOnArrival) {
  FollowWorld f({0, 0, 12});
  f.follower->OnFollow(true);
  f.w.Frames(10);
  EXPECT_EQ(f.animator->CurrentState(), "Walk");
  f.w.Frames(400);
  EXPECT_LT(glm::distance(f.Position(), f.start + glm::vec3(0, 0, 12)), 1.0f);
  EXPECT_EQ(f.animator->CurrentState(), "Idle");
  EXPECT_FALSE(f.agent->HasPath());
  // Staying on: sent to the same point every frame, she does not creep onto it.
  const glm::vec3 rest = f.Position();
  f.w.Frames(100);
  EXPECT_LT(glm::distance(f.Position(), rest), 0.05f);
}

TEST(FollowAITest, WhileSheTalksTheAnimationKeepsWhateverItWas) {
  FollowWorld f({0, 0, 12});
  f.follower->OnFollow(true);
  f.w.Frames(5);
  ASSERT_EQ(f.animator->CurrentState(), "Walk");
  // She talks as she arrives: the destination follows the target but she is not switched to idle.
  f.manager->isTalking = true;
  f.target->transform().SetPosition(f.Position() + glm::vec3(0.2f, 0, 0));
  f.w.Frames(30);
  EXPECT_EQ(f.animator->CurrentState(), "Walk");
  EXPECT_NEAR(glm::distance(f.follower->dest, f.target->transform().Position()), 0, 1e-4f);
  // Talking over, the next update switches her to idle.
  f.manager->isTalking = false;
  f.w.Frame();
  EXPECT_EQ(f.animator->CurrentState(), "Idle");
}

TEST(FollowAITest, SheFacesTheTargetWhileFollowingAndKeepsHerHeadingWhenItIsOverHer) {
  struct Case {
    const char* name;
    glm::vec3 target;
    bool follow;
    glm::vec3 forward;
  };
  const std::vector<Case> cases = {
      {"to the right, between the distances", {7, 0, 0}, true, {1, 0, 0}},
      {"to the right and lower: she looks down at it", {7, -7, 0}, true, {0.7071068f, -0.7071068f, 0}},
      {"behind her", {0, 0, -7}, true, {0, 0, -1}},
      {"straight above: heading kept", {0, 3, 0}, true, {0, 0, 1}},
      {"following off: heading kept", {7, 0, 0}, false, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FollowWorld f(c.target);
    f.follower->OnFollow(c.follow);
    f.w.Frame();
    const glm::vec3 forward = f.follower->transform().Forward();
    EXPECT_TRUE(std::isfinite(forward.x) && std::isfinite(forward.y) && std::isfinite(forward.z));
    EXPECT_NEAR(glm::distance(forward, c.forward), 0, 1e-3f);
  }
}

TEST(FollowAITest, SwitchingOffStopsHerAndIdlesUnlessSheTalks) {
  for (bool talking : {false, true}) {
    SCOPED_TRACE(talking ? "talking" : "not talking");
    FollowWorld f({0, 0, 12});
    f.follower->OnFollow(true);
    f.w.Frames(20);
    ASSERT_EQ(f.animator->CurrentState(), "Walk");
    f.manager->isTalking = talking;
    f.follower->OnFollow(false);
    EXPECT_FALSE(f.follower->isfollow);
    f.w.Frames(60);
    const glm::vec3 stopped = f.Position();
    EXPECT_FALSE(f.agent->HasPath());
    EXPECT_LT(stopped.z - f.start.z, 6);
    EXPECT_EQ(f.animator->CurrentState(), talking ? "Walk" : "Idle");
    f.w.Frames(30);
    EXPECT_LT(glm::distance(f.Position(), stopped), 0.01f);
  }
}

TEST(FollowAITest, EveryFieldAndOperationIsRegistered) {
  const TypeInfo* type = Registry::Find("FollowAI");
  ASSERT_NE(type, nullptr);
  for (const char* field : {"ai", "player", "aianim", "aimanager", "isfollow", "distancestartfollow",
                            "distancestopfollow", "distance", "dest"})
    EXPECT_NE(type->FindField(field), nullptr) << field;
  EXPECT_NE(type->FindOperation("OnFollow"), nullptr);
  FollowWorld f({0, 0, 1});
  EXPECT_FALSE(f.follower->isfollow);
  EXPECT_EQ(f.follower->distancestartfollow, 10);
  EXPECT_EQ(f.follower->distancestopfollow, 5);
}

}  // namespace
