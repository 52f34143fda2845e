// Canvases that scale with the screen, text laid out a bounded amount at a time and kept by its label, scroll
// views that fit their text and follow its end, readable colours, and submitting a text field with Return.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/ui_system.h"

using namespace veloria;

namespace {

// A measure of fixed advances (half the size per byte) that counts the bytes it was asked to measure.
struct CountingMeasure {
  // The count is not reset between calls, so a test notes it before a call and looks at the
  // difference afterwards.
  size_t bytes = 0;
  TextMeasure Fn() {
    // The function keeps a pointer to this counter, so the counter must stay alive and in place
    // while the measure is installed. At size 18 each byte is 9 pixels wide, so "one" measures 27.
    return [this](std::string_view text, float size, bool, bool) {
      bytes += text.size();
      return float(text.size()) * size * 0.5f;
    };
  }
};

class ScalingTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::SetEchoToStderr(false); }
  // The installed measure outlives a single test, and some tests install one that points at a
  // local counter. Putting an empty one back keeps later tests from calling into a counter that is
  // gone.
  void TearDown() override { SetUiTextMeasure({}); }

  SceneObject& ScaledCanvas(glm::vec2 reference) {
    SceneObject& c = world.CreateObject("Canvas");
    c.AddComponent<Canvas>([&](Canvas& canvas) {
      canvas.scaleMode = CanvasScaleMode::ScaleWithScreenSize;
      canvas.referenceResolution = reference;
    });
    return c;
  }

  World world;
  // Declared after the world it is built on, so it is constructed second and destroyed first.
  UiSystem ui{world};
};

TEST_F(ScalingTest, ScaledCanvasKeepsTheReferenceLayoutInsideEveryScreen) {
  SceneObject& canvas = ScaledCanvas({1024, 640});
  // A 300x100 box 16 pixels in from the top right corner.
  SceneObject& box = world.CreateObject("Box", &canvas);
  // The first argument picks the corner of the canvas and the same corner of the box, so the
  // negative offset moves the box inwards from the top right.
  box.AddComponent<RectPlacement>().Place({1, 1}, {-16, -16}, {300, 100});
  box.AddComponent<Button>();
  // The scale is the smaller of the two ratios of screen to reference, so the reference area fits
  // in both directions. For 800x600 the ratios are 800/1024 = 0.78125 and 600/640 = 0.9375. The
  // smaller wins, and the canvas becomes 800/0.78125 = 1024 by 600/0.78125 = 768, with the spare
  // room in its height.
  struct Case {
    glm::vec2 screen;
    float scale;
    glm::vec2 canvasSize;
  } cases[] = {
      {{800, 600}, 0.78125f, {1024, 768}},
      {{1024, 768}, 1, {1024, 768}},
      {{1280, 720}, 1.125f, {1280 / 1.125f, 640}},
      {{1920, 1080}, 1.6875f, {1920 / 1.6875f, 640}},
      {{640, 1000}, 0.625f, {1024, 1600}},
  };
  for (const Case& c : cases) {
    ui.SetScreenSize(c.screen);
    ui.Layout();
    const std::string what = std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y));
    const Canvas& cv = *canvas.GetComponent<Canvas>();
    EXPECT_FLOAT_EQ(cv.ScaleFactor(), c.scale) << what;
    EXPECT_NEAR(cv.referenceSize.x, c.canvasSize.x, 1e-3) << what;
    EXPECT_NEAR(cv.referenceSize.y, c.canvasSize.y, 1e-3) << what;
    // Shown in screen pixels: scaled size, the same margin scaled, inside the screen.
    const UiRect r = box.GetComponent<RectPlacement>()->Rect();
    // Y grows upwards, so max is the top right corner. At 800x600 the margin is 16 * 0.78125 =
    // 12.5 pixels, which puts the right edge at 787.5.
    EXPECT_NEAR(r.max.x, c.screen.x - 16 * c.scale, 1e-3) << what;
    EXPECT_NEAR(r.max.y, c.screen.y - 16 * c.scale, 1e-3) << what;
    EXPECT_NEAR(r.Size().x, 300 * c.scale, 1e-3) << what;
    EXPECT_NEAR(r.Size().y, 100 * c.scale, 1e-3) << what;
    // The layout itself stays in canvas pixels, and the pointer finds the box where it is shown.
    EXPECT_NEAR(box.GetComponent<RectPlacement>()->LayoutRect().Size().x, 300, 1e-3) << what;
    EXPECT_EQ(ui.HitTest(r.Center()), box.GetComponent<Button>()) << what;
    // Two pixels outside the bottom left corner nothing is hit, since the canvas itself is not a
    // pointer target.
    EXPECT_EQ(ui.HitTest(r.min - glm::vec2(2)), nullptr) << what;
    // Only the button yields a node. The canvas and the placement add none of their own.
    ASSERT_EQ(ui.Nodes().size(), 1u);
    EXPECT_FLOAT_EQ(ui.Nodes()[0].scale, c.scale) << what;
  }
}

