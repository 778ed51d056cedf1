/*
 * Validates a device entered by hand and tests it for duplicates. CheckManualEntry checks the
 * name, then the location, then either the IP or the IPX address. It returns the first refusal as
 * a language message id and a field to focus, or the accepted address in one fixed form.
 * IsManualDuplicate compares IPv6 addresses by their expanded text, so different spellings of one
 * address match.
 */
#include "discovery/manual_rules.h"

#include <strings.h>

#include <algorithm>

#include "discovery/engine.h"

namespace lst::seek {

namespace {

bool HexOrBlank(const std::string& s) {
  // Empty text passes. Blanks pass too, so they get their own message after the length check:
  // "1234 678" has length 8 and is then refused with 90.
  return std::all_of(s.begin(), s.end(), [](char c) { return isxdigit(static_cast<unsigned char>(c)) || c == ' '; });
}

bool HasBlank(const std::string& s) { return s.find(' ') != std::string::npos; }

// The full form when the text is shorter than 39 characters and expands.
std::string Full(const std::string& text) {
  // A 39-character text already has the full length, so it is returned as given, as is any text
  // that fails to expand.
  std::string full;
  if (text.size() < 39 && ExpandIPv6Address(text, full)) return full;
  return text;
}

std::string ShortForm(const std::string& text) {
  std::string full = Full(text), out;
  // Returns the input unchanged when compression fails.
  return CompressIPv6Address(full.c_str(), out) ? out : text;
}

// An IPv6 text is one that expands to the full form.
bool AsIpv6(const std::string& a, std::string& full) { return ExpandIPv6Address(a, full); }

ManualCheck Refuse(int message, ManualField focus) { return {message, focus, {}}; }

}  // namespace

ManualCheck CheckManualEntry(const ManualInput& in) {
  if (in.name.find_first_not_of(' ') == std::string::npos) return Refuse(51, ManualField::Name);
  if (in.name.size() >= 33) return Refuse(52, ManualField::Name);
  if (in.location.size() >= 65) return Refuse(53, ManualField::None);
  ManualCheck r;
  // The IP branch is taken only when IPX is not allowed or both IPX fields are empty. Any IPX text
  // routes to the IPX checks, even when an IP address was entered.
  bool ipForm = (in.ipPresent || in.ipv6Present) &&
                (!in.ipxAllowed || (in.ipxNetwork.empty() && in.ipxNode.empty()));
  // If neither mode branch applies, r is returned with message 0 and an empty address.
  if (ipForm) {
    if (in.ipv4Mode) {
      if (in.v4 == Ipv4{0, 0, 0, 0}) return Refuse(54, ManualField::Ipv4);
      if (in.v4 == Ipv4{255, 255, 255, 255}) return Refuse(119, ManualField::Ipv4);
      r.address = DottedText(in.v4);
    } else if (in.ipv6Mode && in.ipv6Present) {
      const std::string& t = in.v6;
      if (!IsValidIPv6(t)) return Refuse(133, ManualField::Ipv6);
      // A text with no non-zero hex digit, such as "::" or "0::0", is all zeros and is refused
      // with 137.
      if (t.find_first_of("123456789abcdefABCDEF") == std::string::npos)
        return Refuse(137, ManualField::Ipv6);
      if (HasBlank(t)) return Refuse(133, ManualField::Ipv6);
      // 39 characters of only f and colons is the all-ones full form "ffff:…:ffff".
      if (t.size() == 39 && t.find_first_not_of("fF:") == std::string::npos)
        return Refuse(133, ManualField::Ipv6);
      r.address = ShortForm(t);
    }
    return r;
  }
  const std::string& net = in.ipxNetwork;
  const std::string& node = in.ipxNode;
  if (!HexOrBlank(net)) return Refuse(92, ManualField::IpxNetwork);
  if (net.size() != 8) return Refuse(88, ManualField::IpxNetwork);
  if (HasBlank(net)) return Refuse(90, ManualField::IpxNetwork);
  if (!HexOrBlank(node)) return Refuse(93, ManualField::IpxNode);
  if (node.size() != 12) return Refuse(89, ManualField::IpxNode);
  if (HasBlank(node)) return Refuse(91, ManualField::IpxNode);
  if (node == "000000000000") return Refuse(93, ManualField::IpxNode);
  // For example, "0000000A" and "00001B2C3D4E" give "0000000A:00001B2C3D4E".
  r.address = net + ":" + node;
  return r;
}

// Row addresses are expanded only when the new address is IPv6. Otherwise both sides are compared
// as written. Names and addresses are compared without regard to case.
bool IsManualDuplicate(const std::vector<DeviceRow>& rows, const std::string& name,
                       const std::string& address, std::string& stored) {
  std::string key;
  bool v6 = AsIpv6(address, key);
  if (!v6) key = address;
  stored = v6 ? ShortForm(address) : address;
  for (const DeviceRow& row : rows) {
    std::string other;
    if (!v6 || !AsIpv6(row.address, other)) other = row.address;
    if (strcasecmp(other.c_str(), key.c_str()) == 0 && strcasecmp(row.name.c_str(), name.c_str()) == 0)
      return true;
  }
  return false;
}

}  // namespace lst::seek
