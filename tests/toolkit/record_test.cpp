// The keyed record: construction, enumeration order, typed getters against every stored kind, the four error
// types, default getters, the text form and the live map.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/log.h"
#include "toolkit/record.h"

using namespace veloria;

namespace {

// Collects the engine log's entries while alive.
class LogCapture {
 public:
  LogCapture() {
    Log::SetEchoToStderr(false);
    m_id = Log::Subscribe([this](const LogEntry& e) { entries.push_back(e); });
  }
  ~LogCapture() { Log::Unsubscribe(m_id); }
  // Filters by level, so entries of other levels do not disturb the exact comparisons. Texts come
  // back in the order they were logged, which the multi-warning test relies on.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    for (const LogEntry& e : entries)
      if (e.level == LogLevel::Warning) out.push_back(e.text);
    return out;
  }
  std::vector<LogEntry> entries;

 private:
  LogSubscription m_id;
};

// Copies the key names in the order the record's map enumerates them, so a single vector
// comparison checks both membership and order.
std::vector<std::string> Keys(const ZuDB& db) {
  std::vector<std::string> keys;
  for (const auto& pair : db.GetDictionary()) keys.push_back(pair.first);
  return keys;
}

// Used as a value whose type has no typed getter, to show that an enum is not read as an integer.
enum class Color { Red, Green };

}  // namespace

// Each row builds a record from alternating keys and values and states the expected key order and
// text. A repeated key keeps its first position but takes the last value: `x=1, y=2, z=3, x=4`
// gives three pairs, with `x=4` still in front.
TEST(ZuDBTest, ConstructorsSetPairsInArgumentOrder) {
  struct Case {
    const char* name;
    ZuDB db;
    std::vector<std::string> keys;
    std::string text;
  };
  Case cases[] = {
      {"none", ZuDB(), {}, "ZuDB contains 0 pairs: "},
      {"one", ZuDB("a", 1), {"a"}, "ZuDB contains 1 pairs: a=1 (std::int32_t), "},
      {"same key twice", ZuDB("k", 1, "k", "second"), {"k"}, "ZuDB contains 1 pairs: k=second (std::string), "},
      {"three", ZuDB("c", true, "a", 2.5f, "b", 7u), {"c", "a", "b"},
       "ZuDB contains 3 pairs: c=true (bool), a=2.5 (float), b=7 (std::uint32_t), "},
      {"four, first key again last", ZuDB("x", 1, "y", 2, "z", 3, "x", 4), {"x", "y", "z"},
       "ZuDB contains 3 pairs: x=4 (std::int32_t), y=2 (std::int32_t), z=3 (std::int32_t), "},
      {"five", ZuDB("a", 1, "b", 2, "c", 3, "d", 4, "e", 5), {"a", "b", "c", "d", "e"}, ""},
  };
  for (Case& c : cases) {
    EXPECT_EQ(Keys(c.db), c.keys) << c.name;
    // An empty expected text means the row checks only the keys, as the five-pair row does.
    if (!c.text.empty()) {
      EXPECT_EQ(c.db.ToString(), c.text) << c.name;
    }
  }
  EXPECT_EQ(cases[2].db.GetString("k"), "second");
}

TEST(ZuDBTest, EnumerationKeepsFirstInsertionOrder) {
  ZuDB db("first", 1, "second", 2, "third", 3);
  // The replacement also changes the stored type from integer to string, so position must depend
  // on the key alone.
  db.Set("second", "replaced");
  EXPECT_EQ(Keys(db), (std::vector<std::string>{"first", "second", "third"})) << "replacing keeps the key's place";
  EXPECT_TRUE(db.RemoveKey("first"));
  db.Set("fourth", 4);
  // A removed key that is set again counts as new. After `first` is removed and `fourth` added, it
  // goes to the end instead of back to the front.
  db.Set("first", 5);
  EXPECT_EQ(Keys(db), (std::vector<std::string>{"second", "third", "fourth", "first"}));
  EXPECT_EQ(db.GetString("second"), "replaced");
  EXPECT_EQ(db.GetInt32("first"), 5);

  // Many keys, removals in the middle: lookups and order stay consistent.
  ZuDB big;
  for (int i = 0; i < 200; ++i) big.Set(std::to_string(i), i);
  // Removes 0, 3, 6 up to 198, which is 67 keys, and leaves 133. The gaps fall at the start and
  // throughout the middle, so a lookup that still used old positions would show up in the checks
  // below.
  for (int i = 0; i < 200; i += 3) ASSERT_TRUE(big.RemoveKey(std::to_string(i)));
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i)
    if (i % 3) expected.push_back(std::to_string(i));
  EXPECT_EQ(Keys(big), expected);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(big.ContainsKey(std::to_string(i)), i % 3 != 0) << i;
  // 199 leaves remainder 1 when divided by 3, so the last key survives, and it must still give its
  // own value after 67 removals before it.
  EXPECT_EQ(big.GetInt32("199"), 199);
}

