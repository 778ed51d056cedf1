// The broadcast discovery's messages: built by net-snmp, and the check of what
// comes back.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <gtest/gtest.h>

#include <string>

#include "modules/lstsnmp6/discovery_messages.h"
#include "modules/lstsnmp6/snmppp.h"
#include "tests/harness/harness.h"

namespace {

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

bool Answer(const std::string& datagram) {
  return lst::snmp::IsDiscoveryAnswer(reinterpret_cast<const unsigned char*>(datagram.data()),
                                      datagram.size());
}

using DiscoveryMessages = lst::test::ListaraTest;

TEST_F(DiscoveryMessages, OnlyResponsesAndReportsAreAnswers) {
  // An agent's SNMPv1 response, and an SNMPv3 report to the engine discovery.
  const std::string v1Response = Unhex(
      "302c02010004067075626c6963a21f0201070201000201003014301206082b0601020101020006062b06010401"
      "09");
  const std::string v3Report = Unhex(
      "3056020103300e020109020300ffe304010002010304153013040580001f8804020101020105040004000400"
      "302a040580001f88040400a81f0201070201000201003014301206082b0601020101020006062b0601040109");
  struct Case {
    const char* name;
    std::string datagram;
    bool answer;
  } cases[] = {
      {"v1 response", v1Response, true},
      {"v3 report", v3Report, true},
      {"bytes after the message", v3Report + std::string("\0\x30", 2), true},
      {"v1 response cut short", v1Response.substr(0, v1Response.size() - 1), false},
      {"v3 report cut short", v3Report.substr(0, v3Report.size() - 1), false},
      {"v1 get request", std::string(v1Response).replace(13, 1, "\xA0"), false},
      // The scoped PDU as an encrypted one comes: an octet string.
      {"v3 encrypted", std::string(v3Report).replace(44, 1, "\x04"), false},
      {"v2 (party) message", std::string(v1Response).replace(4, 1, "\x02"), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Answer(c.datagram), c.answer) << c.name;
}

TEST_F(DiscoveryMessages, WhatIsSentIsNoAnswerAndWhatComesBackIs) {
  int status = 0;
  Snmp start(status);  // starts net-snmp as the module does
  struct Case {
    long version;
    int command;
    bool answer;
  } cases[] = {
      {SNMP_VERSION_1, SNMP_MSG_GET, false},      {SNMP_VERSION_2c, SNMP_MSG_GET, false},
      {SNMP_VERSION_3, SNMP_MSG_GET, false},      {SNMP_VERSION_1, SNMP_MSG_RESPONSE, true},
      {SNMP_VERSION_2c, SNMP_MSG_RESPONSE, true}, {SNMP_VERSION_3, SNMP_MSG_RESPONSE, true},
      {SNMP_VERSION_3, SNMP_MSG_REPORT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.command));
    for (const std::string& community : {std::string("public"), std::string(), std::string(300, 'c')}) {
      std::string message = lst::snmp::DiscoveryMessage(c.version, c.command, community, 0x1234567);
      ASSERT_FALSE(message.empty());
      EXPECT_EQ(Answer(message), c.answer);
      if (c.version != SNMP_VERSION_3) {
        EXPECT_NE(message.find(community), std::string::npos);
      }
    }
  }
  // A report exists from SNMPv3 on.
  EXPECT_TRUE(lst::snmp::DiscoveryMessage(SNMP_VERSION_1, SNMP_MSG_REPORT, "public", 1).empty());
}

}  // namespace
