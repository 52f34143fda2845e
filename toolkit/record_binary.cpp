// The record's binary packet and the fixed-width little-endian conversions it is written and read with.
// Every conversion checks the whole value against the buffer before touching a byte, so neither a short
// buffer nor a hostile packet makes anything read or write outside it.
#include <bit>
#include <climits>
#include <cstring>

#include "platform/core/log.h"
#include "toolkit/record.h"

using namespace veloria;

namespace {

// Positions are signed 32-bit, so bytes beyond INT32_MAX are out of reach.
bool Fits(std::size_t size, int index, std::size_t count) {
  // Clamping to INT32_MAX also protects the callers: once a count has passed here, adding it to
  // the int index can't overflow.
  const std::size_t limit = std::min<std::size_t>(size, INT32_MAX);
  // The sign is tested before the cast, because a negative index would turn into a huge unsigned
  // number. An index equal to the limit passes, so a zero-byte access at the very end still fits.
  if (index < 0 || static_cast<std::size_t>(index) > limit) return false;
  // Compares with the room left instead of adding index and count, a sum that could wrap for a
  // huge count. With size 10, index 8 and count 4, the room is 2, so the answer is false.
  return count <= limit - static_cast<std::size_t>(index);
}

// Shared failure path of the throwing conversions. Callers pass the index before it is advanced,
// so the message names where the value would have started, as in "writing 4 bytes at position 8
// does not fit a buffer of 10 bytes".
[[noreturn]] void Overrun(const char* verb, std::size_t count, int index, std::size_t size) {
  throw ZuBufferError(std::string(verb) + " " + std::to_string(count) + " bytes at position " + std::to_string(index) +
                      " does not fit a buffer of " + std::to_string(size) + " bytes");
}

// Writes the low N bytes of v, lowest first, and drops the rest. N may be at most 4, since a
// larger shift would exceed the width of v. Shifting instead of copying memory gives the same
// bytes on any host: 0x12345678 with N = 4 becomes 78 56 34 12.
template <int N>
void PutLittle(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < N; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <int N>
std::uint32_t GetLittle(const std::uint8_t* p) {
  std::uint32_t v = 0;
  // The byte is widened to unsigned 32 bits before the shift. Left alone it would promote to a
  // signed int, and shifting a high byte by 24 would run into the sign bit.
  for (int i = 0; i < N; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

// Floats travel as their raw bit pattern, so NaN payloads and negative zero are not normalised on
// the way: 1.0f is 0x3F800000 and is written as 00 00 80 3F.
void PutFloat(std::uint8_t* p, float v) { PutLittle<4>(p, std::bit_cast<std::uint32_t>(v)); }
float GetFloat(const std::uint8_t* p) { return std::bit_cast<float>(GetLittle<4>(p)); }

// Byte layout of each fixed-width kind.
template <class T>
struct Codec;
// In each specialization kSize must equal the number of bytes Put and Get touch. Write and TryRead
// check the buffer against kSize alone and advance the index by it, so a mismatch would break both
// the bounds check and the position of the next value.
template <>
struct Codec<std::uint8_t> {
  static constexpr std::size_t kSize = 1;
  static void Put(std::uint8_t* p, std::uint8_t v) { p[0] = v; }
  static std::uint8_t Get(const std::uint8_t* p) { return p[0]; }
};
template <>
struct Codec<bool> {
  static constexpr std::size_t kSize = 1;
  static void Put(std::uint8_t* p, bool v) { p[0] = v ? 1 : 0; }
  // Any nonzero byte reads as true, although Put writes just 0 or 1. Reading and rewriting a
  // packet can therefore change such a byte.
  static bool Get(const std::uint8_t* p) { return p[0] != 0; }
};
template <>
struct Codec<std::int16_t> {
  static constexpr std::size_t kSize = 2;
  static void Put(std::uint8_t* p, std::int16_t v) { PutLittle<2>(p, static_cast<std::uint16_t>(v)); }
  // GetLittle does not extend the sign, so the narrowing cast restores it: FE FF is read as 65534
  // and becomes -2.
  static std::int16_t Get(const std::uint8_t* p) { return static_cast<std::int16_t>(GetLittle<2>(p)); }
};
template <>
struct Codec<std::uint16_t> {
  static constexpr std::size_t kSize = 2;
  static void Put(std::uint8_t* p, std::uint16_t v) { PutLittle<2>(p, v); }
  static std::uint16_t Get(const std::uint8_t* p) { return static_cast<std::uint16_t>(GetLittle<2>(p)); }
};
template <>
struct Codec<std::int32_t> {
  static constexpr std::size_t kSize = 4;
  static void Put(std::uint8_t* p, std::int32_t v) { PutLittle<4>(p, static_cast<std::uint32_t>(v)); }
  static std::int32_t Get(const std::uint8_t* p) { return static_cast<std::int32_t>(GetLittle<4>(p)); }
};
template <>
struct Codec<std::uint32_t> {
  static constexpr std::size_t kSize = 4;
  static void Put(std::uint8_t* p, std::uint32_t v) { PutLittle<4>(p, v); }
  static std::uint32_t Get(const std::uint8_t* p) { return GetLittle<4>(p); }
};
template <>
struct Codec<float> {
  static constexpr std::size_t kSize = 4;
  static void Put(std::uint8_t* p, float v) { PutFloat(p, v); }
  static float Get(const std::uint8_t* p) { return GetFloat(p); }
};
template <>
struct Codec<glm::vec2> {
  static constexpr std::size_t kSize = 8;
  static void Put(std::uint8_t* p, glm::vec2 v) {
    PutFloat(p, v.x);
    PutFloat(p + 4, v.y);
  }
  static glm::vec2 Get(const std::uint8_t* p) { return glm::vec2(GetFloat(p), GetFloat(p + 4)); }
};
template <>
struct Codec<glm::vec3> {
  static constexpr std::size_t kSize = 12;
  static void Put(std::uint8_t* p, glm::vec3 v) {
    PutFloat(p, v.x);
    PutFloat(p + 4, v.y);
    PutFloat(p + 8, v.z);
  }
  static glm::vec3 Get(const std::uint8_t* p) { return glm::vec3(GetFloat(p), GetFloat(p + 4), GetFloat(p + 8)); }
};
template <>
struct Codec<glm::quat> {
  static constexpr std::size_t kSize = 16;
  static void Put(std::uint8_t* p, glm::quat v) {
    // The wire order is x, y, z, w, taken member by member. Copying the struct's memory would
    // depend on how glm is configured to lay out a quaternion.
    PutFloat(p, v.x);
    PutFloat(p + 4, v.y);
    PutFloat(p + 8, v.z);
    PutFloat(p + 12, v.w);
  }
  static glm::quat Get(const std::uint8_t* p) {
    // Filled by member name because glm's four-value quaternion constructor conventionally takes w
    // first, unlike the order on the wire.
    glm::quat q;
    q.x = GetFloat(p);
    q.y = GetFloat(p + 4);
    q.z = GetFloat(p + 8);
    q.w = GetFloat(p + 12);
    return q;
  }
};
template <>
struct Codec<glm::ivec2> {
  static constexpr std::size_t kSize = 8;
  static void Put(std::uint8_t* p, glm::ivec2 v) {
    Codec<std::int32_t>::Put(p, v.x);
    Codec<std::int32_t>::Put(p + 4, v.y);
  }
  static glm::ivec2 Get(const std::uint8_t* p) {
    return glm::ivec2(Codec<std::int32_t>::Get(p), Codec<std::int32_t>::Get(p + 4));
  }
};

template <class T>
void Write(T v, std::span<std::uint8_t> buffer, int& index) {
  // The check comes before the first byte is stored, so when this throws, both the buffer and the
  // index are as the caller left them.
  if (!Fits(buffer.size(), index, Codec<T>::kSize)) Overrun("writing", Codec<T>::kSize, index, buffer.size());
  Codec<T>::Put(buffer.data() + index, v);
  index += static_cast<int>(Codec<T>::kSize);
}

// The non-throwing read, used where a packet that ends early is an expected outcome. On failure
// neither index nor out is changed, which lets callers report the position or keep their default.
template <class T>
bool TryRead(std::span<const std::uint8_t> buffer, int& index, T& out) {
  if (!Fits(buffer.size(), index, Codec<T>::kSize)) return false;
  out = Codec<T>::Get(buffer.data() + index);
  index += static_cast<int>(Codec<T>::kSize);
  return true;
}

// The throwing read behind the pointer overloads of ZuBinary. A null v skips the value: it is
// still bounds-checked and the index still moves past it.
template <class T>
void Read(T* v, std::span<const std::uint8_t> buffer, int& index) {
  T value;
  if (!TryRead(buffer, index, value)) Overrun("reading", Codec<T>::kSize, index, buffer.size());
  if (v) *v = value;
}

// One step of UTF-8 decoding: a well-formed sequence, or the maximal ill-formed subpart (which stands for
// one replacement character), never longer than the bytes available.
struct Utf8Step {
  std::uint32_t codePoint;
  std::size_t length;
  // Callers that must tell errors apart have to test this flag, not the code point. A correctly
  // encoded U+FFFD has the same codePoint as a failed step.
  bool valid;
};

// Needs at least one available byte, since the lead is read unchecked. The returned length is at
// least 1, so loops that advance by it come to an end.
Utf8Step NextUtf8(const std::uint8_t* p, std::size_t available) {
  const std::uint8_t lead = p[0];
  if (lead < 0x80) return {lead, 1, true};
  std::size_t trail;
  std::uint32_t cp;
  // Allowed range for the next trailing byte. Some leads narrow it for their first trailing byte
  // to refuse overlong forms, surrogates and values that are too large.
  std::uint8_t low = 0x80, high = 0xBF;
  // C0 and C1 are left out because they could only start overlong forms of ASCII; they fall
  // through to the invalid case, as do stray trailing bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    cp = lead & 0x0F;
    // After E0, a trailing byte below A0 would encode a value under U+0800, which has a shorter
    // form. The F0 case below does the same for values under U+10000.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return {0xFFFD, 1, false};
  }
  for (std::size_t i = 1; i <= trail; ++i) {
    // The offending byte is not consumed, so decoding resumes on it. For E2 82 41 the test fails
    // at i = 2: the step covers two bytes, and 41 is then decoded as the letter A.
    if (i >= available || p[i] < low || p[i] > high) return {0xFFFD, i, false};
    // Each trailing byte adds six bits. For E2 82 AC, cp goes from 0x02 to 0x82 to 0x20AC.
    cp = (cp << 6) | (p[i] & 0x3F);
    // The narrowed range applies to the first trailing byte alone; later ones may be anything from
    // 80 to BF.
    low = 0x80;
    high = 0xBF;
  }
  return {cp, trail + 1, true};
}

// Counts the UTF-16 code units the text would take, which is also the number of bytes PutAscii
// writes. An ill-formed part counts as one unit, because its replacement U+FFFD lies below
// U+10000.
std::size_t Utf16Units(std::string_view s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  std::size_t units = 0;
  for (std::size_t at = 0; at < s.size();) {
    const Utf8Step step = NextUtf8(p + at, s.size() - at);
    units += step.codePoint >= 0x10000 ? 2 : 1;
    at += step.length;
  }
  return units;
}

// Writes one byte per UTF-16 code unit, with a question mark for each unit outside ASCII, so the
// original characters can't be recovered from the packet. It does no bounds check: the caller must
// have reserved Utf16Units(s) bytes at out.
void PutAscii(std::string_view s, std::uint8_t* out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  for (std::size_t at = 0; at < s.size();) {
    const Utf8Step step = NextUtf8(p + at, s.size() - at);
    if (step.codePoint < 0x80) {
      *out++ = static_cast<std::uint8_t>(step.codePoint);
    } else {
      *out++ = '?';
      // A code point above U+FFFF is a surrogate pair in UTF-16, so it needs a second mark to keep
      // the output as long as Utf16Units counted.
      if (step.codePoint >= 0x10000) *out++ = '?';
    }
    at += step.length;
  }
}

// True when every byte is below 128: the text is its own 7-bit form, one byte per UTF-16 code unit.
bool IsAscii(std::string_view s) {
  const char* p = s.data();
  std::size_t left = s.size();
  std::uint64_t bits = 0;
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t word;
    // Copied through memcpy because the text may start at an address not aligned for a 64-bit
    // load.
    std::memcpy(&word, p, 8);
    // High bits are gathered over the whole text and tested once at the end. The mask has the same
    // bit set in every byte, so host byte order doesn't matter.
    bits |= word;
  }
  for (; left > 0; ++p, --left) bits |= static_cast<unsigned char>(*p);
  return (bits & 0x8080808080808080ull) == 0;
}

// The tag of a value kind.
template <class T>
constexpr std::uint8_t TagOf() {
  if constexpr (std::is_same_v<T, float>) return ZuDB::TYPE_FLOAT;
  else if constexpr (std::is_same_v<T, std::string>) return ZuDB::TYPE_STRING;
  else if constexpr (std::is_same_v<T, glm::vec2>) return ZuDB::TYPE_VECTOR2;
  else if constexpr (std::is_same_v<T, glm::vec3>) return ZuDB::TYPE_VECTOR3;
  else if constexpr (std::is_same_v<T, std::uint32_t>) return ZuDB::TYPE_UINT32;
  else if constexpr (std::is_same_v<T, std::int32_t>) return ZuDB::TYPE_INT32;
  else if constexpr (std::is_same_v<T, std::int16_t>) return ZuDB::TYPE_INT16;
  else if constexpr (std::is_same_v<T, glm::ivec2>) return ZuDB::TYPE_VECTOR2INT;
  else if constexpr (std::is_same_v<T, bool>) return ZuDB::TYPE_BOOL;
  else {
    // A value kind added to the variant without a tag above fails to compile here instead of being
    // written as a quaternion.
    static_assert(std::is_same_v<T, glm::quat>);
    return ZuDB::TYPE_QUATERNION;
  }
}

// Writes a string as SerializeString does; ASCII text, the usual case, is copied as it is.
void PutString(std::string_view s, std::span<std::uint8_t> buffer, int& index) {
  if (!IsAscii(s)) {
    ZuBinary::SerializeString(s, buffer, index);
    return;
  }
  // The size is compared with the limit first, so that 4 + s.size() can't wrap around before Fits
  // sees it.
  if (s.size() > static_cast<std::size_t>(INT32_MAX) - 4 || !Fits(buffer.size(), index, 4 + s.size()))
    Overrun("writing", 4 + s.size(), index, buffer.size());
  std::uint8_t* p = buffer.data() + index;
  PutLittle<4>(p, static_cast<std::uint32_t>(s.size()));
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!s.empty()) std::memcpy(p + 4, s.data(), s.size());
  index += static_cast<int>(4 + s.size());
}

// The first pass only validates and stops at the first ill-formed step, so well-formed text is
// copied in one go. Otherwise the text is rebuilt with a three-byte U+FFFD for each ill-formed
// part, which can make it longer than n: 41 FF 42 becomes five bytes.
void AssignUtf8(std::string& out, const std::uint8_t* p, std::size_t n) {
  bool wellFormed = true;
  for (std::size_t at = 0; at < n && wellFormed;) {
    const Utf8Step step = NextUtf8(p + at, n - at);
    wellFormed = step.valid;
    at += step.length;
  }
  if (wellFormed) {
    out.assign(reinterpret_cast<const char*>(p), n);
    return;
  }
  out.clear();
  for (std::size_t at = 0; at < n;) {
    const Utf8Step step = NextUtf8(p + at, n - at);
    if (step.valid)
      out.append(reinterpret_cast<const char*>(p + at), step.length);
    else
      out.append("\xEF\xBF\xBD");
    at += step.length;
  }
}

// The key is moved from only after the value has been read, so on failure the caller can still
// name it in its warning. A key that occurs twice keeps its last value.
template <class T>
bool ReadPair(ZuDictionary& database, std::string& key, std::span<const std::uint8_t> packet, int& index) {
  T value;
  if (!TryRead(packet, index, value)) return false;
  database.insert_or_assign(std::move(key), ZuValue(value));
  return true;
}

}  // namespace

