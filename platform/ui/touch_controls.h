// The on-screen touch-control kit: a virtual stick, a look area and buttons that feed the input map's named
// axes and buttons, for play on a touch screen (and with the mouse). They are widgets: placed, shown and hidden
// like any other (showing and hiding is by object activity), drawn round and translucent by the UI system.
//
// Rules
// - Pointers: the mouse's primary button and every finger on the screen (Input::Touches). A pointer pressed on a
//   control (the topmost pointer target under it is the control or lies below it, and nothing blocks the
//   pointer there) holds it until that pointer is lifted, wherever it moves meanwhile; a control is held by one
//   pointer at a time, so a thumb on the stick and another on a button work together.
// - A control feeds the input map through shares under its own source name (ShareSource), so it never fights the
//   keyboard or a controller: an axis reads the largest magnitude of all its sources, a button is held while any
//   source holds it. Frame edges follow Input's rules: a control pressed in one UI frame reads as pressed (Down)
//   in the next frame, exactly once, and so does its release.
// - Letting go, disabling the control, deactivating or hiding its object, or an alpha group that blocks it ends
//   the hold: the stick recentres (its axes read 0), the look area stops, the button is released.
// - Stick: the knob follows the pointer within `radius` of the centre; the two axes read the knob's offset over
//   the radius, each -1..1, so a diagonal drag past the edge reads (0.71, 0.71); inside `deadZone` (a fraction
//   of the radius) both read 0, and beyond it the reading grows from 0 again, so there is no jump.
// - Look area: while held, its two axes read this frame's drag in pixels times `sensitivity` (like mouse motion),
//   0 in a frame without movement.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/widgets.h"

namespace veloria {

/// Base of the on-screen controls: held by one pointer from its press to its release.
class TouchControl : public Widget {
 public:
  /// The pointer id of the mouse (fingers use their own ids, 0 and up).
  static constexpr int64_t kMousePointer = -1;

  /// Whether a pointer holds the control.
  bool IsHeld() const { return m_pointer.has_value(); }
  /// The pointer that holds the control, if any.
  std::optional<int64_t> HoldingPointer() const { return m_pointer; }
  /// The source name this control's shares of axes and buttons go under.
  std::string ShareSource() const;

  /// Called by the UI system: a pointer went down on the control at a canvas point.
  void Take(int64_t pointer, glm::vec2 point);
  /// Called by the UI system every frame while held, with the holding pointer's point.
  void Follow(glm::vec2 point);
  /// Ends the hold (the pointer was lifted, the control went away).
  void Release();
  /// A disabled or deactivated control lets go.
  void OnDisable() override;
  /// A destroyed control lets go.
  void OnDestroy() override;

 protected:
  /// The hold began at a point.
  virtual void OnHold(glm::vec2 /*point*/) {}
  /// The holding pointer is at a point (every frame while held).
  virtual void OnDrag(glm::vec2 /*point*/) {}
  /// The hold ended; the control has already dropped its shares.
  virtual void OnLetGo() {}

 private:
  std::optional<int64_t> m_pointer;
};

/// A virtual stick: a round base and a knob that the pointer drags, feeding two axes.
class TouchStick : public TouchControl {
 public:
  std::string horizontalAxis = "Horizontal";  ///< axis fed with the knob's x, -1..1
  std::string verticalAxis = "Vertical";      ///< axis fed with the knob's y (up +1)
  /// How far the knob travels from the centre, pixels (0: half the smaller side of the rect).
  float radius = 0;
  /// Fraction of the radius around the centre in which both axes read 0.
  float deadZone = 0.15f;
  /// Knob diameter as a fraction of the base diameter.
  float knobSize = 0.45f;
  glm::vec4 baseColor{1.f, 0.95f, 0.86f, 0.22f};  ///< fill of the base
  glm::vec4 ringColor{1.f, 0.97f, 0.92f, 0.5f};   ///< rim of the base and the knob
  glm::vec4 knobColor{1.f, 0.84f, 0.58f, 0.72f};  ///< fill of the knob

  /// The stick's reading, each axis -1..1 (0, 0 when not held).
  glm::vec2 Value() const { return m_value; }
  /// The knob's offset from the centre in pixels, within the radius.
  glm::vec2 KnobOffset() const { return m_knob; }
  /// The knob's travel in pixels for the current rect.
  float Radius() const;
  /// The reading for a knob offset and radius (clipped to the circle, dead zone applied).
  static glm::vec2 Reading(glm::vec2 offset, float radius, float deadZone);

 protected:
  void OnHold(glm::vec2 point) override { OnDrag(point); }
  void OnDrag(glm::vec2 point) override;
  void OnLetGo() override;

 private:
  glm::vec2 m_value{0};
  glm::vec2 m_knob{0};
};

/// An area that turns the view while dragged, feeding two look axes.
class TouchLookArea : public TouchControl {
 public:
  std::string horizontalAxis = "Mouse X";  ///< axis fed with the drag's x
  std::string verticalAxis = "Mouse Y";    ///< axis fed with the drag's y (up positive)
  /// Axis units per pixel dragged (the mouse's default scale).
  float sensitivity = 0.1f;
  /// Fill of the area; fully transparent (the default) draws nothing.
  glm::vec4 color{1, 1, 1, 0};

  /// This frame's drag in pixels (0 when not held).
  glm::vec2 Delta() const { return m_delta; }

 protected:
  void OnHold(glm::vec2 point) override;
  void OnDrag(glm::vec2 point) override;
  void OnLetGo() override;

 private:
  glm::vec2 m_last{0};
  glm::vec2 m_delta{0};
};

/// A round on-screen button that holds a named input button while pressed.
class TouchButton : public TouchControl {
 public:
  std::string buttonName = "Jump";                  ///< the input button held
  std::string text;                                  ///< drawn in the middle
  float fontSize = 20;                               ///< size of the text, pixels
  glm::vec4 color{1.f, 0.94f, 0.84f, 0.26f};         ///< fill at rest
  glm::vec4 pressedColor{1.f, 0.80f, 0.50f, 0.62f};  ///< fill while held
  glm::vec4 ringColor{1.f, 0.97f, 0.92f, 0.55f};     ///< rim
  glm::vec4 textColor{1, 1, 1, 0.92f};               ///< colour of the text

 protected:
  void OnHold(glm::vec2 point) override;
  void OnLetGo() override {}
};

}  // namespace veloria
