// Buttons, listeners, reachability, pointer routing, text editing and focus, the registered widget types, label
// preferred sizes, and what an image with a sprite draws.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/ui/sprite.h"
#include "platform/ui/ui_system.h"

using namespace veloria;

namespace {

// Supplies a world with one unscaled canvas, so rects and pointer positions are both in screen
// pixels. Press and Release drive the pointer through the world's input and step the world, as a
// running game would.
class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    canvas = &world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }

  // A widget object at a rect given by its bottom-left corner and size.
  SceneObject& At(const char* name, glm::vec2 min, glm::vec2 size, SceneObject* parent = nullptr) {
    // Without a parent the object goes directly on the canvas. Later siblings lie over earlier
    // ones, which the pointer test relies on.
    SceneObject& o = world.CreateObject(name, parent ? parent : canvas);
    o.AddComponent<RectPlacement>().Place({0, 0}, min, size);
    return o;
  }
  // The position is set before the button, and the step then delivers both. The button stays down
  // until Release, so the two calls belong in pairs.
  void Press(glm::vec2 p) {
    world.input().pointerPosition = p;
    world.input().SetPointerButton(0, true);
    world.Step(1.0 / 60);
  }
  void Release(glm::vec2 p) {
    world.input().pointerPosition = p;
    world.input().SetPointerButton(0, false);
    world.Step(1.0 / 60);
  }

  World world;
  // Built on the world above, so it must stay declared after it.
  UiSystem ui{world};
  SceneObject* canvas = nullptr;
};

// The first listener changes the list while the list is being called. A removal takes effect at
// once, an addition waits for the next click, and a listener that throws does not stop those after
// it.
TEST_F(WidgetTest, ListenersChangingDuringADelivery) {
  Button& b = At("B", {0, 0}, {10, 10}).AddComponent<Button>();
  std::vector<std::string> calls;
  // Declared ahead of the first listener, which captures it by reference; the real id is filled in
  // below, before any click.
  ListenerId second = 0;
  b.onClick.AddListener([&] {
    calls.push_back("first");
    b.onClick.RemoveListener(second);                        // not called, even later in this delivery
    b.onClick.AddListener([&] { calls.push_back("late"); });  // called from the next click on
  });
  second = b.onClick.AddListener([&] { calls.push_back("second"); });
  b.onClick.AddListener([&] { throw std::runtime_error("boom"); });
  b.onClick.AddListener([&] { calls.push_back("after the throw"); });

  EXPECT_TRUE(b.Click());
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "after the throw"}));
  calls.clear();
  EXPECT_TRUE(b.Click());
  // The first listener adds another "late" on this click as well, but that one has to wait, so
  // only the one from the first click is heard.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "after the throw", "late"}));
  // Removing an id that is already gone returns false and does no harm.
  EXPECT_FALSE(b.onClick.RemoveListener(second));
  b.onClick.RemoveAllListeners();
  calls.clear();
  b.Click();
  EXPECT_TRUE(calls.empty());
}

