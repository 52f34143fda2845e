// The keyed record ZuDB: a small map from text keys to values of ten fixed kinds (or empty, or an opaque
// value of any other type) that carries named parameters through calls and callbacks, above all through
// every web request and back to its callback. Records are shared by reference (std::shared_ptr<ZuDB>);
// enumeration follows the order in which keys were first added. Typed getters never convert between
// kinds: a wrong kind, a missing key, an empty value or an absent key is raised as an exception.
//
// Also here: the record's binary packet (Serialize/DeSerialize), the fixed-width little-endian conversions
// it is built from (ZuBinary, which ZuUtil exposes), and the reflection bridge between a record and the
// registered fields of a component.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <any>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>

namespace veloria {
class Component;
}

/// Base of the errors a record raises to its caller.
class ZuDBError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
/// A key that the record does not hold.
class ZuDBMissingKeyError : public ZuDBError {
 public:
  using ZuDBError::ZuDBError;
};
/// A stored value of another kind than the getter reads.
class ZuDBTypeMismatchError : public ZuDBError {
 public:
  using ZuDBError::ZuDBError;
};
/// A typed getter met an empty value.
class ZuDBEmptyValueError : public ZuDBError {
 public:
  using ZuDBError::ZuDBError;
};
/// An absent (null) key handed to an operation.
class ZuDBAbsentKeyError : public ZuDBError {
 public:
  using ZuDBError::ZuDBError;
};
/// A record that no packet can hold (more pairs than the pair count field takes).
class ZuDBPacketError : public ZuDBError {
 public:
  using ZuDBError::ZuDBError;
};
/// A fixed-width conversion that would read or write past the end of its buffer, or start outside it.
class ZuBufferError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

/// One record value: one of the ten kinds, empty, or an opaque value of any other C++ type.
/// Construction picks the kind from the exact C++ type: int is TYPE_INT32, unsigned TYPE_UINT32, short
/// TYPE_INT16, float TYPE_FLOAT, text (std::string, string_view, a non-null const char*) TYPE_STRING;
/// anything else (double, long, char, an enumeration, a shared_ptr...) is carried opaquely.
class ZuValue {
 public:
  /// Storage: the empty value, the ten kinds, then the opaque value.
  using Storage = std::variant<std::monostate, float, std::string, glm::vec2, glm::vec3, std::uint32_t, std::int32_t,
                               std::int16_t, glm::ivec2, bool, glm::quat, std::any>;

  /// True for the C++ types that are one of the ten kinds.
  template <class T>
  static constexpr bool IsKind =
      std::is_same_v<T, float> || std::is_same_v<T, std::string> || std::is_same_v<T, glm::vec2> ||
      std::is_same_v<T, glm::vec3> || std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int32_t> ||
      std::is_same_v<T, std::int16_t> || std::is_same_v<T, glm::ivec2> || std::is_same_v<T, bool> ||
      std::is_same_v<T, glm::quat>;

  /// True for std::optional types (held values are stored by their own kind).
  template <class T>
  struct IsOptional : std::false_type {};
  template <class T>
  struct IsOptional<std::optional<T>> : std::true_type {};

  /// The empty value.
  ZuValue() = default;
  /// The empty value.
  ZuValue(std::nullptr_t) {}
  /// The empty value.
  ZuValue(std::nullopt_t) {}
  /// Text, or the empty value for a null pointer.
  ZuValue(const char* text) {
    if (text) m_v.emplace<std::string>(text);
  }
  /// Text.
  ZuValue(std::string text) : m_v(std::in_place_type<std::string>, std::move(text)) {}
  /// Text.
  ZuValue(std::string_view text) : m_v(std::in_place_type<std::string>, text) {}
  /// A float (TYPE_FLOAT).
  ZuValue(float v) : m_v(std::in_place_type<float>, v) {}
  /// A signed 32-bit integer (TYPE_INT32).
  ZuValue(std::int32_t v) : m_v(std::in_place_type<std::int32_t>, v) {}
  /// An unsigned 32-bit integer (TYPE_UINT32).
  ZuValue(std::uint32_t v) : m_v(std::in_place_type<std::uint32_t>, v) {}
  /// A signed 16-bit integer (TYPE_INT16).
  ZuValue(std::int16_t v) : m_v(std::in_place_type<std::int16_t>, v) {}
  /// A bool (TYPE_BOOL).
  ZuValue(bool v) : m_v(std::in_place_type<bool>, v) {}
  /// A 2-component float vector (TYPE_VECTOR2).
  ZuValue(glm::vec2 v) : m_v(std::in_place_type<glm::vec2>, v) {}
  /// A 3-component float vector (TYPE_VECTOR3).
  ZuValue(glm::vec3 v) : m_v(std::in_place_type<glm::vec3>, v) {}
  /// A 2-component integer vector (TYPE_VECTOR2INT).
  ZuValue(glm::ivec2 v) : m_v(std::in_place_type<glm::ivec2>, v) {}
  /// A rotation quaternion (TYPE_QUATERNION).
  ZuValue(glm::quat v) : m_v(std::in_place_type<glm::quat>, v) {}
  /// The value held by an optional, or the empty value.
  template <class T>
  ZuValue(std::optional<T> v) {
    if (v) *this = ZuValue(std::move(*v));
  }
  /// An opaque value of any other copyable type, carried as it is.
  template <class T, class D = std::decay_t<T>>
    requires(!IsKind<D> && !IsOptional<D>::value && !std::is_same_v<D, ZuValue> && !std::is_same_v<D, std::nullptr_t> &&
             !std::is_same_v<D, std::nullopt_t> && !std::is_same_v<D, const char*> && !std::is_same_v<D, char*> &&
             !std::is_same_v<D, std::string_view> && !std::is_same_v<D, std::any> && std::is_copy_constructible_v<D>)
  ZuValue(T&& v) : m_v(std::in_place_type<std::any>, std::forward<T>(v)) {}

