// The UI system's frame: layout, pointer routing, focus and keyboard.
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/ui/ui_layout.h"

namespace veloria {

UiSystem::UiSystem(World& world) : m_world(world) {
  world.AddSystem(this);
  world.Services().ui = this;
  // The callback captures this, so the destructor has to replace it with an empty one. It answers
  // from m_nodes, the result of the last layout, and reports false while that list is empty.
  world.input().SetUiHitTest([this](glm::vec2 point) { return HitTest(point) != nullptr; });
}

UiSystem::~UiSystem() {
  m_world.input().SetUiHitTest({});
  m_world.RemoveSystem(this);
  // Another UI system built on the same world takes over the service slot, so the slot is cleared
  // only while it still points here.
  if (m_world.Services().ui == this) m_world.Services().ui = nullptr;
}

void UiSystem::Present(World&) {
  // Layout has to come first: the routing steps and HitTest read the rects, clips and flags it
  // leaves in m_nodes.
  Layout();
  RoutePointer();
  RouteTouchControls();
  Draw();
}

void UiSystem::Layout() {
  m_nodes.clear();
  const UiLayout::Frame screen = UiLayout::ScreenFrame(m_screenSize);
  for (Canvas* canvas : Canvas::RootsOf(m_world)) UiLayout::Walk(canvas->Object(), screen, &m_nodes);
}

Widget* UiSystem::HitTest(glm::vec2 point) const {
  // Nodes are in drawing order, so walking backwards finds the topmost first. Handles are resolved
  // and enabled states tested again because listeners may have destroyed or disabled widgets since
  // the layout. The clip test rejects a row scrolled out of its view although its rect still
  // contains the point. The interactable flag is not tested, so a widget that cannot be used still
  // covers what lies beneath it.
  for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
    Widget* w = it->widget.Get();
    if (!w || !w->pointerTarget || !it->reachable || !w->IsActiveAndEnabled()) continue;
    if (it->rect.Contains(point) && it->clip.Contains(point)) return w;
  }
  return nullptr;
}

bool UiSystem::IsPointerOver(const SceneObject& object) const {
  for (const Ref<SceneObject>& o : m_hovered)
    if (o.Get() == &object) return true;
  return false;
}

namespace {
// The live pointer listeners on an object; `live` false also takes disabled ones (they still hear exits).
std::vector<Ref<Component>> ListenersOn(SceneObject& object, bool live) {
  // Handles are returned instead of pointers, so a listener may destroy components of the object
  // while Tell is still going through the list.
  std::vector<Ref<Component>> out;
  for (const auto& c : object.Components())
    if (dynamic_cast<PointerListener*>(c.get()) && !c->IsBeingDestroyed() && (!live || c->IsActiveAndEnabled()))
      out.emplace_back(*c);
  return out;
}

template <class Call>
void Tell(const std::vector<Ref<Component>>& listeners, Call call) {
  for (const Ref<Component>& ref : listeners)
    if (Component* c = ref.Get()) call(*dynamic_cast<PointerListener*>(c));
}

// The widgets on an object; `live` false also takes disabled ones (they still hear exits).
std::vector<Ref<Widget>> WidgetsOn(SceneObject& object, bool live) {
  std::vector<Ref<Widget>> out;
  for (const auto& c : object.Components())
    if (auto* w = dynamic_cast<Widget*>(c.get()); w && !w->IsBeingDestroyed() && (!live || w->IsActiveAndEnabled()))
      out.emplace_back(*w);
  return out;
}

// Tells an object's pointer listeners and widgets that the pointer came or went.
void TellHover(SceneObject& object, bool entered) {
  // Both lists are gathered before the first call, so a handler that adds or disables components
  // does not change who hears this event; one destroyed meanwhile is skipped.
  const std::vector<Ref<Component>> listeners = ListenersOn(object, entered);
  const std::vector<Ref<Widget>> widgets = WidgetsOn(object, entered);
  if (entered)
    Tell(listeners, [](PointerListener& l) { l.OnPointerEnter(); });
  else
    Tell(listeners, [](PointerListener& l) { l.OnPointerExit(); });
  for (const Ref<Widget>& ref : widgets)
    if (Widget* w = ref.Get()) (entered ? w->onPointerEnter : w->onPointerExit).Invoke();
}

// The nearest live button or text input on the object hit or above it.
Widget* PressTarget(Widget* hit) {
  // A press on a label inside a button climbs to the button. Disabled components are passed over,
  // but a button or field that is enabled and not interactable still ends the search, so the press
  // does not go on to another one above it.
  for (SceneObject* o = hit ? &hit->Object() : nullptr; o; o = o->Parent())
    for (const auto& c : o->Components()) {
      if (!c->IsActiveAndEnabled()) continue;
      if (auto* b = dynamic_cast<Button*>(c.get())) return b;
      if (auto* t = dynamic_cast<TextInput*>(c.get())) return t;
    }
  return nullptr;
}
}  // namespace

