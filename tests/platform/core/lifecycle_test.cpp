// Lifecycle order, fixed steps, destruction, handles, searches and scene loads, on a world stepped by hand.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

// Steps a world by hand and compares the calls its behaviours record, in order, with what each
// kind of change should produce. Recorder writes through this shared pointer, which the fixture
// aims at its own vector before a test body and clears afterwards. Tests often empty that vector
// after the setup steps, so that a later comparison covers just the calls caused by the action
// under test. The remaining tests look at results instead of calls: fixed-step arithmetic,
// handles, searches, transforms and button edges.
std::vector<std::string>* g_events = nullptr;

// Records its lifecycle calls into g_events as "<name>:<call>".
class Recorder : public Behaviour {
 public:
  // Tests that change the label do so in the callback given to AddComponent. It runs before
  // OnCreate, so even the create entry carries the new label.
  std::string label = "r";
  void Note(const char* what) {
    // The null check lets a Recorder outlive the fixture's TearDown: calls made after that are
    // dropped instead of reaching a vector about to go away.
    if (g_events) g_events->push_back(label + ":" + what);
  }
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnDisable() override { Note("disable"); }
  void OnStart() override { Note("start"); }
  void OnFrame() override { Note("frame"); }
  void OnPhysicsStep() override { Note("physics"); }
  void OnAfterFrame() override { Note("after"); }
  void OnDestroy() override { Note("destroy"); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    g_events = &events;
  }
  // TearDown runs before the fixture's members are destroyed, so whatever the world's own
  // destruction triggers is not recorded.
  void TearDown() override { g_events = nullptr; }
  std::vector<std::string> events;
  // Declared after events, so it is destroyed first.
  World world;
};

TEST(FixedStepsTest, AccumulatesAndCaps) {
  struct Case {
    // acc is the time carried over from earlier frames and dt is this frame's time. Their sum pays
    // for steps of 0.02 s, at most 8, and left is what is carried on.
    double acc, dt;
    int steps;
    double left;
  } cases[] = {
      {0, 1.0 / 60, 0, 1.0 / 60},  // too little for a step
      {0.01, 0.01, 1, 0},          // exactly one step
      {0, 0.05, 2, 0.01},          // two steps and a remainder
      {0, 1.0, 8, 0},              // a long frame is capped and the excess dropped
      {0, 0, 0, 0},                // time scale 0
  };
  for (const Case& c : cases) {
    FixedStepPlan plan = FixedSteps(c.acc, c.dt, 0.02, 8);
    EXPECT_EQ(plan.steps, c.steps) << c.acc << " + " << c.dt;
    // The remainder comes out of floating-point subtraction, so it is compared with a tolerance,
    // while the step count must match exactly.
    EXPECT_NEAR(plan.accumulator, c.left, 1e-9) << c.acc << " + " << c.dt;
  }
  // Fifty frames of 0.02 s pay for exactly fifty steps despite rounding.
  double acc = 0;
  int total = 0;
  // Each remainder is fed into the next call, as a running world would do. A sum landing a hair
  // under 0.02 must still count as a step, or the total would fall to 49.
  for (int i = 0; i < 50; ++i) {
    FixedStepPlan p = FixedSteps(acc, 0.02, 0.02, 8);
    acc = p.accumulator;
    total += p.steps;
  }
  EXPECT_EQ(total, 50);
}

TEST_F(LifecycleTest, OrderWithinAFrame) {
  // Between BeginBuild and EndBuild components are added but their creation calls are held back.
  // EndBuild then makes them object by object, create and enable for "a" before "b" gets either.
  world.BeginBuild();
  SceneObject& o = world.CreateObject("a");
  o.AddComponent<Recorder>([](Recorder& r) { r.label = "a"; });
  SceneObject& p = world.CreateObject("b");
  p.AddComponent<Recorder>([](Recorder& r) { r.label = "b"; });
  EXPECT_TRUE(events.empty()) << "creation calls wait for the end of the build";
  world.EndBuild();
  EXPECT_EQ(events, (std::vector<std::string>{"a:create", "a:enable", "b:create", "b:enable"}));
  events.clear();
  world.Step(0.02);  // one physics step; not started yet, so no physics call before the start
  EXPECT_EQ(events, (std::vector<std::string>{"a:start", "b:start", "a:frame", "b:frame", "a:after", "b:after"}));
  events.clear();
  // 0.04 s pays for two steps of 0.02 s. Each step visits both behaviours before the next begins,
  // which gives a, b, a, b and not a, a, b, b.
  world.Step(0.04);  // two physics steps
  EXPECT_EQ(events, (std::vector<std::string>{"a:physics", "b:physics", "a:physics", "b:physics", "a:frame",
                                              "b:frame", "a:after", "b:after"}));
}

