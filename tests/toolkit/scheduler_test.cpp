// The delayed-call scheduler on a world stepped by hand: its clock, ordering, cancellation, destroyed and absent
// targets, the singleton and scene loads. Frames are 0.125 s so that every clock value is exact in a float.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "toolkit/scheduler.h"

using namespace veloria;

namespace {

// Being a power of two, the step adds up without rounding, so tests compare the manager's clock
// with ==. A call fires on a frame where the clock is past its due time: a delay of 0.1 fires in
// frame 1 (0.125), a delay of 0.25 in frame 3 (0.375).
constexpr double kDt = 0.125;

// Where Record writes. It points at the running fixture's list, since a Target has no access to
// the fixture, and is null outside SetUp and TearDown so that records made while the world is torn
// down are dropped.
std::vector<std::string>* g_calls = nullptr;

// The frame number is read from the current world, so a test that makes its own World gets that
// world's count and not the fixture's.
void Record(const std::string& text) {
  if (g_calls) g_calls->push_back(text + "@" + std::to_string(World::Current()->clock().frameCount));
}

// The target of scheduled calls: records "<label>:<what>@<frame>".
class Target : public Behaviour {
 public:
  std::string label = "t";
  // Run by Act after it has recorded itself, so whatever the action causes shows up later in the
  // list. Tests use it to schedule, cancel or destroy from inside a firing call.
  std::function<void()> action;

  void Ping() { Record(label + ":ping"); }
  void Say(const std::string& text) { Record(label + ":" + text); }
  // Same signature as Say, so that equality and cancellation have to tell the two apart by method
  // and not by argument types.
  void Shout(const std::string& text) { Record(label + ":" + text + "!"); }
  void Act() {
    Record(label + ":act");
    if (action) action();
  }
  void Fail() { throw std::runtime_error("broken"); }
  // Folds six argument types into one string. The list is written without separators: {1, 2, 3}
  // gives "123", and a late fourth element would show as "1234".
  void Six(int a, float b, const std::string& c, bool d, glm::vec3 e, std::vector<int> f) {
    std::string list;
    for (int v : f) list += std::to_string(v);
    Record(label + ":" + std::to_string(a) + "," + FormatNumber(b) + "," + c + "," + (d ? "yes" : "no") + "," +
           Value(e).ToString() + "," + list);
  }
};

// Schedules one zero-delay call from its first per-frame step.
class FrameCaller : public Behaviour {
 public:
  Ref<Target> target;
  std::string text;
  // OnFrame runs each frame; this flag keeps the object to a single Schedule call, so the frame on
  // which that call fires depends just on when the object's first step comes.
  bool done = false;
  void OnFrame() override {
    if (done) return;
    done = true;
    ZuMessageManager::Get()->Schedule(0, ZuDelegate(target.Get(), &Target::Say), text);
  }
};

// A plain object shared by reference, outside the scene.
struct Counter {
  int total = 0;
  void Add(int n) { total += n; }
};

// Sum of the arguments received, not a number of calls. Zero after a test means that FreeFunction
// did not run with a nonzero argument.
int g_freeCalls = 0;
void FreeFunction(int n) { g_freeCalls += n; }
void OtherFreeFunction(int n) { g_freeCalls -= n; }

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    g_calls = &calls;
    // Keeps whatever is logged above plain messages. Tests check this list to prove that something
    // was dropped silently or reported exactly once.
    m_subscription = Log::Subscribe([this](const LogEntry& e) {
      if (e.level != LogLevel::Message) problems.push_back(e);
    });
  }
  void TearDown() override {
    // The handler captures the fixture, so it has to go before the members are destroyed; the
    // world is still alive here and could log while it goes down.
    Log::Unsubscribe(m_subscription);
    g_calls = nullptr;
  }
  // The label is set in the initializer passed to AddComponent, and the object gets the same name.
  // The reference is good for as long as the object exists.
  Target& MakeTarget(const std::string& label, SceneObject* parent = nullptr) {
    return world.CreateObject(label, parent).AddComponent<Target>([&](Target& t) { t.label = label; });
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kDt);
  }
  // Get makes the manager when there is none, so the first call of this in a test also decides
  // where the manager stands among the world's objects.
  static ZuMessageManager& Manager() { return *ZuMessageManager::Get(); }

  std::vector<std::string> calls;
  std::vector<LogEntry> problems;
  // Declared after the lists so that it is destroyed before them.
  World world;

 private:
  LogSubscription m_subscription = 0;
};

