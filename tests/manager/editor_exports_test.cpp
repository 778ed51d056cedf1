// The editor exports under Xvfb on store fixtures: new and edited contacts and
// groups, their failure boxes, files closed on every path, names cut at 65
// bytes, device discovery's event and results, find and the LDAP list.
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "common/find_contact_request.h"
#include "manager/app.h"
#include "manager/editors/contact_sheet.h"
#include "manager/editors/group_sheet.h"
#include "manager/editors/ldap_server_dialog.h"
#include "platform/env.h"
#include "platform/kobjects.h"
#include "tests/manager/editor_fixture.h"
#include "tests/manager/real_keys.h"
#include "tests/store/store_fixture.h"

extern "C" char AddOrGetContact(ContactRecord*, const char*, unsigned, int);
extern "C" int AddOrGetGroup(const char*, char*, unsigned, int, int);
extern "C" int FindContact(uint8_t, int, FindContactRequest*);
extern "C" int GetDeviceSettings();
extern "C" void GetLDAPServerSettings();

namespace fs = std::filesystem;

namespace {

using namespace lst::mngr;

// Acts on the first modal dialog that runs after it starts.
class OnModal : public wxTimer {
 public:
  explicit OnModal(std::function<void(wxDialog*)> act) : act_(std::move(act)) { Start(20); }
  void Notify() override {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* d = dynamic_cast<wxDialog*>(w);
      if (d != nullptr && d->IsModal()) {
        Stop();
        seen = true;
        act_(d);
        return;
      }
    }
    if (++ticks_ > 500) Stop();
  }
  bool seen = false;

 private:
  std::function<void(wxDialog*)> act_;
  int ticks_ = 0;
};

void Press(wxDialog* d, int id) {
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(d->FindWindow(id));
  d->ProcessWindowEvent(click);
}

class EditorExportsTest : public lst::test::EditorTestOn<lst::test::StoreTest> {
 protected:
  void SetUp() override {
    EditorTestOn::SetUp();
    App().MarkLoaded();  // each test has an install folder of its own
  }
  // Store files this process holds open.
  int OpenStoreFiles() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      fs::path target = fs::read_symlink(e.path(), ec);
      if (!ec && target.string().rfind(profile_ + "/Listara/", 0) == 0) ++n;
    }
    return n;
  }
  std::vector<unsigned> Messages() const {
    std::vector<unsigned> ids;
    for (const auto& b : boxes_.boxes)
      for (unsigned id : {101u, 102u, 209u, 210u, 290u, 334u, 344u, 345u, 346u, 348u, 604u})
        if (b.text == const_cast<EditorExportsTest*>(this)->Str(id)) ids.push_back(id);
    return ids;
  }
  // A private book with 2000 contacts in use.
  void FullPrivateBook() {
    ContactFileFixture f;
    for (int k = 0; k < 2000; ++k) f.header.Used[k] = 1;
    f.header.Count = 2000;
    Write(lst::test::kPrivate, f.Build());
  }
  // A private group with no free member cell.
  void FullGroup(int key) {
    GroupFileFixture g;
    std::vector<int32_t> members;
    for (int32_t k = 1001; k <= 1400; ++k) members.push_back(k);  // none the new contact's
    g.Group(key, "Full", members);
    Write(lst::test::kPrivateGroups, g.Build());
  }
  static void FillNewContact(wxDialog* d) {
    auto* sheet = dynamic_cast<CMNGRNewContact*>(d);
    ASSERT_NE(sheet, nullptr);
    sheet->personal()->name1005_->SetValue("Ann");
    sheet->personal()->name1008_->SetValue("Lee");
    sheet->personal()->fax1_->SetValue("0123");
  }
  ContactRecord Record(int key = 0) {
    ContactRecord r;
    std::memset(&r, 0, sizeof r);
    r.ContactKey = key;
    return r;
  }
};

