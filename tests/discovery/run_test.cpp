// Discovery runs against the device simulator: the broadcasts go to the
// loopback addresses of the test's own network namespace.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "discovery/run.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "platform/env.h"
#include "tests/discovery/seek_fixture.h"
#include "tests/discovery/lab_device.h"
#include "tests/peers/device/device_sim.h"
#include "tests/peers/netlab/netlab.h"

namespace {

using lst::test::DeviceSim;
using namespace lst::seek;
using namespace std::chrono_literals;

constexpr const char* kDevice = lst::test::kLabDeviceJson;

class SeekRunTest : public lst::test::SeekModuleTest {
 protected:
  void SetUp() override {
    SeekModuleTest::SetUp();
    sim_ = std::make_unique<DeviceSim>(temp_ + "/device");
    std::string why;
    ASSERT_TRUE(sim_->StartWithJson(kDevice, &why)) << why;
    // Actual passes of 3 seconds.
    std::string all = root_ + "/allusers";
    mkdir(all.c_str(), 0755);
    setenv("ALLUSERSPROFILE", all.c_str(), 1);
    // The ini under ALLUSERSPROFILE sets the broadcast pass length to 3 seconds, which keeps each
    // run short.
    std::ofstream(all + "/lstseek.ini") << "[BroadcastTimeout]\nTimeoutValue=3\n";
    for (LDDM::COID* p : LDDM::GetDiscoveryModule()->GetProducts()->List()) p->Checked = 1;
    cfg_.ipv4Target = "127.0.0.1:161";
    cfg_.ipv6Target = "[::1]/161";
    cfg_.range.from = {127, 0, 0, 0};
    cfg_.range.to = {127, 255, 255, 255};
  }
  void TearDown() override {
    unsetenv("ALLUSERSPROFILE");
    sim_.reset();
    SeekModuleTest::TearDown();
  }
  // Runs to its end, or stops once it has listed stopAtRows rows, and returns the
  // rows; seen: how long after the start it had them.
  std::vector<FoundDevice> RunOnce(size_t stopAtRows = 0, bool* finished = nullptr,
                                   std::chrono::steady_clock::duration* seen = nullptr) {
    // The row and done callbacks run off the test thread, so rows is guarded by m.
    std::vector<FoundDevice> rows;
    std::mutex m;
    std::atomic<bool> done{false};
    DiscoveryRun run(
        cfg_,
        [&](const FoundDevice& d) {
          std::lock_guard<std::mutex> lock(m);
          rows.push_back(d);
        },
        [&] { done = true; });
    auto start = std::chrono::steady_clock::now();
    run.Start();
    // Polls every 20 ms and gives up after 60 seconds, ending early once stopAtRows rows are
    // present.
    while (!done && std::chrono::steady_clock::now() - start < 60s) {
      std::this_thread::sleep_for(20ms);
      std::lock_guard<std::mutex> lock(m);
      if (stopAtRows && rows.size() >= stopAtRows) break;
    }
    if (seen) *seen = std::chrono::steady_clock::now() - start;
    if (stopAtRows) {
      auto before = std::chrono::steady_clock::now();
      // Stop followed by Join has to return within 5 seconds, even while a pass is still
      // listening.
      run.Stop();
      run.Join();
      EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    }
    run.Join();
    // finished is true only if the run reported its end by itself.
    if (finished) *finished = done;
    return rows;
  }
  void MakeIdFile(const char* auth) {
    cfg_.idFile = root_ + "/lab.id";
    // These are the same auth and priv codes the peer test uses for the SHA user.
    int a = 2, p = 4;
    ASSERT_NE(EncryptIDFileSized(cfg_.idFile.c_str(), "LST", DeviceSim::kUserSha, auth,
                                 DeviceSim::kPrivPassword, &a, &p, 64),
              0);
  }
  std::unique_ptr<DeviceSim> sim_;
  RunConfig cfg_;
};

TEST_F(SeekRunTest, V1OverIpv4AndIpv6) {
  cfg_.ipv6Installed = true;
  cfg_.ipv6Search = true;
  bool finished = false;
  // The IPv4 row comes before the IPv6 row, and both carry the device's identification texts.
  std::vector<FoundDevice> rows = RunOnce(0, &finished);
  EXPECT_TRUE(finished);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].address, "127.0.0.1");
  EXPECT_EQ(rows[1].address, "::1");
  for (const FoundDevice& d : rows) {
    EXPECT_EQ(d.name, "LAB-DEVICE");
    EXPECT_EQ(d.model, "Sim Model 14");
    EXPECT_EQ(d.location, "Lab bench");
    EXPECT_EQ(d.version, 1);
  }
}

