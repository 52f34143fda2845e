// The mixer: when clips finish in both ways of advancing, what Render writes, looping, positional gains; and
// streams: gapless across blocks, silent while dry, ended once finished and played out, blocks dropped once heard.
#include "platform/audio/mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace veloria {
namespace {

// Checks the mixer with synthetic sound whose output can be worked out by hand: a ramp's sample
// value tells which frame was read, and a constant shows the gains alone. Voices move on either
// through AdvanceSeconds, which writes nothing, or through Render, which fills interleaved stereo,
// and the same finish cases run through both. Clips carry all their samples from the start, while
// streams are fed by Push and end only after Finish and once the queue has played out. Two tests
// call Render on a second thread while the main thread changes voices or pushes blocks.
ClipPtr Ramp(int rate, size_t frames, int channels = 1) {
  PcmBuffer pcm;
  pcm.sampleRate = rate;
  pcm.channels = channels;
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) pcm.samples.push_back((c == 0 ? 1.0f : -1.0f) * float(f) / float(frames));
  return AudioClip::Make("ramp", std::move(pcm));
}

// Every frame has the same value, so differences in the output come from volume, position or
// clamping. Zero frames make an empty clip, which Play must refuse.
ClipPtr Constant(float value, int rate, size_t frames) {
  PcmBuffer pcm;
  pcm.sampleRate = rate;
  pcm.samples.assign(frames, value);
  return AudioClip::Make("constant", std::move(pcm));
}

struct FinishCase {
  double clipSeconds;
  int clipRate;
  float pitch;
};

// Length over pitch gives 0.5, 0.25, 0.5 and 0.25 seconds, with clip rates equal to and below the
// mixer's 48000. In the third case 0.25 s at 22050 Hz is 5512.5 frames, cut to 5512.
const FinishCase kFinishCases[] = {{0.5, 48000, 1.0f}, {0.5, 24000, 2.0f}, {0.25, 22050, 0.5f}, {1.0, 44100, 4.0f}};

TEST(MixerFinish, HeadlessClipEndsAfterLengthOverPitch) {
  for (const FinishCase& c : kFinishCases) {
    Mixer mixer(48000);
    ClipPtr clip = Ramp(c.clipRate, size_t(c.clipSeconds * c.clipRate));
    const VoiceId voice = mixer.Play(clip, {.pitch = c.pitch});
    // Rounding keeps a result such as 29.999 from losing a step. A 0.5 s clip at pitch 2 lasts 15
    // steps, so it must still play after 14 and be over after the 15th.
    const int steps = int(std::lround(c.clipSeconds / c.pitch * 60));  // frames of 1/60 s the clip lasts
    for (int i = 0; i < steps - 1; ++i) mixer.AdvanceSeconds(1.0 / 60);
    EXPECT_TRUE(mixer.IsPlaying(voice)) << "pitch " << c.pitch << " ended before step " << steps;
    mixer.AdvanceSeconds(1.0 / 60);
    EXPECT_FALSE(mixer.IsPlaying(voice)) << "pitch " << c.pitch << " still playing after step " << steps;
  }
}

TEST(MixerFinish, RenderedClipEndsAfterLengthOverPitch) {
  for (const FinishCase& c : kFinishCases) {
    Mixer mixer(48000);
    const VoiceId voice = mixer.Play(Ramp(c.clipRate, size_t(c.clipSeconds * c.clipRate)), {.pitch = c.pitch});
    const int block = 64;
    std::vector<float> out(2 * block);
    int rendered = 0;
    // The limit of ten seconds of output ends the loop if a voice never finishes.
    while (mixer.IsPlaying(voice) && rendered < 48000 * 10) {
      mixer.Render(out.data(), block);
      rendered += block;
    }
    const double expected = c.clipSeconds / c.pitch * 48000;
    EXPECT_GE(rendered, expected) << "pitch " << c.pitch;
    // The end is only noticed between blocks, so the count may overshoot by less than one block:
    // 12000 expected frames finish in the 188th block, at 12032.
    EXPECT_LT(rendered, expected + block) << "pitch " << c.pitch;
  }
}

