// Log console costs: converting one 200-character line of backtick colour codes (with a link) or of ANSI colour
// escapes into rich text, adding such a line to a console, and the once-a-frame rebuild of a full console.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"
#include "toolkit/console.h"
#include "toolkit/util.h"

using namespace veloria;

namespace {

// Pads or cuts a text to exactly 200 bytes (all ASCII, so 200 characters).
std::string To200(std::string text) {
  while (text.size() < 200) text += " filler words";
  text.resize(200);
  return text;
}

const std::string& ColourCodeLine() {
  static const std::string line = To200(
      "`4Error`` in `3ChatClient`` while asking {request42}: `$status`` 401, `6retrying`` in `92`` seconds; "
      "`7history`` trimmed to `0350`` words, `#persona`` kept, `^queue`` holds `@3`` lines");
  return line;
}

const std::string& AnsiLine() {
  static const std::string line = To200(
      "\x1B[1;31mError\x1B[0m in \x1B[36mChatClient\x1B[0m while asking: \x1B[33mstatus\x1B[0m 401, "
      "\x1B[1;32mretrying\x1B[0m in \x1B[35m2\x1B[0m seconds; \x1B[90mhistory\x1B[0m trimmed to 350 words");
  return line;
}

void BM_ColorCodesToRichText200(benchmark::State& state) {
  const std::string& line = ColourCodeLine();
  for (auto _ : state) benchmark::DoNotOptimize(ZuUtil::ConvertColorCodesToRichText(line));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_ColorCodesToRichText200);

void BM_AnsiToRichText200(benchmark::State& state) {
  const std::string& line = AnsiLine();
  for (auto _ : state) benchmark::DoNotOptimize(ZuUtil::ConvertAnsiToRichTextColors(line));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_AnsiToRichText200);

// A console with a label, as the demo scene builds it (no UI system: layout only).
struct ConsoleWorld {
  ConsoleWorld() {
    Log::SetEchoToStderr(false);
    SceneObject& object = world.CreateObject("ZuConsole");
    object.AddComponent<RectPlacement>().Place({0, 0}, {16, 16}, {640, 240});
    ScrollView& view = object.AddComponent<ScrollView>();
    SceneObject& text = world.CreateObject("ZuConsoleText", &object);
    text.AddComponent<RectPlacement>();
    Label& label = text.AddComponent<Label>();
    view.content = Ref<SceneObject>(text);
    console = &object.AddComponent<ZuConsole>([&](ZuConsole& c) { c._consoleText = Ref<Label>(label); });
    world.Step(1.0 / 60);
  }
  World world;
  ZuConsole* console = nullptr;
};

// One Log call of a 200-character line: split, conversion, storing.
void BM_ConsoleLogLine200(benchmark::State& state) {
  ConsoleWorld scene;
  const std::string& line = ColourCodeLine();
  for (auto _ : state) {
    ZuConsole::Log(line);
    if (scene.console->_lines.size() >= 4096) {
      state.PauseTiming();
      scene.console->_lines.clear();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ConsoleLogLine200);

// A frame that adds one line to a full console of 500 lines: the line, the cap and the rebuild of the label
// from every stored line, with layout and scrolling.
void BM_ConsoleFrameWithFullRebuild(benchmark::State& state) {
  ConsoleWorld scene;
  const std::string& line = ColourCodeLine();
  for (int i = 0; i < 500; ++i) ZuConsole::Log(line);
  scene.world.Step(1.0 / 60);
  for (auto _ : state) {
    ZuConsole::Log(line);
    scene.world.Step(1.0 / 60);
  }
}
BENCHMARK(BM_ConsoleFrameWithFullRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
