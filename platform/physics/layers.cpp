// Layer names and masks.
#include "platform/physics/layers.h"

#include <array>
#include <set>

#include "platform/core/log.h"

namespace veloria {

namespace {
// Holds one process-wide table of 32 layer names and turns names into layer numbers and mask bits.
// The table is built on first use, so callers need no set-up step. SetName refuses a name held by
// another layer, which makes NameToLayer's first match the sole one.
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

bool Layers::SetName(int layer, std::string name) {
  if (layer < 0 || layer >= kCount) {
    Log::Error("layer " + std::to_string(layer) + " is outside 0..31", "physics");
    return false;
  }
  // Setting a layer's own name again is allowed; an empty name clears the entry and may be shared
  // by many layers.
  const int existing = NameToLayer(name);
  if (!name.empty() && existing >= 0 && existing != layer) {
    Log::Error("layer name \"" + name + "\" is already layer " + std::to_string(existing), "physics");
    return false;
  }
  Names()[size_t(layer)] = std::move(name);
  return true;
}

const std::string& Layers::Name(int layer) {
  static const std::string none;
  return layer >= 0 && layer < kCount ? Names()[size_t(layer)] : none;
}

int Layers::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  for (int i = 0; i < kCount; ++i)
    if (Names()[size_t(i)] == name) return i;
  return -1;
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  static std::set<std::string, std::less<>> reported;
  uint32_t bits = 0;
  for (std::string_view name : names) {
    const int layer = Layers::NameToLayer(name);
    if (layer >= 0) {
      // "Water" and "UI" at their initial layers 4 and 5 give 0x30. Unknown names leave the bits
      // unchanged.
      bits |= 1u << layer;
    } else if (reported.insert(std::string(name)).second) {
      Log::Warning("no layer named \"" + std::string(name) + "\"", "physics");
    }
  }
  return LayerMask(bits);
}

}  // namespace veloria
