// Mireth as the companion scene shows her: a figure painted with the 2D painter through the main camera, whose
// mouth follows the A, I, U, E, O weights of her blend-shape proxy, whose eyes close with Blink and who smiles
// with Fun; her animator's states "Listening" and "Talking" change her pose. Also the blinker that sets the
// lip-sync's Blink weight now and then, and the procedurally made sounds of the companion scenes.
#pragma once

#include <glm/glm.hpp>

#include "platform/audio/clip.h"
#include "platform/core/object.h"
#include "platform/render/painter.h"

namespace veloria {

/// Paints Mireth in world space (metres, feet at the object's position) as the main camera sees her.
class MirethAvatar : public Behaviour, public Paintable {
 public:
  /// A scene object whose turn about its forward axis turns the flower in her hair.
  Ref<SceneObject> hairFlower;
  /// Paints the room behind her.
  bool paintBackground = true;

  void OnPaint(Painter& painter) override;
};

/// Closes and opens the eyes of the lip-sync on its object every few seconds.
class MirethBlinker : public Behaviour {
 public:
  /// Seconds between blinks.
  float interval = 3.7f;
  /// Seconds one blink takes.
  float duration = 0.16f;

  void OnFrame() override;
};

/// The companion screen's click: a few milliseconds of low-passed noise, named "muffled_bump".
ClipPtr MakeMuffledBump();

}  // namespace veloria