TEST_F(ScalingTest, ConstantPixelCanvasIsNotScaled) {
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>().referenceResolution = {100, 100};  // ignored without scaling
  SceneObject& box = world.CreateObject("Box", &canvas);
  box.AddComponent<RectPlacement>().Place({0, 0}, {10, 10}, {50, 20});
  ui.SetScreenSize({1920, 1080});
  ui.Layout();
  EXPECT_FLOAT_EQ(canvas.GetComponent<Canvas>()->ScaleFactor(), 1);
  // Offset plus size, 10 + 50 and 10 + 20, comes out in screen pixels unchanged.
  EXPECT_EQ(box.GetComponent<RectPlacement>()->Rect().max, glm::vec2(60, 30));
}

// The text is laid out once in one go and then again with several budgets. Stopping and resuming
// at any point must give the same lines, pieces and positions as the uninterrupted run.
TEST_F(ScalingTest, LayoutInStepsMatchesTheWholeLayout) {
  // The mix covers runs that change style, forced line breaks and a 34-byte word. At 9 pixels a
  // byte that word needs 306 pixels, more than the 200 allowed, so it has to be split inside the
  // word.
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += (i % 7 == 0 ? "<b>bold words</b> " : "plain ") + std::string(i % 13 == 0 ? "\n" : "") +
            (i % 29 == 0 ? "averyveryverylongwordthatmustbreak " : "");
  const std::vector<TextRun> runs = ParseRichText(text);
  const TextMeasure measure = [](std::string_view s, float size, bool, bool) { return float(s.size()) * size * 0.5f; };
  const TextLayout whole = LayoutRichText(runs, 18, TextAlign::Left, 200, true, measure);
  // A budget of 1 stops as often as the layouter can, while 4096 is more than the whole text of
  // under 3000 bytes.
  for (size_t budget : {size_t(1), size_t(7), size_t(100), size_t(4096)}) {
    TextLayouter layouter(runs, 18, TextAlign::Left, 200, true, measure);
    size_t calls = 0;
    size_t before = 0;
    // Advance returns true once the text is used up, so the step that finishes is not counted and
    // its size is not checked in the loop.
    while (!layouter.Advance(budget)) {
      ++calls;
      // Each step does about its budget: at most one more word than asked.
      EXPECT_LE(layouter.BytesDone() - before, budget + 40) << budget;
      before = layouter.BytesDone();
      // Each step must consume something. A layouter that stopped making progress would fail here
      // instead of looping forever.
      ASSERT_LT(calls, text.size() + 10);
    }
    const TextLayout& steps = layouter.Layout();
    EXPECT_EQ(layouter.BytesDone(), layouter.BytesTotal()) << budget;
    ASSERT_EQ(steps.lines.size(), whole.lines.size()) << budget;
    ASSERT_EQ(steps.pieces.size(), whole.pieces.size()) << budget;
    EXPECT_FLOAT_EQ(steps.height, whole.height) << budget;
    for (size_t i = 0; i < whole.pieces.size(); ++i) {
      EXPECT_EQ(steps.pieces[i].text, whole.pieces[i].text) << budget << " piece " << i;
      EXPECT_FLOAT_EQ(steps.pieces[i].x, whole.pieces[i].x) << budget << " piece " << i;
      EXPECT_EQ(steps.pieces[i].line, whole.pieces[i].line) << budget << " piece " << i;
    }
  }
  // Every line knows its pieces.
  size_t next = 0;
  // Pieces are stored line after line without gaps, so each line's first piece is the sum of the
  // piece counts before it, and the last sum is the total.
  for (size_t l = 0; l < whole.lines.size(); ++l) {
    EXPECT_EQ(whole.lines[l].firstPiece, next) << l;
    for (size_t k = 0; k < whole.lines[l].pieceCount; ++k) EXPECT_EQ(whole.pieces[next + k].line, l);
    next += whole.lines[l].pieceCount;
  }
  EXPECT_EQ(next, whole.pieces.size());
}

