// The toolkit's widgets on a headless world stepped by hand with the UI and tween systems: quick messages and
// their display times, tooltips after their delay, the navigation bar, the press-and-release button, the
// notepad and the intro splash.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_system.h"
#include "toolkit/scheduler.h"
#include "toolkit/util.h"
#include "toolkit/widgets.h"

using namespace veloria;

namespace {

// A box template: a canvas root with the box behaviour, "BG" fitted to its "Text".
template <class Box>
void BuildTestBox(SceneObject& root) {
  World& world = root.GetWorld();
  // The setup callbacks fill in a component as it is added, before its behaviour can start with
  // default values.
  root.AddComponent<Canvas>([](Canvas& c) { c.overrideSorting = true; });
  root.AddComponent<AlphaGroup>([](AlphaGroup& g) { g.blocksPointer = false; });
  SceneObject& bg = world.CreateObject("BG", &root);
  bg.AddComponent<RectPlacement>([](RectPlacement& p) {
    p.Place({0, 0}, {0, 0}, {10, 10});
    // With the pivot in the middle, the box grows evenly to both sides when FitToText resizes it,
    // and its position stays its centre.
    p.pivot = glm::vec2(0.5f);
  });
  bg.AddComponent<Image>();
  // Sizes flow both ways here: BG takes its size from the text plus this padding, and the text
  // then stretches over BG.
  bg.AddComponent<FitToText>([](FitToText& f) { f.padding = {20, 10}; });
  SceneObject& text = world.CreateObject("Text", &bg);
  text.AddComponent<RectPlacement>().Stretch();
  text.AddComponent<Label>();
  // Added last, so the alpha group, BG and Text already exist when the box behaviour is attached.
  root.AddComponent<Box>();
}

// Registers the body under a name that TemplateRef looks up later; the macro supplies root, the
// object to fill.
VELORIA_TEMPLATE("TestMessage") { BuildTestBox<ZuQuickMessageBox>(root); }
VELORIA_TEMPLATE("TestRectMessage") { BuildTestBox<ZuQuickMessageRectBox>(root); }
VELORIA_TEMPLATE("TestTip") { BuildTestBox<ZuToolTipBox>(root); }
VELORIA_TEMPLATE("TestOption") {
  root.AddComponent<RectPlacement>().Place({0.5f, 0.5f}, {0, 0}, {10, 10});
  root.AddComponent<Button>();
  // The caption is a child, so code that wants the option's text has to search the children of the
  // root.
  root.GetWorld().CreateObject("Caption", &root).AddComponent<Label>().fontSize = 20;
  root.AddComponent<ZuToolTip>();
}
VELORIA_TEMPLATE("TestNotepad") {
  root.AddComponent<Canvas>();
  SceneObject& field = root.GetWorld().CreateObject("Field", &root);
  field.AddComponent<RectPlacement>().Place({0.5f, 0.5f}, {0, 0}, {300, 40});
  TextInput& input = field.AddComponent<TextInput>();
  // The pad reaches its field through this reference and not by name, so the template has to link
  // the two.
  root.AddComponent<ZuNotepad>().m_textInput = Ref<TextInput>(input);
}

class ZuWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    canvas = &world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    // Stretched over the screen, so that children anchored at (0, 0) can be placed in screen
    // pixels.
    canvas->AddComponent<RectPlacement>().Stretch();
    messages = &world.CreateObject("Messages").AddComponent<ZuQuickMessageManager>(
        [](ZuQuickMessageManager& m) { m.m_quickMessageTemplate = TemplateRef("TestMessage"); });
    tips = &world.CreateObject("Tips").AddComponent<ZuToolTipManager>(
        [](ZuToolTipManager& m) { m.m_toolTipTemplate = TemplateRef("TestTip"); });
    // One frame lets both managers start before a test uses them.
    Frames(1);
  }

  void Frames(int n) {
    // A frame is 0.05 s, so frame counts below turn into time at 20 to the second.
    for (; n > 0; --n) world.Step(0.05);
  }
  // A placed object with its centre at a screen point.
  SceneObject& At(const char* name, glm::vec2 centre, glm::vec2 size, SceneObject* parent = nullptr) {
    SceneObject& o = world.CreateObject(name, parent ? parent : canvas);
    o.AddComponent<RectPlacement>().Place({0, 0}, centre, size);
    // The pivot moves to the middle so that the point given to Place becomes the centre and not a
    // corner.
    o.GetComponent<RectPlacement>()->pivot = glm::vec2(0.5f);
    return o;
  }
  void PointerTo(glm::vec2 p) { world.input().pointerPosition = p; }
  // Press and release get a frame each, since both in one frame would leave no change to detect. A
  // tap therefore costs 0.1 s, which matters where a test counts time.
  void Tap(glm::vec2 p) {
    PointerTo(p);
    world.input().SetPointerButton(0, true);
    Frames(1);
    world.input().SetPointerButton(0, false);
    Frames(1);
  }
  // Only the latest message; a test that follows an older one has to keep its own Ref.
  SceneObject* Message() const { return messages->m_lastObjCreated.Get(); }

  World world;
  UiSystem ui{world};
  TweenSystem tweens{world};
  SceneObject* canvas = nullptr;
  ZuQuickMessageManager* messages = nullptr;
  ZuToolTipManager* tips = nullptr;
};

