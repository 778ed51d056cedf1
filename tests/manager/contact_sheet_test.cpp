// The contact sheet under Xvfb: pages by book, read-only books, the code-page and
// configuration paths, single-name mode, the composed display name, the checks on
// OK, the sub-address switch, values kept through an unchanged save, and help.
#include "manager/editors/contact_sheet.h"

#include <wx/bookctrl.h>
#include <wx/fs_arc.h>
#include <wx/html/helpdata.h>

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "manager/app.h"
#include "tests/manager/editor_fixture.h"

namespace {

using namespace lst::mngr;

template <size_t N>
void Set(char (&field)[N], const char* text) {
  std::strncpy(field, text, N - 1);
}

class ContactSheetTest : public lst::test::EditorTest {
 protected:
  void TearDown() override {
    if (sheet_) sheet_->Destroy();
    App().bookType = kPrivateBook;
    App().contactEditFlag = 0;
    lst::test::EditorTest::TearDown();
  }
  // Builds and sets up the sheet for a book; pages given (edit) or new.
  void Open(int book, const ContactPages* pages = nullptr) {
    App().bookType = book;
    App().contactEditFlag = pages ? 1 : 0;
    sheet_ = new CMNGRNewContact(nullptr, "Contact");
    if (pages) sheet_->SetValues(*pages);
    initOk_ = sheet_->OnInitDialog();
    sheet_->Show();
    Pump();
  }
  void ShowPage(wxWindow* page) {
    wxBookCtrlBase* book = sheet_->GetBookCtrl();
    book->SetSelection(book->FindPage(page));
    Pump();
  }
  wxWindow* Button(int id) { return sheet_->FindWindow(id); }
  static void Type(wxTextCtrl* edit, const std::string& utf8) {
    edit->SetValue(wxString::FromUTF8(utf8));  // raises the change event
  }
  static ContactRecord Stored() {
    ContactRecord r;
    std::memset(&r, 0, sizeof r);
    Set(r.FirstName, "Given");
    Set(r.LastName, "Family");
    Set(r.CompanyName, "Company");
    Set(r.FirstFaxNumber, "0123");
    Set(r.EmailAddress, "a@b.example");
    Set(r.Notes, "first line\r\nsecond line");
    Set(r.Prefix, "Dr.");
    Set(r.Suffix, "Jr.");
    Set(r.DisplayName, "Boss");
    Set(r.OneTouchId, "17");
    Set(r.SubAddress, "12");
    Set(r.SenderIdentification, "34");
    Set(r.Sep, "5");
    Set(r.Password, "6");
    r.UseSubAddSID = 1;
    r.FaxMode = 1;
    r.LineSelection = 1;
    r.Resolution = 2;
    r.ContactKey = 9;
    return r;
  }