TEST_F(SchedulerTest, CallsFireOnceTheClockHasPassedTheirTimeInSchedulingOrder) {
  Target& a = MakeTarget("a");
  ZuMessageManager& m = Manager();
  // Due times are deliberately out of order and partly equal. Calls fire by due time first, so
  // "late" at -1 comes before "z" at 0 although it was scheduled after it; equal times keep
  // scheduling order, as with "a", "b" and "b2" at 0.25.
  for (auto [delay, text] : std::vector<std::pair<float, std::string>>{
           {0.5f, "c"}, {0.25f, "a"}, {0.25f, "b"}, {0.5f, "d"}, {0.f, "z"}, {-1.f, "late"}, {0.25f, "b2"}})
    m.Schedule(delay, ZuDelegate(&a, &Target::Say), text);
  Frames(5);
  // Frame 2 brings the clock to exactly 0.25 and frame 4 to 0.5: not yet past, so those calls wait a frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"a:late@1", "a:z@1", "a:a@3", "a:b@3", "a:b2@3", "a:c@5", "a:d@5"}));
  EXPECT_EQ(m._curTime, 0.625f);
  EXPECT_EQ(m.PendingCount(), 0u);
}

TEST_F(SchedulerTest, ArgumentsAreCopiedWhenScheduledAndPassedInOrder) {
  Target& a = MakeTarget("a");
  std::string text = "hello";
  std::vector<int> list{1, 2, 3};
  Manager().Schedule(0, ZuDelegate(&a, &Target::Six), 7, 0.5f, text, true, glm::vec3(1, 2, 3), list);
  Manager().Schedule(0, ZuDelegate(&a, &Target::Say), text);
  // Both originals change after scheduling and before the step. Had the calls kept references, the
  // output would read "changed" and "1234".
  text = "changed";
  list.push_back(4);
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:7,0.5,hello,yes,(1, 2, 3),123@1", "a:hello@1"}));
}

TEST_F(SchedulerTest, ZeroDelayFiresAtTheNextStepThatAdvancesTheClock) {
  // A behaviour that runs before the manager in the frame: its zero-delay call fires in that same frame.
  Target& a = MakeTarget("a");
  world.CreateObject("before").AddComponent<FrameCaller>([&](FrameCaller& c) {
    c.target = &a;
    c.text = "before";
  });
  // The place of this line matters: creating the manager here puts it after "before" and ahead of
  // "after" in the frame. Made earlier, it would run ahead of both.
  ZuMessageManager& m = Manager();
  // One that runs after it: the call waits for the next frame.
  world.CreateObject("after").AddComponent<FrameCaller>([&](FrameCaller& c) {
    c.target = &a;
    c.text = "after";
  });
  // A call that the manager fires schedules another with delay 0: not in the step that fires it.
  a.action = [&] { m.Schedule(0, ZuDelegate(&a, &Target::Say), std::string("chained")); };
  m.Schedule(0, ZuDelegate(&a, &Target::Act));
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:act@1", "a:before@1"}));
  calls.clear();
  // Frames go on being counted while the clock stays at 0.125. "chained" and "after" are both due
  // at exactly 0.125, which is not yet past, so neither fires in frames 2 to 4.
  world.clock().timeScale = 0;
  Frames(3);
  EXPECT_TRUE(calls.empty()) << "the clock stood still";
  world.clock().timeScale = 1;
  Frames(1);
  // Both were scheduled in frame 1 with the same due time. "chained" comes first because the
  // manager ran before the "after" object in that frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"a:chained@5", "a:after@5"}));
}

