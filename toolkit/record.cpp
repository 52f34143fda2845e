// The keyed record's values, its insertion-ordered map and its plain and typed access.
#include "toolkit/record.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/core/log.h"
#include "platform/core/value.h"

using namespace veloria;

namespace {

// Asks the C++ ABI for the readable form of a type name, so that on the Itanium ABI a raw "d"
// becomes "double". When demangling fails the raw name is returned, so callers get some text
// either way.
std::string Demangle(const std::type_info& type) {
  int status = 0;
  // With a null output buffer __cxa_demangle allocates its result with malloc, so the owner must
  // release it with std::free and not delete. The deleter is skipped when the result is null.
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// Reads n consecutive floats from v, which must point to at least that many. The separator goes in
// front of every element but the first, so three numbers give "(a, b, c)" and n of 0 gives "()".
std::string Vector(const float* v, int n) {
  std::string out = "(";
  for (int i = 0; i < n; ++i) {
    if (i) out += ", ";
    out += FormatNumber(v[i]);
  }
  return out + ")";
}

// Numbers and engine values carried opaquely still print as numbers and values; anything else as <type>.
std::string OpaqueText(const std::any& a) {
  // The tests below match exact types, with no conversion. long and long long are tested apart
  // because they are distinct types even where their sizes agree.
  const std::type_info& t = a.type();
  if (t == typeid(double)) return FormatNumber(std::any_cast<double>(a));
  if (t == typeid(long)) return std::to_string(std::any_cast<long>(a));
  if (t == typeid(long long)) return std::to_string(std::any_cast<long long>(a));
  if (t == typeid(unsigned long)) return std::to_string(std::any_cast<unsigned long>(a));
  if (t == typeid(unsigned long long)) return std::to_string(std::any_cast<unsigned long long>(a));
  if (t == typeid(std::uint16_t)) return std::to_string(std::any_cast<std::uint16_t>(a));
  // The 8-bit types and char are promoted to int by std::to_string, so they print as numbers: a
  // char 'A' gives "65".
  if (t == typeid(std::uint8_t)) return std::to_string(std::any_cast<std::uint8_t>(a));
  if (t == typeid(std::int8_t)) return std::to_string(std::any_cast<std::int8_t>(a));
  if (t == typeid(char)) return std::to_string(std::any_cast<char>(a));
  if (t == typeid(Value)) return std::any_cast<const Value&>(a).ToString();
  if (t == typeid(Ref<Entity>)) return Value(std::any_cast<Ref<Entity>>(a)).ToString();
  return "<" + Demangle(t) + ">";
}

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

}  // namespace

// ---- ZuValue ----

ZuValue ZuValue::FromAny(std::any value) {
  // An empty any must become the monostate value here. Otherwise it would reach the opaque branch
  // below, and IsEmpty would be false for a value that holds nothing.
  if (!value.has_value()) return ZuValue();
  const std::type_info& t = value.type();
  if (t == typeid(float)) return ZuValue(std::any_cast<float>(value));
  // Moving the any lets the cast take the text out without copying it; value is not used again on
  // this path.
  if (t == typeid(std::string)) return ZuValue(std::any_cast<std::string>(std::move(value)));
  if (t == typeid(glm::vec2)) return ZuValue(std::any_cast<glm::vec2>(value));
  if (t == typeid(glm::vec3)) return ZuValue(std::any_cast<glm::vec3>(value));
  if (t == typeid(std::uint32_t)) return ZuValue(std::any_cast<std::uint32_t>(value));
  if (t == typeid(std::int32_t)) return ZuValue(std::any_cast<std::int32_t>(value));
  if (t == typeid(std::int16_t)) return ZuValue(std::any_cast<std::int16_t>(value));
  if (t == typeid(glm::ivec2)) return ZuValue(std::any_cast<glm::ivec2>(value));
  if (t == typeid(bool)) return ZuValue(std::any_cast<bool>(value));
  if (t == typeid(glm::quat)) return ZuValue(std::any_cast<glm::quat>(value));
  ZuValue opaque;
  // The any is placed in the variant directly, since the converting constructor refuses std::any.
  // It is therefore held as it is and not wrapped in a second any.
  opaque.m_v.emplace<std::any>(std::move(value));
  return opaque;
}

// Empty and opaque values share TYPE_UNUSED, so a caller that must tell them apart needs IsEmpty
// or IsOpaque.
std::int32_t ZuValue::Tag() const {
  // When adding an alternative to Storage, add its overload here and in the visitors of TypeName
  // and ToString. std::any converts implicitly from copyable types, so a forgotten one could still
  // compile and be treated as opaque.
  struct Visitor {
    std::int32_t operator()(const std::monostate&) const { return ZuDB::TYPE_UNUSED; }
    std::int32_t operator()(const std::any&) const { return ZuDB::TYPE_UNUSED; }
    std::int32_t operator()(const float&) const { return ZuDB::TYPE_FLOAT; }
    std::int32_t operator()(const std::string&) const { return ZuDB::TYPE_STRING; }
    std::int32_t operator()(const glm::vec2&) const { return ZuDB::TYPE_VECTOR2; }
    std::int32_t operator()(const glm::vec3&) const { return ZuDB::TYPE_VECTOR3; }
    std::int32_t operator()(const std::uint32_t&) const { return ZuDB::TYPE_UINT32; }
    std::int32_t operator()(const std::int32_t&) const { return ZuDB::TYPE_INT32; }
    std::int32_t operator()(const std::int16_t&) const { return ZuDB::TYPE_INT16; }
    std::int32_t operator()(const glm::ivec2&) const { return ZuDB::TYPE_VECTOR2INT; }
    std::int32_t operator()(const bool&) const { return ZuDB::TYPE_BOOL; }
    std::int32_t operator()(const glm::quat&) const { return ZuDB::TYPE_QUATERNION; }
  };
  return std::visit(Visitor{}, m_v);
}

// The result refers to a type_info with static lifetime, so it stays valid after this value
// changes or is destroyed. An opaque value reports the type inside the any, not std::any itself.
const std::type_info& ZuValue::CppType() const {
  return std::visit(
      [](const auto& v) -> const std::type_info& {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return typeid(void);
        else if constexpr (std::is_same_v<T, std::any>)
          return v.type();
        else
          return typeid(T);
      },
      m_v);
}

// The ten kinds use fixed spellings, so messages do not depend on how the compiler names a type;
// opaque types go through Demangle.
std::string ZuValue::TypeName() const {
  struct Visitor {
    std::string operator()(const std::monostate&) const { return "none"; }
    std::string operator()(const std::any& a) const { return Demangle(a.type()); }
    std::string operator()(const float&) const { return "float"; }
    std::string operator()(const std::string&) const { return "std::string"; }
    std::string operator()(const glm::vec2&) const { return "glm::vec2"; }
    std::string operator()(const glm::vec3&) const { return "glm::vec3"; }
    std::string operator()(const std::uint32_t&) const { return "std::uint32_t"; }
    std::string operator()(const std::int32_t&) const { return "std::int32_t"; }
    std::string operator()(const std::int16_t&) const { return "std::int16_t"; }
    std::string operator()(const glm::ivec2&) const { return "glm::ivec2"; }
    std::string operator()(const bool&) const { return "bool"; }
    std::string operator()(const glm::quat&) const { return "glm::quat"; }
  };
  return std::visit(Visitor{}, m_v);
}

std::string ZuValue::ToString() const {
  struct Visitor {
    std::string operator()(const std::monostate&) const { return "none"; }
    std::string operator()(const std::any& a) const { return OpaqueText(a); }
    std::string operator()(const float& v) const { return FormatNumber(v); }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const glm::vec2& v) const { return Vector(&v.x, 2); }
    std::string operator()(const glm::vec3& v) const { return Vector(&v.x, 3); }
    std::string operator()(const std::uint32_t& v) const { return std::to_string(v); }
    std::string operator()(const std::int32_t& v) const { return std::to_string(v); }
    std::string operator()(const std::int16_t& v) const { return std::to_string(v); }
    std::string operator()(const glm::ivec2& v) const {
      std::string out = "(";
      out += std::to_string(v.x);
      out += ", ";
      out += std::to_string(v.y);
      return out + ")";
    }
    std::string operator()(const bool& v) const { return v ? "true" : "false"; }
    std::string operator()(const glm::quat& v) const {
      // glm's memory order for a quaternion depends on its build configuration, so the components
      // are copied by name. The identity rotation thus prints with its 1 in last place.
      const float xyzw[4] = {v.x, v.y, v.z, v.w};
      return Vector(xyzw, 4);
    }
  };
  return std::visit(Visitor{}, m_v);
}