  CMNGRNewContact* sheet_ = nullptr;
  bool initOk_ = false;
};

TEST_F(ContactSheetTest, PagesAndButtonsByBook) {
  Cp(1252);
  struct Case {
    int book;
    size_t pages;
    bool ok;
  };
  const Case cases[] = {{kPrivateBook, 2, true}, {kDeviceBook, 3, false}, {kMapiBook, 1, false},
                        {kOutlookBook, 1, false}, {kResultsBook, 1, false}, {kImportBook, 2, false}};
  for (const auto& c : cases) {
    ContactPages pages;
    RecordToPages(Stored(), c.book, pages);
    Open(c.book, &pages);
    wxBookCtrlBase* book = sheet_->GetBookCtrl();
    EXPECT_EQ(book->GetPageCount(), c.pages) << c.book;
    EXPECT_EQ(book->GetPageText(0), WStr(230));
    if (c.pages > 1) {
      EXPECT_EQ(book->GetPageText(1), WStr(231));
    }
    if (c.pages > 2) {
      EXPECT_EQ(book->GetPageText(2), WStr(52));
    }
    EXPECT_EQ(Button(wxID_OK)->IsShown(), c.ok) << c.book;
    EXPECT_EQ(Button(wxID_CANCEL)->GetLabel(), WStr(c.ok ? 357 : 127)) << c.book;
    EXPECT_EQ(Button(wxID_HELP)->GetLabel(), WStr(359));
    CMNGRPersonal* p = sheet_->personal();
    // Read-only books: nothing typed or pasted goes in.
    EXPECT_EQ(p->name1005_->editableInput(), c.ok) << c.book;
    EXPECT_EQ(p->fax1_->IsEditable(), c.ok) << c.book;
    EXPECT_EQ(p->display_->IsEnabled(), c.ok) << c.book;
    EXPECT_FALSE(p->oneTouch_->IsEnabled());
    EXPECT_EQ(p->oneTouch_->GetString(p->oneTouch_->GetSelection()), "17");
    EXPECT_FALSE(sheet_->OnOk() && !c.ok);
    sheet_->Destroy();
    sheet_ = nullptr;
  }
}

TEST_F(ContactSheetTest, NewContactUnder932StoresFamilyNameLast) {
  Cp(932);
  Open(kPrivateBook);
  CMNGRPersonal* p = sheet_->personal();
  EXPECT_TRUE(p->furiganaShown);
  EXPECT_TRUE(p->familyFirst);
  EXPECT_FALSE(p->prefix_->IsShown());
  EXPECT_TRUE(p->furigana_->IsShown());
  Type(p->name1005_, "\xE5\xB1\xB1\xE7\x94\xB0");  // family name
  Type(p->name1008_, "\xE5\xA4\xAA\xE9\x83\x8E");  // given name
  EXPECT_EQ(p->display_->GetValue(), wxString::FromUTF8("\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E"));
  Type(p->furigana_, "\xE3\x83\xA4\xE3\x83\x9E\xE3\x83\x80");
  Type(p->fax1_, "0312");
  ASSERT_TRUE(sheet_->OnOk()) << (boxes_.boxes.empty() ? "" : boxes_.boxes[0].text);
  ContactRecord r;
  std::memset(&r, 0, sizeof r);
  PagesToRecord(sheet_->Values(), r);
  EXPECT_STREQ(r.LastName, "\x8E\x52\x93\x63");
  EXPECT_STREQ(r.FirstName, "\x91\xBE\x98\x59");
  EXPECT_STREQ(r.DisplayName, "\x8E\x52\x93\x63 \x91\xBE\x98\x59");
  EXPECT_STREQ(r.Furigana, "\x83\x84\x83\x7D\x83\x5F");
  EXPECT_STREQ(r.OneTouchId, "");
  // The Sending options page was never shown: its reset values are stored.
  EXPECT_EQ(r.UseSubAddSID, 0);
  EXPECT_EQ(r.FaxMode, 0);
}

TEST_F(ContactSheetTest, DisplayNameFollowsTheNamesUnlessCustom) {
  Cp(1252);
  Open(kPrivateBook);
  CMNGRPersonal* p = sheet_->personal();
  EXPECT_FALSE(p->furigana_->IsShown());
  EXPECT_TRUE(p->prefix_->IsShown());
  ASSERT_GT(p->prefix_->GetCount(), 1u);
  EXPECT_EQ(p->prefix_->GetString(0), "");
  p->prefix_->SetSelection(1);
  wxCommandEvent sel(wxEVT_CHOICE, p->prefix_->GetId());
  sel.SetEventObject(p->prefix_);
  p->prefix_->ProcessWindowEvent(sel);
  Type(p->name1008_, "Lee");  // 1005 empty between prefix and 1008: two spaces
  EXPECT_EQ(p->display_->GetValue(), p->prefix_->GetString(1) + "  Lee");
  Type(p->name1005_, "Ann");
  EXPECT_EQ(p->display_->GetValue(), p->prefix_->GetString(1) + " Ann Lee");
  EXPECT_EQ(p->display_->GetCount(), 3u);
  p->display_->SetValue("Boss");  // kept until a name changes
  Type(p->name1005_, "Anna");
  EXPECT_EQ(p->display_->GetValue(), p->prefix_->GetString(1) + " Anna Lee");
  // The combo holds 80 bytes.
  p->display_->SetValue(wxString('x', 90));
  EXPECT_EQ(p->display_->GetValue(), wxString('x', 80));
}

TEST_F(ContactSheetTest, ChecksOnOkShowFocusAndEmpty) {
  Cp(932);
  using Fill = std::function<void(CMNGRPersonal*, CMNGRSendingOptions*)>;
  struct Case {
    Fill fill;
    unsigned message;
    bool sendingPage;
    std::function<wxString(CMNGRPersonal*, CMNGRSendingOptions*)> field;  // after refocus
    const char* expected;
  };
  const std::string blank = "\xE3\x80\x80\xE3\x80\x80";  // two ideographic spaces
  auto company = [](CMNGRPersonal* p, CMNGRSendingOptions*) { return p->company_->GetValue(); };
  auto fax1 = [](CMNGRPersonal* p, CMNGRSendingOptions*) { return p->fax1_->GetValue(); };
  auto sub = [](CMNGRPersonal*, CMNGRSendingOptions* s) { return s->subAddress_->GetValue(); };
  const Case cases[] = {
      {[&](CMNGRPersonal* p, CMNGRSendingOptions*) { Type(p->furigana_, "abc"); }, 468, false,
       [](CMNGRPersonal* p, CMNGRSendingOptions*) { return p->furigana_->GetValue(); }, ""},
      {[&](CMNGRPersonal* p, CMNGRSendingOptions*) { Type(p->company_, blank); }, 202, false,
       company, ""},
      {[&](CMNGRPersonal* p, CMNGRSendingOptions*) { Type(p->fax1_, "03 12"); }, 89, false, fax1,
       "03 12"},
      {[&](CMNGRPersonal* p, CMNGRSendingOptions*) { Type(p->fax1_, ""), Type(p->email_, ""); },
       331, false, fax1, ""},
      {[&](CMNGRPersonal* p, CMNGRSendingOptions*) { Type(p->name1005_, " "); }, 200, false,
       [](CMNGRPersonal* p, CMNGRSendingOptions*) { return p->name1005_->GetValue(); }, ""},
      {[&](CMNGRPersonal*, CMNGRSendingOptions* s) { Type(s->subAddress_, "1-2"); }, 96, true, sub,
       "1-2"},
      {[&](CMNGRPersonal*, CMNGRSendingOptions* s) { Type(s->subAddress_, " "); }, 198, true, sub,
       ""},
  };
  for (const auto& c : cases) {
    ContactPages pages;
    RecordToPages(Stored(), kPrivateBook, pages);
    Open(kPrivateBook, &pages);
    ShowPage(sheet_->sendingOptions());
    ShowPage(sheet_->personal());
    c.fill(sheet_->personal(), sheet_->sendingOptions());
    boxes_.boxes.clear();
    EXPECT_FALSE(sheet_->OnOk()) << c.message;
    ASSERT_EQ(boxes_.boxes.size(), 1u) << c.message;
    EXPECT_EQ(boxes_.boxes[0].text, Str(c.message));
    EXPECT_EQ(boxes_.boxes[0].caption, Str(574));
    EXPECT_EQ(boxes_.boxes[0].flags & MB_ICONEXCLAMATION, static_cast<UINT>(MB_ICONEXCLAMATION));
    wxWindow* page = c.sendingPage ? static_cast<wxWindow*>(sheet_->sendingOptions())
                                   : static_cast<wxWindow*>(sheet_->personal());
    EXPECT_EQ(sheet_->GetBookCtrl()->GetCurrentPage(), page) << c.message;
    Pump();
    EXPECT_EQ(c.field(sheet_->personal(), sheet_->sendingOptions()), wxString::FromUTF8(c.expected))
        << c.message;
    sheet_->Destroy();
    sheet_ = nullptr;
  }
}

TEST_F(ContactSheetTest, UnchangedSaveKeepsEveryField) {
  for (int cp : {932, 1252}) {
    Cp(cp);
    ContactRecord stored = Stored();
    Set(stored.Furigana, cp == 932 ? "\x83\x41" : "kana");  // kept outside 932 too
    stored.OptionType = 3;
    ContactPages pages;
    RecordToPages(stored, kPrivateBook, pages);
    Open(kPrivateBook, &pages);
    ShowPage(sheet_->sendingOptions());
    ASSERT_TRUE(sheet_->OnOk()) << cp << (boxes_.boxes.empty() ? "" : boxes_.boxes[0].text);
    ContactRecord saved = stored;
    PagesToRecord(sheet_->Values(), saved);
    EXPECT_EQ(std::memcmp(&saved, &stored, sizeof saved), 0) << cp;
    EXPECT_STREQ(saved.Prefix, "Dr.") << cp;  // the prefix list is hidden under 932
    EXPECT_STREQ(saved.DisplayName, "Boss") << cp;
    sheet_->Destroy();
    sheet_ = nullptr;
  }
}

// A blank SEP or password is refused once and cleared; the next OK takes the
// cleared field and keeps the sub-address.
TEST_F(ContactSheetTest, RefusedBlankSepOrPasswordIsClearedAndTaken) {
  Cp(1252);
  for (bool sep : {true, false}) {
    SCOPED_TRACE(sep ? "SEP" : "password");
    boxes_.boxes.clear();
    ContactRecord stored = Stored();
    Set(sep ? stored.Sep : stored.Password, "  ");
    ContactPages pages;
    RecordToPages(stored, kPrivateBook, pages);
    Open(kPrivateBook, &pages);
    ShowPage(sheet_->sendingOptions());
    CMNGRSendingOptions* s = sheet_->sendingOptions();
    EXPECT_FALSE(sheet_->OnOk());
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].text, Str(sep ? 207 : 208));
    Pump();
    EXPECT_TRUE((sep ? s->sep_ : s->password_)->IsEmpty());
    ASSERT_TRUE(sheet_->OnOk()) << boxes_.boxes.back().text;
    ContactRecord saved = stored;
    PagesToRecord(sheet_->Values(), saved);
    EXPECT_STREQ(saved.SubAddress, "12");
    EXPECT_STREQ(sep ? saved.Sep : saved.Password, "");
    sheet_->Destroy();
    sheet_ = nullptr;
  }
}