  /// The value an any holds: one of the ten kinds when it holds exactly one, empty when it is empty, else opaque.
  static ZuValue FromAny(std::any value);

  /// True for the empty value.
  bool IsEmpty() const { return m_v.index() == 0; }
  /// True for an opaque value (not one of the ten kinds, not empty).
  bool IsOpaque() const { return std::holds_alternative<std::any>(m_v); }
  /// The kind's tag (ZuDB::TYPE_FLOAT...), or ZuDB::TYPE_UNUSED for an empty or opaque value.
  std::int32_t Tag() const;
  /// The stored value when it is exactly of type T, else nullptr.
  template <class T>
  const T* As() const {
    if constexpr (IsKind<T>)
      return std::get_if<T>(&m_v);
    else {
      const std::any* opaque = std::get_if<std::any>(&m_v);
      return opaque ? std::any_cast<T>(opaque) : nullptr;
    }
  }
  /// True when the stored value is exactly of type T.
  template <class T>
  bool Is() const {
    return As<T>() != nullptr;
  }
  /// The stored value's C++ type (typeid(void) when empty).
  const std::type_info& CppType() const;
  /// The stored value's full type name, for messages ("std::int32_t", "glm::vec3", "none" when empty...).
  std::string TypeName() const;
  /// The value as text: bools true/false, numbers in shortest form, vectors (x, y), text as it is, empty as none.
  std::string ToString() const;
  /// The value as a std::any of its exact C++ type (an empty any when empty).
  std::any ToAny() const;
  /// The storage itself.
  const Storage& Raw() const { return m_v; }

  /// Same kind and equal contents; opaque values never compare equal (like NaN floats).
  friend bool operator==(const ZuValue& a, const ZuValue& b);

 private:
  Storage m_v;
};

/// The record's map: keys to values, enumerated in the order keys were first added; replacing a value keeps
/// the key's place. Lookups are hashed. Iterators stay valid until their own pair is erased.
class ZuDictionary {
 public:
  /// One pair; the key cannot be changed in place.
  using value_type = std::pair<const std::string, ZuValue>;
  /// Walks the pairs in enumeration order.
  using iterator = std::list<value_type>::iterator;
  /// Walks the pairs in enumeration order, read-only.
  using const_iterator = std::list<value_type>::const_iterator;

  /// An empty map.
  ZuDictionary() = default;
  /// A copy of every pair, in the same order.
  ZuDictionary(const ZuDictionary& other);
  /// Takes the pairs over; other is left empty.
  ZuDictionary(ZuDictionary&& other) noexcept;
  /// Replaces the pairs with copies of other's.
  ZuDictionary& operator=(const ZuDictionary& other);
  /// Takes other's pairs over; other is left empty.
  ZuDictionary& operator=(ZuDictionary&& other) noexcept;