TEST_F(ZuWidgetsTest, MessageStaysForATimeByItsLengthOrAsForced) {
  struct Case {
    std::string text;
    // 0 lets the text length decide the time; a positive value replaces it.
    float force;
    // The numbers fit 0.16 s per character with a minimum of 1 s: 25 give 4 s, while "abc" would
    // give 0.48 s and is raised to 1. The seven accented letters give 1.12 s; their 14 bytes would
    // give 2.24 s.
    float seconds;
  } cases[] = {
      {"abc", 0, 1},
      {std::string(25, 'x'), 0, 4},
      {std::string(60, 'y'), 2.5f, 2.5f},
      {"abc", 2.5f, 2.5f},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 0, 1.12f},  // characters, not bytes
  };
  for (const Case& c : cases) {
    // For the forced cases the factor is 0, which brings the length time to nothing and shows that
    // the minimum of 1 s is applied after the factor.
    EXPECT_FLOAT_EQ(ZuQuickMessageManager::GetDelayByMessageLength(c.text, c.force > 0 ? 0 : 1),
                    c.force > 0 ? 1.f : c.seconds)
        << c.text;
    messages->ShowMessage(c.text, glm::vec3(400, 300, 0), c.force);
    // A Ref turns false when its object is destroyed, so it can be tested safely after the message
    // has gone.
    Ref<SceneObject> shown(*Message());
    // For 1 s this runs about 17 frames, to roughly 0.85 s; the six frames after it go to about
    // 1.15 s. The two checks thus close in on the expected time from both sides.
    Frames(int((c.seconds - 0.15f) / 0.05f));
    EXPECT_TRUE(shown) << c.text << " is still shown shortly before " << c.seconds << " s";
    Frames(6);
    EXPECT_FALSE(shown) << c.text << " is gone after " << c.seconds << " s";
  }
  // The factor multiplies the length time: 25 * 0.16 * 2 = 8.
  EXPECT_FLOAT_EQ(ZuQuickMessageManager::GetDelayByMessageLength(std::string(25, 'x'), 2), 8);
}

TEST_F(ZuWidgetsTest, MessageShowsItsTextFromItsSecondFrameAndReplacesTheFirst) {
  // No position is passed, so the message goes to the manager's default point, checked further
  // down.
  messages->ShowMessage("first notice", 0);
  Ref<SceneObject> first(*Message());
  Label* label = ZuUtil::FindInChildrenIncludingInactive(*first, "Text")->GetComponent<Label>();
  EXPECT_EQ(label->text, "first notice");
  AlphaGroup* group = first->GetComponent<AlphaGroup>();
  // The box needs a frame to fit its background to the text, and staying transparent meanwhile
  // keeps the unfitted size out of sight.
  Frames(1);
  EXPECT_EQ(group->alpha, 0) << "hidden in the frame it is made";
  Frames(1);
  EXPECT_EQ(group->alpha, 1) << "shown from its second frame";
  // At the default point: half the screen's width, a tenth of its height.
  RectPlacement* bg = ZuUtil::FindInChildrenIncludingInactive(*first, "BG")->GetComponent<RectPlacement>();
  EXPECT_FLOAT_EQ(bg->Position().x, 640);
  EXPECT_FLOAT_EQ(bg->Position().y, 72);
  // BG starts 10 wide in the template, so more than 60 can only come from fitting.
  EXPECT_GT(bg->Rect().Size().x, 60) << "the background fits its text";

  messages->ShowMessage("second", 0);
  // The old message is switched off inside the call but destroyed with the next frame, so the two
  // never show together.
  EXPECT_FALSE(first->ActiveSelf()) << "the first one leaves the screen at once";
  Frames(1);
  EXPECT_FALSE(first);
  ASSERT_NE(Message(), nullptr);

  messages->m_bOnlyAllowOne = false;
  // "second" lasts the minimum of 1 s, far longer than the frames run here, so if it vanished the
  // cause would be replacement and not its time.
  Ref<SceneObject> second(*Message());
  messages->ShowMessage("third", 0);
  Frames(1);
  EXPECT_TRUE(second) << "several may show when allowed";
}

