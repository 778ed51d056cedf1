// Shared set-up of the box library's peer tests: the device simulator with the
// box objects and the box peer, both on loopback in the test's namespace.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "box/lstbox.h"
#include "box/snmp_reads.h"
#include "tests/harness/harness.h"
#include "tests/peers/box/box_peer.h"
#include "tests/peers/device/device_sim.h"

namespace lst::test {

using lst::box::kOidAutoAuth;
using lst::box::kOidHttpPort;
using lst::box::kOidTlsPort;
using lst::box::kOidTlsSwitch;

// The device's objects: oid -> JSON object ({"type": ..., "value": ...}).
using DeviceObjects = std::map<std::string, std::string>;
DeviceObjects BoxDeviceObjects();
std::string DeviceJson(const DeviceObjects& objects, const std::vector<std::string>& absent = {});
std::string IntObject(long v);
std::string TextObject(const std::string& v);

class BoxPeerTest : public ListaraTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the simulator (the box objects with changes) and the peer.
  void StartDevice(const DeviceObjects& changes = {}, const std::vector<std::string>& absent = {});
  void StartPeer(const std::string& json = "{}");
  // A session to 127.0.0.1 (or host) with the community "public".
  void NewSession(const char* host = "127.0.0.1");
  // Opens and logs in anonymously; asserts success.
  void OpenAndLogIn();
  std::vector<std::string> RequestLines() const;
  std::string LastRequestLine() const;

  DeviceSim* sim_ = nullptr;
  BoxPeer* peer_ = nullptr;
  BoxSession s_{};
  BoxTransfer t_{};
  SnmpSettings snmp_{};
};

}  // namespace lst::test