  /// Number of pairs.
  std::size_t size() const { return m_entries.size(); }
  /// True when there is no pair.
  bool empty() const { return m_entries.empty(); }
  /// Removes every pair.
  void clear();
  /// The first pair in enumeration order.
  iterator begin() { return m_entries.begin(); }
  /// Past the last pair.
  iterator end() { return m_entries.end(); }
  /// The first pair in enumeration order.
  const_iterator begin() const { return m_entries.begin(); }
  /// Past the last pair.
  const_iterator end() const { return m_entries.end(); }
  /// The pair of a key, or end().
  iterator find(std::string_view key);
  /// The pair of a key, or end().
  const_iterator find(std::string_view key) const;
  /// True when the key is present.
  bool contains(std::string_view key) const { return m_index.contains(key); }
  /// Adds the pair at the end, or replaces the key's value in place; true when the key was added.
  std::pair<iterator, bool> insert_or_assign(std::string_view key, ZuValue value);
  /// Adds the pair at the end, or replaces the key's value in place (the key is moved in when added).
  std::pair<iterator, bool> insert_or_assign(std::string&& key, ZuValue value);
  /// As above, for a C string.
  std::pair<iterator, bool> insert_or_assign(const char* key, ZuValue value) {
    return insert_or_assign(std::string_view(key), std::move(value));
  }
  /// The key's value, added empty at the end when missing.
  ZuValue& operator[](std::string_view key);
  /// Removes a key's pair; returns how many were removed (0 or 1).
  std::size_t erase(std::string_view key);
  /// Removes the pair at an iterator; returns the next one.
  iterator erase(const_iterator position);

 private:
  void Reindex();

  std::list<value_type> m_entries;
  std::unordered_map<std::string_view, iterator> m_index;  // views into the keys held by m_entries
};

/// ZuUtil's fixed-width little-endian conversions of single values at a moving position in a byte buffer.
/// Each kind has a writing form (value, buffer, position) and a reading form (destination pointer, buffer,
/// position); both advance the position by the value's size. They keep no state and allocate nothing (the
/// string reader only assigns its destination), so any thread may use them. A value that would reach past
/// the end of the buffer, or a position outside it, raises ZuBufferError and touches nothing; only the string
/// reader reports failure by returning false (and logging "Config: " with the reason) instead.
struct ZuBinary {
  /// Writes an unsigned 8-bit number.
  static void SerializeUInt8(std::uint8_t v, std::span<std::uint8_t> byteBuff, int& index);
  /// Reads an unsigned 8-bit number into *v (when v is not null).
  static void SerializeUInt8(std::uint8_t* v, std::span<const std::uint8_t> byteBuff, int& index);
  /// Writes a bool as 1 or 0.
  static void SerializeBool(bool v, std::span<std::uint8_t> byteBuff, int& index);
  /// Reads a bool: any byte other than 0 is true.
  static void SerializeBool(bool* v, std::span<const std::uint8_t> byteBuff, int& index);
  /// Writes a signed 16-bit number.
  static void SerializeInt16(std::int16_t v, std::span<std::uint8_t> byteBuff, int& index);
  /// Reads a signed 16-bit number.
  static void SerializeInt16(std::int16_t* v, std::span<const std::uint8_t> byteBuff, int& index);
  /// Writes an unsigned 16-bit number.
  static void SerializeUInt16(std::uint16_t v, std::span<std::uint8_t> byteBuff, int& index);
  /// Reads an unsigned 16-bit number.
  static void SerializeUInt16(std::uint16_t* v, std::span<const std::uint8_t> byteBuff, int& index);
  /// Writes a signed 32-bit number.
  static void SerializeInt32(std::int32_t v, std::span<std::uint8_t> byteBuff, int& index);
  /// Reads a signed 32-bit number.
  static void SerializeInt32(std::int32_t* v, std::span<const std::uint8_t> byteBuff, int& index);
  /// Writes an unsigned 32-bit number.
  static void SerializeUInt32(std::uint32_t v, std::span<std::uint8_t> byteBuff, int& index);
  /// Reads an unsigned 32-bit number.
  static void SerializeUInt32(std::uint32_t* v, std::span<const std::uint8_t> byteBuff, int& index);
  /// Writes an IEEE single-precision float (its bits exactly, NaN payloads included).
  static void SerializeFloat(float v, std::span<std::uint8_t> byteBuff, int& index);
  /// Reads an IEEE single-precision float.
  static void SerializeFloat(float* v, std::span<const std::uint8_t> byteBuff, int& index);
  /// Writes x, y as floats.
  static void SerializeVector2(glm::vec2 v, std::span<std::uint8_t> byteBuff, int& index);
  /// Reads x, y as floats.
  static void SerializeVector2(glm::vec2* v, std::span<const std::uint8_t> byteBuff, int& index);
  /// Writes x, y, z as floats.
  static void SerializeVector3(glm::vec3 v, std::span<std::uint8_t> byteBuff, int& index);
  /// Reads x, y, z as floats.
  static void SerializeVector3(glm::vec3* v, std::span<const std::uint8_t> byteBuff, int& index);
  /// Writes x, y, z, w as floats.
  static void SerializeQuaternion(glm::quat v, std::span<std::uint8_t> byteBuff, int& index);
  /// Reads x, y, z, w as floats.
  static void SerializeQuaternion(glm::quat* v, std::span<const std::uint8_t> byteBuff, int& index);
  /// Writes x, y as signed 32-bit numbers.
  static void SerializeVector2Int(glm::ivec2 v, std::span<std::uint8_t> byteBuff, int& index);
  /// Reads x, y as signed 32-bit numbers.
  static void SerializeVector2Int(glm::ivec2* v, std::span<const std::uint8_t> byteBuff, int& index);
  /// Writes a string: a signed 32-bit count of its UTF-16 code units, then one byte per unit (the unit when it
  /// is below 128, else '?'). An ill-formed UTF-8 sequence counts as one replaced character.
  static void SerializeString(std::string_view s, std::span<std::uint8_t> byteBuff, int& index);
  /// Reads a string (count, then that many bytes decoded as UTF-8, ill-formed sequences replaced by U+FFFD) into
  /// *s; false, with "Config: " and the reason logged, when the count is negative or runs past the buffer (the
  /// position is then left after the count, when there was room for it, and *s is unchanged).
  static bool SerializeString(std::string* s, std::span<const std::uint8_t> byteBuff, int& index);
  /// Number of bytes SerializeString writes for s (4 + its UTF-16 code units).
  static std::size_t SerializedStringSize(std::string_view s);
};

