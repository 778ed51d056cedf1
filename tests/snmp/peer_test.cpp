// The SNMP module against the device simulator (snmpd on 127.0.0.1 and ::1).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <thread>
#include <vector>

#include "modules/lstsnmp6/mibsnmp.h"
#include "modules/lstsnmp6/snmppp.h"
#include "tests/crypt/freed_watch.h"
#include "tests/harness/harness.h"
#include "tests/harness/ready_wait.h"
#include "tests/peers/device/device_sim.h"

namespace {

using lst::test::DeviceSim;

constexpr const char* kSysName = "1.3.6.1.2.1.1.5.0";
constexpr const char* kSysObjectId = "1.3.6.1.2.1.1.2.0";
constexpr const char* kContactCount = "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.2.1.1";
// Display name (UTF-16LE) of contact row 1.
constexpr const char* kDisplayName1 = "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.3.1.1";

class SnmpPeerTest : public lst::test::ListaraTest {
 protected:
  // One agent for every case of the suite.
  static void SetUpTestSuite() {
    char templ[] = "/tmp/lstsim.XXXXXX";
    dir_ = new std::string(mkdtemp(templ) ? templ : "/tmp/lstsim");
    sim_ = new DeviceSim(*dir_);
    std::string why;
    if (!sim_->Start(DeviceSim::Fixture("full"), &why)) startError_ = new std::string(why);
  }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(*dir_, ec);
    delete dir_;
  }
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_EQ(startError_, nullptr) << *startError_;
    sim_->ClearRequests();
  }

  static void V3(CMibSnmp& m, const char* user = DeviceSim::kUserSha, long auth = 2,
                 long priv = 4, const char* authPw = DeviceSim::kAuthPassword) {
    m.SetSnmpVersion(3);
    m.PopulateV3Parameters("", DeviceSim::kPrivPassword, user, authPw, "tag", "", 3,
                           priv == 1 ? 2 : 3, 1, auth, priv);
  }

  static DeviceSim* sim_;
  static std::string* dir_;
  static std::string* startError_;
};
DeviceSim* SnmpPeerTest::sim_ = nullptr;
std::string* SnmpPeerTest::dir_ = nullptr;
std::string* SnmpPeerTest::startError_ = nullptr;

TEST_F(SnmpPeerTest, ReadsEachKindOfValueOverIpv4AndIpv6) {
  for (const char* address : {"127.0.0.1", "::1", "::1%lo", "localhost"}) {
    SCOPED_TRACE(address);
    CMibSnmp m;
    m.SetCommunityName(DeviceSim::kCommunity);
    m.SetSnmpVersion(1);
    m.SetTimeOut(3);
    ASSERT_EQ(m.SetIPOrIPXAddress(address), 0);

    m.FormPduWithOid(kContactCount);
    EXPECT_EQ(m.SnmpGetErrorCode(), 0);
    EXPECT_EQ(m.SnmpGetIntValue(), 3);
    EXPECT_STREQ(m.SnmpGetPtrToStringValue(), "3");

    m.FormPduWithOid(kSysObjectId);
    EXPECT_STREQ(m.SnmpGetPtrToStringValue(), "1.3.6.1.4.1.32473.2.3.14.1");
    EXPECT_EQ(m.SnmpGetIntValue(), 0);  // answered, not a number

    // UTF-16LE text keeps its zero bytes, and ends in two zero bytes.
    m.FormPduWithOid(kDisplayName1);
    char buf[260];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(m.SnmpGetStringValue(buf, sizeof buf), 0);
    const char expected[] = "A\0l\0i\0c\0e\0 \0A\0r\0c\0h\0e\0r\0\0\0";
    EXPECT_EQ(std::memcmp(buf, expected, sizeof expected - 1), 0);
  }
}

TEST_F(SnmpPeerTest, OneRequestPerConfiguredOid) {
  CMibSnmp m(kContactCount, 3, "127.0.0.1", 1);
  EXPECT_EQ(m.SnmpGetErrorCode(), 0);
  EXPECT_EQ(m.SnmpGetIntValue(), 3);
  char buf[260];
  EXPECT_EQ(m.SnmpGetStringValue(buf), 0);
  EXPECT_STREQ(buf, "3");
  EXPECT_EQ(sim_->Requests().size(), 1u);
  // Setting the OID again asks again, even for the same OID.
  m.FormPduWithOid(kContactCount);
  EXPECT_EQ(m.SnmpGetIntValue(), 3);
  EXPECT_EQ(sim_->Requests().size(), 2u);
}

