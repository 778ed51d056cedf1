// The protocol settings and converter dialogs under Xvfb, and their exports in
// lstmngr.so: what they show, what OK stores or runs, and the boxes.
#include <wx/app.h>
#include <wx/activityindicator.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <ctime>

#include "common/ui/dispatch.h"
#include "common/ui/wxstart.h"
#include "manager/editors/converter_dialog.h"
#include "manager/editors/protocol_dialog.h"
#include "manager/editors/protocol_settings.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/protect.h"
#include "platform/registry.h"
#include "tests/harness/file_dialog_answers.h"
#include "tests/harness/harness.h"

namespace {

using namespace lst::mngr;
using lst::test::BoxRecorder;
using lst::test::Click;
using lst::test::FileDialogAnswers;
using lst::test::ModalDialog;

constexpr const char* kProtocolKey = "Software\\KANDRELDATA\\Listara\\Protocol";
constexpr const char* kSettingsKey = "Software\\KANDRELDATA\\Listara\\Settings";

std::string Fixture(const std::string& name) {
  return lst::JoinPath(lst::test::SourceDir(), "tests/manager/fixtures/" + name);
}

void SetDword(const char* keyPath, const char* name, DWORD v) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
}

DWORD TypeOf(const char* name) {
  HKEY key = nullptr;
  DWORD type = REG_NONE, size = 0;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kProtocolKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return type;
  RegQueryValueEx(key, name, nullptr, &type, nullptr, &size);
  RegCloseKey(key);
  return type;
}

class SettingsDialogsTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_TRUE(lst::ui::EnsureWx());
    // wx's own errors go to stderr, not to a box at the next idle time.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
  }
  void TearDown() override {
    for (wxWindow* w : wxTopLevelWindows) w->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();  // deletes the destroyed windows
    setenv("PATH", savedPath_.c_str(), 1);
    ListaraTest::TearDown();
  }
  static void Settle() {
    for (int i = 0; i < 30; ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
  }
  void Shot(wxWindow* w, const std::string& name) {
    const char* dir = std::getenv("LISTARA_SCREENSHOT_DIR");
    if (!dir) return;
    w->Raise();
    for (int i = 0; i < 4; ++i) {
      Settle();
      w->Refresh();
      w->Update();
    }
    wxRect r = w->GetScreenRect();
    wxBitmap shot(r.width, r.height);
    wxMemoryDC mem(shot);
    wxScreenDC screen;
    mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    mem.SelectObject(wxNullBitmap);
    EXPECT_TRUE(shot.SaveFile(std::string(dir) + "/" + name + ".png", wxBITMAP_TYPE_PNG));
  }
  std::string savedPath_;
};

// ------------------------------------------------------------ protocol settings

TEST_F(SettingsDialogsTest, ProtocolOpensOnWhatIsStored) {
  ASSERT_TRUE(WriteProtocolSettings(kProtocolKey, true, {"alice", "pa55", "bob", "pw2"}));
  auto* dlg = new CMNGRProtocolSettings(nullptr);
  ASSERT_TRUE(dlg->OnInitDialog());
  dlg->Show();
  EXPECT_TRUE(dlg->ftp_->GetValue());
  EXPECT_TRUE(dlg->primaryUser_->IsEnabled());
  EXPECT_EQ(dlg->primaryPassword_->GetValue(), "pa55");
  EXPECT_EQ(dlg->secondaryUser_->GetValue(), "bob");
  EXPECT_TRUE(dlg->primaryPassword_->HasFlag(wxTE_PASSWORD));
  Shot(dlg, "protocol_settings");
  // SNMP disables the edits.
  dlg->snmp_->SetValue(true);
  wxCommandEvent click(wxEVT_RADIOBUTTON, 1169);
  dlg->snmp_->GetEventHandler()->ProcessEvent(click);
  EXPECT_FALSE(dlg->primaryUser_->IsEnabled());
  dlg->Destroy();

  SetDword(kProtocolKey, "Is IPX", 1);
  dlg = new CMNGRProtocolSettings(nullptr);
  ASSERT_TRUE(dlg->OnInitDialog());
  EXPECT_TRUE(dlg->snmp_->GetValue());
  EXPECT_FALSE(dlg->ftp_->IsEnabled());
  EXPECT_FALSE(dlg->primaryUser_->IsEnabled());
}

