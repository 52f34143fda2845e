// Mixing cost: 32 looping voices (mono and stereo clips at other rates, pitched, half of them positional)
// rendered for one second of 48 kHz stereo in 20 ms device blocks; and one speech stream (22050 Hz mono in
// pieces of a few seconds, refilled as they are heard) against the same sound as one clip. "core_percent" is the
// share of one core (in percent) the mix takes in real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "platform/audio/mixer.h"

namespace {

using namespace veloria;

ClipPtr Tone(double hz, int rate, int channels) {
  PcmBuffer pcm;
  pcm.sampleRate = rate;
  pcm.channels = channels;
  for (int f = 0; f < 2 * rate; ++f)
    for (int c = 0; c < channels; ++c)
      pcm.samples.push_back(0.1f * float(std::sin(2 * std::numbers::pi * hz * f / rate + c)));
  return AudioClip::Make("tone", std::move(pcm));
}

void BM_Mix32VoicesOneSecond(benchmark::State& state) {
  Mixer mixer(48000);
  mixer.SetListener({0, 0, 0}, {0, 0, 1});
  const ClipPtr mono = Tone(220, 44100, 1), stereo = Tone(330, 48000, 2), speech = Tone(180, 22050, 1);
  const ClipPtr clips[] = {mono, stereo, speech};
  for (int i = 0; i < 32; ++i) {
    VoiceSettings settings;
    settings.loop = true;
    settings.pitch = 0.75f + 0.05f * float(i % 10);
    settings.spatialBlend = i % 2 ? 1.0f : 0.0f;
    settings.position = {float(i % 7) - 3.0f, 0.0f, float(i % 5)};
    mixer.Play(clips[i % 3], settings);
  }
  const int block = 960;
  std::vector<float> out(2 * block);
  for (auto _ : state) {
    for (int done = 0; done < 48000; done += block) mixer.Render(out.data(), block);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["core_percent"] =
      benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix32VoicesOneSecond)->Unit(benchmark::kMillisecond);

// One voice for one second of 48 kHz stereo: a 22050 Hz stream kept two pieces of 2 s ahead (state.range(0) = 1),
// or the same sound as one clip (0).
void BM_MixSpeechOneSecond(benchmark::State& state) {
  Mixer mixer(48000);
  const ClipPtr tone = Tone(180, 22050, 1);  // 2 s
  const bool streamed = state.range(0) == 1;
  auto stream = std::make_shared<AudioStream>(22050);
  if (streamed) mixer.PlayStream(stream);
  else mixer.Play(tone, {.loop = true});
  const int block = 960;
  std::vector<float> out(2 * block);
  for (auto _ : state) {
    while (streamed && stream->QueuedBlocks() < 2) stream->Push(tone->pcm.samples);
    for (int done = 0; done < 48000; done += block) mixer.Render(out.data(), block);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["core_percent"] =
      benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixSpeechOneSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
