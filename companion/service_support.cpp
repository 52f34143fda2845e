// The shared pieces of the web-service clients: formatting, addresses, key checks, failure reports, Base64.
#include "companion/service_support.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/net/percent_encode.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/net/http_routine.h"
#include "toolkit/util_unicode.h"

namespace companion {

// Carries a JSON request from address lookup to callback. JsonRequestRoutine has PrepareRequest
// find the URL and check the key before anything is sent, awaits the HTTP reply, and then reports
// through either RecordFailure or MarkSucceeded before it calls back. The outcome travels in the
// shared ZuDB record, which RecordOrNew makes sure exists, so the Mark functions can take it by
// reference. Error descriptions and failing bodies pass through WithoutSecret before they are
// logged, stored or written. The other functions are stateless helpers for numbers, settings,
// Base64 and path segments.
void AppendFloat(std::string& out, float value) {
  std::array<char, 32> buffer;
  // to_chars ignores the locale, so the decimal separator stays a point. Seven digits turn 1.1f
  // into "1.1" instead of "1.10000002", and the longest result, such as "-1.234567e-05", needs 13
  // characters, so the buffer cannot run out.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 7);
  out.append(buffer.data(), result.ptr);
}

std::string FormatFloat(float value) {
  std::string out;
  AppendFloat(out, value);
  return out;
}

std::optional<std::string> ServiceUrl(veloria::World& world, std::string_view setting, std::string_view path,
                                      std::string* error) {
  veloria::Services& services = world.Services();
  if (!services.settings) {
    if (error) *error = "no settings to read the base address from (" + std::string(setting) + ")";
    return std::nullopt;
  }
  std::optional<std::string> url = services.settings->ServiceUrl(setting, path, error);
  if (!url) return std::nullopt;
  // JsonRequestRoutine uses services.http without testing it again and relies on this check. The
  // setting is examined first, so its error is the one reported when both are absent.
  if (!services.http) {
    if (error) *error = "no HTTP client is running";
    return std::nullopt;
  }
  return url;
}

int RequestTimeoutSeconds(veloria::World& world) {
  constexpr int kDefaultSeconds = 120;
  const veloria::Settings* settings = world.Services().settings;
  return settings ? settings->GetInt("http_request_timeout", kDefaultSeconds) : kDefaultSeconds;
}

std::string ChatModel(veloria::World& world, std::string_view builtIn) {
  const veloria::Settings* settings = world.Services().settings;
  if (settings && settings->Has("chat_model")) return settings->Get("chat_model");
  return std::string(builtIn);
}

bool KeyFitsHeader(std::string_view key, std::string* error) {
  // The bytes are read as unsigned: with a signed char, UTF-8 bytes from 0x80 up would be negative
  // and count as control characters. A tab is refused too; an empty key passes.
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7F) {
      if (error) *error = "the key holds a line break or another control character";
      return false;
    }
  return true;
}

namespace {

// The secret as a JSON string escapes it for an ASCII-only reply: every character beyond ASCII as \uXXXX (a
// surrogate pair beyond U+FFFF), quotes, backslashes and controls escaped, hex digits in `upper` or lower case,
// and the slash escaped too when `slash` (some servers do).
std::string JsonEscaped(std::string_view secret, bool upper, bool slash) {
  std::string out;
  // Room for a backslash, the u, four hex digits and the terminator, 7 in all; the values printed
  // never exceed 0xFFFF.
  char hex[8];
  const char* format = upper ? "\\u%04X" : "\\u%04x";
  for (size_t pos = 0; pos < secret.size();) {
    // The loop has no step of its own: Decode moves pos past the character it read.
    const char32_t cp = zu::unicode::Decode(secret, pos);
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += char(cp);
    } else if (cp == '/' && slash) {
      out += "\\/";
    } else if (cp >= 0x20 && cp < 0x7F) {
      out += char(cp);
    } else if (cp <= 0xFFFF) {
      std::snprintf(hex, sizeof hex, format, unsigned(cp));
      out += hex;
    } else {
      // For U+1F600, v is 0xF600: its upper bits 0x3D give D83D and its lower ten bits 0x200 give
      // DE00.
      const char32_t v = cp - 0x10000;
      std::snprintf(hex, sizeof hex, format, unsigned(0xD800 + (v >> 10)));
      out += hex;
      std::snprintf(hex, sizeof hex, format, unsigned(0xDC00 + (v & 0x3FF)));
      out += hex;
    }
  }
  return out;
}

