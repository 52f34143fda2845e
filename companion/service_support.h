// Pieces the companion's web-service clients share: number formatting for the hand-built request bodies, the
// service address lookup, keys checked before they go into a header, the failure report (log, error file,
// record), keys kept out of what is written, and a Base64 decoder for audio sent inside JSON.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/service_clients.h"
#include "platform/core/routine.h"
#include "platform/net/http.h"
#include "toolkit/record.h"

namespace veloria {
class World;
}

namespace companion {

/// Where a JSON service lives and how its failures are reported.
struct JsonService {
  std::string_view name;       ///< For log lines ("chat request").
  std::string_view setting;    ///< Base address setting ("chat_base_url").
  std::string_view path;       ///< Path under the base ("/v1/chat/completions").
  std::string_view errorFile;  ///< File in the working directory that receives a failing reply's body.
};

/// The request routine of a JSON service: looks up the address and checks the key (a failure there is reported
/// in the next frame, nothing is sent), sends the request, and reports. On a failed transfer or a reply that is
/// not JSON: the error description goes to the log, the reply body (with the key removed) to the error file, the
/// record gets "status" "failed" and "msg", and the callback gets no root, in the frame the reply completed. On
/// success: the reply is parsed, one frame passes, "status" becomes "success" and the callback gets the root.
/// The request is limited to RequestTimeoutSeconds in all; stopping the routine aborts the transfer.
veloria::Routine JsonRequestRoutine(veloria::World& world, JsonService service, veloria::HttpRequest request,
                                    std::string key, ZuJsonCallback callback, std::shared_ptr<ZuDB> db);

/// Reports a failed request: the description (key removed) goes to the log and into the record's "msg" with
/// "status" "failed", and, when an error file is named, the reply body (key removed) into that file.
void RecordFailure(std::string_view name, std::string_view errorFile, std::string description,
                   const veloria::HttpResult& reply, std::string_view key, ZuDB& db);

/// The full URL of the service with the key checked; nullopt with the reason when the request cannot go out.
std::optional<std::string> PrepareRequest(veloria::World& world, std::string_view setting, std::string_view path,
                                          std::string_view key, std::string* error);

/// The limit on the whole of a chat or speech-to-text request: the setting http_request_timeout in seconds
/// (0: none), 120 when there are no settings or the value is refused.
int RequestTimeoutSeconds(veloria::World& world);

/// The model a chat request names: the setting chat_model when it is set, `builtIn` otherwise.
std::string ChatModel(veloria::World& world, std::string_view builtIn);

/// A 32-bit float in general decimal form with a point and at most 7 significant digits ("1.1", "0.2", "1e-05").
std::string FormatFloat(float value);
/// Appends FormatFloat(value) to out without a temporary string.
void AppendFloat(std::string& out, float value);

/// The full URL of a service path under the base address setting; nullopt with the reason (naming the missing
/// or malformed setting, or the absent settings or HTTP service) in *error.
std::optional<std::string> ServiceUrl(veloria::World& world, std::string_view setting, std::string_view path,
                                      std::string* error);

/// Whether a key may go into a header: no line breaks or other control characters. The key is never named in
/// the reason.
bool KeyFitsHeader(std::string_view key, std::string* error);

/// The text with every occurrence of the secret, as it is or JSON-escaped, replaced by "[key removed]"
/// (unchanged for an empty secret).
std::string WithoutSecret(std::string text, std::string_view secret);

/// Writes the text to a file in the working directory, owner-only, replacing an earlier one; false (logged) on
/// failure.
bool WriteErrorFile(const std::string& fileName, std::string_view text);

/// The record to report into: the caller's, or a new one when the caller gave none.
std::shared_ptr<ZuDB> RecordOrNew(std::shared_ptr<ZuDB> db);

/// Sets "status" to "failed" and "msg" to the reason (a generic one when empty).
void MarkFailed(ZuDB& db, const std::string& reason);
/// A request that could not be sent: logged at once, then failed through `callBack` in the next frame (never
/// inside the spawn call, so the caller's own updates come first). Await it from the request's routine.
veloria::Routine ReportNotSent(std::string name, std::string error, std::shared_ptr<ZuDB> db,
                               std::function<void()> callBack);
/// Sets "status" to "success".
void MarkSucceeded(ZuDB& db);

/// The error description of a failed transfer (its status line or transport message), never empty.
std::string ErrorDescription(const veloria::HttpResult& reply);

/// Decodes standard Base64 (padding optional, line breaks and blanks skipped); nullopt for any other character,
/// misplaced padding or a truncated group.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

/// Percent-encodes every byte but letters, digits, '-', '_' and '~', so a value stays one path segment (dots too,
/// so that "." and ".." cannot step out of it).
std::string EncodePathSegment(std::string_view value);

}  // namespace companion