// An opaque value comes back as a copy of its any, not as an any within an any, so passing the
// result to FromAny restores the same kind of value.
std::any ZuValue::ToAny() const {
  return std::visit(
      [](const auto& v) -> std::any {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return std::any();
        else
          return std::any(v);
      },
      m_v);
}

bool operator==(const ZuValue& a, const ZuValue& b) {
  // Kinds are compared first, so an int32 1 and a uint32 1 are unequal. This also guarantees that
  // the std::get in the visitor finds the type it asks for and cannot throw.
  if (a.m_v.index() != b.m_v.index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::any>)
          return false;
        else if constexpr (std::is_same_v<T, std::monostate>)
          return true;
        else
          return x == std::get<T>(b.m_v);
      },
      a.m_v);
}

// ---- ZuDictionary ----

ZuDictionary::ZuDictionary(const ZuDictionary& other) : m_entries(other.m_entries) { Reindex(); }

// Moving a list hands over its nodes without relocating them. The iterators and key views in the
// index therefore still point at live entries, and no Reindex is needed.
ZuDictionary::ZuDictionary(ZuDictionary&& other) noexcept
    : m_entries(std::move(other.m_entries)), m_index(std::move(other.m_index)) {
  // A moved-from container is only promised to be valid, not empty, so both are cleared to leave
  // other usable and its list and index in agreement.
  other.clear();
}