TEST_F(ScalingTest, LabelKeepsItsLayoutUntilSomethingChanges) {
  CountingMeasure counter;
  SetUiTextMeasure(counter.Fn());
  SceneObject& o = world.CreateObject("Text");
  Label& label = o.AddComponent<Label>();
  // These 33 bytes need 297 pixels at the default size of 18, well over the 120 given, so the text
  // wraps.
  label.text = "one two three four five six seven";
  const float height = label.LayoutAt(120).height;
  EXPECT_GT(height, 18);  // wrapped onto several lines
  const size_t measured = counter.bytes;
  EXPECT_GT(measured, 0u);
  label.LayoutAt(120);
  // A difference of a thousandth of a pixel counts as the same width, so tiny rounding in a rect
  // does not throw the kept layout away.
  label.LayoutAt(120.001f);
  EXPECT_EQ(counter.bytes, measured) << "an unchanged label is not measured again";

  // The changes pile up on one label in this order. The width entry does nothing itself because
  // the width is an argument of LayoutAt, set in the loop below. The fonts entry installs a
  // measure with the same results, which still has to discard the layout, as the label can't tell
  // that the advances are equal.
  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"text", [&] { label.text += " eight"; }},
      {"width", [] {}},
      {"font size", [&] { label.fontSize = 22; }},
      {"alignment", [&] { label.alignment = TextAlign::Center; }},
      {"wrap", [&] { label.wrap = false; }},
      {"fonts", [&] { SetUiTextMeasure(counter.Fn()); }},
  };
  float width = 120;
  for (const Change& c : changes) {
    c.apply();
    // The new width stays for the later entries, so each of those differs from the call before it
    // by its own change alone.
    if (std::string(c.what) == "width") width = 300;
    const size_t before = counter.bytes;
    label.LayoutAt(width);
    EXPECT_GT(counter.bytes, before) << c.what << " changed: laid out again";
  }
}