TEST_F(SeekRunTest, Version13GivesTwoRowsAndABadIdFileOnlyTheV1Row) {
  // Version 13 asks with both v1 and v3, giving one row per version for the same address.
  cfg_.version = 13;
  MakeIdFile(DeviceSim::kAuthPassword);
  std::vector<FoundDevice> rows = RunOnce();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].version, 1);
  EXPECT_EQ(rows[1].version, 3);
  EXPECT_EQ(rows[1].address, "127.0.0.1");

  // An unreadable ID file silences v3 without stopping the v1 row.
  std::ofstream(cfg_.idFile, std::ios::trunc) << "not an id file";
  rows = RunOnce();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].version, 1);
}

TEST_F(SeekRunTest, OutsideTheRangeNothingIsAskedAndNoCheckedProductListsNothing) {
  cfg_.range.from = {127, 0, 0, 2};
  sim_->ClearRequests();
  EXPECT_TRUE(RunOnce().empty());
  for (const std::string& r : sim_->Requests())
    EXPECT_EQ(r.find("32473.2.3.50"), std::string::npos) << r;

  cfg_.range.from = {127, 0, 0, 1};
  cfg_.range.to = {127, 0, 0, 1};
  // With no product checked, even an answering agent inside the range gives no row.
  for (LDDM::COID* p : LDDM::GetDiscoveryModule()->GetProducts()->List()) p->Checked = 0;
  EXPECT_TRUE(RunOnce().empty());
}

TEST_F(SeekRunTest, StopKeepsItsRowsAndAddsNone) {
  cfg_.version = 13;
  MakeIdFile(DeviceSim::kAuthPassword);
  bool finished = true;
  // The run is stopped after its first row, so the v3 row never arrives and finished stays false.
  std::vector<FoundDevice> rows = RunOnce(1, &finished);
  EXPECT_FALSE(finished);
  EXPECT_EQ(rows.size(), 1u);
}

// Agents on their own namespaces behind bridge br0; real broadcasts.
class SeekLabTest : public SeekRunTest {
 protected:
  // The loopback simulator is dropped and the config reset, and two agents at hosts 20 and 21
  // answer on the lab network.
  void SetUp() override {
    SeekRunTest::SetUp();
    sim_.reset();
    cfg_ = RunConfig{};
    cfg_.ipv6Installed = true;
    cfg_.ipv6Search = true;
    cfg_.range.from = {10, 77, 0, 0};
    cfg_.range.to = {10, 77, 0, 255};
    std::string why;
    ASSERT_TRUE(lab_.Up(&why)) << why;
    for (int host : {20, 21}) ASSERT_TRUE(lab_.AddAgent(host, kDevice, temp_ + "/agent" + std::to_string(host), &why)) << why;
  }
  lst::test::NetLab lab_;
};

TEST_F(SeekLabTest, BroadcastsFindEveryAgentOverIpv4AndIpv6) {
  std::vector<FoundDevice> rows = RunOnce();
  std::vector<std::string> v4, v6;
  for (const FoundDevice& d : rows) {
    EXPECT_EQ(d.name, "LAB-DEVICE") << d.address;
    (d.address.find(':') == std::string::npos ? v4 : v6).push_back(d.address);
  }
  std::sort(v4.begin(), v4.end());
  EXPECT_EQ(v4, (std::vector<std::string>{"10.77.0.20", "10.77.0.21"}));
  // The agents answer FF02::1 from their link-local addresses: the scope is kept,
  // so the rows were reachable for identification.
  ASSERT_EQ(v6.size(), 2u);
  for (const std::string& a : v6) {
    // Each IPv6 row is link-local and keeps its "%br0" scope.
    EXPECT_EQ(a.rfind("fe80::", 0), 0u) << a;
    EXPECT_EQ(a.substr(a.size() - 4), "%br0") << a;
  }
}

// Rows as "address vN", sorted.
std::vector<std::string> RowTexts(const std::vector<FoundDevice>& rows) {
  std::vector<std::string> texts;
  for (const FoundDevice& d : rows) texts.push_back(d.address + " v" + std::to_string(d.version));
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Both agents answer the broadcast at once.  The actual pass listens 30 seconds
// after the 3-second dummy pass: rows listed sooner were identified while it
// listened, and a stop then keeps them.
TEST_F(SeekLabTest, RowsArriveWhileTheBroadcastListensAndAStopKeepsThem) {
  std::ofstream(std::string(getenv("ALLUSERSPROFILE")) + "/lstseek.ini", std::ios::trunc)
      << "[BroadcastTimeout]\nTimeoutValue=30\n";
  cfg_.ipv6Search = false;
  bool finished = true;
  std::chrono::steady_clock::duration seen{};
  std::vector<FoundDevice> rows = RunOnce(2, &finished, &seen);
  // 33 seconds is the 3-second dummy pass plus the 30-second actual pass, so meeting this bound
  // shows the rows came while the broadcast was still listening.
  EXPECT_LT(seen, 33s);
  EXPECT_FALSE(finished);
  EXPECT_EQ(RowTexts(rows), (std::vector<std::string>{"10.77.0.20 v1", "10.77.0.21 v1"}));
}

// Requests an agent's script answered (its log in the agent's work folder).
std::string AgentRequests(const std::string& dir) {
  std::ifstream in(dir + "/requests.log");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// With a one-address range only agent 21 is identified. Agent 20's log shows no identification
// request.
TEST_F(SeekLabTest, RangeBoundsAskOnlyTheAgentsInside) {
  cfg_.ipv6Search = false;
  cfg_.range.from = {10, 77, 0, 21};
  cfg_.range.to = {10, 77, 0, 21};
  std::vector<FoundDevice> rows = RunOnce();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].address, "10.77.0.21");
  EXPECT_EQ(AgentRequests(temp_ + "/agent20").find("32473.2.3.50"), std::string::npos);
  EXPECT_NE(AgentRequests(temp_ + "/agent21").find("32473.2.3.50"), std::string::npos);
}