TEST(MixerRender, WritesClipSamplesScaledByVolumeAndStepsByPitch) {
  Mixer mixer(16000);
  ClipPtr clip = Ramp(16000, 1000, 2);
  mixer.Play(clip, {.volume = 0.5f});
  mixer.Play(clip, {.volume = 1.0f, .pitch = 2.0f});
  std::vector<float> out(2 * 400);
  mixer.Render(out.data(), 400);
  for (int f = 0; f < 400; ++f) {
    const float flat = 0.5f * float(f) / 1000, fast = float(2 * f) / 1000;
    // Frame 100 gives 0.5 * 0.1 from the plain voice and 0.2 from the one at double pitch, 0.25 in
    // all. The ramp's second channel is negated, so swapped or merged channels would show.
    ASSERT_NEAR(out[2 * f], flat + fast, 1e-5) << f;
    ASSERT_NEAR(out[2 * f + 1], -(flat + fast), 1e-5) << f;
  }
  // The pitched voice ends at clip frame 1000, i.e. output frame 500; the other plays on.
  mixer.Render(out.data(), 200);
  EXPECT_EQ(mixer.VoiceCount(), 1u);
  // Frame 150 of this block is output frame 550. The pitched voice is over by then, leaving 0.5 *
  // 0.55 = 0.275 from the other.
  EXPECT_NEAR(out[2 * 150], 0.5f * 550 / 1000, 1e-5);
}

TEST(MixerRender, SetTimeMovesPlaybackAndRenderKeepsTheNewPosition) {
  Mixer mixer(16000);
  const VoiceId voice = mixer.Play(Ramp(16000, 1000));
  std::vector<float> out(2 * 10);
  mixer.Render(out.data(), 10);
  // 600 / 16000 s is clip frame 600, where the ramp stands at 0.6. The ten frames rendered next
  // leave the time at frame 610.
  mixer.SetTime(voice, 600.0 / 16000);
  mixer.Render(out.data(), 10);
  EXPECT_NEAR(out[0], 0.6f, 1e-5);
  EXPECT_NEAR(mixer.Time(voice), 610.0 / 16000, 1e-9);
}

TEST(MixerRender, SumsAreClampedAndEmptyMixerIsSilent) {
  Mixer mixer(8000);
  // The buffer starts at 7 so that the test fails if Render adds to old contents, or leaves them
  // alone when there are no voices.
  std::vector<float> out(2 * 10, 7.0f);
  mixer.Render(out.data(), 10);
  for (float s : out) EXPECT_EQ(s, 0.0f);
  // Four voices of 0.6 add up to 2.4, which must come out as 1.
  for (int i = 0; i < 4; ++i) mixer.Play(Constant(0.6f, 8000, 100));
  mixer.Render(out.data(), 10);
  for (float s : out) EXPECT_EQ(s, 1.0f);
}

TEST(MixerVoices, LoopPauseStopAndIds) {
  Mixer mixer(8000);
  // A null clip and a clip without frames both give 0, the id that stands for no voice.
  EXPECT_EQ(mixer.Play(nullptr), 0u);
  EXPECT_EQ(mixer.Play(Constant(0.1f, 8000, 0)), 0u);
  const VoiceId looped = mixer.Play(Constant(0.1f, 8000, 800), {.loop = true});
  const VoiceId once = mixer.Play(Constant(0.1f, 8000, 800));
  EXPECT_NE(looped, once);
  mixer.SetPaused(once, true);
  // The clip lasts 0.1 s, so 0.35 s takes the looping voice round three times and 0.05 s into the
  // fourth. The paused voice stays at 0 and still counts as playing.
  mixer.AdvanceSeconds(0.35);
  EXPECT_TRUE(mixer.IsPlaying(looped));
  EXPECT_NEAR(mixer.Time(looped), 0.05, 1e-9);
  EXPECT_TRUE(mixer.IsPlaying(once));
  EXPECT_EQ(mixer.Time(once), 0.0);
  mixer.SetPaused(once, false);
  mixer.AdvanceSeconds(0.1);
  EXPECT_FALSE(mixer.IsPlaying(once));
  // The looping voice is again 0.05 s into its clip. With looping off, the next 0.1 s carries it
  // past the end and it finishes.
  mixer.SetLoop(looped, false);
  mixer.AdvanceSeconds(0.1);
  EXPECT_FALSE(mixer.IsPlaying(looped));
  const VoiceId next = mixer.Play(Constant(0.1f, 8000, 800));
  // The new id is larger than that of a voice already finished, so the old id does not come to
  // name the new voice.
  EXPECT_GT(next, once);
  mixer.Stop(next);
  EXPECT_FALSE(mixer.IsPlaying(next));
  EXPECT_EQ(mixer.VoiceCount(), 0u);
}