ZuDictionary& ZuDictionary::operator=(const ZuDictionary& other) {
  // Copying a map onto itself would only rebuild the same pairs and invalidate iterators that
  // callers hold.
  if (this != &other) {
    // Building the copy first also means that a failure while copying throws before this map has
    // changed.
    std::list<value_type> copy(other.m_entries);  // pairs with const keys are copied, never assigned
    // This frees the old nodes, leaving every index entry pointing at destroyed pairs until
    // Reindex runs, so no lookup may come between the two.
    m_entries = std::move(copy);
    Reindex();
  }
  return *this;
}

ZuDictionary& ZuDictionary::operator=(ZuDictionary&& other) noexcept {
  // Without this test a self-move would end in other.clear() and lose all the pairs.
  if (this != &other) {
    m_entries = std::move(other.m_entries);
    m_index = std::move(other.m_index);
    other.clear();
  }
  return *this;
}

// Rebuilds the index from the list after a copy. A copied index would not do, because its
// iterators and key views would belong to the source map's nodes.
void ZuDictionary::Reindex() {
  m_index.clear();
  m_index.reserve(m_entries.size());
  for (auto it = m_entries.begin(); it != m_entries.end(); ++it) m_index.emplace(std::string_view(it->first), it);
}

void ZuDictionary::clear() {
  // The index goes first because its keys are views into the text that the list owns.
  m_index.clear();
  m_entries.clear();
}

// The index yields the list iterator directly. A miss has to be turned into the list's end(),
// which is what callers compare with.
ZuDictionary::iterator ZuDictionary::find(std::string_view key) {
  auto found = m_index.find(key);
  return found == m_index.end() ? m_entries.end() : found->second;
}

ZuDictionary::const_iterator ZuDictionary::find(std::string_view key) const {
  auto found = m_index.find(key);
  return found == m_index.end() ? m_entries.cend() : const_iterator(found->second);
}

// Looks the key up before making a string, so replacing a value allocates no key text.
std::pair<ZuDictionary::iterator, bool> ZuDictionary::insert_or_assign(std::string_view key, ZuValue value) {
  auto found = m_index.find(key);
  if (found != m_index.end()) {
    found->second->second = std::move(value);
    return {found->second, false};
  }
  // The explicit std::string selects the rvalue overload, which does the insertion; passing the
  // view on would call this same method again without end.
  return insert_or_assign(std::string(key), std::move(value));
}

std::pair<ZuDictionary::iterator, bool> ZuDictionary::insert_or_assign(std::string&& key, ZuValue value) {
  auto found = m_index.find(std::string_view(key));
  if (found != m_index.end()) {
    // Only the value is replaced, so the pair keeps its node, its place in the order and its
    // iterators. The caller's key is left unmoved here.
    found->second->second = std::move(value);
    return {found->second, false};
  }
  m_entries.emplace_back(std::move(key), std::move(value));
  auto added = std::prev(m_entries.end());
  try {
    // The view must be taken from the stored key, since the parameter has been moved from and dies
    // on return.
    m_index.emplace(std::string_view(added->first), added);
  } catch (...) {
    // If the index cannot grow, the new entry is taken back out. Otherwise the pair would show up
    // in enumeration but never be found by key.
    m_entries.pop_back();
    throw;
  }
  return {added, true};
}

