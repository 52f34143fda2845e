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
//
// Plain data records (structs held by value, in a std::vector or a std::shared_ptr) register their fields the
// same way, so that paths such as `health.currentValue` or `slots[3].quantity` reach inside them:
//
//   VELORIA_RECORD(Need) { type.Field("currentValue", &Need::currentValue); }
//
// Every field has a shape (ValueShape): a scalar that reads and writes as a Value, a record, an array
// (std::vector) or a pointer (std::shared_ptr). A class type without a ValueTraits specialisation is a record.
// Records and arrays print as `{currentValue: 3, maxValue: 10}` and `[1, 2, 3]` (elements by the usual rules,
// strings as they are), a null pointer as `none`, a pointer to an asset as the asset's name. A record or array
// field reads through FieldInfo::get as that text; it is written part by part through a path (FieldTarget).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/value.h"

namespace veloria {

class Component;
class SceneObject;
class World;

/// Turns script text into a value for a field or parameter; nullopt when it cannot, with a reason in `why`
/// (left empty when the text is simply not of the declared kind).
using ValueParser = std::optional<Value> (*)(std::string_view text, World* world, std::string* why);

/// Parses an object name ("none" for an absent reference) as a reference accepted by `accepts`: the object
/// itself or its first component that is accepted.
std::optional<Value> ParseEntityName(std::string_view text, World* world, bool (*accepts)(const Entity*),
                                     std::string* why);
/// A readable name of a C++ type for messages: its registered record or component name, else its own name.
std::string DisplayTypeName(std::type_index type);

/// How a C++ type maps to a Value kind; specialised for every type that reads and writes as one Value.
/// A specialisation may add `Parse` (a ValueParser) when script text needs more than ParseValue.
template <class T, class = void>
struct ValueTraits {};

/// True when T reads and writes as one Value.
template <class T>
concept HasValueTraits = requires { ValueTraits<T>::kind; };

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

/// Other integers (narrow, unsigned, long) travel as Int values.
template <class T>
struct ValueTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, int> &&
                                       !std::is_same_v<T, long long>>> {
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

/// A reference prints as its target's display text; scripts name the target object (or `none`).
template <class T>
struct ValueTraits<Ref<T>> {
  static constexpr ValueType kind = ValueType::Entity;
  static Value To(const Ref<T>& v) { return Value(Ref<Entity>(v)); }
  static Ref<T> From(const Value& v) { return v.AsEntity().template As<T>(); }
  static std::optional<Value> Parse(std::string_view text, World* world, std::string* why) {
    return ParseEntityName(text, world, [](const Entity* e) { return dynamic_cast<const T*>(e) != nullptr; }, why);
  }
};

/// A shared asset prints as its name (`none` when null); scripts name it.
template <class T>
struct ValueTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static constexpr ValueType kind = ValueType::String;
  static Value To(const std::shared_ptr<T>& v) { return Value(v ? v->name : std::string("none")); }
  static std::shared_ptr<T> From(const Value& v) { return AssetRegistry::Find<T>(v.AsString()); }
  static std::optional<Value> Parse(std::string_view text, World*, std::string* why) {
    if (text != "none" && !AssetRegistry::Find<T>(text)) {
      if (why) *why = "no " + DisplayTypeName(typeid(T)) + " asset named " + std::string(text);
      return std::nullopt;
    }
    return Value(std::string(text));
  }
};

/// A template prints as its name (`none` when empty); scripts name a registered template.
template <>
struct ValueTraits<TemplateRef> {
  static constexpr ValueType kind = ValueType::String;
  static Value To(const TemplateRef& v) { return Value(v.Name().empty() ? std::string("none") : v.Name()); }
  static TemplateRef From(const Value& v);
  static std::optional<Value> Parse(std::string_view text, World* world, std::string* why);
};

/// Parses script text for a value of type T: its traits' Parse when it has one, else ParseValue of its kind.
template <class T>
std::optional<Value> ParseText(std::string_view text, World* world, std::string* why) {
  if constexpr (requires { ValueTraits<T>::Parse(text, world, why); })
    return ValueTraits<T>::Parse(text, world, why);
  else
    return ParseValue(text, ValueTraits<T>::kind);
}

// ---------------------------------------------------------------------------------------------------------------
// Shapes: how a field's value is laid out in memory
// ---------------------------------------------------------------------------------------------------------------

/// The layouts a field's value may have.
enum class ShapeKind { Scalar, Record, Array, Pointer };

struct ValueShape;

/// A value in memory together with its shape.
struct ShapedValue {
  void* address = nullptr;
  const ValueShape* shape = nullptr;
};

/// How to read, write and walk into values of one C++ type; made once per type by ShapeOf.
struct ValueShape {
  ShapeKind kind = ShapeKind::Scalar;
  /// The exact C++ type (records are found in the registry by it).
  std::type_index cppType = typeid(void);
  /// Scalars and asset pointers: the Value kind they read and write as.
  ValueType valueType = ValueType::String;
  /// Scalars and asset pointers: read and write through a Value, parse script text.
  Value (*read)(const void* address) = nullptr;
  void (*write)(void* address, const Value& value) = nullptr;
  ValueParser parse = nullptr;
  /// Arrays: the elements' shape; pointers: the target's declared shape.
  const ValueShape* element = nullptr;
  /// Arrays: the number of elements and the address of one.
  size_t (*size)(const void* address) = nullptr;
  void* (*elementAt)(void* address, size_t index) = nullptr;
  /// Pointers: the target (null address when none), with its dynamic record shape when that one is registered.
  ShapedValue (*deref)(const void* address) = nullptr;
};

/// Prints a shaped value by the rules above.
std::string PrintShaped(const void* address, const ValueShape& shape);

template <class T>
const ValueShape* ShapeOf();

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class E>
struct IsSharedPtr<std::shared_ptr<E>> : std::true_type {};
const ValueShape* RecordShapeOf(std::type_index type);

template <class T>
constexpr ValueType KindOf() {
  if constexpr (HasValueTraits<T>)
    return ValueTraits<T>::kind;
  else
    return ValueType::String;
}

template <class T>
void FillScalar(ValueShape& s) {
  s.valueType = ValueTraits<T>::kind;
  s.read = [](const void* a) { return ValueTraits<T>::To(*static_cast<const T*>(a)); };
  s.write = [](void* a, const Value& v) { *static_cast<T*>(a) = ValueTraits<T>::From(v); };
  s.parse = &ParseText<T>;
}

template <class T>
ValueShape MakeShape() {
  ValueShape s;
  s.cppType = typeid(T);
  if constexpr (IsVector<T>::value) {
    using E = typename T::value_type;
    static_assert(!std::is_same_v<E, bool>, "std::vector<bool> has no element addresses; use std::vector<char>");
    s.kind = ShapeKind::Array;
    s.element = ShapeOf<E>();
    s.size = [](const void* a) { return static_cast<const T*>(a)->size(); };
    s.elementAt = [](void* a, size_t i) -> void* { return &(*static_cast<T*>(a))[i]; };
  } else if constexpr (IsSharedPtr<T>::value) {
    using E = typename T::element_type;
    s.kind = ShapeKind::Pointer;
    s.element = ShapeOf<std::remove_const_t<E>>();
    s.deref = [](const void* a) -> ShapedValue {
      E* target = static_cast<const T*>(a)->get();
      const ValueShape* declared = ShapeOf<std::remove_const_t<E>>();
      if (!target) return {nullptr, declared};
      if constexpr (std::is_polymorphic_v<E>) {
        const std::type_index dynamic = typeid(*target);
        if (dynamic != std::type_index(typeid(E)))
          if (const ValueShape* actual = RecordShapeOf(dynamic))
            return {const_cast<void*>(dynamic_cast<const void*>(target)), actual};
      }
      return {const_cast<std::remove_const_t<E>*>(target), declared};
    };
    if constexpr (HasValueTraits<T>) FillScalar<T>(s);
  } else if constexpr (HasValueTraits<T>) {
    s.kind = ShapeKind::Scalar;
    FillScalar<T>(s);
  } else {
    static_assert(std::is_class_v<T>, "a field's type needs ValueTraits, or is a record, a vector or a shared_ptr");
    s.kind = ShapeKind::Record;
  }
  return s;
}
}  // namespace detail

