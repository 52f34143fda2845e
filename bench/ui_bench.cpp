// UI costs headless: a whole frame with 200 widgets (layout, pointer routing, tweens, painting), the same inside
// a scene of 5000 other objects, and the layout pass alone; rich-text parsing and line layout; a frame of 1000
// running tweens; a 1 MB text in a scrolling dialog: the work of the frame it arrives in (parsed, and laid out
// up to the per-frame budget), of a frame while the rest is laid out, of a frame once it is all laid out, and
// the whole layout at once for comparison.
#include <benchmark/benchmark.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/painter.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/text_metrics.h"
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

// About 1 MB of reply text: sentences in paragraphs, a few coloured words.
std::string HugeText() {
  std::string text;
  for (int i = 0; text.size() < (size_t(1) << 20); ++i) {
    text += "Mireth says the tide is low and the <color=#ffcc00>north</color> cave is open tonight. ";
    if (i % 9 == 8) text += "\n";
  }
  return text;
}

// A 600-pixel scroll view whose label holds the huge text, laid out by one UI pass per iteration.
struct HugeDialog {
  HugeDialog() {
    Log::SetEchoToStderr(false);
    SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& viewObject = world.CreateObject("View", &canvas);
    viewObject.AddComponent<RectPlacement>().Place({0, 0}, {0, 0}, {600, 200});
    ScrollView& view = viewObject.AddComponent<ScrollView>([](ScrollView& v) {
      v.fitContentToText = true;
      v.followEnd = true;
    });
    SceneObject& content = world.CreateObject("Text", &viewObject);
    content.AddComponent<RectPlacement>();
    label = &content.AddComponent<Label>();
    view.content = Ref<SceneObject>(content);
  }
  World world;
  UiSystem ui{world};
  Label* label = nullptr;
};

void BM_HugeTextArrivalFrame(benchmark::State& state) {
  HugeDialog d;
  const std::string text = HugeText();
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d.label->text = text + std::to_string(n++);  // a new reply each time
    state.ResumeTiming();
    d.ui.Layout();
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_HugeTextArrivalFrame)->Unit(benchmark::kMillisecond);

void BM_HugeTextLayoutFrame(benchmark::State& state) {
  HugeDialog d;
  d.label->text = HugeText();
  d.ui.Layout();
  for (auto _ : state) {
    if (d.label->LayoutComplete()) {
      state.PauseTiming();
      d.label->fontSize += 1;  // start the layout again; the text stays parsed
      d.ui.Layout();
      state.ResumeTiming();
    }
    d.ui.Layout();
    benchmark::ClobberMemory();
  }
  state.counters["bytes per frame"] = double(Label::kLayoutBytesPerFrame);
}
BENCHMARK(BM_HugeTextLayoutFrame)->Unit(benchmark::kMillisecond);

void BM_HugeTextSettledFrame(benchmark::State& state) {
  HugeDialog d;
  d.label->text = HugeText();
  while (!d.label->LayoutComplete()) d.ui.Layout();
  for (auto _ : state) {
    d.ui.Layout();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HugeTextSettledFrame)->Unit(benchmark::kMicrosecond);

void BM_HugeTextWholeLayout(benchmark::State& state) {
  const std::vector<TextRun> runs = ParseRichText(HugeText());
  for (auto _ : state) {
    TextLayout layout = LayoutRichText(runs, 18, TextAlign::Left, 600, true, MeasureUiText);
    benchmark::DoNotOptimize(layout);
  }
}
BENCHMARK(BM_HugeTextWholeLayout)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
