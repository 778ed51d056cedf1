// The SNMP settings dialog through the library's exports (under Xvfb).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <filesystem>
#include <functional>

#include "common/langmodule.h"
#include "common/ui/dispatch.h"
#include "common/ui/owner.h"
#include "common/ui/wxstart.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/discovery/gui_util.h"
#include "tests/harness/harness.h"

namespace fs = std::filesystem;

namespace {

using CallEx1Fn = int (*)(const char*, HWND, const char*);

wxDialog* FindSettingsDialog() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && d->GetId() == 3002) return d;
  return nullptr;
}

template <typename T>
T* Get(wxDialog* d, int id) {
  return dynamic_cast<T*>(d->FindWindow(id));
}

void Send(wxWindow* w, wxEventType type) { lst::test::SendCommand(w, type); }
void Pick(wxDialog* d, int radioId) {
  Get<wxRadioButton>(d, radioId)->SetValue(true);
  Send(d->FindWindow(radioId), wxEVT_RADIOBUTTON);
}
void Choose(wxDialog* d, int listId, int entry) {
  Get<wxChoice>(d, listId)->SetSelection(entry);
  Send(d->FindWindow(listId), wxEVT_CHOICE);
}
void Click(wxDialog* d, int id) { Send(d->FindWindow(id), wxEVT_BUTTON); }
bool Enabled(wxDialog* d, int id) { return d->FindWindow(id)->IsEnabled(); }

class SnmpDialogTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_TRUE(lst::ui::EnsureWx());
    // Loaded from the build's own folder: the library stays mapped between tests.
    stage_ = lst::test::StageDir() + "/Common";
    lib_ = LoadLibrary((stage_ + "/lstseek.so").c_str());
    ASSERT_NE(lib_, nullptr);
    call_ = GetProc<CallEx1Fn>(lib_, "CallSNMPSettingsDlgEx1");
    ASSERT_NE(call_, nullptr);
    module_ = stage_ + "/lstseek.mdl";
  }
  void TearDown() override {
    if (lib_) FreeLibrary(lib_);
    ListaraTest::TearDown();
  }
  // Runs the dialog; act runs on it once it is up (it must end the dialog).
  int Run(const std::function<void(wxDialog*)>& act, const char* module = nullptr, HWND parent = nullptr) {
    bool seen = false;
    lst::ui::CallAfter([&] {
      wxDialog* d = FindSettingsDialog();
      if (!d) return;
      seen = true;
      act(d);
      if (d->IsModal()) d->EndModal(wxID_CANCEL);
    });
    int rc = call_(module ? module : module_.c_str(), parent, "folder");
    EXPECT_TRUE(seen);
    return rc;
  }
  static std::string Text(const std::string& key, const char* name) {
    HKEY h = nullptr;
    char buf[600];
    DWORD size = sizeof buf, type = 0;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return "<none>";
    LONG rc = RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS) return "<none>";
    if (type == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(buf));
    return std::string(buf, size);
  }
  std::string DeviceKey() {
    HMODULE lang = lst::LoadLanguageModule(stage_);
    std::string key = lst::ReadLangString(lang, 515);
    FreeLibrary(lang);
    return key;
  }

  std::string stage_, module_;
  HMODULE lib_ = nullptr;
  CallEx1Fn call_ = nullptr;
  const std::string settingsKey_ = "Software\\KANDRELDATA\\SNMP Settings\\Listara";
};