// With the default minimum distance, the expected attenuation is one over the distance, held at
// the maximum distance. Panning takes away from the far ear and leaves the near one whole, so a
// centred source gives both ears the full gain. For the diagonal source at distance 1.414 the
// attenuation is 0.7071: the right ear gets all of it, the left 0.7071 * (1 - 0.7071) = 0.2071.
// Blend mixes this with a flat gain of 1.
TEST(MixerSpatial, GainsFollowBlendDistanceAndListenerOrientation) {
  struct Case {
    const char* name;
    float blend;
    glm::vec3 source;
    glm::vec3 forward;
    float maxDistance;
    float left, right;
  } cases[] = {
      {"flat ignores position", 0.0f, {5, 0, 0}, {0, 0, 1}, 500, 1.0f, 1.0f},
      {"right of listener", 1.0f, {1, 0, 0}, {0, 0, 1}, 500, 0.0f, 1.0f},
      {"left of listener", 1.0f, {-1, 0, 0}, {0, 0, 1}, 500, 1.0f, 0.0f},
      {"ahead, four times min distance", 1.0f, {0, 0, 4}, {0, 0, 1}, 500, 0.25f, 0.25f},
      {"half blend on the right", 0.5f, {1, 0, 0}, {0, 0, 1}, 500, 0.5f, 1.0f},
      {"no quieter beyond max distance", 1.0f, {0, 0, 1000}, {0, 0, 1}, 10, 0.1f, 0.1f},
      {"listener turned to +X hears +Z on its left", 1.0f, {0, 0, 1}, {1, 0, 0}, 500, 1.0f, 0.0f},
      {"diagonal right: attenuated and partly panned", 1.0f, {1, 0, 1}, {0, 0, 1}, 500, 0.20710678f, 0.70710678f},
  };
  for (const Case& c : cases) {
    Mixer mixer(8000);
    mixer.SetListener({0, 0, 0}, c.forward, {0, 1, 0});
    const VoiceId voice = mixer.Play(Constant(0.5f, 8000, 800), {.spatialBlend = c.blend, .position = c.source, .maxDistance = c.maxDistance});
    // Starting at -1, which no case expects, exposes a gain that was not written.
    float left = -1, right = -1;
    mixer.VoiceGains(voice, &left, &right);
    EXPECT_NEAR(left, c.left, 1e-5) << c.name;
    EXPECT_NEAR(right, c.right, 1e-5) << c.name;
  }
}

TEST(MixerSpatial, RenderAppliesPositionalGainsAndMasterVolume) {
  Mixer mixer(8000);
  mixer.SetListener({10, 0, 0}, {0, 0, 1});
  // The source is two units to the listener's right, so the attenuation is 0.5 and the right ear
  // gets 0.5 * 0.5 = 0.25. Using the world position without the listener's would give a distance
  // of 12.
  const VoiceId voice = mixer.Play(Constant(0.5f, 8000, 800), {.spatialBlend = 1.0f, .position = {12, 0, 0}});
  std::vector<float> out(2 * 4);
  mixer.Render(out.data(), 4);
  EXPECT_NEAR(out[0], 0.0f, 1e-6);
  EXPECT_NEAR(out[1], 0.25f, 1e-6);
  mixer.SetMasterVolume(0.5f);
  // At distance 1 nothing is attenuated, so the constant 0.5 is scaled by the master volume alone,
  // to 0.25 in both ears.
  mixer.SetPosition(voice, {10, 0, -1});  // behind: centred, within min distance
  mixer.Render(out.data(), 4);
  EXPECT_NEAR(out[0], 0.25f, 1e-6);
  EXPECT_NEAR(out[1], 0.25f, 1e-6);
}

TEST(MixerThreads, RenderOnAnotherThreadWhileVoicesComeAndGo) {
  Mixer mixer(48000);
  ClipPtr clip = Ramp(48000, 480);
  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<float> out(2 * 256);
    while (!done) {
      mixer.Render(out.data(), 256);
      ++blocks;
      std::this_thread::yield();
    }
  });
  std::vector<VoiceId> voices;
  for (int i = 0; i < 400; ++i) {
    voices.push_back(mixer.Play(clip, {.loop = i % 10 == 0}));
    // The index reaches back to older voices, many of them stopped or played out by now, so the
    // setters also have to cope with ids that are no longer playing.
    mixer.SetPitch(voices[size_t(i) / 2], 1.5f);
    // Odd steps reach indices 0 to 133. The looping voices from 140 to 390 are therefore not
    // stopped, and 26 of them are left at the end.
    if (i % 2) mixer.Stop(voices[size_t(i) / 3]);
    if (i % 50 == 0) {
      // Waits until the other thread has finished another block, so that rendering and the changes
      // here really overlap instead of running one after the other.
      const int seen = blocks;
      while (blocks == seen) std::this_thread::yield();
    }
  }
  done = true;
  audio.join();
  EXPECT_GT(mixer.VoiceCount(), 0u);  // the looping voices that were not stopped
  mixer.StopAll();
  EXPECT_EQ(mixer.VoiceCount(), 0u);
}