TEST_F(ZuWidgetsTest, MessageBoxIsKeptOnTheScreen) {
  struct Case {
    glm::vec3 at;
    const char* templateName;
    const char* what;
  } cases[] = {{{5, 300, 0}, "TestMessage", "left edge"},
               {{1275, 300, 0}, "TestMessage", "right edge"},
               {{640, 719, 0}, "TestMessage", "top"},
               {{5, 300, 0}, "TestRectMessage", "a rect box stays where it was put"}};
  for (const Case& c : cases) {
    messages->m_quickMessageTemplate = TemplateRef(c.templateName);
    // The forced 5 s keep each message alive while it is measured.
    messages->ShowMessage("a message of some length", c.at, 5);
    SceneObject* message = Message();
    // The final place is read after the second frame, when the box has been fitted and shown.
    Frames(2);
    const UiRect r = ZuUtil::FindInChildrenIncludingInactive(*message, "BG")->GetComponent<RectPlacement>()->Rect();
    if (std::string(c.templateName) == "TestRectMessage") {
      // Its centre is at x = 5, so a box wider than 10 that nobody moves must stick out on the
      // left. The limits below would fail for it, hence the continue.
      EXPECT_LT(r.min.x, 0) << c.what;
      continue;
    }
    EXPECT_GE(r.min.x, -0.01f) << c.what;
    EXPECT_LE(r.max.x, 1280.01f) << c.what;
    EXPECT_LE(r.max.y, 720) << c.what;
  }
  // Without a template nothing is made, and it says so.
  messages->m_quickMessageTemplate = TemplateRef("NoSuchTemplate");
  // An unchanged pointer shows both that no object was made and that the earlier message was not
  // given up for one that failed.
  SceneObject* before = Message();
  messages->ShowMessage("lost", 0);
  EXPECT_EQ(Message(), before);
}

