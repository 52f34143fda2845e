// ZuUtil's text operations: filters over every script, upper-casing, numbers at the end of keys, the one-line
// JSON reader, tag removal, lower-casing every script, parsing by type, the backtick colour codes and the ANSI colour escapes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "toolkit/util.h"
#include "toolkit/util_unicode.h"

using namespace veloria;

namespace {

// Captures what the toolkit writes to the console while it lives.
class ConsoleCapture {
 public:
  ConsoleCapture() {
    // The sink holds a pointer to this object, so it must be taken out before the object dies. The
    // text is copied into a string of its own, because a view does not keep its characters alive.
    ZuUtil::SetConsoleSink([this](std::string_view text) { lines.emplace_back(text); });
  }
  // This leaves no sink at all and does not bring back an earlier one, so two captures should not
  // overlap.
  ~ConsoleCapture() { ZuUtil::SetConsoleSink({}); }
  std::vector<std::string> lines;
};

struct TextCase {
  const char* input;
  const char* expected;
};

TEST(ZuUtilTextTest, NameFilterKeepsLettersAndDigitsOfEveryScript) {
  // A literal is split where a letter or digit after a hex escape could be read as part of it:
  // \xC3 followed directly by b would be taken as one longer escape.
  const TextCase cases[] = {
      {"a-b c1", "abc1"},
      {"", ""},
      {"Ünïcödé 123", "Ünïcödé123"},
      {"Привет, мир!", "Приветмир"},
      {"日本語のテキスト。", "日本語のテキスト"},
      {"رقم ٣٤", "رقم٣٤"},             // Arabic letters and Arabic-Indic digits
      {"e\u0301!", "e"},               // a combining mark is not a letter
      {"x\U00020000y", "x\U00020000y"},  // a letter beyond the basic plane
      {"a\xFF\xC3" "b", "ab"},         // malformed bytes are dropped, the rest survives
      {"²½Ⅻ", ""},                    // numbers that are not decimal digits
      {"ok 😀", "ok"},
  };
  // The filter decides by whole characters and not by bytes, so a letter of several bytes is kept
  // or dropped as one.
  for (const TextCase& c : cases) EXPECT_EQ(ZuUtil::NameFilter(c.input), c.expected) << c.input;
}

TEST(ZuUtilTextTest, ChatFilterKeepsPunctuationSpaceAndBacktick) {
  const TextCase cases[] = {
      {"`4hi!", "`4hi!"},
      {"¿Qué tal?\tbien\n", "¿Qué tal?\tbien\n"},
      {"a$b+c<d>=e^f|g~h", "abcdefgh"},   // symbols are not punctuation
      {"«guillemets» — «x»", "«guillemets» — «x»"},
      {"no\u00A0break", "no\u00A0break"},  // a no-break space is white space
      {"5€ 😀", "5 "},
      {"@#%&*", "@#%&*"},
      {"a\xFF" "b", "ab"},
  };
  // Compared with the name filter, this one also lets punctuation and white space through. Unicode
  // counts the backtick as a symbol, like $ and ^, which are dropped, so it has to be allowed
  // separately for colour codes to survive.
  for (const TextCase& c : cases) EXPECT_EQ(ZuUtil::ChatFilter(c.input), c.expected) << c.input;
}

TEST(ZuUtilTextTest, SetFirstCharacterToUpperCase) {
  const TextCase cases[] = {
      {"", ""},
      {"abc", "Abc"},
      {"aBC", "ABC"},
      {"éclair", "Éclair"},
      {"ǆemal", "Ǆemal"},    // simple mapping of a digraph
      {"ᾳ", "ᾼ"},            // simple mapping where the full mapping has two characters
      {"ßtraße", "ßtraße"},  // no single-character upper case
      {"1abc", "1abc"},
      {"\xFF" "abc", "\xFF" "abc"},
      {"ω", "Ω"},
  };
  // The rest of the text is left as it is: "aBC" becomes "ABC", not "Abc". A first character with
  // no upper case of its own, a digit or a malformed byte returns the text unchanged.
  for (const TextCase& c : cases) EXPECT_EQ(ZuUtil::SetFirstCharacterToUpperCase(c.input), c.expected) << c.input;
}

TEST(ZuUtilTextTest, GetNumberFromEndOfString) {
  const TextCase cases[] = {
      {"Item12", "12"}, {"12Item", ""}, {"", ""},          {"123", "123"},
      {"a1b22", "22"},  {"Item ٣٤", "٣٤"}, {"Item\xFF" "7", "7"},
  };
  // The digits come back as text in their own script, not as a number. The scan runs back from the
  // end and stops at the first character that is not a digit, a malformed byte included, and text
  // that does not end in a digit gives an empty string.
  for (const TextCase& c : cases) EXPECT_EQ(ZuUtil::GetNumberFromEndOfString(c.input), c.expected) << c.input;
}

TEST(ZuUtilTextTest, GetJSONStringByNameFromString) {
  struct Case {
    const char* line;
    const char* key;
    bool found;
    const char* data;
    bool reported;
  } cases[] = {
      {R"("name": "Bob",)", "name", true, "Bob", false},
      {"  \t\"name\": \"Bob\"  \u3000", "name", true, "Bob", false},
      {R"("name": "")", "name", true, "", false},
      {R"("name": "a b": "c")", "name", true, "a b", false},
      {R"("name": 5)", "name", false, "", true},
      {R"("name": "Bob)", "name", false, "", true},
      {R"("other": "x")", "name", false, "", false},
      {R"(name: "Bob")", "name", false, "", false},
      {R"("names": "Bob")", "name", false, "", false},
  };
  for (const Case& c : cases) {
    // Made anew for each row, so the line count below belongs to that row alone.
    ConsoleCapture console;
    // Filled beforehand, so the rows that find nothing prove that the output is cleared and not
    // left with its old value.
    std::string data = "stale";
    EXPECT_EQ(ZuUtil::GetJSONStringByNameFromString(c.line, c.key, data), c.found) << c.line;
    EXPECT_EQ(data, c.data) << c.line;
    // A complaint is due when the quoted key is there but no complete quoted value follows, as
    // with the number 5 or a missing end quote. A line without the key is an ordinary miss and
    // stays silent, so a caller can try every line of a text.
    if (c.reported) {
      ASSERT_EQ(console.lines.size(), 1u) << c.line;
      EXPECT_EQ(console.lines[0], std::string("GetJSONStringFromLine: Malformed JSON while looking for key ") + c.key);
    } else {
      EXPECT_TRUE(console.lines.empty()) << c.line;
    }
  }
}

TEST(ZuUtilTextTest, RemoveColorAndFontTagsEverything) {
  const TextCase cases[] = {
      {"<a>x</a>", "x"},
      {"a<b", "a<b"},
      {"<a\nb>c", "<a\nb>c"},  // a tag does not run over a line break
      {"<a<b>c", "c"},         // the nearest ">" closes the tag that the first "<" opened
      {"1 < 2 > 0", "1  0"},
      {"<color=#ff0000>Hi</color> <b>x</b>", "Hi x"},
      {"<<<a\n<<b>c", "<<<a\nc"},  // "<" left open on one line do not reach into the next
      {"<<x>>", ">"},
      {"a<\n<b", "a<\n<b"},
  };
  // Whatever stands between "<" and the next ">" on the same line goes, tag or not. The removal is
  // not repeated on its result: in "<<x>>" the first "<" pairs with the first ">", which takes
  // "<<x>" and leaves the last ">".
  for (const TextCase& c : cases) EXPECT_EQ(ZuUtil::RemoveColorAndFontTagsEverything(c.input), c.expected) << c.input;
}

TEST(ZuUtilTextTest, RemoveColorAndFontTags) {
  const TextCase cases[] = {
      {"<color=#ff0000>Hi</color> <b>x</b>", "Hi x"},
      {"<size=4", "<size=4"},
      {"<size=4>a</size><size=5", "a<size=5"},
      {"</size>a<size=5", "a<size=5"},  // an unclosed opening stays; closings still go
      {"<i><u>t</u></i><align=center>c</align>", "tc"},
      {"<color=red><color=blue>z</color></color>", "z"},
      {"<B>x</B><link=a>y</link>", "<B>x</B><link=a>y</link>"},  // other tags and other cases stay
      {"<color=#fff", "<color=#fff"},
      {"<si<size=1>ze=2>x", "x"},                        // an opening joined by a removal goes too
      {"<co<color=a>lor=b>y</color>", "y"},
      {"<<size=1>size=2>>z", ">z"},
      {"<size=1><size=2", "<size=2"},                     // the unclosed opening ends the removals of its tag
      {"<<b>b>q</</b>b>", "<b>q</b>"},                  // plain tags and closings go in one pass
      {"<al<size=1>ign=left>w", "<align=left>w"},         // align is done before size rejoins it
  };
  // Openings with a value are removed again and again until none is left: in "<si<size=1>ze=2>x"
  // taking out the inner tag joins "<si" and "ze=2>" into a new one, which goes too. The tags are
  // handled one kind after another, so a kind already done is not looked at again when a later
  // removal puts one together.
  for (const TextCase& c : cases) EXPECT_EQ(ZuUtil::RemoveColorAndFontTags(c.input), c.expected) << c.input;
}

TEST(ZuUtilTextTest, RemoveColorAndFontTagsOnDeepAndLongInput) {
  std::string nested;
  // This makes 1999 outer halves around one whole tag. Each removal joins the next pair, so 2000
  // openings vanish one after the other from the inside out.
  for (int n = 1; n < 2000; ++n) nested.append("<si");
  nested.append("<size=1>");
  for (int n = 1; n < 2000; ++n) nested.append("ze=1>");
  nested.append("x</size>");
  EXPECT_EQ(ZuUtil::RemoveColorAndFontTags(nested), "x");

  // Without any ">" the text must come back unchanged. Searching to the end from each "<"
  // separately would take about 5 × 10^9 steps here, so such an approach would show as a very slow
  // test.
  const std::string open(100000, '<');
  EXPECT_EQ(ZuUtil::RemoveColorAndFontTagsEverything(open), open);
  // One ">" is enough for the first "<" to take everything up to it.
  EXPECT_EQ(ZuUtil::RemoveColorAndFontTagsEverything(open + ">tail"), "tail");
  // The last "<" and "size=" form an opening that is never closed, so nothing is removed.
  EXPECT_EQ(ZuUtil::RemoveColorAndFontTags(std::string(50000, '<') + "size="), std::string(50000, '<') + "size=");
}

TEST(ZuUtilTextTest, LowerCaseMapsEveryScriptByTheSimpleMapping) {
  const TextCase cases[] = {
      {"ABC xyz 09", "abc xyz 09"},
      {"ÀÉÎÕÜ Ÿ", "àéîõü ÿ"},
      {"ΣΑΣ", "σασ"},                  // simple mapping: no final sigma
      {"ДОМ Ёж", "дом ёж"},
      {"İ", "i"},                      // its full mapping has two characters; the simple one is i
      {"\u01C4\u01C5", "\u01C6\u01C6"},  // DŽ and the title case Dž
      {"ＡＢＣ", "ａｂｃ"},
      {"\U00010400", "\U00010428"},    // Deseret, beyond the basic plane
      {"ß ǆ 日本", "ß ǆ 日本"},
      {"A\xFF\xC3" "B\xE2\x82", "a\xFF\xC3" "b\xE2\x82"},  // bytes that are not UTF-8 are kept
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  // Malformed bytes pass through, a sequence cut off at the end included, unlike in the filters,
  // which drop them. EF BF BD is the valid encoding of U+FFFD, the character many decoders use to
  // mark an error, so a real one must not be confused with a malformed byte.
  for (const TextCase& c : cases) EXPECT_EQ(zu::unicode::LowerCase(c.input), c.expected) << c.input;
}

TEST(ZuUtilTextTest, StringToObjectOfTypeParsesOrGivesZero) {
  struct Case {
    const char* text;
    std::type_index type;
    Value expected;
  } cases[] = {
      {"true", typeid(bool), Value(true)},
      {" False ", typeid(bool), Value(false)},
      {"TRUE", typeid(bool), Value(true)},
      {"yes", typeid(bool), Value(false)},
      {"42", typeid(int32_t), Value(42)},
      {" -7 ", typeid(int32_t), Value(-7)},
      {"+8", typeid(int32_t), Value(8)},
      {"-2147483648", typeid(int32_t), Value(std::numeric_limits<int32_t>::min())},
      {"2147483648", typeid(int32_t), Value(0)},
      {"99999999999999999999999", typeid(int32_t), Value(0)},
      {"4x", typeid(int32_t), Value(0)},
      {"", typeid(int32_t), Value(0)},
      {"4294967295", typeid(uint32_t), Value(4294967295LL)},
      {"4294967296", typeid(uint32_t), Value(0)},
      {"-1", typeid(uint32_t), Value(0)},
      {"1.5", typeid(float), Value(1.5f)},
      {"1,234.5", typeid(float), Value(1234.5f)},
      {"(2.5)", typeid(float), Value(-2.5f)},
      {"5-", typeid(float), Value(-5.0f)},
      {" 1e3 ", typeid(float), Value(1000.0f)},
      {"3.", typeid(float), Value(3.0f)},
      {".5", typeid(float), Value(0.5f)},
      {"-Infinity", typeid(float), Value(-std::numeric_limits<float>::infinity())},
      {"1e999", typeid(float), Value(std::numeric_limits<float>::infinity())},
      {"-1e999", typeid(float), Value(-std::numeric_limits<float>::infinity())},
      {"1e-999", typeid(float), Value(0.0f)},
      {"1e", typeid(float), Value(0.0f)},
      {"abc", typeid(float), Value(0.0f)},
      {",5", typeid(float), Value(0.0f)},
      {"0x10", typeid(float), Value(0.0f)},
      {"as is ", typeid(std::string), Value("as is ")},
  };
  for (const Case& c : cases) {
    // Text that cannot be parsed still gives a value, the zero or false of the type asked for, so
    // a caller cannot tell "abc" from "0" by the result.
    const std::optional<Value> parsed = ZuUtil::StringToObjectOfType(c.text, c.type);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    // Rows for uint32_t expect both Value(0) and Value(4294967295LL), so Type() does not separate
    // int from long long.
    EXPECT_EQ(parsed->Type(), c.expected.Type()) << c.text;
    // Integers out of range become 0: 2147483648 is one past the int32_t limit and is not held at
    // it. Floats out of range become infinity or 0 instead. Floats also accept thousands
    // separators, a sign at the end, and brackets for a negative number, so "(2.5)" is -2.5.
    EXPECT_EQ(parsed->ToString(), c.expected.ToString()) << c.text;
  }
  // NaN equals nothing, itself included, so it is tested with isnan outside the table.
  const std::optional<Value> nan = ZuUtil::StringToObjectOfType("NaN", typeid(float));
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(nan->AsDouble()));
}

TEST(ZuUtilTextTest, StringToObjectOfTypeReportsOtherTypes) {
  ConsoleCapture console;
  // float is supported but double is not. An unsupported type gives no value at all, which sets it
  // apart from text that merely fails to parse.
  EXPECT_FALSE(ZuUtil::StringToObjectOfType("1.5", typeid(double)).has_value());
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "What the hell is type double");
}

