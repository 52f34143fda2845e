// The templates of the items half of Brakmoor (see the .cpp for the list) and the one behaviour they carry of
// their own: an item made in the air settles onto the ground below it.
#pragma once

#include "platform/core/object.h"
#include "platform/physics/layers.h"

namespace veloria {

/// Moves its object down onto the first solid surface below it when it starts (an item dropped from her hand
/// lies on the ground, not in the air), without a physics body.
class SettleOnGround : public Behaviour {
 public:
  /// How far above its position the search starts (so an item made just under a slope still finds its top).
  float lift = 0.5f;
  /// How far below its position the search reaches.
  float maxDrop = 30;
  /// What counts as ground.
  LayerMask groundLayers = Layers::DefaultRaycastLayers();

  /// Settles now.
  void Settle();
  void OnStart() override;
};

}  // namespace veloria