// Reading a missing key this way adds it with an empty value, so use find or contains for a test
// that must not change the map.
ZuValue& ZuDictionary::operator[](std::string_view key) {
  auto found = m_index.find(key);
  if (found != m_index.end()) return found->second->second;
  return insert_or_assign(std::string(key), ZuValue()).first->second;
}

std::size_t ZuDictionary::erase(std::string_view key) {
  auto found = m_index.find(key);
  if (found == m_index.end()) return 0;
  // The list iterator is copied out because erasing the index entry destroys the place it is
  // stored. The key argument is not read after the lookup, so it may view the very entry being
  // removed.
  auto entry = found->second;
  m_index.erase(found);  // before the entry: the index key views the entry's text
  m_entries.erase(entry);
  return 1;
}

// The position must refer to a pair of this map, not end(), because its key is read to drop the
// index entry first. A loop that erases should continue from the returned iterator.
ZuDictionary::iterator ZuDictionary::erase(const_iterator position) {
  m_index.erase(std::string_view(position->first));
  return m_entries.erase(position);
}

// ---- ZuDB ----

std::string_view ZuDB::Key::Text() const {
  // Presence is a flag of its own and not judged from the text, so a zero-length key is accepted.
  // Each record operation reads its key through here, which is how an absent one is refused
  // everywhere.
  if (!m_present) throw ZuDBAbsentKeyError("ZuDB was handed an absent key");
  return m_key;
}

// The constructors go through Set, so an absent key makes construction itself throw.
ZuDB::ZuDB(Key key1, ZuValue value1) { Set(key1, std::move(value1)); }

ZuDB::ZuDB(Key key1, ZuValue value1, Key key2, ZuValue value2) {
  Set(key1, std::move(value1));
  Set(key2, std::move(value2));
}

// A repeated key keeps its first place but takes its last value: keys a, b, a with values 1, 2, 3
// give a=3, b=2.
ZuDB::ZuDB(Key key1, ZuValue value1, Key key2, ZuValue value2, Key key3, ZuValue value3) {
  Set(key1, std::move(value1));
  Set(key2, std::move(value2));
  Set(key3, std::move(value3));
}

ZuDB::ZuDB(Key key1, ZuValue value1, Key key2, ZuValue value2, Key key3, ZuValue value3, Key key4,
           ZuValue value4) {
  Set(key1, std::move(value1));
  Set(key2, std::move(value2));
  Set(key3, std::move(value3));
  Set(key4, std::move(value4));
}

ZuDB::ZuDB(Key key1, ZuValue value1, Key key2, ZuValue value2, Key key3, ZuValue value3, Key key4, ZuValue value4,
           Key key5, ZuValue value5) {
  Set(key1, std::move(value1));
  Set(key2, std::move(value2));
  Set(key3, std::move(value3));
  Set(key4, std::move(value4));
  Set(key5, std::move(value5));
}

// The reference points into a list node, so adding or removing other keys does not disturb it.
const ZuValue& ZuDB::Get(Key key) const {
  const std::string_view text = key.Text();
  auto found = m_database.find(text);
  if (found == m_database.end()) throw ZuDBMissingKeyError("ZuDB has no key " + Quoted(text));
  return found->second;
}

// An absent key throws here; it does not count as "not contained".
bool ZuDB::ContainsKey(Key key) const { return m_database.contains(key.Text()); }

void ZuDB::Set(Key key, ZuValue v) { m_database.insert_or_assign(key.Text(), std::move(v)); }

bool ZuDB::RemoveKey(Key key) { return m_database.erase(key.Text()) == 1; }

