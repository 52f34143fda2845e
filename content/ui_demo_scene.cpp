// "UiDemo": a scene that shows the widgets at work: a counter button and a reset button, a label with coloured
// runs, a name field that greets, a masked field, an image with an outline, a panel faded by a tween
// sequence, a scroll view of what happened, and a face painted with the 2D painter.
#include <cmath>

#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/render/painter.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_tweens.h"
#include "platform/ui/widgets.h"

namespace veloria {

/// Wires the demo's widgets together: counts clicks, greets the typed name, keeps a history, fades a panel.
class UiDemoController : public Behaviour {
 public:
  // The label doesn't follow this by itself: Count() and Reset() call Show() after changing it,
  // and a direct write to the field stays unseen until one of them runs.
  int clicks = 0;
  Ref<Button> countButton;
  Ref<Button> resetButton;
  Ref<Label> counterLabel;
  Ref<TextInput> nameInput;
  Ref<Label> greeting;
  Ref<AlphaGroup> fadeGroup;
  Ref<ScrollView> history;
  Ref<Label> historyText;

  // Adds a listener only to widgets whose references are already set. An empty reference is
  // skipped without a message, so the scene has to fill them before this runs.
  void OnCreate() override {
    if (countButton) countButton->onClick.AddListener([this] { Count(); });
    if (resetButton) resetButton->onClick.AddListener([this] { Reset(); });
    if (nameInput) nameInput->onEndEdit.AddListener([this](const std::string& name) { Greet(name); });
  }
  void OnStart() override { Fade(); }

  // The number goes up first because both calls after it read it: the first press shows 1 and
  // notes "counted to 1".
  void Count() {
    ++clicks;
    Show();
    Note("counted to " + std::to_string(clicks));
  }
  // Only the counter returns to zero. The history keeps its earlier lines and gains one more.
  void Reset() {
    clicks = 0;
    Show();
    Note("reset");
  }
  // Runs when an edit of the name field ends. An empty name brings the prompt back and adds
  // nothing to the history; "Ada" is greeted in bold and noted as "greeted Ada". Without a
  // greeting label the note is left out too.
  void Greet(const std::string& name) {
    if (!greeting) return;
    greeting->text = name.empty() ? "Type your name and press Return" : "Hello, <b>" + name + "</b>!";
    if (!name.empty()) Note("greeted " + name);
  }

 private:
  void Show() {
    // Has the same form as the text the scene starts with, so the look doesn't change at the first
    // press.
    if (counterLabel) counterLabel->text = "Clicks: <color=#ffd24a>" + std::to_string(clicks) + "</color>";
  }
  // Needs both the text to append to and the view to scroll. If either is missing the line is
  // dropped and not counted, which keeps m_lines in step with the text as long as each line holds
  // no break of its own.
  void Note(const std::string& line) {
    if (!historyText || !history) return;
    // The break goes in front of a line, not behind it, so the history has no empty line at its
    // start or end.
    historyText->text += (historyText->text.empty() ? "" : "\n") + line;
    ++m_lines;
    // With the scene's font size of 18, three lines give 3 * 18 + 8 = 62. The 8 matches the height
    // that the stretched HistoryText object gives up in its sizeDelta. The height is set before
    // the scroll so that the bottom meant is that of the new content.
    history->contentHeight = float(m_lines) * historyText->fontSize + 8;
    history->ScrollToBottom();
  }
  // Waits, fades out, fades back in, and starts over.
  void Fade() {
    TweenSystem* tweens = TweenSystem::Of(GetWorld());
    if (!tweens || !fadeGroup) return;
    // The completion runs long after this call has returned, so it holds a Ref and tests it. If
    // the controller is gone by then, the loop simply ends.
    Ref<UiDemoController> self(*this);
    // One round lasts 0.5 + 1.5 + 1.5 = 3.5: a wait, down to an alpha of 0.25, back up to 1.
    // Ending at 1 lets the next round begin where this one stopped, without a jump. The repeat
    // comes from OnComplete calling Fade(), so each round is a new sequence.
    tweens->NewSequence(Ref<Entity>(fadeGroup))
        .AppendInterval(0.5)
        .Append(FadeAlpha(*tweens, *fadeGroup, 0.25f, 1.5).SetEase(Ease::InOutSine))
        .Append(FadeAlpha(*tweens, *fadeGroup, 1.f, 1.5).SetEase(Ease::InOutSine))
        .OnComplete([self] {
          if (self) self->Fade();
        });
  }
  // Counts the lines Note() has added. It never goes down, because lines are never removed from
  // the history.
  int m_lines = 0;
};

VELORIA_REGISTER(UiDemoController, Behaviour) {
  type.Field("clicks", &UiDemoController::clicks);
  type.Field("countButton", &UiDemoController::countButton);
  type.Field("counterLabel", &UiDemoController::counterLabel);
  type.Field("nameInput", &UiDemoController::nameInput);
  type.Field("greeting", &UiDemoController::greeting);
  type.Field("fadeGroup", &UiDemoController::fadeGroup);
  type.Op("Count", &UiDemoController::Count);
  type.Op("Reset", &UiDemoController::Reset);
}

/// A round face painted in its rect: it bobs, blinks and smiles.
class UiDemoFace : public Behaviour, public Paintable {
 public:
  glm::vec4 skin{0.98f, 0.80f, 0.55f, 1};