TEST_F(SnmpPeerTest, MissingObjectsAreNoSuchNameInEveryVersion) {
  const char* missing = "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.3.1.99";
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    CMibSnmp m;
    if (version == 3)
      V3(m);
    else
      m.SetSnmpVersion(version);
    m.SetIPOrIPXAddress("127.0.0.1");
    m.FormPduWithOid(missing);
    EXPECT_EQ(m.SnmpGetErrorCode(), SNMP_CLASS_ERR_STATUS_SET);
    EXPECT_EQ(m.SnmpGetErrorStatus(), SNMP_ERROR_NO_SUCH_NAME);
    EXPECT_EQ(m.SnmpGetPtrToStringValue(), nullptr);
    char buf[260] = "junk";
    EXPECT_NE(m.SnmpGetStringValue(buf), 0);
    EXPECT_STREQ(buf, "");
  }
}

TEST_F(SnmpPeerTest, V3UsersWithShaAesAndMd5Des) {
  struct Case {
    const char* user;
    long auth, priv;
  } cases[] = {{DeviceSim::kUserSha, 2, 4}, {DeviceSim::kUserMd5, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    for (int round = 0; round < 2; ++round) {  // the second reuses the learnt engine id
      CMibSnmp m;
      V3(m, c.user, c.auth, c.priv);
      m.SetIPOrIPXAddress(round ? "::1" : "127.0.0.1");
      m.FormPduWithOid(kSysName);
      EXPECT_EQ(m.SnmpGetErrorCode(), 0);
      EXPECT_STREQ(m.SnmpGetPtrToStringValue(), "simdevice-full");
      EXPECT_EQ(m.IdText1(), "tag");
    }
  }
}

// A device restarts while the program runs: the same engine booted once more,
// the same engine having lost its boot count (its clock starts again below the
// one learnt), a new engine id.  Each is learnt again within the process.
TEST_F(SnmpPeerTest, V3AgentThatRestartsIsLearntAgain) {
  const std::string engine = "80001f88046c73742d73696d";
  struct Step {
    std::string engine;
    unsigned boots;
  } steps[] = {{engine, 5}, {engine, 6}, {engine, 2}, {"", 1}, {engine, 1}};
  auto ask = [](const char* address) {
    CMibSnmp m;
    V3(m);
    m.SetIPOrIPXAddress(address);
    m.FormPduWithOid(kSysName);
    EXPECT_EQ(m.SnmpGetErrorCode(), 0) << address;
    EXPECT_STREQ(m.SnmpGetPtrToStringValue(), "simdevice-full") << address;
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.engine + " boots " + std::to_string(step.boots));
    sim_->SetEngine(step.engine, step.boots);
    std::string why;
    ASSERT_TRUE(sim_->Restart(DeviceSim::Fixture("full"), &why)) << why;
    ask("127.0.0.1");
    ask("::1");
  }
  sim_->SetEngine("", 1);
  ASSERT_TRUE(sim_->Restart(DeviceSim::Fixture("full")));
}

TEST_F(SnmpPeerTest, WrongCredentialsFailWithoutTimingOut) {
  // Right, wrong, right again: each request is made with its own passwords.
  CMibSnmp right;
  V3(right);
  right.SetIPOrIPXAddress("127.0.0.1");
  right.FormPduWithOid(kSysName);
  EXPECT_EQ(right.SnmpGetErrorCode(), 0);

  CMibSnmp wrongPassword;
  V3(wrongPassword, DeviceSim::kUserSha, 2, 4, "not-the-password");
  wrongPassword.SetIPOrIPXAddress("127.0.0.1");
  wrongPassword.FormPduWithOid(kSysName);
  int code = wrongPassword.SnmpGetErrorCode();
  EXPECT_NE(code, 0);
  EXPECT_NE(code, SNMP_CLASS_TIMEOUT);
  EXPECT_EQ(wrongPassword.SnmpGetErrorStatus(), 0);
  right.FormPduWithOid(kSysName);
  EXPECT_EQ(right.SnmpGetErrorCode(), 0);

  // A wrong community gets no answer at all: a time-out after the time given.
  CMibSnmp wrongCommunity;
  wrongCommunity.SetCommunityName("private");
  wrongCommunity.SetSnmpVersion(1);
  wrongCommunity.SetTimeOut(0);  // 0 means 1 second
  wrongCommunity.SetIPOrIPXAddress("127.0.0.1");
  wrongCommunity.FormPduWithOid(kSysName);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(wrongCommunity.SnmpGetErrorCode(), SNMP_CLASS_TIMEOUT);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::milliseconds(2500));
  EXPECT_EQ(wrongCommunity.SnmpGetPtrToStringValue(), nullptr);
  EXPECT_EQ(wrongCommunity.SnmpGetIntValue(), SNMP_CLASS_TIMEOUT);
}

