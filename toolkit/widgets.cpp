// Quick messages, tooltips, the navigation bar, the press-and-release button, the notepad and the intro splash,
// and their registration.
#include "toolkit/widgets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_tweens.h"
#include "toolkit/scheduler.h"
#include "toolkit/util.h"

using namespace veloria;

namespace {

// Runs the toolkit's on-screen widgets through the scene-object callbacks and registers them under
// string names. For a message or tip, code here instantiates a template, fills its "Text" label
// and moves its "BG" child. The box on that object records the spot in OnStart, lets one frame
// pass, and in the next calls its own Reposition before it turns visible, so the spot must be set
// before OnStart runs. Timed removal of messages and the delayed closing of the navigation bar go
// through the ZuMessageManager scheduler. Click listeners that call back into a widget hold a Ref
// and look the widget up when they run.
constexpr const char* kTag = "toolkit";

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out.append(text);
  out.append("\"");
  return out;
}

// Accepts null, so the result of a child search can be passed straight in; a missing child and a
// child without a label both come back as nullptr.
Label* LabelOf(SceneObject* object) { return object ? object->GetComponent<Label>() : nullptr; }

// The point a UI element stands at: the pivot of its placement (or of the nearest placed parent).
std::optional<glm::vec2> ElementPoint(const SceneObject& element) {
  // The walk starts at the element itself and ends at the first object with a placement. If the
  // chain has none the result is empty, and ShowTip then leaves the tip where the template put it.
  for (const SceneObject* o = &element; o; o = o->Parent())
    if (RectPlacement* p = o->GetComponent<RectPlacement>()) {
      // The layout is rebuilt first so that the position read next is not one from before a
      // pending change.
      p->RebuildLayout();
      return p->Position();
    }
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Boxes
// ---------------------------------------------------------------------------------------------------------------

void ZuSettlingBox::OnCreate() {
  // The search includes inactive children because a template may keep its parts switched off;
  // OnFrame enables the label later. A part that is not found leaves its Ref empty, and each later
  // use checks for that.
  if (SceneObject* bg = ZuUtil::FindInChildrenIncludingInactive(Object(), "BG"))
    _backGround = Ref<RectPlacement>(bg->GetComponent<RectPlacement>());
  if (Label* text = LabelOf(ZuUtil::FindInChildrenIncludingInactive(Object(), "Text"))) _textObj = Ref<Label>(*text);
  AlphaGroup* group = GetComponent<AlphaGroup>();
  // A template without an alpha group gets one here, since hiding and showing the box works only
  // through its alpha.
  if (!group) group = &Object().AddComponent<AlphaGroup>();
  _canvasGroup = Ref<AlphaGroup>(*group);
  // Nothing shows before the layout has settled, not even in the frame the box is made in.
  group->alpha = 0;
  if (!_backGround) Log::Error("the box " + Object().name + " has no placed child \"BG\"", kTag);
}

// Takes x and y from the background but keeps the z already stored, which ShowMessage sets to 1
// before this runs. The creator must have moved the background by now, because Reposition works
// from this recorded point and not from a later one.
void ZuSettlingBox::OnStart() {
  if (AlphaGroup* group = _canvasGroup.Get()) group->alpha = 0;
  if (RectPlacement* bg = _backGround.Get()) {
    bg->RebuildLayout();
    _originalPos = glm::vec3(bg->Position(), _originalPos.z);
  }
}

// The first call only sets _bDidFirstUpdate, which gives the new text a frame to be laid out. The
// second call does the work, and from the third on the check of _bNeedsUpdate returns at once.
void ZuSettlingBox::OnFrame() {
  if (!_bNeedsUpdate) return;
  if (!_bDidFirstUpdate) {
    _bDidFirstUpdate = true;
    return;
  }
  _bNeedsUpdate = false;
  if (Label* text = _textObj.Get()) text->SetEnabled(true);
  // Placing comes before the alpha goes to 1, otherwise the box would be seen at its unsettled
  // spot and then jump.
  Reposition();
  if (AlphaGroup* group = _canvasGroup.Get()) group->alpha = 1;
}

void ZuSettlingBox::KillSelf() { veloria::Destroy(&Object()); }

void ZuSettlingBox::KeepOnScreen(glm::vec3 pos, float drop) {
  RectPlacement* bg = _backGround.Get();
  if (!bg) return;
  // The offsets read below depend on the text's size and on the pivot, which ZuToolTipBox may have
  // changed just before this call, so the layout has to be current.
  bg->RebuildLayout();
  const glm::vec2 minOffset = bg->MinOffset(), maxOffset = bg->MaxOffset();
  const glm::vec2 screen = ZuUtil::ScreenSize();
  if (pos.x + minOffset.x < 0) pos.x = -minOffset.x;
  // With a screen 1920 wide, x at 1900 and a right offset of 100, the edge would lie at 2000, so x
  // moves back by 80 to 1820. This runs after the left-edge test, so a box wider than the screen
  // ends with its right edge on the screen's edge and sticks out on the left.
  if (pos.x + maxOffset.x > screen.x) pos.x -= pos.x + maxOffset.x - screen.x;
  if (pos.y - minOffset.y > screen.y) pos.y -= 2 * maxOffset.y + drop;
  bg->SetPosition(glm::vec2(pos));
}

namespace {
// Both kinds of message box come through here. With a scheduler the removal is a delayed call to
// KillSelf; without one the engine's own delayed destroy takes over, so a message still goes away
// in a scene that has no scheduler.
void ScheduleKill(ZuSettlingBox& box, float seconds) {
  if (ZuMessageManager* scheduler = ZuMessageManager::Get())
    scheduler->Schedule(seconds, ZuDelegate(&box, &ZuSettlingBox::KillSelf));
  else
    veloria::Destroy(&box.Object(), seconds);
}
}  // namespace

void ZuQuickMessageBox::SetKillTime(float timeInSecondsBeforeKillingIt) { ScheduleKill(*this, timeInSecondsBeforeKillingIt); }

void ZuQuickMessageBox::Reposition() { KeepOnScreen(_originalPos, 24); }

void ZuQuickMessageRectBox::SetKillTime(float timeInSecondsBeforeKillingIt) {
  ScheduleKill(*this, timeInSecondsBeforeKillingIt);
}

// Puts the background back on the point recorded at the start, undoing any shift from the settling
// layout. Unlike the other boxes it is not pushed inside the screen.
void ZuQuickMessageRectBox::Reposition() {
  if (RectPlacement* bg = _backGround.Get()) bg->SetPosition(glm::vec2(_originalPos));
}

// A non-zero alignment lifts the point by 48 before the screen check. Zero moves the pivot to the
// lower-left corner instead, which must happen before KeepOnScreen because that measures the edges
// from the pivot.
void ZuToolTipBox::Reposition() {
  glm::vec3 pos = _originalPos;
  if (_alignment != 0)
    pos.y += 48;
  else if (RectPlacement* bg = _backGround.Get())
    bg->pivot = glm::vec2(0);
  // The 72 cancels the lift of 48 and adds 24. A lifted tip that gets lowered thus ends at the
  // original y minus twice its upper offset minus 24, the same distance a quick message drops.
  KeepOnScreen(pos, 72);
}

void ZuToolTipBox::OnDisable() { veloria::Destroy(&Object()); }

// ---------------------------------------------------------------------------------------------------------------
// Quick messages
// ---------------------------------------------------------------------------------------------------------------

ZuQuickMessageManager* ZuQuickMessageManager::Get() { return m_this.Get(); }

// There is no check for an earlier instance, so the manager created last is the one Get returns.
// The same holds for ZuToolTipManager.
void ZuQuickMessageManager::OnCreate() { m_this = Ref<ZuQuickMessageManager>(*this); }

// Length is counted with Utf8Length and not in bytes, so accented or non-Latin text does not stay
// longer for its encoding. With a timeMod of 1, 50 characters give 8 s, while 5 characters give
// 0.8 s and are raised to 1 s.
float ZuQuickMessageManager::GetDelayByMessageLength(const std::string& msg, float timeMod) {
  return std::max(1.f, float(Utf8Length(msg)) * 0.16f * timeMod);
}

void ZuQuickMessageManager::ShowMessage(const std::string& msg, float forceDisplayTime) {
  const glm::vec2 screen = ZuUtil::ScreenSize();
  const int width = static_cast<int>(screen.x);
  // The integer division keeps x on a whole pixel: a screen of 1921 by 1080 gives x 960 and y 108.
  ShowMessage(msg, glm::vec3(float(width / 2), 0.1f * screen.y, 0), forceDisplayTime);
}

// Makes the new message first and removes the old one only once that has worked, so a missing
// template leaves the previous message on the screen. Problems with the template's parts are
// logged and the rest of the set-up goes on.
void ZuQuickMessageManager::ShowMessage(const std::string& msg, glm::vec3 vPos, float forceDisplayTime) {
  SceneObject* message = m_quickMessageTemplate.Instantiate(GetWorld());
  if (!message) {
    Log::Error("ZuQuickMessageManager: no message template named " + Quoted(m_quickMessageTemplate.Name()), kTag);
    return;
  }
  if (m_bOnlyAllowOne)
    if (SceneObject* previous = m_lastObjCreated.Get(); previous && previous != message) {
      // Gone from the screen now; freed at the end of the frame.
      previous->SetActive(false);
      veloria::Destroy(previous);
    }
  // Recorded even when several messages are allowed. If m_bOnlyAllowOne is switched on later, the
  // next message removes just the latest one, and older ones run out their own time.
  m_lastObjCreated = Ref<SceneObject>(*message);

  SceneObject* bg = ZuUtil::FindInChildrenIncludingInactive(*message, "BG");
  if (Label* text = LabelOf(ZuUtil::FindInChildrenIncludingInactive(*message, "Text")))
    text->text = msg;
  else
    Log::Error("ZuQuickMessageManager: the message template has no label \"Text\"", kTag);
  if (RectPlacement* placement = bg ? bg->GetComponent<RectPlacement>() : nullptr) {
    // This is the point the box's OnStart reads back and Reposition works from.
    placement->SetPosition(glm::vec2(vPos));
    if (auto* box = message->GetComponent<ZuSettlingBox>()) box->_originalPos.z = 1;
  } else {
    Log::Error("ZuQuickMessageManager: the message template has no placed child \"BG\"", kTag);
  }

  // A time of exactly 0 is the normal way to ask for a time by length, so it passes without a
  // warning.
  if (forceDisplayTime < 0 || std::isnan(forceDisplayTime))
    Log::Warning("ZuQuickMessageManager: a display time of " + std::to_string(forceDisplayTime) +
                     " s makes no sense, the message stays by its length",
                 kTag);
  // NaN fails this comparison just as 0 and negative values do, so each of them ends with the time
  // by length.
  const float displayTime = forceDisplayTime > 0 ? forceDisplayTime : GetDelayByMessageLength(msg, 1);
  if (auto* box = message->GetComponent<ZuQuickMessageBox>()) {
    box->SetKillTime(displayTime);
  } else if (auto* rectBox = message->GetComponent<ZuQuickMessageRectBox>()) {
    rectBox->SetKillTime(displayTime);
  } else {
    Log::Error("ZuQuickMessageManager: the message template has no message box; it is removed by the engine", kTag);
    veloria::Destroy(message, displayTime);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Tooltips
// ---------------------------------------------------------------------------------------------------------------

ZuToolTipManager* ZuToolTipManager::Get() { return m_this.Get(); }

void ZuToolTipManager::OnCreate() { m_this = Ref<ZuToolTipManager>(*this); }

// Only stores the point. A tip already on the screen stays where it is, and the next ShowTip uses
// the new location.
void ZuToolTip::SetCustomLocationSetup(glm::vec3 vPos) {
  _vCustomLocation = vPos;
  _bUsingCustomLocation = true;
}

void ZuToolTip::OnPointerEnter() {
  const ZuToolTipManager* manager = ZuToolTipManager::Get();
  // Without a manager the timer is still armed, with half a second, so that ShowTip is reached and
  // can log that the manager is missing.
  const float delay = manager ? manager->m_delayBeforeShowingSeconds : 0.5f;
  // 0 means "not armed", so an arming at clock 0 with no delay still arms.
  _delayTimer = std::max(float(GetWorld().clock().time + double(delay)), std::numeric_limits<float>::min());
}

void ZuToolTip::OnPointerExit() {
  HideTip();
  // Without this, a pointer that left before the delay was over would still bring up a tip.
  _delayTimer = 0;
}

// The clock is narrowed to float just as OnPointerEnter narrows the armed time, so both sides are
// compared at the same precision. Armed at 12 s with a delay of 0.5, the tip shows in the first
// frame at or after 12.5 s.
void ZuToolTip::OnFrame() {
  if (_delayTimer == 0 || float(GetWorld().clock().time) < _delayTimer) return;
  // Disarmed before the attempt, so a ShowTip that fails is not repeated every frame; the pointer
  // has to enter again.
  _delayTimer = 0;
  ShowTip();
}

void ZuToolTip::OnDestroy() { HideTip(); }

void ZuToolTip::HideTip() {
  if (SceneObject* tip = m_tipInstance.Get()) veloria::Destroy(tip);
  // The reference is cleared at once because ShowTip does nothing while it is set; a new tip can
  // then be made without waiting for the old object to be freed.
  m_tipInstance.Reset();
}

// Creates the tip under the element, fills in its text and alignment, then finds a screen point
// and moves the background there. The box stays invisible until it has settled, so none of these
// steps is seen.
void ZuToolTip::ShowTip() {
  if (m_tipInstance) return;
  ZuToolTipManager* manager = ZuToolTipManager::Get();
  if (!manager) {
    if (!m_warnedNoManager) Log::Warning("ZuToolTip on " + Object().name + ": the scene has no ZuToolTipManager", kTag);
    // Limits the warning to one per element; otherwise every hover would log it again.
    m_warnedNoManager = true;
    return;
  }
  World& world = GetWorld();
  SceneObject* tip = manager->m_toolTipTemplate.Instantiate(world, glm::vec3(0), glm::quat(1, 0, 0, 0), &Object());
  if (!tip) {
    Log::Error("ZuToolTipManager: no tooltip template named " + Quoted(manager->m_toolTipTemplate.Name()), kTag);
    return;
  }
  // Stored before the tip is placed, because the early exits below use HideTip to remove the
  // half-made tip and it works on this reference.
  m_tipInstance = Ref<SceneObject>(*tip);
  if (Label* text = LabelOf(ZuUtil::FindInChildrenIncludingInactive(*tip, "Text")))
    text->text = _text;
  else
    Log::Error("ZuToolTip: the tooltip template has no label \"Text\"", kTag);
  auto* box = tip->GetComponent<ZuToolTipBox>();
  if (box)
    box->SetAlignment(_alignment);
  else
    Log::Error("ZuToolTip: the tooltip template has no ZuToolTipBox", kTag);

  std::optional<glm::vec2> point;
  const bool onCanvas = Object().GetComponentInParent<Canvas>() != nullptr;
  if (onCanvas) {
    // On a canvas the custom location is already a canvas point, so only its z is dropped. For an
    // element in the 3D world the same field is a world position and goes through the camera.
    point = _bUsingCustomLocation ? std::optional<glm::vec2>(glm::vec2(_vCustomLocation)) : ElementPoint(Object());
  } else {
    // An element in the 3D world: the tip goes on the screen where the camera sees the element.
    tip->transform().SetParent(nullptr, false);
    SceneObject* cameraObject = world.Find("Camera");
    const Camera* camera = cameraObject ? cameraObject->GetComponent<Camera>() : nullptr;
    if (!camera || !camera->IsActiveAndEnabled()) {
      Log::Warning("ZuToolTip on " + Object().name + ": no camera named \"Camera\" to place the tip with", kTag);
      HideTip();
      return;
    }
    const glm::vec2 screen = ZuUtil::ScreenSize();
    const glm::vec3 where = _bUsingCustomLocation ? _vCustomLocation : transform().Position();
    // The size passed in is the one KeepOnScreen checks against, so the projected point and the
    // edge tests use the same pixels.
    const glm::vec3 seen = camera->WorldToScreen(where, screen.x, screen.y);
    if (seen.z <= 0) {
      HideTip();  // behind the camera: nothing to point at
      return;
    }
    point = glm::vec2(seen);
  }
  SceneObject* bg = ZuUtil::FindInChildrenIncludingInactive(*tip, "BG");
  if (RectPlacement* placement = bg ? bg->GetComponent<RectPlacement>() : nullptr; placement && point)
    placement->SetPosition(*point);
}

// ---------------------------------------------------------------------------------------------------------------
// Navigation bar
// ---------------------------------------------------------------------------------------------------------------

void ZuSimpleNavBar::OnCreate() {
  if (Button* button = GetComponent<Button>()) _mainNavButton = Ref<Button>(*button);
}

void ZuSimpleNavBar::OnStart() {
  Button* button = _mainNavButton.Get();
  if (!button) {
    Log::Warning("ZuSimpleNavBar on " + Object().name + " has no button to open it with", kTag);
    return;
  }
  // The listener holds a Ref and not `this`, so a click that arrives after the bar is gone finds
  // nothing and does nothing.
  Ref<ZuSimpleNavBar> self(*this);
  m_toggleListener = button->onClick.AddListener([self] {
    if (ZuSimpleNavBar* bar = self.Get()) bar->OnClickedTopNavButton();
  });
}

// The button can outlive the bar or be gone before it, so both the button and the listener id are
// checked; an id of 0 means nothing was bound.
void ZuSimpleNavBar::OnDestroy() {
  if (Button* button = _mainNavButton.Get(); button && m_toggleListener) button->onClick.RemoveListener(m_toggleListener);
  m_toggleListener = 0;
}

// Adds to the list only and makes no scene object. An option added while the menu is open appears
// the next time ExpandMenu runs.
void ZuSimpleNavBar::AddOption(std::string name, std::function<void()> onClickCallback, std::string toolTip) {
  Option option;
  option._onClickCallback = std::move(onClickCallback);
  option._name = std::move(name);
  option._toolTip = std::move(toolTip);
  options.push_back(std::move(option));
}

void ZuSimpleNavBar::Reset() {
  for (Option& option : options)
    if (SceneObject* o = option._Obj.Get()) veloria::Destroy(o);
  options.clear();
  // Marks the menu closed, so a close scheduled before the reset returns at once in CloseMenu.
  _menuIsExpanded = false;
}

void ZuSimpleNavBar::OnClickedTopNavButton() {
  if (_menuIsExpanded)
    CloseMenu();
  else
    ExpandMenu();
}

void ZuSimpleNavBar::ExpandMenu() {
  Log::Info("Expanding menu...", kTag);
  // A close still pending from an earlier click must not shut the menu opened now.
  if (ZuMessageManager* scheduler = ZuMessageManager::_this.Get())
    scheduler->RemoveScheduledCalls(ZuDelegate(this, &ZuSimpleNavBar::CloseMenu));
  // Clears the objects of an earlier expansion, so calling this on an open menu rebuilds it
  // instead of showing each option twice.
  for (Option& option : options)
    if (SceneObject* o = option._Obj.Get()) veloria::Destroy(o);

  Button* mainButton = _mainNavButton.Get();
  // Without a main button the bar's own placement is used. With neither, the width counts as 0 and
  // the options start at x 0.
  RectPlacement* mainRect = mainButton ? mainButton->Placement() : GetComponent<RectPlacement>();
  if (mainRect) mainRect->RebuildLayout();
  const float mainWidth = mainRect ? mainRect->LayoutRect().Size().x : 0;
  Ref<ZuSimpleNavBar> self(*this);
  // Counts from 1 because the number is multiplied by the row height below, which puts the first
  // option a full row down.
  for (size_t i = 1; i <= options.size(); ++i) {
    Option& option = options[i - 1];
    SceneObject* o = _navOptionTemplate.Instantiate(GetWorld(), glm::vec3(0), glm::quat(1, 0, 0, 0), &Object());
    if (!o) {
      Log::Error("ZuSimpleNavBar: no option template named " + Quoted(_navOptionTemplate.Name()), kTag);
      break;
    }
    option._Obj = Ref<SceneObject>(*o);
    Label* label = o->GetComponentInChildren<Label>(true);
    if (label) label->text = option._name;
    ZuToolTip* tip = o->GetComponentInChildren<ZuToolTip>(true);
    if (tip) tip->_text = option._toolTip;

    RectPlacement* rect = o->GetComponent<RectPlacement>();
    if (!rect) rect = &o->AddComponent<RectPlacement>();
    // Measured after the caption was set, so the size is that of this option's text. A caption 80
    // wide gives an option 100 wide.
    const glm::vec2 preferred = label ? label->PreferredSize() : glm::vec2(0);
    rect->sizeDelta = glm::vec2(preferred.x + 20, preferred.y);
    rect->pivot = glm::vec2(0);

    if (Button* button = o->GetComponentInChildren<Button>(true)) {
      // The listener gets its own copy, so a callback that calls Reset and empties the options
      // does not destroy the function while it is running.
      std::function<void()> callback = option._onClickCallback;
      button->onClick.AddListener([callback] {
        if (callback) callback();
      });
      button->onClick.AddListener([self] {
        if (ZuSimpleNavBar* bar = self.Get()) bar->CloseMenu();
      });
    }
    o->transform().localPosition = glm::vec3(0);
    o->transform().localRotation = glm::quat(1, 0, 0, 0);
    const float h = rect->sizeDelta.y;
    // With a main button 200 wide and options 30 high, the first lands at (-100, -48) and the
    // second at (-100, -78). The 3 is a single gap under the button and not one per row. The step
    // uses each option's own height, so the rows are even when the captions are equally high.
    rect->anchoredPosition = glm::vec2(-0.5f * mainWidth, -0.5f * h - (h * float(i) + 3));
    if (tip) {
      // Every option's tip opens at the same corner of the main button, so it does not follow the
      // row under the pointer.
      if (mainRect) tip->SetCustomLocationSetup(mainRect->WorldCorners()[1]);
      tip->SetAlignment(0);
    } else {
      Log::Warning("This should have an ZuTooltip attached!", kTag);
    }
  }
  _menuIsExpanded = true;
}

// One click can lead here more than once: an option's press schedules a close through OnFrame and
// its click closes directly. The check at the top turns the later call into a no-op.
void ZuSimpleNavBar::CloseMenu() {
  if (!_menuIsExpanded) return;
  Log::Info("Closing menu...", kTag);
  for (Option& option : options) {
    if (SceneObject* o = option._Obj.Get()) veloria::Destroy(o);
    option._Obj.Reset();
  }
  _menuIsExpanded = false;
}

void ZuSimpleNavBar::OnFrame() {
  if (!_menuIsExpanded || !GetWorld().input().GetPointerButtonDown(0)) return;
  // The wait keeps the options alive for a moment after the press, so the click that follows can
  // still reach the one under the pointer. Several presses may queue several closes; the extra
  // ones find the menu closed, and ExpandMenu removes those still pending.
  if (ZuMessageManager* scheduler = ZuMessageManager::Get())
    scheduler->Schedule(0.2f, ZuDelegate(this, &ZuSimpleNavBar::CloseMenu));
}

// ---------------------------------------------------------------------------------------------------------------
// Button, notepad, splash
// ---------------------------------------------------------------------------------------------------------------

void ZuButton::OnPointerDown(int button) {
  if (button == 0) onDown.Invoke();
}

void ZuButton::OnPointerUp(int button) {
  if (button == 0) onUp.Invoke();
}

// Being static, it has no object to ask for a world and uses the current one; no world is reported
// like a missing template. A template without a text input is only logged: the window is still
// returned, and its text then reads as empty.
ZuNotepad* ZuNotepad::OpenFile(const std::string& defaultText, const TemplateRef& templateRef) {
  World* world = World::Current();
  SceneObject* window = world ? templateRef.Instantiate(*world) : nullptr;
  if (!window) {
    Log::Error("ZuNotepad: no notepad template named " + Quoted(templateRef.Name()), kTag);
    return nullptr;
  }
  ZuNotepad* notepad = window->GetComponentInChildren<ZuNotepad>(true);
  if (!notepad) {
    Log::Error("ZuNotepad: the template " + Quoted(templateRef.Name()) + " has no ZuNotepad", kTag);
    // The window is already in the scene at this point, and with nullptr returned the caller would
    // have no means to remove it.
    veloria::Destroy(window);
    return nullptr;
  }
  if (TextInput* input = notepad->m_textInput.Get())
    input->SetText(defaultText);
  else
    Log::Error("ZuNotepad: the template " + Quoted(templateRef.Name()) + " has no text input", kTag);
  return notepad;
}

std::string ZuNotepad::GetText() const {
  const TextInput* input = m_textInput.Get();
  return input ? input->text : std::string();
}

void ZuNotepad::Finish(const std::function<void(const std::string&)>& callback, const char* what) {
  // A second press before the window is gone must not hand the text over twice.
  if (m_closing) return;
  // Set before the callback runs, so a callback that triggers Save or Cancel again is turned away.
  // Both buttons share the flag and it is not cleared, so a notepad delivers its text at most
  // once.
  m_closing = true;
  // The text is copied before the callback, so the callback may change the input without altering
  // what it was given.
  const std::string text = GetText();
  if (callback)
    callback(text);
  else
    Log::Info(std::string("ZuNotepad: no ") + what + " callback is set; the text is dropped", kTag);
  veloria::Destroy(&Object());
}

void ZuNotepad::OnClickedSave() { Finish(m_onClickedSavedCallback, "save"); }

void ZuNotepad::OnClickedCancel() { Finish(m_onClickedCancelCallback, "cancel"); }

void ZuIntroSplash::OnCreate() {
  // A group assigned beforehand wins; the splash's own object is searched only when there is none.
  // If that finds nothing either, the splash appears and goes without fades.
  if (!m_canvasGroup)
    if (AlphaGroup* group = GetComponent<AlphaGroup>()) m_canvasGroup = Ref<AlphaGroup>(*group);
  Ref<ZuIntroSplash> self(*this);
  if (Button* close = m_closeButton.Get())
    close->onClick.AddListener([self] {
      if (ZuIntroSplash* s = self.Get()) s->OnClickedClose();
    });
  if (Button* logo = m_logoButton.Get())
    logo->onClick.AddListener([self] {
      if (ZuIntroSplash* s = self.Get()) s->OnClickedLogo();
    });
}

void ZuIntroSplash::OnStart() {
  AlphaGroup* group = m_canvasGroup.Get();
  TweenSystem* tweens = TweenSystem::Of(GetWorld());
  // Leaves before the alpha is touched. Setting it to 0 with nothing to raise it again would keep
  // the splash invisible.
  if (!group || !tweens || m_fadeSeconds <= 0) return;
  group->alpha = 0;
  FadeAlpha(*tweens, *group, 1, m_fadeSeconds);
}

void ZuIntroSplash::OnClickedClose() {
  if (m_closing) return;
  m_closing = true;
  AlphaGroup* group = m_canvasGroup.Get();
  TweenSystem* tweens = TweenSystem::Of(GetWorld());
  if (!group || !tweens || m_fadeSeconds <= 0) {
    veloria::Destroy(&Object());
    return;
  }
  // Stops the splash from taking input while it fades out; m_closing covers a second click on the
  // close button.
  group->interactable = false;
  // A fade-in may still be running when the splash is closed early; left alive, it would keep
  // pulling the alpha towards 1 against the fade-out.
  tweens->Kill(Ref<Entity>(*group));
  // The completion callback runs after this method has returned, so it holds a Ref to the object
  // and checks that it still exists.
  Ref<SceneObject> object(Object());
  FadeAlpha(*tweens, *group, 0, m_fadeSeconds).OnComplete([object] {
    if (SceneObject* o = object.Get()) veloria::Destroy(o);
  });
}

void ZuIntroSplash::OnClickedLogo() {
  const Settings* settings = GetWorld().Services().settings;
  // Missing settings and an empty value are treated alike: the click is logged and no page is
  // opened.
  const std::string site = settings ? settings->Get(kToolkitSiteSetting) : std::string();
  if (site.empty()) {
    Log::Info("the toolkit's web site is not set (toolkit_site_url)");
    return;
  }
  ZuUtil::PopupUnblockOpenURL(site);
}

// ---------------------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------------------

VELORIA_REGISTER(ZuSettlingBox, Behaviour) {
  // The strings are registered names, separate from the C++ identifiers. Renaming a member does
  // not change them, and changing a string breaks whatever looks the field up by it.
  type.Field("_originalPos", &ZuSettlingBox::_originalPos);
  type.Field("_backGround", &ZuSettlingBox::_backGround);
  type.Field("_textObj", &ZuSettlingBox::_textObj);
  type.Field("_canvasGroup", &ZuSettlingBox::_canvasGroup);
  type.Field("_bNeedsUpdate", &ZuSettlingBox::_bNeedsUpdate);
  type.Field("_bDidFirstUpdate", &ZuSettlingBox::_bDidFirstUpdate);
  type.Op("KillSelf", &ZuSettlingBox::KillSelf);
}

VELORIA_REGISTER(ZuQuickMessageBox, ZuSettlingBox) { type.Op("SetKillTime", &ZuQuickMessageBox::SetKillTime); }

VELORIA_REGISTER(ZuQuickMessageRectBox, ZuSettlingBox) { type.Op("SetKillTime", &ZuQuickMessageRectBox::SetKillTime); }

VELORIA_REGISTER(ZuToolTipBox, ZuSettlingBox) {
  type.Field("_alignment", &ZuToolTipBox::_alignment);
  type.Op("SetAlignment", &ZuToolTipBox::SetAlignment);
}

VELORIA_REGISTER(ZuQuickMessageManager, Behaviour) {
  // A static member has no pointer-to-member that Field could take, so the instance is exposed
  // through a getter that ignores the manager it is called on.
  type.Property("m_this", ValueType::Entity,
                [](const ZuQuickMessageManager&) { return Value(Ref<Entity>(ZuQuickMessageManager::m_this)); });
  type.Field("m_quickMessageTemplate", &ZuQuickMessageManager::m_quickMessageTemplate);
  type.Field("m_bOnlyAllowOne", &ZuQuickMessageManager::m_bOnlyAllowOne);
  type.Field("m_lastObjCreated", &ZuQuickMessageManager::m_lastObjCreated);
  // ShowMessage is overloaded, so its plain address would be ambiguous here; the two separately
  // named wrappers give each version its own entry.
  type.Op("ShowMessage", &ZuQuickMessageManager::ShowMessageDefault);
  type.Op("ShowMessageAt", &ZuQuickMessageManager::ShowMessageAt);
  type.Op("GetDelayByMessageLength", &ZuQuickMessageManager::DelayByMessageLength);
}

VELORIA_REGISTER(ZuToolTipManager, Behaviour) {
  type.Property("m_this", ValueType::Entity,
                [](const ZuToolTipManager&) { return Value(Ref<Entity>(ZuToolTipManager::m_this)); });
  type.Field("m_toolTipTemplate", &ZuToolTipManager::m_toolTipTemplate);
  type.Field("m_delayBeforeShowingSeconds", &ZuToolTipManager::m_delayBeforeShowingSeconds);
}

VELORIA_REGISTER(ZuToolTip, Behaviour) {
  type.Field("_text", &ZuToolTip::_text);
  type.Field("m_tipInstance", &ZuToolTip::m_tipInstance);
  type.Field("_vCustomLocation", &ZuToolTip::_vCustomLocation);
  type.Field("_bUsingCustomLocation", &ZuToolTip::_bUsingCustomLocation);
  type.Field("_alignment", &ZuToolTip::_alignment);
  type.Field("_delayTimer", &ZuToolTip::_delayTimer);
  type.Op("SetCustomLocationSetup", &ZuToolTip::SetCustomLocationSetup);
  type.Op("SetAlignment", &ZuToolTip::SetAlignment);
  type.Op("ShowTip", &ZuToolTip::ShowTip);
  type.Op("HideTip", &ZuToolTip::HideTip);
}

using Option = ZuSimpleNavBar::Option;
// _onClickCallback is not registered, so an option seen through this record shows its caption, tip
// and object but not what a click does.
VELORIA_RECORD(Option) {
  type.Field("_name", &Option::_name);
  type.Field("_toolTip", &Option::_toolTip);
  type.Field("_Obj", &Option::_Obj);
}

VELORIA_REGISTER(ZuSimpleNavBar, Behaviour) {
  type.Field("_menuIsExpanded", &ZuSimpleNavBar::_menuIsExpanded);
  type.Field("_mainNavButton", &ZuSimpleNavBar::_mainNavButton);
  type.Field("_navOptionTemplate", &ZuSimpleNavBar::_navOptionTemplate);
  type.Field("options", &ZuSimpleNavBar::options);
  type.Property("optionCount", ValueType::Int, [](const ZuSimpleNavBar& b) { return Value(b.OptionCount()); });
  // Options added this way have an empty callback. The click listener made in ExpandMenu tests for
  // that, so clicking one just closes the menu.
  type.Op("AddOption", &ZuSimpleNavBar::AddOptionNamed);
  type.Op("Reset", &ZuSimpleNavBar::Reset);
  type.Op("ExpandMenu", &ZuSimpleNavBar::ExpandMenu);
  type.Op("CloseMenu", &ZuSimpleNavBar::CloseMenu);
  type.Op("OnClickedTopNavButton", &ZuSimpleNavBar::OnClickedTopNavButton);
}

VELORIA_REGISTER(ZuButton, Button) {
  type.Property("onDownListeners", ValueType::Int, [](const ZuButton& b) { return Value(int(b.onDown.ListenerCount())); });
  type.Property("onUpListeners", ValueType::Int, [](const ZuButton& b) { return Value(int(b.onUp.ListenerCount())); });
}

VELORIA_REGISTER(ZuNotepad, Behaviour) {
  type.Field("m_textInput", &ZuNotepad::m_textInput);
  // Read through GetText at each access, so it gives what the input holds at that moment and an
  // empty string when there is no input.
  type.Property("text", ValueType::String, [](const ZuNotepad& n) { return Value(n.GetText()); });
  type.Op("OnClickedSave", &ZuNotepad::OnClickedSave);
  type.Op("OnClickedCancel", &ZuNotepad::OnClickedCancel);
  type.Op("GetText", &ZuNotepad::GetText);
}

VELORIA_REGISTER(ZuIntroSplash, Behaviour) {
  type.Field("m_closeButton", &ZuIntroSplash::m_closeButton);
  type.Field("m_logoButton", &ZuIntroSplash::m_logoButton);
  type.Field("m_canvasGroup", &ZuIntroSplash::m_canvasGroup);
  type.Field("m_fadeSeconds", &ZuIntroSplash::m_fadeSeconds);
  type.Op("OnClickedClose", &ZuIntroSplash::OnClickedClose);
  type.Op("OnClickedLogo", &ZuIntroSplash::OnClickedLogo);
}
