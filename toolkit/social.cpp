// The social graph user-info request and the local IP address list.
#include "toolkit/social.h"

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/net/http.h"
#include "platform/net/percent_encode.h"
#include "platform/net/http_routine.h"

using namespace veloria;

namespace {

constexpr std::string_view kTag = "social";


// The text with the token, as given and as it went into the query, replaced.
std::string WithoutToken(std::string text, std::string_view token) {
  // Also the step by which the search moves on after a replacement. Continuing behind the inserted
  // text keeps a token that happens to occur inside it, such as "token", from being found there
  // again without end.
  static constexpr std::string_view kRemoved = "[token removed]";
  const std::string encoded = PercentEncode(token);
  for (std::string_view secret : {token, std::string_view(encoded)}) {
    // An empty token has to be skipped, since an empty search text matches at every position and
    // the loop would keep inserting.
    if (secret.empty()) continue;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kRemoved.size()))
      text.replace(at, secret.size(), kRemoved);
  }
  return text;
}

std::string TransferError(const HttpResult& reply) {
  // The transport's own text wins, then the status. A 503 reply with no error text gives "HTTP
  // status 503", and the fixed sentence covers what is left.
  if (!reply.error.empty()) return reply.error;
  if (reply.responseCode >= 400) return "HTTP status " + std::to_string(reply.responseCode);
  return "the request failed";
}

// The error text of an answer's "error" member: its "message" as text.
std::string ErrorMessage(const nlohmann::json& error) {
  if (error.is_string()) return error.get<std::string>();
  if (error.is_object()) {
    auto message = error.find("message");
    // A message that is not a string is turned into JSON text, so {"message": 42} yields "42"
    // instead of a type exception.
    if (message != error.end()) return message->is_string() ? message->get<std::string>() : message->dump();
  }
  return "the service answered with an error and no message";
}

// "eth0" padded to 6 gets two blanks in front. Text that is already wide enough is returned whole,
// never cut.
std::string PadLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

ZuFacebook::ZuFacebook() { _this = Ref<ZuFacebook>(this); }

ZuFacebook* ZuFacebook::Get() { return _this.Get(); }

void ZuFacebook::GetUserInfo(ZuFacebookCallback callBackDelegate, std::string accessToken) {
  // Both arguments are moved into the routine's own parameters, because the routine outlives this
  // call.
  StartRoutine(UserInfoRoutine(std::move(callBackDelegate), std::move(accessToken)));
}

Routine ZuFacebook::UserInfoRoutine(ZuFacebookCallback callBackDelegate, std::string accessToken) {
  World& world = GetWorld();
  // Capturing the callback by reference holds because it is a by-value parameter, which lives in
  // the coroutine's frame until the routine ends. An empty callback is skipped.
  auto answer = [&callBackDelegate](std::optional<std::string> error, std::shared_ptr<const nlohmann::json> map) {
    if (callBackDelegate) callBackDelegate(std::move(error), std::move(map));
  };
  std::string error;
  std::optional<std::string> url;
  if (!world.Services().settings)
    error = "no settings to read the base address from (" + std::string(kBaseUrlSetting) + ")";
  else
    url = world.Services().settings->ServiceUrl(kBaseUrlSetting, kUserInfoPath, &error);
  if (url && !world.Services().http) {
    // Dropping the address sends this case through the same failure branch as a missing setting.
    url.reset();
    error = "no HTTP client is running";
  }
  if (!url) {
    Log::Error("user-info request not sent: " + error, kTag);
    // Waiting a frame keeps this early failure from calling back while the caller is still inside
    // GetUserInfo.
    co_await NextFrame();
    answer(error, nullptr);
    co_return;
  }
  url->append("?fields=").append(kUserInfoFields).append("&access_token=").append(PercentEncode(accessToken));

  const HttpResult reply = co_await world.Services().http->Send(HttpRequest("GET", std::move(*url)));
  // With exceptions turned off, a body that is not JSON becomes a discarded value, so an empty or
  // HTML body cannot throw out of the routine.
  nlohmann::json parsed = nlohmann::json::parse(reply.body.begin(), reply.body.end(), nullptr, false);
  // The service answers a refused request with a status of 400 or more and an "error" object: that is its answer.
  const bool errorAnswer =
      reply.outcome == HttpOutcome::ProtocolError && parsed.is_object() && parsed.contains("error");
  // A refused request that carries an "error" member goes on to the code below, so the callback
  // receives both the error text and the parsed answer. Other failures end here with no answer.
  if (reply.outcome != HttpOutcome::Success && !errorAnswer) {
    // Transport errors may quote the requested URL, whose query holds the token, so the text is
    // cleaned before it is logged or handed on.
    error = WithoutToken(TransferError(reply), accessToken);
    Log::Error("user-info request failed: " + error, kTag);
    answer(error, nullptr);
    co_return;
  }
  if (parsed.is_discarded() || !parsed.is_object()) {
    error = parsed.is_discarded() ? "the answer is not JSON" : "the answer is not a JSON object";
    Log::Error("user-info request failed: " + error, kTag);
    answer(error, nullptr);
    co_return;
  }
  std::optional<std::string> errorText;
  // This looks at successful replies as well, so an "error" member is reported whatever the status
  // was.
  if (auto member = parsed.find("error"); member != parsed.end()) {
    errorText = WithoutToken(ErrorMessage(*member), accessToken);
    Log::Warning("user-info request: the service answered with an error: " + *errorText, kTag);
  }
  answer(std::move(errorText), std::make_shared<const nlohmann::json>(std::move(parsed)));
}