// A v3 broadcast still finds both agents, and every row carries version 3.
TEST_F(SeekLabTest, V3BroadcastFindsTheAgentsByTheirReports) {
  cfg_.ipv6Search = false;
  cfg_.version = 3;
  MakeIdFile(DeviceSim::kAuthPassword);
  std::vector<std::string> v3;
  for (const FoundDevice& d : RunOnce()) {
    EXPECT_EQ(d.version, 3);
    v3.push_back(d.address);
  }
  std::sort(v3.begin(), v3.end());
  EXPECT_EQ(v3, (std::vector<std::string>{"10.77.0.20", "10.77.0.21"}));
}

TEST_F(SeekLabTest, ProductWithMatchingIdAndOtherModelIsNotListed) {
  // Same sysObjectID as the others, a model text without the product's Key.
  std::string other = kDevice;
  // The model text no longer contains the product's Key "Sim Model 14".
  other.replace(other.find("Sim Model 14"), 12, "Lab Printer 9");
  std::string why;
  ASSERT_TRUE(lab_.AddAgent(22, other, temp_ + "/agent22", &why)) << why;
  cfg_.ipv6Search = false;
  EXPECT_EQ(RowTexts(RunOnce()), (std::vector<std::string>{"10.77.0.20 v1", "10.77.0.21 v1"}));
  // It was identified: its model was read.
  EXPECT_NE(AgentRequests(temp_ + "/agent22").find("32473.2.3.50.1.2.3.1.3"), std::string::npos);
}

TEST_F(SeekLabTest, Version13ListsEachAgentTwiceAndOnlyOverV1WithABadIdFile) {
  cfg_.ipv6Search = false;
  cfg_.version = 13;
  MakeIdFile(DeviceSim::kAuthPassword);
  EXPECT_EQ(RowTexts(RunOnce()), (std::vector<std::string>{"10.77.0.20 v1", "10.77.0.20 v3",
                                                             "10.77.0.21 v1", "10.77.0.21 v3"}));
  // Undecryptable: the v3 answers are not identified, no message.
  std::ofstream(cfg_.idFile, std::ios::trunc) << "not an id file";
  EXPECT_EQ(RowTexts(RunOnce()), (std::vector<std::string>{"10.77.0.20 v1", "10.77.0.21 v1"}));
}

// IPv4 is off. The target is written in full, but the row shows the short form.
TEST_F(SeekLabTest, Ipv6RowOfAGlobalAddressIsShort) {
  cfg_.ipv4Search = false;
  cfg_.ipv6Target = "[fd77:0000:0000:0000:0000:0000:0000:0021]/161";
  EXPECT_EQ(RowTexts(RunOnce()), (std::vector<std::string>{"fd77::21 v1"}));
}

}  // namespace

namespace {

TEST(SeekProtocols, OwnAddressFromTheInterfaceList) {
  // Creating links needs the test's own network namespace, where only loopback exists at the
  // start.
  ASSERT_TRUE(lst::test::InPrivateNetworkNamespace());
  InstalledProtocols before = CheckInstalledProtocols();
  EXPECT_FALSE(before.ipv4Present);  // loopback only
  EXPECT_FALSE(before.ipv6Installed);
  EXPECT_FALSE(before.ipxUsable);
  // A veth pair gives one IPv4 address and one IPv6 address on an interface that is up. nodad
  // skips duplicate address detection.
  ASSERT_EQ(system("ip link add lab0 type veth peer name lab1 && ip link set lab1 up && "
                   "ip addr add 10.77.0.1/24 dev lab0 && "
                   "ip -6 addr add fd77::1/64 dev lab0 nodad && ip link set lab0 up"),
            0);
  InstalledProtocols after = CheckInstalledProtocols();
  (void)system("ip link del lab0");
  EXPECT_TRUE(after.ipv4Present);
  EXPECT_TRUE(after.ipPresent);
  EXPECT_TRUE(after.ipv6Installed);
  EXPECT_FALSE(after.ipxUsable);  // IPX is never usable
  EXPECT_EQ(DottedText(after.ownAddress), "10.77.0.1");
  // The /24 prefix becomes the mask 255.255.255.0.
  EXPECT_EQ(DottedText(after.mask), "255.255.255.0");
}

}  // namespace