TEST_F(EditorExportsTest, NewContactStoredInPrivateBookAndGroup) {
  Cp(1252);
  ASSERT_EQ(CreateGroup("Team", 3), 1);
  ContactRecord rec = Record();
  OnModal act([this](wxDialog* d) {
    EXPECT_EQ(d->GetTitle(), WStr(53));
    FillNewContact(d);
    Press(d, wxID_OK);
  });
  EXPECT_EQ(AddOrGetContact(&rec, nullptr, 3, 0), 1);
  EXPECT_TRUE(act.seen);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_GT(rec.ContactKey, 0);
  EXPECT_STREQ(rec.FirstFaxNumber, "0123");
  EXPECT_EQ(OpenStoreFiles(), 0);
  OpenBook(lst::test::kPrivateGroups, 'r');
  EXPECT_EQ(api_.GetFirstContact(3), 1);
  api_.Close();
  ContactRecord back;
  OpenBook(lst::test::kPrivate, 'r');
  ASSERT_TRUE(lst::store::GetContactInUse(api_.GetContact, &back, rec.ContactKey));
  api_.Close();
  EXPECT_STREQ(back.FirstName, "Ann");
}

// Cancelled sheets and the sheet of a device contact store nothing.
TEST_F(EditorExportsTest, CancelledAndDeviceSheetsWriteNothing) {
  Cp(1252);
  ContactRecord dev = Contact("Dan", "Roe", "55");
  ASSERT_EQ(Add(dev, lst::test::kPublic), 1);
  ContactRecord mine = Contact("Amy", "Poe", "66");
  ASSERT_EQ(Add(mine, lst::test::kPrivate), 1);
  std::string privateBefore = Bytes(lst::test::kPrivate), publicBefore = Bytes(lst::test::kPublic);
  struct Case {
    const char* name;
    int mode;
    std::string book;
    int key;
  } cases[] = {{"new, cancelled", 0, "", 0},
               {"private contact, cancelled", 1, Str(59), mine.ContactKey},
               {"device contact", 1, Str(60), dev.ContactKey}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactRecord rec = Record(c.key);
    bool okShown = true;
    OnModal act([&](wxDialog* d) {
      okShown = d->FindWindow(wxID_OK)->IsShown();
      if (!okShown) Press(d, wxID_OK);  // refused: the sheet offers no OK
      if (d->IsModal()) Press(d, wxID_CANCEL);
    });
    EXPECT_EQ(AddOrGetContact(&rec, c.book.c_str(), 0, c.mode), 0);
    EXPECT_TRUE(act.seen);
    if (c.mode == 1) {
      EXPECT_EQ(okShown, c.book == Str(59));
    }
    EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes[0].text;
    EXPECT_EQ(OpenStoreFiles(), 0);
  }
  EXPECT_EQ(Bytes(lst::test::kPrivate), privateBefore);
  EXPECT_EQ(Bytes(lst::test::kPublic), publicBefore);
}

TEST_F(EditorExportsTest, EditedPrivateContactRewrittenInPlace) {
  Cp(1252);
  ContactRecord mine = Contact("Amy", "Poe", "66");
  ASSERT_EQ(Add(mine, lst::test::kPrivate), 1);
  ContactRecord rec = Record(mine.ContactKey);
  OnModal act([](wxDialog* d) {
    auto* sheet = dynamic_cast<CMNGRNewContact*>(d);
    EXPECT_EQ(sheet->personal()->name1005_->GetValue(), "Amy");
    sheet->personal()->fax1_->SetValue("777");
    Press(d, wxID_OK);
  });
  EXPECT_EQ(AddOrGetContact(&rec, Str(59).c_str(), 0, 1), 1);
  EXPECT_EQ(OpenStoreFiles(), 0);
  ContactRecord back;
  OpenBook(lst::test::kPrivate, 'r');
  ASSERT_TRUE(lst::store::GetContactInUse(api_.GetContact, &back, mine.ContactKey));
  api_.Close();
  EXPECT_STREQ(back.FirstFaxNumber, "777");
  EXPECT_STREQ(back.FirstName, "Amy");
}