  // All parts are placed from one centre and sized from one radius, so the face scales with its
  // rect and bobs as a whole, shadow included. The call order is the stacking order: shadow, skin,
  // rim, then the features. Without a RectPlacement nothing is painted.
  void OnPaint(Painter& p) override {
    const RectPlacement* place = GetComponent<RectPlacement>();
    if (!place) return;
    const UiRect r = place->Rect();
    const float t = float(GetWorld().clock().time);
    // The shorter side decides. In the scene's rect of 280 by 200 the radius is 200 * 0.4 = 80,
    // and the bob then moves the face by at most 80 * 0.06 = 4.8 either way.
    const float radius = std::min(r.Size().x, r.Size().y) * 0.4f;
    p.SetOverlay(true);
    const glm::vec2 c = r.Center() + glm::vec2(0, std::sin(t * 2.f) * radius * 0.06f);
    p.Ellipse(c - glm::vec2(0, radius * 1.02f), glm::vec2(radius * 0.9f, radius * 0.18f), {0, 0, 0, 0.25f});
    p.Circle(c, radius, skin);
    p.Circle(c, radius, {0.35f, 0.22f, 0.12f, 1}, false, 3);
    // True for the first 0.15 of every 3 seconds: at t = 6.1 the remainder is 0.1 and the eyes are
    // lines, at 6.2 they are open again.
    const bool blink = std::fmod(t, 3.f) < 0.15f;
    // The side mirrors the x offsets only, so one loop body draws the left eye and cheek, then the
    // right ones.
    for (float side : {-1.f, 1.f}) {
      const glm::vec2 eye = c + glm::vec2(side * radius * 0.38f, radius * 0.22f);
      if (blink)
        p.Line(eye - glm::vec2(radius * 0.12f, 0), eye + glm::vec2(radius * 0.12f, 0), {0.2f, 0.12f, 0.08f, 1}, 3);
      else
        p.Ellipse(eye, glm::vec2(radius * 0.1f, radius * 0.14f), {0.2f, 0.12f, 0.08f, 1});
      p.Circle(c + glm::vec2(side * radius * 0.6f, -radius * 0.12f), radius * 0.12f, {0.95f, 0.45f, 0.45f, 0.5f});
    }
    // The smile: a concave crescent.
    std::vector<glm::vec2> smile;
    // The outer edge, from left to right. The angles run from 1.15 to 1.85 pi, where the sine is
    // negative, and y points up, so the arc hangs below the centre. Both ends are included, which
    // makes 13 points.
    for (int i = 0; i <= 12; ++i) {
      const float a = 3.14159f * (1.15f + 0.7f * float(i) / 12.f);
      smile.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * radius * 0.55f + glm::vec2(0, radius * 0.05f));
    }
    // The inner edge runs back from right to left, so the two arcs form one closed outline; walked
    // in the same direction, the outline would cross itself.
    for (int i = 12; i >= 0; --i) {
      const float a = 3.14159f * (1.2f + 0.6f * float(i) / 12.f);
      smile.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * radius * 0.42f + glm::vec2(0, radius * 0.02f));
    }
    p.Polygon(smile, {0.55f, 0.15f, 0.18f, 1});
    p.Text(glm::vec2(r.min.x + 8, r.max.y - 6), "painted", {1, 1, 1, 0.7f}, 16);
  }
};

