#include "tests/box/box_fixture.h"

#include <cstring>

#include "box/engine.h"

namespace lst::test {

DeviceObjects BoxDeviceObjects() {
  return {
      {kOidHttpPort, IntObject(80)},
      {kOidTlsSwitch, IntObject(0)},
      {kOidTlsPort, IntObject(443)},
      {kOidAutoAuth, IntObject(0)},
      {"1.3.6.1.2.1.2.2.1.3.1", IntObject(24)},
      {"1.3.6.1.2.1.2.2.1.3.2", IntObject(6)},
      {"1.3.6.1.2.1.2.2.1.3.3", IntObject(6)},
      {"1.3.6.1.2.1.2.2.1.3.4", IntObject(6)},
      {"1.3.6.1.2.1.2.2.1.6.1", R"({"type": "hex", "value": "00:00:00:00:00:01"})"},
      {"1.3.6.1.2.1.2.2.1.6.2", R"({"type": "hex", "value": "00:1b:a9:12:34:56"})"},
      {"1.3.6.1.2.1.2.2.1.6.3", R"({"type": "hex", "value": "00:1b:a9:00:00:03"})"},
      {"1.3.6.1.2.1.2.2.1.6.4", R"({"type": "hex", "value": "00:1b:a9:00:00:04"})"},
  };
}

std::string IntObject(long v) {
  return R"({"type": "integer", "value": )" + std::to_string(v) + "}";
}

std::string TextObject(const std::string& v) {
  return R"({"type": "string", "value": ")" + v + "\"}";
}

std::string DeviceJson(const DeviceObjects& objects, const std::vector<std::string>& absent) {
  std::string j = R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1", "contacts": [], "objects": {)";
  bool first = true;
  for (const auto& [oid, v] : objects) {
    j += (first ? "" : ", ") + ("\"" + oid + "\": " + v);
    first = false;
  }
  j += "}, \"absent\": [";
  first = true;
  for (const auto& oid : absent) {
    j += (first ? "\"" : ", \"") + oid + "\"";
    first = false;
  }
  return j + "]}";
}

void BoxPeerTest::SetUp() {
  ListaraTest::SetUp();
  if (!InPrivateNetworkNamespace()) GTEST_SKIP() << "needs a private network namespace";
  sim_ = new DeviceSim(root_ + "/device");
  peer_ = new BoxPeer(root_ + "/box");
  auto& t = lst::box::EngineTimings();
  t = lst::box::Timings{};
  t.retryPauseMs = 20;
  t.watchSliceMs = 300;
  t.checkConnectMs = 300;
  NewSession();
}

void BoxPeerTest::TearDown() {
  lst::box::CloseHandles(&s_);  // a test may end with its connection open
  delete peer_;
  delete sim_;
  lst::box::EngineTimings() = lst::box::Timings{};
  ListaraTest::TearDown();
}

void BoxPeerTest::StartDevice(const DeviceObjects& changes, const std::vector<std::string>& absent) {
  DeviceObjects objects = BoxDeviceObjects();
  for (const auto& [oid, v] : changes) objects[oid] = v;
  std::string why;
  ASSERT_TRUE(sim_->StartWithJson(DeviceJson(objects, absent), &why)) << why;
}

void BoxPeerTest::StartPeer(const std::string& json) {
  std::string why;
  ASSERT_TRUE(peer_->Start(json, &why)) << why;
}

void BoxPeerTest::NewSession(const char* host) {
  lst::box::CloseHandles(&s_);
  std::memset(&s_, 0, sizeof s_);
  std::memset(&t_, 0, sizeof t_);
  std::memset(&snmp_, 0, sizeof snmp_);
  std::strcpy(s_.Host, host);
  std::strcpy(snmp_.Community, "public");
}

void BoxPeerTest::OpenAndLogIn() {
  ASSERT_EQ(qzBoxOpenConnectionEx(&s_, &snmp_), 0u);
  ASSERT_EQ(qzBoxAuthenticate(&s_), 0u);
  ASSERT_NE(s_.SessionId, 0u);
}

std::vector<std::string> BoxPeerTest::RequestLines() const {
  std::vector<std::string> out;
  for (const auto& l : peer_->Requests())
    if (l.rfind("GET ", 0) == 0) out.push_back(l);
  return out;
}

std::string BoxPeerTest::LastRequestLine() const {
  auto lines = RequestLines();
  return lines.empty() ? "" : lines.back();
}

}  // namespace lst::test