TEST_F(SettingsDialogsTest, ProtocolOkChecksThenStoresProtected) {
  // A plain password of an earlier version.
  SetDword(kProtocolKey, "Protocol Selected", 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kProtocolKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  for (const char* name :
       {"Primary UserName", "Primary Password", "Secondary UserName", "Secondary Password"}) {
    std::string v = std::string(name).find("Primary Password") == 0 ? "plain-old" : "";
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.data()),
                  static_cast<DWORD>(v.size()));
  }
  RegSetValueEx(key, "Primary UserName", 0, REG_SZ, reinterpret_cast<const BYTE*>("alice"), 5);
  RegCloseKey(key);

  auto* dlg = new CMNGRProtocolSettings(nullptr);
  ASSERT_TRUE(dlg->OnInitDialog());
  dlg->Show();
  EXPECT_EQ(dlg->primaryPassword_->GetValue(), "plain-old");
  {
    // A secondary password without its user name: 431, the dialog stays.
    BoxRecorder boxes;
    dlg->secondaryPassword_->ChangeValue("x");
    dlg->OnOK();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Please enter the secondary user name that goes with this password.");
    EXPECT_TRUE(boxes.boxes[0].flags & MB_ICONWARNING);
    EXPECT_TRUE(dlg->IsShown());
    // A blank primary password is emptied.
    dlg->secondaryPassword_->ChangeValue("");
    dlg->primaryPassword_->ChangeValue("   ");
    dlg->OnOK();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(dlg->primaryPassword_->GetValue(), "");
  }
  dlg->primaryPassword_->ChangeValue("plain-old");
  BoxRecorder none;
  dlg->OnOK();
  EXPECT_TRUE(none.boxes.empty());
  EXPECT_EQ(dlg->GetReturnCode(), wxID_OK);
  EXPECT_EQ(TypeOf("Primary Password"), REG_BINARY);
  EXPECT_EQ(ReadProtocolSettings(kProtocolKey).accounts.primaryPassword, "plain-old");
}

TEST_F(SettingsDialogsTest, ProtocolExportRunsTheDialog) {
  ASSERT_TRUE(WriteProtocolSettings(kProtocolKey, true, {"alice", "pa55", "", ""}));
  HMODULE lib = LoadLibrary((common_ + "/lstmngr.so").c_str());
  ASSERT_NE(lib, nullptr);
  auto getProtocol = GetProc<void (*)()>(lib, "GetProtocolSettings");
  ASSERT_NE(getProtocol, nullptr);
  // SNMP and OK from inside the modal loop: the accounts are erased.
  bool seen = false;
  lst::ui::CallAfter([&] {
    wxDialog* dlg = ModalDialog(1008);
    ASSERT_NE(dlg, nullptr);
    seen = dlg->IsModal();
    auto* snmp = dynamic_cast<wxRadioButton*>(dlg->FindWindow(1169));
    snmp->SetValue(true);
    Click(dlg, wxID_OK);
  });
  getProtocol();
  EXPECT_TRUE(seen);
  ProtocolSettingsRead r = ReadProtocolSettings(kProtocolKey);
  EXPECT_FALSE(r.ftp);
  FreeLibrary(lib);
}

// ------------------------------------------------------------------- converter