// ---- ZuBinary ----

void ZuBinary::SerializeUInt8(std::uint8_t v, std::span<std::uint8_t> byteBuff, int& index) { Write(v, byteBuff, index); }
// In these overload pairs the argument picks the direction: a value is written, a pointer is read
// into. Both move index past the value and throw ZuBufferError when it doesn't fit.
void ZuBinary::SerializeUInt8(std::uint8_t* v, std::span<const std::uint8_t> byteBuff, int& index) {
  Read(v, byteBuff, index);
}
void ZuBinary::SerializeBool(bool v, std::span<std::uint8_t> byteBuff, int& index) { Write(v, byteBuff, index); }
void ZuBinary::SerializeBool(bool* v, std::span<const std::uint8_t> byteBuff, int& index) { Read(v, byteBuff, index); }
void ZuBinary::SerializeInt16(std::int16_t v, std::span<std::uint8_t> byteBuff, int& index) { Write(v, byteBuff, index); }
void ZuBinary::SerializeInt16(std::int16_t* v, std::span<const std::uint8_t> byteBuff, int& index) {
  Read(v, byteBuff, index);
}
void ZuBinary::SerializeUInt16(std::uint16_t v, std::span<std::uint8_t> byteBuff, int& index) {
  Write(v, byteBuff, index);
}
void ZuBinary::SerializeUInt16(std::uint16_t* v, std::span<const std::uint8_t> byteBuff, int& index) {
  Read(v, byteBuff, index);
}
void ZuBinary::SerializeInt32(std::int32_t v, std::span<std::uint8_t> byteBuff, int& index) { Write(v, byteBuff, index); }
void ZuBinary::SerializeInt32(std::int32_t* v, std::span<const std::uint8_t> byteBuff, int& index) {
  Read(v, byteBuff, index);
}
void ZuBinary::SerializeUInt32(std::uint32_t v, std::span<std::uint8_t> byteBuff, int& index) {
  Write(v, byteBuff, index);
}
void ZuBinary::SerializeUInt32(std::uint32_t* v, std::span<const std::uint8_t> byteBuff, int& index) {
  Read(v, byteBuff, index);
}
void ZuBinary::SerializeFloat(float v, std::span<std::uint8_t> byteBuff, int& index) { Write(v, byteBuff, index); }
void ZuBinary::SerializeFloat(float* v, std::span<const std::uint8_t> byteBuff, int& index) { Read(v, byteBuff, index); }
void ZuBinary::SerializeVector2(glm::vec2 v, std::span<std::uint8_t> byteBuff, int& index) { Write(v, byteBuff, index); }
void ZuBinary::SerializeVector2(glm::vec2* v, std::span<const std::uint8_t> byteBuff, int& index) {
  Read(v, byteBuff, index);
}
void ZuBinary::SerializeVector3(glm::vec3 v, std::span<std::uint8_t> byteBuff, int& index) { Write(v, byteBuff, index); }
void ZuBinary::SerializeVector3(glm::vec3* v, std::span<const std::uint8_t> byteBuff, int& index) {
  Read(v, byteBuff, index);
}
void ZuBinary::SerializeQuaternion(glm::quat v, std::span<std::uint8_t> byteBuff, int& index) {
  Write(v, byteBuff, index);
}
void ZuBinary::SerializeQuaternion(glm::quat* v, std::span<const std::uint8_t> byteBuff, int& index) {
  Read(v, byteBuff, index);
}
void ZuBinary::SerializeVector2Int(glm::ivec2 v, std::span<std::uint8_t> byteBuff, int& index) {
  Write(v, byteBuff, index);
}
void ZuBinary::SerializeVector2Int(glm::ivec2* v, std::span<const std::uint8_t> byteBuff, int& index) {
  Read(v, byteBuff, index);
}

