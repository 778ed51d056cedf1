// Refreshing a book: the device book is probed at its stored address and, when
// silent there, at the address its name has now (the device simulator answers
// on 127.0.0.1, port 161, in the test's network namespace).
#include <unistd.h>
#include <wx/menu.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/env.h"
#include "platform/registry.h"
#include "tests/core/window/device_key.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/peers/device/device_sim.h"
#include "tests/store/store_fixture.h"

namespace fs = std::filesystem;
using namespace lst::core;
using lst::test::Command;
using lst::test::DeviceSim;
using lst::test::Script;

namespace {

using lst::test::kDeviceKey;
const auto Put = lst::test::PutDeviceValue;
const auto Get = lst::test::GetDeviceValue;

class RefreshTest : public lst::test::StoreTest {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::path("/tmp") / ("refresh-sim-" + std::to_string(getpid()));
    sim_ = new DeviceSim(dir_);
    std::string why;
    started_ = sim_->StartWithJson(
        R"({"sysName": "dev", "sysObjectID": "1.3.6.1.4.1.32473.2.3.14.1",
            "objects": {"1.3.6.1.2.1.43.5.1.1.16.1": {"type": "string", "value": "P"},
                        "1.3.6.1.2.1.25.3.2.1.3.1": {"type": "string", "value": "D"}}})",
        &why);
    if (!started_) std::fprintf(stderr, "simulator: %s\n", why.c_str());
  }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
    fs::remove_all(dir_);
  }
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(started_);
    ResetModuleState();
    ASSERT_TRUE(lst::ui::EnsureWx());
    calls_ = dir_ + "/book-calls-" + std::to_string(counter_++);
    setenv("LISTARA_TEST_BOOK_CALLS", calls_.c_str(), 1);
    Put("Name0", "localhost");
    Write(lst::test::kPublic, "contacts");
    Write(lst::test::kPublicGroups, "groups");
  }
  void TearDown() override {
    unsetenv("LISTARA_TEST_BOOK_CALLS");
    StoreTest::TearDown();
  }
  // The book imports the manager stand-in was asked for, one "book index" a line.
  std::string BookCalls() const { return lst::FileExists(calls_) ? lst::test::ReadFile(calls_) : ""; }
  void Run(std::vector<Script::Step> steps) {
    lst::test::FolderDialog dialog(STANDIN_MANAGER_DIR, "RefreshTest");
    dialog_ = &dialog;
    steps.push_back([](wxFrame* f) {
      Command(f, kCmdExit);
      return true;
    });
    Script script(std::move(steps));
    dialog.DoModal();
    EXPECT_TRUE(script.finished());
    dialog_ = nullptr;
  }
  bool CopyGone() const {
    return !lst::FileExists(Path(lst::test::kPublic)) && !lst::FileExists(Path(lst::test::kPublicGroups));
  }
  // The device checked in the Upload menu, then its book node selected (which opens it).
  void SelectDevice(int index) {
    dialog_->m_nCheckedUploadPosition = index;
    dialog_->m_probes.m_nCurrentDevice = index;
    dialog_->m_treeCtrl->SelectItem(wxTreeItemId(dialog_->m_deviceItem));
  }

  static inline std::string dir_;
  static inline DeviceSim* sim_ = nullptr;
  static inline bool started_ = false;
  static inline int counter_ = 0;
  std::string calls_;
  lst::test::FolderDialog* dialog_ = nullptr;
};