// Crosses 14 stored values with ten getters. A getter succeeds only on a value with its own tag,
// with no conversion between numeric kinds, and the four opaque values match no getter at all.
TEST(ZuDBTest, TypedGettersReadOnlyTheirOwnKind) {
  struct Stored {
    const char* key;
    ZuValue value;
  };
  const Stored stored[] = {
      {"float", 1.5f},
      {"string", "txt"},
      {"vector2", glm::vec2(1, 2)},
      {"vector3", glm::vec3(1, 2, 3)},
      {"uint32", 7u},
      {"int32", 1},
      {"int16", std::int16_t(3)},
      {"vector2int", glm::ivec2(4, -5)},
      {"bool", true},
      {"quaternion", glm::quat(4, 1, 2, 3)},
      {"double (opaque)", 1.0},
      {"long (opaque)", 5L},
      {"char (opaque)", 'c'},
      {"enum (opaque)", Color::Green},
  };
  // The three ways a getter can answer a value of another kind: throw silently, log a warning and
  // then throw, or log a warning and return an absent result.
  enum class OnMismatch { Raise, WarnAndRaise, WarnAndAbsent };
  struct Getter {
    const char* name;
    std::int32_t tag;
    OnMismatch onMismatch;
    // The type name this getter puts in its warning. It is null for the getters that throw without
    // logging. The spelling belongs to each getter, so `Quaternion` and `Vector2Int` are
    // capitalised while `vector2` is not.
    const char* word;
    // Wraps each result in a ZuValue so that getters with different return types fit one table. An
    // absent string becomes an empty value, which the absent case below tests for.
    std::function<ZuValue(const ZuDB&, const char*)> call;
  };
  const Getter getters[] = {
      {"GetInt32", ZuDB::TYPE_INT32, OnMismatch::Raise, nullptr, [](auto& db, auto k) { return db.GetInt32(k); }},
      {"GetBool", ZuDB::TYPE_BOOL, OnMismatch::Raise, nullptr, [](auto& db, auto k) { return db.GetBool(k); }},
      {"GetInt16", ZuDB::TYPE_INT16, OnMismatch::Raise, nullptr, [](auto& db, auto k) { return db.GetInt16(k); }},
      {"GetFloat", ZuDB::TYPE_FLOAT, OnMismatch::Raise, nullptr, [](auto& db, auto k) { return db.GetFloat(k); }},
      {"GetUInt32", ZuDB::TYPE_UINT32, OnMismatch::Raise, nullptr, [](auto& db, auto k) { return db.GetUInt32(k); }},
      {"GetString", ZuDB::TYPE_STRING, OnMismatch::WarnAndAbsent, "string",
       [](auto& db, auto k) { return ZuValue(db.GetString(k)); }},
      {"GetVector3", ZuDB::TYPE_VECTOR3, OnMismatch::WarnAndRaise, "vector3",
       [](auto& db, auto k) { return db.GetVector3(k); }},
      {"GetQuaternion", ZuDB::TYPE_QUATERNION, OnMismatch::WarnAndRaise, "Quaternion",
       [](auto& db, auto k) { return db.GetQuaternion(k); }},
      {"GetVector2", ZuDB::TYPE_VECTOR2, OnMismatch::WarnAndRaise, "vector2",
       [](auto& db, auto k) { return db.GetVector2(k); }},
      {"GetVector2Int", ZuDB::TYPE_VECTOR2INT, OnMismatch::WarnAndRaise, "Vector2Int",
       [](auto& db, auto k) { return db.GetVector2Int(k); }},
  };

  ZuDB db;
  for (const Stored& s : stored) db.Set(s.key, s.value);
  // Snapshot of the text form, compared after all the calls to show that failed reads leave keys,
  // values and order alone.
  const std::string before = db.ToString();
  for (const Stored& s : stored) {
    for (const Getter& g : getters) {
      SCOPED_TRACE(std::string(g.name) + " on " + s.key);
      // A fresh capture for each pair keeps warnings from earlier calls out of the comparison.
      LogCapture log;
      if (s.value.Tag() == g.tag) {
        EXPECT_EQ(g.call(db, s.key), s.value);
        EXPECT_TRUE(log.Warnings().empty());
        continue;
      }
      // The expected message is key, wanted type, stored type: GetVector2 on the `vector3` entry
      // gives `vector3 should be vector2 but is glm::vec3`. The null check is needed because
      // adding a null char pointer to a std::string is undefined, and this line also runs for
      // getters without a word.
      const std::string warning = std::string(s.key) + " should be " + (g.word ? g.word : "") + " but is " +
                                  s.value.TypeName();
      switch (g.onMismatch) {
        case OnMismatch::Raise:
          EXPECT_THROW(g.call(db, s.key), ZuDBTypeMismatchError);
          EXPECT_TRUE(log.Warnings().empty());
          break;
        case OnMismatch::WarnAndRaise:
          EXPECT_THROW(g.call(db, s.key), ZuDBTypeMismatchError);
          EXPECT_EQ(log.Warnings(), std::vector<std::string>{warning});
          break;
        case OnMismatch::WarnAndAbsent:
          EXPECT_TRUE(g.call(db, s.key).IsEmpty()) << "absent result";
          EXPECT_EQ(log.Warnings(), std::vector<std::string>{warning});
          break;
      }
    }
  }
  EXPECT_EQ(db.ToString(), before) << "no getter changes the record";
}