// Gives exactly the bytes SerializeString will write, for sizing a buffer beforehand. It is not 4
// + s.size() for non-ASCII text: a two-byte "é" is one code unit, so the result is 5.
std::size_t ZuBinary::SerializedStringSize(std::string_view s) { return 4 + Utf16Units(s); }

void ZuBinary::SerializeString(std::string_view s, std::span<std::uint8_t> byteBuff, int& index) {
  const std::size_t units = Utf16Units(s);
  if (units > static_cast<std::size_t>(INT32_MAX) - 4 || !Fits(byteBuff.size(), index, 4 + units))
    Overrun("writing", 4 + units, index, byteBuff.size());
  std::uint8_t* p = byteBuff.data() + index;
  // The prefix holds the count of bytes that follow, which is the UTF-16 unit count and not the
  // UTF-8 size of s.
  PutLittle<4>(p, static_cast<std::uint32_t>(units));
  PutAscii(s, p + 4);
  index += static_cast<int>(4 + units);
}

// Unlike the other reads, this one logs and returns false instead of throwing. The index then
// depends on the failure: it is unchanged when the length itself didn't fit, but already past the
// four length bytes when the count was negative or too large. DeSerialize relies on this to carry
// on after a negative count.
bool ZuBinary::SerializeString(std::string* s, std::span<const std::uint8_t> byteBuff, int& index) {
  const int start = index;
  std::int32_t count = 0;
  if (!TryRead(byteBuff, index, count)) {
    Log::Warning("Config: no room for a string's length at position " + std::to_string(start) + " of a " +
                 std::to_string(byteBuff.size()) + "-byte buffer");
    return false;
  }
  if (count < 0) {
    Log::Warning("Config: negative string length " + std::to_string(count) + " at position " + std::to_string(start));
    return false;
  }
  if (!Fits(byteBuff.size(), index, static_cast<std::size_t>(count))) {
    Log::Warning("Config: a string of " + std::to_string(count) + " bytes at position " + std::to_string(start) +
                 " runs past the end of a " + std::to_string(byteBuff.size()) + "-byte buffer");
    return false;
  }
  // With a null s the text is skipped, and the index still moves past it below.
  if (s) AssignUtf8(*s, byteBuff.data() + index, static_cast<std::size_t>(count));
  index += count;
  return true;
}

