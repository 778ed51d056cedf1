// Device choice: the Upload entries and Device Setting with a stand-in for
// the manager's discovery.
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
#include "tests/store/store_fixture.h"

using namespace lst::core;
using lst::test::Command;
using lst::test::Script;

namespace {

using lst::test::kDeviceKey;
const auto Put = lst::test::PutDeviceValue;
const auto Get = lst::test::GetDeviceValue;

class DeviceChoiceTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetModuleState();
    ASSERT_TRUE(lst::ui::EnsureWx());
    setenv("LISTARA_TEST_DEVICE_KEY", kDeviceKey, 1);
    // Three devices; B at 127.0.0.12 is the one chosen last.
    for (auto [n, name, ip] : {std::tuple{0, "A", "127.0.0.11"}, {1, "B", "127.0.0.12"},
                               {2, "C", "127.0.0.13"}}) {
      Put("Name" + std::to_string(n), name);
      Put("Address" + std::to_string(n), ip);
    }
    Put("Last Selected IP", "127.0.0.12");
    Put("Last Selected Name", "B");
    // A copy of the device book where the store keeps it.
    Write(lst::test::kPublic, "contacts");
    Write(lst::test::kPublicGroups, "groups");
  }
  void TearDown() override {
    unsetenv("LISTARA_TEST_DISCOVERY");
    unsetenv("LISTARA_TEST_DEVICE_KEY");
    StoreTest::TearDown();
  }
  bool CopyKept() const {
    return lst::FileExists(Path(lst::test::kPublic)) && lst::FileExists(Path(lst::test::kPublicGroups));
  }
  bool CopyGone() const {
    return !lst::FileExists(Path(lst::test::kPublic)) && !lst::FileExists(Path(lst::test::kPublicGroups));
  }
  void Run(std::vector<Script::Step> steps) {
    lst::test::FolderDialog dialog(STANDIN_MANAGER_DIR, "DeviceChoiceTest");
    dialog_ = &dialog;
    steps.push_back([](wxFrame* f) {
      if (f->IsShown()) Command(f, kCmdExit);
      return true;
    });
    Script script(std::move(steps));
    dialog.DoModal();
    EXPECT_TRUE(script.finished() || !script.timedOut);
    dialog_ = nullptr;
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    wxMenu* upload = dialog_->UploadSubmenu();
    for (size_t i = 0; upload && i < upload->GetMenuItemCount(); ++i) {
      wxMenuItem* item = upload->FindItemByPosition(i);
      out.push_back(item->GetItemLabelText().utf8_string() + (item->IsChecked() ? "*" : "") +
                    (item->IsEnabled() ? "" : "-"));
    }
    return out;
  }
  lst::test::FolderDialog* dialog_ = nullptr;
};

TEST_F(DeviceChoiceTest, DeviceSettingKeepsOrDropsTheCopy) {
  lst::test::BoxRecorder boxes;
  Run({[&](wxFrame* f) {
    // Discovery leaves B chosen: the copy stays; B's entry carries the check.
    setenv("LISTARA_TEST_DISCOVERY", "Last Selected IP=127.0.0.12", 1);
    Command(f, kCmdDeviceSetting);
    EXPECT_TRUE(CopyKept());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A", "B*", "C"}));
    EXPECT_EQ(dialog_->m_probes.m_nCurrentDevice, 1);
    // C chosen now: the copy goes.
    setenv("LISTARA_TEST_DISCOVERY", "Last Selected IP=127.0.0.13;Last Selected Name=C", 1);
    Command(f, kCmdDeviceSetting);
    EXPECT_TRUE(CopyGone());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A", "B", "C*"}));
    EXPECT_EQ(dialog_->m_probes.m_nCurrentDevice, 2);
    // Nothing matches: entry 0.
    setenv("LISTARA_TEST_DISCOVERY", "Last Selected Name=Z", 1);
    Command(f, kCmdDeviceSetting);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A*", "B", "C"}));
    return true;
  }});
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(DeviceChoiceTest, DiscoveryWithoutDevicesOrThrowing) {
  lst::test::BoxRecorder boxes;
  RegDeleteKey(HKEY_CURRENT_USER, kDeviceKey);
  Run({[&](wxFrame* f) {
    // -1 and no device key: the placeholder entry, no message.
    setenv("LISTARA_TEST_DISCOVERY", "-1", 1);
    Command(f, kCmdDeviceSetting);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"(No device)*-"}));  // a lone radio item is checked
    EXPECT_TRUE(boxes.boxes.empty());
    // A discovery that throws: message 494 and the window closes.
    setenv("LISTARA_TEST_DISCOVERY", "throw", 1);
    Command(f, kCmdDeviceSetting);
    return true;
  }});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The device settings could not be run.");
  EXPECT_EQ(boxes.boxes[0].flags, MB_ICONERROR);
}