TEST(ZuDBTest, MismatchWarningNamesTheStoredType) {
  LogCapture log;
  ZuDB db("msg", 5, "v", glm::vec3(1, 2, 3), "flag", true);
  EXPECT_EQ(db.GetString("msg"), std::nullopt);
  EXPECT_THROW(db.GetVector2("v"), ZuDBTypeMismatchError);
  EXPECT_EQ(db.GetString("flag"), std::nullopt) << "a bool read as text is absent, not an error";
  // One exact comparison covers the number of warnings, their wording and their order across the
  // three failed reads above.
  EXPECT_EQ(log.Warnings(), (std::vector<std::string>{"msg should be string but is std::int32_t",
                                                      "v should be vector2 but is glm::vec3",
                                                      "flag should be string but is bool"}));
  // GetFloat throws without logging, unlike the vector getters. The integer read after it shows
  // that the value is still usable after both failed reads.
  EXPECT_THROW(db.GetFloat("msg"), ZuDBTypeMismatchError);
  EXPECT_EQ(db.GetInt32("msg"), 5);
}

TEST(ZuDBTest, ErrorTypes) {
  // A null char pointer, a literal nullptr and an empty optional are three different ways to pass
  // an absent key. Each converts to ZuDB::Key by its own route, and all must end in the same
  // error.
  const char* nullKey = nullptr;
  const std::optional<std::string_view> noKey;
  // A nullptr given as a value stores an empty value under a present key, which is what separates
  // the empty-value error from the missing-key error.
  ZuDB db("empty", nullptr, "n", 1);
  const std::string before = db.ToString();

  using Op = std::function<void(ZuDB&, ZuDB::Key)>;
  // Operations that need an existing key. The lambdas drop the results so that one signature
  // serves every getter.
  const std::pair<const char*, Op> keyed[] = {
      {"Get", [](ZuDB& d, ZuDB::Key k) { d.Get(k); }},
      {"GetInt32", [](ZuDB& d, ZuDB::Key k) { d.GetInt32(k); }},
      {"GetBool", [](ZuDB& d, ZuDB::Key k) { d.GetBool(k); }},
      {"GetInt16", [](ZuDB& d, ZuDB::Key k) { d.GetInt16(k); }},
      {"GetFloat", [](ZuDB& d, ZuDB::Key k) { d.GetFloat(k); }},
      {"GetUInt32", [](ZuDB& d, ZuDB::Key k) { d.GetUInt32(k); }},
      {"GetString", [](ZuDB& d, ZuDB::Key k) { d.GetString(k); }},
      {"GetVector3", [](ZuDB& d, ZuDB::Key k) { d.GetVector3(k); }},
      {"GetQuaternion", [](ZuDB& d, ZuDB::Key k) { d.GetQuaternion(k); }},
      {"GetVector2", [](ZuDB& d, ZuDB::Key k) { d.GetVector2(k); }},
      {"GetVector2Int", [](ZuDB& d, ZuDB::Key k) { d.GetVector2Int(k); }},
  };
  for (const auto& [name, op] : keyed) {
    SCOPED_TRACE(name);
    EXPECT_THROW(op(db, "missing"), ZuDBMissingKeyError);
    EXPECT_THROW(op(db, nullptr), ZuDBAbsentKeyError);
    EXPECT_THROW(op(db, nullKey), ZuDBAbsentKeyError);
    EXPECT_THROW(op(db, noKey), ZuDBAbsentKeyError);
    // Get is left out because it returns an empty value instead of throwing. Wrapping the name in
    // a string_view compares the characters, not the pointers.
    if (std::string_view(name) != "Get") {
      EXPECT_THROW(op(db, "empty"), ZuDBEmptyValueError);
    }
  }
  EXPECT_TRUE(db.Get("empty").IsEmpty()) << "Get hands back an empty value as it is";

  // These operations accept a key that is not in the record, so only the absent key is an error
  // for them. The last one ignores the record passed in and builds its own, with the absent key in
  // the second pair.
  const std::pair<const char*, Op> others[] = {
      {"ContainsKey", [](ZuDB& d, ZuDB::Key k) { d.ContainsKey(k); }},
      {"Set", [](ZuDB& d, ZuDB::Key k) { d.Set(k, 1); }},
      {"RemoveKey", [](ZuDB& d, ZuDB::Key k) { d.RemoveKey(k); }},
      {"GetFloatWithDefault", [](ZuDB& d, ZuDB::Key k) { d.GetFloatWithDefault(k, 1); }},
      {"GetBoolWithDefault", [](ZuDB& d, ZuDB::Key k) { d.GetBoolWithDefault(k, true); }},
      {"GetStringWithDefault", [](ZuDB& d, ZuDB::Key k) { d.GetStringWithDefault(k, "x"); }},
      {"constructor", [](ZuDB&, ZuDB::Key k) { ZuDB made("a", 1, k, 2); }},
  };
  for (const auto& [name, op] : others) {
    SCOPED_TRACE(name);
    EXPECT_THROW(op(db, nullptr), ZuDBAbsentKeyError);
    EXPECT_THROW(op(db, noKey), ZuDBAbsentKeyError);
  }
  // Set and the default getters can write, so this also shows that the key is rejected before
  // anything is stored.
  EXPECT_EQ(db.ToString(), before) << "a failed operation changes nothing";

  // All four are record errors, told apart by type.
  EXPECT_THROW(db.Get("missing"), ZuDBError);
  EXPECT_THROW(db.GetInt32("empty"), ZuDBError);
}

