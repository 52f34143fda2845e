// Two small services: ZuFacebook asks the social graph service for the profile of the user whose access token
// the caller holds and hands the parsed answer to a callback; IPManager lists the machine's own IP addresses.
//
// The graph service's base address is the setting graph_base_url (no built-in value). The access token travels
// only in the request's query: it is never logged, shown, or put into an error text handed back.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/net/interfaces.h"

/// Callback of the user-info request: the error text (absent on success) and the answer's members (absent when
/// no answer could be read).
using ZuFacebookCallback =
    std::function<void(std::optional<std::string> error, std::shared_ptr<const nlohmann::json> userInfo)>;

/// The social graph user-info client; one instance, found through Get.
class ZuFacebook : public veloria::Behaviour {
 public:
  /// Path of the user-info request under the base address.
  static constexpr const char* kUserInfoPath = "/v2.12/me";
  /// The profile members asked for.
  static constexpr const char* kUserInfoFields =
      "first_name,last_name,middle_name,name,age_range,link,gender,locale,timezone,updated_time,verified";
  /// The setting that holds the service's base address.
  static constexpr const char* kBaseUrlSetting = "graph_base_url";

  /// The instance: the client made most recently (absent once it is destroyed).
  static inline veloria::Ref<ZuFacebook> _this;

  /// Makes this client the instance.
  ZuFacebook();
  /// The instance; nullptr when there is none.
  static ZuFacebook* Get();
  /// Starts the user-info request routine and returns at once; the answer reaches callBackDelegate in a later
  /// frame, exactly once, unless the client is destroyed or deactivated first.
  void GetUserInfo(ZuFacebookCallback callBackDelegate, std::string accessToken);

  /// Scripts' form of Get: the instance as a reference.
  veloria::Ref<ZuFacebook> GetInstance() const { return _this; }

 private:
  veloria::Routine UserInfoRoutine(ZuFacebookCallback callBackDelegate, std::string accessToken);
};

/// Address families IPManager lists.
enum class ADDRESSFAM { IPv4 = 0, IPv6 = 1 };

/// The machine's own IP addresses.
class IPManager {
 public:
  /// The last address of GetAllIPs(Addfam, false) that is not "127.0.0.1"; "" when there is none.
  static std::string GetIP(ADDRESSFAM Addfam);
  /// Every unicast address of the family, interface by interface in the system's order; IPv4 with details adds
  /// two blanks, the interface's description right-aligned to 6 characters and its type right-aligned to 10.
  /// Absent when IPv6 is asked for and the system does not support it.
  static std::optional<std::vector<std::string>> GetAllIPs(ADDRESSFAM Addfam, bool includeDetails);

  /// GetIP over a given interface list.
  static std::string GetIP(ADDRESSFAM Addfam, const std::vector<veloria::NetworkInterface>& interfaces);
  /// GetAllIPs over a given interface list (never absent).
  static std::vector<std::string> GetAllIPs(ADDRESSFAM Addfam, bool includeDetails,
                                            const std::vector<veloria::NetworkInterface>& interfaces);
};