TEST_F(SchedulerTest, AStoppedClockHoldsEveryCall) {
  struct Case {
    double timeScale;
    // Two independent ways to stop the manager's clock: the world's time scale and the manager's
    // own factor. Either one at zero is enough.
    float timeMod;
  } cases[] = {{0, 1}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time scale " << c.timeScale << ", time mod " << c.timeMod);
    // A world for each case gives a new manager with its clock at 0 and nothing pending.
    World w;
    calls.clear();
    Target& a = w.CreateObject("a").AddComponent<Target>();
    ZuMessageManager& m = Manager();
    m.Schedule(0, ZuDelegate(&a, &Target::Ping));
    m.Schedule(0.1f, ZuDelegate(&a, &Target::Ping));
    w.clock().timeScale = c.timeScale;
    m.SetTimeMod(c.timeMod);
    for (int i = 0; i < 10; ++i) w.Step(kDt);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(m._curTime, 0.f);
    w.clock().timeScale = 1;
    m.SetTimeMod(1);
    // With both factors back at 1 a single step brings the clock to 0.125, past both due times of
    // 0 and 0.1, so both held calls fire together.
    w.Step(kDt);
    EXPECT_EQ(calls.size(), 2u);
  }
}

TEST_F(SchedulerTest, TimeModScalesTheClock) {
  struct Case {
    float mod, delay;
    // The clock moves 0.125 times the factor in a frame and the delay is counted on that clock.
    // Factor 2 gives 0.25 a frame: a delay of 1 is reached exactly in frame 4 and passed in frame
    // 5. Factor 4 reaches 0.5 in frame 1 and fires in frame 2.
    int firstFrame;
  } cases[] = {{2, 1, 5}, {0.5f, 0.25f, 5}, {1, 1, 9}, {4, 0.5f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time mod " << c.mod << ", delay " << c.delay);
    World w;
    calls.clear();
    Target& a = w.CreateObject("a").AddComponent<Target>();
    ZuMessageManager& m = Manager();
    m.SetTimeMod(c.mod);
    m.Schedule(c.delay, ZuDelegate(&a, &Target::Ping));
    // Goes beyond the latest expected frame, 9, so that a call firing twice would be seen.
    for (int i = 0; i < 12; ++i) w.Step(kDt);
    EXPECT_EQ(calls, (std::vector<std::string>{"t:ping@" + std::to_string(c.firstFrame)}));
  }
}

TEST_F(SchedulerTest, CallablesAreEqualForTheSameMethodOnTheSameTarget) {
  Target& a = MakeTarget("a");
  Target& b = MakeTarget("b");
  auto shared = std::make_shared<Counter>();
  Behaviour* asBase = &a;
  struct Case {
    const char* what;
    // One type holds delegates of different signatures, which lets calls with unlike arguments be
    // compared and cancelled. Targets are compared by identity: two separate Counters with equal
    // totals are different targets.
    ZuCallable left, right;
    bool equal;
  } cases[] = {
      {"made twice", ZuDelegate(&a, &Target::Say), ZuDelegate(&a, &Target::Say), true},
      {"other target", ZuDelegate(&a, &Target::Say), ZuDelegate(&b, &Target::Say), false},
      {"other method, same signature", ZuDelegate(&a, &Target::Say), ZuDelegate(&a, &Target::Shout), false},
      {"other method without arguments", ZuDelegate(&a, &Target::Ping), ZuDelegate(&a, &Target::Act), false},
      {"other signature", ZuDelegate(&a, &Target::Ping), ZuDelegate(&a, &Target::Say), false},
      {"virtual method through a base", ZuDelegate(asBase, &Behaviour::OnFrame), ZuDelegate(&a, &Behaviour::OnFrame),
       true},
      {"shared target", ZuDelegate(shared, &Counter::Add), ZuDelegate(shared, &Counter::Add), true},
      {"other shared target", ZuDelegate(shared, &Counter::Add),
       ZuDelegate(std::make_shared<Counter>(), &Counter::Add), false},
      {"free function", ZuDelegate(&FreeFunction), ZuDelegate(&FreeFunction), true},
      {"other free function", ZuDelegate(&FreeFunction), ZuDelegate(&OtherFreeFunction), false},
      {"empty", ZuDelegate<>(), ZuDelegate<>(), true},
      {"empty and bound", ZuDelegate<>(), ZuDelegate(&a, &Target::Ping), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.left == c.right, c.equal) << c.what;
}

TEST_F(SchedulerTest, RemoveScheduledCallsDropsEveryCallOfThatMethodOnThatTarget) {
  Target& a = MakeTarget("a");
  Target& b = MakeTarget("b");
  ZuMessageManager& m = Manager();
  m.Schedule(0.1f, ZuDelegate(&a, &Target::Say), std::string("1"));
  m.Schedule(1.f, ZuDelegate(&a, &Target::Say), std::string("2"));
  m.Schedule(0.1f, ZuDelegate(&a, &Target::Shout), std::string("3"));
  m.Schedule(0.1f, ZuDelegate(&a, &Target::Ping));
  m.Schedule(0.1f, ZuDelegate(&b, &Target::Say), std::string("4"));
  // Neither the arguments nor the due time matter for the match: "1" due at 0.1 and "2" due at 1
  // both go, while Shout, Ping and the same method on b stay, which leaves three.
  m.RemoveScheduledCalls(ZuDelegate(&a, &Target::Say));
  EXPECT_EQ(m.PendingCount(), 3u);
  // Ten frames bring the clock to 1.25, past the due time of the second removed call, so a call
  // that had merely been delayed would show.
  Frames(10);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:3!@1", "a:ping@1", "b:4@1"}));
}

TEST_F(SchedulerTest, ACallCancelledByAnEarlierCallOfTheSameStepDoesNotFire) {
  Target& a = MakeTarget("a");
  Target& b = MakeTarget("b");
  ZuMessageManager& m = Manager();
  a.action = [&] {
    // This Ping is already due in the running step and stands behind Act in the order, so the
    // cancel has to reach calls that the step has yet to fire.
    m.RemoveScheduledCalls(ZuDelegate(&b, &Target::Ping));
    m.Schedule(0, ZuDelegate(&b, &Target::Ping));  // scheduled after the cancel: survives it
    m.Schedule(0, ZuDelegate(&b, &Target::Shout), std::string("dropped"));
    m.RemoveScheduledCalls(ZuDelegate(&b, &Target::Shout));  // scheduled and cancelled in one firing
  };
  m.Schedule(0.1f, ZuDelegate(&a, &Target::Act));
  m.Schedule(0.1f, ZuDelegate(&b, &Target::Ping));
  m.Schedule(0.1f, ZuDelegate(&b, &Target::Say), std::string("kept"));
  Frames(2);
  // The Ping at frame 2 is the one scheduled after the cancel: with zero delay it is due at 0.125,
  // the present clock, and so waits a frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"a:act@1", "b:kept@1", "b:ping@2"}));
}

TEST_F(SchedulerTest, CallsOnDestroyedTargetsAreDroppedSilently) {
  Target& flushed = MakeTarget("flushed");
  Target& queued = MakeTarget("queued");
  SceneObject& parent = world.CreateObject("parent");
  Target& child = MakeTarget("child", &parent);
  Target& alone = MakeTarget("alone");
  Target& killer = MakeTarget("killer");
  Target& survivor = MakeTarget("survivor");
  ZuMessageManager& m = Manager();
  killer.action = [&] {
    Destroy(&queued.Object());   // still resolves until the end of the frame
    Destroy(&parent);            // takes the child with it
    Destroy(static_cast<Component*>(&alone));
  };
  // The killer stands before queued, child and alone, so those three are destroyed in the very
  // step in which they are due. A call must check its target at the moment of firing, not at the
  // start of the step.
  for (Target* t : {&flushed, &killer, &queued, &child, &alone, &survivor})
    m.Schedule(0.25f, ZuDelegate(t, &Target::Act));
  // Destroyed before the first frame, so this target is long gone when its call comes due in frame
  // 3.
  Destroy(&flushed.Object());
  Frames(5);
  EXPECT_EQ(calls, (std::vector<std::string>{"killer:act@3", "survivor:act@3"}));
  EXPECT_TRUE(problems.empty());
  // Dropped calls leave the queue as well; they do not stay behind as pending.
  EXPECT_EQ(m.PendingCount(), 0u);
}

TEST_F(SchedulerTest, FreeFunctionsAreNeverCalledAndSharedTargetsAreKeptAlive) {
  g_freeCalls = 0;
  ZuMessageManager& m = Manager();
  m.Schedule(0, ZuDelegate(&FreeFunction), 5);
  // Watches the counter without keeping it alive, so that its lifetime depends on the pending
  // calls once the inner scope ends.
  std::weak_ptr<Counter> watch;
  {
    auto counter = std::make_shared<Counter>();
    watch = counter;
    m.Schedule(0.25f, ZuDelegate(counter, &Counter::Add), 3);
    m.Schedule(0.25f, ZuDelegate(counter, &Counter::Add), 4);
  }
  ASSERT_FALSE(watch.expired()) << "the pending calls hold their target";
  // The temporary strong reference ends with this line. The raw pointer is good only while calls
  // are pending, so it is read after two frames, with the clock at exactly 0.25, and not after the
  // third.
  Counter* seen = watch.lock().get();
  Frames(2);
  EXPECT_EQ(seen->total, 0);
  Frames(1);
  EXPECT_EQ(g_freeCalls, 0);
  EXPECT_TRUE(watch.expired()) << "released once its calls have fired";
  // The free function's call was taken off the queue without running and without a log entry.
  EXPECT_EQ(m.PendingCount(), 0u);
  EXPECT_TRUE(problems.empty());
}

TEST_F(SchedulerTest, SharedTargetReceivesItsArguments) {
  auto counter = std::make_shared<Counter>();
  Manager().Schedule(0, ZuDelegate(counter, &Counter::Add), 3);
  Manager().Schedule(0, ZuDelegate(counter, &Counter::Add), 4);
  Frames(1);
  // The test holds its own reference, so the total can still be read after the calls have let go
  // of the counter: 3 + 4 = 7.
  EXPECT_EQ(counter->total, 7);
}

TEST_F(SchedulerTest, GetMakesOneManagerOnItsOwnObjectAndRemakesADestroyedOne) {
  ZuMessageManager* first = ZuMessageManager::Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Object().name, "ZuMessageManager");
  EXPECT_TRUE(first->Object().SurvivesSceneLoad());
  EXPECT_EQ(ZuMessageManager::Get(), first);
  EXPECT_EQ(first->_timeMod, 1.f);

  Target& a = MakeTarget("a");
  first->Schedule(0.5f, ZuDelegate(&a, &Target::Ping));
  Frames(2);
  Destroy(&first->Object());
  // No frame has passed since Destroy, so the old manager's object still exists; Get must pass
  // over it and make a new one.
  ZuMessageManager* second = ZuMessageManager::Get();
  EXPECT_NE(second, first) << "a manager queued for destruction is not handed out";
  Frames(10);
  EXPECT_TRUE(calls.empty()) << "the destroyed manager's calls went with it";
  EXPECT_EQ(second->PendingCount(), 0u);
  // Ten frames at 0.125. Had the old clock been carried over, its 0.25 would be included and the
  // value would be 1.5.
  EXPECT_EQ(second->_curTime, 1.25f) << "a new clock from 0";

  // A manager placed in a scene by other code becomes the instance, takes the name and survives loads.
  ZuMessageManager& placed = world.CreateObject("Services").AddComponent<ZuMessageManager>();
  // The placed manager is found at once, even though the second one was already the instance. Its
  // name and its survival of loads are read after a frame has run.
  EXPECT_EQ(ZuMessageManager::Get(), &placed);
  Frames(1);
  EXPECT_EQ(placed.Object().name, "ZuMessageManager");
  EXPECT_TRUE(placed.Object().SurvivesSceneLoad());
}

TEST_F(SchedulerTest, CallsScheduledBeforeASceneLoadFireAfterIt) {
  SceneRegistry::Register("SchedulerSceneA", [](World& w) {
    w.CreateObject("local").AddComponent<Target>([](Target& t) { t.label = "local"; });
  });
  SceneRegistry::Register("SchedulerSceneB", [](World& w) { w.CreateObject("fresh"); });
  ASSERT_TRUE(world.LoadSceneNow("SchedulerSceneA"));
  ZuMessageManager* m = ZuMessageManager::Get();
  Target& keeper = MakeTarget("keeper");
  // The manager outlives the load in either case; this makes the target outlive it too. The
  // "local" target goes with its scene, and its call is dropped.
  keeper.Object().SetSurvivesSceneLoad(true);
  Target* local = world.Find("local")->GetComponent<Target>();
  m->Schedule(0.5f, ZuDelegate(&keeper, &Target::Say), std::string("after load"));
  m->Schedule(0.5f, ZuDelegate(local, &Target::Say), std::string("lost"));
  Frames(1);
  ASSERT_TRUE(world.LoadScene("SchedulerSceneB"));
  Frames(1);
  ASSERT_EQ(world.SceneName(), "SchedulerSceneB");
  ASSERT_NE(world.Find("fresh"), nullptr);
  EXPECT_EQ(world.Find("local"), nullptr);
  EXPECT_EQ(ZuMessageManager::Get(), m);
  Frames(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"keeper:after load@5"}));
  // One frame before the load request, one that carries it out and three after make five frames,
  // or 0.625; the call due at 0.5 therefore fires in frame 5.
  EXPECT_EQ(m->_curTime, 0.625f) << "the clock ran on through the load";
}

