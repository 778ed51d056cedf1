// SNMP reachability checks of the discovery library against the device simulator.
#include <gtest/gtest.h>

#include "discovery/frame.h"
#include "discovery/snmp_settings.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "tests/harness/harness.h"
#include "tests/peers/device/device_sim.h"

namespace {

using lst::test::DeviceSim;
using namespace lst::seek;

class SeekPeerTest : public lst::test::ListaraTest {
 protected:
  // The global module is released before loading so that no earlier test's products remain.
  // nCaller is set after the load.
  void SetUp() override {
    ListaraTest::SetUp();
    sim_ = std::make_unique<DeviceSim>(temp_ + "/device");
    std::string why;
    ASSERT_TRUE(sim_->Start(DeviceSim::Fixture("full"), &why)) << why;
    SetLibraryFolder(common_);
    LDDM::ReleaseDiscoveryModule();
    ASSERT_EQ(LDDM::GetDiscoveryModule()->Load(common_ + "/lstseek.mdl"), 0);
    nCaller = kModuleMode;
  }
  void TearDown() override {
    // The module is released before the simulator stops, mirroring the order in SetUp.
    LDDM::ReleaseDiscoveryModule();
    sim_.reset();
    ListaraTest::TearDown();
  }
  std::unique_ptr<DeviceSim> sim_;
};

// The ID file path comes from the registry's own paths, so TestV3Access reads exactly the file
// written here.
TEST_F(SeekPeerTest, TestV3AccessWithTheToolsIdFile) {
  CSNMPRegistry store(kModuleMode);
  const std::string& idFile = store.paths().idFile;
  EXPECT_TRUE(store.TestV3Access(""));  // no device: nothing to test
  EXPECT_FALSE(store.TestV3Access("127.0.0.1"));  // no IdFile yet
  // The ID file is encrypted into this folder, so it must exist first.
  lst::MakeDirs(idFile.substr(0, idFile.rfind('/')), 0700);
  struct Case {
    const char* user;
    const char* auth;
    int authCode, privCode;
    bool reached;
  } cases[] = {{DeviceSim::kUserSha, DeviceSim::kAuthPassword, 2, 4, true},
               {DeviceSim::kUserMd5, DeviceSim::kAuthPassword, 1, 2, true},
               {DeviceSim::kUserSha, "wrong-password", 2, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.auth);
    // The codes are passed by address, so copies are used to keep the table unchanged.
    int a = c.authCode, p = c.privCode;
    // Each case overwrites the same ID file, so each access test reads only its own user and
    // password.
    ASSERT_NE(EncryptIDFileSized(idFile.c_str(), "LST", c.user, c.auth, DeviceSim::kPrivPassword, &a,
                                 &p, 64),
              0);
    EXPECT_EQ(store.TestV3Access("127.0.0.1"), c.reached);
  }
  // Numeric callers have no crypto module.
  EXPECT_FALSE(CSNMPRegistry(146).TestV3Access("127.0.0.1"));
}

// The function is taken by name from the staged shared library, not from code linked into the
// test.
TEST_F(SeekPeerTest, IsControllerCompatible) {
  HMODULE lib = LoadLibrary((lst::test::StageDir() + "/Common/lstseek.so").c_str());
  ASSERT_NE(lib, nullptr);
  auto compatible = GetProc<int (*)(const char*)>(lib, "IsControllerCompatible");
  ASSERT_NE(compatible, nullptr);
  // The default fixture gives 11. An answer ending in ...2.3.43 gives 12 over both IPv4 and IPv6.
  EXPECT_EQ(compatible("127.0.0.1"), 11);  // ...2.3.14.1
  std::string why;
  ASSERT_TRUE(sim_->StartWithJson(R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.43.7"})", &why)) << why;
  EXPECT_EQ(compatible("127.0.0.1"), 12);
  EXPECT_EQ(compatible("::1"), 12);
  sim_->Stop();
  EXPECT_EQ(compatible("127.0.0.1"), 11);  // no agent
  // A null address returns 0 without any query.
  EXPECT_EQ(compatible(nullptr), 0);
  FreeLibrary(lib);
}

}  // namespace
