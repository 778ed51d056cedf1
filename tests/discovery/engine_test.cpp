// The discovery run's rules without network: short IPv6 form, ranges, family
// decision, selection code, broadcast time-out and the walk of result sets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "discovery/engine.h"
#include "discovery/frame.h"
#include "tests/discovery/seek_fixture.h"
#include "tests/harness/harness.h"

namespace {

using namespace lst::seek;

TEST(SeekEngine, CompressIPv6Address) {
  struct {
    const char* in;
    const char* out;  // nullptr: refused
  } cases[] = {
      {"FE80:0000:0000:0000:0202:b3ff:fe1e:8329", "fe80::202:b3ff:fe1e:8329"},
      {"2001:0db8:0000:0000:0000:0000:0000:0000", "2001:db8::0"},
      {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
      {"0000:0000:0000:0000:0000:0000:0000:0001", "::1"},
      {"fd77:0000:0000:0000:0000:0000:0000:0010", "fd77::10"},
      // Only the first run of zero groups is shortened.
      {"2001:0000:0001:0000:0000:0002:0003:0004", "2001::1:0:0:2:3:4"},
      {" fd77:0001:0002:0003:0004:0005:0006:0007", "fd77:1:2:3:4:5:6:7"},
      {"fd77:0001:0002:0003:0004:0005:0006:00 7", nullptr},  // cut at the blank
      {"fe80::1%br0", nullptr},
      {"fd77::1", nullptr},
      {"fd77:0001:0002:0003:0004:0005:0006:000g", nullptr},
      {"fd77-0001:0002:0003:0004:0005:0006:0007", nullptr},
      {"fd77:0001:0002:0003:0004:0005:0006:00070", nullptr},
      {"   fd77:0001:0002:0003:0004:0005:0006:0007", nullptr},  // over 40 characters
  };
  for (const auto& c : cases) {
    std::string out = "untouched";
    bool ok = CompressIPv6Address(c.in, out);
    EXPECT_EQ(ok, c.out != nullptr) << c.in;
    EXPECT_EQ(out, c.out ? c.out : "untouched") << c.in;
  }
  std::string out;
  EXPECT_FALSE(CompressIPv6Address(nullptr, out));
}

TEST(SeekEngine, EntryTextsAndRanges) {
  EXPECT_EQ(EntryAddressText(kProtoIpv4, "10.77.0.20/161"), "10.77.0.20");
  EXPECT_EQ(EntryAddressText(kProtoIpv6, "[fd77::20]/161"), "fd77::20");
  EXPECT_EQ(EntryAddressText(kProtoIpv6, "[fe80::1%br0]/161"), "fe80::1%br0");
  EXPECT_EQ(EntryAddressText(kProtoIpx, "00000000:0a0b0c0d0e0f/36879"), "00000000:0a0b0c0d0e0f");

  RangeFilter r;
  r.from = {10, 77, 0, 20};
  r.to = {10, 77, 1, 5};
  struct {
    const char* address;
    bool passes;
  } v4[] = {{"10.77.0.20", true},  {"10.77.1.5", true},   {"10.77.0.255", true},
            {"10.77.0.19", false}, {"10.77.1.6", false},  {"10.76.255.255", false},
            {"9.200.0.30", false}, {"11.0.0.0", false},   {"bad", false}};
  for (const auto& c : v4) EXPECT_EQ(PassesRange(kProtoIpv4, c.address, r), c.passes) << c.address;

  r.localSubnet = false;
  r.v6From = "fd77::20";
  r.v6To = "FD77:0000:0000:0000:0000:0000:0000:0030";
  struct {
    const char* address;
    bool passes;
  } v6[] = {{"fd77::20", true},  {"fd77::30", true},  {"fd77::2a", true},
            {"fd77::1f", false}, {"fd77::31", false}, {"fd77::1:20", false}};
  for (const auto& c : v6) EXPECT_EQ(PassesRange(kProtoIpv6, c.address, r), c.passes) << c.address;
  // Both ends are brought to the lower-case full form, also a 39-character To.
  EXPECT_TRUE(PassesRange(kProtoIpv6, "fd77::25", r));
  r.localSubnet = true;
  EXPECT_TRUE(PassesRange(kProtoIpv6, "fd77::1:20", r));
  EXPECT_TRUE(PassesRange(kProtoIpx, "anything", r));
}

TEST(SeekEngine, FamilyDecision) {
  const std::string arc = "1.3.6.1.4.1.32473.2.3.";
  const unsigned all = 0x1FFFF | kTx7731 | kTx7742 | kRm2;
  struct {
    std::string id;
    unsigned flags;
    std::optional<std::string> model;
    bool candidate;
    unsigned indicator;
  } cases[] = {
      {arc + "14.1", all, {}, true, kDogwood},
      {arc + "14.10", all, {}, false, 0},  // "equals", not "contains"
      {arc + "14.1", all & ~kDogwood, {}, false, 0},
      {arc + "15.3", all, {}, true, kCedar},
      {arc + "21.1", all, {}, true, kArc21And24And35},
      {arc + "35", all, {}, true, kArc21And24And35},
      {arc + "30.1", all, {}, true, kArc28And30},
      {arc + "22.1", kCedar, {}, false, 0},  // row matched, flag off: no later row
      {arc + "99", all, {}, false, 0},
      {"1.3.6.1.4.1.311.1.1.3.1.2", all, "tx-7731", true, 0},
      {"1.3.6.1.4.1.311.1.1.3.1.2", all & ~kTx7731, "TX7731", false, 0},
      {"1.3.6.1.4.1.8072.3.2.10", kTx7742, "tx-7742", true, 0},
      {"1.3.6.1.4.1.311.1.1.3.1.2", kRm2, {}, true, 0},
      {"1.3.6.1.4.1.311.1.1.3.1.2", kRm2, "other", true, 0},
      {"1.3.6.1.4.1.8072.3.2.10", all, "other", false, 0},
  };
  for (const auto& c : cases) {
    int asked = 0;
    FamilyResult r = FamilyDecision(
        c.id, c.flags, [&] { ++asked; return c.model; }, "TX-7731", "TX7731");
    EXPECT_EQ(r.candidate, c.candidate) << c.id;
    EXPECT_EQ(r.indicator, c.indicator) << c.id;
    bool agent = c.id.find("32473") == std::string::npos;
    EXPECT_EQ(asked, agent ? 1 : 0) << c.id;
  }
  EXPECT_TRUE(AsksFaxOid(2, 0));
  EXPECT_TRUE(AsksFaxOid(118, kAlder));
  EXPECT_FALSE(AsksFaxOid(10, kCedar));
  EXPECT_FALSE(AsksFaxOid(132, 0));
}

TEST(SeekEngine, Ipv6SupportCheck) {
  struct {
    bool module;
    const char* check;
    bool on;
  } cases[] = {{false, "9", true}, {true, "", true},   {true, "5", true},  {true, "6", false},
               {true, "10", false}, {true, "x", true}, {true, "-1", true}};
  for (const auto& c : cases)
    EXPECT_EQ(CheckIpv6Support(c.module, c.check, 6), c.on) << c.module << " " << c.check;
}

TEST(SeekEngine, SelectionCode) {
  // Index: TX7731, RM2, TX7742, Dogwood as bits 3..0.
  const int expected[16] = {0, 5, 4, 11, 2, 8, 7, 14, 3, 10, 9, 15, 6, 13, 12, 16};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(SelectionCode(i & 8, i & 4, i & 2, i & 1, true, false), expected[i]) << i;
    EXPECT_EQ(SelectionCode(i & 8, i & 4, i & 2, i & 1, false, true), expected[i]) << i;
    EXPECT_EQ(SelectionCode(i & 8, i & 4, i & 2, i & 1, false, false), 0) << i;
  }
}

class SeekTimeoutTest : public lst::test::SeekModuleTest {
 protected:
  void SetUp() override {
    SeekModuleTest::SetUp();
    all_ = root_ + "/allusers";
    setenv("ALLUSERSPROFILE", all_.c_str(), 1);
    mkdir(all_.c_str(), 0755);
  }
  void TearDown() override {
    unsetenv("ALLUSERSPROFILE");
    SeekModuleTest::TearDown();
  }
  void WriteIni(const char* value) {
    std::ofstream(all_ + "/lstseek.ini") << "[BroadcastTimeout]\nTimeoutValue=" << value << "\n";
  }
  std::string all_;
};

TEST_F(SeekTimeoutTest, TimeoutValueBetween3And30) {
  struct {
    const char* value;
    int def, result;
  } cases[] = {{"31", 15, 15}, {"30", 15, 30}, {"3", 15, 3}, {"2", 15, 15},
               {"7", 15, 7},   {"x", 15, 15},  {"20", 3, 3}};
  for (const auto& c : cases) {
    WriteIni(c.value);
    EXPECT_EQ(GetBroadcastTimeout(c.def, kModuleMode), c.result) << c.value;
  }
  WriteIni("20");
  EXPECT_EQ(GetBroadcastTimeout(15, 10), 15);  // caller-id mode reads nothing
  unlink((all_ + "/lstseek.ini").c_str());
  EXPECT_EQ(GetBroadcastTimeout(15, kModuleMode), 15);
  // Without the language module (no module file loaded) the default.
  WriteIni("20");
  LDDM::ReleaseDiscoveryModule();
  EXPECT_EQ(GetBroadcastTimeout(15, kModuleMode), 15);
}

UdpAddress V4(int last) { return UdpAddress(("10.77.0." + std::to_string(last) + "/161").c_str()); }

TEST(SeekWalk, WalksWhileFillingThenMergesDummyOnly) {
  RunSets run;
  RangeFilter range;
  range.from = {10, 77, 0, 10};
  range.to = {10, 77, 0, 50};
  run.dummy[kProtoIpv4][0] += V4(20);
  run.dummy[kProtoIpv4][0] += V4(40);  // answers only the dummy pass
  run.dummy[kProtoIpv4][0] += V4(60);  // dummy only, outside the range
  std::vector<std::string> asked;
  std::thread walker([&] {
    WalkSet(run, kProtoIpv4, 0, range, [&](const std::string& a) { asked.push_back(a); });
  });
  // The broadcast side: entries arrive while the walk runs.
  run.actual[kProtoIpv4][0] += V4(20);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  run.actual[kProtoIpv4][0] += V4(9);   // below From
  run.actual[kProtoIpv4][0] += V4(50);  // To itself
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  run.actual[kProtoIpv4][0] += V4(10);  // From itself
  run.Complete(kProtoIpv4);
  walker.join();
  EXPECT_EQ(asked, (std::vector<std::string>{"10.77.0.20", "10.77.0.50", "10.77.0.10",
                                             "10.77.0.40"}));
  EXPECT_EQ(run.actual[kProtoIpv4][0].size(), 6);
}

TEST(SeekWalk, StopEndsTheWalkAndIpxNeedsNoMerge) {
  RunSets run;
  RangeFilter range;
  std::vector<std::string> asked;
  std::thread walker([&] {
    WalkSet(run, kProtoIpv6, 1, range, [&](const std::string& a) { asked.push_back(a); });
  });
  run.actual[kProtoIpv6][1] += UdpAddress("[fe80::1%lo]/161");
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  run.stop = true;
  walker.join();  // never completed: only the stop ends it
  EXPECT_EQ(asked, std::vector<std::string>{"fe80::1%lo"});

  RunSets ipx;
  ipx.dummy[kProtoIpx][0] += V4(1);
  ipx.Complete(kProtoIpx);
  asked.clear();
  WalkSet(ipx, kProtoIpx, 0, range, [&](const std::string& a) { asked.push_back(a); });
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(ipx.actual[kProtoIpx][0].size(), 0);
}

TEST(SeekWalk, CollectionKeepsEntriesInPlaceWhileGrowing) {
  UdpAddressCollection c;
  const UdpAddress* first = nullptr;
  for (int i = 0; i < 2000; ++i) {
    c += UdpAddress(("10.77." + std::to_string(i / 250) + "." + std::to_string(i % 250) + "/161").c_str());
    if (i == 0) first = &c[0];
  }
  EXPECT_EQ(first, &c[0]);
  EXPECT_EQ(c.size(), 2000);
  EXPECT_STREQ(c[1999].get_printable(), "10.77.7.249/161");
  UdpAddressCollection copy = c;
  EXPECT_EQ(copy.size(), 2000);
  EXPECT_TRUE(copy.contains(c[1234]));
  c.clear();
  EXPECT_EQ(c.size(), 0);
}

}  // namespace
