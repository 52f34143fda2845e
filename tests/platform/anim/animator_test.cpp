// Animators stepped by hand: parameter-driven transitions, triggers, clip events as hooks, the IK pass.
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"

using namespace veloria;

namespace {

// Steps a hand-built animator through fixed time slices and checks what comes out: the current
// state, the hook calls, the IK passes and the blend shape weights. The fixture puts a hook
// component and an Animator on one object, so a clip event crossed during World::Step lands in a
// call list the tests read afterwards. States and transitions are added straight to the animator,
// without a controller asset. The blend shape tests build their own worlds, set weights on a proxy
// and follow them through a step into the renderer's deformed mesh.
class Hooks : public Behaviour {
 public:
  std::vector<std::string> calls;
  int ikPasses = 0;
  void OnStep() { calls.push_back("step@" + FormatNumber(GetWorld().clock().time)); }
  void OnHit(int power) { calls.push_back("hit " + std::to_string(power)); }
  void OnInverseKinematics(int) override { ++ikPasses; }
};
// Clip events name their hook by a string, so the names registered here must match those in the
// states' event lists. The IK hook is a virtual override and needs no entry.
VELORIA_REGISTER(Hooks, Behaviour) {
  type.Op("OnStep", &Hooks::OnStep);
  type.Op("OnHit", &Hooks::OnHit);
}

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    world.Services().animation = &system;
    world.AddSystem(&system);
    SceneObject& o = world.CreateObject("avatar");
    hooks = &o.AddComponent<Hooks>();
    animator = &o.AddComponent<Animator>([](Animator& a) {
      // Idle comes first, and it is the state the tests find the animator in before a parameter
      // moves it. The fields are name, length in seconds, loop, speed and events.
      a.AddState({"Idle", 1.0, true, 1, {}});
      a.AddState({"Talk", 0.5, true, 1, {{0.25, "OnStep", {}}}});
      a.AddState({"Attack", 1.0, false, 1, {{0.5, "OnHit", Value(3)}}});
      a.AddTransition({"Idle", "Talk", {{"Talking", AnimatorCondition::Mode::If, 0}}, {}});
      a.AddTransition({"Talk", "Idle", {{"Talking", AnimatorCondition::Mode::IfNot, 0}}, {}});
      // The star stands for any source state, which is how Swing reaches Attack from Idle without
      // a transition of its own. The next one has no condition, so only its exit time of 1.0, one
      // full pass, lets Attack go.
      a.AddTransition({"*", "Attack", {{"Swing", AnimatorCondition::Mode::If, 0}}, {}});
      a.AddTransition({"Attack", "Idle", {}, 1.0});
    });
  }
  // Declared before the world, so it is destroyed after it; the world holds a pointer to this
  // system.
  AnimationSystem system;
  World world;
  Hooks* hooks = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, BoolsDriveTransitionsAndEventsCallHooksEachLoop) {
  world.Step(0.1);
  EXPECT_EQ(animator->CurrentState(), "Idle");
  animator->SetBool("Talking", true);
  for (int i = 0; i < 10; ++i) world.Step(0.1);  // one second in Talk: two loops of 0.5 s
  EXPECT_EQ(animator->CurrentState(), "Talk");
  // The event sits at 0.25 s of a 0.5 s loop, so one second in Talk crosses it at 0.25 and 0.75,
  // and the third crossing at 1.25 is not reached.
  EXPECT_EQ(hooks->calls.size(), 2u);
  animator->SetBool("Talking", false);
  world.Step(0.1);
  EXPECT_EQ(animator->CurrentState(), "Idle");
}

TEST_F(AnimatorTest, TriggersAreConsumedAndExitTimeHolds) {
  animator->SetTrigger("Swing");
  world.Step(0.1);
  EXPECT_EQ(animator->CurrentState(), "Attack");
  EXPECT_FALSE(animator->GetBool("Swing")) << "the transition consumed the trigger";
  for (int i = 0; i < 9; ++i) world.Step(0.1);
  EXPECT_EQ(hooks->calls, (std::vector<std::string>{"hit 3"}));
  EXPECT_EQ(animator->CurrentState(), "Attack") << "holds until its exit time";
  // Ten additions of 0.1 in double come to just under 1, so the exit time of a 1 s state may be
  // met a frame later than counted. The second step keeps the check off that boundary.
  world.Step(0.1);
  world.Step(0.1);
  EXPECT_EQ(animator->CurrentState(), "Idle");
}

