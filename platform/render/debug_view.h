// A wireframe view of the physics and navigation worlds, drawn with the 2D painter through the main camera: the
// bounds of colliders (green static, orange bodies, cyan triggers), a coarse grid over terrain, and, when the
// world has navigation, the mesh's edges and the agents' paths. It is drawn over the 3D scene.
#pragma once

#include "platform/core/object.h"
#include "platform/render/painter.h"

namespace veloria {

/// Paints the debug wireframe of the world it lives in.
class DebugView : public Behaviour, public Paintable {
 public:
  bool showColliders = true;
  bool showNavigation = true;
  /// Every how many terrain cells a grid line is drawn.
  int terrainStride = 4;
  /// Lines beyond this distance from the camera are left out.
  float maxDistance = 200;

  void OnPaint(Painter& painter) override;
};

}  // namespace veloria
