// The record's packet byte for byte, its reading of malformed and truncated packets, the fixed-width
// conversions at the edges of their buffers, and the reflection bridge over registered fields.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/world.h"
#include "toolkit/record.h"

using namespace veloria;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps each log entry made between its construction and destruction. Tests create one just before
// the call they watch, so entries from their setup stay out, and compare Texts() for one level
// afterwards.
class LogCapture {
 public:
  LogCapture() {
    // The destructor ends the subscription but does not turn the echo back on.
    Log::SetEchoToStderr(false);
    m_id = Log::Subscribe([this](const LogEntry& e) { entries.push_back(e); });
  }
  // The callback appends to entries through this, so it must be removed before that vector is
  // destroyed.
  ~LogCapture() { Log::Unsubscribe(m_id); }
  // Filters by level and keeps the order of logging, so messages of other levels do not disturb a
  // count or comparison of warnings.
  std::vector<std::string> Texts(LogLevel level) const {
    std::vector<std::string> out;
    for (const LogEntry& e : entries)
      if (e.level == level) out.push_back(e.text);
    return out;
  }
  std::vector<LogEntry> entries;

 private:
  LogSubscription m_id;
};

// Gives two uppercase digits per byte with single spaces between them, the same form as the
// expected strings, so a failed comparison shows readable bytes.
std::string Hex(const Bytes& bytes) {
  std::string out;
  // Room for the longest piece: a space, two digits and the terminating zero.
  char byte[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(byte, sizeof byte, out.empty() ? "%02X" : " %02X", b);
    out += byte;
  }
  return out;
}

// Reads the form that Hex() writes. Each step takes two digits and skips one separator: "61 0C"
// has five characters, so i is 0, then 3, and the loop ends at 6. A doubled space or a missing
// digit would shift all the bytes after it.
Bytes FromHex(std::string_view hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size() + 1; i += 3) out.push_back(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// The packet of a record, in a buffer of exactly its size.
Bytes Pack(const ZuDB& db, int packetType = 1) {
  // One mebibyte is more than any packet here needs. The largest, in PairCountLimit, takes at most
  // 11 bytes for each of 32,767 pairs, about 360 KB. The buffer is then cut to the index where
  // writing stopped.
  Bytes buffer(1 << 20);
  int index = 0;
  db.Serialize(buffer, packetType, index);
  buffer.resize(index);
  return buffer;
}

// Returns the keys in enumeration order, so comparing the result checks the order of the pairs as
// well as their presence.
std::vector<std::string> Keys(const ZuDB& db) {
  std::vector<std::string> keys;
  for (const auto& pair : db.GetDictionary()) keys.push_back(pair.first);
  return keys;
}

// Sets the components by name, because glm's four-argument constructor takes w first by default.
glm::quat Quat(float x, float y, float z, float w) {
  glm::quat q;
  q.x = x, q.y = y, q.z = z, q.w = w;
  return q;
}

// One record holding every kind, some at their limits.
ZuDB AllKinds() {
  ZuDB db;
  db.Set("float", std::bit_cast<float>(0x7FC00001u));  // a NaN with a payload
  db.Set("negzero", -0.0f);
  db.Set("tiny", std::numeric_limits<float>::denorm_min());
  std::string ascii;
  // Starts at the NUL character, so the string survives only if its length comes from the stored
  // count and not from a terminator. All 128 codes fit in seven bits and must come back unchanged.
  for (int c = 0; c < 128; ++c) ascii += static_cast<char>(c);
  db.Set("string", ascii);
  db.Set("", "");
  db.Set("vector2", glm::vec2(-1.5f, 3e38f));
  db.Set("vector3", glm::vec3(1, -2, 0.25f));
  db.Set("uint32", std::numeric_limits<std::uint32_t>::max());
  db.Set("int32", std::numeric_limits<std::int32_t>::min());
  db.Set("int16", std::numeric_limits<std::int16_t>::min());
  db.Set("vector2int", glm::ivec2(INT_MIN, INT_MAX));
  db.Set("bool", true);
  db.Set("quaternion", Quat(0.1f, 0.2f, 0.3f, 0.9f));
  return db;
}

}  // namespace