VELORIA_REGISTER(UiDemoFace, Behaviour) { type.Field("skin", &UiDemoFace::skin); }

namespace {

// The position is an offset from the anchor, which is a fraction of the parent's rect: {0.5, 0.5}
// is the middle and {0.5, 1} the middle of the top edge, from where a negative y leads down.
SceneObject& Placed(World& world, const char* name, SceneObject& parent, glm::vec2 position, glm::vec2 size,
                    glm::vec2 anchor = glm::vec2(0.5f)) {
  SceneObject& o = world.CreateObject(name, &parent);
  o.AddComponent<RectPlacement>().Place(anchor, position, size);
  return o;
}

// The initializer captures the parameters by reference and moves the text out, so it must run
// within the AddComponent() call.
Label& AddLabel(SceneObject& o, std::string text, float size, TextAlign align = TextAlign::Left) {
  return o.AddComponent<Label>([&](Label& l) {
    l.text = std::move(text);
    l.fontSize = size;
    l.alignment = align;
    l.verticalAlignment = VerticalAlign::Middle;
  });
}

// The caption is a child stretched over the button, so it follows the button's rect. The button is
// returned, not the caption.
Button& AddButton(World& world, SceneObject& parent, const char* name, const char* caption, glm::vec2 position) {
  SceneObject& o = Placed(world, name, parent, position, {170, 50});
  Button& b = o.AddComponent<Button>();
  SceneObject& face = world.CreateObject(std::string(name) + "Label", &o);
  face.AddComponent<RectPlacement>().Stretch();
  AddLabel(face, caption, 20, TextAlign::Center).color = glm::vec4(1);
  return b;
}

}  // namespace