TEST_F(ZuWidgetsTest, TooltipShowsAfterItsDelayAndGoesWhenThePointerLeaves) {
  SceneObject& element = At("Element", {300, 300}, {200, 50});
  element.AddComponent<Image>();
  ZuToolTip& tip = element.AddComponent<ZuToolTip>([](ZuToolTip& t) { t._text = "Helpful words"; });
  PointerTo({300, 300});
  Frames(1);
  // The timer is 0 when nothing is pending, so any other value means that a delayed tip is on its
  // way.
  EXPECT_NE(tip._delayTimer, 0) << "armed when the pointer entered";
  // The timer was armed in the frame before, so this is 0.4 s into the delay; three more frames
  // make 0.55 s, just past the 0.5 s.
  Frames(8);
  EXPECT_FALSE(tip.m_tipInstance) << "nothing after 0.4 s";
  Frames(3);
  ASSERT_TRUE(tip.m_tipInstance) << "shown once 0.5 s have passed";
  SceneObject* shown = tip.m_tipInstance.Get();
  EXPECT_EQ(ZuUtil::FindInChildrenIncludingInactive(*shown, "Text")->GetComponent<Label>()->text, "Helpful words");
  // As a child of the element the tip is destroyed together with it, which the end of this test
  // relies on.
  EXPECT_EQ(shown->Parent(), &element);
  Frames(2);
  const UiRect r = ZuUtil::FindInChildrenIncludingInactive(*shown, "BG")->GetComponent<RectPlacement>()->Rect();
  EXPECT_NEAR(r.Center().y, 348, 0.01) << "48 pixels above the element";
  // If the tip caught the pointer, it could take the hover away from the element and so close
  // itself.
  EXPECT_EQ(ui.HitTest(r.Center()), nullptr) << "the tip does not catch the pointer";

  Ref<SceneObject> shownRef(*shown);
  PointerTo({900, 600});
  Frames(1);
  // The reference is cleared as soon as the pointer leaves, while the object itself goes a frame
  // later; hence the separate Ref.
  EXPECT_FALSE(tip.m_tipInstance);
  EXPECT_EQ(tip._delayTimer, 0);
  Frames(1);
  EXPECT_FALSE(shownRef);

  // Leaving before the delay shows nothing; destroying the element takes its tip along.
  PointerTo({300, 300});
  Frames(4);
  PointerTo({900, 600});
  // Half a second more passes the moment at which the first timer would have fired, so a timer
  // that was not cancelled would show a tip here.
  Frames(10);
  EXPECT_FALSE(tip.m_tipInstance);
  PointerTo({300, 300});
  Frames(12);
  ASSERT_TRUE(tip.m_tipInstance);
  Ref<SceneObject> last(*tip.m_tipInstance.Get());
  veloria::Destroy(&element);
  Frames(1);
  EXPECT_FALSE(last);
}

TEST_F(ZuWidgetsTest, TooltipAtACustomLocationWithItsCornerThere) {
  SceneObject& element = At("Element", {300, 300}, {200, 50});
  element.AddComponent<Image>();
  ZuToolTip& tip = element.AddComponent<ZuToolTip>();
  EXPECT_EQ(tip._text, "Change this text to the tooltip you want!");
  tip.SetCustomLocationSetup({100, 500, 0});
  tip.SetAlignment(0);
  // Called directly, so neither the pointer nor the delay is involved.
  tip.ShowTip();
  Frames(2);
  SceneObject* shown = tip.m_tipInstance.Get();
  ASSERT_NE(shown, nullptr);
  const UiRect r = ZuUtil::FindInChildrenIncludingInactive(*shown, "BG")->GetComponent<RectPlacement>()->Rect();
  // Alignment 0 puts the lower-left corner of the box on the custom point, where the default setup
  // centres the box above its element.
  EXPECT_NEAR(r.min.x, 100, 0.01);
  EXPECT_NEAR(r.min.y, 500, 0.01);
}

