// Pointer listeners (enter, exit, presses and releases on the object under the pointer and above it), the enter
// and exit events of any widget, canvases that override sorting, rects placed by their pivot, and FitToText.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/ui/ui_system.h"

using namespace veloria;

namespace {

class Recorder : public Behaviour, public PointerListener {
 public:
  // Has to be set before the first pointer event, as the handlers use it unchecked; Box does so
  // right after adding the component. One shared list keeps the order of events across objects.
  std::vector<std::string>* events = nullptr;
  void OnPointerEnter() override { events->push_back(Object().name + " enter"); }
  void OnPointerExit() override { events->push_back(Object().name + " exit"); }
  void OnPointerDown(int b) override { events->push_back(Object().name + " down " + std::to_string(b)); }
  void OnPointerUp(int b) override { events->push_back(Object().name + " up " + std::to_string(b)); }
};

class PointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    canvas = &world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }
  // The box is anchored to its parent's lower left corner, so min counts from there and not from
  // the screen. The image makes it something the pointer can hit; without a listener it still
  // takes hits but records nothing.
  SceneObject& Box(const char* name, SceneObject& parent, glm::vec2 min, glm::vec2 size, bool listens) {
    SceneObject& o = world.CreateObject(name, &parent);
    o.AddComponent<RectPlacement>().Place({0, 0}, min, size);
    o.AddComponent<Image>();
    if (listens) o.AddComponent<Recorder>().events = &events;
    return o;
  }
  // Setting input only stores it. Enter, exit and press events go out while the world steps, so
  // each check needs a frame first.
  void Frame() { world.Step(1.0 / 60); }

  // Declared before world so that it is destroyed after it: the recorders living in the world hold
  // a pointer to this list.
  std::vector<std::string> events;
  World world;
  UiSystem ui{world};
  SceneObject* canvas = nullptr;
};

TEST_F(PointerTest, EnterExitAndPressesFollowTheObjectsUnderThePointer) {
  SceneObject& outer = Box("Outer", *canvas, {0, 0}, {400, 400}, true);
  SceneObject& inner = Box("Inner", outer, {100, 100}, {100, 100}, true);
  Box("Other", *canvas, {600, 0}, {100, 100}, true);
  // Inside Inner, which spans 100 to 200 on both axes, and so inside Outer as well. Both are
  // entered, the outer one first.
  world.input().pointerPosition = {150, 150};
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"Outer enter", "Inner enter"}));
  // An object counts as under the pointer even when a descendant is the one actually hit.
  EXPECT_TRUE(ui.IsPointerOver(outer));
  events.clear();
  world.input().pointerPosition = {50, 50};
  Frame();
  EXPECT_EQ(events, std::vector<std::string>{"Inner exit"}) << "still over the outer one";

  events.clear();
  world.input().pointerPosition = {150, 150};
  // The press is heard by the innermost listener alone: the expected list has "Inner down 1" and
  // nothing for Outer.
  world.input().SetPointerButton(1, true);
  Frame();
  world.input().pointerPosition = {650, 50};
  // The move and the release fall in the same frame. Hover changes are reported first, exits from
  // the inside out and then the enter, and the release comes last, to the object that took the
  // press although the pointer has left it.
  world.input().SetPointerButton(1, false);
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"Inner enter", "Inner down 1", "Inner exit", "Outer exit",
                                              "Other enter", "Inner up 1"}))
      << "the release goes where the press went";

  events.clear();
  // Inner was already left in the frame before, so hiding it adds no event, and the same point now
  // reaches Outer.
  inner.SetActive(false);
  world.input().pointerPosition = {150, 150};
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"Other exit", "Outer enter"}));
  events.clear();
  // The pointer does not move here; the exit comes from the object vanishing under it.
  outer.SetActive(false);
  Frame();
  EXPECT_EQ(events, std::vector<std::string>{"Outer exit"}) << "an object that stops being shown is left";
}