// Each case spoils one thing on a button that has just worked. Click must then refuse, and
// WhyUnreachable must name the object at fault. The expected reasons contain the names Parent and
// Self, so they must match the objects created in the loop.
TEST_F(WidgetTest, ClicksNeedAReachableInteractableButton) {
  struct Case {
    const char* what;
    std::function<void(SceneObject& parent, SceneObject& self, Button&)> spoil;
    const char* reason;
  } cases[] = {
      {"inactive", [](SceneObject&, SceneObject& s, Button&) { s.SetActive(false); }, "Self is inactive"},
      {"inactive parent", [](SceneObject& p, SceneObject&, Button&) { p.SetActive(false); },
       "Self is inside Parent, which is inactive"},
      {"disabled", [](SceneObject&, SceneObject&, Button& b) { b.SetEnabled(false); }, "the Button on Self is disabled"},
      {"zero scale", [](SceneObject&, SceneObject& s, Button&) { s.transform().localScale = glm::vec3(0); },
       "Self is scaled to zero"},
      {"parent at zero scale", [](SceneObject& p, SceneObject&, Button&) { p.transform().localScale = {1, 0, 1}; },
       "Self is inside Parent, which is scaled to zero"},
      {"click-through group",
       [](SceneObject& p, SceneObject&, Button&) { p.AddComponent<AlphaGroup>().blocksPointer = false; },
       "the alpha group on Parent lets the pointer through"},
      {"locked group", [](SceneObject& p, SceneObject&, Button&) { p.AddComponent<AlphaGroup>().interactable = false; },
       "the alpha group on Parent is not interactable"},
      {"not interactable", [](SceneObject&, SceneObject&, Button& b) { b.interactable = false; }, ""},
  };
  for (const Case& c : cases) {
    SceneObject& parent = world.CreateObject("Parent", canvas);
    SceneObject& self = world.CreateObject("Self", &parent);
    Button& b = self.AddComponent<Button>();
    int clicks = 0;
    b.onClick.AddListener([&] { ++clicks; });
    // This first click shows that the button works before it is spoiled. It needs no rect, because
    // Click does not go through the pointer.
    ASSERT_TRUE(b.Click()) << c.what;
    c.spoil(parent, self, b);
    EXPECT_FALSE(b.Click()) << c.what;
    EXPECT_EQ(clicks, 1) << c.what;
    // The last case expects an empty reason: a button's own interactable flag stops the click but
    // does not make the button unreachable.
    EXPECT_EQ(WhyUnreachable(b), c.reason) << c.what;
    Destroy(&parent);
    // Destroy only marks the object, and the flush removes it, so each case starts without the
    // Parent and Self of the one before.
    world.FlushDestroyed();
  }
}

TEST_F(WidgetTest, PointerPressAndReleaseMakeAClick) {
  SceneObject& object = At("Button", {100, 100}, {200, 50});
  Button& b = object.AddComponent<Button>();
  SceneObject& caption = world.CreateObject("Caption", &object);
  // Stretched over the whole button, so every press on the button also lands on the caption.
  caption.AddComponent<RectPlacement>().Stretch();
  caption.AddComponent<Label>().text = "Press me";
  std::vector<std::string> events;
  b.onPointerDown.AddListener([&] { events.push_back("down"); });
  b.onPointerUp.AddListener([&] { events.push_back("up"); });
  b.onClick.AddListener([&] { events.push_back("click"); });

  world.Step(1.0 / 60);
  Press({150, 120});  // on the caption: a label is not a pointer target, so the button takes it
  EXPECT_TRUE(b.IsPressed());
  // The release need not be at the point of the press, only over the same button.
  Release({160, 125});
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "click"}));

  events.clear();
  Press({150, 120});
  // The button that took the press still hears the release, wherever the pointer is by then.
  Release({500, 500});  // released elsewhere: no click
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));

  // An image over the button takes the press.
  events.clear();
  // Covers x from 100 to 200, the left half of the button. A press at 150 therefore hits the
  // image, while one at 250 still reaches the button.
  At("Cover", {100, 100}, {100, 50}).AddComponent<Image>();
  Press({150, 120});
  Release({150, 120});
  EXPECT_TRUE(events.empty());
  Press({250, 120});
  Release({250, 120});
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "click"}));
  EXPECT_TRUE(b.IsHovered());
}

