// The touch controls' holds, the stick's reading, the look area's drag, the button's hold, and their registration.
#include "platform/ui/touch_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/core/registry.h"
#include "platform/core/world.h"

namespace veloria {

// ---------------------------------------------------------------------------------------------------------------
// TouchControl
// ---------------------------------------------------------------------------------------------------------------

std::string TouchControl::ShareSource() const {
  // Slot index and generation together give a name such as "touch control 12.3", so a control
  // created later in a reused slot does not share a source name with the one before it. The name
  // must stay the same throughout a hold, because Release clears the shares by it.
  std::string source = "touch control ";
  source.append(std::to_string(SlotIndex())).append(".").append(std::to_string(SlotGeneration()));
  return source;
}

// The first pointer wins: while m_pointer is set, a second press returns without reaching OnHold,
// and the hold in progress keeps its state.
void TouchControl::Take(int64_t pointer, glm::vec2 point) {
  if (m_pointer) return;
  m_pointer = pointer;
  OnHold(point);
}

// Without a hold this does nothing, so a late call after Release cannot write new shares that
// nobody would clear.
void TouchControl::Follow(glm::vec2 point) {
  if (m_pointer) OnDrag(point);
}

// The single way out of a hold. Forgetting the pointer first makes a repeated call return at once,
// which matters because OnDisable and OnDestroy both end up here and may follow one another.
void TouchControl::Release() {
  if (!m_pointer) return;
  m_pointer.reset();
  // One call drops whatever the subclass fed, axes or buttons, so subclasses reset just their own
  // fields in OnLetGo.
  GetWorld().input().ClearShares(ShareSource());
  OnLetGo();
}

void TouchControl::OnDisable() { Release(); }

void TouchControl::OnDestroy() { Release(); }

// ---------------------------------------------------------------------------------------------------------------
// TouchStick
// ---------------------------------------------------------------------------------------------------------------

float TouchStick::Radius() const {
  // An explicit radius wins. Otherwise half the smaller side is used, so a 200 by 160 rect gives
  // 80; the floor of 1 keeps the result above zero for a collapsed rect.
  if (radius > 0) return radius;
  const glm::vec2 size = Rect().Size();
  return std::max(1.f, std::min(size.x, size.y) * 0.5f);
}

// Scales the direction of the offset by how far it lies beyond the dead zone. With radius 100 and
// dead zone 0.15, an offset of (57.5, 0) has reach 0.575 and reads (0.575 - 0.15) / 0.85 = 0.5 on
// x.
glm::vec2 TouchStick::Reading(glm::vec2 offset, float radius, float deadZone) {
  const float length = glm::length(offset);
  // Both values are divisors below, so a knob exactly at the centre or a radius of zero reads as
  // rest.
  if (radius <= 0 || length <= 0) return glm::vec2(0);
  const float reach = std::min(length / radius, 1.f);
  // The upper limit of 0.99 keeps 1 - zone above zero, even for a dead zone set to 1 or more.
  const float zone = std::clamp(deadZone, 0.f, 0.99f);
  if (reach <= zone) return glm::vec2(0);
  return offset / length * ((reach - zone) / (1 - zone));
}

void TouchStick::OnDrag(glm::vec2 point) {
  const float r = Radius();
  glm::vec2 offset = point - Rect().Center();
  const float length = glm::length(offset);
  // Pulls the knob back onto the rim without turning it: with r = 100, an offset of (300, 400) has
  // length 500 and becomes (60, 80).
  if (length > r) offset *= r / length;
  m_knob = offset;
  m_value = Reading(offset, r, deadZone);
  Input& input = GetWorld().input();
  // Both axes are written on each drag, zeros included, so coming back into the dead zone replaces
  // the earlier reading.
  input.SetAxisShare(horizontalAxis, ShareSource(), m_value.x);
  input.SetAxisShare(verticalAxis, ShareSource(), m_value.y);
}

void TouchStick::OnLetGo() {
  m_knob = glm::vec2(0);
  m_value = glm::vec2(0);
}

// ---------------------------------------------------------------------------------------------------------------
// TouchLookArea
// ---------------------------------------------------------------------------------------------------------------

void TouchLookArea::OnHold(glm::vec2 point) {
  // The press point becomes the origin of the drag. Without this, the first OnDrag would measure
  // from where the previous hold ended and swing the view.
  m_last = point;
  m_delta = glm::vec2(0);
  Input& input = GetWorld().input();
  input.SetAxisShare(horizontalAxis, ShareSource(), 0);
  input.SetAxisShare(verticalAxis, ShareSource(), 0);
}

void TouchLookArea::OnDrag(glm::vec2 point) {
  // The delta is taken from the previous call, not from the press, so m_last has to move on after
  // it. A pointer at rest yields (0, 0), and the shares are then overwritten with 0. A 30 pixel
  // drag at sensitivity 0.1 feeds 3.
  m_delta = point - m_last;
  m_last = point;
  Input& input = GetWorld().input();
  input.SetAxisShare(horizontalAxis, ShareSource(), m_delta.x * sensitivity);
  input.SetAxisShare(verticalAxis, ShareSource(), m_delta.y * sensitivity);
}

void TouchLookArea::OnLetGo() { m_delta = glm::vec2(0); }

// ---------------------------------------------------------------------------------------------------------------
// TouchButton
// ---------------------------------------------------------------------------------------------------------------

void TouchButton::OnHold(glm::vec2) { GetWorld().input().SetButtonShare(buttonName, ShareSource(), true); }

// ---------------------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------------------

VELORIA_REGISTER(TouchControl, Widget) {
  // Computed through the getter from m_pointer, so there is no separate flag to keep in step.
  type.Property("held", ValueType::Bool, [](const TouchControl& c) { return Value(c.IsHeld()); });
  // Ends the hold by the same path as a lifted pointer, shares and subclass state included.
  type.Op("Release", &TouchControl::Release);
}

VELORIA_REGISTER(TouchStick, TouchControl) {
  type.Field("horizontalAxis", &TouchStick::horizontalAxis);
  type.Field("verticalAxis", &TouchStick::verticalAxis);
  type.Field("radius", &TouchStick::radius);
  type.Field("deadZone", &TouchStick::deadZone);
  type.Field("knobSize", &TouchStick::knobSize);
  type.Field("baseColor", &TouchStick::baseColor);
  type.Field("ringColor", &TouchStick::ringColor);
  type.Field("knobColor", &TouchStick::knobColor);
  type.Property("value", ValueType::Vec2, [](const TouchStick& s) { return Value(s.Value()); });
  type.Property("knobOffset", ValueType::Vec2, [](const TouchStick& s) { return Value(s.KnobOffset()); });
}

VELORIA_REGISTER(TouchLookArea, TouchControl) {
  type.Field("horizontalAxis", &TouchLookArea::horizontalAxis);
  type.Field("verticalAxis", &TouchLookArea::verticalAxis);
  type.Field("sensitivity", &TouchLookArea::sensitivity);
  type.Field("color", &TouchLookArea::color);
  type.Property("delta", ValueType::Vec2, [](const TouchLookArea& a) { return Value(a.Delta()); });
}

VELORIA_REGISTER(TouchButton, TouchControl) {
  type.Field("buttonName", &TouchButton::buttonName);
  type.Field("text", &TouchButton::text);
  type.Field("fontSize", &TouchButton::fontSize);
  type.Field("color", &TouchButton::color);
  type.Field("pressedColor", &TouchButton::pressedColor);
  type.Field("ringColor", &TouchButton::ringColor);
  type.Field("textColor", &TouchButton::textColor);
}

}  // namespace veloria