VELORIA_REGISTER(ZuFacebook, Behaviour) {
  type.Property("_this", ValueType::Entity, [](const ZuFacebook&) { return Value(Ref<Entity>(ZuFacebook::_this)); });
  type.Op("Get", &ZuFacebook::GetInstance);
}

std::vector<std::string> IPManager::GetAllIPs(ADDRESSFAM Addfam, bool includeDetails,
                                              const std::vector<NetworkInterface>& interfaces) {
  // Any value other than IPv6 is treated as IPv4.
  const AddressFamily family = Addfam == ADDRESSFAM::IPv6 ? AddressFamily::IPv6 : AddressFamily::IPv4;
  std::vector<std::string> out;
  for (const NetworkInterface& item : interfaces)
    for (const InterfaceAddress& address : item.addresses) {
      if (address.family != family) continue;
      std::string line = address.text;
      // A description longer than 6 characters is kept whole and pushes the type column to the
      // right. IPv6 lines stay bare even when details are asked for.
      if (includeDetails && family == AddressFamily::IPv4)
        line.append("  ").append(PadLeft(item.description, 6)).append(PadLeft(item.type, 10));
      out.push_back(std::move(line));
    }
  return out;
}

std::optional<std::vector<std::string>> IPManager::GetAllIPs(ADDRESSFAM Addfam, bool includeDetails) {
  // Testing this first lets the caller tell a system without IPv6 (absent) from one that has it
  // but no address (an empty list).
  if (Addfam == ADDRESSFAM::IPv6 && !SupportsIPv6()) return std::nullopt;
  std::string error;
  const std::vector<NetworkInterface> interfaces = ListNetworkInterfaces(&error);
  // A listing error is only logged. Whatever interfaces were returned are still used.
  if (!error.empty()) Log::Error(error, kTag);
  return GetAllIPs(Addfam, includeDetails, interfaces);
}

std::string IPManager::GetIP(ADDRESSFAM Addfam, const std::vector<NetworkInterface>& interfaces) {
  const std::vector<std::string> all = GetAllIPs(Addfam, false, interfaces);
  // Searching from the end means the choice depends on the order in which the system lists its
  // interfaces.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (*it != "127.0.0.1") return *it;
  return {};
}

std::string IPManager::GetIP(ADDRESSFAM Addfam) {
  if (Addfam == ADDRESSFAM::IPv6 && !SupportsIPv6()) return {};
  std::string error;
  const std::vector<NetworkInterface> interfaces = ListNetworkInterfaces(&error);
  if (!error.empty()) Log::Error(error, kTag);
  return GetIP(Addfam, interfaces);
}