TEST_F(SnmpDialogTest, OkByUserNameStoresWhereTheViewerReads) {
  lst::test::BoxRecorder boxes;
  std::string idFile = profile_ + "/.listara/.listara.id";
  struct {
    wxSize size;
    wxPoint at;
    bool v3Offered = false;
    wxString caption, community;
  } seen;
  int rc = Run([&](wxDialog* d) {
    seen.size = d->GetSize();
    seen.at = d->GetPosition();
    seen.caption = d->GetTitle();
    seen.community = Get<wxTextCtrl>(d, 3048)->GetValue();
    seen.v3Offered = Enabled(d, 3021) && Enabled(d, 3022);
    EXPECT_TRUE(Enabled(d, wxID_OK));  // "V1,V2" with "public"
    Pick(d, 3022);
    Pick(d, 3029);
    Get<wxTextCtrl>(d, 3026)->SetValue("listara");
    Get<wxTextCtrl>(d, 3030)->SetValue("auth-pass-1");
    Choose(d, 3033, 1);
    Choose(d, 3034, 2);
    EXPECT_FALSE(Enabled(d, wxID_OK));  // AES needs the privacy password
    Get<wxTextCtrl>(d, 3031)->SetValue("priv-pass-1");
    Get<wxTextCtrl>(d, 3048)->SetValue(wxString::FromUTF8("ro-comm\xC3\xA9"));  // the accent is dropped
    EXPECT_EQ(Get<wxTextCtrl>(d, 3048)->GetValue(), "ro-comm");
    EXPECT_TRUE(Enabled(d, wxID_OK));
    for (int id : {3026, 3030, 3031, 3033, 3034}) EXPECT_TRUE(Enabled(d, id)) << id;
    EXPECT_FALSE(Enabled(d, 3028));
    lst::test::SaveScreenshot(d, "snmp_settings_full.png");
    Click(d, wxID_OK);
  });
  EXPECT_EQ(rc, 1);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(seen.size, wxSize(372, 550));
  EXPECT_EQ(seen.at, wxPoint(150, 150));
  EXPECT_EQ(seen.caption, "SNMP Settings");
  EXPECT_EQ(seen.community, "public");
  EXPECT_TRUE(seen.v3Offered);

  EXPECT_EQ(Text(settingsKey_, "SNMPVersion"), "13");
  EXPECT_EQ(Text(settingsKey_, "IDFilePath"), idFile);
  EXPECT_EQ(Text(settingsKey_, "LastSelectedIDFilePath"), idFile);
  EXPECT_EQ(Text(DeviceKey(), "SNMPCommunityName"), std::string("ro-comm", 8));

  // The credentials file as the crypto module reads it back, with its backup.
  char t1[64] = {}, user[64] = {}, auth[64] = {}, priv[64] = {};
  int authCode = 0, privCode = 0;
  ASSERT_NE(DecryptIDFileSized(idFile.c_str(), t1, user, auth, priv, 64, &authCode, &privCode), 0);
  EXPECT_STREQ(t1, "LST");
  EXPECT_STREQ(user, "listara");
  EXPECT_STREQ(auth, "auth-pass-1");
  EXPECT_STREQ(priv, "priv-pass-1");
  EXPECT_EQ(authCode, 2);
  EXPECT_EQ(privCode, 4);
  EXPECT_TRUE(fs::exists(profile_ + "/.listara/.listaraLastselectedIDfile.id"));
  struct stat st{};
  ASSERT_EQ(stat((profile_ + "/.listara").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(idFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Opened again: the stored values come back.
  Run([&](wxDialog* d) {
    EXPECT_TRUE(Get<wxRadioButton>(d, 3022)->GetValue());
    EXPECT_TRUE(Get<wxRadioButton>(d, 3029)->GetValue());
    EXPECT_EQ(Get<wxTextCtrl>(d, 3023)->GetValue(), idFile);
    EXPECT_EQ(Get<wxTextCtrl>(d, 3048)->GetValue(), "ro-comm");
  });
}

TEST_F(SnmpDialogTest, RefusalsAndTheIdFileWay) {
  lst::test::BoxRecorder boxes;
  std::string chosen = temp_ + "/chosen.id";
  int a = 1, p = 1;
  ASSERT_NE(EncryptIDFileSized(chosen.c_str(), "LST", "listara-md5", "auth-pass-1", "", &a, &p, 64), 0);
  fs::create_directories(profile_ + "/.listara/.listara.id");  // EncryptIDFile cannot write there
  Run([&](wxDialog* d) {
    // A community beginning with a blank is refused, except with "V3".
    Get<wxTextCtrl>(d, 3048)->SetValue(" x");
    Click(d, wxID_OK);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "The community name must not begin with a blank.");
    EXPECT_TRUE(d->IsModal());
    // The user-name way fails to write the file: the dialog stays.
    Pick(d, 3021);
    EXPECT_FALSE(Enabled(d, 3048));
    Pick(d, 3029);
    Get<wxTextCtrl>(d, 3026)->SetValue("listara-md5");
    Get<wxTextCtrl>(d, 3030)->SetValue("auth-pass-1");
    EXPECT_FALSE(Enabled(d, 3031));  // first privacy entry: no password
    Click(d, wxID_OK);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, "Unable to Generate IDFIle");
    EXPECT_EQ(boxes.boxes[1].caption, "Error");
    EXPECT_TRUE(d->IsModal());
    Click(d, 3035);  // Restore Default
    EXPECT_TRUE(Get<wxRadioButton>(d, 3020)->GetValue());
    EXPECT_EQ(Get<wxTextCtrl>(d, 3026)->GetValue(), "");
    EXPECT_EQ(Get<wxTextCtrl>(d, 3048)->GetValue(), "public");
  });
  fs::remove(profile_ + "/.listara/.listara.id");

  // What the failed OK stored stays: version 3 by the tool's own file.
  std::string idFile = profile_ + "/.listara/.listara.id";
  EXPECT_EQ(Text(settingsKey_, "SNMPVersion"), "3");
  EXPECT_EQ(Text(settingsKey_, "LastSelectedIDFilePath"), idFile);

  // The file way: a file chosen earlier is copied over the tool's own on OK.
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, settingsKey_.c_str(), 0, KEY_WRITE, &h), ERROR_SUCCESS);
  RegSetValueEx(h, "LastSelectedIDFilePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(chosen.data()),
                static_cast<DWORD>(chosen.size()));
  RegCloseKey(h);
  int rc = Run([&](wxDialog* d) {
    EXPECT_TRUE(Get<wxRadioButton>(d, 3021)->GetValue());
    EXPECT_TRUE(Get<wxRadioButton>(d, 3024)->GetValue());
    EXPECT_EQ(Get<wxTextCtrl>(d, 3023)->GetValue(), chosen);
    EXPECT_TRUE(Enabled(d, wxID_OK));
    EXPECT_FALSE(Enabled(d, 3026));
    Click(d, wxID_OK);
  });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(Text(settingsKey_, "IDFilePath"), idFile);
  EXPECT_EQ(Text(settingsKey_, "LastSelectedIDFilePath"), chosen);
  EXPECT_EQ(lst::test::ReadFile(idFile), lst::test::ReadFile(chosen));
  EXPECT_EQ(Text(DeviceKey(), "SNMPCommunityName"), "<none>");  // "V3": the community is not stored
}

