// A device entered by hand: the dialog's checks and the duplicate test.
#include <gtest/gtest.h>

#include "discovery/manual_rules.h"

namespace {

using namespace lst::seek;

// Each case breaks exactly one rule, so the message shows which check ran first. An accepted entry
// gives message 0, no focus, and the address in its stored form.
TEST(ManualEntry, ChecksInOrder) {
  auto v4 = [](Ipv4 a) {
    ManualInput in;
    in.name = "Front desk";
    in.v4 = a;
    return in;
  };
  auto v6 = [](const char* text) {
    ManualInput in;
    in.name = "Lab";
    in.ipv6Present = true;
    in.ipv4Mode = false;
    in.ipv6Mode = true;
    in.v6 = text;
    return in;
  };
  auto ipx = [](const char* net, const char* node) {
    ManualInput in;
    in.name = "Old";
    in.ipxAllowed = true;
    in.ipxNetwork = net;
    in.ipxNode = node;
    return in;
  };
  // Every case starts from a valid IPv4 entry, so only the altered field can fail.
  ManualInput blank = v4({10, 0, 0, 1});
  blank.name = "   ";
  ManualInput longName = v4({10, 0, 0, 1});
  // 33 characters is too many for a name.
  longName.name = std::string(33, 'n');
  ManualInput longPlace = v4({10, 0, 0, 1});
  // An overlong location fails without moving the focus.
  longPlace.location = std::string(65, 'l');
  // The cases are listed in the order the checks run.
  struct {
    ManualInput in;
    int message;
    ManualField focus;
    const char* address;
  } cases[] = {
      {blank, 51, ManualField::Name, ""},
      {longName, 52, ManualField::Name, ""},
      {longPlace, 53, ManualField::None, ""},
      {v4({0, 0, 0, 0}), 54, ManualField::Ipv4, ""},
      {v4({255, 255, 255, 255}), 119, ManualField::Ipv4, ""},
      {v4({0, 10, 20, 30}), 0, ManualField::None, "0.10.20.30"},
      {v6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"), 133, ManualField::Ipv6, ""},
      {v6("2001:0DB8:0000:0000:0000:0000:0000:0001"), 0, ManualField::None, "2001:db8::1"},
      {v6("fd77::20"), 0, ManualField::None, "fd77::20"},
      {v6("::"), 137, ManualField::Ipv6, ""},
      {v6("fd77::zz"), 133, ManualField::Ipv6, ""},
      {ipx("0000000G", "0000000000AB"), 92, ManualField::IpxNetwork, ""},
      {ipx("0000000", "0000000000AB"), 88, ManualField::IpxNetwork, ""},
      {ipx("0000 000", "0000000000AB"), 90, ManualField::IpxNetwork, ""},
      {ipx("00000000", "00000000000X"), 93, ManualField::IpxNode, ""},
      {ipx("00000000", "0000000000A"), 89, ManualField::IpxNode, ""},
      {ipx("00000000", "0000000000 A"), 91, ManualField::IpxNode, ""},
      {ipx("00000000", "000000000000"), 93, ManualField::IpxNode, ""},
      {ipx("00000000", "0000000000AB"), 0, ManualField::None, "00000000:0000000000AB"},
      // A filled IPX field is checked even with the IPv4 radio selected.
      {ipx("", "0000000000AB"), 88, ManualField::IpxNetwork, ""},
  };
  for (const auto& c : cases) {
    ManualCheck r = CheckManualEntry(c.in);
    EXPECT_EQ(r.message, c.message) << c.in.name << " " << c.in.v6 << c.in.ipxNetwork;
    EXPECT_EQ(r.focus, c.focus) << c.message;
    EXPECT_EQ(r.address, c.address) << c.message;
  }
}

// A row is a duplicate only when both the name, compared without case, and the address match.
// Addresses are compared in their stored form.
TEST(ManualEntry, DuplicatesIgnoreCaseAndIpv6Spelling) {
  // Row fields are name, address, SNMP version, location and model.
  std::vector<DeviceRow> rows = {{"Lab", "fd77::20", "V1/V2", "", ""},
                                 {"Desk", "10.77.0.5", "V3", "", ""}};
  struct {
    const char* name;
    const char* address;
    bool duplicate;
    const char* stored;
  } cases[] = {
      {"lab", "FD77:0000:0000:0000:0000:0000:0000:0020", true, "fd77::20"},
      {"LAB", "fd77:0:0::20", true, "fd77::20"},
      {"Lab2", "fd77::20", false, "fd77::20"},
      {"desk", "10.77.0.5", true, "10.77.0.5"},
      {"Desk", "10.77.0.6", false, "10.77.0.6"},
  };
  for (const auto& c : cases) {
    std::string stored;
    EXPECT_EQ(IsManualDuplicate(rows, c.name, c.address, stored), c.duplicate) << c.address;
    EXPECT_EQ(stored, c.stored) << c.address;
  }
}

}  // namespace
