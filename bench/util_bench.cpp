// Costs of the toolkit's text conversions on a console-sized line: colour codes to rich text (every console line
// goes through it once), the ANSI converter, the chat and name filters over mixed scripts, and tag removal, also on
// adversarial lines: a long run of "<" with no ">", and many tags in a row (both must stay linear).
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

// range(0) characters of "<" and nothing else: no tag ever closes.
void BM_RemoveColorAndFontTagsEverythingOpenRun(benchmark::State& state) {
  const std::string line(static_cast<size_t>(state.range(0)), '<');
  for (auto _ : state) benchmark::DoNotOptimize(ZuUtil::RemoveColorAndFontTagsEverything(line));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_RemoveColorAndFontTagsEverythingOpenRun)->Arg(1000)->Arg(100000);

// range(0) tags of every removed kind, each wrapping one letter.
std::string ManyTags(int64_t count) {
  static const char* const kTags[] = {"<color=#fff>a</color>", "<b>b</b>", "<i>c</i>", "<u>d</u>",
                                      "<align=left>e</align>", "<size=3>f</size>"};
  std::string line;
  for (int64_t n = 0; n < count; ++n) line.append(kTags[n % 6]);
  return line;
}

void BM_RemoveColorAndFontTagsMany(benchmark::State& state) {
  const std::string line = ManyTags(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ZuUtil::RemoveColorAndFontTags(line));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_RemoveColorAndFontTagsMany)->Arg(100)->Arg(10000);

// range(0) openings of size nested so that every removal joins the next one together ("<si<si<size=1>ze=1>ze=1>").
void BM_RemoveColorAndFontTagsRejoined(benchmark::State& state) {
  std::string line;
  for (int64_t n = 1; n < state.range(0); ++n) line.append("<si");
  line.append("<size=1>");
  for (int64_t n = 1; n < state.range(0); ++n) line.append("ze=1>");
  line.append("x");
  for (auto _ : state) benchmark::DoNotOptimize(ZuUtil::RemoveColorAndFontTags(line));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_RemoveColorAndFontTagsRejoined)->Arg(100)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