TEST_F(PointerTest, EveryWidgetHearsThePointerComeAndGo) {
  SceneObject& panel = Box("Panel", *canvas, {0, 0}, {400, 400}, false);
  SceneObject& slot = Box("Slot", panel, {100, 100}, {100, 100}, false);
  Label& name = slot.AddComponent<Label>();  // not a pointer target itself: the slot's image is hit
  // The casts give both pointers one type, without which the braced list could not be deduced. The
  // two cover different cases: the panel's image is an ancestor's widget, and the label merely
  // shares its object with the image that is hit.
  for (Widget* w : {static_cast<Widget*>(panel.GetComponent<Image>()), static_cast<Widget*>(&name)}) {
    // The widget pointer is captured by value because the loop variable is gone by the time the
    // event fires.
    w->onPointerEnter.AddListener([this, w] { events.push_back(w->Object().name + " enter"); });
    w->onPointerExit.AddListener([this, w] { events.push_back(w->Object().name + " exit"); });
  }
  world.input().pointerPosition = {150, 150};
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"Panel enter", "Slot enter"}));
  EXPECT_TRUE(name.IsPointerOver());
  events.clear();
  world.input().pointerPosition = {50, 50};
  Frame();
  EXPECT_EQ(events, std::vector<std::string>{"Slot exit"});
  EXPECT_FALSE(name.IsPointerOver());
  EXPECT_TRUE(panel.GetComponent<Image>()->IsPointerOver());

  events.clear();
  world.input().pointerPosition = {150, 150};
  Frame();
  // The widget is disabled and its object hidden before one frame, and the list still has a single
  // exit. The panel adds nothing, as the pointer never left it.
  name.SetEnabled(false);  // a disabled widget still hears that the pointer left
  slot.SetActive(false);
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"Slot enter", "Slot exit"}));
}

TEST_F(PointerTest, OverrideSortingCanvasDrawsOnTopOfLaterSiblings) {
  SceneObject& first = Box("First", *canvas, {0, 0}, {200, 200}, false);
  SceneObject& pop = world.CreateObject("Pop", &first);
  pop.AddComponent<Canvas>([](Canvas& c) {
    c.overrideSorting = true;
    c.sortOrder = 5;
  });
  SceneObject& popBox = Box("PopBox", pop, {50, 50}, {100, 100}, false);
  // Covers the same 200 x 200 as First and comes after it, so in plain tree order it would hide
  // everything under First, the pop-up included.
  Box("Later", *canvas, {0, 0}, {200, 200}, false);
  ui.Layout();
  EXPECT_EQ(ui.HitTest({100, 100}), popBox.GetComponent<Image>());
  // The sortOrder of 5 is still set but no longer counts: the nested canvas falls back to its
  // place under First, and Later covers it.
  pop.GetComponent<Canvas>()->overrideSorting = false;
  ui.Layout();
  EXPECT_EQ(ui.HitTest({100, 100})->Object().name, "Later");
}

TEST_F(PointerTest, SetPositionPutsThePivotThereAndFitToTextSizesTheRect) {
  SceneObject& parent = Box("Parent", *canvas, {100, 100}, {400, 400}, false);
  parent.transform().localScale = glm::vec3(0.5f, 0.5f, 1);
  SceneObject& child = Box("Child", parent, {0, 0}, {40, 20}, false);
  RectPlacement& p = *child.GetComponent<RectPlacement>();
  p.pivot = {0.5f, 0.5f};
  // The target is in screen units despite the parent's scale of 0.5. No Layout call comes before
  // it, so setting and reading the position must not depend on one.
  p.SetPosition({321, 123});
  EXPECT_NEAR(p.Position().x, 321, 1e-3);
  EXPECT_NEAR(p.Position().y, 123, 1e-3);
  EXPECT_NEAR(p.MinOffset().x, -10, 1e-3) << "half of 40, scaled by half";
  // Half of the height 20, again scaled by half. The offsets run from the pivot to the rect's
  // edges in screen units.
  EXPECT_NEAR(p.MaxOffset().y, 5, 1e-3);

  Label& label = child.AddComponent<Label>([](Label& l) { l.text = "Fitted"; });
  FitToText& fit = child.AddComponent<FitToText>([](FitToText& f) { f.padding = {10, 6}; });
  ui.Layout();
  // The padding is a total per axis, not per side: 10 is added to the width once. The fitted size
  // goes into sizeDelta during layout, so it is only valid after the call above.
  EXPECT_EQ(p.sizeDelta, label.PreferredSize() + glm::vec2(10, 6));
  // The limit includes the padding, which leaves at most 20 for the text. The longer text must
  // then wrap, and the height check asks for more than two font sizes.
  fit.maxWidth = 30;
  label.text = "Fitted text that wraps";
  ui.Layout();
  EXPECT_LE(p.sizeDelta.x, 30 + 1e-3);
  EXPECT_GT(p.sizeDelta.y, 2 * label.fontSize);
}

}  // namespace