TEST_F(LifecycleTest, TimeScaleZeroRunsNoPhysics) {
  world.CreateObject("a").AddComponent<Recorder>();
  // This first step gets OnStart out of the way, since a behaviour receives no physics call before
  // it has started. It also brings game time to 0.02.
  world.Step(0.02);
  events.clear();
  world.clock().timeScale = 0;
  world.Step(0.5);
  EXPECT_EQ(std::count(events.begin(), events.end(), "r:physics"), 0);
  // Exact comparison works because the half second is scaled to zero before it reaches game time.
  EXPECT_EQ(world.clock().time, 0.02);
  world.clock().timeScale = 1;
  world.Step(1.0);
  // One second would pay for 50 steps of 0.02 s, but a frame runs at most 8.
  EXPECT_EQ(std::count(events.begin(), events.end(), "r:physics"), 8);  // capped
}

TEST_F(LifecycleTest, InactiveObjectDefersCreationAndDeactivationDisables) {
  SceneObject& o = world.CreateObject("o");
  // The object must be inactive before the component is added, otherwise create and enable would
  // be recorded at once.
  o.SetActive(false);
  Recorder& r = o.AddComponent<Recorder>();
  world.Step(0.01);
  EXPECT_TRUE(events.empty());
  o.SetActive(true);
  // Both calls arrive inside SetActive, without waiting for the next step.
  EXPECT_EQ(events, (std::vector<std::string>{"r:create", "r:enable"}));
  world.Step(0.01);
  events.clear();
  o.SetActive(false);
  // A step on an inactive object adds no frame or after entries, so the disable stays the sole
  // entry.
  world.Step(0.01);
  EXPECT_EQ(events, (std::vector<std::string>{"r:disable"}));
  events.clear();
  r.SetEnabled(false);  // already not live: no second disable
  // The object is active again but the component's own flag is still off, and both must be on for
  // a behaviour to be live. That is why enable comes with the SetEnabled call below.
  o.SetActive(true);
  EXPECT_TRUE(events.empty());
  r.SetEnabled(true);
  EXPECT_EQ(events, (std::vector<std::string>{"r:enable"}));
}

TEST_F(LifecycleTest, ChildInheritsInactiveParent) {
  SceneObject& parent = world.CreateObject("parent");
  SceneObject& child = world.CreateObject("child", &parent);
  child.AddComponent<Recorder>();
  parent.SetActive(false);
  // The child's own flag stays true when the parent is switched off. Being active in the hierarchy
  // also needs every ancestor to be active, and Find goes by that combined state.
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_EQ(events.back(), "r:disable");
  EXPECT_EQ(world.Find("child"), nullptr);
  EXPECT_EQ(world.FindIncludingInactive("child"), &child);
}

TEST_F(LifecycleTest, DestroyWaitsForFlushAndRefsGoAbsent) {
  SceneObject& o = world.CreateObject("o");
  Recorder& r = o.AddComponent<Recorder>();
  SceneObject& child = world.CreateObject("child", &o);
  Ref<SceneObject> objectRef(o), childRef(child);
  Ref<Recorder> recRef(r);
  world.Step(0.01);
  events.clear();
  // Destroy just marks the object. The disable and destroy calls, and the loss of the handles, are
  // checked after FlushDestroyed.
  Destroy(&o);
  EXPECT_TRUE(objectRef) << "still resolves until the flush";
  EXPECT_TRUE(objectRef->IsBeingDestroyed());
  world.FlushDestroyed();
  EXPECT_EQ(events, (std::vector<std::string>{"r:disable", "r:destroy"}));
  EXPECT_FALSE(objectRef);
  // The child was never destroyed directly; it goes with its parent.
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(recRef);
  // The freed slot is reused by a new object, and the old handle still reads as absent.
  SceneObject& reuse = world.CreateObject("reuse");
  EXPECT_FALSE(objectRef);
  EXPECT_EQ(Ref<SceneObject>(reuse).Get(), &reuse);
}