// ---- ZuDB packets ----

void ZuDB::Serialize(std::span<std::uint8_t> buffer, int packetType, int& index) const {
  // The variant's first alternative is the empty value and its last the opaque one: neither has a binary form.
  constexpr std::size_t kOpaque = std::variant_size_v<ZuValue::Storage> - 1;
  // Only a record of more pairs than a packet holds needs counting before anything is written.
  if (m_database.size() > static_cast<std::size_t>(kMaxPacketPairs)) {
    // Entries without a binary form are left out of the packet, so a record larger than the limit
    // is still accepted if enough of its entries are of that sort.
    int writable = 0;
    for (const auto& [key, value] : m_database) {
      const std::size_t alternative = value.Raw().index();
      writable += alternative != 0 && alternative != kOpaque;
    }
    if (writable > kMaxPacketPairs)
      throw ZuDBPacketError("a packet holds at most " + std::to_string(kMaxPacketPairs) + " pairs, not " +
                            std::to_string(writable));
  }

  const int start = index;
  // Work proceeds on a copy of the position. If a write throws halfway, the caller's index still
  // points at the packet's start, though the buffer may already hold part of it.
  int at = index;
  ZuBinary::SerializeInt32(0, buffer, at);  // the length, filled in last
  ZuBinary::SerializeInt16(static_cast<std::int16_t>(packetType), buffer, at);
  ZuBinary::SerializeInt16(0, buffer, at);  // the pair count, filled in last
  int pairs = 0;
  for (const auto& pair : m_database) {
    const std::string& key = pair.first;
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (!std::is_same_v<T, std::monostate> && !std::is_same_v<T, std::any>) {
            PutString(key, buffer, at);
            // Each pair is laid out as key, one tag byte, then the value. DeSerialize picks the
            // value's reader from this tag, so TagOf and its switch have to agree.
            Write<std::uint8_t>(TagOf<T>(), buffer, at);
            if constexpr (std::is_same_v<T, std::string>)
              PutString(v, buffer, at);
            else
              Write<T>(v, buffer, at);
            // Counted here and not taken from the map's size, since skipped entries must not
            // appear in the header's count.
            ++pairs;
          } else {
            Log::Warning(key + " can't be serialized, we don't know how to have a " + pair.second.TypeName());
          }
        },
        pair.second.Raw());
  }
  int headerAt = start;
  // The stored length leaves out itself and the packet type, 4 + 2 bytes, but includes the pair
  // count. A single int32 under the key "hp" takes 8 header bytes, 6 for the key, 1 for the tag
  // and 4 for the value: 19 in all, so 13 is stored.
  ZuBinary::SerializeInt32(at - start - 6, buffer, headerAt);
  // Writing the length left headerAt at start + 4, where the packet type sits; the pair count
  // comes two bytes later.
  headerAt = start + 6;
  ZuBinary::SerializeInt16(static_cast<std::int16_t>(pairs), buffer, headerAt);
  index = at;
}

