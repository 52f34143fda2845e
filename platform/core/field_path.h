// Field paths: how scripts and tools reach a value inside a component by name. A path is a field name followed
// by steps into records (`.name`), arrays (`[index]`, and `.size` for an array's length) and shared records
// (walked through as if held by value):
//
//   taps   health.currentValue   slots[3].quantity   dropOnDeath.size   points[0]   slots[0].item.weight
//
// A path that names nothing (an unknown field, an index out of range, a step through a null pointer) resolves
// to nothing with a reason that says which part failed; nothing is changed by resolving.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/registry.h"

namespace veloria {

/// One step of a field path: a field name, or an index when the name is empty.
struct PathStep {
  std::string name;
  size_t index = 0;

  /// True for an `[index]` step.
  bool IsIndex() const { return name.empty(); }
};

/// Splits a path into steps; nullopt with a reason when it is malformed (empty names, a bad index, no first name).
std::optional<std::vector<PathStep>> ParseFieldPath(std::string_view path, std::string* why);

/// A value reached from a component by a field path.
class FieldTarget {
 public:
  /// Walks a path from a component; nullopt with a reason when the path names nothing.
  static std::optional<FieldTarget> Resolve(Component& component, std::string_view path, std::string* why);

  /// The value: scalars as themselves, an asset as its name, records and arrays as their printed text.
  Value Get() const;
  /// The value printed by the usual rules.
  std::string Print() const;
  /// Writes a value given as script text, parsed by the target's declared kind (assets and objects by name);
  /// false with a reason for a read-only target, a record or array as a whole, or text that does not parse.
  bool SetFromText(std::string_view text, std::string* why) const;
  /// Writes a value (converted to the target's declared kind, as a field write does); false with a reason where
  /// SetFromText would refuse for any text.
  bool Set(const Value& value, std::string* why) const;
  /// The path as given.
  const std::string& Path() const { return m_path; }

 private:
  Component* m_component = nullptr;
  const FieldInfo* m_property = nullptr;  ///< set for a property (no shape): read and written through the FieldInfo
  ShapedValue m_value;                    ///< set for a member and the parts inside it
  std::optional<size_t> m_size;           ///< set for `.size` of an array
  std::string m_path;
};

}  // namespace veloria
