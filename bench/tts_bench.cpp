// Synthesis speed of espeak-ng through Synthesize, as seconds of speech made per second of wall time
// ("x_realtime"), for a short line and a paragraph.
#include <benchmark/benchmark.h>

#include "platform/speech/text_to_speech.h"

namespace {

using namespace veloria;

void Run(benchmark::State& state, const std::string& text) {
  Synthesize("warm up");
  double seconds = 0;
  for (auto _ : state) {
    const PcmBuffer pcm = Synthesize(text);
    seconds = pcm.Seconds();
    benchmark::DoNotOptimize(pcm.samples.data());
  }
  state.counters["speech_seconds"] = seconds;
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SynthesizeLine(benchmark::State& state) { Run(state, "Hello, how are you today?"); }

void BM_SynthesizeParagraph(benchmark::State& state) {
  Run(state,
      "The tide has gone out, and the rocks along the northern shore are dry for an hour. If you hurry, you "
      "can gather mussels and driftwood before the water comes back. Take the bow, the light is failing, and "
      "the wolves come down from the hills after dark.");
}

BENCHMARK(BM_SynthesizeLine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SynthesizeParagraph)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
