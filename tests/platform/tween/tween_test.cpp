// Tweens and sequences on a world stepped by hand: timing, start values, time scale, kills, destroyed targets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"

using namespace veloria;

namespace {

// The tests advance a World by hand in steps of 0.1 s, so an expected value follows from the
// number of frames. TweenTest holds the world and a TweenSystem attached to it; Move ties a tween
// to a Dial's value, and Frames moves time on. Options such as easing, delay and callbacks are
// chained before the first frame runs. Tests that check values midway use a linear curve, which
// turns elapsed time directly into distance. The curve, capacity and handle tests do without the
// fixture's world.
constexpr double kStep = 0.1;

// A component whose value the tests move.
class Dial : public Component {
 public:
  float value = 0;
  // Counts setter calls, so a test can tell a tween that stopped from one that keeps writing the
  // same value.
  int writes = 0;
};

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    world.clock().fixedDeltaTime = 1;  // keep physics steps out of the way
  }
  // The world owns the component. The reference holds until the object is destroyed.
  Dial& MakeDial(float value = 0) {
    Dial& d = world.CreateObject("Dial").AddComponent<Dial>();
    d.value = value;
    return d;
  }
  // The callbacks keep a plain pointer to the dial. Naming the dial as the target is what makes
  // the tween end with it, before that pointer goes stale.
  Tween Move(Dial& d, float to, double seconds) {
    Dial* p = &d;
    return tweens.To(
        Ref<Entity>(d), [p] { return p->value; },
        [p](float v) {
          p->value = v;
          ++p->writes;
        },
        to, seconds);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Step(kStep);
  }

  // Declared before the tween system, so it is constructed first and destroyed last; the system is
  // built on a reference to it.
  World world;
  TweenSystem tweens{world};
};

