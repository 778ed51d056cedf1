// The LDAP server settings dialog under Xvfb: listing, loading, adding,
// replacing, deleting, validation, the logon and SSL switches, the character-set
// list of the configuration file and help.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "common/langmodule.h"
#include "common/ldap_password.h"
#include "common/ui/wxstart.h"
#include "manager/editors/ldap_server_dialog.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"
#include "tests/manager/ldap_fixture.h"

namespace {

using namespace lst::mngr;

// Loads the language module from common_ and builds the settings store from three of its strings.
// boxes_ records each message box, so no dialog blocks the test.
class LdapDialogTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_TRUE(lst::ui::EnsureWx());
    lang_ = lst::LoadLanguageModule(common_);
    ASSERT_NE(lang_, nullptr);
    settings_ = std::make_unique<LdapServerSettings>(Str(513), Str(502), Str(512));
    ASSERT_TRUE(settings_->EnsureList());
  }
  void TearDown() override {
    if (dlg_) dlg_->Destroy();
    // Queued events run before the configuration reader is cleared and the language module is
    // freed.
    wxTheApp->ProcessPendingEvents();
    // An empty reader is set so that a reader installed by one test does not carry over into the
    // next.
    SetXmlConfigReader({});
    if (lang_) FreeLibrary(lang_);
    ListaraTest::TearDown();
  }
  std::string Str(unsigned id) { return lst::ReadLangString(lang_, id); }
  // Builds a full record from the name, with logon and secure on, SSL off, port "3389" and charset
  // "Shift_JIS". The default timeout of 2 shows up as timeout choice index 1.
  static LdapServer Server(const std::string& name, uint32_t timeout = 2) {
    LdapServer s;
    s.server = name;
    s.logon = 1;
    s.account = "acct-" + name;
    s.password = "pw-" + name;
    s.secure = 1;
    s.searchBase = "dc=" + name;
    s.ssl = 0;
    s.timeout = timeout;
    s.matches = 250;
    s.port = "3389";
    s.charset = "Shift_JIS";
    return s;
  }
  // Appends host1..hostN in order, so hostN is stored as number N.
  void Store(int count) {
    for (int n = 1; n <= count; ++n)
      ASSERT_EQ(settings_->Append(Server("host" + std::to_string(n))), LdapSettingsResult::Ok);
  }
  void Open() {
    dlg_ = new CMNGRLDAPServerSetting(nullptr);
    ASSERT_TRUE(dlg_->OnInitDialog());
    dlg_->Show();
  }
  // Finds the row by its text and selects it. The Yield is what lets the selection handler run and
  // load the server into the pages.
  void Select(const std::string& name) {
    long row = dlg_->list()->FindItem(-1, wxString::FromUTF8(name));
    ASSERT_GE(row, 0) << name;
    dlg_->list()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxTheApp->Yield(true);  // the selection event loads the server
  }
  // Only the server name changes, and ChangeValue sends no text event. Every other page value
  // stays loaded or at its default.
  void FillValid(const std::string& name) {
    dlg_->general()->server_->ChangeValue(wxString::FromUTF8(name));
  }
  // Reads the names back from the store by number 1..count, i.e. in stored order, apart from
  // whatever the list shows.
  std::vector<std::string> Names() {
    int count = 0;
    settings_->Count(count);
    std::vector<std::string> names;
    for (int n = 1; n <= count; ++n) {
      std::string name;
      settings_->ReadName(n, name);
      names.push_back(name);
    }
    return names;
  }
  // The list's rows top down as "name:number".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    // Each row's item data holds the store number of the server it shows.
    for (int i = 0; i < dlg_->list()->GetItemCount(); ++i)
      rows.push_back(std::string(dlg_->list()->GetItemText(i).utf8_str()) + ":" +
                     std::to_string(dlg_->list()->GetItemData(i)));
    return rows;
  }

  HMODULE lang_ = nullptr;
  std::unique_ptr<LdapServerSettings> settings_;
  CMNGRLDAPServerSetting* dlg_ = nullptr;
  lst::test::BoxRecorder boxes_;
};

