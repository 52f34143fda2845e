// Routines, delayed calls by name and send-message, on a world stepped by hand.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"

using namespace veloria;

namespace {

// Runs coroutines and delayed calls on a behaviour whose log, counters and last argument show when
// each one resumed or fired. A routine runs at once up to its first wait, and later steps of the
// world resume it when that wait is over. Delayed calls and messages find their method by its
// registered name. Routines belong to the behaviour that started them, so destroying it or
// deactivating its object ends them.
class Runner : public Behaviour {
 public:
  std::vector<std::string> log;
  int pings = 0;
  int lastArg = 0;
  void Ping() { ++pings; }
  void Take(int v) { lastArg = v; }

  // Logs before each wait, so n waits give n frame entries, and "done" comes with the resume after
  // the last one.
  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      log.push_back("frame " + std::to_string(GetWorld().clock().frameCount));
      co_await NextFrame();
    }
    log.push_back("done");
  }
  Routine Wait(double s) {
    co_await Seconds(s);
    log.push_back("waited at " + FormatNumber(GetWorld().clock().time));
  }
  Routine Outer() {
    log.push_back("outer start");
    // The outer routine stays suspended until the inner one has finished both of its waits.
    co_await Frames(2);
    log.push_back("outer end");
  }
  Routine Forever() {
    // Never ends by itself, which lets a test attribute its disappearance to the stop under test.
    for (;;) co_await NextFrame();
  }
};

// Invoke and SendMessage look methods up by these names.
VELORIA_REGISTER(Runner, Behaviour) {
  type.Op("Ping", &Runner::Ping);
  type.Op("Take", &Runner::Take);
}

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetEchoToStderr(false); }
  World world;
  // Built from world, so it has to be declared after it.
  Runner& runner = world.CreateObject("runner").AddComponent<Runner>();
};

TEST_F(RoutineTest, FrameWaitsResumeOncePerFrame) {
  world.Step(0.01);
  runner.StartRoutine(runner.Frames(2));
  EXPECT_EQ(runner.log, (std::vector<std::string>{"frame 1"})) << "runs at once until its first wait";
  world.Step(0.01);
  world.Step(0.01);
  EXPECT_EQ(runner.log, (std::vector<std::string>{"frame 1", "frame 2", "done"}));
  EXPECT_EQ(world.RoutineCount(), 0u);
}

TEST_F(RoutineTest, GameSecondsFollowTheTimeScale) {
  // The wait is 0.5 game seconds. At scale 1 it takes five frames of 0.1 s; at scale 2 each frame
  // adds 0.2 s, so 0.4 is short and the third frame ends it. At scale 0 it never ends, marked by
  // -1.
  struct Case {
    double scale;
    int framesUntilDone;  // frames of 0.1 s
  } cases[] = {{1, 5}, {2, 3}, {0, -1}};
  for (const Case& c : cases) {
    World w;
    Runner& r = w.CreateObject("r").AddComponent<Runner>();
    w.clock().timeScale = c.scale;
    r.StartRoutine(r.Wait(0.5));
    int frames = 0;
    // The limit of 20 frames stops the loop for the row that never finishes.
    while (r.log.empty() && frames < 20) {
      w.Step(0.1);
      ++frames;
    }
    if (c.framesUntilDone < 0)
      EXPECT_TRUE(r.log.empty()) << "time scale 0 freezes game-time waits";
    else
      EXPECT_EQ(frames, c.framesUntilDone) << "scale " << c.scale;
  }
}

TEST_F(RoutineTest, RealSecondsIgnoreTheTimeScale) {
  world.clock().timeScale = 0;
  bool done = false;
  struct Local {
    static Routine Run(bool& flag) {
      co_await RealSeconds(0.25);
      flag = true;
    }
  };
  runner.StartRoutine(Local::Run(done));
  // Real time adds up the unscaled step lengths: 0.2 s after two steps is too little, 0.3 s after
  // three passes 0.25 s.
  for (int i = 0; i < 3; ++i) world.Step(0.1);
  EXPECT_TRUE(done);
}

