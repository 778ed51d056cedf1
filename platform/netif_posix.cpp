/*
 * Finds the scope id for link-local IPv6 by walking the getifaddrs list until one address passes
 * every filter.
 */
#include "platform/netif.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace lst {

unsigned GetIpv6ScopeId() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  unsigned scope = 0;
  for (const ifaddrs* a = list; a != nullptr && scope == 0; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET6) continue;
    if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
    if (!IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) continue;
    // With no scope id in the address, the index comes from the interface name. If that lookup
    // gives 0, the loop goes on.
    scope = in6->sin6_scope_id != 0 ? in6->sin6_scope_id : if_nametoindex(a->ifa_name);
  }
  freeifaddrs(list);
  return scope;
}

}  // namespace lst