// Common path of the typed getters. It returns a reference into the record, which the getters copy
// on return. A null warnWord means that a wrong kind is raised without being logged.
template <class T>
const T& ZuDB::Typed(Key key, const char* warnWord) const {
  const ZuValue& value = Get(key);
  // Emptiness is tested before the kind so that it gets its own error, and no warning is logged
  // for it.
  if (value.IsEmpty()) throw ZuDBEmptyValueError("ZuDB key " + Quoted(key.Text()) + " holds an empty value");
  if (const T* typed = value.As<T>()) return *typed;
  if (warnWord) Log::Warning(std::string(key.Text()) + " should be " + warnWord + " but is " + value.TypeName());
  // The expected name comes from a default-built T, so both names use TypeName's spelling. An
  // int32 under "hp" read with GetFloat gives: ZuDB key "hp" holds std::int32_t, not float.
  throw ZuDBTypeMismatchError("ZuDB key " + Quoted(key.Text()) + " holds " + value.TypeName() + ", not " +
                              ZuValue(T{}).TypeName());
}

// The scalar getters demand the exact kind: an int16 value is not widened for GetInt32 but raises
// a mismatch.
std::int32_t ZuDB::GetInt32(Key key) const { return Typed<std::int32_t>(key, nullptr); }
bool ZuDB::GetBool(Key key) const { return Typed<bool>(key, nullptr); }
std::int16_t ZuDB::GetInt16(Key key) const { return Typed<std::int16_t>(key, nullptr); }
float ZuDB::GetFloat(Key key) const { return Typed<float>(key, nullptr); }
std::uint32_t ZuDB::GetUInt32(Key key) const { return Typed<std::uint32_t>(key, nullptr); }
// The vector and quaternion getters pass the word that the warning shows after "should be", so a
// mismatch is both logged and thrown.
glm::vec3 ZuDB::GetVector3(Key key) const { return Typed<glm::vec3>(key, "vector3"); }
glm::quat ZuDB::GetQuaternion(Key key) const { return Typed<glm::quat>(key, "Quaternion"); }
glm::vec2 ZuDB::GetVector2(Key key) const { return Typed<glm::vec2>(key, "vector2"); }
glm::ivec2 ZuDB::GetVector2Int(Key key) const { return Typed<glm::ivec2>(key, "Vector2Int"); }

// Does not use Typed, because a wrong kind must end in nullopt and not an exception. A missing key
// still throws from Get, and an empty value throws just below.
std::optional<std::string> ZuDB::GetString(Key key) const {
  const ZuValue& value = Get(key);
  if (value.IsEmpty()) throw ZuDBEmptyValueError("ZuDB key " + Quoted(key.Text()) + " holds an empty value");
  if (const std::string* text = value.As<std::string>()) return *text;
  Log::Warning(std::string(key.Text()) + " should be string but is " + value.TypeName());
  return std::nullopt;
}

// The default applies only to a missing key. A key that is present but empty or of another kind
// still throws through GetFloat.
float ZuDB::GetFloatWithDefault(Key key, float v) {
  if (m_database.contains(key.Text())) return GetFloat(key);
  // Storing the default fixes it for later calls: asking for "x" with 1 and then with 2 returns 1
  // both times.
  Set(key, v);
  return v;
}

// Follows the same rule as GetFloatWithDefault, so even a query can add a pair to the record.
bool ZuDB::GetBoolWithDefault(Key key, bool v) {
  if (m_database.contains(key.Text())) return GetBool(key);
  Set(key, v);
  return v;
}

std::optional<std::string> ZuDB::GetStringWithDefault(Key key, std::optional<std::string> v) {
  auto found = m_database.find(key.Text());
  if (found != m_database.end()) {
    // Handled before GetString, which would throw on an empty value. This lets an absent default
    // stored by an earlier call read back as nullopt.
    if (found->second.IsEmpty()) return std::nullopt;
    return GetString(key);
  }
  // An absent v is stored as the empty value, so the key counts as present from then on. v is
  // copied, not moved, because it is also the return value.
  Set(key, v);
  return v;
}

// Each pair ends with a separator, the last one too: a single int32 gives "ZuDB contains 1 pairs:
// hp=5 (std::int32_t), ". Text is neither quoted nor escaped, so the result is for reading and
// cannot be parsed back reliably.
std::string ZuDB::ToString() const {
  std::string out = "ZuDB contains " + std::to_string(m_database.size()) + " pairs: ";
  for (const auto& [key, value] : m_database) {
    out += key;
    out += '=';
    out += value.ToString();
    out += " (";
    out += value.TypeName();
    out += "), ";
  }
  return out;
}
