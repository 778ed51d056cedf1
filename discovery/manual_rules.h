// The checks of a device entered by hand: the manual-selection dialog's OK and
// the duplicate test against the listed rows.  No wx here.
#pragma once
#include <string>
#include <vector>

#include "discovery/discovery_settings.h"
#include "discovery/selection_store.h"

namespace lst::seek {

struct ManualInput {
  std::string name, location;
  bool ipPresent = true, ipv4Present = true, ipv6Present = false, ipxAllowed = false;
  bool ipv4Mode = true, ipv6Mode = false;
  Ipv4 v4{};
  std::string v6, ipxNetwork, ipxNode;
};
enum class ManualField { None, Name, Ipv4, Ipv6, IpxNetwork, IpxNode };
struct ManualCheck {
  int message = 0;  // discovery language string under caption 46; 0: accepted
  ManualField focus = ManualField::None;
  std::string address;  // when accepted
};
ManualCheck CheckManualEntry(const ManualInput& in);

// Whether a row has the same name and address (IPv6 in any written form),
// ignoring case; stored is the address to list (IPv6 in its short form).
bool IsManualDuplicate(const std::vector<DeviceRow>& rows, const std::string& name,
                       const std::string& address, std::string& stored);

}  // namespace lst::seek