TEST(EaseTest, CurvesRunFromZeroToOne) {
  for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                 Ease::InOutCubic, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::OutBack}) {
    EXPECT_NEAR(ApplyEase(e, 0), 0, 1e-6) << int(e);
    EXPECT_NEAR(ApplyEase(e, 1), 1, 1e-6) << int(e);
  }
  EXPECT_FLOAT_EQ(ApplyEase(Ease::Linear, 0.25f), 0.25f);
  // At the halfway point InQuad gives 0.5 * 0.5 = 0.25, and OutQuad mirrors it with 1 - 0.25 =
  // 0.75.
  EXPECT_FLOAT_EQ(ApplyEase(Ease::InQuad, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(ApplyEase(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_GT(ApplyEase(Ease::OutBack, 0.8f), 1.f) << "overshoots before settling";
}

TEST_F(TweenTest, MovesFromTheValueAtItsStartAndCompletesOnce) {
  Dial& d = MakeDial(0);
  int completed = 0;
  Tween t = Move(d, 10, 1.0).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  d.value = 5;  // changed before the tween starts: the tween starts from here
  // Half of the second has passed, so the value is 5 + (10 - 5) * 0.5 = 7.5. A start read at
  // creation would give 5.
  Frames(5);
  EXPECT_NEAR(d.value, 7.5f, 1e-4);
  EXPECT_TRUE(t.IsActive());
  EXPECT_TRUE(tweens.IsTweening(Ref<Entity>(d)));
  Frames(5);
  EXPECT_FLOAT_EQ(d.value, 10);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(t.IsActive());
  const int writes = d.writes;
  Frames(3);
  EXPECT_EQ(d.writes, writes) << "an ended tween writes nothing more";
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, GameTimeStopsAtTimeScaleZeroUnscaledDoesNot) {
  Dial& scaled = MakeDial(0);
  Dial& unscaled = MakeDial(0);
  Move(scaled, 1, 1.0).SetEase(Ease::Linear);
  Move(unscaled, 1, 1.0).SetEase(Ease::Linear).SetUnscaled();
  // Five frames of 0.1 s add no game time at scale 0, but bring the unscaled tween to 0.5.
  world.clock().timeScale = 0;
  Frames(5);
  EXPECT_FLOAT_EQ(scaled.value, 0);
  EXPECT_NEAR(unscaled.value, 0.5f, 1e-4);
  // One frame now counts as 0.1 * 2 = 0.2 s of game time.
  world.clock().timeScale = 2;
  Frames(1);
  EXPECT_NEAR(scaled.value, 0.2f, 1e-4);
}

TEST_F(TweenTest, DelayWaitsBeforeReadingTheStart) {
  Dial& d = MakeDial(0);
  Move(d, 1, 0.5).SetEase(Ease::Linear).SetDelay(0.3);
  // Only 0.2 s of the 0.3 s delay are over, so the setter must not have run yet.
  Frames(2);
  EXPECT_EQ(d.writes, 0);
  d.value = 0.5f;
  Frames(2);  // 0.1 s into the tween
  // A fifth of the 0.5 s has passed: 0.5 + (1 - 0.5) * 0.2 = 0.6. A start read before the delay
  // would give 0.2.
  EXPECT_NEAR(d.value, 0.6f, 1e-4);
}

TEST_F(TweenTest, SequenceWaitsThenTweensThenCallsBack) {
  Dial& d = MakeDial(0);
  std::vector<std::string> events;
  // The steps last 0.25 + 0.5 + 0.2 = 0.95 s together, so the sequence finishes within the tenth
  // frame.
  Sequence s = tweens.NewSequence(Ref<Entity>(d))
                   .AppendInterval(0.25)
                   .Append(Move(d, 1, 0.5).SetEase(Ease::Linear).OnComplete([&] { events.push_back("tween"); }))
                   .AppendCallback([&] { events.push_back("callback"); })
                   .Append(Move(d, 0, 0.2).SetEase(Ease::Linear))
                   .OnComplete([&] { events.push_back("done"); });
  EXPECT_EQ(tweens.ActiveCount(), 1u) << "appended tweens run inside the sequence";
  Frames(2);
  EXPECT_EQ(d.writes, 0) << "still waiting";
  d.value = 0.5f;  // the tween's start is read when its step begins
  Frames(1);       // 0.05 s into the tween: the left-over time of the wait is not lost
  // 0.05 s of 0.5 s is a tenth of the way from 0.5 to 1.
  EXPECT_NEAR(d.value, 0.55f, 1e-4);
  Frames(5);  // 0.55 s in: the tween ended 0.05 s ago, the second one took over
  EXPECT_EQ(events, (std::vector<std::string>{"tween", "callback"}));
  // The second tween has had 0.05 s of its 0.2 s, a quarter of the way from 1 down to 0.
  EXPECT_NEAR(d.value, 0.75f, 1e-4);
  Frames(2);
  EXPECT_EQ(events, (std::vector<std::string>{"tween", "callback", "done"}));
  EXPECT_FLOAT_EQ(d.value, 0);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, KillStopsOrCompletes) {
  Dial& a = MakeDial(0);
  Dial& b = MakeDial(0);
  Dial& c = MakeDial(0);
  int completions = 0;
  Move(a, 1, 1.0).OnComplete([&] { ++completions; });
  Move(b, 1, 1.0).OnComplete([&] { ++completions; });
  // The sequence has no target of its own, so Kill can find it only through the tween on `c`
  // inside it.
  Sequence s = tweens.NewSequence().AppendInterval(1).Append(Move(c, 3, 1.0)).AppendCallback([&] { ++completions; });
  Frames(2);
  const float aBefore = a.value;
  EXPECT_EQ(tweens.Kill(Ref<Entity>(a)), 1);
  EXPECT_EQ(tweens.Kill(Ref<Entity>(b), true), 1);
  // Completing the sequence runs its remaining steps at once: the wait is skipped, `c` lands on 3
  // and the callback fires.
  EXPECT_EQ(tweens.Kill(Ref<Entity>(c), true), 1) << "a sequence holding a tween on the target goes too";
  EXPECT_FLOAT_EQ(a.value, aBefore);
  EXPECT_FLOAT_EQ(b.value, 1);
  EXPECT_FLOAT_EQ(c.value, 3);
  // One completion comes from `b` and one from the sequence's callback. Killing `a` without
  // completing adds none.
  EXPECT_EQ(completions, 2);
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(tweens.Kill(Ref<Entity>(a)), 0);
  Frames(3);
  EXPECT_FLOAT_EQ(a.value, aBefore);
  EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, ADestroyedTargetEndsItsTweensSilently) {
  Dial& d = MakeDial(0);
  Dial* raw = &d;
  int writes = 0;
  bool completed = false;
  tweens.To(Ref<Entity>(d), [raw] { return raw->value; },
            [raw, &writes](float v) {
              raw->value = v;  // after the flush this would touch freed memory
              ++writes;
            },
            1, 1.0)
      .OnComplete([&] { completed = true; });
  // This sequence holds no tween, so only its own target can end it early.
  Sequence s = tweens.NewSequence(Ref<Entity>(d)).AppendInterval(0.5).OnComplete([&] { completed = true; });
  Frames(2);
  EXPECT_EQ(writes, 2);
  Destroy(&d.Object());  // queued: from now on the tweens must leave it alone
  // Two more seconds go well past both planned ends, at 1 s and 0.5 s, so a completion that still
  // fired would show.
  Frames(20);
  EXPECT_EQ(writes, 2);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, CapacityAndRecyclingLeaveBehaviourAlone) {
  // Plays three tweens one after another in a world of its own and returns the value after each of
  // the 12 frames.
  auto run = [](int tweeners, int sequences, bool recycle) {
    World w;
    w.clock().fixedDeltaTime = 1;
    TweenSystem t(w);
    t.SetCapacity(tweeners, sequences);
    t.SetRecycle(recycle);
    std::vector<float> seen;
    float v = 0;
    for (int round = 0; round < 3; ++round) {
      t.To({}, [&] { return v; }, [&](float x) { v = x; }, float(round + 1), 0.3).SetEase(Ease::InOutCubic);
      // Four frames cover 0.4 s and the tween lasts 0.3 s, so each round starts after the previous
      // tween has ended and there is a finished one to recycle.
      for (int i = 0; i < 4; ++i) {
        w.Step(kStep);
        seen.push_back(v);
      }
    }
    return seen;
  };
  const std::vector<float> reference = run(0, 0, false);
  // Compared exactly, without tolerance: capacity and recycling must not change the arithmetic at
  // all.
  EXPECT_EQ(run(500, 50, true), reference);
  EXPECT_EQ(run(1, 1, true), reference);
  EXPECT_FLOAT_EQ(reference.back(), 3);
}

TEST_F(TweenTest, CallbacksMayStartTweensAndThrowingSettersEnd) {
  Dial& d = MakeDial(0);
  int laps = 0;
  std::function<void()> lap = [&] {
    // Starts the next tween from inside the completion callback of the last one. The targets are
    // 1, then 1 and 0, and the third completion starts nothing.
    if (++laps < 3) Move(d, float(laps % 2), 0.2).OnComplete(lap);
  };
  Move(d, 1, 0.2).OnComplete(lap);
  // The three laps take 0.6 s, so 1.2 s leaves room to notice a fourth.
  Frames(12);
  EXPECT_EQ(laps, 3);

  bool completed = false;
  // The exception must not come out of the world's step. It ends the tween, which does not count
  // as completed.
  tweens.To({}, [] { return 0.f; }, [](float) { throw std::runtime_error("no"); }, 1, 1).OnComplete([&] { completed = true; });
  Frames(12);
  EXPECT_FALSE(completed);
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST(TweenHandleTest, HandlesOutliveTheirSystem) {
  Log::SetEchoToStderr(false);
  World world;
  Tween t;
  Sequence s;
  {
    TweenSystem tweens(world);
    EXPECT_EQ(TweenSystem::Of(world), &tweens);
    float v = 0;
    // The callbacks refer to `v`, which is gone after this block, so the handles used below must
    // not lead to either of them being called.
    t = tweens.To({}, [&] { return v; }, [&](float x) { v = x; }, 1, 1);
    s = tweens.NewSequence();
  }
  EXPECT_EQ(TweenSystem::Of(world), nullptr);
  EXPECT_FALSE(t.IsActive());
  // Calls on a handle whose system is gone do nothing but still return something to chain on, even
  // when asked to complete.
  t.SetEase(Ease::Linear).Kill(true);
  s.AppendInterval(1).Append(t).Kill();
  // The world must step normally once the system attached to it has been destroyed.
  world.Step(kStep);
}

}  // namespace
