// Network interfaces through getifaddrs, their link kinds from sysfs.
#include "platform/net/interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace veloria {
namespace {

// Tells the link kind from the interface flags and the hardware type number in sysfs. Wireless
// cards report the same type as wired Ethernet, so the two are told apart by the wireless or
// phy80211 entry under the device's directory. When the type file is missing or holds no number,
// the answer is "Unknown".
std::string LinkType(const std::string& name, unsigned flags) {
  if (flags & IFF_LOOPBACK) return "Loopback";
  const std::filesystem::path device = std::filesystem::path("/sys/class/net") / name;
  std::ifstream typeFile(device / "type");
  int arpType = -1;
  if (!(typeFile >> arpType)) return "Unknown";
  std::error_code ec;
  switch (arpType) {
    case ARPHRD_LOOPBACK: return "Loopback";
    case ARPHRD_ETHER:
      return std::filesystem::exists(device / "wireless", ec) || std::filesystem::exists(device / "phy80211", ec)
                 ? "Wireless80211"
                 : "Ethernet";
    case ARPHRD_PPP: return "Ppp";
    case ARPHRD_NONE:
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE: return "Tunnel";
    default: return "Unknown";
  }
}

// getifaddrs gives one entry per address, so a name such as lo can come up several times and must
// map to one item. The returned reference holds only until the next call, which may grow the
// vector.
NetworkInterface& InterfaceNamed(std::vector<NetworkInterface>& list, const char* name, unsigned flags) {
  for (NetworkInterface& i : list)
    if (i.name == name) return i;
  NetworkInterface& added = list.emplace_back();
  added.name = name;
  added.description = name;
  added.type = LinkType(added.name, flags);
  added.index = if_nametoindex(name);
  return added;
}

}  // namespace

std::vector<NetworkInterface> ListNetworkInterfaces(std::string* error) {
  ifaddrs* first = nullptr;
  if (getifaddrs(&first) != 0) {
    if (error) *error = std::string("cannot list the network interfaces: ") + std::strerror(errno);
    return {};
  }
  std::vector<NetworkInterface> list;
  for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
    if (!entry->ifa_name) continue;
    // Done before the address check, so an interface with no address is still listed.
    NetworkInterface& item = InterfaceNamed(list, entry->ifa_name, entry->ifa_flags);
    if (!entry->ifa_addr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (entry->ifa_addr->sa_family == AF_INET) {
      const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
        item.addresses.push_back({AddressFamily::IPv4, text});
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      const auto* address = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
      if (!IN6_IS_ADDR_MULTICAST(&address->sin6_addr) &&
          inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text))
        item.addresses.push_back({AddressFamily::IPv6, text});
    }
  }
  freeifaddrs(first);
  // if_nametoindex gives 0 on failure, so such an interface sorts first; equal indexes keep the
  // order of getifaddrs.
  std::stable_sort(list.begin(), list.end(),
                   [](const NetworkInterface& a, const NetworkInterface& b) { return a.index < b.index; });
  return list;
}

// Asks the kernel for an IPv6 socket and closes it unused. True says nothing about an address or a
// route being present.
bool SupportsIPv6() {
  const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace veloria