VELORIA_SCENE("UiDemo") {
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectPlacement>().Stretch();

  SceneObject& panel = Placed(world, "Panel", canvas, {0, 0}, {980, 640});
  panel.AddComponent<Image>([](Image& i) {
    i.color = {0.16f, 0.18f, 0.25f, 0.96f};
    i.cornerRadius = 14;
  });

  SceneObject& title = Placed(world, "Title", panel, {0, -42}, {940, 50}, {0.5f, 1});
  AddLabel(title,
           "<b>Veloria</b> <color=#ffcc33>widgets</color>: <i>rich</i> <u>text</u> in <color=#66ddff>colours</color>"
           " and <size=30>sizes</size>",
           26, TextAlign::Center);

  SceneObject& counter = Placed(world, "Counter", panel, {-240, 160}, {360, 40});
  Label& counterLabel = AddLabel(counter, "Clicks: <color=#ffd24a>0</color>", 24);
  // The two centres are 180 apart and the buttons 170 wide, which leaves a gap of 10. Their middle
  // is x = -240, the line the rest of the left column is placed on.
  Button& count = AddButton(world, panel, "CountButton", "Count", {-330, 100});
  Button& reset = AddButton(world, panel, "ResetButton", "Reset", {-150, 100});
  reset.normalColor = {0.55f, 0.28f, 0.30f, 1};
  reset.hoverColor = {0.68f, 0.35f, 0.38f, 1};
  reset.pressedColor = {0.42f, 0.20f, 0.22f, 1};

  SceneObject& nameField = Placed(world, "NameInput", panel, {-240, 20}, {360, 44});
  TextInput& name = nameField.AddComponent<TextInput>([](TextInput& t) {
    t.placeholder = "Your name";
    t.characterLimit = 24;
  });
  SceneObject& greet = Placed(world, "Greeting", panel, {-240, -30}, {360, 36});
  // Greet() puts these same words back for an empty name, so change both together.
  Label& greeting = AddLabel(greet, "Type your name and press Return", 20);

  SceneObject& pin = Placed(world, "PinInput", panel, {-240, -90}, {360, 44});
  pin.AddComponent<TextInput>([](TextInput& t) {
    t.placeholder = "PIN (masked)";
    t.masked = true;
    t.clearTailCount = 1;
    t.text = "12345";
  });

  SceneObject& historyView = Placed(world, "History", panel, {-240, -200}, {360, 140});
  historyView.AddComponent<Image>([](Image& i) {
    i.color = {0.10f, 0.11f, 0.16f, 1};
    i.cornerRadius = 6;
  });
  // The view's content is this object, and the text stretches inside it, so the text follows the
  // content's size and position.
  SceneObject& historyContent = world.CreateObject("HistoryContent", &historyView);
  historyContent.AddComponent<RectPlacement>();
  SceneObject& historyLines = world.CreateObject("HistoryText", &historyContent);
  historyLines.AddComponent<RectPlacement>([](RectPlacement& p) {
    p.Stretch();
    p.sizeDelta = {-16, -8};
  });
  Label& historyText = historyLines.AddComponent<Label>([](Label& l) {
    l.fontSize = 18;
    l.color = {0.75f, 0.8f, 0.9f, 1};
  });
  ScrollView& history = historyView.AddComponent<ScrollView>([&](ScrollView& s) {
    s.content = Ref<SceneObject>(historyContent);
  });

  SceneObject& swatch = Placed(world, "Swatch", panel, {230, 160}, {280, 60});
  swatch.AddComponent<Image>([](Image& i) {
    i.color = {0.92f, 0.36f, 0.46f, 1};
    i.fillAmount = 0.7f;
    i.cornerRadius = 8;
  });
  swatch.AddComponent<Outline>([](Outline& o) {
    o.color = {1, 1, 1, 0.9f};
    o.distance = {2, 2};
  });

  SceneObject& fade = Placed(world, "FadePanel", panel, {230, 40}, {280, 120});
  AlphaGroup& fadeGroup = fade.AddComponent<AlphaGroup>();
  fade.AddComponent<Image>([](Image& i) {
    i.color = {0.22f, 0.62f, 0.48f, 1};
    i.cornerRadius = 10;
  });
  SceneObject& fadeText = world.CreateObject("FadeLabel", &fade);
  fadeText.AddComponent<RectPlacement>().Stretch();
  AddLabel(fadeText, "I fade out and in\n<size=16>(a tween sequence)</size>", 22, TextAlign::Center);

  SceneObject& face = Placed(world, "Face", panel, {230, -180}, {280, 200});
  face.AddComponent<UiDemoFace>();

  SceneObject& hidden = Placed(world, "HiddenButton", panel, {0, -290}, {170, 40});
  hidden.AddComponent<Button>();
  // A zero scale keeps the object and its button in the scene but gives them no extent on the
  // canvas, where the rect would overlap the footer.
  hidden.transform().localScale = glm::vec3(0);

  SceneObject& footer = Placed(world, "Footer", panel, {0, 24}, {940, 30}, {0.5f, 0});
  AddLabel(footer, "<link=\"help\"><u>Help</u></link>  ·  press <b>Count</b>, type a name, watch the panel fade", 16,
           TextAlign::Center)
      .color = {0.7f, 0.74f, 0.82f, 1};

  // Comes last because it refers to widgets made above. The references are set in the initializer
  // so that OnCreate() can find them.
  world.CreateObject("UiDemo").AddComponent<UiDemoController>([&](UiDemoController& c) {
    c.countButton = Ref<Button>(count);
    c.resetButton = Ref<Button>(reset);
    c.counterLabel = Ref<Label>(counterLabel);
    c.nameInput = Ref<TextInput>(name);
    c.greeting = Ref<Label>(greeting);
    c.fadeGroup = Ref<AlphaGroup>(fadeGroup);
    c.history = Ref<ScrollView>(history);
    c.historyText = Ref<Label>(historyText);
  });
}

}  // namespace veloria