// A packet is a 32-bit length, a 16-bit type, a 16-bit pair count and then the pairs, all
// little-endian. Each pair is the key's byte count, the key, a tag byte and the value.
TEST(ZuDBPacketTest, ByteLayouts) {
  EXPECT_EQ(Hex(Pack(ZuDB())), "02 00 00 00 01 00 00 00");
  // 18 bytes in all. The length 0C is 12: two for the pair count and ten for the pair, which is 4
  // for the key's count, 1 for the key, 1 for the tag and 4 for the value. The length field and
  // the type are not included.
  EXPECT_EQ(Hex(Pack(ZuDB("a", 5))), "0C 00 00 00 01 00 01 00 01 00 00 00 61 09 05 00 00 00");
  EXPECT_EQ(Hex(Pack(ZuDB(), 0x12345)), "02 00 00 00 45 23 00 00") << "the packet type is written as 16 bits";
  EXPECT_EQ(Hex(Pack(ZuDB(), -1)), "02 00 00 00 FF FF 00 00");
  EXPECT_EQ(Hex(Pack(ZuDB("b", true, "a", 5))),
            "13 00 00 00 01 00 02 00 01 00 00 00 62 0C 01 01 00 00 00 61 09 05 00 00 00")
      << "pairs in enumeration order";

  struct Case {
    const char* name;
    ZuValue value;
    const char* bytes;  // tag and value
  } cases[] = {
      {"float", 1.5f, "01 00 00 C0 3F"},
      {"negative zero", -0.0f, "01 00 00 00 80"},
      {"string", "hi", "02 02 00 00 00 68 69"},
      {"empty string", "", "02 00 00 00 00"},
      {"vector2", glm::vec2(1, -2), "03 00 00 80 3F 00 00 00 C0"},
      {"vector3", glm::vec3(0.5f, 2, -1), "04 00 00 00 3F 00 00 00 40 00 00 80 BF"},
      {"uint32", 0xFFFFFFFEu, "05 FE FF FF FF"},
      {"int32", -2, "09 FE FF FF FF"},
      {"int32 byte order", 0x01020304, "09 04 03 02 01"},
      {"int16", std::int16_t(-2), "0A FE FF"},
      {"int16 byte order", std::int16_t(0x0102), "0A 02 01"},
      {"vector2int", glm::ivec2(1, -1), "0B 01 00 00 00 FF FF FF FF"},
      {"bool true", true, "0C 01"},
      {"bool false", false, "0C 00"},
      {"quaternion x y z w", Quat(1, 2, 3, 4), "0D 00 00 80 3F 00 00 00 40 00 00 40 40 00 00 80 40"},
  };
  // Each value is packed under the key "k" and compared with bytes put together by hand, then read
  // back and packed again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The key's part of the pair: a count of 1 and 6B, the letter k. The row adds the tag and the
    // value.
    const Bytes pair = FromHex(std::string("01 00 00 00 6B ") + c.bytes);
    Bytes expected = FromHex("00 00 00 00 01 00 01 00");
    // Fills in the length, which is 2 for the pair count plus the pair. One byte is enough because
    // the pairs are short: the longest, the quaternion, has 22 bytes and gives 24.
    expected[0] = static_cast<std::uint8_t>(2 + pair.size());
    expected.insert(expected.end(), pair.begin(), pair.end());
    const Bytes packet = Pack(ZuDB("k", c.value));
    EXPECT_EQ(Hex(packet), Hex(expected));

    ZuDB back;
    int index = 0;
    ASSERT_TRUE(back.DeSerialize(packet, index));
    EXPECT_EQ(index, static_cast<int>(packet.size()));
    EXPECT_EQ(back.Get("k").Tag(), c.value.Tag());
    // Comparing bytes also tells -0.0 from 0.0, which are equal when compared as floats.
    EXPECT_EQ(Hex(Pack(back)), Hex(packet));
  }
}

TEST(ZuDBPacketTest, SerializeWritesAtIndexAndNothingElse) {
  // The filler 0xEE makes any byte written outside the packet visible in the checks below.
  Bytes buffer(50, 0xEE);
  int index = 5;
  ZuDB("a", 5).Serialize(buffer, 1, index);
  EXPECT_EQ(index, 5 + 18);
  EXPECT_EQ(Hex(Bytes(buffer.begin(), buffer.begin() + 5)), "EE EE EE EE EE");
  EXPECT_EQ(Hex(Bytes(buffer.begin() + 5, buffer.begin() + 23)), "0C 00 00 00 01 00 01 00 01 00 00 00 61 09 05 00 00 00");
  EXPECT_EQ(Hex(Bytes(buffer.begin() + 23, buffer.end())), Hex(Bytes(27, 0xEE)));

  // Two packets back to back read in turn.
  ZuDB("b", 2u).Serialize(buffer, 1, index);
  // Reading starts where the first packet was written, not at 0, and the index left by one packet
  // is the start of the next.
  int read = 5;
  ZuDB db;
  ASSERT_TRUE(db.DeSerialize(buffer, read));
  EXPECT_EQ(db.GetInt32("a"), 5);
  ASSERT_TRUE(db.DeSerialize(buffer, read));
  // Reading replaces the contents of the record: "a" from the first packet is gone.
  EXPECT_EQ(Keys(db), std::vector<std::string>{"b"});
  EXPECT_EQ(db.GetUInt32("b"), 2u);
  EXPECT_EQ(read, index);
}