// An empty string is a real key, unlike an absent one, and a key holding an empty value still
// counts as present.
TEST(ZuDBTest, EmptyKeyAndEmptyValueArePairsLikeAnyOther) {
  ZuDB db;
  db.Set("", "blank key");
  db.Set("nothing", ZuValue());
  EXPECT_TRUE(db.ContainsKey(""));
  EXPECT_TRUE(db.ContainsKey("nothing")) << "a key with an empty value is present";
  EXPECT_EQ(db.GetString(""), "blank key");
  // The blank key prints nothing before its equals sign, and the empty value prints as `none` with
  // the type name `none`.
  EXPECT_EQ(db.ToString(), "ZuDB contains 2 pairs: =blank key (std::string), nothing=none (none), ");
  EXPECT_FALSE(db.RemoveKey("absent"));
  EXPECT_EQ(db.GetDictionary().size(), 2u) << "removing a missing key changes nothing";
  EXPECT_FALSE(db.ContainsKey("Nothing")) << "keys are case-sensitive";
}

TEST(ZuDBTest, DefaultGetters) {
  ZuDB db;
  // The integer 1 is stored as a float, as the type check below confirms. Had it been stored as an
  // integer, the next GetFloatWithDefault on this key would be a type mismatch.
  EXPECT_EQ(db.GetFloatWithDefault("volume", 1), 1.0f);
  ASSERT_TRUE(db.ContainsKey("volume"));
  EXPECT_TRUE(db.Get("volume").Is<float>());
  EXPECT_EQ(db.GetFloatWithDefault("volume", 0.25f), 1.0f) << "the first default was stored";

  EXPECT_TRUE(db.GetBoolWithDefault("loop", true));
  EXPECT_TRUE(db.GetBoolWithDefault("loop", false));
  // A default stands in only for a missing key. A present value of another kind still raises, and
  // the stored float stays as it was.
  EXPECT_THROW(db.GetBoolWithDefault("volume", true), ZuDBTypeMismatchError) << "the default is not used";
  EXPECT_THROW(db.GetFloatWithDefault("loop", 2), ZuDBTypeMismatchError);
  EXPECT_TRUE(db.Get("volume").Is<float>());

  EXPECT_EQ(db.GetStringWithDefault("name", "clip"), "clip");
  EXPECT_EQ(db.GetStringWithDefault("name", "other"), "clip");
  // The absent default is stored as a pair, so the key exists from here on and the later default
  // has no effect. The default getter returns absent for it, whereas plain GetString throws on an
  // empty value.
  EXPECT_EQ(db.GetStringWithDefault("none", std::nullopt), std::nullopt);
  EXPECT_TRUE(db.ContainsKey("none")) << "an absent default is stored too";
  EXPECT_EQ(db.GetStringWithDefault("none", "later"), std::nullopt) << "a second call returns the first default";
  {
    LogCapture log;
    // On a value of another kind this behaves as GetString does, with a warning and an absent
    // result, and the default `x` is neither returned nor stored.
    EXPECT_EQ(db.GetStringWithDefault("volume", "x"), std::nullopt);
    EXPECT_EQ(log.Warnings(), std::vector<std::string>{"volume should be string but is float"});
  }
  // Four keys in order of first use show that repeated and failed calls added no pairs.
  EXPECT_EQ(Keys(db), (std::vector<std::string>{"volume", "loop", "name", "none"}));
}