TEST_F(SchedulerTest, AFailingCallEndsTheStepAndTheRestFireNextStep) {
  Target& a = MakeTarget("a");
  ZuMessageManager& m = Manager();
  m.Schedule(0.1f, ZuDelegate(&a, &Target::Ping));
  m.Schedule(0.1f, ZuDelegate(&a, &Target::Fail));
  m.Schedule(0.1f, ZuDelegate(&a, &Target::Say), std::string("next"));
  Frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:ping@1"}));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].level, LogLevel::Exception);
  EXPECT_NE(problems[0].text.find("broken"), std::string::npos);
  Frames(1);
  // The throwing call is not tried again: if it had stayed at the head of the queue, it would have
  // ended the second step as well and "next" would not have fired.
  EXPECT_EQ(calls, (std::vector<std::string>{"a:ping@1", "a:next@2"}));
}

TEST_F(SchedulerTest, NegativeDelaysFromAFiringCallWaitForTheNextStep) {
  Target& a = MakeTarget("a");
  ZuMessageManager& m = Manager();
  // Reschedules itself into the past every time it runs: once a step, never an endless step.
  a.action = [&] { m.Schedule(-10.f, ZuDelegate(&a, &Target::Act)); };
  m.Schedule(0, ZuDelegate(&a, &Target::Act));
  Frames(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:act@1", "a:act@2", "a:act@3"}));
}

TEST_F(SchedulerTest, ADelayThatIsNotANumberIsRefused) {
  Target& a = MakeTarget("a");
  ZuMessageManager& m = Manager();
  // NaN compares false with every number, so it could neither be put in order nor come due; it is
  // refused with one error. Infinity can be ordered and is accepted, and it remains as the one
  // pending call at the end.
  m.Schedule(std::numeric_limits<float>::quiet_NaN(), ZuDelegate(&a, &Target::Say), std::string("nan"));
  m.Schedule(std::numeric_limits<float>::infinity(), ZuDelegate(&a, &Target::Say), std::string("never"));
  m.Schedule(0.1f, ZuDelegate(&a, &Target::Say), std::string("fine"));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].level, LogLevel::Error);
  Frames(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:fine@1"}));
  EXPECT_EQ(m.PendingCount(), 1u);
}

TEST_F(SchedulerTest, ScriptsReachTheClockAndItsRate) {
  ZuMessageManager& m = Manager();
  const TypeInfo* type = Registry::Find("ZuMessageManager");
  ASSERT_NE(type, nullptr);
  const Value args[] = {Value(0.25)};
  // The operation is called by name with a double, which arrives in the float parameter.
  ASSERT_TRUE(world.CallOperation(m, "SetTimeMod", args));
  EXPECT_EQ(m._timeMod, 0.25f);
  Frames(2);
  ASSERT_NE(type->FindField("_curTime"), nullptr);
  // Two frames of 0.125 at a rate of 0.25 give 0.0625, read through the field's registered getter
  // and not through the member itself.
  EXPECT_EQ(type->FindField("_curTime")->get(m).AsDouble(), 0.0625);
  ASSERT_NE(type->FindField("_timeMod"), nullptr);
  type->FindField("_timeMod")->set(m, Value(2.0));
  EXPECT_EQ(m._timeMod, 2.f);
}

}  // namespace