/// The keyed record. Share it as std::shared_ptr<ZuDB>; it has no lock and is used by one thread at a time.
class ZuDB {
 public:
  // Value-kind tags written in front of each value in the binary form.
  static constexpr std::int32_t TYPE_UNUSED = 0;       ///< No kind; never written.
  static constexpr std::int32_t TYPE_FLOAT = 1;        ///< float.
  static constexpr std::int32_t TYPE_STRING = 2;       ///< std::string.
  static constexpr std::int32_t TYPE_VECTOR2 = 3;      ///< glm::vec2.
  static constexpr std::int32_t TYPE_VECTOR3 = 4;      ///< glm::vec3.
  static constexpr std::int32_t TYPE_UINT32 = 5;       ///< std::uint32_t.
  static constexpr std::int32_t TYPE_ENTITY = 6;       ///< Declared only: never written or accepted.
  static constexpr std::int32_t TYPE_COMPONENT = 7;    ///< Declared only: never written or accepted.
  static constexpr std::int32_t TYPE_RECT = 8;         ///< Declared only: never written or accepted.
  static constexpr std::int32_t TYPE_INT32 = 9;        ///< std::int32_t.
  static constexpr std::int32_t TYPE_INT16 = 10;       ///< std::int16_t.
  static constexpr std::int32_t TYPE_VECTOR2INT = 11;  ///< glm::ivec2.
  static constexpr std::int32_t TYPE_BOOL = 12;        ///< bool.
  static constexpr std::int32_t TYPE_QUATERNION = 13;  ///< glm::quat, written x, y, z, w.

  /// Most pairs one packet can hold.
  static constexpr int kMaxPacketPairs = 32767;

  /// A key argument: text, or absent (nullptr, std::nullopt, a null const char*), which every operation refuses.
  class Key {
   public:
    /// Text key; a null pointer is the absent key.
    Key(const char* key) : m_present(key != nullptr), m_key(key ? std::string_view(key) : std::string_view()) {}
    /// Text key.
    Key(std::string_view key) : m_present(true), m_key(key) {}
    /// Text key.
    Key(const std::string& key) : m_present(true), m_key(key) {}
    /// Text key, or the absent key.
    Key(std::optional<std::string_view> key) : m_present(key.has_value()), m_key(key.value_or(std::string_view())) {}
    /// The absent key.
    Key(std::nullptr_t) {}
    /// The absent key.
    Key(std::nullopt_t) {}

    /// True for the absent key.
    bool IsAbsent() const { return !m_present; }
    /// The key's text; raises ZuDBAbsentKeyError for the absent key.
    std::string_view Text() const;

   private:
    bool m_present = false;
    std::string_view m_key;
  };