// Values outside the ten kinds are kept under their own C++ type and can be read back only as that
// type, so a double is not readable as a float.
TEST(ZuDBTest, ValuesKeepTheirExactCppType) {
  struct Probe {
    int id;
  };
  auto shared = std::make_shared<Probe>(Probe{42});
  ZuDB db("probe", shared, "ratio", 0.5, "count", std::size_t(3), "color", Color::Red, "text", std::string("t"));
  EXPECT_TRUE(db.Get("text").Is<std::string>());
  EXPECT_EQ(db.Get("ratio").TypeName(), "double");
  EXPECT_EQ(db.Get("ratio").ToString(), "0.5");
  EXPECT_EQ(db.Get("count").ToString(), "3");
  // Relies on std::size_t being a different type from std::uint32_t, as on 64-bit platforms.
  EXPECT_TRUE(db.Get("count").IsOpaque()) << "a size_t is none of the ten kinds";
  EXPECT_THROW(db.GetFloat("ratio"), ZuDBTypeMismatchError);
  EXPECT_THROW(db.GetInt32("color"), ZuDBTypeMismatchError);

  // As gives a pointer to the stored shared_ptr, so it must not be used after the Clear below.
  const auto* back = db.Get("probe").As<std::shared_ptr<Probe>>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->get(), shared.get()) << "objects are shared, not copied";
  // One reference is held here and one by the record. Clear has to release the record's, which
  // brings the count down to 1.
  EXPECT_EQ(shared.use_count(), 2);
  EXPECT_NE(db.Get("probe").TypeName().find("shared_ptr"), std::string::npos) << db.Get("probe").TypeName();
  db.Clear();
  EXPECT_EQ(shared.use_count(), 1);
}