TEST(ZuUtilTextTest, GetRandomNameDrawsEverySyllableUniformly) {
  // The names come from a generator that keeps its state between calls, so it is seeded to make
  // the counts repeatable.
  ZuUtil::SeedRandom(7);
  std::map<std::string, int> counts;
  for (int i = 0; i < 11000; ++i) ++counts[ZuUtil::GetRandomName()];
  const std::vector<std::string> syllables = {"gar", "num", "gren", "dar", "fal", "kor",
                                              "bol", "dor", "ken", "ren", "zar"};
  // Checked before the loop, because counts[s] adds a missing syllable with 0 and would hide the
  // gap. Equal sizes together with the lower limits also show that no other name was drawn.
  EXPECT_EQ(counts.size(), syllables.size());
  for (const std::string& s : syllables) {
    // 11000 draws over 11 syllables give 1000 each on average.
    EXPECT_GT(counts[s], 850) << s;
    EXPECT_LT(counts[s], 1150) << s;
  }
  ZuUtil::SeedRandom(7);
  const std::string first = ZuUtil::GetRandomName();
  ZuUtil::SeedRandom(7);
  EXPECT_EQ(ZuUtil::GetRandomName(), first) << "the same seed repeats the same names";
}

TEST(ZuUtilTextTest, TruncateCountsCharactersNotBytes) {
  struct Case {
    const char* value;
    int maxLength;
    const char* expected;
  } cases[] = {
      {"abc", 5, "abc"}, {"abc", 3, "abc"}, {"abcdef", 2, "ab"}, {"héllo", 2, "hé"},
      {"", 3, ""},       {"abc", 0, ""},    {"abc", -1, ""},     {"日本語", 1, "日"},
  };
  // "héllo" cut to 2 gives "hé", which is three bytes long; cutting by bytes would split the é. A
  // length of 0 or less gives an empty string.
  for (const Case& c : cases) EXPECT_EQ(StringExt::Truncate(c.value, c.maxLength), c.expected) << c.value << c.maxLength;
}