TEST_F(SnmpPeerTest, SecretsAreWipedBeforeTheirMemoryIsFreed) {
  lst::test::ArmFreedWatch();
  {
    // Passwords and a community long enough to live on the heap wherever copied.
    CMibSnmp v3;
    v3.SetSnmpVersion(3);
    v3.PopulateV3Parameters("", "Marker-Secret-4c1d9e privacy", DeviceSim::kUserSha,
                            "Marker-Secret-4c1d9e authentication", "tag", "", 3, 3, 1, 2, 4);
    v3.SetIPOrIPXAddress("127.0.0.1");
    v3.FormPduWithOid(kSysName);
    EXPECT_NE(v3.SnmpGetErrorCode(), 0);  // refused: not the user's passwords

    CMibSnmp v1;
    v1.SetCommunityName("Marker-Secret-4c1d9e community");
    v1.SetSnmpVersion(1);
    v1.SetIPOrIPXAddress("127.0.0.1");
    v1.FormPduWithOid(kSysName);
    EXPECT_EQ(v1.SnmpGetErrorCode(), SNMP_CLASS_TIMEOUT);  // not the device's community
  }
  EXPECT_EQ(lst::test::DisarmFreedWatch(), 0);
}

// Answers the first SNMPv1 GET that reaches 127.0.0.2:161 with a response of the
// same request id that carries no variable binding at all.
void AnswerWithoutBindings(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 5000) <= 0) return;
  unsigned char in[512];
  sockaddr_in from{};
  socklen_t fromLen = sizeof from;
  ssize_t n = recvfrom(fd, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
  // 30 L 02 01 00 04 cl <community> A0 L 02 rl <request id> ...: short lengths only.
  if (n < 12 || in[1] >= 0x80) return;
  size_t c = 5, pdu = c + 2 + in[c + 1], id = pdu + 2;
  if (pdu + 4 > static_cast<size_t>(n) || in[pdu + 1] >= 0x80 ||
      id + 2 + in[id + 1] > static_cast<size_t>(n))
    return;
  std::string reqId(reinterpret_cast<char*>(in) + id, 2 + in[id + 1]);
  std::string body = reqId + std::string("\x02\x01\x00\x02\x01\x00\x30\x00", 8);
  std::string msg = std::string("\x02\x01\x00", 3) +
                    std::string(reinterpret_cast<char*>(in) + c, 2 + in[c + 1]) + "\xA2" +
                    static_cast<char>(body.size()) + body;
  msg = "\x30" + std::string(1, static_cast<char>(msg.size())) + msg;
  sendto(fd, msg.data(), msg.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
}

TEST_F(SnmpPeerTest, AReplyWithoutTheValueIsNoSuccess) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(161);
  inet_pton(AF_INET, "127.0.0.2", &at.sin_addr);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  std::thread device(AnswerWithoutBindings, fd);
  CMibSnmp m(kContactCount, 3, "127.0.0.2", 1);
  int code = m.SnmpGetErrorCode();
  device.join();
  close(fd);
  EXPECT_NE(code, SNMP_CLASS_SUCCESS);
  EXPECT_NE(code, SNMP_CLASS_TIMEOUT);  // it did answer
  EXPECT_EQ(m.SnmpGetPtrToStringValue(), nullptr);
}

TEST_F(SnmpPeerTest, IpxAndUnreachableAddressesFailAlike) {
  CMibSnmp ipx;
  EXPECT_EQ(ipx.SetIPOrIPXAddress("0000000a:00c0a8011400"), 0);
  ipx.FormPduWithOid(kSysName);
  EXPECT_EQ(ipx.SnmpGetErrorCode(), SNMP_CLASS_TL_FAILED);

  // No route in the test's namespace.
  CMibSnmp unreachable;
  unreachable.SetIPOrIPXAddress("192.0.2.1");
  unreachable.FormPduWithOid(kSysName);
  EXPECT_EQ(unreachable.SnmpGetErrorCode(), SNMP_CLASS_TL_FAILED);
  EXPECT_TRUE(sim_->Requests().empty());
}