TEST_F(ContactSheetTest, SubAddressSwitch) {
  Cp(1252);
  ContactRecord stored = Stored();
  Set(stored.Sep, "  ");
  ContactPages pages;
  RecordToPages(stored, kPrivateBook, pages);
  Open(kPrivateBook, &pages);
  ShowPage(sheet_->sendingOptions());
  CMNGRSendingOptions* s = sheet_->sendingOptions();
  EXPECT_TRUE(s->useSubAddress_->GetValue());
  EXPECT_EQ(s->subAddress_->GetValue(), "12");
  EXPECT_FALSE(s->sep_->IsEnabled());
  EXPECT_FALSE(sheet_->OnOk());  // a blank SEP blocks OK while the switch is on
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, Str(207));
  s->useSubAddress_->SetValue(false);
  s->OnSubAddressClicked();
  EXPECT_EQ(s->subAddress_->GetValue(), "");
  EXPECT_FALSE(s->subAddress_->IsEnabled());
  EXPECT_FALSE(s->senderId_->IsEnabled());
  ASSERT_TRUE(sheet_->OnOk());
  ContactRecord saved = stored;
  PagesToRecord(sheet_->Values(), saved);
  EXPECT_EQ(saved.UseSubAddSID, 0);
  for (char c : saved.SubAddress) EXPECT_EQ(c, 0);
  for (char c : saved.SenderIdentification) EXPECT_EQ(c, 0);
  EXPECT_STREQ(saved.Sep, "  ");
}

