// Percent-encoding.
#include "platform/net/percent_encode.h"

namespace veloria {

// Works byte by byte, so each byte of a UTF-8 character gets its own escape: é, stored as C3 A9,
// becomes %C3%A9.
std::string PercentEncode(std::string_view value, bool encodeDots) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '~' || (c == '.' && !encodeDots);
    if (unreserved) {
      out += char(c);
    } else {
      out += '%';
      // A space is 0x20, giving 2 and 0, so %20.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace veloria