bool ZuDB::DeSerialize(std::span<const std::uint8_t> packet, int& index) {
  // The old contents go before anything is read, so a failed call doesn't bring them back. Pairs
  // read before a later failure stay in the record, and callers need the return value to know it
  // is incomplete.
  m_database.clear();
  std::int32_t length = 0;
  std::int16_t packetType = 0, pairs = 0;
  if (!TryRead(packet, index, length) || !TryRead(packet, index, packetType) || !TryRead(packet, index, pairs)) {
    Log::Warning("Error reading the packet header in ZuDB, aborting");
    return false;
  }
  // The count comes from the packet, but each read checks the remaining bytes, so a count larger
  // than the data ends in a warning and false.
  for (int i = 0; i < pairs; ++i) {
    std::string key;
    if (!ZuBinary::SerializeString(&key, packet, index)) {
      Log::Warning("Error reading string in ZuDB, aborting");
      return false;
    }
    std::uint8_t tag = 0;
    if (!TryRead(packet, index, tag)) {
      Log::Warning("Error reading the kind of " + key + " in ZuDB, the packet ends early, aborting");
      return false;
    }
    // Stays true for strings, whose case below deals with its own failures.
    bool read = true;
    switch (tag) {
      case TYPE_FLOAT: read = ReadPair<float>(m_database, key, packet, index); break;
      case TYPE_VECTOR2: read = ReadPair<glm::vec2>(m_database, key, packet, index); break;
      case TYPE_VECTOR3: read = ReadPair<glm::vec3>(m_database, key, packet, index); break;
      case TYPE_UINT32: read = ReadPair<std::uint32_t>(m_database, key, packet, index); break;
      case TYPE_INT32: read = ReadPair<std::int32_t>(m_database, key, packet, index); break;
      case TYPE_INT16: read = ReadPair<std::int16_t>(m_database, key, packet, index); break;
      case TYPE_VECTOR2INT: read = ReadPair<glm::ivec2>(m_database, key, packet, index); break;
      case TYPE_BOOL: read = ReadPair<bool>(m_database, key, packet, index); break;
      case TYPE_QUATERNION: read = ReadPair<glm::quat>(m_database, key, packet, index); break;
      case TYPE_STRING: {
        // A string value that cannot be read leaves its key with the empty string. After a negative count the
        // next pair starts right behind the count, so reading goes on; a count that runs past the packet ends
        // it, since what follows cannot be found any more.
        std::int32_t count = 0;
        // Peeks at the count through a separate position, because SerializeString reads it again
        // from index and reports every failure with the same false.
        int countAt = index;
        const bool negative = TryRead(packet, countAt, count) && count < 0;
        std::string text;
        const bool textRead = ZuBinary::SerializeString(&text, packet, index);
        if (!textRead) text.clear();
        m_database.insert_or_assign(std::move(key), ZuValue(std::move(text)));
        // A count cut off by the packet's end also stops here: the peek fails, so negative is
        // false.
        if (!textRead && !negative) {
          Log::Warning("Error reading string in ZuDB, aborting");
          return false;
        }
        break;
      }
      // Without a known kind the value's size is unknown, so the start of the next pair can't be
      // found and reading has to stop.
      default:
        Log::Warning("Error, don't know what type " + std::to_string(tag) + " is in DeSerialize");
        return false;
    }
    if (!read) {
      Log::Warning("Error reading the value of " + key + " in ZuDB, the packet ends early, aborting");
      return false;
    }
  }
  return true;
}