// Notes typed on two lines are stored with CR LF, as the imports store them; a
// stored contact shows its CR LF, or the LF of an older save, as a line break and
// is stored with CR LF again, within the field (an older save that no longer fits
// loses its end, never half a line break).
TEST_F(EditorExportsTest, NotesLineBreaksAreStoredAsCrLf) {
  Cp(1252);
  auto notesOf = [this](int key) {
    ContactRecord back;
    OpenBook(lst::test::kPrivate, 'r');
    EXPECT_TRUE(lst::store::GetContactInUse(api_.GetContact, &back, key));
    api_.Close();
    std::string text(back.Notes, strnlen(back.Notes, sizeof back.Notes));
    EXPECT_LT(text.size(), sizeof back.Notes);
    EXPECT_EQ(std::string(back.Notes + text.size(), sizeof back.Notes - text.size()),
              std::string(sizeof back.Notes - text.size(), '\0'));
    return text;
  };

  ContactRecord typed = Record();
  bool arrived = false;
  OnModal act([&](wxDialog* d) {
    FillNewContact(d);
    wxTextCtrl* notes = dynamic_cast<CMNGRNewContact*>(d)->personal()->notes_;
    lst::test::ClickAndType(notes, [](wxUIActionSimulator& keys) {
      keys.Text("ab");
      keys.Char(WXK_RETURN);
      keys.Text("cd");
    });
    arrived = lst::test::PumpUntil([&] { return notes->GetValue() == "ab\ncd"; });
    Press(d, wxID_OK);
  });
  ASSERT_EQ(AddOrGetContact(&typed, nullptr, 0, 0), 1);
  EXPECT_TRUE(arrived);
  EXPECT_EQ(notesOf(typed.ContactKey), "ab\r\ncd");

  const std::string a252(252, 'a');
  struct Case {
    std::string older, shown, stored;
    int key = 0;
  } cases[] = {{"", "ab\ncd", "ab\r\ncd", typed.ContactKey},
               {"one\ntwo", "one\ntwo", "one\r\ntwo"},
               {a252 + "\nb\nc", a252 + "\nb", a252 + "\r\nb"}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.stored.size());
    if (c.key == 0) {  // as an older save stored it
      ContactRecord older = Contact("Amy", "Poe", "66");
      std::memcpy(older.Notes, c.older.data(), c.older.size());
      ASSERT_EQ(Add(older, lst::test::kPrivate), 1);
      c.key = older.ContactKey;
    }
    ContactRecord rec = Record(c.key);
    wxString shown;
    OnModal reopen([&](wxDialog* d) {
      shown = dynamic_cast<CMNGRNewContact*>(d)->personal()->notes_->GetValue();
      Press(d, wxID_OK);
    });
    EXPECT_EQ(AddOrGetContact(&rec, Str(59).c_str(), 0, 1), 1);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(notesOf(c.key), c.stored);
  }
}

// The failures that come before or after the sheet: their box, result 0, no
// sheet where the failure comes first, and no store file left open.
TEST_F(EditorExportsTest, ContactFailures) {
  Cp(1252);
  ContactRecord mine = Contact("Amy", "Poe", "66");
  ASSERT_EQ(Add(mine, lst::test::kPrivate), 1);
  struct Case {
    const char* name;
    std::function<void()> arrange;
    int mode;
    std::string book;
    unsigned group;
    int key;
    bool sheet;
    unsigned message;
  } cases[] = {
      {"group key above 200", [] {}, 0, "", 201, 0, false, 102},
      {"edit, empty slot", [] {}, 1, Str(59), 0, 9, false, 348},
      {"edit, a text naming no book", [] {}, 1, "Nobody's Book", 0, mine.ContactKey, false, 102},
      {"edit, null book text", [] {}, 1, "\x01", 0, mine.ContactKey, false, 102},
      {"new, group of 400 members", [this] { FullGroup(3); }, 0, "", 3, 0, true, 209},
      {"new, private book full", [this] { FullPrivateBook(); }, 0, "", 0, 0, true, 209},
      {"new, contact file cannot be opened",
       [this] { fs::remove(Path(lst::test::kPrivate)); fs::create_directory(Path(lst::test::kPrivate)); },
       0, "", 0, 0, true, 344},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    boxes_.boxes.clear();
    ContactRecord rec = Record(c.key);
    OnModal act([](wxDialog* d) {
      FillNewContact(d);
      Press(d, wxID_OK);
    });
    const char* book = c.book == "\x01" ? nullptr : c.book.c_str();
    EXPECT_EQ(AddOrGetContact(&rec, book, c.group, c.mode), 0);
    EXPECT_EQ(act.seen, c.sheet);
    EXPECT_EQ(Messages(), std::vector<unsigned>{c.message});
    if (!boxes_.boxes.empty()) {
      UINT icon = c.message == 209 ? MB_ICONWARNING : MB_ICONERROR;
      EXPECT_EQ(boxes_.boxes[0].flags & 0xF0, icon);
      EXPECT_EQ(boxes_.boxes[0].caption, Str(574));
      EXPECT_EQ(boxes_.boxes[0].owner, nullptr);
    }
    EXPECT_EQ(OpenStoreFiles(), 0);
  }
  boxes_.boxes.clear();
  EXPECT_EQ(AddOrGetContact(nullptr, "", 0, 0), 0);
  EXPECT_EQ(Messages(), std::vector<unsigned>{102});
}