void UiSystem::RoutePointer() {
  Input& input = m_world.input();
  const glm::vec2 point = input.pointerPosition;
  // A pointer locked to the view is over nothing: its clicks belong to the game.
  Widget* hit = input.cursor.lockState == CursorLockMode::Locked ? nullptr : HitTest(point);
  Widget* target = PressTarget(hit);
  // Entering comes before any press that lands in the same frame.
  RouteHover(hit);
  auto* hoveredButton = dynamic_cast<Button*>(target);

  // Every shown button gets its flag rewritten each frame, which also clears the one the pointer
  // has just left.
  for (const UiNode& node : m_nodes)
    if (auto* b = dynamic_cast<Button*>(node.widget.Get())) b->m_hovered = (b == hoveredButton);

  if (input.GetPointerButtonDown(0)) {
    auto* field = dynamic_cast<TextInput*>(target);
    // Activate puts the caret at the end; the click's x is kept so that drawing can place it
    // later. This also happens for a field that already has the focus. A press on a field that
    // cannot be used takes the else branch and ends the current edit.
    if (field && field->IsInteractable()) {
      field->Activate();
      m_caretClickInput = Ref<TextInput>(field);
      m_caretClickX = point.x;
    } else if (TextInput* focused = m_focus.Get()) {
      focused->Deactivate();
    }
    // This comes after the focused field's edit has ended, so its onEndEdit listeners run before
    // the button's, and a button they make unusable is not pressed.
    if (hoveredButton && hoveredButton->IsInteractable()) {
      m_pressed = Ref<Button>(hoveredButton);
      hoveredButton->m_pressed = true;
      hoveredButton->onPointerDown.Invoke();
    }
  }
  if (input.GetPointerButtonUp(0)) {
    // Pressing A, dragging to B and releasing gives A its onPointerUp but no click, since A is no
    // longer the hovered button. A press and release in the same frame still click, because the
    // press was handled just above.
    if (Button* b = m_pressed.Get()) {
      m_pressed.Reset();
      b->m_pressed = false;
      b->onPointerUp.Invoke();
      if (b == hoveredButton) b->Click();
    }
  }

  RouteListenerPresses(hit);

  const float wheel = input.GetAxis("Mouse ScrollWheel");
  if (wheel != 0) {
    // Neither pointerTarget nor reachable is asked, so the wheel works above the buttons inside a
    // view. With a sensitivity of 2, a wheel value of 1 takes position 30 to 10, and position 15
    // to 0 by the clamp. Only the frontmost view is moved, even when it is already at its end.
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
      auto* view = dynamic_cast<ScrollView*>(it->widget.Get());
      if (!view || !it->rect.Contains(point) || !it->clip.Contains(point)) continue;
      view->scrollPosition = std::clamp(view->scrollPosition - wheel * 10 * view->scrollSensitivity, 0.f,
                                        view->MaxScroll());
      break;
    }
  }
}

void UiSystem::RouteListenerPresses(Widget* hit) {
  Input& input = m_world.input();
  for (int button = 0; button < 3; ++button) {
    if (input.GetPointerButtonDown(button)) {
      m_listenerPress[button].Reset();
      for (SceneObject* o = hit ? &hit->Object() : nullptr; o; o = o->Parent()) {
        const std::vector<Ref<Component>> listeners = ListenersOn(*o, true);
        if (listeners.empty()) continue;
        // The object is remembered, not its listeners: the release goes to those live on it at
        // that moment.
        m_listenerPress[button] = Ref<SceneObject>(*o);
        Tell(listeners, [button](PointerListener& l) { l.OnPointerDown(button); });
        break;
      }
    }
    if (input.GetPointerButtonUp(button)) {
      SceneObject* pressed = m_listenerPress[button].Get();
      m_listenerPress[button].Reset();
      if (pressed) Tell(ListenersOn(*pressed, true), [button](PointerListener& l) { l.OnPointerUp(button); });
    }
  }
}

namespace {
// One pointer's presses and lifts this frame in the order they happened (true: a press), and where it is.
struct PointerFrame {
  int64_t id = 0;
  glm::vec2 point{0};
  bool held = false;
  std::vector<bool> presses;
};

PointerFrame Frame(int64_t id, glm::vec2 point, bool held, bool down, bool up) {
  PointerFrame p{id, point, held, {}};
  // Both edges in one frame: a tap when it ends up, a release and a new press when it ends held.
  if (down && up)
    p.presses = held ? std::vector<bool>{false, true} : std::vector<bool>{true, false};
  else if (down || up)
    p.presses = {down};
  return p;
}

std::vector<PointerFrame> PointersOf(const Input& input) {
  std::vector<PointerFrame> out;
  // Leaving a locked mouse out of the list makes RouteTouchControls release whatever control the
  // mouse was holding.
  if (input.cursor.lockState != CursorLockMode::Locked)
    out.push_back(Frame(TouchControl::kMousePointer, input.pointerPosition, input.GetPointerButton(0),
                        input.GetPointerButtonDown(0), input.GetPointerButtonUp(0)));
  for (const Touch& t : input.Touches()) out.push_back(Frame(t.id, t.position, t.held, t.began, t.ended));
  return out;
}

// The nearest live touch control on the object hit or above it.
TouchControl* TouchControlAt(Widget* hit) {
  for (SceneObject* o = hit ? &hit->Object() : nullptr; o; o = o->Parent())
    for (const auto& c : o->Components())
      if (auto* t = dynamic_cast<TouchControl*>(c.get()); t && t->IsActiveAndEnabled()) return t;
  return nullptr;
}
}  // namespace