TEST_F(SnmpPeerTest, SessionClassGetsSeveralVbsAndNext) {
  int status = -1;
  Snmp snmp(status);
  ASSERT_EQ(status, SNMP_CLASS_SUCCESS);
  CTarget target(IpAddress("::1"));
  Vb vbs[2] = {Vb(Oid(kSysName)), Vb(Oid(kContactCount))};
  Pdu pdu(vbs, 2);
  ASSERT_EQ(snmp.get(pdu, target), SNMP_CLASS_SUCCESS);
  ASSERT_EQ(pdu.get_vb_count(), 2);
  EXPECT_STREQ(pdu[0].get_printable_value(), "simdevice-full");
  long count = 0;
  EXPECT_EQ(pdu[1].get_value(count), SNMP_CLASS_SUCCESS);
  EXPECT_EQ(count, 3);

  Pdu next;
  next += Vb(Oid("1.3.6.1.2.1.1.2"));
  ASSERT_EQ(snmp.get_next(next, target), SNMP_CLASS_SUCCESS);
  EXPECT_STREQ(next[0].get_oid().get_printable(), kSysObjectId);
}

TEST_F(SnmpPeerTest, DiscoveryCollectsAnsweringAgents) {
  int status = 0;
  Snmp snmp(status);
  for (snmp_version v : {version1, version3}) {
    UdpAddressCollection found;
    OctetStr community(DeviceSim::kCommunity);
    ASSERT_EQ(snmp.broadcast_discovery(found, 1, UdpAddress("127.0.0.1:161"), v,
                                       v == version1 ? &community : nullptr),
              SNMP_CLASS_SUCCESS);
    ASSERT_EQ(found.size(), 1) << v;
    EXPECT_STREQ(found[0].get_printable(), "127.0.0.1/161");
  }
  UdpAddressCollection six;
  snmp.broadcast_discovery(six, 1, UdpAddress("[::1]/161"), version1);
  ASSERT_EQ(six.size(), 1);
  EXPECT_STREQ(six[0].get_printable(), "[::1]/161");
  snmp.appendToAddCollObj(six, UdpAddress("10.0.0.1/161"));
  EXPECT_EQ(six.size(), 2);
  UdpAddressCollection none;
  EXPECT_EQ(snmp.broadcast_discovery(none, 1, IpxSockAddress("00000000:ffffffffffff/36879"),
                                     version1),
            SNMP_CLASS_TL_FAILED);
}

TEST_F(SnmpPeerTest, DiscoveryStopEndsTheListening) {
  int status = 0;
  Snmp snmp(status);
  std::atomic<bool> stop{false};
  snmp.set_stop_flag(&stop);
  UdpAddressCollection found;
  auto start = std::chrono::steady_clock::now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    stop = true;
  });
  EXPECT_EQ(snmp.broadcast_discovery(found, 20, UdpAddress("127.0.0.1:161"), version1),
            SNMP_CLASS_SUCCESS);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(found.size(), 1);  // answers before the stop stay
}