// Rows show the last stored server first, each with its store number. Delete stays disabled until
// a row is selected. Selecting a row sets the edit state and fills both pages, with "Shift_JIS"
// shown as string 372 and timeout 2 at index 1.
TEST_F(LdapDialogTest, ListsLastFirstAndLoadsTheSelectedServer) {
  Store(3);
  Open();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"host3:3", "host2:2", "host1:1"}));
  EXPECT_FALSE(dlg_->deleteButton()->IsEnabled());
  Select("host2");
  EXPECT_TRUE(dlg_->deleteButton()->IsEnabled());
  EXPECT_TRUE(dlg_->editState());
  auto* g = dlg_->general();
  auto* a = dlg_->advanced();
  EXPECT_EQ(g->server_->GetValue(), "host2");
  EXPECT_TRUE(g->logon_->GetValue());
  EXPECT_EQ(g->account_->GetValue(), "acct-host2");
  EXPECT_EQ(g->password_->GetValue(), "pw-host2");
  EXPECT_TRUE(g->secure_->GetValue());
  EXPECT_EQ(g->charset_->GetStringSelection(), wxString::FromUTF8(Str(372)));
  EXPECT_EQ(a->port_->GetValue(), "3389");
  EXPECT_EQ(a->timeout_->GetSelection(), 1);
  EXPECT_EQ(a->matches_->GetValue(), "250");
  EXPECT_EQ(a->searchBase_->GetValue(), "dc=host2");
  EXPECT_TRUE(boxes_.boxes.empty());
}

// Replacing host1 takes it out and appends the new server at the end, so the stored order becomes
// host2, host3, renamed, and the rows are renumbered. The password comes from the pages.
// Afterwards the edit state is cleared and the pages are empty.
TEST_F(LdapDialogTest, ChangingServerOneOfThreeMakesItTheLast) {
  Store(3);
  Open();
  Select("host1");
  FillValid("renamed");
  dlg_->AddLdapServer();
  EXPECT_EQ(Names(), (std::vector<std::string>{"host2", "host3", "renamed"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"renamed:3", "host3:2", "host2:1"}));
  LdapServer s;
  ASSERT_TRUE(settings_->Read(3, s));
  EXPECT_EQ(s.password, "pw-host1");  // the pages kept it
  EXPECT_FALSE(dlg_->editState());
  EXPECT_EQ(dlg_->general()->server_->GetValue(), "");  // pages reset
}

// With 16 stored, an add is refused with 236 under caption 574 and the count stays. A replace
// still works: host5 goes, host6 moves up to index 4, and "five" becomes the sixteenth entry.
TEST_F(LdapDialogTest, SixteenServersRefuseAnAddButAllowAReplace) {
  Store(16);
  Open();
  FillValid("seventeen");
  dlg_->AddLdapServer();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, Str(236));
  EXPECT_EQ(boxes_.boxes[0].caption, Str(574));
  EXPECT_EQ(Names().size(), 16u);

  Select("host5");
  FillValid("five");
  dlg_->AddLdapServer();
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names[15], "five");
  EXPECT_EQ(names[4], "host6");
}

// Deleting host2 of four closes the gap, so host3 and host4 become numbers 2 and 3. The key now at
// number 3 still holds its password in protected form. After the delete no row is selected and
// Delete is disabled again.
TEST_F(LdapDialogTest, DeleteRenumbersRowsAndKeys) {
  Store(4);
  Open();
  Select("host2");
  dlg_->DeleteLdapServer();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"host4:3", "host3:2", "host1:1"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"host1", "host3", "host4"}));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, settings_->ServerKey(3).c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(lst::PasswordForm(key), lst::StoredPassword::Protected);
  RegCloseKey(key);
  EXPECT_FALSE(dlg_->deleteButton()->IsEnabled());
}

// A server name of spaces is refused with warning 220, tab 0 is shown and the field is emptied.
// Matches "0" is refused with 355, tab 1 is shown and focus goes to that field. Neither attempt
// changes the store.
TEST_F(LdapDialogTest, FailedValidationShowsTabAndFocusAndStoresNothing) {
  Store(2);
  Open();
  FillValid("  ");
  dlg_->AddLdapServer();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, Str(220));
  EXPECT_EQ(boxes_.boxes[0].flags & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(dlg_->tabs()->GetSelection(), 0);
  EXPECT_EQ(dlg_->general()->server_->GetValue(), "");

  FillValid("ok");
  dlg_->advanced()->matches_->ChangeValue("0");
  dlg_->AddLdapServer();
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[1].text, Str(355));
  EXPECT_EQ(dlg_->tabs()->GetSelection(), 1);
  EXPECT_EQ(wxWindow::FindFocus(), dlg_->advanced()->matches_);
  EXPECT_EQ(Names(), (std::vector<std::string>{"host1", "host2"}));
}

