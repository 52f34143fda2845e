// Emitters on scene objects, played by the headless audio system as game time passes.
#include <gtest/gtest.h>

#include "platform/audio/audio_system.h"
#include "platform/core/log.h"

using namespace veloria;

namespace {

ClipPtr Tone(double seconds) {
  PcmBuffer pcm;
  pcm.sampleRate = 8000;
  // The samples are constant because these tests look at length and never at sound. One second
  // gives 8000 samples.
  pcm.samples.assign(size_t(seconds * pcm.sampleRate), 0.25f);
  return AudioClip::Make("tone", std::move(pcm));
}

class AudioSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    world.Services().audio = &audio;
    world.AddSystem(&audio);
  }
  void StepSeconds(double s) {
    // The small margin absorbs rounding in the running sum, so 0.9 s takes 18 steps and not an
    // extra one.
    for (double t = 0; t < s - 1e-9; t += 0.05) world.Step(0.05);
  }
  // Declared before the world, so it is destroyed after it and outlives the emitters that use it.
  AudioSystem audio{true};
  World world;
};

TEST_F(AudioSystemTest, AClipEndsAfterItsLengthOverItsPitch) {
  struct Case {
    float pitch;
    // The two times bracket the expected end: one second at pitch 2 lasts 0.5 s, between 0.4 and
    // 0.6.
    double playing, stopped;
  } cases[] = {{1, 0.9, 1.1}, {2, 0.4, 0.6}, {0.5, 1.9, 2.1}};
  for (const Case& c : cases) {
    AudioEmitter& e = world.CreateObject("e").AddComponent<AudioEmitter>([&](AudioEmitter& x) {
      x.clip = Tone(1.0);
      x.pitch = c.pitch;
    });
    e.Play();
    StepSeconds(c.playing);
    EXPECT_TRUE(e.IsPlaying()) << "pitch " << c.pitch;
    StepSeconds(c.stopped - c.playing);
    EXPECT_FALSE(e.IsPlaying()) << "pitch " << c.pitch;
  }
}

TEST_F(AudioSystemTest, DeactivationAndDestroyStopTheVoice) {
  AudioEmitter& e = world.CreateObject("e").AddComponent<AudioEmitter>([&](AudioEmitter& x) {
    x.clip = Tone(5);
    x.loop = true;
  });
  e.Play();
  e.PlayOneShot(Tone(5));
  world.Step(0.05);
  EXPECT_EQ(audio.GetMixer().VoiceCount(), 2u);
  // Deactivation must drop the looping voice and the one-shot at once, without a step. Destroy
  // below is given a step before the count is read.
  e.Object().SetActive(false);
  EXPECT_EQ(audio.GetMixer().VoiceCount(), 0u);
  e.Object().SetActive(true);
  e.Play();
  Destroy(&e.Object());
  world.Step(0.05);
  EXPECT_EQ(audio.GetMixer().VoiceCount(), 0u);
}

TEST_F(AudioSystemTest, ResourceStoreFindsClipsByName) {
  audio.Resources().AddClip(Tone(0.1));
  EXPECT_NE(audio.Resources().LoadClip("tone"), nullptr);
  EXPECT_EQ(audio.Resources().LoadClip("missing"), nullptr);
}

}  // namespace
