// Broadcast discovery: one request to a broadcast, multicast or unicast address,
// then every agent that answers within the time given is collected.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "modules/lstsnmp6/discovery_messages.h"
#include "modules/lstsnmp6/snmppp.h"

namespace lst::snmp {
void Startup();
std::mutex& LibraryLock();
}

namespace {
struct Datagram {
  std::vector<unsigned char> bytes;
  sockaddr_storage from{};
};
// Datagrams kept while another thread holds the library's lock.
constexpr size_t kMaxWaiting = 1024;

// Adds the address an answer came from to the collection, once.
void Publish(UdpAddressCollection& addresses, const sockaddr_storage& from) {
  char text[INET6_ADDRSTRLEN + IF_NAMESIZE + 16];
  std::string found;
  if (from.ss_family == AF_INET) {
    auto* s4 = reinterpret_cast<const sockaddr_in*>(&from);
    inet_ntop(AF_INET, &s4->sin_addr, text, sizeof text);
    found = std::string(text) + "/" + std::to_string(ntohs(s4->sin_port));
  } else if (from.ss_family == AF_INET6) {
    auto* s6 = reinterpret_cast<const sockaddr_in6*>(&from);
    inet_ntop(AF_INET6, &s6->sin6_addr, text, sizeof text);
    std::string host = text;
    char ifname[IF_NAMESIZE];
    if (s6->sin6_scope_id && IN6_IS_ADDR_LINKLOCAL(&s6->sin6_addr) &&
        if_indextoname(s6->sin6_scope_id, ifname))
      host += std::string("%") + ifname;
    found = "[" + host + "]/" + std::to_string(ntohs(s6->sin6_port));
  } else {
    return;
  }
  UdpAddress a(found.c_str());
  if (a.valid() && !addresses.contains(a)) addresses += a;
}
}  // namespace

