// Value conversions, printing and parsing.
#include "platform/core/value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace veloria {

namespace {
// A template, so that a float goes to the float overload of to_chars: 0.1f prints as "0.1", where
// widening it to double first would print "0.10000000149011612".
template <class F>
std::string Shortest(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0) return "0";  // also prints -0 as 0
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room and res.ec is not checked.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}
}  // namespace

std::string FormatNumber(float v) { return Shortest(v); }
std::string FormatNumber(double v) { return Shortest(v); }

// The names match the enumerators in lower case, except that an entity is called "reference".
const char* ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::None: return "none";
    case ValueType::Bool: return "bool";
    case ValueType::Int: return "int";
    case ValueType::Float: return "float";
    case ValueType::Double: return "double";
    case ValueType::String: return "string";
    case ValueType::Vec2: return "vec2";
    case ValueType::Vec3: return "vec3";
    case ValueType::Vec4: return "vec4";
    case ValueType::Quat: return "quat";
    case ValueType::Entity: return "reference";
  }
  return "none";
}

// Numbers are true when they differ from zero, and a reference when it converts to true. Text is
// not read, so the string "true" gives false, as do vectors and quaternions.
bool Value::AsBool() const {
  switch (Type()) {
    case ValueType::Bool: return std::get<bool>(m_v);
    case ValueType::Int: return std::get<long long>(m_v) != 0;
    case ValueType::Float: return std::get<float>(m_v) != 0;
    case ValueType::Double: return std::get<double>(m_v) != 0;
    case ValueType::Entity: return bool(std::get<Ref<Entity>>(m_v));
    default: return false;
  }
}

// Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2. Strings are not parsed, so "3"
// gives 0; ParseValue is the way from text to a number.
long long Value::AsInt() const {
  switch (Type()) {
    case ValueType::Bool: return std::get<bool>(m_v) ? 1 : 0;
    case ValueType::Int: return std::get<long long>(m_v);
    case ValueType::Float: return static_cast<long long>(std::get<float>(m_v));
    case ValueType::Double: return static_cast<long long>(std::get<double>(m_v));
    default: return 0;
  }
}

// A float is widened exactly, so 0.1f comes back as 0.10000000149011612 and not as the double 0.1.
double Value::AsDouble() const {
  switch (Type()) {
    case ValueType::Bool: return std::get<bool>(m_v) ? 1 : 0;
    case ValueType::Int: return double(std::get<long long>(m_v));
    case ValueType::Float: return std::get<float>(m_v);
    case ValueType::Double: return std::get<double>(m_v);
    default: return 0;
  }
}

std::string Value::AsString() const {
  if (Type() == ValueType::String) return std::get<std::string>(m_v);
  return ToString();
}

// A Vec2 gets z = 0 and a Vec4 loses its w. Every other kind, a quaternion included, gives the
// zero vector.
glm::vec3 Value::AsVec3() const {
  switch (Type()) {
    case ValueType::Vec2: return glm::vec3(std::get<glm::vec2>(m_v), 0);
    case ValueType::Vec3: return std::get<glm::vec3>(m_v);
    case ValueType::Vec4: return glm::vec3(std::get<glm::vec4>(m_v));
    default: return glm::vec3(0);
  }
}

Ref<Entity> Value::AsEntity() const {
  if (Type() == ValueType::Entity) return std::get<Ref<Entity>>(m_v);
  return {};
}

