// Which kinds of destination the selection dialog checks when it opens.
#pragma once
#include <cstdint>

namespace lst::mngr {

struct DestinationKinds {
  bool email = false;
  bool fax = false;
  bool okEnabled() const { return email || fax; }
};

// The stored preference (1 e-mail, 2 fax, 3 both, anything else none) over the
// kinds the caller accepts: a kind it does not accept is never checked.
inline DestinationKinds InitialDestinationKinds(uint32_t preference, bool faxAllowed,
                                                bool emailAllowed) {
  DestinationKinds kinds;
  switch (preference) {
    case 1:
      kinds.email = emailAllowed;
      kinds.fax = !emailAllowed && faxAllowed;
      break;
    case 2:
      kinds.fax = faxAllowed;
      kinds.email = !faxAllowed && emailAllowed;
      break;
    case 3:
      kinds.email = emailAllowed;
      kinds.fax = faxAllowed;
      break;
    default:
      break;
  }
  return kinds;
}

}  // namespace lst::mngr
