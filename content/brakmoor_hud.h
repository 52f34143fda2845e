// The survival HUD of Brakmoor: the on-screen controls (a move stick, a look area, round icon buttons for attack,
// aim, sprint, camera, hand and jump, two fire controls for the bow) and the heads-up display (four vital bars, a
// coin count, a hurt vignette, a world-space crosshair, a death panel and a one-line keyboard help). The scene
// builds it with BuildBrakmoorHud and connects its behaviours to the buttons' onClick listeners and the bars'
// fillAmount.
//
// Every icon button is also pressed by its input button (HudInputClick): "Fire1" (left mouse button, controller
// right trigger) attacks, "Aim" (q, controller right shoulder) aims, "Sprint" (left shift, controller left stick
// press), "Interact" (e, controller x) takes the hand and "Camera" (c, controller right stick press) the camera
// button, each only while its button is shown and clickable. The layout is made for a 1280x720 landscape screen;
// HudScaler scales it with the screen's height, so a larger screen shows the same HUD larger.
#pragma once

#include <glm/glm.hpp>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/widgets.h"

namespace veloria {

/// Clicks a button when an input button goes down, while the button is shown and clickable; a press that one of
/// the listed touch controls is holding belongs to that control and clicks nothing.
class HudInputClick : public Behaviour {
 public:
  /// The button clicked.
  Ref<Button> button;
  /// The input button read ("Fire1", "Aim"...).
  std::string inputButton;
  /// On-screen controls that hold the same input button for another purpose (the bow's fire controls).
  std::vector<Ref<TouchControl>> ignoreWhileHeld;

  /// Clicks once on the frame the input button goes down.
  void OnFrame() override;
};

/// Scales a canvas's content with the screen: its child "Root" is laid out as a screen of `referenceHeight`
/// pixels high (and as wide as the screen's shape allows) and shown scaled to fill the screen. The UI scales rects
/// but not text, so the labels under the root when the scale first changes have their font sizes scaled with it.
class HudScaler : public Behaviour {
 public:
  /// The screen height the content is laid out for.
  float referenceHeight = 720;
  /// The object whose placement is scaled (made by the HUD builder).
  Ref<SceneObject> root;

  /// Fits the root to the current screen size.
  void Fit();
  /// Fits the root every frame, before the UI lays out.
  void OnFrame() override { Fit(); }
  /// Fits at once when the canvas is shown again (the screen may have changed meanwhile).
  void OnEnable() override { Fit(); }
  /// The scale of the last fit (screen height over referenceHeight).
  float Scale() const { return m_scale; }

 private:
  void Collect(const SceneObject& object);
  std::vector<std::pair<Ref<Label>, float>> m_fontSizes;  ///< labels under the root and their unscaled sizes
  bool m_collected = false;
  float m_scale = 1;
};

/// What BuildBrakmoorHud made, for the scene to connect its behaviours to.
struct BrakmoorHud {
  /// The HUD's canvas object ("HUD").
  Ref<SceneObject> canvas;
  /// The move stick ("MoveStick", axes "Horizontal" and "Vertical") and the look area ("LookArea", "Mouse X/Y").
  Ref<SceneObject> moveStick, lookArea;
  /// The sword button ("AttackButton"), also clicked by "Fire1".
  Ref<Button> attackButton;
  /// The bow button ("Aim"), also clicked by "Aim".
  Ref<Button> aimButton;
  /// The running-figure button ("SprintButton"), also clicked by "Sprint".
  Ref<Button> sprintButton;
  /// The camera button ("CameraButton"), also clicked by "Camera".
  Ref<Button> cameraButton;
  /// The open-hand button ("Hand"), also clicked by "Interact"; hidden (scale 0) at start.
  Ref<Button> handButton;
  /// The jump control ("JumpButton"): a touch button holding "Jump".
  Ref<SceneObject> jumpButton;
  /// The bow's fire controls ("FireA" on the left, "FireB" on the right): touch buttons holding "Fire1";
  /// inactive at start, shown (SetActive) while aiming.
  Ref<SceneObject> fireA, fireB;
  /// The vital bars' fills ("HealthBar", "HungerBar", "ThirstBar", "SleepBar"): set fillAmount 0..1.
  Ref<Image> healthBar, hungerBar, thirstBar, sleepBar;
  /// The full-screen hurt vignette ("BloodOverlay"); the image is disabled at start.
  Ref<Image> bloodOverlay;
  /// The world-space aim mark ("CrossHair"): a ring and a dot over its object's position; scale 0 at start.
  Ref<SceneObject> crosshair;
  /// The death panel's canvas ("DieCanvas"), inactive at start.
  Ref<SceneObject> dieCanvas;
  /// The death panel's "Restart" button ("RestartButton").
  Ref<Button> restartButton;
  /// The coin count ("GoldCoinsStatusText"), top right beside a coin icon.
  Ref<Label> coinLabel;
  /// The keyboard help line at the bottom left ("KeyboardHint").
  Ref<Label> hint;
};

/// Builds the HUD into the world (two canvases and the crosshair object); see the header comment.
BrakmoorHud BuildBrakmoorHud(World& world);

/// Shows (scale 1) or hides (scale 0) a HUD control; a hidden button cannot be clicked.
void ShowHudControl(SceneObject& control, bool shown);

}  // namespace veloria
