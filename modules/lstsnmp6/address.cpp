// Address classes: classification by form, normalised printable text.
#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "modules/lstsnmp6/snmppp.h"

namespace {

// An IPv6 scope: an interface name (letters, digits, '.', '_', '-') or a number.
bool IsScope(const std::string& s) {
  // IF_NAMESIZE counts the terminating zero, so a name must be shorter than it.
  if (s.empty() || s.size() >= IF_NAMESIZE) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool IsHex(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!std::isxdigit(c)) return false;
  return true;
}

size_t CountColons(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == ':';
  return n;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// At most five digits, so v cannot overflow before the 65535 check; leading zeros are allowed,
// e.g. "00161" gives 161, while "65536" is refused.
bool ParsePort(const std::string& s, unsigned short& port) {
  if (s.empty() || s.size() > 5) return false;
  unsigned v = 0;
  for (unsigned char c : s) {
    if (!std::isdigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  if (v > 65535) return false;
  port = static_cast<unsigned short>(v);
  return true;
}

// Dotted quad with exactly four decimal parts.
bool IsDottedQuad(const std::string& s) {
  int parts = 0;
  size_t i = 0;
  // The loop runs while i <= size(), so an empty last part is seen: with "1.2.3." it ends at j ==
  // i and fails. Each part is 1 to 3 digits and at most 255.
  while (i <= s.size()) {
    size_t j = i;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
    if (j == i || j - i > 3) return false;
    if (std::stoi(s.substr(i, j - i)) > 255) return false;
    ++parts;
    if (j == s.size()) break;
    if (s[j] != '.') return false;
    i = j + 1;
  }
  return parts == 4;
}

}  // namespace

// host_, port_ and ipv6_ take part only through the rendered text, so two addresses of one type
// that render alike compare equal.
bool Address::operator==(const Address& o) const {
  return type_ == o.type_ && printable_ == o.printable_;
}

void Address::Assign(const Address& o) {
  type_ = o.type_;
  ipv6_ = o.ipv6_;
  host_ = o.host_;
  port_ = o.port_;
  printable_ = o.printable_;
}

void Address::Invalidate() {
  type_ = type_invalid;
  ipv6_ = false;
  host_.clear();
  port_ = 0;
  printable_.clear();
}

void Address::Render() {
  switch (type_) {
    case type_ip:
    case type_ipx:
      printable_ = host_;
      break;
    case type_udp:
      printable_ = (ipv6_ ? "[" + host_ + "]" : host_) + "/" + std::to_string(port_);
      break;
    case type_ipxsock:
      printable_ = host_ + "/" + std::to_string(port_);
      break;
    default:
      printable_.clear();
  }
}

// An IPv4 or IPv6 literal (IPv6 with an optional "%scope"), or, when allowed, a
// host name resolved to its first address.  Sets host_ and ipv6_.
bool Address::ParseIp(const std::string& text, bool resolveNames) {
  if (text.empty()) return false;
  // Two or more colons mean IPv6; a single colon is left to the UDP "host:port" form.
  if (CountColons(text) >= 2) {
    std::string addr = text, scope;
    size_t pct = text.find('%');
    if (pct != std::string::npos) {
      addr = text.substr(0, pct);
      scope = text.substr(pct + 1);
      if (!IsScope(scope)) return false;
    }
    in6_addr a6{};
    // Only the part before '%' goes to inet_pton; inet_ntop then gives the compressed lower-case
    // form, e.g. "FE80:0:0:0:0:0:0:1" becomes "fe80::1", and the scope is appended unchanged.
    if (inet_pton(AF_INET6, addr.c_str(), &a6) != 1) return false;
    char buf[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, &a6, buf, sizeof buf);
    host_ = buf;
    if (!scope.empty()) host_ += "%" + scope;
    ipv6_ = true;
    return true;
  }
  if (IsDottedQuad(text)) {
    // Each part decimal (leading zeros do not make it octal).
    unsigned p[4];
    std::sscanf(text.c_str(), "%u.%u.%u.%u", &p[0], &p[1], &p[2], &p[3]);
    host_ = std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) +
            "." + std::to_string(p[3]);
    ipv6_ = false;
    return true;
  }
  if (!resolveNames) return false;
  // A host name: letters, digits, '-', '.', '_' only, and not all digits and dots
  // (a malformed dotted address is never looked up).
  bool numeric = true;
  for (unsigned char c : text) {
    if (!std::isalnum(c) && c != '-' && c != '.' && c != '_') return false;
    if (!std::isdigit(c) && c != '.') numeric = false;
  }
  if (numeric) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* res = nullptr;
  if (getaddrinfo(text.c_str(), nullptr, &hints, &res) != 0 || !res) return false;
  char buf[INET6_ADDRSTRLEN] = "";
  bool ok = false;
  // Only the first IPv4 or IPv6 entry, in the order getaddrinfo returns them, is kept; entries of
  // other families are skipped.
  for (addrinfo* r = res; r && !ok; r = r->ai_next) {
    if (r->ai_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(r->ai_addr)->sin_addr, buf, sizeof buf);
      ipv6_ = false;
      ok = true;
    } else if (r->ai_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(r->ai_addr)->sin6_addr, buf,
                sizeof buf);
      ipv6_ = true;
      ok = true;
    }
  }
  freeaddrinfo(res);
  if (ok) host_ = buf;
  return ok;
}