// Number and address fields take their text without input-method conversion.
TEST_F(ContactSheetTest, NumberFieldsUseTheSimpleInputContext) {
  Cp(1252);
  Open(kPrivateBook);
  ShowPage(sheet_->sendingOptions());
  using GetProperty = void (*)(void*, const char*, ...);
  using FreeText = void (*)(void*);
  auto get = reinterpret_cast<GetProperty>(dlsym(RTLD_DEFAULT, "g_object_get"));
  auto release = reinterpret_cast<FreeText>(dlsym(RTLD_DEFAULT, "g_free"));
  ASSERT_TRUE(get && release);
  auto module = [&](wxTextCtrl* edit) {
    char* name = nullptr;
    get(edit->GetHandle(), "im-module", &name, static_cast<void*>(nullptr));
    std::string text = name ? name : "";
    release(name);
    return text;
  };
  CMNGRPersonal* p = sheet_->personal();
  CMNGRSendingOptions* s = sheet_->sendingOptions();
  for (wxTextCtrl* edit : {p->fax1_, p->fax2_, static_cast<wxTextCtrl*>(p->email_), s->subAddress_,
                           s->senderId_})
    EXPECT_EQ(module(edit), "gtk-im-context-simple") << edit->GetId();
  EXPECT_EQ(module(p->company_), "");
}