// Without its SSL value, server 1 can't be read back. It still shows in the list, and selecting it
// gives 342 but still sets the edit state, so the add replaces it.
TEST_F(LdapDialogTest, UnreadableServerStaysListedAndAddReplacesIt) {
  Store(2);
  ASSERT_TRUE(lst::test::DeleteServerValue(*settings_, 1, "SSL"));
  Open();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"host2:2", "host1:1"}));
  Select("host1");
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, Str(342));
  EXPECT_TRUE(dlg_->editState());
  FillValid("fixed");
  dlg_->AddLdapServer();
  EXPECT_EQ(Names(), (std::vector<std::string>{"host2", "fixed"}));
  LdapServer s;
  EXPECT_TRUE(settings_->Read(2, s));
}

// Timeout 9 is not in the choice, so nothing is selected and saving writes 1.
TEST_F(LdapDialogTest, TimeoutOutsideTheListIsSavedBackAsOne) {
  ASSERT_EQ(settings_->Append(Server("odd", 9)), LdapSettingsResult::Ok);
  Open();
  Select("odd");
  EXPECT_EQ(dlg_->advanced()->timeout_->GetSelection(), wxNOT_FOUND);
  dlg_->AddLdapServer();
  LdapServer s;
  ASSERT_TRUE(settings_->Read(1, s));
  EXPECT_EQ(s.timeout, 1u);
}

// Account starts disabled while logon is off. Checking logon enables it. Unchecking logon clears
// account and password, and clears and disables secure. Turning SSL on sets the port to 636 and
// turning it off sets 389, in both cases over a typed port.
TEST_F(LdapDialogTest, LogonAndSslSwitches) {
  Open();
  auto* g = dlg_->general();
  auto* a = dlg_->advanced();
  EXPECT_FALSE(g->account_->IsEnabled());
  g->logon_->SetValue(true);
  wxCommandEvent click(wxEVT_CHECKBOX, g->logon_->GetId());
  click.SetEventObject(g->logon_);
  g->logon_->ProcessWindowEvent(click);
  EXPECT_TRUE(g->account_->IsEnabled());
  g->account_->ChangeValue("me");
  g->password_->ChangeValue("secret");
  g->secure_->SetValue(true);
  g->logon_->SetValue(false);
  g->logon_->ProcessWindowEvent(click);
  EXPECT_EQ(g->account_->GetValue(), "");
  EXPECT_EQ(g->password_->GetValue(), "");
  EXPECT_FALSE(g->secure_->GetValue());
  EXPECT_FALSE(g->secure_->IsEnabled());

  a->port_->ChangeValue("12345");
  a->ssl_->SetValue(true);
  wxCommandEvent ssl(wxEVT_CHECKBOX, a->ssl_->GetId());
  ssl.SetEventObject(a->ssl_);
  a->ssl_->ProcessWindowEvent(ssl);
  EXPECT_EQ(a->port_->GetValue(), "636");
  a->ssl_->SetValue(false);
  a->ssl_->ProcessWindowEvent(ssl);
  EXPECT_EQ(a->port_->GetValue(), "389");

  // Edits keep 64 bytes of the code page, never half a character.
  lst::test::CodePageScope cp(932);
  // 121 single bytes are cut to 64.
  g->server_->SetValue(wxString::FromUTF8("a" + std::string(40 * 3, 'x')));
  EXPECT_EQ(AnsiText(g->server_).size(), 64u);
  std::string kana;
  for (int i = 0; i < 40; ++i) kana += "\xe3\x81\x82";  // hiragana a, two bytes in 932
  g->server_->SetValue(wxString::FromUTF8("a" + kana));
  // "a" plus 31 two-byte characters is 63 bytes. The 32nd character would end at byte 65, so it is
  // dropped.
  EXPECT_EQ(AnsiText(g->server_).size(), 63u);
}

// Stub reader: opening always succeeds, ConfigVal turns on three keys in LDAPServerSettings, and
// ConfigAttr returns nonzero only for "EUC".
int OpenConfig(const char*) { return 1; }
int ConfigVal(const char* section, const char* key) {
  std::string k = key;
  return std::string(section) == "LDAPServerSettings" &&
         (k == "UTF-8" || k == "EUC" || k == "EUC-KR");
}
int ConfigAttr(const char* key) { return std::string(key) == "EUC"; }