TEST_F(ScalingTest, HugeLabelIsLaidOutABoundedAmountPerCall) {
  CountingMeasure counter;
  SetUiTextMeasure(counter.Fn());
  SceneObject& o = world.CreateObject("Text");
  Label& label = o.AddComponent<Label>();
  std::string text;
  while (text.size() < (1u << 20)) text += "the tide is low and the path to the north cave is open ";
  label.text = text;
  size_t calls = 0;
  size_t before = 0;
  float lastHeight = 0;
  // A label that was never laid out reports an incomplete layout, so the loop runs at least once.
  // Each call continues where the last one stopped, because neither the text nor the width changes
  // in between.
  while (!label.LayoutComplete()) {
    const TextLayout& layout = label.LayoutAt(600, Label::kLayoutBytesPerFrame);
    ++calls;
    // Measuring reads each byte about twice (the word, then its placing); never the whole text in one call.
    EXPECT_LE(counter.bytes - before, 3 * Label::kLayoutBytesPerFrame) << "call " << calls;
    // A partial layout holds the lines placed so far, so its height may grow from call to call but
    // not shrink.
    EXPECT_GE(layout.height, lastHeight);
    before = counter.bytes;
    lastHeight = layout.height;
    ASSERT_LT(calls, 100u);
  }
  // The lower bound shows that the budget was respected: finishing in fewer calls would mean that
  // some call took more than its share.
  EXPECT_GE(calls, text.size() / Label::kLayoutBytesPerFrame);
  // The arguments repeat the label's defaults of size 18, left aligned and wrapped, so a change to
  // those defaults has to be made here too.
  const TextLayout whole = LayoutRichText(ParseRichText(text), 18, TextAlign::Left, 600, true, counter.Fn());
  EXPECT_FLOAT_EQ(label.LayoutAt(600).height, whole.height);
  // Read only now, because the comparison layout above goes through the same counter and raises
  // it.
  const size_t done = counter.bytes;
  label.LayoutAt(600, Label::kLayoutBytesPerFrame);
  EXPECT_EQ(counter.bytes, done) << "a finished layout costs no measuring";
}

TEST_F(ScalingTest, ScrollViewFitsItsTextAndFollowsTheEnd) {
  SetUiTextMeasure([](std::string_view s, float size, bool, bool) { return float(s.size()) * size * 0.5f; });
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& viewObject = world.CreateObject("View", &canvas);
  viewObject.AddComponent<RectPlacement>().Place({0, 0}, {0, 0}, {200, 100});
  ScrollView& view = viewObject.AddComponent<ScrollView>([](ScrollView& v) {
    v.fitContentToText = true;
    v.followEnd = true;
  });
  SceneObject& content = world.CreateObject("Content", &viewObject);
  content.AddComponent<RectPlacement>();
  Label& label = content.AddComponent<Label>();
  // The view finds the text to fit through this reference, which can only be set once the content
  // object exists.
  view.content = Ref<SceneObject>(content);

  label.text = "short";
  ui.Layout();
  EXPECT_FLOAT_EQ(view.contentHeight, 18);
  // One line of 18 pixels is shorter than the 100-pixel view, so there is nothing to scroll. This
  // also counts as being at the end, which is why the view follows when the text grows next.
  EXPECT_FLOAT_EQ(view.scrollPosition, 0);

  // 991 characters in a 200-pixel view wrap onto many lines; the view scrolls to show the end.
  std::string reply;
  while (reply.size() < 991) reply += "wonder ";
  // Three words take 20 bytes, or 180 pixels, and a fourth would need 243, so a line holds at most
  // three words. The cut at 991 leaves a partial word at the end.
  reply.resize(991);
  label.text = reply;
  ui.Layout();
  const float wrapped = label.LayoutAt(200).height;
  EXPECT_GT(wrapped, 100);
  EXPECT_FLOAT_EQ(view.contentHeight, wrapped);
  // The furthest scroll position is the content height less the 100 pixels of the view.
  EXPECT_FLOAT_EQ(view.scrollPosition, wrapped - 100);
  // The text is drawn only inside the view.
  for (const UiNode& node : ui.Nodes())
    if (node.widget.Get() == &label) {
      // The canvas is not scaled, so the clip equals the view's rect as it was placed.
      EXPECT_EQ(node.clip.min, glm::vec2(0, 0));
      EXPECT_EQ(node.clip.max, glm::vec2(200, 100));
    }

  // Scrolled up by the reader, growth leaves it where it is.
  view.scrollPosition = 10;
  label.text += " and more words at the end to grow it by a few lines more than before";
  ui.Layout();
  EXPECT_GT(view.contentHeight, wrapped);
  // The position was 10, short of the end, when the text grew, so followEnd leaves it alone.
  EXPECT_FLOAT_EQ(view.scrollPosition, 10);
}