int Snmp::broadcast_discovery(UdpAddressCollection& addresses, int seconds,
                              const Address& broadcast, snmp_version version,
                              const OctetStr* community) {
  lst::snmp::Startup();
  bool ip = broadcast.get_type() == Address::type_ip || broadcast.get_type() == Address::type_udp;
  UdpAddress to(ip ? broadcast.get_printable() : "");
  if (!to.valid()) return broadcast.valid() ? SNMP_CLASS_TL_FAILED : SNMP_CLASS_INVALID_ADDRESS;

  std::mt19937 rng(std::random_device{}());
  long reqId = static_cast<long>(rng() & 0x7FFFFFFF);
  std::string msg;
  {
    std::unique_lock<std::mutex> guard(lst::snmp::LibraryLock(), std::defer_lock);
    if (version == version3) guard.lock();
    msg = lst::snmp::DiscoveryMessage(
        version == version3 ? SNMP_VERSION_3 : version == version2c ? SNMP_VERSION_2c : SNMP_VERSION_1,
        SNMP_MSG_GET, community ? community->bytes() : "public", reqId);
  }
  if (msg.empty()) return SNMP_CLASS_RESOURCE_UNAVAIL;

  bool v6 = to.get_ip_version() == Address::version_ipv6;
  int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return SNMP_CLASS_RESOURCE_UNAVAIL;
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);

  bool sent = false;
  if (v6) {
    sockaddr_in6 local{};
    local.sin6_family = AF_INET6;
    local.sin6_port = htons(localPort_);
    if (localPort_ == 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      local.sin6_port = 0;
      bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    std::string host = to.host(), scope;
    if (size_t pct = host.find('%'); pct != std::string::npos) {
      scope = host.substr(pct + 1);
      host.resize(pct);
    }
    sockaddr_in6 dst{};
    dst.sin6_family = AF_INET6;
    dst.sin6_port = htons(to.get_port());
    inet_pton(AF_INET6, host.c_str(), &dst.sin6_addr);
    bool scoped = IN6_IS_ADDR_MULTICAST(&dst.sin6_addr) || IN6_IS_ADDR_LINKLOCAL(&dst.sin6_addr);
    if (scoped && scope.empty()) {
      // Every interface that is up and takes multicast, one after another.
      std::vector<unsigned> done;
      ifaddrs* list = nullptr;
      if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
          if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_MULTICAST)) continue;
          unsigned idx = if_nametoindex(i->ifa_name);
          if (!idx || std::find(done.begin(), done.end(), idx) != done.end()) continue;
          done.push_back(idx);
          dst.sin6_scope_id = idx;
          setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &idx, sizeof idx);
          if (sendto(fd, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&dst),
                     sizeof dst) >= 0)
            sent = true;
        }
        freeifaddrs(list);
      }
    } else {
      if (!scope.empty()) {
        dst.sin6_scope_id = if_nametoindex(scope.c_str());
        if (!dst.sin6_scope_id) dst.sin6_scope_id = static_cast<uint32_t>(atoi(scope.c_str()));
      }
      sent = sendto(fd, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&dst),
                    sizeof dst) >= 0;
    }
  } else {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(localPort_);
    if (localPort_ == 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      local.sin_port = 0;
      bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(to.get_port());
    inet_pton(AF_INET, to.host().c_str(), &dst.sin_addr);
    sent = sendto(fd, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&dst), sizeof dst) >=
           0;
  }
  if (!sent) {
    close(fd);
    return SNMP_CLASS_TL_FAILED;
  }

  // net-snmp's parsers record why a datagram is malformed in the library's shared
  // state, so datagrams are checked with the library's lock held.  A v3 exchange
  // of another thread holds it for its whole round trip: while it does, datagrams
  // wait here (up to a bound) rather than hold up the listening, and the lock is
  // tried again every few milliseconds.  Each answer's address goes into the
  // collection as soon as its datagram has been checked: the caller's readers
  // take it from there while the listening goes on.
  std::vector<Datagram> waiting;
  std::vector<sockaddr_storage> answers;
  auto check = [&](const Datagram& d) {
    if (lst::snmp::IsDiscoveryAnswer(d.bytes.data(), d.bytes.size())) answers.push_back(d.from);
  };
  auto checkWaiting = [&](std::unique_lock<std::mutex>& guard, const Datagram* also) {
    if (!guard.owns_lock()) guard.lock();
    for (const Datagram& w : waiting) check(w);
    waiting.clear();
    if (also) check(*also);
    guard.unlock();
    for (const sockaddr_storage& from : answers) Publish(addresses, from);
    answers.clear();
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 1);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0 || (stop_ && stop_->load())) break;
    pollfd p{fd, POLLIN, 0};
    // Short waits, so that a stop ends the listening soon; shorter while
    // datagrams wait for the lock.
    long long wait = std::min<long long>(left, waiting.empty() ? 100 : 5);
    if (poll(&p, 1, static_cast<int>(wait)) <= 0) {
      if (!waiting.empty()) {
        std::unique_lock<std::mutex> guard(lst::snmp::LibraryLock(), std::try_to_lock);
        if (guard.owns_lock()) checkWaiting(guard, nullptr);
      }
      continue;
    }
    Datagram d;
    d.bytes.resize(2048);
    socklen_t fromLen = sizeof d.from;
    ssize_t n = recvfrom(fd, d.bytes.data(), d.bytes.size(), 0,
                         reinterpret_cast<sockaddr*>(&d.from), &fromLen);
    if (n <= 0) continue;
    d.bytes.resize(static_cast<size_t>(n));
    std::unique_lock<std::mutex> guard(lst::snmp::LibraryLock(), std::try_to_lock);
    if (!guard.owns_lock() && waiting.size() < kMaxWaiting) {
      waiting.push_back(std::move(d));
      continue;
    }
    checkWaiting(guard, &d);
  }
  close(fd);
  if (!waiting.empty()) {
    std::unique_lock<std::mutex> guard(lst::snmp::LibraryLock());
    checkWaiting(guard, nullptr);
  }
  return SNMP_CLASS_SUCCESS;
}

void Snmp::appendToAddCollObj(UdpAddressCollection& addresses, const UdpAddress& a) {
  addresses += a;
}