// When written, a character above 7F becomes one question mark per UTF-16 code unit, so a
// character outside the basic plane gives two. Ill-formed input gives question marks too. The loss
// is permanent: reading back returns the question marks.
TEST(ZuDBPacketTest, TextIsCarriedAsSevenBitAscii) {
  struct Case {
    const char* name;
    std::string text;
    const char* written;  // count and bytes
    const char* readBack;
  } cases[] = {
      {"two-byte character", "\xC3\xA9", "01 00 00 00 3F", "?"},
      {"three-byte character between letters", "a\xE2\x82\xAC" "b", "03 00 00 00 61 3F 62", "a?b"},
      {"character outside the basic plane: two code units", "\xF0\x9F\x98\x80", "02 00 00 00 3F 3F", "??"},
      {"ill-formed byte", "\xFF", "01 00 00 00 3F", "?"},
      {"cut-off sequence", "x\xE2\x82", "02 00 00 00 78 3F", "x?"},
      {"control and NUL bytes", std::string("\t\0\x7F", 3), "03 00 00 00 09 00 7F", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes buffer(64);
    int index = 0;
    ZuBinary::SerializeString(c.text, buffer, index);
    buffer.resize(index);
    EXPECT_EQ(Hex(buffer), c.written);
    // The computed size must equal the bytes written, including the four of the count. It has to
    // count characters after conversion: "a", a three-byte character and "b" are five bytes of
    // input but take 4 + 3 = 7.
    EXPECT_EQ(ZuBinary::SerializedStringSize(c.text), buffer.size());

    // The same text serves as key and value, so both are shown to go through the same conversion.
    const Bytes packet = Pack(ZuDB(c.text, c.text));
    ZuDB back;
    int at = 0;
    ASSERT_TRUE(back.DeSerialize(packet, at));
    // A null readBack marks text that comes back as it was, control and NUL characters included.
    const std::string expected = c.readBack ? c.readBack : c.text;
    EXPECT_EQ(Keys(back), std::vector<std::string>{expected});
    EXPECT_EQ(back.GetString(expected), expected);
  }
}

// Bytes that are not valid UTF-8 turn into U+FFFD and do not make the read fail. In C3 28 the lead
// byte lacks its continuation and gives one replacement, while 28 is kept as "(". A sequence cut
// short, such as F0 9F 98, gives a single replacement, but each byte of a surrogate gives its own.
TEST(ZuDBPacketTest, ReadTextIsDecodedAsUtf8) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* bytes;
    std::string text;
  } cases[] = {
      {"E2 82 AC", "\xE2\x82\xAC"},
      {"C3 28", r + "("},
      {"ED A0 80", r + r + r},  // a surrogate is not text
      {"C0 AF", r + r},         // nor an overlong form
      {"F4 90 80 80", r + r + r + r},
      {"F0 9F 98", r},  // cut off by the end of the string
      {"F0 9F 98 41", r + "A"},
      {"61 00 62", std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Bytes string = FromHex(c.bytes);
    // The count is put in the lowest byte only, which is enough while the test strings are shorter
    // than 256 bytes.
    Bytes buffer = {static_cast<std::uint8_t>(string.size()), 0, 0, 0};
    buffer.insert(buffer.end(), string.begin(), string.end());
    std::string text = "old";
    int index = 0;
    ASSERT_TRUE(ZuBinary::SerializeString(&text, buffer, index));
    EXPECT_EQ(text, c.text);
    // The index moves by the bytes read, not by the size of the decoded text: F4 90 80 80 is four
    // bytes in and twelve out.
    EXPECT_EQ(index, static_cast<int>(buffer.size()));
  }
}