TEST_F(ZuWidgetsTest, NavigationBarOpensBelowItsButtonAndCloses) {
  // Centre (200, 600) and size 160x30 put the left edge at 120, the top at 615 and the bottom at
  // 585; the positions expected below follow from these.
  SceneObject& barObject = At("Bar", {200, 600}, {160, 30});
  barObject.AddComponent<Button>();
  ZuSimpleNavBar& bar = barObject.AddComponent<ZuSimpleNavBar>();
  bar._navOptionTemplate = TemplateRef("TestOption");
  std::vector<std::string> called;
  bar.AddOption("Alpha", [&] { called.push_back("Alpha"); }, "First tip");
  bar.AddOption("A much longer one", [&] { called.push_back("Long"); }, "Second tip");
  Frames(1);
  // Nothing assigned this button: the bar found the one on its own object by the end of the first
  // frame.
  EXPECT_EQ(bar._mainNavButton.Get(), barObject.GetComponent<Button>());

  Tap({200, 600});
  Frames(1);
  ASSERT_TRUE(bar._menuIsExpanded);
  ASSERT_EQ(bar.options.size(), 2u);
  SceneObject* first = bar.options[0]._Obj.Get();
  SceneObject* second = bar.options[1]._Obj.Get();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Parent(), &barObject);
  EXPECT_EQ(first->GetComponentInChildren<Label>()->text, "Alpha");
  EXPECT_EQ(first->GetComponent<ZuToolTip>()->_text, "First tip");
  EXPECT_EQ(first->GetComponent<ZuToolTip>()->_alignment, 0);
  // The upper-left corner of the bar, 200 - 80 and 600 + 15. With alignment 0 the tip stands on
  // top of the bar and leaves the options below it free.
  EXPECT_EQ(glm::vec2(first->GetComponent<ZuToolTip>()->_vCustomLocation), glm::vec2(120, 615));
  const UiRect a = first->GetComponent<RectPlacement>()->Rect(), b = second->GetComponent<RectPlacement>()->Rect();
  EXPECT_FLOAT_EQ(a.min.x, 120) << "left edges line up with the button";
  // The option is as wide as its caption asks for plus 20, not the 10 pixels of the template.
  EXPECT_FLOAT_EQ(a.Size().x, first->GetComponentInChildren<Label>()->PreferredSize().x + 20);
  EXPECT_GT(b.Size().x, a.Size().x) << "sized to its text";
  EXPECT_LT(a.max.y, 600) << "below the button";
  EXPECT_FLOAT_EQ(b.max.y, a.min.y) << "stacked downwards";

  Tap(a.Center());
  EXPECT_EQ(called, std::vector<std::string>{"Alpha"});
  EXPECT_FALSE(bar._menuIsExpanded);
  // The options are destroyed with the next frame, so the children are counted only after it.
  Frames(1);
  EXPECT_EQ(barObject.Children().size(), 0u);

  // A press elsewhere closes the menu 0.2 s later.
  bar.ExpandMenu();
  Frames(1);
  // The tap uses up at most 0.1 s of the 0.2 s, so the menu is still open right after it; three
  // more frames pass the limit. The wait leaves time for a press on an option to be handled first.
  Tap({900, 100});
  EXPECT_TRUE(bar._menuIsExpanded);
  Frames(3);
  EXPECT_FALSE(bar._menuIsExpanded);

  // Closing and opening again at once is not undone by the close still pending.
  bar.ExpandMenu();
  Frames(1);
  Tap({900, 100});
  // The tap has left a delayed close pending. It must not hit the menu that is opened again here,
  // and the six frames, 0.3 s, run past the time at which it would.
  bar.CloseMenu();
  bar.ExpandMenu();
  Frames(6);
  EXPECT_TRUE(bar._menuIsExpanded);
  bar.Reset();
  EXPECT_TRUE(bar.options.empty());
  EXPECT_FALSE(bar._menuIsExpanded);
  Frames(1);
  EXPECT_EQ(barObject.Children().size(), 0u);
}

TEST_F(ZuWidgetsTest, ZuButtonTellsPressAndReleaseAfterTheButtonsOwnHandling) {
  SceneObject& o = At("Hold", {300, 300}, {100, 40});
  ZuButton& button = o.AddComponent<ZuButton>();
  std::vector<std::string> events;
  button.onPointerDown.AddListener([&] { events.push_back("pointer down"); });
  button.onDown.AddListener([&] { events.push_back("down"); });
  button.onClick.AddListener([&] { events.push_back("click"); });
  button.onUp.AddListener([&] { events.push_back("up"); });
  Tap({300, 300});
  // The press frame gives the first two and the release frame the last two. A click therefore runs
  // before onUp, and handlers may count on that order.
  EXPECT_EQ(events, (std::vector<std::string>{"pointer down", "down", "click", "up"}));

  events.clear();
  PointerTo({300, 300});
  // Button 1 goes through the same press and release over the same spot, so only the button number
  // can account for the silence.
  world.input().SetPointerButton(1, true);
  Frames(1);
  world.input().SetPointerButton(1, false);
  Frames(1);
  EXPECT_TRUE(events.empty()) << "only the primary button";
}