TEST_F(AnimatorTest, InverseKinematicsPassAndDisabledAnimatorsStandStill) {
  animator->inverseKinematicsPass = true;
  world.Step(0.1);
  EXPECT_EQ(hooks->ikPasses, 1);
  animator->SetEnabled(false);
  // A trigger set while the animator is disabled is not lost: the state stays Idle through this
  // step, and the first step after enabling takes the transition to Attack.
  animator->SetTrigger("Swing");
  world.Step(0.1);
  EXPECT_EQ(animator->CurrentState(), "Idle");
  animator->SetEnabled(true);
  animator->SetEnabled(false);
  animator->SetEnabled(true);  // enabled again within one frame: still advanced once
  world.Step(0.1);
  EXPECT_EQ(animator->CurrentState(), "Attack");
  // One pass came before disabling, none while disabled and one after the toggling; a second
  // advance in that last step would have made it 3.
  EXPECT_EQ(hooks->ikPasses, 2);
}

TEST_F(AnimatorTest, AnAnimatorPosedLessOftenAdvancesByTheTimeGatheredAndFiresEveryEvent) {
  animator->updateEvery = 3;
  animator->SetBool("Talking", true);
  double lastTime = animator->NormalizedTime();  // counting from here, whichever frame its first turn falls on
  int advances = 0;
  for (int i = 0; i < 30; ++i) {  // three seconds of 0.1 s frames
    world.Step(0.1);
    const double t = animator->NormalizedTime();
    if (t != lastTime) ++advances;
    lastTime = t;
  }
  EXPECT_EQ(advances, 10) << "one advance in three frames";
  EXPECT_EQ(animator->CurrentState(), "Talk");
  // No time is lost: the steps added up to the frames' time, and each pass of Talk fired its event once.
  const double inTalk = animator->NormalizedTime() * 0.5;
  EXPECT_NEAR(inTalk, 3.0, 0.35);
  // For example, 2.8 s in Talk gives floor(2.55 / 0.5) + 1 = 6, the events at 0.25, 0.75 and so on
  // up to 2.75.
  EXPECT_EQ(hooks->calls.size(), static_cast<size_t>(std::floor((inTalk - 0.25) / 0.5) + 1)) << "an event at 0.25 s a pass";
  // Back to every frame, the time held so far is not dropped either.
  animator->updateEvery = 1;
  const double before = animator->NormalizedTime();
  world.Step(0.1);
  EXPECT_GT(animator->NormalizedTime(), before);
}

TEST(BlendShapeProxyTest, NamedWeights) {
  World world;
  BlendShapeProxy& p = world.CreateObject("face").AddComponent<BlendShapeProxy>();
  p.SetValues({{"A", 0.5f}, {"Blink", 1}});
  p.SetValue("A", 0.25f);
  EXPECT_EQ(p.GetValue("A"), 0.25f);
  EXPECT_EQ(p.GetValue("Blink"), 1);
  EXPECT_EQ(p.GetValue("O"), 0);
}

// A face mesh with the seven expression shapes, each moving one vertex of a box upward by its own amount.
std::shared_ptr<Mesh> FaceMesh() {
  std::shared_ptr<Mesh> m = MakeBox({1, 1, 1});
  const char* names[] = {"A", "I", "U", "E", "O", "Blink", "Fun"};
  for (size_t i = 0; i < 7; ++i) {
    std::vector<glm::vec3> d(m->positions.size(), glm::vec3(0));
    // Shape i moves vertex i alone, by 0.1 * (i + 1): A lifts vertex 0 by 0.1 and Blink lifts
    // vertex 5 by 0.6. A weight sent to the wrong shape therefore shows up at the wrong vertex or
    // height.
    d[i] = glm::vec3(0, 0.1f * float(i + 1), 0);
    m->AddShape(names[i], d);
  }
  return m;
}