// Eight hex digits (network), ':' or '.', twelve hex digits (node).
bool Address::ParseIpx(const std::string& text) {
  // 21 = 8 network digits + separator + 12 node digits; either separator is stored as ':' and the
  // digits in lower case, e.g. "0000ABCD.00A0C9112233" becomes "0000abcd:00a0c9112233".
  if (text.size() != 21 || (text[8] != ':' && text[8] != '.')) return false;
  std::string net = text.substr(0, 8), node = text.substr(9);
  if (!IsHex(net) || !IsHex(node)) return false;
  host_ = Lower(net) + ":" + Lower(node);
  ipv6_ = false;
  return true;
}

IpAddress::IpAddress(const char* text) {
  // Host names are resolved here; on failure type_ is not set, and Render clears the printable
  // text.
  if (text && ParseIp(text, true)) type_ = type_ip;
  Render();
}

// Copies the host of a valid IpAddress and gives it port 161; from an invalid one nothing is
// copied.
UdpAddress::UdpAddress(const IpAddress& ip) {
  if (ip.valid()) {
    Assign(ip);
    type_ = type_udp;
    port_ = 161;
  }
  Render();
}

void UdpAddress::set_port(unsigned short port) {
  port_ = port;
  Render();
}

// Accepted forms: "[v6]", "[v6]/port", "[v6]:port", "host/port" split at the last '/', "host:port"
// when there is exactly one colon, or a bare host. The port defaults to 161, and any failure
// returns before type_ is set.
UdpAddress::UdpAddress(const char* text) {
  std::string s = text ? text : "";
  std::string hostPart = s, portPart;
  if (!s.empty() && s[0] == '[') {
    size_t close = s.find(']');
    if (close == std::string::npos) return;
    hostPart = s.substr(1, close - 1);
    std::string rest = s.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != '/' && rest[0] != ':') return;
      portPart = rest.substr(1);
    }
  } else if (size_t slash = s.rfind('/'); slash != std::string::npos) {
    hostPart = s.substr(0, slash);
    portPart = s.substr(slash + 1);
  } else if (CountColons(s) == 1) {
    size_t colon = s.find(':');
    hostPart = s.substr(0, colon);
    portPart = s.substr(colon + 1);
  }
  unsigned short port = 161;
  if (!portPart.empty() && !ParsePort(portPart, port)) return;
  if (!ParseIp(hostPart, true)) return;
  type_ = type_udp;
  port_ = port;
  Render();
}

IpxAddress::IpxAddress(const char* text) {
  if (text && ParseIpx(text)) type_ = type_ipx;
  Render();
}

// Needs "network:node/port" with an explicit port; the port is checked before the IPX part.
IpxSockAddress::IpxSockAddress(const char* text) {
  std::string s = text ? text : "";
  size_t slash = s.find('/');
  unsigned short port = 0;
  if (slash == std::string::npos || !ParsePort(s.substr(slash + 1), port)) return;
  if (!ParseIpx(s.substr(0, slash))) return;
  type_ = type_ipxsock;
  port_ = port;
  Render();
}

// The forms are tried in order: plain IPX, IPX with a socket, IP literal, then a UDP form of a
// literal; host names are never looked up on this path.
GenAddress::GenAddress(const char* text) {
  std::string s = text ? text : "";
  if (s.empty()) return;
  if (ParseIpx(s)) {
    type_ = type_ipx;
  } else if (s.find('/') != std::string::npos && s.size() > 22 && s[8] == ':' &&
             IpxSockAddress(text).valid()) {
    // This branch needs more than 22 characters (21 for the IPX part, then '/' and at least one
    // digit) and ':' at index 8.
    Assign(IpxSockAddress(text));
    return;
  } else if (ParseIp(s, false)) {
    type_ = type_ip;
  } else {
    // A UDP form of a literal address ("a.b.c.d/161", "[v6]/161").
    std::string hostPart = s;
    if (s[0] == '[') {
      size_t close = s.find(']');
      if (close == std::string::npos) return;
      hostPart = s.substr(1, close - 1);
    } else if (size_t slash = s.rfind('/'); slash != std::string::npos) {
      hostPart = s.substr(0, slash);
    } else {
      return;
    }
    // Checking the host part as a literal first keeps UdpAddress, which resolves names, from
    // looking one up. A text with neither '[' nor '/' has already returned above.
    if (!ParseIp(hostPart, false)) return;
    UdpAddress u(text);
    if (u.valid()) Assign(u);
    return;
  }
  Render();
}