TEST_F(ContactSheetTest, DeviceContactWithSingleName) {
  Cp(1252);
  SetDword("Fir", 1);
  ContactRecord stored = Stored();
  stored.UseSubAddSID = 0;
  Set(stored.SecurityField1, "sec");
  ContactPages pages;
  RecordToPages(stored, kDeviceBook, pages);
  Open(kDeviceBook, &pages);
  CMNGRPersonal* p = sheet_->personal();
  EXPECT_TRUE(p->singleName);
  EXPECT_FALSE(p->name1008_->IsShown());
  EXPECT_EQ(p->name1005Label_->GetLabel(), WStr(496));
  EXPECT_EQ(p->oneTouchLabel_->GetLabel(), WStr(497));
  ShowPage(sheet_->sendingOptions());
  EXPECT_TRUE(sheet_->sendingOptions()->useSubAddress_->GetValue());
  EXPECT_TRUE(sheet_->sendingOptions()->useDevice_->GetValue());
  EXPECT_FALSE(sheet_->sendingOptions()->useSubAddress_->IsEnabled());
  ShowPage(sheet_->security());
  EXPECT_EQ(sheet_->security()->field1_->GetValue(), "sec");
}

TEST_F(ContactSheetTest, ConfigurationFileChoosesFieldsAndLabels) {
  Cp(1252);
  UseConfig("<NewContact><FuriganaN>1</FuriganaN><Prefix>0</Prefix><FirstName>1</FirstName>"
            "<LastName>1</LastName><OrderOfName>1</OrderOfName><Suffix>1</Suffix>"
            "<FirstNameTitle>1</FirstNameTitle><FuriganaTitleN>1</FuriganaTitleN></NewContact>");
  Open(kPrivateBook);
  CMNGRPersonal* p = sheet_->personal();
  EXPECT_TRUE(p->furiganaShown);
  EXPECT_TRUE(p->furigana_->IsShown());
  EXPECT_FALSE(p->prefix_->IsShown());
  EXPECT_TRUE(p->familyFirst);
  EXPECT_EQ(p->name1005Label_->GetLabel(), WStr(3));
  EXPECT_EQ(p->name1008Label_->GetLabel(), "");  // no LastNameTitle
  EXPECT_EQ(p->furiganaLabel_->GetLabel(), WStr(239));
  EXPECT_FALSE(p->suffixLabel_->IsShown());
  EXPECT_GT(p->suffix_->GetCount(), 1u);
  EXPECT_EQ(p->prefix_->GetCount(), 0u);
  sheet_->Destroy();
  sheet_ = nullptr;

  // A configuration file that does not load: message 486 and the sheet ends.
  lst::test::WriteFile(install_ + "/" + Str(569), "not xml");
  Open(kPrivateBook);
  EXPECT_FALSE(initOk_);
  EXPECT_TRUE(sheet_->ended());
  ASSERT_FALSE(boxes_.boxes.empty());
  EXPECT_EQ(boxes_.boxes.back().text, Str(486));
}