TEST_F(RefreshTest, DeviceMovedIsFoundByItsName) {
  lst::test::BoxRecorder boxes;
  Put("Address0", "127.0.0.2");  // nothing answers there
  Run({[&](wxFrame* f) {
    SelectDevice(0);
    Command(f, kCmdRefreshBook);
    EXPECT_EQ(Get("Address0"), "127.0.0.1");
    EXPECT_EQ(dialog_->m_strDeviceAddress, "127.0.0.1");
    // The device node selected again fetched the book once, with no probe of its
    // own, and took the refresh flag.
    EXPECT_EQ(BookCalls(), "Device Address Book 0\n");
    EXPECT_EQ(dialog_->m_bRefreshingDeviceBook, 0);
    EXPECT_TRUE(CopyGone());
    EXPECT_EQ(dialog_->m_treeCtrl->GetSelection(), wxTreeItemId(dialog_->m_deviceItem));
    EXPECT_TRUE(f->IsEnabled());
    return true;
  }});
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RefreshTest, DeviceAtItsAddressOrNone) {
  lst::test::BoxRecorder boxes;
  Put("Address0", "127.0.0.1");
  Run({[&](wxFrame* f) {
    // No current device: message 211, nothing dropped.
    SelectDevice(-1);
    Command(f, kCmdRefreshBook);
    EXPECT_FALSE(CopyGone());
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(BookCalls(), "");
    // The device book at its stored address: refreshed there.
    SelectDevice(0);
    Command(f, kCmdRefreshBook);
    EXPECT_TRUE(CopyGone());
    EXPECT_EQ(dialog_->m_strDeviceAddress, "127.0.0.1");
    EXPECT_EQ(BookCalls(), "Device Address Book 0\n");
    return true;
  }});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "No device has been selected. Choose a device first.");
  EXPECT_EQ(boxes.boxes[0].flags, MB_ICONEXCLAMATION);
}

TEST_F(RefreshTest, SilentDeviceHandsOverToDeviceSetting) {
  lst::test::BoxRecorder boxes;
  Put("Name0", "127.0.0.3");  // its name gives no other address
  Put("Address0", "127.0.0.3");
  Put("Last Selected IP", "127.0.0.3");  // discovery keeps it: the copy stays
  setenv("LISTARA_TEST_DEVICE_KEY", kDeviceKey, 1);
  setenv("LISTARA_TEST_DISCOVERY", "Last Selected IP=127.0.0.3", 1);
  Run({[&](wxFrame* f) {
    SelectDevice(0);
    Command(f, kCmdRefreshBook);
    EXPECT_EQ(dialog_->m_bRefreshingDeviceBook, 0);
    EXPECT_FALSE(CopyGone());
    // Device Setting ran: the Upload entries were read again.
    wxMenu* upload = dialog_->UploadSubmenu();
    EXPECT_EQ(upload->FindItemByPosition(0)->GetItemLabelText().utf8_string(), "127.0.0.3");
    return true;
  }});
  unsetenv("LISTARA_TEST_DISCOVERY");
  unsetenv("LISTARA_TEST_DEVICE_KEY");
}

TEST_F(RefreshTest, OtherBooks) {
  lst::test::BoxRecorder boxes;
  GroupFileFixture groups;
  groups.Group(5, "Team");
  Write(lst::test::kPrivateGroups, groups.Build());
  Run({[&](wxFrame* f) {
    wxTreeCtrl* tree = dialog_->m_treeCtrl;
    wxTreeItemIdValue cookie;
    wxTreeItemId folder = tree->GetFirstChild(wxTreeItemId(dialog_->m_privateItem), cookie);
    EXPECT_EQ(tree->GetChildrenCount(folder, false), 1u);
    GroupFileFixture more;
    more.Group(5, "Team");
    more.Group(6, "Other");
    Write(lst::test::kPrivateGroups, more.Build());
    tree->SelectItem(folder);
    Command(f, kCmdRefreshBook);
    folder = tree->GetFirstChild(wxTreeItemId(dialog_->m_privateItem), cookie);
    EXPECT_EQ(tree->GetChildrenCount(folder, false), 2u);
    EXPECT_EQ(tree->GetSelection(), wxTreeItemId(dialog_->m_privateItem));
    // The MAPI and Outlook copies are dropped so that they are read again.
    for (auto [node, file] : {std::pair{dialog_->m_mapiItem, "MapiConDB"},
                              std::pair{dialog_->m_outlookItem, "OutlookConDB"}}) {
      Write(file, "copy");
      tree->SelectItem(wxTreeItemId(node));
      Command(f, kCmdRefreshBook);
      EXPECT_FALSE(lst::FileExists(Path(file))) << file;
      EXPECT_EQ(tree->GetSelection(), wxTreeItemId(node));
    }
    EXPECT_FALSE(CopyGone());
    return true;
  }});
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
