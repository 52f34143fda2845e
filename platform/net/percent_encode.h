// Percent-encoding of text for addresses: a query value or a single path segment.
#pragma once

#include <string>
#include <string_view>

namespace veloria {

/// Every byte but letters, digits, '-', '_', '~' and (unless `encodeDots`) '.' as %XX with upper-case digits.
/// Encoding dots keeps a path segment from being "." or "..".
std::string PercentEncode(std::string_view value, bool encodeDots = false);

}  // namespace veloria