TEST_F(WidgetTest, TextEditing) {
  TextInput& t = At("Field", {0, 0}, {100, 30}).AddComponent<TextInput>();
  std::vector<std::string> changes;
  t.onValueChanged.AddListener([&](const std::string& v) { changes.push_back(v); });
  t.Activate();
  // The steps run in order on one field, each starting from the text, caret and selection the last
  // one left. The second argument of HandleKey extends the selection and the third is the command
  // modifier. Carets count characters, not bytes: after the é the caret is 3, though four bytes
  // precede it.
  struct Step {
    std::function<void()> act;
    const char* text;
    int caret;
    const char* selected;
  } steps[] = {
      {[&] { t.InsertText("hello"); }, "hello", 5, ""},
      {[&] { t.HandleKey("left", false, false); }, "hello", 4, ""},
      {[&] { t.HandleKey("left", true, false); }, "hello", 3, "l"},
      {[&] { t.HandleKey("left", true, false); }, "hello", 2, "ll"},
      {[&] { t.InsertText("\xC3\xA9\n"); }, "he\xC3\xA9o", 3, ""},  // é replaces the selection; the line break is dropped
      {[&] { t.HandleKey("backspace", false, false); }, "heo", 2, ""},
      {[&] { t.HandleKey("home", true, false); }, "heo", 0, "he"},
      {[&] { t.HandleKey("right", false, false); }, "heo", 2, ""},  // collapses to the selection's end
      {[&] { t.HandleKey("delete", false, false); }, "he", 2, ""},
      {[&] { t.HandleKey("a", false, true); }, "he", 2, "he"},
      {[&] { t.HandleKey("c", false, true); }, "he", 2, "he"},
      {[&] { t.HandleKey("end", false, false); }, "he", 2, ""},
      {[&] { t.HandleKey("v", false, true); }, "hehe", 4, ""},
      {[&] { t.HandleKey("a", false, true); t.HandleKey("x", false, true); }, "", 0, ""},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].act();
    EXPECT_EQ(t.text, steps[i].text) << "step " << i;
    EXPECT_EQ(t.caretPosition, steps[i].caret) << "step " << i;
    EXPECT_EQ(t.SelectedText(), steps[i].selected) << "step " << i;
  }
  // The cut in the last step replaced the "he" that was copied earlier.
  EXPECT_EQ(ui.GetClipboard().Get(), "hehe");
  EXPECT_EQ(changes.back(), "");
  // The six are the two insertions, backspace, delete, paste and cut. Moving, selecting and
  // copying report nothing, and typing over a selection counts as one change, not two.
  EXPECT_EQ(changes.size(), 6u);

  t.characterLimit = 3;
  t.InsertText("abcdef");
  // Text that is too long is cut to what still fits, not refused as a whole.
  EXPECT_EQ(t.text, "abc");
  t.HandleKey("a", false, true);
  // The selected text is taken out before the limit is applied, otherwise a full field could not
  // be typed over.
  t.InsertText("xy");
  EXPECT_EQ(t.text, "xy");
}

// A caret moved by any count stops at the ends of the text (a count near the int limits used to overflow).
TEST_F(WidgetTest, MovingTheCaretByAHugeCountStopsAtTheEnds) {
  TextInput& t = At("Field", {0, 0}, {100, 30}).AddComponent<TextInput>();
  // Adding 3 and INT_MAX does not fit in an int, so the sum has to be limited before it is stored.
  // When extending, the anchor stays at the start position: from 2 to the end selects "llo", and
  // from 5 to the end selects nothing. The last row is an ordinary move for comparison.
  struct Row {
    int from, delta;
    bool extend;
    int caret;
    const char* selected;
  } rows[] = {
      {3, INT_MAX, false, 5, ""},        {3, INT_MIN, false, 0, ""},      {5, INT_MAX, true, 5, ""},
      {0, INT_MIN, true, 0, ""},         {2, INT_MAX - 1, true, 5, "llo"}, {4, INT_MIN + 1, true, 0, "hell"},
      {1, 2, false, 3, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.from) + " by " + std::to_string(row.delta));
    t.SetText("hello");
    // Passing false moves the anchor along with the caret, so no selection from an earlier row is
    // left.
    t.MoveCaretTo(row.from, false);
    t.MoveCaret(row.delta, row.extend);
    EXPECT_EQ(t.caretPosition, row.caret);
    EXPECT_EQ(t.SelectedText(), row.selected);
  }
  // A caret set out of range by a script is brought back first.
  t.caretPosition = t.selectionAnchor = INT_MAX;
  t.MoveCaret(INT_MAX, false);
  EXPECT_EQ(t.caretPosition, 5);
}