TEST(ZuUtilTextTest, NthIndexOf) {
  struct Case {
    const char* s;
    char c;
    int n;
    int expected;
  } cases[] = {
      {"a\"b\"c", '"', 2, 3}, {"a\"b\"c", '"', 3, -1}, {"a\"b\"c", '"', 1, 1}, {"a\"b\"c", '"', 0, 0},
      {"a\"b\"c", '"', -4, 0}, {"", '"', 0, -1},      {"", '"', 1, -1},      {"aaa", 'a', 3, 2},
      {"xyz", 'q', 1, -1},
  };
  // n counts from 1 and the result is a place counted from 0: the quotes in a"b"c stand at 1 and
  // 3, so n = 2 gives 3. For n of 0 or less the result is 0, unless the text is empty, which gives
  // -1 whatever n is.
  for (const Case& c : cases) EXPECT_EQ(StringExt::NthIndexOf(c.s, c.c, c.n), c.expected) << c.s << " n=" << c.n;
}

TEST(ZuUtilTextTest, ForceUniqueCountsUpTheNumberAtTheEnd) {
  struct Case {
    std::vector<std::string> present;
    const char* key;
    bool space;
    const char* expected;
  } cases[] = {
      {{"Item"}, "Item", true, "Item 1"},
      {{"Item"}, "Item", false, "Item1"},
      {{"Item", "Item 1"}, "Item", true, "Item 2"},
      {{"Item", "Item1", "Item2"}, "Item", false, "Item3"},
      {{"Item9"}, "Item9", true, "Item10"},
      {{"Item007"}, "Item007", false, "Item8"},
      {{"x"}, "y", true, "y"},
      {{"Key99999999999999999999"}, "Key99999999999999999999", false, "Key100000000000000000000"},
      {{"Item٣"}, "Item٣", false, "Item4"},
  };
  for (const Case& c : cases) {
    std::map<std::string, int> dic;
    for (const std::string& k : c.present) dic[k] = 1;
    // A key that is still free comes back as it is. Otherwise the number at its end is raised
    // until the key is free, and the space is added only when there was no number: "Item9" becomes
    // "Item10". Leading zeros are lost, so "Item007" gives "Item8", and digits of another script
    // continue in ASCII. The key with twenty nines is beyond 64 bits, so the count must not depend
    // on a built-in integer.
    EXPECT_EQ(DictionaryExt::ForceUnique(dic, c.key, c.space), c.expected) << c.key;
  }
}