/// The shape of values of type T.
template <class T>
const ValueShape* ShapeOf() {
  static const ValueShape shape = detail::MakeShape<T>();
  return &shape;
}

/// The value of a member printed as a Value: scalars as themselves, records and arrays as their text.
template <class F>
Value ToValue(const F& v) {
  if constexpr (HasValueTraits<F>)
    return ValueTraits<F>::To(v);
  else
    return Value(PrintShaped(&v, *ShapeOf<F>()));
}

/// A field reachable by name.
struct FieldInfo {
  std::string name;
  /// The Value kind it reads as (String for a record or an array: their printed text).
  ValueType type = ValueType::None;
  std::function<Value(const Component&)> get;
  /// Writes a Value (does nothing for a record or an array field, or a property without a setter).
  std::function<void(Component&, const Value&)> set;
  /// The member's exact C++ type (void for a property).
  std::type_index cppType = typeid(void);
  /// The member's value as its exact C++ type (empty for a property).
  std::function<std::any(const Component&)> getAny;
  /// Assigns a value holding exactly the member's C++ type; returns false and changes nothing otherwise.
  std::function<bool(Component&, const std::any&)> setAny;
  /// The member's shape, for paths into it (nullptr for a property).
  const ValueShape* shape = nullptr;
  /// The member's address inside a component of the registering type (empty for a property).
  std::function<void*(Component&)> address;
  /// False for a property registered without a setter.
  bool writable = true;
};

