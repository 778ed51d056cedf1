// The IPv6 scope id, in a private network namespace with interfaces of its own.
#include <gtest/gtest.h>
#include <net/if.h>

#include <cstdlib>

#include "platform/netif.h"

namespace {
bool Shell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

TEST(Netif, ScopeIdOfTheFirstUpLinkLocalInterface) {
  // Loopback alone (its ::1 is not link-local): none.
  EXPECT_EQ(lst::GetIpv6ScopeId(), 0u);
  if (!Shell("ip link add lst0 type veth peer name lst1")) GTEST_SKIP() << "no veth interfaces here";
  ASSERT_TRUE(Shell("ip -6 addr add fe80::5/64 dev lst0 nodad"));
  EXPECT_EQ(lst::GetIpv6ScopeId(), 0u);  // still down
  ASSERT_TRUE(Shell("ip link set lst0 up"));
  EXPECT_EQ(lst::GetIpv6ScopeId(), if_nametoindex("lst0"));
  Shell("ip link del lst0");
}
}  // namespace