TEST(ZuDBPacketTest, RoundTripOfAllTenKinds) {
  const ZuDB db = AllKinds();
  const Bytes packet = Pack(db, 7);
  // Starts with a key that the packet does not hold; the comparison of keys below fails if reading
  // merely adds to the record.
  ZuDB back("stale", 1);
  int index = 0;
  ASSERT_TRUE(back.DeSerialize(packet, index));
  EXPECT_EQ(index, static_cast<int>(packet.size()));
  EXPECT_EQ(Keys(back), Keys(db));
  for (const auto& [key, value] : db.GetDictionary()) {
    SCOPED_TRACE(key);
    const ZuValue& read = back.Get(key);
    EXPECT_EQ(read.Tag(), value.Tag());
    EXPECT_EQ(read.CppType(), value.CppType());
    // Floats are left out because the record holds a NaN, which is not equal even to itself. They
    // are checked by bits, sign and the repacked bytes below.
    if (!value.Is<float>()) {
      EXPECT_EQ(read, value);
    }
  }
  EXPECT_EQ(std::bit_cast<std::uint32_t>(back.GetFloat("float")), 0x7FC00001u) << "float bits are kept exactly";
  EXPECT_TRUE(std::signbit(back.GetFloat("negzero")));
  EXPECT_EQ(back.GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(Hex(Pack(back, 7)), Hex(packet));
}

// The count is read as a signed 16-bit number, so FFFF is -1 and 8000 is -32768; both mean no
// pairs and still succeed. The number of pairs read follows this count, not the length at the
// front. When pairs are missing, those already read are kept.
TEST(ZuDBPacketTest, PairCountEdgeCases) {
  struct Case {
    const char* name;
    const char* packet;
    bool ok;
    std::vector<std::string> keys;
  } cases[] = {
      {"count 0xFFFF reads as no pairs", "02 00 00 00 01 00 FF FF", true, {}},
      {"count 0x8000 reads as no pairs", "02 00 00 00 01 00 00 80 01 00 00 00 61 0C 01", true, {}},
      {"a lying length is not used", "FF 00 00 00 01 00 01 00 01 00 00 00 61 0C 01", true, {"a"}},
      {"a key that comes twice keeps the later value, in its first place",
       "00 00 00 00 01 00 03 00 01 00 00 00 61 09 01 00 00 00 01 00 00 00 62 0C 00 01 00 00 00 61 09 02 00 00 00",
       true, {"a", "b"}},
      {"fewer pairs than counted", "02 00 00 00 01 00 02 00 01 00 00 00 61 0C 01", false, {"a"}},
      {"no room for the header", "02 00 00 00 01 00 00", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes packet = FromHex(c.packet);
    ZuDB db("stale", 1);
    int index = 0;
    EXPECT_EQ(db.DeSerialize(packet, index), c.ok);
    // Even the packet too short for its header leaves the record without "stale", so a failed read
    // also discards the old contents.
    EXPECT_EQ(Keys(db), c.keys);
    EXPECT_LE(index, static_cast<int>(packet.size()));
  }
  ZuDB db;
  int index = 0;
  // Picks the row with the repeated key by its position in the table; a row added before it would
  // need this index changed. That packet sets a to 1, b to false, then a to 2.
  ASSERT_TRUE(db.DeSerialize(FromHex(cases[3].packet), index));
  EXPECT_EQ(db.GetInt32("a"), 2);
}

TEST(ZuDBPacketTest, UnknownTagsAreRefused) {
  // Tags in use are 1 to 5 and 9 to 13. These values lie below, in the gap between, just above,
  // and at the top of the byte.
  for (int tag : {0, 6, 7, 8, 14, 255}) {
    SCOPED_TRACE(tag);
    // "a" = int32 1, then "b" with the tag and four bytes.
    Bytes packet = FromHex("00 00 00 00 01 00 02 00 01 00 00 00 61 09 01 00 00 00 01 00 00 00 62 00 01 02 03 04");
    // Byte 23 is the second tag: 8 bytes of header, 10 for the first pair, then 4 for the count
    // and 1 for the key "b".
    packet[23] = static_cast<std::uint8_t>(tag);
    LogCapture log;
    ZuDB db;
    int index = 0;
    EXPECT_FALSE(db.DeSerialize(packet, index));
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{"Error, don't know what type " + std::to_string(tag) + " is in DeSerialize"});
    EXPECT_EQ(Keys(db), std::vector<std::string>{"a"}) << "pairs before the fault stay";
    // The tag itself has been consumed, but the four bytes behind it have not, since their meaning
    // is unknown.
    EXPECT_EQ(index, 24);
  }
}

TEST(ZuDBPacketTest, MalformedStrings) {
  {
    SCOPED_TRACE("a key with a negative count");
    LogCapture log;
    ZuDB db;
    int index = 0;
    // The key's count is FE FF FF FF, or -2. Without a key the pair cannot be placed, so the whole
    // read stops. Two warnings result, one from the string reader and one from the record.
    EXPECT_FALSE(db.DeSerialize(FromHex("00 00 00 00 01 00 01 00 FE FF FF FF 61 0C 01"), index));
    const auto warnings = log.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("Config: ", 0), 0u) << warnings[0];
    EXPECT_EQ(warnings[1], "Error reading string in ZuDB, aborting");
    EXPECT_TRUE(db.GetDictionary().empty());
  }
  {
    SCOPED_TRACE("a key longer than the packet");
    ZuDB db;
    int index = 0;
    // The count is 2,147,483,647, the largest int. Adding it to the read position would overflow,
    // so this guards the way the bound is checked.
    EXPECT_FALSE(db.DeSerialize(FromHex("00 00 00 00 01 00 01 00 FF FF FF 7F 61"), index));
    EXPECT_TRUE(db.GetDictionary().empty());
  }
  {
    SCOPED_TRACE("a string value that cannot be read: the key keeps the empty string");
    LogCapture log;
    ZuDB db;
    int index = 0;
    // The value claims 16 bytes (hex 10) where only two are left. Unlike a negative count in a
    // value, this ends the read with false.
    EXPECT_FALSE(db.DeSerialize(FromHex("00 00 00 00 01 00 02 00 01 00 00 00 61 02 10 00 00 00 68 69"), index));
    EXPECT_EQ(db.GetString("a"), "");
    const auto warnings = log.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("Config: ", 0), 0u) << warnings[0];
  }
  {
    SCOPED_TRACE("a string value with a negative count: the empty string, and the pairs after it are read");
    LogCapture log;
    ZuDB db;
    int index = 0;
    const Bytes packet = FromHex("00 00 00 00 01 00 03 00 01 00 00 00 61 02 FF FF FF FF 01 00 00 00 62 09 07 00 00 00"
                                 " 01 00 00 00 63 02 FE FF FF FF");
    // For a value, unlike for a key, a negative count is not fatal: its four bytes are consumed
    // and the next pair starts right after them. Here a has -1 and c has -2, while b between them
    // is read normally.
    EXPECT_TRUE(db.DeSerialize(packet, index));
    EXPECT_EQ(Keys(db), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(db.GetString("a"), "");
    EXPECT_EQ(db.GetInt32("b"), 7);
    EXPECT_EQ(db.GetString("c"), "");
    EXPECT_EQ(index, static_cast<int>(packet.size()));
    // One warning for each of the two bad strings and none about aborting, as the read went on.
    const auto warnings = log.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("Config: ", 0), 0u) << warnings[0];
    EXPECT_EQ(warnings[1].rfind("Config: ", 0), 0u) << warnings[1];
  }
}