TEST(ZuUtilColorCodesTest, ConvertsCodesLinksAndClosings) {
  // A link's visible text is this zero-width space, so the link is there for the markup but shows
  // nothing.
  const std::string zwsp = "\u200B";
  const TextCase cases[] = {
      {"`4Error``", "<color=#b40000ff>Error</color>"},
      {"`4a`2b", "<color=#b40000ff>a<color=#32a000ff>b</color></color>"},
      {"`4a``b``", "<color=#b40000ff>a</color>b"},
      {"``", ""},
      {"abc`", "abc`"},
      {"`zx", "x"},
      {"`Wa`Bb", "ab"},  // codes are case-sensitive
      {"`éx", "x"},       // the whole character after the backtick is dropped
      {"plain", "plain"},
      {"", ""},
  };
  // Colours nest: a new code does not close the one before, and those still open are closed at the
  // end, as "`4a`2b" shows. A closing with nothing open is dropped, an unknown code goes together
  // with its backtick, and a backtick at the very end stays as text.
  for (const TextCase& c : cases) EXPECT_EQ(ZuUtil::ConvertColorCodesToRichText(c.input), c.expected) << c.input;
  EXPECT_EQ(ZuUtil::ConvertColorCodesToRichText("{id}"), "<link=\"id\">" + zwsp + "</link>");
  // What stands inside the braces goes into the link untouched, so the colour code in it is not
  // converted.
  EXPECT_EQ(ZuUtil::ConvertColorCodesToRichText("a{`4x}b"), "a<link=\"`4x\">" + zwsp + "</link>b");
}