TEST_F(LifecycleTest, DelayedDestroyUsesGameTime) {
  SceneObject& o = world.CreateObject("o");
  Ref<SceneObject> ref(o);
  Destroy(&o, 0.1);
  // Five steps reach 0.08 s, short of the 0.1 s delay. Two more reach 0.112 s, and the step that
  // passes the delay also flushes, so the handle is absent without a separate flush call.
  for (int i = 0; i < 5; ++i) world.Step(0.016);
  EXPECT_TRUE(ref);
  for (int i = 0; i < 2; ++i) world.Step(0.016);
  EXPECT_FALSE(ref);
}

// Destroys itself and another behaviour's object during its per-frame step, then keeps using its own fields.
class SelfDestroyer : public Behaviour {
 public:
  Ref<SceneObject> victim;
  int frames = 0;
  void OnFrame() override {
    ++frames;
    Destroy(&Object());
    // The handle is tested first because Get gives no object once the victim has been flushed.
    if (victim) Destroy(victim.Get());
    Object().name += "!";  // safe: memory lives until the flush
  }
};

TEST_F(LifecycleTest, DestroyDuringIterationAndMidCall) {
  SceneObject& a = world.CreateObject("a");
  SceneObject& b = world.CreateObject("b");
  b.AddComponent<Recorder>();
  auto& killer = a.AddComponent<SelfDestroyer>();
  killer.victim = Ref<SceneObject>(b);
  Ref<SelfDestroyer> killerRef(killer);
  // The killer marks both objects in the middle of the frame pass, and Step flushes them before it
  // returns, leaving no roots.
  world.Step(0.01);
  EXPECT_FALSE(killerRef);
  EXPECT_EQ(world.Roots().size(), 0u);
  // b ran its frame in the same pass (destroyed objects still resolve until the flush), then got destroy.
  EXPECT_EQ(events.back(), "r:destroy");
}

TEST_F(LifecycleTest, SceneLoadKeepsSurvivors) {
  SceneRegistry::Register("LifeA", [](World& w) {
    w.CreateObject("keeper").SetSurvivesSceneLoad(true);
    w.CreateObject("local").AddComponent<Recorder>([](Recorder& r) { r.label = "local"; });
  });
  SceneRegistry::Register("LifeB", [](World& w) { w.CreateObject("fresh"); });
  // LoadSceneNow builds the scene before returning, whereas LoadScene below accepts the request
  // and leaves the current scene in place until the next step ends.
  ASSERT_TRUE(world.LoadSceneNow("LifeA"));
  world.Step(0.01);
  events.clear();
  ASSERT_TRUE(world.LoadScene("LifeB"));
  EXPECT_NE(world.Find("local"), nullptr) << "a load takes effect at the end of the frame";
  world.Step(0.01);
  EXPECT_EQ(world.Find("local"), nullptr);
  EXPECT_NE(world.Find("keeper"), nullptr);
  EXPECT_NE(world.Find("fresh"), nullptr);
  EXPECT_EQ(world.SceneName(), "LifeB");
  // Guards the iterator arithmetic below: with fewer than two entries, end() - 2 would lie before
  // the beginning. Just the tail is compared because "local" still runs its last frame before the
  // load.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
            (std::vector<std::string>{"local:disable", "local:destroy"}));
  EXPECT_FALSE(world.LoadScene("NoSuchScene"));
}

TEST_F(LifecycleTest, TemplatesBuildAtAPose) {
  TemplateRegistry::Register("Crate", [](SceneObject& root) {
    root.tag = "Loot";
    // The builder parents the lid to the root and gives a local position, so the pose passed to
    // Instantiate carries over: (5, 0, 0) plus (0, 1, 0) gives (5, 1, 0).
    root.GetWorld().CreateObject("Lid", &root).transform().localPosition = {0, 1, 0};
    root.AddComponent<Recorder>([](Recorder& r) { r.label = "crate"; });
  });
  SceneObject* crate = world.Instantiate("Crate", {5, 0, 0});
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"crate:create", "crate:enable"}));
  EXPECT_EQ(crate->FindChild("Lid")->transform().Position(), glm::vec3(5, 1, 0));
  EXPECT_EQ(world.FindWithTag("Loot"), crate);
  EXPECT_EQ(world.Instantiate("Nothing"), nullptr);
}