TEST_F(ContactSheetTest, HelpWithAndWithoutTheBook) {
  Cp(1252);
  // The help book built into Common is taken away: no help file.
  std::filesystem::remove(common_ + "/" + Str(238));
  Open(kPrivateBook);
  sheet_->ShowHelp();
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, Str(341));
  EXPECT_EQ(boxes_.boxes[0].flags & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));

  // A help book in the Common folder opens at the new contact's context.
  WriteHelpBook(common_ + "/" + Str(238), 1000);
  size_t before = wxTopLevelWindows.GetCount();
  sheet_->ShowHelp();
  Pump();
  EXPECT_EQ(boxes_.boxes.size(), 1u);
  ASSERT_GT(wxTopLevelWindows.GetCount(), before);
  for (wxWindow* w : wxTopLevelWindows)
    if (w != sheet_) w->Close(true);
  Pump();
}

// The help book built into Common has a page for every context the program's
// windows open it at.
TEST_F(ContactSheetTest, BuiltHelpBookAnswersEveryContext) {
  if (!wxFileSystem::HasHandlerForPath("book.htb#zip:page.html"))
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
  wxHtmlHelpData book;
  ASSERT_TRUE(book.AddBook(wxString::FromUTF8(common_ + "/" + Str(238))));
  for (int context = 1000; context <= 1007; ++context)
    EXPECT_FALSE(book.FindPageById(context).empty()) << context;
}

// The sheet run modally, as the export runs it: Escape cancels (also a read-only
// book's sheet), OK with valid pages ends it with OK.
TEST_F(ContactSheetTest, RunEndsWithEscapeOrOk) {
  Cp(1252);
  auto press = [](wxWindow* target, int key) {
    wxKeyEvent e(wxEVT_CHAR_HOOK);
    e.m_keyCode = key;
    e.SetEventObject(target);
    target->GetEventHandler()->ProcessEvent(e);
  };
  for (int book : {kPrivateBook, kDeviceBook}) {
    App().bookType = book;
    App().contactEditFlag = 0;
    auto* sheet = new CMNGRNewContact(nullptr, "Contact");
    sheet->CallAfter([sheet, press] { press(sheet->personal()->notes_, WXK_ESCAPE); });
    EXPECT_EQ(sheet->Run(), wxID_CANCEL) << book;
    sheet->Destroy();
  }
  App().bookType = kPrivateBook;
  auto* sheet = new CMNGRNewContact(nullptr, "Contact");
  sheet->CallAfter([sheet] {
    sheet->personal()->name1005_->SetValue("Ann");
    sheet->personal()->email_->SetValue("ann@x.example");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(sheet->FindWindow(wxID_OK));
    sheet->FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
  });
  EXPECT_EQ(sheet->Run(), wxID_OK);
  EXPECT_EQ(sheet->Values().personal.displayName, "Ann");
  sheet->Destroy();
}

TEST_F(ContactSheetTest, Screenshots) {
  if (!std::getenv("LISTARA_SCREENSHOT_DIR")) GTEST_SKIP() << "LISTARA_SCREENSHOT_DIR not set";
  Cp(1252);
  ContactPages pages;
  RecordToPages(Stored(), kDeviceBook, pages);
  Open(kDeviceBook, &pages);
  Screenshot(sheet_, "contact_personal");
  ShowPage(sheet_->sendingOptions());
  Screenshot(sheet_, "contact_sending");
  ShowPage(sheet_->security());
  Screenshot(sheet_, "contact_security");
}

}  // namespace
