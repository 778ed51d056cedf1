// Address forms, object identifiers and printable values of the SNMP module.
#include <gtest/gtest.h>

#include "modules/lstsnmp6/mibsnmp.h"
#include "modules/lstsnmp6/snmppp.h"

namespace {

struct AddrCase {
  const char* text;
  Address::addr_type type;  // type_invalid when refused
  const char* printable;
};

TEST(SnmpAddress, ClassifiedByFormNotLength) {
  const AddrCase cases[] = {
      {"192.168.1.20", Address::type_ip, "192.168.1.20"},
      {"10.0.0.1", Address::type_ip, "10.0.0.1"},
      {"FE80::0001", Address::type_ip, "fe80::1"},
      // 22 characters and more: still an IPv6 address, scope kept.
      {"fe80::21b:2cff:fe3d:4e5f%eth0", Address::type_ip, "fe80::21b:2cff:fe3d:4e5f%eth0"},
      {"2001:db8:85a3:8d3:1319:8a2e:370:7348", Address::type_ip, "2001:db8:85a3:8d3:1319:8a2e:370:7348"},
      {"0000000A:00C0A8011400", Address::type_ipx, "0000000a:00c0a8011400"},
      {"0000000a.00c0a8011400", Address::type_ipx, "0000000a:00c0a8011400"},
      {"256.1.1.1", Address::type_invalid, ""},
      {"1.2.3", Address::type_invalid, ""},
      {"fe80::1%", Address::type_invalid, ""},
      {"0000000g:00c0a8011400", Address::type_invalid, ""},
      {"", Address::type_invalid, ""},
      {"bad host name!", Address::type_invalid, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    GenAddress a = IpxAddress(c.text);
    if (!a.valid()) a = IpAddress(c.text);
    EXPECT_EQ(a.get_type(), c.type);
    EXPECT_STREQ(a.get_printable(), c.printable);
  }
}

TEST(SnmpAddress, HostNamesResolveOnlyInIpAddress) {
  IpAddress local("localhost");
  ASSERT_TRUE(local.valid());
  EXPECT_TRUE(std::string(local.get_printable()) == "127.0.0.1" ||
              std::string(local.get_printable()) == "::1");
  // GenAddress takes literal forms only (a printer port name is never looked up).
  EXPECT_FALSE(GenAddress("localhost").valid());
  EXPECT_TRUE(GenAddress("192.168.1.20").valid());
  EXPECT_EQ(GenAddress("0000000a:00c0a8011400").get_type(), Address::type_ipx);
}

TEST(SnmpAddress, UdpForms) {
  EXPECT_STREQ(UdpAddress("192.168.1.20/161").get_printable(), "192.168.1.20/161");
  EXPECT_STREQ(UdpAddress("255.255.255.255:161").get_printable(), "255.255.255.255/161");
  EXPECT_STREQ(UdpAddress("FF02::1/161").get_printable(), "[ff02::1]/161");
  EXPECT_STREQ(UdpAddress("[fe80::1%eth0]/1161").get_printable(), "[fe80::1%eth0]/1161");
  EXPECT_STREQ(UdpAddress("10.1.2.3").get_printable(), "10.1.2.3/161");
  EXPECT_FALSE(UdpAddress("10.1.2.3/99999").valid());
  IpxSockAddress ipx("00000000:ffffffffffff/36879");
  EXPECT_EQ(ipx.get_type(), Address::type_ipxsock);
  EXPECT_STREQ(ipx.get_printable(), "00000000:ffffffffffff/36879");
  EXPECT_STREQ(GenAddress("[fe80::1]/161").get_printable(), "[fe80::1]/161");
}

TEST(SnmpAddress, ScopeIsAnInterfaceNameOrANumber) {
  struct Case { const char* udp; const char* printable; };  // "" when refused
  const Case cases[] = {
      {"fe80::1%3", "[fe80::1%3]/161"},
      {"[fe80::1%br-lan.1_x]:162", "[fe80::1%br-lan.1_x]/162"},
      {"::%]", ""},
      {"[::%]]/161", ""},
      {"fe80::1%eth 0", ""},
      {"fe80::1%eth0%1", ""},
      {"fe80::1%[eth0", ""},
      {"fe80::1%\xc3\xa9th0", ""},
      {"fe80::1%a234567890123456", ""},  // longer than an interface name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.udp);
    UdpAddress udp(c.udp);
    EXPECT_EQ(udp.valid(), *c.printable != '\0');
    EXPECT_STREQ(udp.get_printable(), c.printable);
    EXPECT_EQ(GenAddress(c.udp).valid(), udp.valid());
  }
  EXPECT_FALSE(IpAddress("::%]").valid());
  CMibSnmp m;
  EXPECT_EQ(m.SetIPOrIPXAddress("::%]"), SNMP_CLASS_INVALID_ADDRESS);
  EXPECT_EQ(m.SetIPOrIPXAddress("fe80::1%lo"), SNMP_CLASS_SUCCESS);
}

TEST(SnmpAddress, TargetGivesBackTheAddressOrNothing) {
  CTarget target;
  GenAddress out;
  EXPECT_TRUE(target.set_address(IpAddress("192.168.001.020")));
  EXPECT_TRUE(target.get_address(out));
  EXPECT_STREQ(out.get_printable(), "192.168.1.20");
  EXPECT_FALSE(target.set_address(IpAddress("300.1.1.1")));
  EXPECT_FALSE(target.get_address(out));
  EXPECT_STREQ(out.get_printable(), "");
}

TEST(SnmpValues, OidsAndPrintableForms) {
  EXPECT_STREQ(Oid(".1.3.6.1.2.1.1.2.0").get_printable(), "1.3.6.1.2.1.1.2.0");
  for (const char* bad : {"", ".", "1..3", "1.3.", "1.3.x", "1.99999999999"})
    EXPECT_FALSE(Oid(bad).valid()) << bad;
  Oid o("1.3.6.1.4.1.32473");
  o += "2.3";
  o += 14u;
  EXPECT_STREQ(o.get_printable(), "1.3.6.1.4.1.32473.2.3.14");
  EXPECT_TRUE(o.starts_with(Oid("1.3.6.1.4.1.32473")));

  EXPECT_STREQ(OctetStr("Second floor").get_printable(), "Second floor");
  const unsigned char mac[] = {0x00, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
  EXPECT_STREQ(OctetStr(mac, 6).get_printable(), "0x00 1B 2C 3D 4E 5F");
  Vb vb;
  vb.set_value(Oid("1.3.6.1.4.1.32473.2.3.14.1"));
  EXPECT_STREQ(vb.get_printable_value(), "1.3.6.1.4.1.32473.2.3.14.1");
  vb.set_value(-3);
  EXPECT_STREQ(vb.get_printable_value(), "-3");
  vb.set_value(4000000000u, sNMP_SYNTAX_GAUGE32);
  EXPECT_STREQ(vb.get_printable_value(), "4000000000");
}

TEST(MibSnmp, SetUpErrorsShowBeforeAnyGet) {
  CMibSnmp ok;
  ok.SetSnmpVersion(3);
  ok.PopulateV3Parameters("", "priv-pass-1", "user", "auth-pass-1", "tag", "", 3, 3, 1, 2, 4);
  EXPECT_EQ(ok.SnmpGetErrorCode(), 0);

  struct Bad {
    const char* user;
    const char* auth;
    const char* priv;
    int level;
    long authProto, privProto;
  } bad[] = {
      {"", "auth-pass-1", "priv-pass-1", 3, 2, 4},    // no user
      {"user", "short", "priv-pass-1", 3, 2, 4},      // auth password under 8
      {"user", "auth-pass-1", "priv-pass-1", 3, 3, 4}, // unknown auth protocol
      {"user", "auth-pass-1", "priv-pass-1", 3, 2, 3}, // unknown privacy protocol
  };
  for (const auto& b : bad) {
    CMibSnmp m;
    m.SetSnmpVersion(3);
    m.PopulateV3Parameters("", b.priv, b.user, b.auth, "tag", "", 3, b.level, 1, b.authProto,
                           b.privProto);
    int code = m.SnmpGetErrorCode();
    EXPECT_NE(code, 0);
    EXPECT_NE(code, SNMP_CLASS_TIMEOUT);
    // A GET with such parameters fails the same way, without sending.
    m.SetIPOrIPXAddress("127.0.0.1");
    m.FormPduWithOid("1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(m.SnmpGetErrorCode(), code);
    EXPECT_EQ(m.SnmpGetPtrToStringValue(), nullptr);
  }
}

TEST(MibSnmp, RefusedAddressAndOidFailWithoutSending) {
  CMibSnmp m;
  EXPECT_EQ(m.SetIPOrIPXAddress("999.1.1.1"), SNMP_CLASS_INVALID_ADDRESS);
  m.FormPduWithOid("1.3.6.1.2.1.1.5.0");
  EXPECT_EQ(m.SnmpGetErrorCode(), SNMP_CLASS_INVALID_ADDRESS);
  char buf[260] = "junk";
  EXPECT_EQ(m.SnmpGetStringValue(buf), SNMP_CLASS_INVALID_ADDRESS);
  EXPECT_EQ(buf[0], '\0');

  CMibSnmp o;
  o.SetIPOrIPXAddress("127.0.0.1");
  EXPECT_EQ(o.FormPduWithOid("1.3.x"), SNMP_CLASS_INVALID_OID);
  EXPECT_EQ(o.SnmpGetErrorCode(), SNMP_CLASS_INVALID_OID);
  int v = o.SnmpGetIntValue();
  EXPECT_NE(v, 4);
  EXPECT_NE(v, 5);
  EXPECT_NE(v, 0);
}

}  // namespace
