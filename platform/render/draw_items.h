// What effect components hand the renderer each frame: camera-facing billboards (particles) and lines in world
// space. A component that draws such things also derives from EffectSource; the renderer asks every source of its
// world for its items once a frame in step 8, after the meshes, and draws them blended.
#pragma once

#include <glm/glm.hpp>

#include <vector>

namespace veloria {

class World;

/// How a batch of billboards is blended over the scene.
enum class EffectBlend { Alpha, Additive };

/// One camera-facing square in world space.
struct Billboard {
  glm::vec3 position{0};
  float size = 1;  ///< width and height in world units
  glm::vec4 color{1};
  float rotation = 0;  ///< radians about the view direction
};

/// Billboards drawn together.
struct BillboardBatch {
  EffectBlend blend = EffectBlend::Alpha;
  /// A soft round spot (fire, smoke, dust) or a hard-edged square (debris).
  bool soft = true;
  std::vector<Billboard> billboards;
};

/// A polyline in world space, facing the camera: of one colour and width, or of one of each per point.
struct WorldLine {
  std::vector<glm::vec3> points;
  glm::vec4 color{1};
  float width = 0.05f;
  bool loop = false;
  /// When not empty, one colour per point (blended along each segment), in place of `color`.
  std::vector<glm::vec4> colors;
  /// When not empty, one width per point (blended along each segment), in place of `width`.
  std::vector<float> widths;
};

/// This frame's effect items.
struct EffectDrawList {
  std::vector<BillboardBatch> batches;
  std::vector<WorldLine> lines;
  void Clear() {
    batches.clear();
    lines.clear();
  }
};

/// Mixed into a component that draws effects: `class ParticleSystem : public Behaviour, public EffectSource`.
class EffectSource {
 public:
  /// Joins the effect sources.
  EffectSource();
  /// Leaves the effect sources.
  virtual ~EffectSource();
  EffectSource(const EffectSource&) = delete;
  EffectSource& operator=(const EffectSource&) = delete;
  /// Adds this frame's items when the source belongs to `world` and is live there; nothing otherwise.
  virtual void CollectEffects(const World& world, EffectDrawList& out) const = 0;
};

/// Every effect source alive, in the order made.
const std::vector<EffectSource*>& EffectSources();

}  // namespace veloria