// Without the store library, or with one that lacks Open and Close.
TEST_F(EditorExportsTest, StoreLibraryMissingOrIncomplete) {
  Cp(1252);
  ContactRecord mine = Contact("Amy", "Poe", "66");
  ASSERT_EQ(Add(mine, lst::test::kPrivate), 1);
  Unload();
  std::string store = common_ + "/lststore.so";
  for (bool present : {false, true}) {
    SCOPED_TRACE(present ? "without Open" : "missing");
    fs::remove(store);
    if (present) fs::create_symlink(common_ + "/lstres6.so", store);
    struct {
      std::function<int()> call;
      unsigned message;
    } cases[] = {
        {[&] { ContactRecord r = Record(mine.ContactKey); return int(AddOrGetContact(&r, Str(59).c_str(), 0, 1)); }, 348},
        {[&] { char name[80] = "x"; return AddOrGetGroup(Str(59).c_str(), name, 0, 0, 0); }, 346},
    };
    for (auto& c : cases) {
      boxes_.boxes.clear();
      EXPECT_EQ(c.call(), 0);
      EXPECT_EQ(Messages(), std::vector<unsigned>{present ? c.message : 334u});
    }
    boxes_.boxes.clear();
    ContactRecord rec = Record();
    OnModal act([](wxDialog* d) {
      FillNewContact(d);
      Press(d, wxID_OK);
    });
    EXPECT_EQ(AddOrGetContact(&rec, nullptr, 0, 0), 0);
    EXPECT_EQ(Messages(), std::vector<unsigned>{present ? 345u : 334u});
  }
}

TEST_F(EditorExportsTest, NewGroupStoredAndNameCutAtWholeCharacter) {
  Cp(932);
  char name[80];
  std::memset(name, 'z', sizeof name);
  // "a" and 34 double-byte characters: 69 bytes; 63 of them fit in 65.
  wxString typed = "a";
  for (int i = 0; i < 34; ++i) typed += wxString::FromUTF8("\xe3\x81\x82");  // hiragana a
  OnModal act([&](wxDialog* d) {
    auto* sheet = dynamic_cast<CMNGRNewGroup*>(d);
    EXPECT_EQ(d->GetTitle(), WStr(56));
    EXPECT_EQ(sheet->page()->number_->GetValue(), "1");
    sheet->page()->name_->ChangeValue(typed);
    Press(d, wxID_OK);
  });
  EXPECT_EQ(AddOrGetGroup(Str(59).c_str(), name, 0, 0, 0), 1);
  EXPECT_EQ(std::strlen(name), 63u);
  EXPECT_EQ(name[0], 'a');
  EXPECT_EQ(OpenStoreFiles(), 0);
  OpenBook(lst::test::kPrivateGroups, 'r');
  EXPECT_EQ(api_.GetGroupCount(), 1);
  api_.Close();
}

