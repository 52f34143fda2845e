// The 32 physics layers: names that content may set, and masks built from them. An object's layer (0..31) picks
// which other layers it collides with (the collision matrix of the physics world) and which casts see it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace veloria {

/// A set of layers, one bit per layer.
struct LayerMask {
  uint32_t value = 0xffffffffu;

  constexpr LayerMask() = default;
  constexpr explicit LayerMask(uint32_t bits) : value(bits) {}
  /// Whether the mask holds a layer.
  constexpr bool Contains(int layer) const { return layer >= 0 && layer < 32 && ((value >> layer) & 1u); }
  /// Every layer.
  static constexpr LayerMask All() { return LayerMask(0xffffffffu); }
  /// No layer.
  static constexpr LayerMask None() { return LayerMask(0u); }
  /// The mask of one layer (empty for a layer outside 0..31).
  static constexpr LayerMask Of(int layer) { return LayerMask(layer >= 0 && layer < 32 ? 1u << layer : 0u); }
  /// A mask from layer names; an unknown name is logged once and adds nothing.
  static LayerMask GetMask(std::initializer_list<std::string_view> names);
  bool operator==(const LayerMask&) const = default;
};

/// Layer names, process-wide. Layers 0 "Default", 2 "Ignore Raycast", 4 "Water" and 5 "UI" are named from the
/// start; content names the others.
class Layers {
 public:
  static constexpr int kCount = 32;
  static constexpr int kDefault = 0;
  static constexpr int kIgnoreRaycast = 2;
  /// Names a layer; false (and logged) for an index outside 0..31 or a name another layer has.
  static bool SetName(int layer, std::string name);
  /// The name of a layer ("" when unnamed or out of range).
  static const std::string& Name(int layer);
  /// The layer of a name, or -1.
  static int NameToLayer(std::string_view name);
  /// The layers casts see by default: all but "Ignore Raycast".
  static constexpr LayerMask DefaultRaycastLayers() { return LayerMask(~(1u << kIgnoreRaycast)); }
};

}  // namespace veloria