TEST(ZuDBPacketTest, EveryTruncationIsRefusedInsideTheBuffer) {
  const Bytes packet = Pack(AllKinds());
  Log::SetEchoToStderr(false);
  size_t previousPairs = 0;
  // Stops one byte short of the full packet, the only length that would be read successfully.
  for (size_t length = 0; length < packet.size(); ++length) {
    const Bytes prefix(packet.begin(), packet.begin() + length);  // exactly sized: an overread is caught
    ZuDB db;
    int index = 0;
    ASSERT_FALSE(db.DeSerialize(prefix, index)) << "prefix of " << length << " bytes";
    ASSERT_LE(index, static_cast<int>(length));
    // A longer prefix may never give fewer pairs than a shorter one.
    ASSERT_GE(db.GetDictionary().size(), previousPairs) << "pairs read before the cut stay";
    previousPairs = db.GetDictionary().size();
  }
  // The longest prefix lacks only the last byte, so just the last pair is missing. This relies on
  // AllKinds() ending with a quaternion: a string whose value is cut off still leaves its key
  // behind, as MalformedStrings shows.
  EXPECT_EQ(previousPairs, AllKinds().GetDictionary().size() - 1);
}

// Reading reports a bad position by returning false, while writing throws. Both leave the caller's
// index as it was. The end of the buffer plus one is the nearest bad position above, and INT_MAX
// would overflow if a size were added to it.
TEST(ZuDBPacketTest, PositionsOutsideTheBuffer) {
  const Bytes packet = Pack(ZuDB("a", 1));
  for (int index : {-1, INT_MIN, static_cast<int>(packet.size()) + 1, INT_MAX}) {
    SCOPED_TRACE(index);
    ZuDB db;
    int at = index;
    EXPECT_FALSE(db.DeSerialize(packet, at));
    EXPECT_EQ(at, index);
    Bytes out(packet.size());
    at = index;
    EXPECT_THROW(db.Serialize(out, 1, at), ZuBufferError);
    EXPECT_EQ(at, index);
  }
}

// Tries every size below the one needed, so running out of room is tested inside each field. The
// index must still be 0 after the throw, which lets a caller retry with a larger buffer from the
// same place.
TEST(ZuDBPacketTest, SerializeIntoTooSmallABufferRaisesAndKeepsIndex) {
  const Bytes packet = Pack(AllKinds());
  for (size_t size = 0; size < packet.size(); ++size) {
    Bytes buffer(size);
    int index = 0;
    ASSERT_THROW(AllKinds().Serialize(buffer, 1, index), ZuBufferError) << size;
    ASSERT_EQ(index, 0);
  }
}

TEST(ZuDBPacketTest, ValuesWithoutABinaryFormAreLeftOut) {
  LogCapture log;
  ZuDB db("a", 1, "ratio", 2.0, "nothing", nullptr, "b", true);
  const Bytes packet = Pack(db);
  // The count is 2 and the length 13 is 19: 2 for the count, 10 for a and 7 for b. Pairs that are
  // left out count in neither, otherwise a reader would look for pairs that are not there.
  EXPECT_EQ(Hex(packet), "13 00 00 00 01 00 02 00 01 00 00 00 61 09 01 00 00 00 01 00 00 00 62 0C 01");
  EXPECT_EQ(log.Texts(LogLevel::Warning),
            (std::vector<std::string>{"ratio can't be serialized, we don't know how to have a double",
                                      "nothing can't be serialized, we don't know how to have a none"}));
  ZuDB back;
  int index = 0;
  EXPECT_TRUE(back.DeSerialize(packet, index));
  EXPECT_EQ(Keys(back), (std::vector<std::string>{"a", "b"}));
}

TEST(ZuDBPacketTest, PairCountLimit) {
  ZuDB db;
  // The keys run from "0" to "32766", which makes 32,767 pairs. That is the largest signed 16-bit
  // number; one more would read back as a negative count and so as no pairs.
  for (int i = 0; i < ZuDB::kMaxPacketPairs; ++i) db.Set(std::to_string(i), true);
  const Bytes packet = Pack(db);
  ZuDB back;
  int index = 0;
  ASSERT_TRUE(back.DeSerialize(packet, index));
  EXPECT_EQ(back.GetDictionary().size(), static_cast<size_t>(ZuDB::kMaxPacketPairs));
  EXPECT_TRUE(back.GetBool("32766"));

  db.Set("one more", false);
  // The extra pair needs 4 + 8 + 1 + 1 = 14 bytes. With 64 to spare, the throw can only come from
  // the number of pairs.
  Bytes buffer(packet.size() + 64);
  index = 0;
  EXPECT_THROW(db.Serialize(buffer, 1, index), ZuDBPacketError);
  EXPECT_EQ(index, 0);
  db.Set("one more", 2.0);  // not written, so not counted
  EXPECT_NO_THROW(db.Serialize(buffer, 1, index));
}

