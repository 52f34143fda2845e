// Costs of the toolkit's text conversions on a console-sized line: colour codes to rich text (every console line
// goes through it once), the ANSI converter, the chat and name filters over mixed scripts, and tag removal.
#include <benchmark/benchmark.h>

#include <string>

#include "toolkit/util.h"

namespace {

const std::string kCodedLine =
    "`4Error`` in `$ChatClient``: request {req-42} failed after `93`` tries; reply was `7empty`` (see log)";
const std::string kAnsiLine = "\x1B[1;31mERROR\x1B[0m \x1B[32mhttp\x1B[0m request to /v1/chat/completions failed: 401";
const std::string kMixedLine = "Привет, Mireth! こんにちは 😀 What's the weather like in Brakmoor today? ٣٤ ok";
const std::string kRichLine = "<color=#b40000ff>Error</color> <b>bold</b> <size=20>big</size> <align=center>x</align>";

void BM_ConvertColorCodesToRichText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ZuUtil::ConvertColorCodesToRichText(kCodedLine));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCodedLine.size()));
}
BENCHMARK(BM_ConvertColorCodesToRichText);

void BM_ConvertAnsiToRichTextColors(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ZuUtil::ConvertAnsiToRichTextColors(kAnsiLine));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kAnsiLine.size()));
}
BENCHMARK(BM_ConvertAnsiToRichTextColors);

void BM_ChatFilter(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ZuUtil::ChatFilter(kMixedLine));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMixedLine.size()));
}
BENCHMARK(BM_ChatFilter);

void BM_NameFilter(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ZuUtil::NameFilter(kMixedLine));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kMixedLine.size()));
}
BENCHMARK(BM_NameFilter);

void BM_RemoveColorAndFontTags(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ZuUtil::RemoveColorAndFontTags(kRichLine));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kRichLine.size()));
}
BENCHMARK(BM_RemoveColorAndFontTags);

}  // namespace

BENCHMARK_MAIN();