TEST(ReadableColorTest, DarkColoursAreLiftedAndLightOnesKept) {
  // The weights add up to 1, so a grey has its own channel value as luminance: 40/255 gives about
  // 0.157. The red gives 0.2126 * 0.706, about 0.15, and the yellow about 0.97, so only the yellow
  // and the white reach 0.55.
  const auto luminance = [](glm::vec4 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
  struct Case {
    const char* what;
    glm::vec4 color;
    bool lifted;
  } cases[] = {
      {"console red b40000", {180 / 255.f, 0, 0, 1}, true},
      {"dark grey 282828", {40 / 255.f, 40 / 255.f, 40 / 255.f, 0.5f}, true},
      {"black", {0, 0, 0, 1}, true},
      {"warning yellow fffcc5", {1, 252 / 255.f, 197 / 255.f, 1}, false},
      {"white", {1, 1, 1, 1}, false},
  };
  for (const Case& c : cases) {
    const glm::vec4 out = ReadableColor(c.color, 0.55f);
    EXPECT_FLOAT_EQ(out.a, c.color.a) << c.what;
    // A colour that is bright enough must come back exactly equal, not merely close.
    if (!c.lifted) {
      EXPECT_EQ(out, c.color) << c.what;
      continue;
    }
    EXPECT_NEAR(luminance(out), 0.55f, 1e-4) << c.what;
    // The hue stays: channels keep their order.
    EXPECT_EQ(out.r >= out.g, c.color.r >= c.color.g) << c.what;
    // Comparing with >= lets equal channels stay equal, which the greys and black need.
    EXPECT_EQ(out.g >= out.b, c.color.g >= c.color.b) << c.what;
  }
  const glm::vec4 red = ReadableColor({180 / 255.f, 0, 0, 1}, 0.55f);
  // Pure red reaches a luminance of only 0.2126 at full strength, so getting to 0.55 takes green
  // and blue as well. The gap makes sure that the result does not wash out to grey.
  EXPECT_GT(red.r, red.g + 0.2f) << "still red";
}

TEST_F(ScalingTest, ReturnSubmitsAFieldAndOtherWaysOfEndingDoNot) {
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& o = world.CreateObject("Field", &canvas);
  o.AddComponent<RectPlacement>().Place({0.5f, 0.5f}, {0, 0}, {200, 40});
  TextInput& field = o.AddComponent<TextInput>();
  std::vector<std::string> submitted;
  int ended = 0;
  field.onSubmit.AddListener([&](const std::string& t) { submitted.push_back(t); });
  field.onEndEdit.AddListener([&](const std::string&) { ++ended; });
  struct Case {
    const char* key;
    bool submits;
  } cases[] = {{"return", true}, {"enter", true}, {"keypad enter", true}, {"escape", false}};
  for (const Case& c : cases) {
    submitted.clear();
    ended = 0;
    // The key of the round before ended the edit, so the field has to take the focus again.
    field.Activate();
    field.InsertText("hello");
    // Escape counts as handled too. It ends the edit just as the others do and differs only in
    // sending no submit.
    EXPECT_TRUE(ui.KeyPressed(c.key, false, false)) << c.key;
    EXPECT_EQ(ended, 1) << c.key;
    EXPECT_FALSE(field.IsFocused()) << c.key;
    EXPECT_EQ(submitted.size(), c.submits ? 1u : 0u) << c.key;
    if (c.submits && !submitted.empty()) {
      EXPECT_EQ(submitted[0], field.text) << c.key;
    }
    // Emptied so that the next round's "hello" is not added to this one's.
    field.SetText("");
  }
  // Losing the focus ends the edit without submitting.
  submitted.clear();
  field.Activate();
  field.Deactivate();
  EXPECT_TRUE(submitted.empty());
}

}  // namespace
