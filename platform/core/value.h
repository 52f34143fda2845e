// The one value type that crosses the registry: fields read and written by name, arguments of operations
// called by name (scripts, send-message, animation hooks) and the way every value prints.
//
// Printing rules, the same everywhere: bools as true/false, numbers in their shortest decimal form,
// strings as they are, vectors as (x, y, z), an entity as its display text, an absent reference as none.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/entity.h"

namespace veloria {

/// Kinds a Value can hold; also the declared type of a field or an operation's parameter.
enum class ValueType { None, Bool, Int, Float, Double, String, Vec2, Vec3, Vec4, Quat, Entity };

/// A dynamically typed value.
class Value {
 public:
  using Storage = std::variant<std::monostate, bool, long long, float, double, std::string, glm::vec2, glm::vec3,
                               glm::vec4, glm::quat, Ref<Entity>>;
  Value() = default;
  Value(bool v) : m_v(v) {}
  Value(int v) : m_v(static_cast<long long>(v)) {}
  Value(long v) : m_v(static_cast<long long>(v)) {}
  Value(long long v) : m_v(v) {}
  Value(float v) : m_v(v) {}
  Value(double v) : m_v(v) {}
  Value(const char* v) : m_v(std::string(v)) {}
  Value(std::string v) : m_v(std::move(v)) {}
  Value(glm::vec2 v) : m_v(v) {}
  Value(glm::vec3 v) : m_v(v) {}
  Value(glm::vec4 v) : m_v(v) {}
  Value(glm::quat v) : m_v(v) {}
  Value(Ref<Entity> v) : m_v(v) {}

  /// The kind held now.
  ValueType Type() const { return static_cast<ValueType>(m_v.index()); }
  bool IsNone() const { return m_v.index() == 0; }
  const Storage& Raw() const { return m_v; }

  /// Conversions used when a value is handed to a typed field or parameter; numbers convert among themselves.
  bool AsBool() const;
  long long AsInt() const;
  double AsDouble() const;
  std::string AsString() const;
  glm::vec3 AsVec3() const;
  Ref<Entity> AsEntity() const;

  /// The value printed by the rules above.
  std::string ToString() const;

 private:
  Storage m_v;
};

/// Shortest decimal form of a float (round-trips as a float).
std::string FormatNumber(float v);
/// Shortest decimal form of a double.
std::string FormatNumber(double v);

/// Parses text as a value of the given kind (scripts: "true", "3", "0.5", "(1, 2, 3)"); nullopt when it is not one.
std::optional<Value> ParseValue(std::string_view text, ValueType type);

/// Name of a value kind ("bool", "int", ...).
const char* ValueTypeName(ValueType type);

}  // namespace veloria
