// The registry of component types: each class registers once, next to its definition, with its type name,
// a factory, its fields (name, type, get, set) and its operations callable by name. Scripts, send-message,
// delayed calls by name, animation hooks and the record's reflection bridge all go through it.
//
//   VELORIA_REGISTER(Door, Behaviour) {
//     type.Field("openAngle", &Door::openAngle);
//     type.Op("Open", &Door::Open);
//   }
//
// A lookup walks from a type to its registered bases, so a derived class inherits its base's fields and
// operations. A call by a name that is not registered logs once per type and name and does nothing.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/value.h"

namespace veloria {

class Component;
class SceneObject;

/// How a C++ type maps to a Value kind; specialised for every type a field or parameter may have.
template <class T, class = void>
struct ValueTraits;

#define VELORIA_VALUE_TRAIT(CppType, Kind, FromExpr)                        \
  template <>                                                               \
  struct ValueTraits<CppType> {                                             \
    static constexpr ValueType kind = ValueType::Kind;                      \
    static Value To(const CppType& v) { return Value(v); }                  \
    static CppType From(const Value& v) { return FromExpr; }                \
  };
VELORIA_VALUE_TRAIT(bool, Bool, v.AsBool())
VELORIA_VALUE_TRAIT(int, Int, static_cast<int>(v.AsInt()))
VELORIA_VALUE_TRAIT(long long, Int, v.AsInt())
VELORIA_VALUE_TRAIT(float, Float, static_cast<float>(v.AsDouble()))
VELORIA_VALUE_TRAIT(double, Double, v.AsDouble())
VELORIA_VALUE_TRAIT(std::string, String, v.AsString())
VELORIA_VALUE_TRAIT(glm::vec3, Vec3, v.AsVec3())
VELORIA_VALUE_TRAIT(glm::vec2, Vec2, v.Type() == ValueType::Vec2 ? std::get<glm::vec2>(v.Raw()) : glm::vec2(v.AsVec3()))
VELORIA_VALUE_TRAIT(glm::vec4, Vec4, v.Type() == ValueType::Vec4 ? std::get<glm::vec4>(v.Raw()) : glm::vec4(v.AsVec3(), 0))
VELORIA_VALUE_TRAIT(glm::quat, Quat, v.Type() == ValueType::Quat ? std::get<glm::quat>(v.Raw()) : glm::quat())
#undef VELORIA_VALUE_TRAIT

/// Narrow and unsigned integers travel as Int values.
template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint32_t>>> {
  static constexpr ValueType kind = ValueType::Int;
  static Value To(const T& v) { return Value(static_cast<long long>(v)); }
  static T From(const Value& v) { return static_cast<T>(v.AsInt()); }
};

/// Integer vectors travel as float vectors in scripts; the field's exact value is reachable through getAny.
template <>
struct ValueTraits<glm::ivec2> {
  static constexpr ValueType kind = ValueType::Vec2;
  static Value To(const glm::ivec2& v) { return Value(glm::vec2(v)); }
  static glm::ivec2 From(const Value& v) { return glm::ivec2(ValueTraits<glm::vec2>::From(v)); }
};

template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr ValueType kind = ValueType::Int;
  static Value To(const T& v) { return Value(static_cast<long long>(v)); }
  static T From(const Value& v) { return static_cast<T>(v.AsInt()); }
};

template <class T>
struct ValueTraits<Ref<T>> {
  static constexpr ValueType kind = ValueType::Entity;
  static Value To(const Ref<T>& v) { return Value(Ref<Entity>(v)); }
  static Ref<T> From(const Value& v) { return v.AsEntity().template As<T>(); }
};

/// A field reachable by name.
struct FieldInfo {
  std::string name;
  ValueType type;
  std::function<Value(const Component&)> get;
  std::function<void(Component&, const Value&)> set;
  /// The member's exact C++ type (void for a property).
  std::type_index cppType = typeid(void);
  /// The member's value as its exact C++ type (empty for a property).
  std::function<std::any(const Component&)> getAny;
  /// Assigns a value holding exactly the member's C++ type; returns false and changes nothing otherwise.
  std::function<bool(Component&, const std::any&)> setAny;
};

/// An operation callable by name with parameters of known kinds.
struct OperationInfo {
  std::string name;
  std::vector<ValueType> parameters;
  std::function<Value(Component&, std::span<const Value>)> invoke;
};

/// Everything the registry knows of one component type.
class TypeInfo {
 public:
  std::string name;
  std::type_index cppType = typeid(void);
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Component>()> factory;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;

  /// The field of this name, searching bases too.
  const FieldInfo* FindField(std::string_view fieldName) const;
  /// The operation of this name, searching bases too.
  const OperationInfo* FindOperation(std::string_view opName) const;
  /// True when this type is `other` or derives from it.
  bool IsA(const TypeInfo& other) const;
};