TEST(ZuDBTest, TextForm) {
  EXPECT_EQ(ZuDB().ToString(), "ZuDB contains 0 pairs: ");
  glm::quat q;
  // Set member by member, so the expected text does not depend on the constructor's argument
  // order. The text lists x, y, z, w, giving `(0.5, -1, 0, 2)`.
  q.x = 0.5f, q.y = -1, q.z = 0, q.w = 2;
  ZuDB db("f", 0.1f, "s", "hi there", "v2", glm::vec2(1, 2.5f), "v3", glm::vec3(-1, 0, 3));
  // The largest 32-bit unsigned value, and below it the smallest 16-bit and largest 32-bit signed
  // ones, would print wrongly if they passed through a narrower type or one of other signedness.
  db.Set("u", 4294967295u);
  db.Set("i", -7);
  db.Set("h", std::int16_t(-32768));
  db.Set("vi", glm::ivec2(-1, 2147483647));
  db.Set("b", false);
  db.Set("q", q);
  EXPECT_EQ(db.ToString(),
            "ZuDB contains 10 pairs: f=0.1 (float), s=hi there (std::string), v2=(1, 2.5) (glm::vec2), "
            "v3=(-1, 0, 3) (glm::vec3), u=4294967295 (std::uint32_t), i=-7 (std::int32_t), h=-32768 (std::int16_t), "
            "vi=(-1, 2147483647) (glm::ivec2), b=false (bool), q=(0.5, -1, 0, 2) (glm::quat), ");
}

TEST(ZuDBTest, DictionaryIsTheLiveMap) {
  ZuDB db("a", 1, "b", 2);
  // Binding by reference matters: a copy would leave the record untouched by the edits below.
  // Pairs written directly to the map must be visible to the getters and follow the same ordering
  // rules as Set.
  ZuDictionary& map = db.GetDictionary();
  map["c"] = 3;
  map.insert_or_assign("a", "changed");
  EXPECT_EQ(db.GetInt32("c"), 3);
  EXPECT_EQ(db.GetString("a"), "changed");
  EXPECT_EQ(Keys(db), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(map.erase("b"), 1u);
  EXPECT_FALSE(db.ContainsKey("b"));
  map.clear();
  EXPECT_EQ(db.ToString(), "ZuDB contains 0 pairs: ") << "clearing the returned map empties the record";
}

TEST(ZuDBTest, CopiesAreIndependentAndIndexed) {
  // Held by a shared_ptr so that the original can be destroyed midway while the copy lives on.
  auto original = std::make_shared<ZuDB>("a", 1, "b", "two");
  ZuDB copy = *original;
  copy.Set("a", 10);
  copy.Set("c", 3);
  EXPECT_EQ(original->GetInt32("a"), 1);
  EXPECT_FALSE(original->ContainsKey("c"));
  original.reset();  // the copy's lookups must not lean on the original's keys
  EXPECT_EQ(copy.GetString("b"), "two");
  EXPECT_EQ(copy.GetInt32("a"), 10);
  // The chain of copy, move and assignment checks that lookups work in the record that ends up
  // with the pairs, not just that the pairs arrive.
  ZuDB moved = std::move(copy);
  EXPECT_EQ(moved.GetInt32("c"), 3);
  ZuDB assigned;
  assigned = moved;
  // Emptying the source after the assignment shows that the two records share no storage.
  moved.Clear();
  EXPECT_EQ(Keys(assigned), (std::vector<std::string>{"a", "b", "c"}));
  // Taking out the middle key must leave `c`, which comes after it, reachable by lookup in the
  // assigned record.
  EXPECT_TRUE(assigned.RemoveKey("b"));
  EXPECT_EQ(assigned.GetInt32("c"), 3);
}