// Runs each conversion at the first and last positions where it fits, then at positions where it
// does not. A refused conversion must throw, leave the index alone and write nothing.
TEST(ZuBinaryTest, ConversionsStopAtTheEndOfTheBuffer) {
  struct Case {
    const char* name;
    size_t size;
    std::function<void(std::span<std::uint8_t>, int&)> write;
    std::function<void(std::span<const std::uint8_t>, int&)> read;
  };
  // The size column is what each conversion moves the index by; for the string it is 4 for the
  // count and 3 for "abc". The string has no reader here because its reader returns false instead
  // of throwing, which StringReaderReportsFailure covers.
  const Case cases[] = {
      {"UInt8", 1, [](auto b, int& i) { ZuBinary::SerializeUInt8(0xAB, b, i); },
       [](auto b, int& i) { std::uint8_t v; ZuBinary::SerializeUInt8(&v, b, i); }},
      {"Bool", 1, [](auto b, int& i) { ZuBinary::SerializeBool(true, b, i); },
       [](auto b, int& i) { bool v; ZuBinary::SerializeBool(&v, b, i); }},
      {"Int16", 2, [](auto b, int& i) { ZuBinary::SerializeInt16(-1, b, i); },
       [](auto b, int& i) { std::int16_t v; ZuBinary::SerializeInt16(&v, b, i); }},
      {"UInt16", 2, [](auto b, int& i) { ZuBinary::SerializeUInt16(0xFFFF, b, i); },
       [](auto b, int& i) { std::uint16_t v; ZuBinary::SerializeUInt16(&v, b, i); }},
      {"Int32", 4, [](auto b, int& i) { ZuBinary::SerializeInt32(-1, b, i); },
       [](auto b, int& i) { std::int32_t v; ZuBinary::SerializeInt32(&v, b, i); }},
      {"UInt32", 4, [](auto b, int& i) { ZuBinary::SerializeUInt32(1, b, i); },
       [](auto b, int& i) { std::uint32_t v; ZuBinary::SerializeUInt32(&v, b, i); }},
      {"Float", 4, [](auto b, int& i) { ZuBinary::SerializeFloat(1, b, i); },
       [](auto b, int& i) { float v; ZuBinary::SerializeFloat(&v, b, i); }},
      {"Vector2", 8, [](auto b, int& i) { ZuBinary::SerializeVector2(glm::vec2(1), b, i); },
       [](auto b, int& i) { glm::vec2 v; ZuBinary::SerializeVector2(&v, b, i); }},
      {"Vector3", 12, [](auto b, int& i) { ZuBinary::SerializeVector3(glm::vec3(1), b, i); },
       [](auto b, int& i) { glm::vec3 v; ZuBinary::SerializeVector3(&v, b, i); }},
      {"Quaternion", 16, [](auto b, int& i) { ZuBinary::SerializeQuaternion(Quat(1, 2, 3, 4), b, i); },
       [](auto b, int& i) { glm::quat v; ZuBinary::SerializeQuaternion(&v, b, i); }},
      {"Vector2Int", 8, [](auto b, int& i) { ZuBinary::SerializeVector2Int(glm::ivec2(1), b, i); },
       [](auto b, int& i) { glm::ivec2 v; ZuBinary::SerializeVector2Int(&v, b, i); }},
      {"String", 7, [](auto b, int& i) { ZuBinary::SerializeString("abc", b, i); }, nullptr},
  };
  constexpr int kBuffer = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last position with enough room: for the 16-byte quaternion in 20 bytes it is 4.
    const int fits = kBuffer - static_cast<int>(c.size);
    for (int start : {0, fits}) {
      Bytes buffer(kBuffer, 0xEE);
      int index = start;
      c.write(buffer, index);
      EXPECT_EQ(index, start + static_cast<int>(c.size));
      if (c.read) {
        index = start;
        c.read(buffer, index);
        EXPECT_EQ(index, start + static_cast<int>(c.size));
      }
    }
    // From one byte too late to far outside the buffer. With INT_MAX, adding the size to the
    // position would overflow an int.
    for (int start : {fits + 1, kBuffer, kBuffer + 1, -1, INT_MAX, INT_MIN}) {
      SCOPED_TRACE(start);
      Bytes buffer(kBuffer, 0xEE);
      int index = start;
      EXPECT_THROW(c.write(buffer, index), ZuBufferError);
      EXPECT_EQ(index, start);
      // Room for the whole value must be checked before its first part is written. A Vector3 at
      // position 9 has 11 bytes left, enough for two of its floats, yet none may be stored.
      EXPECT_EQ(Hex(buffer), Hex(Bytes(kBuffer, 0xEE))) << "nothing written";
      if (c.read) {
        EXPECT_THROW(c.read(buffer, index), ZuBufferError);
        EXPECT_EQ(index, start);
      }
    }
  }
}

TEST(ZuBinaryTest, ConversionsAreLittleEndianAndRoundTrip) {
  Bytes buffer(64);
  int index = 0;
  ZuBinary::SerializeUInt16(0xBEEF, buffer, index);
  ZuBinary::SerializeUInt32(0xDEADBEEF, buffer, index);
  ZuBinary::SerializeBool(false, buffer, index);
  ZuBinary::SerializeUInt8(0x7F, buffer, index);
  ZuBinary::SerializeVector2Int(glm::ivec2(-2, 3), buffer, index);
  // The lowest byte comes first: BEEF is stored as EF BE, and -2 as FE FF FF FF. The values follow
  // each other without padding, 16 bytes in all.
  EXPECT_EQ(Hex(Bytes(buffer.begin(), buffer.begin() + index)), "EF BE EF BE AD DE 00 7F FE FF FF FF 03 00 00 00");

  const std::span<const std::uint8_t> in(buffer);
  // The starting values differ from the ones expected, so a read that stores nothing is noticed.
  std::uint16_t u16 = 0;
  std::uint32_t u32 = 0;
  bool flag = true;
  std::uint8_t u8 = 0;
  glm::ivec2 cell(0);
  int at = 0;
  // Passing a pointer first selects the reading overload; the writing one takes the value itself.
  // Reads must follow the order of the writes, because the bytes carry no tags at this level.
  ZuBinary::SerializeUInt16(&u16, in, at);
  ZuBinary::SerializeUInt32(&u32, in, at);
  ZuBinary::SerializeBool(&flag, in, at);
  ZuBinary::SerializeUInt8(&u8, in, at);
  ZuBinary::SerializeVector2Int(&cell, in, at);
  EXPECT_EQ(at, index);
  EXPECT_EQ(u16, 0xBEEF);
  EXPECT_EQ(u32, 0xDEADBEEFu);
  EXPECT_FALSE(flag);
  EXPECT_EQ(u8, 0x7F);
  EXPECT_EQ(cell, glm::ivec2(-2, 3));

  const Bytes two = {0x02};
  at = 0;
  ZuBinary::SerializeBool(&flag, two, at);
  EXPECT_TRUE(flag) << "any byte other than 0 reads as true";
}

