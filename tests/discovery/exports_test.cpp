// The exports of lstseek.so that show no window.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dynlib.h"
#include "platform/printerdata.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"

namespace {

struct PrinterAddressResult {
  char address[260];
  int32_t status;
};

constexpr int kOther = -600;
constexpr int kDriverNull = -546;

class SeekExportsTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    stage_ = lst::test::StageDir() + "/Common";
    lib_ = LoadLibrary((stage_ + "/lstseek.so").c_str());
    ASSERT_NE(lib_, nullptr);
    module_ = stage_ + "/lstseek.mdl";
    bad_ = lst::test::WriteFile(temp_ + "/cut.mdl", lst::test::ReadFile(module_).substr(0, 40));
  }
  void TearDown() override {
    if (lib_) FreeLibrary(lib_);
    ListaraTest::TearDown();
  }
  template <typename F>
  F Fn(const char* name) {
    F f = GetProc<F>(lib_, name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  HANDLE Printer(const char* name, const char* community) {
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinter(name, &h, nullptr));
    if (community)
      SetPrinterData(h, "SNMP Community", REG_SZ, reinterpret_cast<const BYTE*>(community),
                     static_cast<DWORD>(std::strlen(community) + 1));
    return h;
  }
  std::string stage_, module_, bad_;
  HMODULE lib_ = nullptr;
};

TEST_F(SeekExportsTest, ResultsOfTheSimpleExports) {
  EXPECT_EQ(Fn<int (*)()>("DoNetworkDiscoveryFax")(), 0);
  EXPECT_EQ(Fn<int (*)()>("DoNetworkDiscoveryRh")(), 1);
  EXPECT_EQ(Fn<int (*)()>("DoNetworkDiscoveryInstaller")(), 1);

  auto address = Fn<PrinterAddressResult (*)(const char*, int)>("GetPrinterAddress");
  PrinterAddressResult r = address("10.0.0.1", 3);
  EXPECT_STREQ(r.address, "");
  EXPECT_EQ(r.status, 1);

  auto addressEx = Fn<PrinterAddressResult (*)(const char*, int, const char*)>("GetPrinterAddressEx");
  auto rhEx = Fn<int (*)(void*, void*, const char*)>("DoNetworkDiscoveryRhEx");
  auto installerEx = Fn<int (*)(const char*, const char*)>("DoNetworkDiscoveryInstallerEx");
  auto settingsEx1 = Fn<int (*)(const char*, HWND, const char*)>("CallSNMPSettingsDlgEx1");
  struct Case {
    const char* what;
    const char* module;
    int status, rh, installer;
  } cases[] = {{"module loads", module_.c_str(), 1, 1, 1},
               {"cut module", bad_.c_str(), 0, 0, 0},
               {"missing module", "/no/such.mdl", 0, 0, 0},
               {"null module", nullptr, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(addressEx("x", 0, c.module).status, c.status);
    EXPECT_EQ(rhEx(nullptr, nullptr, c.module), c.rh);
    EXPECT_EQ(installerEx(c.module, "folder"), c.installer);
    if (!c.installer) {
      EXPECT_EQ(settingsEx1(c.module, nullptr, "folder"), 0);
    }
  }
  EXPECT_EQ(installerEx(module_.c_str(), nullptr), 0);
  EXPECT_EQ(settingsEx1(module_.c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(Fn<int (*)(const char*)>("IsControllerCompatible")(nullptr), 0);
}

TEST_F(SeekExportsTest, DriverCommunityOutcomes) {
  using DiscoveryEx = int32_t (*)(const char*, const char*, HANDLE);
  using DiscoveryPd = int32_t (*)(const char*, const char*, HANDLE, const char*);
  using SettingsFax = int32_t (*)(const char*, HANDLE, HWND);
  using SettingsPd = int32_t (*)(const char*, HANDLE, HWND, const char*);
  auto fax = Fn<DiscoveryEx>("DoNetworkDiscoveryFaxEx");
  auto pd = Fn<DiscoveryPd>("DoNetworkDiscoveryPDEx");
  auto faxDlg = Fn<SettingsFax>("CallSNMPSettingsDlgFaxEx1");
  auto pdDlg = Fn<SettingsPd>("CallSNMPSettingsDlgPDEx1");

  HANDLE withValue = Printer("with-value", "driver-ro");
  HANDLE noValue = Printer("no-value", nullptr);
  HANDLE longValue = Printer("long-value", std::string(300, 'c').c_str());
  HANDLE closed = Printer("closed", "x");
  ClosePrinter(closed);
  const char* m = module_.c_str();
  struct Case {
    const char* what;
    const char* module;
    const char* port;
    HANDLE printer;
    const char* ini;
    int32_t result;
  } cases[] = {
      {"value read", m, "port", withValue, "ini", 0},
      {"no value: public", m, "port", noValue, "ini", 0},
      {"longer than the buffer", m, "port", longValue, "ini", 0},
      {"module that does not load", bad_.c_str(), "port", withValue, "ini", 0},
      {"closed printer handle", m, "port", closed, "ini", kDriverNull},
      {"null printer handle", m, "port", nullptr, "ini", kDriverNull},
      {"null module file", nullptr, "port", withValue, "ini", kOther},
      {"null port", m, nullptr, withValue, "ini", kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fax(c.module, c.port, c.printer), c.result);
    EXPECT_EQ(pd(c.module, c.port, c.printer, c.ini), c.result);
  }
  EXPECT_EQ(pd(m, "port", withValue, nullptr), kOther);
  // The settings dialogs refuse before any window.
  EXPECT_EQ(faxDlg(nullptr, withValue, nullptr), kOther);
  EXPECT_EQ(faxDlg(m, nullptr, nullptr), kDriverNull);
  EXPECT_EQ(faxDlg(m, closed, nullptr), kDriverNull);
  EXPECT_EQ(faxDlg(bad_.c_str(), withValue, nullptr), kOther);
  EXPECT_EQ(pdDlg(m, withValue, nullptr, nullptr), kOther);
  for (HANDLE h : {withValue, noValue, longValue}) ClosePrinter(h);
}

}  // namespace