// Samples k/scale for k in [first, first + count).
std::vector<float> Counting(size_t first, size_t count, float scale = 10000.0f) {
  std::vector<float> out(count);
  for (size_t k = 0; k < count; ++k) out[k] = float(first + k) / scale;
  return out;
}

TEST(MixerStream, RenderIsGaplessAcrossBlocksSilentWhileDryAndEndsOncePlayedOut) {
  Mixer mixer(8000);
  auto stream = std::make_shared<AudioStream>(8000);
  const VoiceId voice = mixer.PlayStream(stream, {.volume = 0.5f});
  ASSERT_NE(voice, 0u);
  stream->Push(Counting(0, 30));
  stream->Push(Counting(30, 30));
  std::vector<float> out(2 * 100);
  // Only 60 frames are queued for the 100 asked for. The rest must be zeros, and the voice's time
  // must count the 60 frames heard, not the length of the output.
  mixer.Render(out.data(), 100);
  for (int f = 0; f < 100; ++f) {
    const float expected = f < 60 ? 0.5f * float(f) / 10000.0f : 0.0f;  // the last 40 frames: dry, silent
    ASSERT_NEAR(out[2 * f], expected, 1e-7) << f;
    ASSERT_NEAR(out[2 * f + 1], expected, 1e-7) << f;
  }
  EXPECT_TRUE(mixer.IsPlaying(voice));  // dry is not over
  EXPECT_NEAR(mixer.Time(voice), 60.0 / 8000, 1e-9);
  // The next block takes up where the sound stopped, not where the clock is.
  stream->Push(Counting(60, 20));
  // Finish lets the voice end once the queue is empty; before it, an empty queue only meant
  // silence. Of the 20 new frames the next Render takes ten, and the one after it ends the voice.
  stream->Finish();
  mixer.Render(out.data(), 10);
  EXPECT_NEAR(out[0], 0.5f * 60 / 10000.0f, 1e-7);
  EXPECT_TRUE(mixer.IsPlaying(voice));
  mixer.Render(out.data(), 10);
  EXPECT_FALSE(mixer.IsPlaying(voice));
  EXPECT_TRUE(stream->Drained());
}

TEST(MixerStream, RenderedStreamResamplesAcrossBlockBoundaries) {
  // A stream at half the output rate is read half a frame per output frame, interpolating over block ends.
  Mixer mixer(16000);
  auto stream = std::make_shared<AudioStream>(8000);
  stream->Push(Counting(0, 5, 10.0f));
  stream->Push(Counting(5, 5, 10.0f));
  stream->Finish();
  mixer.PlayStream(stream);
  std::vector<float> out(2 * 24, 0.0f);
  mixer.Render(out.data(), 24);
  // Output frame f reads stream position f / 2. Frame 9 falls at 4.5, between the last sample of
  // the first block (0.4) and the first of the second (0.5), and must give 0.45. Frame 19 would
  // lie past the last sample, so the check stops before it.
  for (int f = 0; f < 19; ++f) ASSERT_NEAR(out[2 * f], float(f) / 20.0f, 1e-6) << f;
  EXPECT_EQ(mixer.VoiceCount(), 0u);
}