TEST_F(EditorExportsTest, EditedGroupsByBook) {
  Cp(1252);
  ASSERT_EQ(CreateGroup("Team", 4), 1);
  ASSERT_EQ(CreateGroup("Sales", 5, lst::test::kPublicGroups), 1);
  std::string publicBefore = Bytes(lst::test::kPublicGroups);
  char name[80] = "Team";
  OnModal rename([](wxDialog* d) {
    auto* sheet = dynamic_cast<CMNGRNewGroup*>(d);
    EXPECT_EQ(sheet->page()->name_->GetValue(), "Team");
    sheet->page()->name_->ChangeValue("Crew");
    Press(d, wxID_OK);
  });
  EXPECT_EQ(AddOrGetGroup(Str(59).c_str(), name, 4, 1, 0), 4);
  EXPECT_STREQ(name, "Crew");
  char device[80] = "Sales";
  OnModal view([](wxDialog* d) {
    EXPECT_FALSE(d->FindWindow(wxID_OK)->IsShown());
    Press(d, wxID_CANCEL);
  });
  EXPECT_EQ(AddOrGetGroup(Str(60).c_str(), device, 5, 1, 0), 0);
  EXPECT_TRUE(view.seen);
  EXPECT_EQ(Bytes(lst::test::kPublicGroups), publicBefore);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(OpenStoreFiles(), 0);
  OpenBook(lst::test::kPrivateGroups, 'r');
  char stored[65] = {}, reading[65] = {};
  int32_t key = 0;
  ASSERT_EQ(api_.GetGroupName(stored, &key, reading), 1);
  api_.Close();
  EXPECT_STREQ(stored, "Crew");
}

TEST_F(EditorExportsTest, GroupFailures) {
  Cp(1252);
  GroupFileFixture groups;
  for (int k = 1; k <= 200; ++k) groups.Group(k, ("G" + std::to_string(k)).c_str());
  Write(lst::test::kPrivateGroups, groups.Build());
  char name[80] = "x";
  struct {
    const char* name;
    const char* book;
    char* buffer;
    unsigned key;
    int mode;
    unsigned message;
  } cases[] = {{"200 groups", "", name, 0, 0, 210},
               {"null book text", nullptr, name, 0, 0, 102},
               {"null name", "", nullptr, 0, 0, 102},
               {"edit, a text naming no book", "Nobody's Book", name, 3, 1, 102}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.boxes.clear();
    OnModal act([](wxDialog* d) { Press(d, wxID_CANCEL); });
    EXPECT_EQ(AddOrGetGroup(c.book, c.buffer, c.key, c.mode, 0), 0);
    EXPECT_FALSE(act.seen);
    EXPECT_EQ(Messages(), std::vector<unsigned>{c.message});
    if (c.message == 210) {
      EXPECT_EQ(boxes_.boxes[0].flags & 0xF0, MB_ICONWARNING);
    }
    EXPECT_EQ(OpenStoreFiles(), 0);
  }
  // A cancelled new group closes the file it took the key from.
  Write(lst::test::kPrivateGroups, GroupFileFixture().Build());
  boxes_.boxes.clear();
  OnModal cancel([](wxDialog* d) { Press(d, wxID_CANCEL); });
  EXPECT_EQ(AddOrGetGroup("", name, 0, 0, 0), 0);
  EXPECT_TRUE(cancel.seen);
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(OpenStoreFiles(), 0);
}

class DeviceSettingsTest : public EditorExportsTest {
 protected:
  void SetUp() override {
    EditorExportsTest::SetUp();
    log_ = temp_ + "/discovery.log";
    setenv("LISTARA_TEST_DISCOVERY_LOG", log_.c_str(), 1);
    fs::remove(common_ + "/" + Str(589));
    fs::create_symlink(DISCOVERY_STANDIN, common_ + "/" + Str(589));
  }
  void TearDown() override {
    unsetenv("LISTARA_TEST_DISCOVERY_LOG");
    unsetenv("LISTARA_TEST_DISCOVERY_RESULT");
    EditorExportsTest::TearDown();
  }
  std::string log_;
};