TEST_F(SettingsDialogsTest, ConverterMachineListAndRefusals) {
  {
    lst::test::CodePageScope cp(932);
    auto* dlg = new CMNGRConverter(nullptr);
    ASSERT_TRUE(dlg->OnInitDialog());
    ASSERT_EQ(dlg->machineList()->GetCount(), 2u);
    EXPECT_EQ(dlg->machineList()->GetString(0), "TX7731J");
    EXPECT_EQ(dlg->machineList()->GetSelection(), 0);
    dlg->Destroy();
  }
  lst::test::CodePageScope cp(1252);
  auto* dlg = new CMNGRConverter(nullptr);
  ASSERT_TRUE(dlg->OnInitDialog());
  dlg->Show();
  EXPECT_EQ(dlg->machineList()->GetCount(), 4u);
  BoxRecorder boxes;
  dlg->TakeDestination(root_ + "/out/anything.xbk", 0);
  EXPECT_EQ(dlg->destinationPath()->GetValue().ToStdString(),
            root_ + "/out/" + DefaultBackupName(std::time(nullptr)));
  EXPECT_EQ(dlg->choice().destination, root_ + "/out");
  dlg->TakeSource(root_ + "/a.CSV");  // CSV after a device backup: 428
  dlg->TakeSource(root_ + "/a.txt");  // 422
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text.substr(0, 28), "A device backup (.xbk) canno");
  EXPECT_TRUE(boxes.boxes[0].flags & MB_ICONWARNING);
  EXPECT_TRUE(boxes.boxes[1].flags & MB_ICONERROR);
  EXPECT_TRUE(dlg->sourcePath()->GetValue().empty());
  Shot(dlg, "converter");
}

TEST_F(SettingsDialogsTest, ConverterStatusWindow) {
  auto* status = new CMNGRConvStatus(nullptr, common_);
  status->Show();
  EXPECT_EQ(status->label()->GetLabel(), "Converting the address book, please wait...");
  EXPECT_TRUE(status->animation()->IsRunning());
  // Closing it is refused: the run cannot be cancelled.
  EXPECT_FALSE(status->Close());
  EXPECT_TRUE(status->IsShown());
  Shot(status, "converter_status");
}