TEST_F(RoutineTest, PredicateAndChildWaits) {
  int gate = 0;
  bool passed = false;
  struct Local {
    static Routine Gate(int& g, bool& p) {
      // The predicate is evaluated again on later steps and reads the test's own gate through the
      // reference, so changing gate outside releases the routine.
      co_await Until([&] { return g > 0; });
      p = true;
    }
  };
  runner.StartRoutine(Local::Gate(gate, passed));
  runner.StartRoutine(runner.Outer());
  world.Step(0.01);
  EXPECT_FALSE(passed);
  gate = 1;
  for (int i = 0; i < 3; ++i) world.Step(0.01);
  EXPECT_TRUE(passed);
  EXPECT_EQ(runner.log.front(), "outer start");
  EXPECT_EQ(runner.log.back(), "outer end");
}

TEST_F(RoutineTest, StoppedByHandleDestroyAndDeactivation) {
  RoutineHandle h = runner.StartRoutine(runner.Forever());
  runner.StartRoutine(runner.Forever());
  EXPECT_EQ(world.RoutineCount(), 2u);
  runner.StopRoutine(h);
  EXPECT_EQ(world.RoutineCount(), 1u);
  EXPECT_FALSE(world.IsRunning(h));
  runner.Object().SetActive(false);
  EXPECT_EQ(world.RoutineCount(), 0u) << "deactivation ends routines";
  runner.Object().SetActive(true);
  // Reactivation does not bring back the ended routines, so a new one is needed for the next
  // check.
  runner.StartRoutine(runner.Forever());
  runner.SetEnabled(false);
  EXPECT_EQ(world.RoutineCount(), 1u) << "disabling alone keeps routines";
  Destroy(&runner.Object());
  world.Step(0.01);
  EXPECT_EQ(world.RoutineCount(), 0u);
}

// The coroutine frame is destroyed when a routine ends early, so locals (awaiters) run their destructors.
TEST_F(RoutineTest, EndingEarlyDestroysTheFrame) {
  struct Guard {
    bool* flag;
    ~Guard() { *flag = true; }
  };
  bool released = false;
  struct Local {
    static Routine Hold(bool& flag) {
      // Lives in the coroutine frame. The loop never exits, so its destructor can run just when
      // the frame itself is destroyed.
      Guard g{&flag};
      for (;;) co_await NextFrame();
    }
  };
  runner.StartRoutine(Local::Hold(released));
  world.Step(0.01);
  EXPECT_FALSE(released);
  Destroy(&runner.Object());
  world.FlushDestroyed();
  EXPECT_TRUE(released);
}

TEST_F(RoutineTest, DelayedCallsByNameAndCancel) {
  runner.Invoke("Ping", 0.25);
  // The steps reach 0.1, 0.2 and 0.3 s. The call with no delay fires in the first, and the one
  // with 0.25 s in the third, so pings goes 1, 1, 2.
  runner.Invoke("Ping", 0);
  EXPECT_TRUE(runner.IsInvoking("Ping"));
  EXPECT_EQ(runner.pings, 0) << "never in the frame that scheduled it";
  world.Step(0.1);
  EXPECT_EQ(runner.pings, 1);
  world.Step(0.1);
  EXPECT_EQ(runner.pings, 1);
  world.Step(0.1);
  EXPECT_EQ(runner.pings, 2);
  runner.Invoke("Ping", 0.1);
  runner.CancelInvoke("Ping");
  world.Step(0.2);
  EXPECT_EQ(runner.pings, 2);
  // A delayed call to a destroyed behaviour is dropped.
  runner.Invoke("Ping", 0.1);
  Destroy(&runner.Object());
  world.Step(0.2);
  // The runner reference is dead after the flush in this step, so the check asks the world instead
  // of reading pings.
  EXPECT_FALSE(world.Find("runner"));
}

TEST_F(RoutineTest, SendMessageReachesEveryBehaviourWithTheOperation) {
  Runner& second = runner.Object().AddComponent<Runner>();
  // The return value counts the behaviours that took the message: two Runners sit on the same
  // object, and an operation name nobody has gives 0.
  EXPECT_EQ(runner.Object().SendMessage("Take", Value(7)), 2);
  EXPECT_EQ(runner.lastArg, 7);
  EXPECT_EQ(second.lastArg, 7);
  EXPECT_EQ(runner.Object().SendMessage("Nothing"), 0);
}

}  // namespace