/// An operation callable by name with parameters of known kinds.
struct OperationInfo {
  std::string name;
  std::vector<ValueType> parameters;
  /// Turns script text into each parameter's value (assets and references by name).
  std::vector<ValueParser> parsers;
  std::function<Value(Component&, std::span<const Value>)> invoke;
};

/// A member of a record, reachable by name in a path.
struct RecordField {
  std::string name;
  const ValueShape* shape = nullptr;
  /// The member's address inside a record of the registering type.
  std::function<void*(void*)> locate;
};

/// Everything the registry knows of one record type.
struct RecordInfo {
  std::string name;
  std::type_index cppType = typeid(void);
  std::vector<RecordField> fields;
  /// The record's own shape (used when a pointer's target is of this dynamic type).
  ValueShape shape;

  /// The field of this name, or nullptr.
  const RecordField* FindField(std::string_view fieldName) const;
};

/// Builder handed to a record's registration block.
template <class R>
class RecordBuilder {
 public:
  explicit RecordBuilder(RecordInfo& info) : m_info(info) {}

  /// Registers a data member (of R or of one of its bases) as a field.
  template <class F, class Owner>
  RecordBuilder& Field(std::string name, F Owner::*member) {
    static_assert(std::is_base_of_v<Owner, R>, "the member belongs to the record or a base of it");
    m_info.fields.push_back(RecordField{std::move(name), ShapeOf<F>(),
                                        [member](void* r) -> void* { return &(static_cast<R*>(r)->*member); }});
    return *this;
  }

 private:
  RecordInfo& m_info;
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

  /// Registers a data member (of T or of one of its bases) as a field.
  template <class F, class Owner>
  TypeBuilder& Field(std::string name, F Owner::*member) {
    static_assert(std::is_base_of_v<Owner, T>, "the member belongs to the class or a base of it");
    FieldInfo field;
    field.name = std::move(name);
    field.type = detail::KindOf<F>();
    field.get = [member](const Component& c) { return ToValue<F>(static_cast<const T&>(c).*member); };
    field.set = [member]([[maybe_unused]] Component& c, [[maybe_unused]] const Value& v) {
      if constexpr (HasValueTraits<F>) static_cast<T&>(c).*member = ValueTraits<F>::From(v);
    };
    field.cppType = typeid(F);
    field.getAny = [member](const Component& c) { return std::any(static_cast<const T&>(c).*member); };
    field.setAny = [member](Component& c, const std::any& v) {
      const F* value = std::any_cast<F>(&v);
      if (value) static_cast<T&>(c).*member = *value;
      return value != nullptr;
    };
    field.shape = ShapeOf<F>();
    field.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
    m_info.fields.push_back(std::move(field));
    return *this;
  }

  /// Registers a field through a getter and an optional setter.
  TypeBuilder& Property(std::string name, ValueType type, std::function<Value(const T&)> get,
                        std::function<void(T&, const Value&)> set = {}) {
    FieldInfo field;
    field.name = std::move(name);
    field.type = type;
    field.get = [get](const Component& c) { return get(static_cast<const T&>(c)); };
    field.writable = bool(set);
    field.set = [set](Component& c, const Value& v) {
      if (set) set(static_cast<T&>(c), v);
    };
    m_info.fields.push_back(std::move(field));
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
    op.parsers = {&ParseText<std::decay_t<Args>>...};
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
      return ToValue<std::decay_t<R>>(call(self, ValueTraits<std::decay_t<Args>>::From(arg(I))...));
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
  /// Adds a record type, or empties the one already registered for the C++ type (used by VELORIA_RECORD).
  static RecordInfo& AddRecord(std::string name, std::type_index type);
  /// The registered record of a C++ type, or nullptr.
  static const RecordInfo* FindRecord(std::type_index type);
  /// The registered record of this name, or nullptr.
  static const RecordInfo* FindRecord(std::string_view name);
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
template <class R>
struct RecordRegistrar {
  RecordRegistrar(const char* name, void (*fill)(RecordBuilder<R>&)) {
    RecordBuilder<R> builder(Registry::AddRecord(name, typeid(R)));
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

/// Registers the plain data record R and opens the block that lists its fields.
#define VELORIA_RECORD(R)                                                                                      \
  static void VELORIA_REGISTER_CAT(VeloriaRecordFill_, R)(::veloria::RecordBuilder<R> & type);                \
  static ::veloria::detail::RecordRegistrar<R> VELORIA_REGISTER_CAT(s_veloriaRecord_, R)(                     \
      #R, &VELORIA_REGISTER_CAT(VeloriaRecordFill_, R));                                                       \
  static void VELORIA_REGISTER_CAT(VeloriaRecordFill_, R)([[maybe_unused]] ::veloria::RecordBuilder<R> & type)

}  // namespace veloria