TEST_F(SettingsDialogsTest, HelpOfBothDialogs) {
  BoxRecorder boxes;
  auto* converter = new CMNGRConverter(nullptr);
  ASSERT_TRUE(converter->OnInitDialog());
  Click(converter, 1182);
  auto* protocol = new CMNGRProtocolSettings(nullptr);
  ASSERT_TRUE(protocol->OnInitDialog());
  Click(protocol, 1166);
  EXPECT_TRUE(boxes.boxes.empty());
  // The protocol dialog looks in the install folder first, then in Common.
  ASSERT_EQ(std::remove((common_ + "/listara-help.htb").c_str()), 0);
  Click(protocol, 1166);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The help file could not be found.");
  std::filesystem::copy_file(lst::test::StageDir() + "/Common/listara-help.htb",
                             install_ + "/listara-help.htb");
  Click(protocol, 1166);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(SettingsDialogsTest, ConverterMachinesFromTheConfigurationFile) {
  SetDword(kSettingsKey, "UseConfigFile", 1);
  {
    BoxRecorder boxes;
    auto* dlg = new CMNGRConverter(nullptr);
    EXPECT_EQ(dlg->Run(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The configuration file could not be read.");
  }
  lst::test::WriteFile(install_ + "/ListaraConfig.xml",
                       "<r><ConverterSettings><TX7742 d=\"0\">1</TX7742>"
                       "<TX7742EU d=\"1\">1</TX7742EU><TX7731J>0</TX7731J>"
                       "</ConverterSettings></r>");
  auto* dlg = new CMNGRConverter(nullptr);
  ASSERT_TRUE(dlg->OnInitDialog());
  ASSERT_EQ(dlg->machineList()->GetCount(), 2u);
  EXPECT_EQ(dlg->machineList()->GetString(0), "TX7742");
  EXPECT_EQ(dlg->machineList()->GetString(1), "TX7742EU");
  EXPECT_EQ(dlg->machineList()->GetSelection(), 1);
  EXPECT_TRUE(dlg->machines().fromConfig);
}

TEST_F(SettingsDialogsTest, ConverterOkRunsTheTool) {
  lst::test::CodePageScope cp(1252);
  auto* dlg = new CMNGRConverter(nullptr);
  ASSERT_TRUE(dlg->OnInitDialog());
  dlg->Show();
  {
    BoxRecorder boxes;
    dlg->OnOK();
    dlg->TakeSource(lst::test::WriteFile(root_ + "/book.abc",
                                         lst::test::ReadFile(Fixture("backup.xbk"))));
    dlg->OnOK();
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Please choose the source file.");
    EXPECT_EQ(boxes.boxes[1].text, "Please choose the destination.");
  }
  std::string csv = root_ + "/book.csv";
  dlg->TakeDestination(csv, 1);
  // While the tool runs: the status window animates and the dialog is disabled.
  bool statusShown = false, animating = false, dialogEnabled = true;
  lst::ui::CallAfter([&] {
    if (dlg->status()) {
      statusShown = dlg->status()->IsShown();
      animating = dlg->status()->animation()->IsRunning();
      dialogEnabled = dlg->IsEnabled();
    }
  });
  BoxRecorder none;
  dlg->OnOK();
  EXPECT_TRUE(none.boxes.empty());
  EXPECT_TRUE(statusShown);
  EXPECT_TRUE(animating);
  EXPECT_FALSE(dialogEnabled);
  EXPECT_EQ(dlg->GetReturnCode(), wxID_OK);
  EXPECT_EQ(dlg->status(), nullptr);
  EXPECT_TRUE(dlg->IsEnabled());
  ASSERT_TRUE(lst::FileExists(csv));
  EXPECT_EQ(lst::test::ReadFile(profile_ + "/Listara/ErrorLog.log"), "CONVERSION SUCCESSFUL\n");
}

TEST_F(SettingsDialogsTest, ConverterWithoutJavaShows426) {
  setenv("PATH", (root_ + "/empty").c_str(), 1);
  auto* dlg = new CMNGRConverter(nullptr);
  ASSERT_TRUE(dlg->OnInitDialog());
  dlg->TakeSource(root_ + "/a.abc");
  dlg->TakeDestination(root_ + "/b.csv", 1);
  BoxRecorder boxes;
  dlg->OnOK();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The converter could not be started.");
  EXPECT_EQ(dlg->GetReturnCode(), wxID_OK);
}

TEST_F(SettingsDialogsTest, GetConverterSettingsEndToEnd) {
  lst::test::CodePageScope cp(1252);
  std::string src =
      lst::test::WriteFile(root_ + "/in/book.abc", lst::test::ReadFile(Fixture("backup.xbk")));
  std::string outDir = root_ + "/out dir";
  lst::MakeDirs(outDir);
  HMODULE lib = LoadLibrary((common_ + "/lstmngr.so").c_str());
  ASSERT_NE(lib, nullptr);
  auto getConverter = GetProc<int (*)()>(lib, "GetConverterSettings");
  ASSERT_NE(getConverter, nullptr);

  // Cancel: 0.
  lst::ui::CallAfter([] {
    wxDialog* dlg = ModalDialog(1009);
    ASSERT_NE(dlg, nullptr);
    Click(dlg, wxID_CANCEL);
  });
  EXPECT_EQ(getConverter(), 0);

  // Both Browse buttons answered, then OK: the backup is restored into the folder.
  FileDialogAnswers answers({src, outDir + "/typed-name.xbk"});
  lst::ui::CallAfter([] {
    wxDialog* dlg = ModalDialog(1009);
    ASSERT_NE(dlg, nullptr);
    for (int id : {1189, 1194, int(wxID_OK)}) Click(dlg, id);
  });
  EXPECT_EQ(getConverter(), 1);
  EXPECT_TRUE(lst::FileExists(outDir + "/" + DefaultBackupName(std::time(nullptr))) ||
              lst::FileExists(outDir + "/" + DefaultBackupName(std::time(nullptr) - 60)));
  EXPECT_FALSE(lst::FileExists(outDir + "/typed-name.xbk"));
  EXPECT_EQ(lst::test::ReadFile(profile_ + "/Listara/ErrorLog.log"), "CONVERSION SUCCESSFUL\n");
  FreeLibrary(lib);
}

}  // namespace