/// Builder handed to a registration block.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

  /// Registers a data member as a field.
  template <class F>
  TypeBuilder& Field(std::string name, F T::*member) {
    using Traits = ValueTraits<F>;
    m_info.fields.push_back(FieldInfo{
        std::move(name), Traits::kind,
        [member](const Component& c) { return Traits::To(static_cast<const T&>(c).*member); },
        [member](Component& c, const Value& v) { static_cast<T&>(c).*member = Traits::From(v); }, typeid(F),
        [member](const Component& c) { return std::any(static_cast<const T&>(c).*member); },
        [member](Component& c, const std::any& v) {
          const F* value = std::any_cast<F>(&v);
          if (value) static_cast<T&>(c).*member = *value;
          return value != nullptr;
        }});
    return *this;
  }

  /// Registers a field through a getter and an optional setter.
  TypeBuilder& Property(std::string name, ValueType type, std::function<Value(const T&)> get,
                        std::function<void(T&, const Value&)> set = {}) {
    m_info.fields.push_back(FieldInfo{
        std::move(name), type, [get](const Component& c) { return get(static_cast<const T&>(c)); },
        [set](Component& c, const Value& v) {
          if (set) set(static_cast<T&>(c), v);
        },
        typeid(void), {}, {}});
    return *this;
  }

  /// Registers a member function as an operation.
  template <class R, class... Args>
  TypeBuilder& Op(std::string name, R (T::*fn)(Args...)) {
    AddOp<R, Args...>(std::move(name), [fn](T& self, auto&&... args) { return (self.*fn)(args...); });
    return *this;
  }
  template <class R, class... Args>
  TypeBuilder& Op(std::string name, R (T::*fn)(Args...) const) {
    AddOp<R, Args...>(std::move(name), [fn](T& self, auto&&... args) { return (self.*fn)(args...); });
    return *this;
  }

 private:
  template <class R, class... Args, class Call>
  void AddOp(std::string name, Call call) {
    OperationInfo op;
    op.name = std::move(name);
    op.parameters = {ValueTraits<std::decay_t<Args>>::kind...};
    op.invoke = [call](Component& c, std::span<const Value> args) -> Value {
      return Invoke<R, Args...>(call, static_cast<T&>(c), args, std::index_sequence_for<Args...>{});
    };
    m_info.operations.push_back(std::move(op));
  }

  template <class R, class... Args, class Call, size_t... I>
  static Value Invoke(const Call& call, T& self, std::span<const Value> args, std::index_sequence<I...>) {
    auto arg = [&](size_t i) -> const Value& {
      static const Value none;
      return i < args.size() ? args[i] : none;
    };
    if constexpr (std::is_void_v<R>) {
      call(self, ValueTraits<std::decay_t<Args>>::From(arg(I))...);
      return Value();
    } else {
      return ValueTraits<std::decay_t<R>>::To(call(self, ValueTraits<std::decay_t<Args>>::From(arg(I))...));
    }
  }

  TypeInfo& m_info;
};

/// The process-wide table of registered types.
class Registry {
 public:
  /// The type of this name, or nullptr.
  static const TypeInfo* Find(std::string_view name);
  /// The registered type of a C++ type, or nullptr.
  static const TypeInfo* Find(std::type_index type);
  /// All registered types in registration order.
  static const std::vector<std::unique_ptr<TypeInfo>>& All();
  /// Adds a type (used by VELORIA_REGISTER).
  static TypeInfo& Add(std::string name, std::type_index type, std::type_index base,
                       std::function<std::unique_ptr<Component>()> factory);
  /// Resolves base links registered before their base; called once the program has started.
  static void LinkBases();
  /// Logs "no operation" once per type and name.
  static void ReportMissing(const std::string& typeName, std::string_view what);
};

namespace detail {
template <class T>
struct Registrar {
  Registrar(const char* name, std::type_index base, void (*fill)(TypeBuilder<T>&)) {
    std::function<std::unique_ptr<Component>()> factory;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
      factory = [] { return std::unique_ptr<Component>(new T()); };
    TypeInfo& info = Registry::Add(name, typeid(T), base, factory);
    TypeBuilder<T> builder(info);
    fill(builder);
  }
};
}  // namespace detail

#define VELORIA_REGISTER_CAT2(a, b) a##b
#define VELORIA_REGISTER_CAT(a, b) VELORIA_REGISTER_CAT2(a, b)
/// Registers component type T (whose registered base is Base) and opens the block that fills it.
#define VELORIA_REGISTER(T, Base)                                                                            \
  static void VELORIA_REGISTER_CAT(VeloriaFill_, T)(::veloria::TypeBuilder<T> & type);                      \
  static ::veloria::detail::Registrar<T> VELORIA_REGISTER_CAT(s_veloriaRegistrar_, T)(                      \
      #T, typeid(Base), &VELORIA_REGISTER_CAT(VeloriaFill_, T));                                             \
  static void VELORIA_REGISTER_CAT(VeloriaFill_, T)([[maybe_unused]] ::veloria::TypeBuilder<T> & type)

}  // namespace veloria