void RemoveAll(std::string& text, std::string_view secret) {
  static constexpr std::string_view kRemoved = "[key removed]";
  // An empty secret would match at every position, and the loop would insert markers without end.
  if (secret.empty()) return;
  // The search resumes behind the marker just inserted, so a secret that is itself part of the
  // marker, such as "key", cannot match its own replacement forever.
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kRemoved.size()))
    text.replace(at, secret.size(), kRemoved);
}

}  // namespace

std::string WithoutSecret(std::string text, std::string_view secret) {
  if (secret.empty()) return text;
  // The raw form goes first. For a key of plain ASCII without quotes, backslashes or slashes, the
  // four escaped forms equal it and find nothing more; "a/b" also needs the pass for "a\/b".
  RemoveAll(text, secret);
  // A service may echo the key JSON-escaped: those forms go too.
  for (const bool upper : {false, true})
    for (const bool slash : {false, true}) RemoveAll(text, JsonEscaped(secret, upper, slash));
  return text;
}

bool WriteErrorFile(const std::string& fileName, std::string_view text) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  // Owner-only before anything is written: a reply may quote what was sent.
  std::error_code ignored;
  if (out)
    std::filesystem::permissions(fileName, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ignored);
  if (out) out.write(text.data(), std::streamsize(text.size()));
  // Closing flushes the buffer, so a write that fails only then, on a full disk for instance,
  // still shows in the check below.
  if (out) out.close();
  if (!out) {
    veloria::Log::Warning("could not write " + fileName + " in the working directory");
    return false;
  }
  return true;
}

std::shared_ptr<ZuDB> RecordOrNew(std::shared_ptr<ZuDB> db) { return db ? db : std::make_shared<ZuDB>(); }

void MarkFailed(ZuDB& db, const std::string& reason) {
  db.Set("status", std::string("failed"));
  db.Set("msg", reason.empty() ? std::string("the request failed") : reason);
}

void MarkSucceeded(ZuDB& db) { db.Set("status", std::string("success")); }

std::string ErrorDescription(const veloria::HttpResult& reply) {
  // The transfer's own message wins over the status code; the fixed sentence covers a failure with
  // neither.
  if (!reply.error.empty()) return reply.error;
  if (reply.responseCode >= 400) return "HTTP status " + std::to_string(reply.responseCode);
  return "the request failed";
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  // Filled once, on first use. -1 marks bytes outside the alphabet, which keeps them apart from
  // 'A', whose value is 0.
  static const std::array<int8_t, 256> kValue = [] {
    std::array<int8_t, 256> table;
    table.fill(-1);
    const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = int8_t(i);
    return table;
  }();
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t group = 0;
  int filled = 0;   // sextets in the current group
  int padding = 0;  // '=' seen; only more padding and blanks may follow
  for (unsigned char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      // One sextet holds less than a byte, so padding needs at least two before it. This also
      // refuses "TWFu=", where the group is already complete and filled is back at 0.
      if (filled < 2) return std::nullopt;
      ++padding;
      if (filled + padding > 4) return std::nullopt;
      continue;
    }
    const int8_t v = kValue[c];
    if (v < 0 || padding > 0) return std::nullopt;
    // Each character adds six low bits: "TWFu" (19, 22, 5, 46) becomes 0x4D616E, written out as
    // the bytes of "Man".
    group = group << 6 | uint32_t(v);
    if (++filled == 4) {
      out.push_back(uint8_t(group >> 16));
      out.push_back(uint8_t(group >> 8));
      out.push_back(uint8_t(group));
      group = 0;
      filled = 0;
    }
  }
  // Padding may be left out but not be incomplete: "TQ" and "TQ==" pass, "TQ=" does not.
  if (padding > 0 && filled + padding != 4) return std::nullopt;
  if (filled == 1) return std::nullopt;
  if (filled == 2) {
    // Two sextets are 12 bits, of which the last 4 are filler: "TQ" gives 1232, and 1232 >> 4 is
    // 77, 'M'. Three sextets are 18 bits with 2 of filler, hence the shifts by 10 and 2 below.
    out.push_back(uint8_t(group >> 4));
  } else if (filled == 3) {
    out.push_back(uint8_t(group >> 10));
    out.push_back(uint8_t(group >> 2));
  }
  return out;
}