// UseConfigFile=1 under the key named by string 517 makes the dialog need a configuration reader.
// Without one, init returns false, shows 486 and marks the dialog ended. With the stub reader the
// choice lists three entries, and the second is selected.
TEST_F(LdapDialogTest, ConfigurationFileChoosesTheCharacterSets) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Str(517).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD one = 1;
  RegSetValueEx(key, "UseConfigFile", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one);
  RegCloseKey(key);

  // No reader of the file: message 486 and the dialog ends.
  dlg_ = new CMNGRLDAPServerSetting(nullptr);
  EXPECT_FALSE(dlg_->OnInitDialog());
  EXPECT_TRUE(dlg_->ended());
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, Str(486));
  // The failed dialog is destroyed here because Open assigns a new one to dlg_, and TearDown
  // destroys only that one.
  dlg_->Destroy();

  SetXmlConfigReader({OpenConfig, ConfigVal, ConfigAttr});
  Open();
  wxChoice* c = dlg_->general()->charset_;
  ASSERT_EQ(c->GetCount(), 3u);
  EXPECT_EQ(c->GetString(0), wxString::FromUTF8(Str(371)));
  EXPECT_EQ(c->GetString(1), wxString::FromUTF8(Str(373)));
  EXPECT_EQ(c->GetString(2), wxString::FromUTF8(Str(462)));
  EXPECT_EQ(c->GetSelection(), 1);
}

// With the help file gone, ShowHelp shows 341 with an error icon.
TEST_F(LdapDialogTest, MissingHelpFileShows341) {
  std::filesystem::remove(common_ + "/" + Str(238));
  Open();
  dlg_->ShowHelp();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, Str(341));
  EXPECT_EQ(boxes_.boxes[0].flags & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(LdapDialogTest, EnterAddsFromThePagesAndF1OpensHelp) {
  std::filesystem::remove(common_ + "/" + Str(238));
  Open();
  // Sends a key through the dialog's char hook, then yields so its handlers run.
  auto key = [this](int code) {
    wxKeyEvent e(wxEVT_CHAR_HOOK);
    e.m_keyCode = code;
    e.SetEventObject(dlg_);
    dlg_->ProcessWindowEvent(e);
    wxTheApp->Yield(true);
  };
  FillValid("by-enter");
  dlg_->list()->SetFocus();
  wxTheApp->Yield(true);
  // Enter does nothing while focus is on the list. It adds only when focus is in a page field.
  key(WXK_RETURN);  // focus on the list: nothing
  EXPECT_TRUE(Names().empty());
  dlg_->general()->server_->SetFocus();
  wxTheApp->Yield(true);
  key(WXK_RETURN);
  EXPECT_EQ(Names(), (std::vector<std::string>{"by-enter"}));
  // F1 reaches the same help path, so the missing file gives 341.
  key(WXK_F1);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, Str(341));
}

// Saves the dialog as a PNG for a look at its layout (LISTARA_SCREENSHOT_DIR).
TEST_F(LdapDialogTest, Screenshot) {
  const char* dir = std::getenv("LISTARA_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "LISTARA_SCREENSHOT_DIR not set";
  Store(3);
  wxImage::AddHandler(new wxPNGHandler);
  // A picture behind the list, as the install folder carries one.
  wxImage tile(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) tile.SetRGB(x, y, 200 + y, 220 + y, 255);
  ASSERT_TRUE(
      wxBitmap(tile).SaveFile(wxString::FromUTF8(install_ + "/blue_whi.bmp"), wxBITMAP_TYPE_BMP));
  // The dialog is rebuilt for each tab, 0 and 1, and each gets its own PNG.
  for (int tab = 0; tab < 2; ++tab) {
    if (dlg_) dlg_->Destroy();
    dlg_ = new CMNGRLDAPServerSetting(nullptr);
    ASSERT_TRUE(dlg_->OnInitDialog());
    dlg_->tabs()->SetSelection(tab);
    dlg_->Show();
    Select("host2");
    // 60 yields 10 ms apart give the windows about 600 ms to draw before the capture.
    for (int i = 0; i < 60; ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    wxRect r = dlg_->GetScreenRect();
    std::string file = std::string(dir) + "/ldap_settings_" + std::to_string(tab) + ".png";
    // ImageMagick's import when present, else wx's own screen capture.
    std::string cmd = "import -window root -crop " + std::to_string(r.width) + "x" +
                      std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                      std::to_string(r.y) + " " + file + " 2>/dev/null";
    // import exits with 0 on success. Any other result falls back to copying the screen into a
    // bitmap.
    if (std::system(cmd.c_str()) == 0) continue;
    wxBitmap shot(r.width, r.height);
    wxMemoryDC mem(shot);
    wxScreenDC screen;
    mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    // The bitmap is taken out of the memory DC before it is saved.
    mem.SelectObject(wxNullBitmap);
    ASSERT_TRUE(shot.SaveFile(file, wxBITMAP_TYPE_PNG));
  }
}

}  // namespace