TEST_F(LifecycleTest, SearchOrderIsDepthFirstByRoot) {
  SceneObject& r1 = world.CreateObject("r1");
  SceneObject& c1 = world.CreateObject("x", &r1);
  world.CreateObject("x");  // a later root with the same name
  SceneObject& hidden = world.CreateObject("h", &c1);
  hidden.SetActive(false);
  // The search finishes the first root's subtree before it moves to the next root, so the nested
  // "x" wins over the root "x".
  EXPECT_EQ(world.FindIncludingInactive("x"), &c1);
  EXPECT_EQ(world.Find("h"), nullptr);
  EXPECT_EQ(world.FindIncludingInactive("h"), &hidden);
  hidden.AddComponent<Recorder>();
  EXPECT_EQ(world.FindComponent<Recorder>(), nullptr);
  EXPECT_NE(world.FindComponent<Recorder>(true), nullptr);
  // The path is followed one name per level from r1. Unlike Find, FindChild also returns an
  // inactive object.
  EXPECT_EQ(r1.FindChild("x/h"), &hidden);
}

TEST(TransformTest, HierarchyAndLookAt) {
  World world;
  SceneObject& parent = world.CreateObject("p");
  parent.transform().localPosition = {1, 0, 0};
  parent.transform().localRotation = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));
  parent.transform().localScale = glm::vec3(2);
  SceneObject& child = world.CreateObject("c", &parent);
  child.transform().localPosition = {0, 0, 1};
  // Scale applies first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), a quarter
  // turn about Y makes it (2, 0, 0), and the parent's position gives (3, 0, 0).
  const glm::vec3 p = child.transform().Position();
  EXPECT_NEAR(p.x, 3, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  const glm::vec3 back = parent.transform().InverseTransformPoint(p);
  EXPECT_NEAR(back.z, 1, 1e-5);
  // Re-parenting to the root keeps the world pose.
  child.transform().SetParent(nullptr);
  EXPECT_NEAR(glm::distance(child.transform().Position(), p), 0, 1e-5);
  EXPECT_EQ(world.Roots().size(), 2u);
  // Look-at points forward at the target.
  child.transform().LookAt(child.transform().Position() + glm::vec3(0, 0, -5));
  EXPECT_NEAR(glm::distance(child.transform().Forward(), glm::vec3(0, 0, -1)), 0, 1e-5);
  child.transform().LookAt(child.transform().Position() + glm::vec3(3, 0, 0));
  EXPECT_NEAR(glm::distance(child.transform().Forward(), glm::vec3(1, 0, 0)), 0, 1e-5);
  // The target is level with the object, so turning towards it must not add any roll.
  EXPECT_NEAR(glm::distance(child.transform().Up(), glm::vec3(0, 1, 0)), 0, 1e-5);
}

TEST(InputTest, EdgesLastOneFrame) {
  World world;
  Input& in = world.input();
  in.SetButton("Fire1", true);
  // A press set between steps reads as down after the next step and until the one after it. The
  // held state lasts until the button is released.
  world.Step(0.01);
  EXPECT_TRUE(in.GetButtonDown("Fire1"));
  EXPECT_TRUE(in.GetButton("Fire1"));
  world.Step(0.01);
  EXPECT_FALSE(in.GetButtonDown("Fire1"));
  EXPECT_TRUE(in.GetButton("Fire1"));
  in.SetButton("Fire1", false);
  world.Step(0.01);
  EXPECT_TRUE(in.GetButtonUp("Fire1"));
  in.SetAxis("Horizontal", 3);
  // The raw value 3 is clamped to 1, and is readable without a step in between.
  EXPECT_EQ(in.GetAxis("Horizontal"), 1);
  EXPECT_TRUE(in.HasAxis("Joy8Axis1Y"));
  EXPECT_TRUE(in.HasButton("Sprint"));
}

}  // namespace