std::string Value::ToString() const {
  // Reads n floats in a row starting at v, which works for the glm vectors because their
  // components lie next to each other in memory.
  auto vec = [](const float* v, int n) {
    std::string out = "(";
    for (int i = 0; i < n; ++i) {
      if (i) out += ", ";
      out += FormatNumber(v[i]);
    }
    return out + ")";
  };
  switch (Type()) {
    case ValueType::None: return "none";
    case ValueType::Bool: return std::get<bool>(m_v) ? "true" : "false";
    case ValueType::Int: return std::to_string(std::get<long long>(m_v));
    case ValueType::Float: return FormatNumber(std::get<float>(m_v));
    case ValueType::Double: return FormatNumber(std::get<double>(m_v));
    case ValueType::String: return std::get<std::string>(m_v);
    case ValueType::Vec2: return vec(&std::get<glm::vec2>(m_v).x, 2);
    case ValueType::Vec3: return vec(&std::get<glm::vec3>(m_v).x, 3);
    case ValueType::Vec4: return vec(&std::get<glm::vec4>(m_v).x, 4);
    case ValueType::Quat: {
      const glm::quat& q = std::get<glm::quat>(m_v);
      // Copied out by name, because the memory order of a glm quaternion depends on how glm is
      // configured. ParseValue reads the same x, y, z, w order back.
      const float xyzw[4] = {q.x, q.y, q.z, q.w};
      return vec(xyzw, 4);
    }
    case ValueType::Entity: {
      // The reference is resolved at the moment of printing, so one that resolves to nothing
      // prints the same as one that was never set.
      Entity* e = std::get<Ref<Entity>>(m_v).Get();
      return e ? e->DisplayText() : "none";
    }
  }
  return "none";
}

namespace {
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// from_chars takes neither leading blanks nor a plus sign, so both are removed first. The whole
// text must be used up: "3x" fails, and so does "1.5" when N is an integer. A number out of range
// fails too.
template <class N>
bool ParseNumber(std::string_view s, N& out) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  return res.ec == std::errc() && res.ptr == s.data() + s.size() && !s.empty();
}

// The parentheses are required and blanks are allowed around them and around each number. On
// failure some of out may already be written, so callers must drop it.
bool ParseFloats(std::string_view s, float* out, int n) {
  s = Trim(s);
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
  s = s.substr(1, s.size() - 2);
  for (int i = 0; i < n; ++i) {
    size_t comma = s.find(',');
    // A comma must follow each component but the last. With n = 3, "(1, 2)" fails at i = 1, where
    // the comma is missing, and "(1, 2, 3, 4)" fails at i = 2, where one is left over.
    if ((comma == std::string_view::npos) != (i == n - 1)) return false;
    if (!ParseNumber(s.substr(0, comma), out[i])) return false;
    if (comma != std::string_view::npos) s.remove_prefix(comma + 1);
  }
  return true;
}
}  // namespace

// Numbers and vectors may have blanks around them, but a bool must match exactly and a string is
// kept whole, blanks included. For None the text is ignored.
std::optional<Value> ParseValue(std::string_view text, ValueType type) {
  switch (type) {
    case ValueType::None: return Value();
    case ValueType::Bool:
      if (text == "true") return Value(true);
      if (text == "false") return Value(false);
      return std::nullopt;
    case ValueType::Int: {
      long long v;
      if (ParseNumber(text, v)) return Value(v);
      return std::nullopt;
    }
    case ValueType::Float: {
      float v;
      if (ParseNumber(text, v)) return Value(v);
      return std::nullopt;
    }
    case ValueType::Double: {
      double v;
      if (ParseNumber(text, v)) return Value(v);
      return std::nullopt;
    }
    case ValueType::String: return Value(std::string(text));
    case ValueType::Vec2: {
      glm::vec2 v;
      if (ParseFloats(text, &v.x, 2)) return Value(v);
      return std::nullopt;
    }
    case ValueType::Vec3: {
      glm::vec3 v;
      if (ParseFloats(text, &v.x, 3)) return Value(v);
      return std::nullopt;
    }
    case ValueType::Vec4: {
      glm::vec4 v;
      if (ParseFloats(text, &v.x, 4)) return Value(v);
      return std::nullopt;
    }
    case ValueType::Quat: {
      float f[4];
      // The glm constructor takes w first while the text has it last, hence f[3] in front: "(0, 0,
      // 0, 1)" becomes the identity rotation.
      if (ParseFloats(text, f, 4)) return Value(glm::quat(f[3], f[0], f[1], f[2]));
      return std::nullopt;
    }
    // Display text is not resolved back to an entity here, so even "none" is refused.
    case ValueType::Entity: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace veloria