TEST(BlendShapeProxyTest, TheWeightsReachTheFaceRendererFoundOnTheObjectOrUnderIt) {
  struct Case {
    const char* name;
    bool skinned;
    bool onChild;
    bool given;
  } const cases[] = {{"skinned, same object", true, false, false},
                     {"skinned, on a child", true, true, false},
                     {"plain mesh, on a child", false, true, false},
                     {"skinned, given", true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log::SetEchoToStderr(false);
    World world;
    SceneObject& avatar = world.CreateObject("Mireth");
    // The child case puts the face two levels down, so a search of direct children alone would not
    // find it.
    SceneObject& holder = c.onChild ? world.CreateObject("Body", &world.CreateObject("Model", &avatar)) : avatar;
    // A shapeless renderer first: the proxy passes over it.
    world.CreateObject("Hat", &avatar).AddComponent<SkinnedMeshRenderer>([](SkinnedMeshRenderer& r) {
      r.mesh = MakeBox({1, 1, 1});
    });
    SkinnedMeshRenderer* skinned = nullptr;
    MeshRenderer* plain = nullptr;
    if (c.skinned)
      skinned = &holder.AddComponent<SkinnedMeshRenderer>([](SkinnedMeshRenderer& r) { r.mesh = FaceMesh(); });
    else
      plain = &holder.AddComponent<MeshRenderer>([](MeshRenderer& r) { r.mesh = FaceMesh(); });
    BlendShapeProxy& proxy = avatar.AddComponent<BlendShapeProxy>();
    if (c.given) proxy.face = Ref<SkinnedMeshRenderer>(skinned);
    proxy.SetValues({{"A", 0.9f}, {"I", 0}, {"U", 0}, {"E", 0}, {"O", 0.3f}, {"Blink", 1}, {"Fun", 0.5f}});
    world.Step(1.0 / 60);
    auto weight = [&](const char* n) { return skinned ? skinned->GetBlendShapeWeight(n) : plain->GetBlendShapeWeight(n); };
    EXPECT_FLOAT_EQ(weight("A"), 0.9f);
    EXPECT_FLOAT_EQ(weight("O"), 0.3f);
    EXPECT_FLOAT_EQ(weight("Blink"), 1);
    EXPECT_FLOAT_EQ(weight("Fun"), 0.5f);
    const std::shared_ptr<Mesh>& base = skinned ? skinned->mesh : plain->mesh;
    const std::shared_ptr<Mesh>& drawn = skinned ? skinned->DrawnMesh() : plain->DrawnMesh();
    // The source mesh stays undeformed and serves as the baseline. A weight of 0.9 on a shape of
    // 0.1 gives 0.09.
    EXPECT_FLOAT_EQ(drawn->positions[0].y, base->positions[0].y + 0.09f) << "A at 0.9";
    EXPECT_FLOAT_EQ(drawn->positions[5].y, base->positions[5].y + 0.6f) << "Blink at 1";

    // Every frame: a new weight from the lip-sync arrives in the next frame's deformed face.
    proxy.SetValue("A", 0.1f);
    world.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(weight("A"), 0.1f);
  }
}

TEST(BlendShapeProxyTest, ANameTheFaceLacksIsLoggedOnceAndTheOthersStillArrive) {
  World world;
  std::vector<std::string> lines;
  Log::SetEchoToStderr(false);
  const LogSubscription sub = Log::Subscribe([&](const LogEntry& e) {
    if (e.text.find("\"Angry\"") != std::string::npos) lines.push_back(e.text);
  });
  SceneObject& avatar = world.CreateObject("Mireth");
  SkinnedMeshRenderer& face = avatar.AddComponent<SkinnedMeshRenderer>([](SkinnedMeshRenderer& r) { r.mesh = FaceMesh(); });
  BlendShapeProxy& proxy = avatar.AddComponent<BlendShapeProxy>();
  proxy.SetValues({{"Angry", 1}, {"E", 0.4f}});
  for (int i = 0; i < 5; ++i) world.Step(1.0 / 60);
  // The callback writes into a local vector, so it has to be gone before the test returns.
  Log::Unsubscribe(sub);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_FLOAT_EQ(face.GetBlendShapeWeight("E"), 0.4f);
  EXPECT_EQ(face.GetBlendShapeWeight("Angry"), 0);
}

}  // namespace
