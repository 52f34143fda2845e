// The legacy clip component: a fade overlay's alpha curve, bone tracks, events, playing by name and bad input.
#include "platform/ui/widgets.h"
#include "tests/platform/anim/anim_fixture.h"

namespace anim_test {
namespace {

// A fade to black and back: the overlay's alpha 0 -> 1 -> 0 over two seconds, a lid that closes, a mark at the
// darkest moment.
std::shared_ptr<AnimationClip> SleepClip() {
  // Keys blend in a straight line. At 0.5 s the alpha has climbed to 0.5, while the lid, going
  // from 1 to 0 over the full two seconds, has only come down to 0.75.
  return ClipBuilder("sleep_anim", 2, ClipWrap::Hold)
      .Curve("", "RawImage", "color", 3, {{0, 0}, {1, 1}, {2, 0}})
      .Move("Lid", 0, {0, 1, 0})
      .Move("Lid", 2, {0, 0, 0})
      .Event(1, "Mark", Value("dark"))
      .Build();
}

TEST_F(AnimWorld, TheLegacyComponentPlaysAFieldCurveByName) {
  SceneObject& overlay = world.CreateObject("FadeScreen");
  // Red and green start at values that appear in no key, so a curve that wrote the whole colour
  // would show up in the final comparison.
  RawImage& image = overlay.AddComponent<RawImage>([](RawImage& r) { r.color = {0.1f, 0.05f, 0, 0}; });
  SceneObject& lid = world.CreateObject("Lid", &overlay);
  Recorder& marks = overlay.AddComponent<Recorder>();
  Animation& animation = overlay.AddComponent<Animation>([](Animation& a) {
    a.clips.push_back(SleepClip());
    a.playAutomatically = true;  // without a default clip there is nothing to start
  });
  world.Step(0.25);
  EXPECT_FALSE(animation.IsPlaying());
  EXPECT_EQ(image.color.a, 0);

  ASSERT_TRUE(animation.Play("sleep_anim"));
  EXPECT_TRUE(animation.IsPlaying("sleep_anim"));
  struct Case {
    double dt;
    float alpha;
    float lidY;
  };
  // The steps add up to 0.5, 1.0, 1.75 and 2.25 s. At 1.75 the alpha is 1 - 0.75 = 0.25 and the
  // lid 1 - 1.75 / 2 = 0.125. The last step overshoots the two-second end and must still land on
  // the final keys.
  for (const Case c : {Case{0.5, 0.5f, 0.75f}, Case{0.5, 1, 0.5f}, Case{0.75, 0.25f, 0.125f}, Case{0.5, 0, 0}}) {
    world.Step(c.dt);
    EXPECT_NEAR(image.color.a, c.alpha, 1e-5f) << "at " << animation.Time();
    EXPECT_NEAR(lid.transform().localPosition.y, c.lidY, 1e-5f);
  }
  EXPECT_EQ(image.color, glm::vec4(0.1f, 0.05f, 0, 0)) << "only the alpha channel was written";
  EXPECT_FALSE(animation.IsPlaying()) << "a clip that holds ends at its end";
  // The second step lands exactly on the event's time and the third starts from it, so a single
  // entry shows that a boundary shared by two steps fires the event once.
  EXPECT_EQ(marks.calls, std::vector<std::string>{"dark"});
  world.Step(0.5);
  EXPECT_EQ(marks.calls.size(), 1u);
}

TEST_F(AnimWorld, TheLegacyComponentStartsItsDefaultClipAndLoopsIt) {
  SceneObject& spinner = world.CreateObject("Spinner");
  SceneObject& blade = world.CreateObject("Blade", &spinner);
  Animation& animation = spinner.AddComponent<Animation>([](Animation& a) {
    // No wrap mode is given and the clip still repeats. Being the default clip, it is already
    // playing before the first step.
    a.clip = ClipBuilder("bob", 1).Move("Blade", 0, {0, 0, 0}).Move("Blade", 0.5f, {0, 2, 0}).Build();
  });
  EXPECT_TRUE(animation.IsPlaying("bob"));
  world.Step(0.25);
  EXPECT_NEAR(blade.transform().localPosition.y, 1, 1e-5f);
  world.Step(1.0);  // 1.25: a loop later
  EXPECT_NEAR(blade.transform().localPosition.y, 1, 1e-5f);
  EXPECT_TRUE(animation.IsPlaying());
  animation.Stop();
  world.Step(0.25);
  // Had time run on to 1.5 the blade would have left height 1, and a reset to its rest position
  // would give 0.
  EXPECT_NEAR(blade.transform().localPosition.y, 1, 1e-5f) << "stopped: the pose stays";
  EXPECT_FALSE(animation.IsPlaying());
}

TEST_F(AnimWorld, TheLegacyComponentReportsBadClipsAndCurvesOnce) {
  LogCatcher log;
  SceneObject& overlay = world.CreateObject("Overlay");
  Animation& animation = overlay.AddComponent<Animation>([](Animation& a) {
    a.playAutomatically = false;
    a.clips.push_back(ClipBuilder("fade_missing", 1, ClipWrap::Loop)
                          .Curve("", "RawImage", "colour", 3, {{0, 0}, {1, 1}})
                          .Curve("Nobody", "RawImage", "color", 3, {{0, 0}, {1, 1}})
                          .Build());
  });
  // The image has to exist before playback, because the first curve is meant to fail on its field
  // name and not on an absent component.
  overlay.AddComponent<RawImage>();
  EXPECT_FALSE(animation.Play("no_such_clip"));
  EXPECT_FALSE(animation.Play("no_such_clip"));
  ASSERT_TRUE(animation.Play("fade_missing"));
  // Play accepts the clip although neither curve can bind, and the repeated steps must not log the
  // same failures again.
  Run(5, 0.1);
  EXPECT_EQ(log.Count("animation on Overlay has no clip no_such_clip"), 1);
  EXPECT_EQ(log.Count("the curve on RawImage.colour has no field: RawImage has no field colour"), 1);
  EXPECT_EQ(log.Count("the curve on RawImage.color finds no object Nobody"), 1);
  // Three lines in total: the clip asked for twice is reported once, and nothing else is logged.
  EXPECT_EQ(log.lines.size(), 3u);
}

}  // namespace
}  // namespace anim_test
