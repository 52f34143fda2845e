// UI costs headless: a whole frame with 200 widgets (layout, pointer routing, tweens, painting), the same inside
// a scene of 5000 other objects, and the layout pass alone; rich-text parsing and line layout; a frame of 1000
// running tweens.
#include <benchmark/benchmark.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/painter.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_tweens.h"

using namespace veloria;

namespace {

// 50 rows of four widgets: a background image, a button with a label on it, and a text input; half the rows
// sit in faded alpha groups.
void BuildWidgets(World& world) {
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  for (int i = 0; i < 50; ++i) {
    SceneObject& row = world.CreateObject("Row" + std::to_string(i), &canvas);
    // Rows are 12 high and 14 apart, which leaves a gap of 2 between them: row 0 is placed at -10
    // and row 49 at -696.
    row.AddComponent<RectPlacement>().Place({0, 1}, {10, -10 - 14.f * float(i)}, {600, 12});
    if (i % 2) row.AddComponent<AlphaGroup>().alpha = 0.5f;
    row.AddComponent<Image>().color = {0.2f, 0.2f, 0.3f, 1};
    SceneObject& button = world.CreateObject("Button", &row);
    button.AddComponent<RectPlacement>().Place({0, 0.5f}, {0, 0}, {100, 12});
    button.AddComponent<Button>();
    SceneObject& caption = world.CreateObject("Caption", &button);
    caption.AddComponent<RectPlacement>().Stretch();
    // The markup makes each caption pass through rich text with a bold run and a coloured run, and
    // the row number keeps the texts different.
    caption.AddComponent<Label>().text = "<b>Row</b> <color=#ffcc00>" + std::to_string(i) + "</color>";
    SceneObject& field = world.CreateObject("Field", &row);
    field.AddComponent<RectPlacement>().Place({1, 0.5f}, {0, 0}, {200, 12});
    field.AddComponent<TextInput>().text = "text " + std::to_string(i);
  }
}

// The three systems are built on the world and then driven only through World::Step, so one step
// is the whole measured frame. They are declared after the world and so are destroyed before it.
void BM_UiFrame200Widgets(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  UiSystem ui(world);
  TweenSystem tweens(world);
  PaintSystem paint(world);
  BuildWidgets(world);
  for (int i = 0; i < state.range(0); ++i) world.CreateObject("Prop").transform().localPosition = glm::vec3(float(i));
  world.input().pointerPosition = {50, 700};
  // One step before the loop fills the node list for the check below and keeps the first frame's
  // work out of the timing. The check expects 50 rows of 4 widgets, so a change to BuildWidgets
  // must keep that product or update the 200.
  world.Step(1.0 / 60);
  if (ui.Nodes().size() != 200) state.SkipWithError("expected 200 widgets");
  for (auto _ : state) {
    world.Step(1.0 / 60);
    benchmark::ClobberMemory();
  }
  state.counters["widgets"] = double(ui.Nodes().size());
}
// The two runs differ only in the number of plain objects, so the gap between them is what 5000
// objects without widgets add to a frame.
BENCHMARK(BM_UiFrame200Widgets)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_UiLayout200Widgets(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  UiSystem ui(world);
  BuildWidgets(world);
  for (auto _ : state) {
    // Called directly rather than through a step, so no other part of the frame is included.
    ui.Layout();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_UiLayout200Widgets)->Unit(benchmark::kMicrosecond);

void BM_RichTextParseAndLayout(benchmark::State& state) {
  const std::string text =
      "<b>Mireth</b> says: <color=#66ddff>the tide is low</color> and the <i>path</i> to the <u>north</u> cave is "
      "open. <size=24>Hurry</size> before the sun sets over <link=\"brakmoor\">Brakmoor</link>.";
  const TextMeasure measure = [](std::string_view s, float size, bool, bool) { return float(s.size()) * size * 0.5f; };
  for (auto _ : state) {
    TextLayout layout = LayoutRichText(ParseRichText(text), 18, TextAlign::Left, 300, true, measure);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_RichTextParseAndLayout)->Unit(benchmark::kMicrosecond);

void BM_TweenFrame1000(benchmark::State& state) {
  Log::SetEchoToStderr(false);
  World world;
  TweenSystem tweens(world);
  std::vector<float> values(1000);
  // The duration is so long that no tween ends during the run, and all 1000 stay active in every
  // pass. The lambdas hold references to elements of values, so the vector must not be resized
  // once they exist.
  for (float& v : values) tweens.To({}, [&v] { return v; }, [&v](float x) { v = x; }, 1, 1e9);
  for (auto _ : state) {
    tweens.Advance(1.0 / 60, 1.0 / 60);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TweenFrame1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
