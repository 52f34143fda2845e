// JsonEscape: a table of exact escapes, and a check that a JSON reader gets every ASCII byte back.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/net/json_escape.h"

namespace veloria {
namespace {

// Pins the escaper's output byte for byte, then feeds that output to an independent JSON parser,
// so both the spelling and the meaning of the escapes are covered.
TEST(JsonEscapeTest, EscapesExactly) {
  struct Case {
    std::string_view input;
    std::string_view expected;
  };
  using namespace std::string_view_literals;
  // The sv suffix keeps the length, so the row with an embedded NUL is compared whole; a plain
  // char pointer would end at "nul".
  const Case cases[] = {
      {""sv, ""sv},
      {"plain text"sv, "plain text"sv},
      {"say \"hi\""sv, "say \\\"hi\\\""sv},
      {"C:\\games\\veloria"sv, "C:\\\\games\\\\veloria"sv},
      {"a\nb\rc\td\be\ff"sv, "a\\nb\\rc\\td\\be\\ff"sv},
      {"\x01\x1f"sv, "\\u0001\\u001F"sv},
      {"nul\0byte"sv, "nul\\u0000byte"sv},
      {"\x1b[0m\x0b"sv, "\\u001B[0m\\u000B"sv},
      {"\x7f"sv, "\x7f"sv},
      {"</script> a/b"sv, "</script> a/b"sv},
      {"héllo 안녕 こんにちは 😀"sv, "héllo 안녕 こんにちは 😀"sv},
      {"\xff\xfe broken utf-8"sv, "\xff\xfe broken utf-8"sv},
      {"\"\\\"\n"sv, "\\\"\\\\\\\"\\n"sv},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(JsonEscape(cases[i].input), cases[i].expected) << "case " << i;
}

TEST(JsonEscapeTest, ReaderGetsEveryAsciiByteBack) {
  std::string all;
  // Stops before 0x80 because a lone higher byte is invalid UTF-8, which the parser rejects.
  for (int byte = 0; byte < 0x80; ++byte) all += char(byte);
  all += "héllo 안녕";
  // JsonEscape adds no surrounding quotes, so they are put on here to form a complete JSON string.
  std::string literal(1, '"');
  literal += JsonEscape(all);
  literal += '"';
  EXPECT_EQ(nlohmann::json::parse(literal).get<std::string>(), all);
}

}  // namespace
}  // namespace veloria