TEST_F(SnmpDialogTest, OwnedByTheCallersWindow) {
  wxFrame owner(nullptr, wxID_ANY, "caller");
  owner.Show();
  HWND handle = lst::ui::HandleOf(&owner);
  ASSERT_NE(handle, nullptr);
  wxWindow* parent = nullptr;
  Run([&](wxDialog* d) { parent = d->GetParent(); }, nullptr, handle);
  EXPECT_EQ(parent, &owner);
}

TEST_F(SnmpDialogTest, SmallLayoutWithoutTheVersionChoice) {
  // The same module without the "SNMP" check.
  std::string bytes = lst::test::ReadFile(module_);
  std::string check = std::string("\x01\x00", 2) + "\x04SNMP\x08v1:v2:v3";
  ASSERT_EQ(bytes.substr(bytes.size() - check.size()), check);
  std::string smallModule = lst::test::WriteFile(temp_ + "/small.mdl",
                                                 bytes.substr(0, bytes.size() - check.size()) + std::string(2, '\0'));
  lst::test::BoxRecorder boxes;
  wxSize size;
  wxPoint at;
  bool versionShown = true;
  int rc = Run(
      [&](wxDialog* d) {
        size = d->GetSize();
        at = d->GetPosition();
        versionShown = d->FindWindow(3020)->IsShown();
        lst::test::SaveScreenshot(d, "snmp_settings_small.png");
        Get<wxTextCtrl>(d, 3048)->SetValue("small-comm");
        Click(d, wxID_OK);
      },
      smallModule.c_str());
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(size, wxSize(372, 165));
  EXPECT_EQ(at, wxPoint(350, 350));
  EXPECT_FALSE(versionShown);
  EXPECT_EQ(Text(settingsKey_, "SNMPVersion"), "1");
  EXPECT_EQ(Text(settingsKey_, "IDFilePath"), "<none>");
  EXPECT_EQ(Text(DeviceKey(), "SNMPCommunityName"), std::string("small-comm", 11));
}

}  // namespace