TEST_F(ZuWidgetsTest, NotepadEditsAndHandsTheTextOverOnce) {
  ZuNotepad* pad = ZuNotepad::OpenFile("draft", TemplateRef("TestNotepad"));
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->GetText(), "draft");
  TextInput& input = *pad->m_textInput.Get();
  // Activating the field puts the cursor behind the existing text, so the insertion continues
  // "draft" instead of going in front of it.
  input.Activate();
  input.InsertText(" two");
  std::vector<std::string> saved;
  pad->m_onClickedSavedCallback = [&](const std::string& t) { saved.push_back(t); };
  Ref<SceneObject> window(pad->Object());
  pad->OnClickedSave();
  // The window is destroyed only with the next frame, so a second click can still reach it; the
  // text must not be handed over twice.
  pad->OnClickedSave();
  EXPECT_EQ(saved, std::vector<std::string>{"draft two"});
  Frames(1);
  EXPECT_FALSE(window);

  // Cancel without a callback still closes; a template without a notepad gives none.
  ZuNotepad* other = ZuNotepad::OpenFile("x", TemplateRef("TestOption"));
  // This template exists and can be built but holds no ZuNotepad, whereas "Nope" at the end is not
  // registered at all. Callers have to check for null in both cases.
  EXPECT_EQ(other, nullptr);
  ZuNotepad* cancelled = ZuNotepad::OpenFile("keep", TemplateRef("TestNotepad"));
  Ref<SceneObject> cancelledWindow(cancelled->Object());
  cancelled->OnClickedCancel();
  Frames(1);
  EXPECT_FALSE(cancelledWindow);
  EXPECT_EQ(ZuNotepad::OpenFile("x", TemplateRef("Nope")), nullptr);
}

TEST_F(ZuWidgetsTest, SplashFadesInAndOutBeforeItGoes) {
  SceneObject& splashRoot = world.CreateObject("Splash");
  splashRoot.AddComponent<Canvas>();
  AlphaGroup& group = splashRoot.AddComponent<AlphaGroup>();
  SceneObject& closeObject = At("Close", {640, 300}, {100, 40}, &splashRoot);
  Button& close = closeObject.AddComponent<Button>();
  ZuIntroSplash& splash = splashRoot.AddComponent<ZuIntroSplash>([&](ZuIntroSplash& s) {
    s.m_closeButton = Ref<Button>(close);
    s.m_fadeSeconds = 0.4f;
  });
  // Found while the component is being added, before any frame has run and without the test
  // setting it.
  EXPECT_EQ(splash.m_canvasGroup.Get(), &group);
  // 0.05 s of a 0.4 s fade, so alpha is still low; eight more frames reach 0.45 s, past its end.
  Frames(1);
  EXPECT_LT(group.alpha, 0.5f);
  Frames(8);
  EXPECT_FLOAT_EQ(group.alpha, 1);
  Ref<SceneObject> splashRef(splashRoot);
  Tap({640, 300});
  Frames(1);
  // The click starts a fade out and does not destroy the splash at once. The ten frames that
  // follow, 0.5 s, cover the whole 0.4 s.
  EXPECT_TRUE(splashRef);
  EXPECT_LT(group.alpha, 1);
  Frames(10);
  EXPECT_FALSE(splashRef);
}

TEST(LabelPreferredSize, GrowsWithTextAndSizeAndWraps) {
  // No UI system and no canvas: the preferred size is worked out from the label alone.
  World world;
  SceneObject& o = world.CreateObject("L");
  Label& label = o.AddComponent<Label>([](Label& l) { l.fontSize = 20; });
  label.text = "Hi";
  const glm::vec2 small = label.PreferredSize();
  label.text = "Hi there, traveller";
  const glm::vec2 wide = label.PreferredSize();
  EXPECT_GT(small.x, 10);
  // 19 characters against 2; the factor of 4 leaves room for letters of different widths.
  EXPECT_GT(wide.x, 4 * small.x);
  // Without a width limit the text stays on one line, whose height equals the font size.
  EXPECT_FLOAT_EQ(wide.y, 20);
  label.fontSize = 40;
  EXPECT_NEAR(label.PreferredSize().x, 2 * wide.x, 0.5f);
  // At size 40 the text needs about twice wide.x, so this limit forces at least one break, and the
  // height must exceed the 40 of a single line.
  const glm::vec2 wrapped = label.PreferredSize(wide.x);
  EXPECT_GT(wrapped.y, 40) << "wraps onto more lines";
  EXPECT_LE(wrapped.x, wide.x);
  label.text = "<b>Hi</b>";
  // Back to 20, the size at which small was measured, so that only the bold face differs.
  label.fontSize = 20;
  EXPECT_GT(label.PreferredSize().x, small.x) << "bold is wider";
  label.text = "";
  // Empty text takes no room at all, not even the height of a line.
  EXPECT_EQ(label.PreferredSize(), glm::vec2(0));
}

}  // namespace
