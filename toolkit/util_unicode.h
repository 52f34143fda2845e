// UTF-8 decoding and encoding and the Unicode character classes behind the toolkit's text filters: letters and
// decimal digits of every script, punctuation, white space, and the simple upper- and lower-case mappings. Internal to the
// toolkit; the tables are generated (toolkit/gen_unicode_tables.py).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zu::unicode {

/// Class bits returned by ClassOf.
inline constexpr uint8_t kLetter = 1;
inline constexpr uint8_t kDigit = 2;
inline constexpr uint8_t kPunctuation = 4;
inline constexpr uint8_t kWhiteSpace = 8;

/// The replacement character that stands for a byte that does not start a valid UTF-8 sequence.
inline constexpr char32_t kReplacement = 0xFFFD;

/// Class bits of a code point: letter (Lu Ll Lt Lm Lo), decimal digit (Nd), punctuation (P*), white space.
uint8_t ClassOf(char32_t cp);
/// The value 0-9 of a decimal digit of any script, or -1 for anything else.
int DigitValue(char32_t cp);
/// The simple upper-case mapping of a code point (itself when it has none).
char32_t SimpleUpperCase(char32_t cp);

/// The simple lower-case mapping of a code point (itself when it has none).
char32_t SimpleLowerCase(char32_t cp);
/// The text with every code point lower-cased by its simple mapping; bytes that are not valid UTF-8 stay as
/// they are, so that distinct texts stay distinct when nothing in them has a lower case.
std::string LowerCase(std::string_view text);

/// Decodes the code point at `pos` and advances `pos` past it. A malformed, overlong or surrogate sequence
/// yields kReplacement and advances by one byte. `pos` must be below s.size().
char32_t Decode(std::string_view s, size_t& pos);
/// Appends the UTF-8 form of a code point (kReplacement for a surrogate or a value beyond U+10FFFF).
void Append(std::string& out, char32_t cp);

}  // namespace zu::unicode