  /// An empty record.
  ZuDB() = default;
  /// A record holding the given pairs, set in argument order (a later pair replaces an earlier one of its key).
  ZuDB(Key key1, ZuValue value1);
  /// As above, two pairs.
  ZuDB(Key key1, ZuValue value1, Key key2, ZuValue value2);
  /// As above, three pairs.
  ZuDB(Key key1, ZuValue value1, Key key2, ZuValue value2, Key key3, ZuValue value3);
  /// As above, four pairs.
  ZuDB(Key key1, ZuValue value1, Key key2, ZuValue value2, Key key3, ZuValue value3, Key key4, ZuValue value4);
  /// As above, five pairs.
  ZuDB(Key key1, ZuValue value1, Key key2, ZuValue value2, Key key3, ZuValue value3, Key key4, ZuValue value4,
       Key key5, ZuValue value5);

  /// The live map (not a copy): changes through it are changes of the record.
  ZuDictionary& GetDictionary() { return m_database; }
  /// The live map, read-only.
  const ZuDictionary& GetDictionary() const { return m_database; }
  /// Removes every pair.
  void Clear() { m_database.clear(); }
  /// The key's value, of whatever kind (valid until that pair changes or goes); raises ZuDBMissingKeyError when
  /// the key is missing.
  const ZuValue& Get(Key key) const;
  /// True when the key is present (also when its value is empty).
  bool ContainsKey(Key key) const;
  /// Adds the pair, or replaces the key's value in place; v may be empty or of any kind.
  void Set(Key key, ZuValue v);
  /// Removes the key's pair; true when it was present.
  bool RemoveKey(Key key);

  /// The TYPE_INT32 value (missing key, empty value, other kind: raised).
  std::int32_t GetInt32(Key key) const;
  /// The TYPE_BOOL value.
  bool GetBool(Key key) const;
  /// The TYPE_INT16 value.
  std::int16_t GetInt16(Key key) const;
  /// The TYPE_FLOAT value.
  float GetFloat(Key key) const;
  /// The TYPE_UINT32 value.
  std::uint32_t GetUInt32(Key key) const;
  /// The text value; for a value of another kind logs "<key> should be string but is <type>" and returns nullopt.
  std::optional<std::string> GetString(Key key) const;
  /// The TYPE_VECTOR3 value; another kind logs a warning, then raises.
  glm::vec3 GetVector3(Key key) const;
  /// The TYPE_QUATERNION value; another kind logs a warning, then raises.
  glm::quat GetQuaternion(Key key) const;
  /// The TYPE_VECTOR2 value; another kind logs a warning, then raises.
  glm::vec2 GetVector2(Key key) const;
  /// The TYPE_VECTOR2INT value; another kind logs a warning, then raises.
  glm::ivec2 GetVector2Int(Key key) const;

  /// As GetFloat when the key is present; otherwise stores v as a float under the key and returns it.
  float GetFloatWithDefault(Key key, float v);
  /// As GetBool when the key is present; otherwise stores v as a bool under the key and returns it.
  bool GetBoolWithDefault(Key key, bool v);
  /// As GetString when the key is present (an empty value, as an absent default leaves it, reads as nullopt);
  /// otherwise stores v (text, or empty when absent) under the key and returns it.
  std::optional<std::string> GetStringWithDefault(Key key, std::optional<std::string> v);

  /// "ZuDB contains <n> pairs: " then "<key>=<value> (<type>), " for each pair in enumeration order.
  std::string ToString() const;

  /// Writes the record as one packet at index (length, packetType as 16 bits, pair count, pairs) and leaves index
  /// after it. Pairs whose value has no binary form (empty or opaque) are left out with a warning, and the pair
  /// count says how many were written. Raises ZuBufferError when the packet does not fit (index is then
  /// unchanged) and ZuDBPacketError for more than kMaxPacketPairs writable pairs.
  void Serialize(std::span<std::uint8_t> buffer, int packetType, int& index) const;
  /// Replaces the record's pairs with a packet's read at index; true on success. On a malformed packet (a bad
  /// key, an unknown tag, a value cut off by the end of the buffer, a string value that cannot be read, whose
  /// key keeps the empty string) it logs why and returns false, keeping the pairs read before the fault; index
  /// is left after what was read. Any bytes are safe: nothing is read outside the buffer.
  bool DeSerialize(std::span<const std::uint8_t> packet, int& index);

  /// Sets a pair for each registered field of obj's class (base fields first, in registration order) whose
  /// name begins with variablesStartingWith (empty: every field); values are copied, objects shared.
  void PopulateDBFromClassVarsViaReflection(const veloria::Component& obj, std::string_view variablesStartingWith);
  /// Assigns each pair to the registered field of obj named by its key when the field's C++ type is exactly
  /// the value's; logs each pair that is set, has no field or has a field of another type.
  void SetClassVarsFromDBViaReflection(veloria::Component& obj) const;

 private:
  template <class T>
  const T& Typed(Key key, const char* warnWord) const;

  ZuDictionary m_database;
};