TEST_F(WidgetTest, MaskedFieldsShowStarsAndKeepTheirText) {
  TextInput& t = At("Pin", {0, 0}, {100, 30}).AddComponent<TextInput>();
  t.masked = true;
  // The middle value is how many characters at the end stay readable. A count beyond the length
  // shows everything, as with "ab" and 5. Characters are counted, not bytes, so "été" with 1 gives
  // two stars and an é.
  struct Case {
    const char* text;
    int clear;
    const char* shown;
  } cases[] = {{"12345", 0, "*****"}, {"12345", 2, "***45"}, {"ab", 5, "ab"}, {"\xC3\xA9t\xC3\xA9", 1, "**\xC3\xA9"}, {"", 1, ""}};
  for (const Case& c : cases) {
    t.text = c.text;
    t.clearTailCount = c.clear;
    EXPECT_EQ(t.DisplayedText(), c.shown) << c.text;
    EXPECT_EQ(t.DisplayText(), c.shown) << "it prints as the screen shows it: " << c.text;
    EXPECT_EQ(t.text, c.text) << "and keeps its text";
  }
  // A known value goes in first, so a copy that did happen would show as a difference.
  ui.GetClipboard().Set("before");
  t.text = "secret";
  t.Activate();
  t.HandleKey("a", false, true);
  t.HandleKey("c", false, true);
  EXPECT_EQ(ui.GetClipboard().Get(), "before") << "a masked field is never copied";
}

// Only one field has the focus at a time. Each way of losing it is tried in turn, and the order of
// the end-edit calls is checked in one list near the end.
TEST_F(WidgetTest, FocusMovesAndEditsEnd) {
  TextInput& a = At("A", {0, 0}, {100, 30}).AddComponent<TextInput>();
  TextInput& b = At("B", {0, 100}, {100, 30}).AddComponent<TextInput>();
  std::vector<std::string> ended;
  a.onEndEdit.AddListener([&](const std::string& v) { ended.push_back("A:" + v); });
  b.onEndEdit.AddListener([&](const std::string& v) { ended.push_back("B:" + v); });
  world.Step(1.0 / 60);

  a.Activate();
  ui.TextEntered("one");
  b.Activate();  // a's edit ends
  EXPECT_FALSE(a.IsFocused());
  EXPECT_EQ(ui.Focused(), &b);
  ui.TextEntered("two");
  EXPECT_TRUE(ui.KeyPressed("return", false, false));
  EXPECT_EQ(ui.Focused(), nullptr);
  // Text entered without a focused field is dropped. The list below confirms it, as both fields
  // report their old text later.
  ui.TextEntered("lost");  // nobody has the focus
  // False tells the caller that no field used the key.
  EXPECT_FALSE(ui.KeyPressed("left", false, false));

  Press({50, 15});  // a press on a focuses it
  Release({50, 15});
  EXPECT_TRUE(a.IsFocused());
  // Nothing lies at this point, and a press there takes the focus away. The edit ends again with
  // "one", although the text did not change this time.
  Press({500, 500});  // a press on nothing ends the edit
  Release({500, 500});
  EXPECT_FALSE(a.IsFocused());

  b.Activate();
  b.Object().SetActive(false);  // leaving the hierarchy ends the edit too
  // In order: b taking the focus, Return in b, the press on nothing, and b being deactivated. An
  // end is reported even when nothing was typed.
  EXPECT_EQ(ended, (std::vector<std::string>{"A:one", "B:two", "A:one", "B:two"}));
  EXPECT_EQ(ui.Focused(), nullptr);
  b.interactable = false;
  b.Object().SetActive(true);
  // A field that is not interactable ignores the request, even though its object is active again.
  b.Activate();
  EXPECT_FALSE(b.IsFocused());
}

