// SNMP settings: the community value under the device key, and the in-memory
// block the viewer fills for box access.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lst::snmp {
constexpr const char* kCommunityName = "SNMPCommunityName";
constexpr const char* kDefaultCommunity = "public";
}  // namespace lst::snmp

// All texts zero-terminated in the ANSI code page.
struct SnmpSettings {
  char UserName[512];      // text B of the credentials file: v3 user name
  int32_t AuthProtocol;    // first protocol code (1, 2)
  char AuthPassword[512];  // text C
  int32_t PrivProtocol;    // second protocol code (1, 2, 4)
  char PrivPassword[512];  // text D
  char IdText[512];        // text A
  char Community[512];     // version 1 community
};

static_assert(sizeof(SnmpSettings) == 2568);
static_assert(offsetof(SnmpSettings, AuthProtocol) == 512);
static_assert(offsetof(SnmpSettings, AuthPassword) == 516);
static_assert(offsetof(SnmpSettings, PrivProtocol) == 1028);
static_assert(offsetof(SnmpSettings, PrivPassword) == 1032);
static_assert(offsetof(SnmpSettings, IdText) == 1544);
static_assert(offsetof(SnmpSettings, Community) == 2056);