// On failure the string reader returns false, logs one warning and leaves the text alone. Unlike
// the fixed-width conversions it may still move the index: it stays at 0 when the count itself
// does not fit, but is 4 once the count has been read.
TEST(ZuBinaryTest, StringReaderReportsFailure) {
  struct Case {
    const char* name;
    const char* bytes;
    int indexAfter;
  } cases[] = {
      {"no room for the count", "01 00 00", 0},
      {"negative count", "FF FF FF FF 41", 4},
      {"count past the end", "05 00 00 00 41 42", 4},
      {"largest count", "FF FF FF 7F", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    std::string text = "unchanged";
    int index = 0;
    // In the third row the count asks for 5 bytes and only 2 follow.
    EXPECT_FALSE(ZuBinary::SerializeString(&text, FromHex(c.bytes), index));
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(index, c.indexAfter);
    const auto warnings = log.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("Config: ", 0), 0u) << warnings[0];
  }
}

// ---- Reflection bridge ----

namespace {

// Its fields are registered apart from those of the derived probe, so the tests can show that the
// bridge covers inherited fields too.
class RecordBridgeBase : public Behaviour {
 public:
  int m_level = 1;
  float speed = 2;
};

// Has a field for each of the ten kinds a packet can carry, and also a double and an object
// reference. The names differ in their prefix so that filtering can be tested.
class RecordBridgeProbe : public RecordBridgeBase {
 public:
  float m_speed = 0.5f;
  std::string m_name = "probe";
  glm::vec3 m_pos{1, 2, 3};
  bool m_flag = false;
  std::int16_t m_small = -3;
  std::uint32_t m_id = 7;
  // 1,073,741,825 has no exact float form; the nearest float is 1,073,741,824. A detour through
  // floats would therefore change it.
  glm::ivec2 m_cell{(1 << 30) + 1, -5};
  glm::quat m_rot = Quat(0, 0, 0, 1);
  glm::vec2 m_size{1, 1};
  int other = 9;
  double m_weight = 1.25;
  Ref<SceneObject> m_target;
};

}  // namespace

VELORIA_REGISTER(RecordBridgeBase, Behaviour) {
  type.Field("m_level", &RecordBridgeBase::m_level);
  type.Field("speed", &RecordBridgeBase::speed);
}

// The names given here are the keys that appear in a record, and their order, after those of the
// base class, is the order the tests expect. Moving a line changes the expected lists below.
VELORIA_REGISTER(RecordBridgeProbe, RecordBridgeBase) {
  type.Field("m_speed", &RecordBridgeProbe::m_speed);
  type.Field("m_name", &RecordBridgeProbe::m_name);
  type.Field("m_pos", &RecordBridgeProbe::m_pos);
  type.Field("m_flag", &RecordBridgeProbe::m_flag);
  type.Field("m_small", &RecordBridgeProbe::m_small);
  type.Field("m_id", &RecordBridgeProbe::m_id);
  type.Field("m_cell", &RecordBridgeProbe::m_cell);
  type.Field("m_rot", &RecordBridgeProbe::m_rot);
  type.Field("m_size", &RecordBridgeProbe::m_size);
  type.Field("other", &RecordBridgeProbe::other);
  type.Field("m_weight", &RecordBridgeProbe::m_weight);
  type.Field("m_target", &RecordBridgeProbe::m_target);
}