TEST_F(WidgetTest, EveryWidgetTypeIsRegisteredForScripts) {
  SceneObject& o = world.CreateObject("Holder", canvas);
  for (const char* name : {"Label", "Button", "Image", "RawImage", "Outline", "AlphaGroup", "TextInput", "ScrollView",
                           "RectPlacement", "Canvas", "WorldCanvas", "TouchStick", "TouchButton", "TouchLookArea"}) {
    const TypeInfo* type = Registry::Find(name);
    ASSERT_NE(type, nullptr) << name;
    ASSERT_TRUE(type->factory) << name;
    // The factory makes the component, and the object then takes it over. All the types go on one
    // holder, so they must also be able to exist side by side.
    Component& c = o.AddComponent(type->factory());
    EXPECT_EQ(c.Type(), type) << name;
    EXPECT_EQ(o.GetComponentByTypeName(name), &c) << name;
  }
  Component* label = o.GetComponentByTypeName("Label");
  const FieldInfo* text = label->Type()->FindField("text");
  ASSERT_NE(text, nullptr);
  text->set(*label, Value("<b>Hi</b>"));
  EXPECT_EQ(Value(Ref<Entity>(label)).ToString(), "<b>Hi</b>") << "a label prints as its text";
  // The markup is taken out when the field is read; the label's text itself keeps it.
  EXPECT_EQ(label->Type()->FindField("plainText")->get(*label).ToString(), "Hi");
  const FieldInfo* enabled = label->Type()->FindField("enabled");
  ASSERT_NE(enabled, nullptr);
  enabled->set(*label, Value(false));
  EXPECT_FALSE(label->IsEnabled());

  Component* button = o.GetComponentByTypeName("Button");
  int clicks = 0;
  static_cast<Button*>(button)->onClick.AddListener([&] { ++clicks; });
  // Calling by name goes through the same checks and listeners as a direct click, so the alpha
  // group on this holder must let clicks through by default. The returned bool arrives as a value
  // and prints as "true".
  EXPECT_EQ(world.CallOperation(*button, "Click", {})->ToString(), "true");
  EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, RawImageRefusesPixelsOfTheWrongSize) {
  RawImage& r = At("Raw", {0, 0}, {10, 10}).AddComponent<RawImage>();
  // Four bytes a pixel: 2 * 1 * 4 = 8 matches the data given.
  EXPECT_TRUE(r.SetPixels(2, 1, std::vector<uint8_t>(8, 255)));
  EXPECT_EQ(r.PixelVersion(), 1u);
  // A 2x2 image needs 16 bytes and gets 8.
  EXPECT_FALSE(r.SetPixels(2, 2, std::vector<uint8_t>(8, 0)));
  // An empty image is refused, though zero bytes would match its size.
  EXPECT_FALSE(r.SetPixels(0, 0, {}));
  EXPECT_EQ(r.PixelWidth(), 2);
  EXPECT_EQ(r.PixelHeight(), 1);
  EXPECT_EQ(r.Pixels()[0], 255);
  // A refused call leaves size, pixels and version as they were, so the version counts accepted
  // images only.
  EXPECT_EQ(r.PixelVersion(), 1u);
}

