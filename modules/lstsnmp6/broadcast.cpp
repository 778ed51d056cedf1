// Broadcast discovery: one request to a broadcast, multicast or unicast address,
// then every agent that answers within the time given is collected.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "modules/lstsnmp6/answer.h"
#include "modules/lstsnmp6/snmppp.h"

namespace {

// Minimal BER encoding of the two discovery messages.
std::string Tlv(unsigned char tag, const std::string& content) {
  std::string out(1, static_cast<char>(tag));
  size_t n = content.size();
  if (n < 0x80) {
    out += static_cast<char>(n);
  } else {
    std::string len;
    for (; n; n >>= 8) len.insert(len.begin(), static_cast<char>(n & 0xFF));
    out += static_cast<char>(0x80 | len.size());
    out += len;
  }
  return out + content;
}

std::string Int(long v) {
  std::string b;
  do {
    b.insert(b.begin(), static_cast<char>(v & 0xFF));
    v >>= 8;
  } while (v != 0 && v != -1);
  // Keep the sign bit right.
  if (v == 0 && (static_cast<unsigned char>(b[0]) & 0x80)) b.insert(b.begin(), '\0');
  if (v == -1 && !(static_cast<unsigned char>(b[0]) & 0x80)) b.insert(b.begin(), '\xFF');
  return Tlv(0x02, b);
}

std::string Octets(const std::string& s) { return Tlv(0x04, s); }

std::string ObjectId(const std::vector<uint32_t>& ids) {
  std::string b(1, static_cast<char>(ids[0] * 40 + ids[1]));
  for (size_t i = 2; i < ids.size(); ++i) {
    uint32_t v = ids[i];
    std::string part(1, static_cast<char>(v & 0x7F));
    for (v >>= 7; v; v >>= 7) part.insert(part.begin(), static_cast<char>(0x80 | (v & 0x7F)));
    b += part;
  }
  return Tlv(0x06, b);
}

std::string Seq(const std::string& s) { return Tlv(0x30, s); }

std::string CommunityGet(int version, const std::string& community, long reqId) {
  std::string vb = Seq(ObjectId({1, 3, 6, 1, 2, 1, 1, 2, 0}) + Tlv(0x05, ""));
  std::string pdu = Tlv(0xA0, Int(reqId) + Int(0) + Int(0) + Seq(vb));
  return Seq(Int(version) + Octets(community) + pdu);
}

// An unauthenticated, reportable SNMPv3 request with an empty engine id: every
// SNMPv3 agent answers it with a report.
std::string V3Probe(long msgId, long reqId) {
  std::string header = Seq(Int(msgId) + Int(65507) + Octets(std::string(1, '\x04')) + Int(3));
  std::string usm = Octets(Seq(Octets("") + Int(0) + Int(0) + Octets("") + Octets("") + Octets("")));
  std::string scoped = Seq(Octets("") + Octets("") + Tlv(0xA0, Int(reqId) + Int(0) + Int(0) + Seq("")));
  return Seq(Int(3) + header + usm + scoped);
}

}  // namespace

namespace lst::snmp {
void Startup();
}

int Snmp::broadcast_discovery(UdpAddressCollection& addresses, int seconds,
                              const Address& broadcast, snmp_version version,
                              const OctetStr* community) {
  lst::snmp::Startup();
  bool ip = broadcast.get_type() == Address::type_ip || broadcast.get_type() == Address::type_udp;
  UdpAddress to(ip ? broadcast.get_printable() : "");
  if (!to.valid()) return broadcast.valid() ? SNMP_CLASS_TL_FAILED : SNMP_CLASS_INVALID_ADDRESS;

  std::mt19937 rng(std::random_device{}());
  long reqId = static_cast<long>(rng() & 0x7FFFFFFF);
  std::string msg = version == version3
                        ? V3Probe(reqId, reqId)
                        : CommunityGet(version == version2c ? 1 : 0,
                                       community ? community->bytes() : "public", reqId);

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

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds > 0 ? seconds : 1);
  char buf[2048];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0 || (stop_ && stop_->load())) break;
    pollfd p{fd, POLLIN, 0};
    // Short waits, so that a stop ends the listening soon.
    if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 100))) <= 0) continue;
    sockaddr_storage from{};
    socklen_t fromLen = sizeof from;
    ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n <= 0 || !lst::snmp::IsDiscoveryAnswer(reinterpret_cast<unsigned char*>(buf),
                                                 static_cast<size_t>(n)))
      continue;
    char text[INET6_ADDRSTRLEN + IF_NAMESIZE + 16];
    std::string found;
    if (from.ss_family == AF_INET) {
      auto* s4 = reinterpret_cast<sockaddr_in*>(&from);
      inet_ntop(AF_INET, &s4->sin_addr, text, sizeof text);
      found = std::string(text) + "/" + std::to_string(ntohs(s4->sin_port));
    } else if (from.ss_family == AF_INET6) {
      auto* s6 = reinterpret_cast<sockaddr_in6*>(&from);
      inet_ntop(AF_INET6, &s6->sin6_addr, text, sizeof text);
      std::string host = text;
      char ifname[IF_NAMESIZE];
      if (s6->sin6_scope_id && IN6_IS_ADDR_LINKLOCAL(&s6->sin6_addr) &&
          if_indextoname(s6->sin6_scope_id, ifname))
        host += std::string("%") + ifname;
      found = "[" + host + "]/" + std::to_string(ntohs(s6->sin6_port));
    } else {
      continue;
    }
    UdpAddress a(found.c_str());
    if (a.valid() && !addresses.contains(a)) addresses += a;
  }
  close(fd);
  return SNMP_CLASS_SUCCESS;
}

void Snmp::appendToAddCollObj(UdpAddressCollection& addresses, const UdpAddress& a) {
  addresses += a;
}