TEST(ZuUtilColorCodesTest, EveryCodeHasItsTag) {
  const TextCase codes[] = {
      {"0", "64ff00ff"}, {"1", "5050c8ff"}, {"2", "32a000ff"}, {"3", "bfdaffff"}, {"4", "b40000ff"},
      {"5", "330033ff"}, {"6", "ffca6fff"}, {"7", "787878ff"}, {"8", "282828ff"}, {"9", "ffee0cff"},
      {"!", "d1fff9ff"}, {"@", "ffcdc9ff"}, {"#", "ff8ff3ff"}, {"$", "fffcc5ff"}, {"^", "b5ff97ff"},
      {"&", "feebffff"}, {"w", "ffffffff"}, {"o", "fce6baff"}, {"b", "000000ff"}, {"p", "ffdff1ff"},
  };
  for (const TextCase& c : codes) {
    // No closing is written in the input, so each row also relies on the tag being closed at the
    // end of the text.
    EXPECT_EQ(ZuUtil::ConvertColorCodesToRichText(std::string("`") + c.input + "x"),
              std::string("<color=#") + c.expected + ">x</color>")
        << c.input;
  }
}

TEST(ZuUtilColorCodesTest, UnmatchedBraceIsDroppedAndReportedOnce) {
  ConsoleCapture console;
  EXPECT_EQ(ZuUtil::ConvertColorCodesToRichText("a{b{c"), "abc");
  // The text has two unmatched braces but gives a single report, which quotes the input as it was
  // before conversion.
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "Malformed QUIRN detected in a{b{c");
}

