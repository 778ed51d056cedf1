// The main window's start with a caller's printer on a simulated device: the
// capability probe of the start-up sets what the window offers.
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/ui/wxstart.h"
#include "core/window/device_probes.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/harness/harness.h"
#include "tests/peers/device/device_sim.h"

namespace fs = std::filesystem;
using namespace lst::core;
using lst::test::DeviceSim;

namespace {

class StartProbeTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_TRUE(lst::test::StartWindowTest(codePage_));
    sim_ = std::make_unique<DeviceSim>(temp_ + "/sim");
    printers_ = temp_ + "/printers.txt";
    std::ofstream(printers_) << "MF\tAcme 570\tsocket://127.0.0.1:9100\n";
    setenv("LISTARA_PRINTERS", printers_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("LISTARA_PRINTERS");
    sim_.reset();
    codePage_.reset();
    ListaraTest::TearDown();
  }
  // Starts the window for the printer and returns its two capability flags.
  std::pair<int, int> StartFor(const char* printer) {
    std::strcpy(Session().printerName, printer);
    Session().selectionMode = 0;
    lst::test::FolderDialog dialog(VIEWER_HASH_LANG_DIR, "StartProbeTest");
    std::pair<int, int> flags{-1, -1};
    EXPECT_TRUE(lst::test::RunWindowSteps(dialog, {[&](wxFrame*) {
                                            flags = {dialog.m_bFaxCapable, dialog.m_bMailCapable};
                                            return true;
                                          }}));
    return flags;
  }

  std::unique_ptr<DeviceSim> sim_;
  std::unique_ptr<lst::test::CodePageScope> codePage_;
  // The start-up's notices (no book holds contacts yet) are answered.
  lst::test::BoxRecorder boxes_;
  std::string printers_;
};

TEST_F(StartProbeTest, CapabilitiesOfTheCallersDevice) {
  std::string why;
  ASSERT_TRUE(sim_->StartWithJson(std::string(R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.2",
                                                  "objects": {")") +
                                      kOidFax + R"(": {"type": "integer", "value": 3}}})",
                                  &why))
      << why;
  EXPECT_EQ(StartFor("MF"), std::make_pair(1, 1));
  // A fax object that does not answer: no fax.
  ASSERT_TRUE(sim_->StartWithJson(R"({"sysObjectID": "1.3.6.1.4.1.32473.2.3.14.2"})", &why))
      << why;
  EXPECT_EQ(StartFor("MF"), std::make_pair(0, 1));
  // A printer the printer layer does not know keeps both.
  EXPECT_EQ(StartFor("Elsewhere"), std::make_pair(1, 1));
}

}  // namespace