TEST(MixerStream, HeadlessStreamEndsAfterItsLengthOverPitchAndDropsHeardBlocks) {
  for (const FinishCase& c : kFinishCases) {
    Mixer mixer(48000);
    auto stream = std::make_shared<AudioStream>(c.clipRate);
    const size_t frames = size_t(c.clipSeconds * c.clipRate);
    const size_t blocks = 5;
    // Tags run from 1 to 5 in the order of the blocks, so the tag being heard tells how far the
    // stream has got.
    for (size_t b = 0; b < blocks; ++b) stream->Push(Counting(b * frames / blocks, frames / blocks), b + 1);
    stream->Finish();
    const VoiceId voice = mixer.PlayStream(stream, {.pitch = c.pitch, .loop = true});  // looping: ignored
    const int steps = int(std::lround(c.clipSeconds / c.pitch * 60));
    uint64_t lastTag = 0;
    for (int i = 0; i < steps - 1; ++i) {
      mixer.AdvanceSeconds(1.0 / 60);
      uint64_t tag = 0;
      ASSERT_TRUE(stream->CurrentTag(&tag)) << i;
      EXPECT_GE(tag, lastTag);
      lastTag = tag;
      // Only the blocks not yet wholly heard are held.
      EXPECT_EQ(stream->QueuedBlocks(), blocks + 1 - tag) << "pitch " << c.pitch;
    }
    EXPECT_EQ(lastTag, blocks);
    EXPECT_TRUE(mixer.IsPlaying(voice)) << "pitch " << c.pitch << " ended before step " << steps;
    mixer.AdvanceSeconds(1.0 / 60);
    EXPECT_FALSE(mixer.IsPlaying(voice)) << "pitch " << c.pitch << " still playing after step " << steps;
    EXPECT_EQ(stream->QueuedFrames(), 0u);
  }
}

TEST(MixerStream, StreamsIgnoreSeekingAndLoopingAndAnEmptyFinishedStreamEndsAtOnce) {
  Mixer mixer(8000);
  EXPECT_EQ(mixer.PlayStream(nullptr), 0u);
  auto stream = std::make_shared<AudioStream>(8000, 2);
  stream->Push({0.1f, 0.2f, 0.3f});  // one and a half frames: the half is dropped
  EXPECT_EQ(stream->QueuedFrames(), 1u);
  const VoiceId voice = mixer.PlayStream(stream);
  // Neither call may have an effect: the time stays 0, and one frame's worth of advance ends the
  // voice in spite of the loop flag.
  mixer.SetTime(voice, 0.5);
  mixer.SetLoop(voice, true);
  EXPECT_EQ(mixer.Time(voice), 0.0);
  stream->Finish();
  stream->Push(Counting(0, 100));  // after Finish: ignored
  EXPECT_EQ(stream->QueuedFrames(), 1u);
  mixer.AdvanceSeconds(1.0 / 8000);
  EXPECT_FALSE(mixer.IsPlaying(voice));

  auto empty = std::make_shared<AudioStream>(8000);
  empty->Finish();
  const VoiceId none = mixer.PlayStream(empty);
  mixer.AdvanceSeconds(0.01);
  EXPECT_FALSE(mixer.IsPlaying(none));
}

TEST(MixerStream, RenderOnAnotherThreadWhileBlocksArrive) {
  Mixer mixer(8000);
  auto stream = std::make_shared<AudioStream>(8000);
  const VoiceId voice = mixer.PlayStream(stream);
  // Written only by the audio thread and read here only after join, so it needs no lock.
  std::vector<float> heard;
  std::atomic<bool> playing{true};
  std::thread audio([&] {
    std::vector<float> out(2 * 64);
    while (playing) {
      mixer.Render(out.data(), 64);
      for (int f = 0; f < 64; ++f)
        if (out[2 * f] != 0.0f) heard.push_back(out[2 * f]);
      // The thread stops only when the voice is over, so Finish has to be called before join or
      // the join would wait for ever.
      playing = mixer.IsPlaying(voice);
      std::this_thread::yield();
    }
  });
  // Samples 1..N in blocks of varied sizes: whatever the timing, each is heard once and in order.
  size_t next = 1;
  // The sizes lie below, at and above the 64 frames of one Render call. The wait before each push
  // keeps the queue short, so blocks arrive while others are being played.
  for (size_t size : {7, 64, 1, 300, 65, 128, 3, 500}) {
    while (stream->QueuedFrames() > 200) std::this_thread::yield();
    stream->Push(Counting(next, size));
    next += size;
  }
  stream->Finish();
  audio.join();
  // Zeros were left out as dry output, which is why the samples count from 1. All 1068 must be
  // there: a lost or repeated sample changes the count, and a swapped one fails the comparison
  // below.
  ASSERT_EQ(heard.size(), next - 1);
  for (size_t k = 0; k < heard.size(); ++k) ASSERT_NEAR(heard[k], float(k + 1) / 10000.0f, 1e-7) << k;
}

}  // namespace
}  // namespace veloria