std::optional<std::string> PrepareRequest(veloria::World& world, std::string_view setting, std::string_view path,
                                          std::string_view key, std::string* error) {
  std::optional<std::string> url = ServiceUrl(world, setting, path, error);
  if (url && !KeyFitsHeader(key, error)) return std::nullopt;
  return url;
}

// The parameters are taken by value because they must outlive the wait for the next frame. db must
// not be null.
veloria::Routine ReportNotSent(std::string name, std::string error, std::shared_ptr<ZuDB> db,
                               std::function<void()> callBack) {
  veloria::Log::Error(name + " not sent: " + error);
  co_await veloria::NextFrame();
  MarkFailed(*db, error);
  if (callBack) callBack();
}

void RecordFailure(std::string_view name, std::string_view errorFile, std::string description,
                   const veloria::HttpResult& reply, std::string_view key, ZuDB& db) {
  // Cleaned first, because both the log line and the record's "msg" use this copy.
  description = WithoutSecret(std::move(description), key);
  veloria::Log::Error(std::string(name) + " failed: " + description);
  if (!errorFile.empty()) WriteErrorFile(std::string(errorFile), WithoutSecret(reply.Text(), key));
  MarkFailed(db, description);
}

veloria::Routine JsonRequestRoutine(veloria::World& world, JsonService service, veloria::HttpRequest request,
                                    std::string key, ZuJsonCallback callback, std::shared_ptr<ZuDB> db) {
  using veloria::Log;
  // The failure and success paths dereference db, and the callback gets this record even when the
  // caller passed none.
  db = RecordOrNew(std::move(db));
  std::string error;
  std::optional<std::string> url = PrepareRequest(world, service.setting, service.path, key, &error);
  if (!url) {
    // Made as a named routine first: g++ 12 mishandles lambda temporaries inside a co_await expression.
    veloria::Routine notSent = ReportNotSent(std::string(service.name), error, db, [callback, db] {
      if (callback) callback(db, nullptr);
    });
    co_await notSent;
    co_return;
  }
  request.url = std::move(*url);
  request.timeoutSeconds = RequestTimeoutSeconds(world);
  const veloria::HttpResult reply = co_await world.Services().http->Send(std::move(request));

  // Stays empty after a failed transfer as well as after an unparsable reply, so one test below
  // covers both.
  std::optional<nlohmann::json> root;
  std::string description;
  if (reply.outcome == veloria::HttpOutcome::Success) {
    // The last argument turns exceptions off: a malformed or empty body yields a discarded value
    // instead of throwing out of the routine.
    nlohmann::json parsed = nlohmann::json::parse(reply.body.begin(), reply.body.end(), nullptr, false);
    if (parsed.is_discarded())
      description = "the reply is not JSON";
    else
      root = std::move(parsed);
  } else {
    description = ErrorDescription(reply);
  }
  if (!root) {
    RecordFailure(service.name, service.errorFile, std::move(description), reply, key, *db);
    if (callback) callback(db, nullptr);
    co_return;
  }
  co_await veloria::NextFrame();
  MarkSucceeded(*db);
  if (callback) callback(db, std::make_shared<const nlohmann::json>(std::move(*root)));
}

// Pass one raw segment, not a whole path: a slash in it becomes %2F.
std::string EncodePathSegment(std::string_view value) { return veloria::PercentEncode(value, true); }

}  // namespace companion
