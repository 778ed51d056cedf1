// Network interfaces.
#pragma once
#include "platform/wintypes.h"

namespace lst {
// The scope id for link-local IPv6 addresses: the index of the first interface
// that is up, not loopback and holds a link-local IPv6 address; 0 when none does.
LST_API unsigned GetIpv6ScopeId();
}  // namespace lst