TEST(ZuUtilColorCodesTest, ConvertingTheReportDoesNotReportAgain) {
  // A console converts every line it is given, the report included.
  std::vector<std::string> shown;
  // The report quotes the malformed text, brace included, so converting it meets the same fault
  // again. Without a guard the converter and the sink would call each other without end.
  ZuUtil::SetConsoleSink([&](std::string_view text) { shown.push_back(ZuUtil::ConvertColorCodesToRichText(text)); });
  ZuUtil::ConvertColorCodesToRichText("`4{oops");
  // The sink refers to the local list, so it is removed as soon as it has done its work.
  ZuUtil::SetConsoleSink({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Malformed QUIRN detected in <color=#b40000ff>oops</color>");
  // The guard is released afterwards: the next malformed text is reported again.
  ConsoleCapture console;
  ZuUtil::ConvertColorCodesToRichText("{");
  EXPECT_EQ(console.lines.size(), 1u);
}

TEST(ZuUtilColorCodesTest, AppendColorWritesLowerCaseHex) {
  std::string sb = "x";
  // Each part is written as two digits, so 0x0C gives "0c", and the tag is added after the text
  // already there.
  ZuUtil::AppendColor(sb, 0xAB, 0x0C, 0xFF, 0x01);
  EXPECT_EQ(sb, "x<color=#ab0cff01>");
}

TEST(ZuUtilAnsiTest, ConvertsForegroundEscapes) {
  const TextCase cases[] = {
      {"\x1B[1;31mAlarm\x1B[0m", "<color=#FF0000>Alarm</color>"},
      {"\x1B[31mA", "<color=#800000>A"},
      {"\x1B[44m", ""},
      {"\x1B[1;44;31m", "<color=#FF0000>"},  // a background code leaves the bright flag set
      {"\x1B[1;91m", "<color=#FF0000>"},
      {"\x1B[1;39m", "<color=#FFFFFF>"},
      {"\x1B[1;0;31m", "</color><color=#800000>"},
      {"\x1B[1;32;33m", "<color=#00FF00><color=#808000>"},  // a colour clears the flag
      {"\x1B[1m\x1B[32m", "<color=#008000>"},                // each escape starts with the flag cleared
      {"\x1B[;32m", "<color=#008000>"},
      {"\x1B[0037m", "<color=#C0C0C0>"},
      {"\x1B[99999999999m", ""},
      {"\x1B[٣١m", ""},  // digits of another script match but are not numbers
      {"\x1B[mx", "\x1B[mx"},
      {"\x1B[31", "\x1B[31"},
      {"\x1B(31m", "\x1B(31m"},
      {"a\x1B\x1B[35mb", "a\x1B<color=#800080>b"},
      {"\x1B[30;32;33;34;35;36;37;39m", "<color=#000000><color=#008000><color=#808000><color=#000080>"
                                        "<color=#800080><color=#008080><color=#C0C0C0><color=#FFFFFF>"},
      {"\x1B[90;92;93;94;95;96;97m", "<color=#808080><color=#00FF00><color=#FFFF00><color=#0000FF>"
                                     "<color=#FF00FF><color=#00FFFF><color=#FFFFFF>"},
      {"plain", "plain"},
  };
  // The codes in one escape are read from left to right. 1 sets a bright flag that the next colour
  // uses up, so 1;31 gives FF0000 where 31 alone gives 800000. 0 writes a closing tag and clears
  // the flag, even if no colour was opened. Unknown, empty or oversized codes write nothing, while
  // text that is not a complete escape stays as it is.
  for (const TextCase& c : cases) EXPECT_EQ(ZuUtil::ConvertAnsiToRichTextColors(c.input), c.expected) << c.input;
}

}  // namespace