TEST_F(DeviceSettingsTest, DiscoveryResults) {
  struct {
    const char* name;
    const char* result;  // null: no discovery library
    int expected;
    bool box;
  } cases[] = {{"closed with OK", "1", 0, false},
               {"cancelled", "2", 0, false},
               {"failed", "0", -1, true},
               {"no library", nullptr, -1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.boxes.clear();
    fs::remove(log_);
    if (c.result)
      setenv("LISTARA_TEST_DISCOVERY_RESULT", c.result, 1);
    else
      fs::remove(common_ + "/" + Str(589));
    EXPECT_EQ(GetDeviceSettings(), c.expected);
    ASSERT_EQ(boxes_.boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes_.boxes[0].text, Str(604));
      EXPECT_EQ(boxes_.boxes[0].caption, Str(11007));
    }
    if (c.result) {
      EXPECT_EQ(lst::test::ReadFile(log_), common_ + "/" + Str(591));
    }
  }
  // The event is not left behind.
  HANDLE e = OpenEvent(EVENT_ALL_ACCESS, FALSE, "QXcommLD");
  EXPECT_EQ(e, nullptr);
  if (e) CloseHandle(e);
}

TEST_F(DeviceSettingsTest, EventHeldByAnotherProcess) {
  setenv("LISTARA_TEST_DISCOVERY_RESULT", "1", 1);
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE e = CreateEvent(nullptr, FALSE, FALSE, "QXcommLD");
    char c = e ? '1' : '0';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  EXPECT_EQ(GetDeviceSettings(), -1);
  EXPECT_EQ(Messages(), std::vector<unsigned>{290});
  EXPECT_FALSE(fs::exists(log_));  // discovery never ran
  (void)!write(done[1], "x", 1);
  waitpid(child, nullptr, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  boxes_.boxes.clear();
  EXPECT_EQ(GetDeviceSettings(), 0);  // released with its holder
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(EditorExportsTest, FindAndLdapDialogsRunAndClose) {
  Cp(1252);
  FindContactRequest request{};
  request.MaxDestinations = 400;
  OnModal close([](wxDialog* d) { d->Close(); });
  EXPECT_EQ(FindContact(1, 0, &request), 0);
  EXPECT_TRUE(close.seen);
  EXPECT_EQ(FindContact(1, 0, nullptr), 0);
  OnModal ldap([](wxDialog* d) { d->Close(); });
  GetLDAPServerSettings();
  EXPECT_TRUE(ldap.seen);
}

// The LDAP list offers the character sets that the configuration file turns
// on, read by this library's reader; attribute 1 marks the first choice.
TEST_F(EditorExportsTest, LdapDialogReadsTheConfigurationFile) {
  Cp(1252);
  UseConfig("<LDAPServerSettings><UTF-8>1</UTF-8><SJIS>0</SJIS><EUC first=\"1\">1</EUC>"
            "</LDAPServerSettings>");
  std::vector<std::string> offered;
  int selected = -1;
  OnModal ldap([&](wxDialog* d) {
    auto* dialog = dynamic_cast<CMNGRLDAPServerSetting*>(d);
    ASSERT_NE(dialog, nullptr);
    wxChoice* c = dialog->general()->charset_;
    for (unsigned i = 0; i < c->GetCount(); ++i) offered.push_back(c->GetString(i).utf8_string());
    selected = c->GetSelection();
    d->Close();
  });
  GetLDAPServerSettings();
  EXPECT_TRUE(ldap.seen);
  EXPECT_EQ(offered, (std::vector<std::string>{WStr(371).utf8_string(), WStr(373).utf8_string()}));
  EXPECT_EQ(selected, 1);
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes[0].text;
}

TEST_F(EditorExportsTest, WithoutLanguageModule) {
  fs::remove(common_ + "/lstres6.so");
  App().MarkLoaded();
  boxes_.boxes.clear();
  ContactRecord rec = Record();
  char name[80] = "x";
  EXPECT_EQ(AddOrGetContact(&rec, nullptr, 0, 0), 0);
  EXPECT_EQ(AddOrGetGroup("", name, 0, 0, 0), 0);
  EXPECT_EQ(GetDeviceSettings(), -1);
  ASSERT_FALSE(boxes_.boxes.empty());
  EXPECT_EQ(boxes_.boxes.back().text, "Unable to load language dll");
  EXPECT_EQ(boxes_.boxes.back().caption, "Address Book");
}

}  // namespace