TEST(ZuDBReflectionTest, FieldsToRecordByPrefix) {
  Log::SetEchoToStderr(false);
  World world;
  SceneObject& object = world.CreateObject("probe");
  RecordBridgeProbe& probe = object.AddComponent<RecordBridgeProbe>();
  probe.m_target = Ref<SceneObject>(object);

  struct Case {
    const char* prefix;
    std::vector<std::string> keys;
  } cases[] = {
      {"m_",
       {"m_level", "m_speed", "m_name", "m_pos", "m_flag", "m_small", "m_id", "m_cell", "m_rot", "m_size", "m_weight",
        "m_target"}},
      {"",
       {"m_level", "speed", "m_speed", "m_name", "m_pos", "m_flag", "m_small", "m_id", "m_cell", "m_rot", "m_size",
        "other", "m_weight", "m_target"}},
      {"m_s", {"m_speed", "m_small", "m_size"}},
      {"M_", {}},
  };
  // The prefix is compared with the start of the name and case matters: "m_s" picks m_speed,
  // m_small and m_size, while "M_" picks nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    ZuDB db;
    db.PopulateDBFromClassVarsViaReflection(probe, c.prefix);
    EXPECT_EQ(Keys(db), c.keys);
  }

  ZuDB db;
  db.PopulateDBFromClassVarsViaReflection(probe, "m_");
  EXPECT_EQ(db.GetInt32("m_level"), 1);
  EXPECT_EQ(db.GetFloat("m_speed"), 0.5f);
  EXPECT_EQ(db.GetString("m_name"), "probe");
  EXPECT_EQ(db.GetVector3("m_pos"), glm::vec3(1, 2, 3));
  EXPECT_FALSE(db.GetBool("m_flag"));
  EXPECT_EQ(db.GetInt16("m_small"), -3);
  EXPECT_EQ(db.GetUInt32("m_id"), 7u);
  EXPECT_EQ(db.GetVector2Int("m_cell"), glm::ivec2((1 << 30) + 1, -5)) << "exact, not through floats";
  EXPECT_EQ(db.GetQuaternion("m_rot"), Quat(0, 0, 0, 1));
  EXPECT_EQ(db.GetVector2("m_size"), glm::vec2(1, 1));
  // As() gives a null pointer when the stored type differs, so both results are asserted before
  // the reference is used. A double can be held in a record even though a packet leaves it out.
  ASSERT_NE(db.Get("m_weight").As<double>(), nullptr);
  ASSERT_NE(db.Get("m_target").As<Ref<SceneObject>>(), nullptr);
  EXPECT_EQ(db.Get("m_target").As<Ref<SceneObject>>()->Get(), &object) << "objects are shared";

  probe.m_speed = 9;
  EXPECT_EQ(db.GetFloat("m_speed"), 0.5f) << "values are copied";
}

// A value is stored only if its type is exactly that of the field; nothing is converted, not even
// an int to a float or a float to a double. A refused or unknown key is logged and skipped, and
// the keys after it are still applied.
TEST(ZuDBReflectionTest, RecordToFieldsOfExactlyTheValuesType) {
  World world;
  SceneObject& object = world.CreateObject("probe");
  RecordBridgeProbe& probe = object.AddComponent<RecordBridgeProbe>();
  ZuDB db;
  db.Set("m_speed", 3);  // a 32-bit integer for a float field
  db.Set("m_name", "renamed");
  db.Set("nope", 1);
  // The cast matters: a plain 12 would be stored as a 32-bit integer and refused by the 16-bit
  // field.
  db.Set("m_small", std::int16_t(12));
  db.Set("m_level", nullptr);
  db.Set("m_cell", glm::ivec2((1 << 30) + 3, 8));
  db.Set("m_weight", 2.5f);  // a float for a double field
  db.Set("m_target", Ref<SceneObject>(object));
  db.Set("speed", 4.0f);  // a base class field

  // Created after the record has been filled, so that only the messages of the call below are
  // compared.
  LogCapture log;
  db.SetClassVarsFromDBViaReflection(probe);
  // One message for each key, in the order the keys were set above, compared to the letter.
  EXPECT_EQ(log.Texts(LogLevel::Message), (std::vector<std::string>{
                                              "SetClassVarsFromDBViaReflection ignoring m_speed, wrong field type",
                                              "SetClassVarsFromDBViaReflection setm_name value",
                                              "SetClassVarsFromDBViaReflection unable to find class var named nope, ignoring",
                                              "SetClassVarsFromDBViaReflection setm_small value",
                                              "SetClassVarsFromDBViaReflection ignoring m_level, wrong field type",
                                              "SetClassVarsFromDBViaReflection setm_cell value",
                                              "SetClassVarsFromDBViaReflection ignoring m_weight, wrong field type",
                                              "SetClassVarsFromDBViaReflection setm_target value",
                                              "SetClassVarsFromDBViaReflection setspeed value",
                                          }));
  EXPECT_EQ(probe.m_speed, 0.5f) << "the wrong type leaves the field unchanged";
  EXPECT_EQ(probe.m_name, "renamed");
  EXPECT_EQ(probe.m_small, 12);
  EXPECT_EQ(probe.m_level, 1);
  EXPECT_EQ(probe.m_cell, glm::ivec2((1 << 30) + 3, 8));
  EXPECT_EQ(probe.m_weight, 1.25);
  EXPECT_EQ(probe.m_target.Get(), &object);
  EXPECT_EQ(probe.speed, 4.0f);

  // A whole object copied across through a record.
  RecordBridgeProbe& copy = world.CreateObject("copy").AddComponent<RecordBridgeProbe>();
  probe.m_pos = glm::vec3(-1);
  probe.other = 77;
  ZuDB all;
  // The record stays in memory and is never packed, so the double and the object reference are
  // carried across as well.
  all.PopulateDBFromClassVarsViaReflection(probe, "");
  all.SetClassVarsFromDBViaReflection(copy);
  EXPECT_EQ(copy.m_pos, glm::vec3(-1));
  EXPECT_EQ(copy.other, 77);
  // The copy points to the same object as the original; the reference is copied, not the object
  // behind it.
  EXPECT_EQ(copy.m_target.Get(), &object);
  EXPECT_EQ(copy.m_name, "renamed");
}
