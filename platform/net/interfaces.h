// The machine's own network interfaces and their unicast addresses, in the system's order (by interface index,
// each interface's addresses as the kernel lists them), for showing or choosing a local address.
#pragma once

#include <string>
#include <vector>

namespace veloria {

/// The address families an interface address can have.
enum class AddressFamily { IPv4, IPv6 };

/// One unicast address of an interface.
struct InterfaceAddress {
  AddressFamily family = AddressFamily::IPv4;  ///< IPv4 or IPv6
  std::string text;                            ///< the address in its usual text form ("192.168.1.20", "fe80::1")
};

/// One network interface.
struct NetworkInterface {
  std::string name;         ///< the system's name ("eth0", "lo")
  std::string description;  ///< a description for people; the name where the system keeps none
  /// The kind of link: "Loopback", "Ethernet", "Wireless80211", "Tunnel", "Ppp" or "Unknown".
  std::string type;
  unsigned index = 0;                        ///< the system's interface index
  std::vector<InterfaceAddress> addresses;   ///< unicast addresses in the system's order
};

/// Every interface with its unicast IPv4 and IPv6 addresses, ordered by interface index (interfaces without an
/// address included); empty with a reason in *error when the system cannot list them.
std::vector<NetworkInterface> ListNetworkInterfaces(std::string* error);

/// Whether the system supports IPv6 (an IPv6 socket can be opened).
bool SupportsIPv6();

}  // namespace veloria
