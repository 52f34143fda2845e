// Escaping text for a JSON string literal, for code that builds JSON by hand around a value it
// must quote (prompts, chat lines). Full JSON documents are read and written with nlohmann/json.
#pragma once

#include <string>
#include <string_view>

namespace veloria {

/// The text escaped for use between the quotes of a JSON string: backslash and quote escaped, \n \r \t \b \f,
/// other bytes below 0x20 as \u00XX in upper-case hex; every other byte, UTF-8 included, copied unchanged.
std::string JsonEscape(std::string_view text);

}  // namespace veloria