// The collection holds each answer as soon as its datagram is checked, while the
// listening goes on; so does an answer that waited while another thread's v3
// exchange held the library's lock (a silent peer keeps that exchange going for
// its time-out).  Read from another thread, as a discovery run's walker reads it.
TEST_F(SnmpPeerTest, DiscoveryAddsEachAnswerWhileItListens) {
  constexpr int kListenSeconds = 15;
  for (bool lockTaken : {false, true}) {
    SCOPED_TRACE(lockTaken ? "lock taken by a v3 exchange" : "lock free");
    int silent = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(161);
    at.sin_addr.s_addr = htonl(0x7f000003);  // 127.0.0.3
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << strerror(errno);
    std::thread exchange;
    if (lockTaken) {
      exchange = std::thread([] {
        CMibSnmp m;
        V3(m);
        m.SetTimeOut(2);
        m.SetIPOrIPXAddress("127.0.0.3");
        m.FormPduWithOid(kSysObjectId);
        m.SnmpGetErrorCode();
      });
      // Its first datagram is on the wire: the exchange holds the lock.
      pollfd p{silent, POLLIN, 0};
      bool onTheWire = poll(&p, 1, lst::test::kReadyWaitMs) == 1;
      if (!onTheWire) {
        exchange.join();
        close(silent);
      }
      ASSERT_TRUE(onTheWire);
    }
    std::atomic<bool> stop{false}, returned{false};
    UdpAddressCollection found;
    auto start = std::chrono::steady_clock::now();
    std::thread listen([&] {
      int status = 0;
      Snmp snmp(status);
      snmp.set_stop_flag(&stop);
      OctetStr community(DeviceSim::kCommunity);
      snmp.broadcast_discovery(found, kListenSeconds, UdpAddress("127.0.0.1:161"), version1,
                               &community);
      returned = true;
    });
    auto limit = start + std::chrono::milliseconds(lst::test::kReadyWaitMs);
    while (found.size() == 0 && !returned && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bool listening = !returned;
    auto seen = std::chrono::steady_clock::now() - start;
    int size = found.size();
    stop = true;
    listen.join();
    if (exchange.joinable()) exchange.join();
    close(silent);
    // Seen before the call returned, and before its listening could have ended.
    EXPECT_TRUE(listening);
    EXPECT_LT(seen, std::chrono::seconds(kListenSeconds));
    ASSERT_EQ(size, 1);
    EXPECT_STREQ(found[0].get_printable(), "127.0.0.1/161");
    EXPECT_EQ(found.size(), 1);
  }
}

// net-snmp is not instrumented, so ThreadSanitizer cannot see its parsers write
// their shared note of why a message is malformed: the test program takes that
// call (exported, net-snmp calls it through its PLT) and counts in plain memory.
}  // namespace
unsigned long g_malformedNotes = 0;
extern "C" __attribute__((visibility("default"))) void snmp_set_detail(const char*) {
  ++g_malformedNotes;
}
namespace {

// Listening discoveries read malformed datagrams (net-snmp's parsers note why
// they are malformed in the library's shared state) while another thread
// identifies the device over v1 and v3.  Two listen at once, as two discovery
// runs do.
TEST_F(SnmpPeerTest, DiscoveriesReadMalformedDatagramsWhileAnotherThreadIdentifies) {
  const unsigned short ports[] = {40161, 40162};
  std::atomic<int> listening{2};
  std::atomic<int> identified{0}, failures{0};
  std::thread identify([&] {
    for (int i = 0; i < 200 && (listening > 0 || i < 2); ++i) {
      CMibSnmp m;
      if (i % 2)
        V3(m);
      else
        m.SetSnmpVersion(1);
      m.SetTimeOut(3);
      m.SetIPOrIPXAddress("127.0.0.1");
      m.FormPduWithOid(kSysObjectId);
      if (m.SnmpGetErrorCode() == 0)
        ++identified;
      else
        ++failures;
    }
  });
  std::thread junk([&] {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const std::string datagrams[] = {
        std::string("\x30\x10\x02\x01", 4),                         // cut short
        std::string("\x30\x03\x04\x01\x00", 5),                     // no version
        std::string("\x30\x08\x02\x01\x00\x04\x09public", 13),    // community too long
        std::string("\x30\x0b\x02\x01\x00\x04\x01p\xa2\x84\xff\xff\xff", 13),  // PDU too long
        std::string("\x30\x0a\x02\x01\x03\x30\x02\x02\x01\x04\x00\x30", 12),  // v3, no scoped PDU
        std::string("\x30\x81", 2),
    };
    // Paced, so that the agent's answer still finds room in the listeners' buffers.
    for (size_t sent = 0; listening > 0 && sent < 20000; ++sent) {
      if (sent % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(ports[sent % 2]);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      const std::string& d = datagrams[(sent / 2) % std::size(datagrams)];
      sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    close(fd);
  });
  UdpAddressCollection found[2];
  int results[2] = {-1, -1};
  std::vector<std::thread> listeners;
  for (int i = 0; i < 2; ++i)
    listeners.emplace_back([&, i] {
      int status = 0;
      Snmp snmp(status, ports[i]);
      OctetStr community(DeviceSim::kCommunity);
      results[i] = snmp.broadcast_discovery(found[i], 2, UdpAddress("127.0.0.1:161"), version1,
                                            &community);
      --listening;
    });
  for (auto& t : listeners) t.join();
  junk.join();
  identify.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(results[i], SNMP_CLASS_SUCCESS);
    ASSERT_EQ(found[i].size(), 1);  // only the agent answered
    EXPECT_STREQ(found[i][0].get_printable(), "127.0.0.1/161");
  }
  EXPECT_GE(identified.load(), 2);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(g_malformedNotes, 0u);
}

TEST_F(SnmpPeerTest, ThreadsRequestAtTheSameTime) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 15; ++i) {
        CMibSnmp m;
        if (t % 2)
          V3(m);
        else
          m.SetSnmpVersion(1);
        m.SetTimeOut(3);
        m.SetIPOrIPXAddress(t % 3 ? "127.0.0.1" : "::1");
        m.FormPduWithOid(kContactCount);
        if (m.SnmpGetIntValue() != 3) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