const UiNode* UiSystem::NodeOf(const Widget& widget) const {
  for (const UiNode& node : m_nodes)
    if (node.widget.Get() == &widget) return &node;
  return nullptr;
}

void UiSystem::RouteTouchControls() {
  std::erase_if(m_heldControls, [](const Ref<TouchControl>& r) { return !r || !r->IsHeld(); });
  const std::vector<PointerFrame> pointers = PointersOf(m_world.input());
  // Taking and keeping a control needs both alpha group flags, whereas HitTest asks only for
  // reachable. A control absent from the last layout has no node and is not usable.
  auto usable = [this](const TouchControl& c) {
    const UiNode* node = NodeOf(c);
    return node && node->reachable && node->interactable;
  };
  auto heldBy = [this](int64_t pointer) {
    std::vector<TouchControl*> out;
    for (const Ref<TouchControl>& r : m_heldControls)
      if (TouchControl* c = r.Get(); c && c->HoldingPointer() == pointer) out.push_back(c);
    return out;
  };
  // A held control that is no longer shown or reachable, or whose finger is gone, lets go.
  for (const Ref<TouchControl>& r : std::vector<Ref<TouchControl>>(m_heldControls)) {
    TouchControl* c = r.Get();
    if (!c || !c->IsHeld()) continue;
    const bool listed = std::any_of(pointers.begin(), pointers.end(),
                                    [&](const PointerFrame& p) { return p.id == *c->HoldingPointer(); });
    if (!listed || !usable(*c)) c->Release();
  }
  for (const PointerFrame& p : pointers) {
    // Edges are played in order before any Follow. For a release and a new press in one frame, the
    // old control lets go first and the one under the point is then taken.
    for (const bool press : p.presses) {
      if (!press) {
        for (TouchControl* c : heldBy(p.id)) c->Release();
        continue;
      }
      TouchControl* c = TouchControlAt(HitTest(p.point));
      // A control stays with the pointer that took it; a second finger on it is ignored.
      if (!c || c->IsHeld() || !usable(*c)) continue;
      c->Take(p.id, p.point);
      m_heldControls.emplace_back(*c);
    }
    if (p.held)
      for (TouchControl* c : heldBy(p.id)) c->Follow(p.point);
  }
  std::erase_if(m_heldControls, [](const Ref<TouchControl>& r) { return !r || !r->IsHeld(); });
}

void UiSystem::RouteHover(Widget* hit) {
  std::vector<Ref<SceneObject>> now;
  for (SceneObject* o = hit ? &hit->Object() : nullptr; o; o = o->Parent()) now.emplace_back(*o);
  auto holds = [](const std::vector<Ref<SceneObject>>& list, const SceneObject* object) {
    return std::any_of(list.begin(), list.end(), [object](const Ref<SceneObject>& r) { return r.Get() == object; });
  };
  // m_hovered is replaced before anyone is told, so IsPointerOver already gives the new answer
  // inside the handlers. Moving from button A to button B in the same panel tells A to exit and B
  // to enter; the panel is in both lists and hears nothing.
  const std::vector<Ref<SceneObject>> before = std::move(m_hovered);
  m_hovered = now;
  for (const Ref<SceneObject>& ref : before)
    if (SceneObject* o = ref.Get(); o && !holds(now, o)) TellHover(*o, false);
  for (auto it = now.rbegin(); it != now.rend(); ++it)
    if (SceneObject* o = it->Get(); o && !holds(before, o)) TellHover(*o, true);
}

void UiSystem::TakeFocus(TextInput& input) {
  TextInput* previous = m_focus.Get();
  // The new field is stored before the old one is deactivated. Deactivate calls ReleaseFocus for
  // the old field, which then finds another field in m_focus and leaves it alone.
  m_focus = Ref<TextInput>(input);
  if (previous && previous != &input) previous->Deactivate();
}

void UiSystem::ReleaseFocus(TextInput& input) {
  if (m_focus.Get() == &input) m_focus.Reset();
}

void UiSystem::TextEntered(std::string_view text) {
  TextInput* field = m_focus.Get();
  // A focused field whose interactable flag is turned off keeps the focus but ignores typing.
  if (field && field->interactable) field->InsertText(std::string(text));
}

bool UiSystem::KeyPressed(std::string_view key, bool shift, bool ctrl) {
  TextInput* field = m_focus.Get();
  return field && field->interactable && field->HandleKey(key, shift, ctrl);
}

}  // namespace veloria