TEST_F(DeviceChoiceTest, UploadEntries) {
  lst::test::BoxRecorder boxes;
  Run({[&](wxFrame* f) {
    // Right after the start the checked entry is the current device: choosing
    // it deletes nothing.
    int checked = dialog_->m_nCheckedUploadPosition;
    EXPECT_EQ(dialog_->m_probes.m_nCurrentDevice, checked);
    Command(f, kCmdUploadFirst + checked);
    EXPECT_TRUE(CopyKept());
    setenv("LISTARA_TEST_DISCOVERY", "Last Selected IP=127.0.0.12", 1);
    Command(f, kCmdDeviceSetting);
    EXPECT_EQ(dialog_->m_probes.m_nCurrentDevice, 1);
    // The current device again: nothing deleted.
    Command(f, kCmdUploadFirst + 1);
    EXPECT_TRUE(CopyKept());
    // Another one while the device book is selected: the copy goes, the root
    // is selected and the group nodes are gone.
    wxTreeCtrl* tree = dialog_->m_treeCtrl;
    tree->SelectItem(wxTreeItemId(dialog_->m_deviceItem));
    Command(f, kCmdUploadFirst + 2);
    EXPECT_TRUE(CopyGone());
    EXPECT_EQ(dialog_->m_probes.m_nCurrentDevice, 2);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A", "B", "C*"}));
    EXPECT_EQ(tree->GetSelection(), tree->GetRootItem());
    return true;
  }});
  EXPECT_TRUE(boxes.boxes.empty());
}

// Device Setting with a module folder whose manager library is missing (335)
// or lacks the discovery (102): the message, the copy kept, the window stays.
TEST_F(DeviceChoiceTest, ManagerLibraryMissingOrWithoutDiscovery) {
  namespace fs = std::filesystem;
  lst::test::BoxRecorder boxes;
  std::string folder = temp_ + "/modules";
  fs::create_directories(folder);
  fs::create_symlink(fs::canonical(STANDIN_MANAGER_DIR "/lstres6.so"), folder + "/lstres6.so");
  std::vector<std::string> texts;
  Run({[&](wxFrame* f) {
    std::string own = dialog_->m_szModuleFolder;
    std::strcpy(dialog_->m_szModuleFolder, folder.c_str());
    for (bool withLibrary : {false, true}) {
      if (withLibrary)  // a library of the folder that has no discovery
        fs::create_symlink(fs::canonical(STANDIN_MANAGER_DIR "/lststore.so"),
                           folder + "/lstmngr.so");
      size_t before = boxes.boxes.size();
      Command(f, kCmdDeviceSetting);
      EXPECT_EQ(boxes.boxes.size(), before + 1);
      if (boxes.boxes.size() > before) texts.push_back(boxes.boxes.back().text);
      EXPECT_TRUE(f->IsShown());
      EXPECT_TRUE(CopyKept());
    }
    std::strcpy(dialog_->m_szModuleFolder, own.c_str());
    return true;
  }});
  EXPECT_EQ(texts, (std::vector<std::string>{"The address book manager library could not be loaded.",
                                             "An internal error occurred."}));
}

}  // namespace