TEST_F(WidgetTest, LabelsReportTheWidthAndHeightTheirTextNeeds) {
  Label& label = At("Tip", {0, 0}, {10, 10}).AddComponent<Label>();
  label.text = "Sharp stone";
  const float plain = label.PreferredWidth();
  // Without a width the height is that of unwrapped text, even though this label's rect is only 10
  // pixels wide.
  const float oneLine = label.PreferredHeight();
  EXPECT_GT(plain, 0);
  EXPECT_GE(oneLine, label.fontSize);
  label.text = "<color=#ffd24a>Sharp</color> stone";
  EXPECT_FLOAT_EQ(label.PreferredWidth(), plain) << "markup takes no room";
  // Each word is about half of the text, so one fits in seven tenths of the width but both do not.
  EXPECT_NEAR(label.PreferredHeight(plain * 0.7f), 2 * oneLine, 1e-3) << "wrapped to two lines";
  label.wrap = false;
  EXPECT_FLOAT_EQ(label.PreferredHeight(plain * 0.7f), oneLine) << "a label that does not wrap stays one line";
  const FieldInfo* width = label.Type()->FindField("preferredWidth");
  ASSERT_NE(width, nullptr);
  EXPECT_FLOAT_EQ(float(width->get(label).AsDouble()), plain);
}

// The sprite's rect is left, bottom, width and height in texture pixels, while its UV rect is two
// corners from 0 to 1. QuadIn first fits the sprite into the rect and then fills it from the left,
// cutting the UVs by the same share.
TEST_F(WidgetTest, AnImageDrawsItsSpritesPartFittedAndFilled) {
  auto texture = std::make_shared<Texture>(64, 32);
  std::shared_ptr<Sprite> sprite = Sprite::Create("Stone", texture, {16, 0, 32, 40});
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->rect, glm::vec4(16, 0, 32, 32)) << "clipped to the texture";
  // 16/64 = 0.25 and (16 + 32)/64 = 0.75 across, and the full height of 32 upwards.
  EXPECT_EQ(sprite->UvRect(), glm::vec4(0.25f, 0, 0.75f, 1));
  // Without a texture there is no sprite, and Create returns null.
  EXPECT_FALSE(Sprite::Create("None", nullptr));

  Image& image = At("Icon", {100, 100}, {200, 100}).AddComponent<Image>();
  const UiRect rect{{100, 100}, {300, 200}};
  // The sprite part is 32x32, so in a rect of 200x100 it is shown as 100x100 with 50 pixels free
  // on each side, from x = 150 to 250. Filled a quarter, it ends at 150 + 25 = 175, and u ends at
  // 0.25 + 0.25 * 0.5 = 0.375.
  struct Case {
    const char* what;
    bool sprite, preserveAspect;
    float fill;
    UiRect rect;
    glm::vec4 uv;
  } cases[] = {
      {"plain rect", false, false, 1, rect, {0, 0, 1, 1}},
      {"plain rect, half filled", false, false, 0.5f, {{100, 100}, {200, 200}}, {0, 0, 0.5f, 1}},
      {"stretched sprite", true, false, 1, rect, {0.25f, 0, 0.75f, 1}},
      {"square sprite kept square, centred", true, true, 1, {{150, 100}, {250, 200}}, {0.25f, 0, 0.75f, 1}},
      {"kept square, filled a quarter", true, true, 0.25f, {{150, 100}, {175, 200}}, {0.25f, 0, 0.375f, 1}},
  };
  for (const Case& c : cases) {
    image.sprite = c.sprite ? sprite : nullptr;
    image.preserveAspect = c.preserveAspect;
    image.fillAmount = c.fill;
    const Image::Quad q = image.QuadIn(rect);
    EXPECT_EQ(q.rect.min, c.rect.min) << c.what;
    EXPECT_EQ(q.rect.max, c.rect.max) << c.what;
    EXPECT_EQ(q.uv, c.uv) << c.what;
  }

  // Scripts name the sprite by its asset name.
  AssetRegistry::Add(sprite);
  const FieldInfo* field = image.Type()->FindField("sprite");
  ASSERT_NE(field, nullptr);
  field->set(image, Value("Stone"));
  EXPECT_EQ(image.sprite, sprite);
  EXPECT_EQ(field->get(image).ToString(), "Stone");
  // The registry is shared by the whole process and would otherwise keep the sprite and its name
  // for the tests that follow.
  AssetRegistry::Clear();
}

}  // namespace
