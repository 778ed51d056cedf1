// The find dialog under Xvfb: sources and start source, furigana, the detail
// page's conditions and source rules, book searches on a store fixture with
// their rows, order, stripes and messages, both layouts.
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "common/ui/dispatch.h"
#include "common/ui/wxstart.h"
#include "manager/editors/ldap_settings.h"
#include "manager/find/find_dialog.h"
#include "platform/registry.h"
#include "tests/manager/find_dialog_fixture.h"
#include "tests/manager/ldap_fixture.h"

namespace {

using namespace lst::mngr;

TEST_F(FindDialogTest, StartSourceAndImportBook) {
  lst::test::CodePageScope cp(1252);
  Open();
  EXPECT_EQ(dlg_->source()->GetSelection(), wxNOT_FOUND);  // "DataSourceValue" created as 0
  bool found = false;
  EXPECT_EQ(Dword("DataSourceValue", &found), 0u);
  EXPECT_TRUE(found);
  EXPECT_EQ(dlg_->source()->GetCount(), 4u);  // no import book without its file

  struct Case {
    DWORD value;
    int selection;
  } cases[] = {{3, 2}, {4, 3}, {5, wxNOT_FOUND}, {0xFFFFFFFF, wxNOT_FOUND}, {1, 0}};
  lst::test::WriteFile(profile_ + "/Listara/ImportConDB", "");
  for (const auto& c : cases) {
    SetDword("DataSourceValue", c.value);
    Open();
    EXPECT_EQ(dlg_->source()->GetSelection(), c.selection) << c.value;
    EXPECT_EQ(dlg_->source()->GetCount(), 5u);
    EXPECT_EQ(Ansi(dlg_->source()->GetString(4)), Str(66));
  }
}

TEST_F(FindDialogTest, ServersListedUntilOneIsMissing) {
  lst::test::CodePageScope cp(1252);
  LdapServerSettings settings(Str(513), Str(502), Str(512));
  ASSERT_TRUE(settings.EnsureList());
  for (const char* name : {"one.example", "two.example", "three.example"}) {
    LdapServer s;
    s.server = name;
    ASSERT_EQ(settings.Append(s), LdapSettingsResult::Ok);
  }
  SetDword("Fir", 1);
  Open();
  EXPECT_EQ(dlg_->source()->GetCount(), 7u);
  EXPECT_TRUE(dlg_->firFlag());
  EXPECT_TRUE(boxes_->boxes.empty());

  ASSERT_TRUE(lst::test::DeleteServerValue(settings, 2, "LDAP Server"));
  Open();
  ASSERT_EQ(dlg_->source()->GetCount(), 5u);
  EXPECT_EQ(Ansi(dlg_->source()->GetString(4)), "one.example");
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(boxes_->boxes[0].text, Str(342));
  EXPECT_EQ(boxes_->boxes[0].caption, Str(574));
  EXPECT_FALSE(dlg_->firFlag());  // set-up stopped before it
}

TEST_F(FindDialogTest, FuriganaByCodePageOrConfigurationFile) {
  {
    lst::test::CodePageScope cp(932);
    Open();
    EXPECT_TRUE(dlg_->furiganaOn());
    EXPECT_EQ(dlg_->results()->GetColumnCount(), 7);
    EXPECT_TRUE(dlg_->simplePage()->furigana_->IsShown());
    EXPECT_TRUE(dlg_->detailPage()->AttributeOffered(kAttrFurigana));
  }
  lst::test::CodePageScope cp(1252);
  Open();
  EXPECT_FALSE(dlg_->furiganaOn());
  EXPECT_EQ(dlg_->results()->GetColumnCount(), 6);
  EXPECT_FALSE(dlg_->simplePage()->furigana_->IsShown());
  EXPECT_FALSE(dlg_->detailPage()->AttributeOffered(kAttrFurigana));

  // The configuration file decides whatever the code page: usable, no label.
  lst::test::WriteFile(install_ + "/ListaraConfig.xml",
                       "<r><Find><FuriganaF>1</FuriganaF><FuriganaTitleF>0</FuriganaTitleF>"
                       "</Find></r>");
  SetDword("UseConfigFile", 1);
  Open();
  EXPECT_TRUE(dlg_->furiganaOn());
  EXPECT_TRUE(dlg_->simplePage()->furigana_->IsEnabled());
  EXPECT_FALSE(dlg_->simplePage()->furiganaLabel_->IsShown());

  lst::test::WriteFile(install_ + "/ListaraConfig.xml", "not xml");
  boxes_->boxes.clear();
  dlg_->Destroy();
  dlg_ = new CMNGRFind(nullptr, request_);
  EXPECT_FALSE(dlg_->OnInitDialog());  // the dialog ends
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(boxes_->boxes[0].text, Str(486));
}

TEST_F(FindDialogTest, DetailConditions) {
  lst::test::CodePageScope cp(932);
  Open();
  auto* page = dlg_->detailPage();
  dlg_->tabs()->SetSelection(1);
  // Name contains: three different values, then a fourth.
  for (const char* v : {"a", "b", "c", "d"}) AddCondition(0, 0, v);
  EXPECT_EQ(page->conditions_->GetCount(), 3u);
  ASSERT_EQ(BoxTexts(), std::vector<std::string>{Str(495)});
  EXPECT_TRUE(page->value_->GetValue().empty());

  page->ClearConditions();
  boxes_->boxes.clear();
  AddCondition(0, 0, "Anna");
  AddCondition(0, 0, "ANNA");  // the same line without regard to case
  AddCondition(0, 1, "Anna");  // another operator: a line of its own
  EXPECT_EQ(page->conditions_->GetCount(), 2u);
  EXPECT_EQ(page->lines_[1].op, kMatchEquals);
  AddCondition(0, 0, "   ");
  int furi = static_cast<int>(page->attributes_.size()) - 1;
  ASSERT_EQ(page->attributes_.back(), kAttrFurigana);
  AddCondition(furi, 0, "\xB1\xB2");  // half-width katakana
  AddCondition(furi, 0, "\x83\x41\x81\x5B \x83\x43");
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Str(138), Str(468)}));
  EXPECT_EQ(page->conditions_->GetCount(), 3u);

  // Fax and e-mail are typed without an input method.
  EXPECT_EQ(InputMethodOf(dlg_->simplePage()->fax_), "gtk-im-context-simple");
  EXPECT_EQ(InputMethodOf(dlg_->simplePage()->email_), "gtk-im-context-simple");
  EXPECT_EQ(InputMethodOf(dlg_->simplePage()->name_), "");
  page->attribute_->SetSelection(1);
  page->FollowAttributeInputMethod();
  EXPECT_EQ(InputMethodOf(page->value_), "gtk-im-context-simple");

  // A selected line fills the page with its parts.
  page->conditions_->SetSelection(1);
  page->OnConditionSelected();
  EXPECT_EQ(page->attribute_->GetSelection(), 0);
  EXPECT_EQ(page->operator_->GetSelection(), 1);
  EXPECT_EQ(Ansi(page->value_->GetValue()), "Anna");
  EXPECT_EQ(InputMethodOf(page->value_), "");  // the name attribute again
  EXPECT_TRUE(page->remove_->IsEnabled());
  page->OnRemoveCondition();
  EXPECT_EQ(page->conditions_->GetCount(), 2u);
  page->OnRemoveCondition();  // nothing selected
  EXPECT_EQ(BoxTexts().back(), Str(81));
}

// Each criteria edit keeps its text within its field's bytes while the user
// types, pastes or an input method inserts, never splitting a character.
TEST_F(FindDialogTest, CriteriaEditsKeepTheirFieldLimits) {
  lst::test::CodePageScope cp(932);
  Open();
  auto* simple = dlg_->simplePage();
  const wxString hira = wxString::FromUTF8("\xE3\x81\x82");  // two bytes under 932
  struct Case {
    const char* what;
    CEditEnhanced* edit;
    size_t bytes;
  } cases[] = {{"name", simple->name_, 32},     {"fax", simple->fax_, 128},
               {"e-mail", simple->email_, 192}, {"furigana", simple->furigana_, 64},
               {"detail value", dlg_->detailPage()->value_, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.edit->limit(), c.bytes);
    c.edit->ChangeValue(wxString('a', c.bytes - 1));
    c.edit->SetInsertionPointEnd();
    EXPECT_TRUE(c.edit->CharPasses('b'));
    EXPECT_FALSE(c.edit->CharPasses(hira[0]));
    c.edit->PasteLimited(hira + "b");  // the wide character does not fit, nor what follows
    EXPECT_EQ(c.edit->Ansi().size(), c.bytes - 1);
    c.edit->PasteLimited("bc");
    EXPECT_EQ(c.edit->Ansi(), std::string(c.bytes - 1, 'a') + "b");
    // Text that arrives without a key or a paste (an input method) is cut too.
    c.edit->SetValue(wxString('x', c.bytes - 1) + hira);
    EXPECT_EQ(c.edit->Ansi(), std::string(c.bytes - 1, 'x'));
    c.edit->ChangeValue(wxString());
  }
  // The detail value still arms Add as it changes.
  auto* page = dlg_->detailPage();
  page->add_->Enable(false);
  page->value_->SetValue("Anna");
  EXPECT_TRUE(page->add_->IsEnabled());
}

TEST_F(FindDialogTest, SourceRulesForFuriganaAndSingleNameDevices) {
  lst::test::CodePageScope cp(932);
  SetDword("TX7731", 1);
  SetDword("Fir", 1);
  Open();
  auto* simple = dlg_->simplePage();
  auto* page = dlg_->detailPage();
  simple->furigana_->ChangeValue("x");
  SelectSource(1);  // device book
  EXPECT_FALSE(simple->furigana_->IsEnabled());
  EXPECT_TRUE(simple->furigana_->GetValue().empty());
  SelectSource(0);
  EXPECT_TRUE(simple->furigana_->IsEnabled());

  dlg_->tabs()->SetSelection(1);
  wxTheApp->Yield(true);
  AddCondition(4, 0, "Ito");                                          // last name
  AddCondition(static_cast<int>(page->attributes_.size()) - 1, 0, "\x83\x41");  // furigana
  ASSERT_EQ(page->conditions_->GetCount(), 2u);
  SelectSource(1);
  for (unsigned id : {kAttrLastName, kAttrCompany, kAttrDepartment, kAttrFurigana})
    EXPECT_FALSE(page->AttributeOffered(id)) << id;
  EXPECT_EQ(page->conditions_->GetCount(), 0u);
  SelectSource(0);
  for (unsigned id : {kAttrLastName, kAttrCompany, kAttrDepartment, kAttrFurigana})
    EXPECT_TRUE(page->AttributeOffered(id)) << id;
  EXPECT_EQ(page->attributes_,
            (std::vector<unsigned>{119, 68, 69, 139, 140, 130, 141, 239}));
  EXPECT_EQ(page->conditions_->GetCount(), 0u);  // the conditions do not come back
}

TEST_F(FindDialogTest, BookSearchRowsOrderAndStripes) {
  lst::test::CodePageScope cp(1252);
  AnnaInThreeGroups();
  AddNamed("Zoe", "Ann");
  AddNamed("Bo", "Cole");
  SetDword("DataSourceValue", 1);
  request_.PrinterName[0] = '\0';
  Open(/*sortOrder=*/1, /*sortField=*/0);
  dlg_->simplePage()->name_->ChangeValue("ann");
  Search();
  const auto& rows = dlg_->shownRows();
  ASSERT_EQ(rows.size(), 4u);
  // Sorted by name ascending; Anna's three groups next to each other.
  EXPECT_STREQ(rows[0]->Name, "Anna Berg");
  EXPECT_STREQ(rows[2]->Name, "Anna Berg");
  EXPECT_STREQ(rows[3]->Name, "Zoe Ann");
  std::set<std::string> groups;
  for (int i = 0; i < 3; ++i) groups.insert(rows[static_cast<size_t>(i)]->GroupName);
  EXPECT_EQ(groups, (std::set<std::string>{"Alpha", "Beta", "Gamma"}));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(dlg_->RowImage(i), i % 2 ? 1 : 2);
  EXPECT_EQ(Ansi(dlg_->results()->GetItemText(3, 1)), "Zoe Ann");
  EXPECT_TRUE(boxes_->boxes.empty());
  EXPECT_TRUE(dlg_->findNow_->IsEnabled());
  EXPECT_FALSE(dlg_->stop_->IsEnabled());
  EXPECT_TRUE(dlg_->close_->IsEnabled());

  // Column clicks flip the direction, whichever column.
  dlg_->OnColumnClick(1);
  EXPECT_STREQ(rows[0]->Name, "Zoe Ann");
  dlg_->OnColumnClick(1);
  EXPECT_STREQ(rows[0]->Name, "Anna Berg");
  dlg_->OnColumnClick(0);  // group, descending
  EXPECT_STREQ(rows[0]->GroupName, "Gamma");

  // A search without a hit: 212; the list is emptied.
  dlg_->simplePage()->name_->ChangeValue("nobody");
  Search();
  EXPECT_TRUE(dlg_->shownRows().empty());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(212)});
}

TEST_F(FindDialogTest, FindNowRefusals) {
  lst::test::CodePageScope cp(932);
  Open();
  dlg_->simplePage()->name_->ChangeValue("   ");
  dlg_->OnFindNow();
  EXPECT_TRUE(dlg_->simplePage()->name_->GetValue().empty());
  dlg_->simplePage()->fax_->ChangeValue("5");
  dlg_->OnFindNow();  // no source
  dlg_->simplePage()->furigana_->ChangeValue(wxString::FromUTF8("\xe3\x82\xa2\xe3\x80\x80\xe3\x82\xa2"));
  dlg_->OnFindNow();  // a full-width space between katakana
  dlg_->tabs()->SetSelection(1);
  dlg_->OnFindNow();  // no condition
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Str(77), Str(167), Str(468), Str(138)}));
  EXPECT_TRUE(dlg_->findNow_->IsEnabled());
  EXPECT_FALSE(dlg_->stop_->IsEnabled());
  EXPECT_FALSE(dlg_->SearchRunning());
}

TEST_F(FindDialogTest, DirectorySearchRefusedBeforeItStarts) {
  namespace fs = std::filesystem;
  lst::test::CodePageScope cp(1252);
  LdapServerSettings settings(Str(513), Str(502), Str(512));
  ASSERT_TRUE(settings.EnsureList());
  for (const char* name : {"one.example", "two.example"}) {
    LdapServer s;
    s.server = name;
    ASSERT_EQ(settings.Append(s), LdapSettingsResult::Ok);
  }
  ASSERT_TRUE(lst::test::DeleteServerValue(settings, 2, "Account"));
  // Install folders whose Common/ lacks the directory library or its export.
  const std::string lang = fs::canonical(common_ + "/lstres6.so");
  auto installWith = [&](const char* name, bool fakeDirectory) {
    std::string folder = root_ + "/" + name;
    fs::create_directories(folder + "/Common");
    fs::create_symlink(lang, folder + "/Common/lstres6.so");
    if (fakeDirectory) fs::create_symlink(lang, folder + "/Common/lstdir.so");
    return folder;
  };
  struct Case {
    std::string install;
    int server;  // source item
    bool longFilter;
    unsigned message;
  } cases[] = {{installWith("nodir", false), 4, false, 338},
               {installWith("noexport", true), 4, false, 102},
               {install_, 5, false, 342},
               {install_, 4, true, kMsgFilterTooLong}};
  for (const auto& c : cases) {
    SetInstallLocation(c.install);
    Open();
    SelectSource(c.server);
    if (c.longFilter) {
      dlg_->tabs()->SetSelection(1);
      for (int i = 0; i < 3; ++i)
        AddCondition(5, 0, (std::string(254, '(') + std::to_string(i)).c_str());
      ASSERT_EQ(dlg_->detailPage()->conditions_->GetCount(), 3u);
    } else {
      dlg_->simplePage()->name_->ChangeValue("a");
    }
    boxes_->boxes.clear();
    dlg_->OnFindNow();
    EXPECT_FALSE(dlg_->SearchRunning()) << c.message;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(c.message)});
    EXPECT_TRUE(dlg_->findNow_->IsEnabled());
    EXPECT_FALSE(dlg_->stop_->IsEnabled());
    EXPECT_TRUE(dlg_->newSearch_->IsEnabled());
    EXPECT_FALSE(dlg_->detailPage()->busy_);
  }
  SetInstallLocation(install_);
}

TEST_F(FindDialogTest, HelpMissingNewSearchAndDeletedRows) {
  lst::test::CodePageScope cp(1252);
  AddNamed("Anna", "Berg");
  AddNamed("Bo", "Anders");
  SetDword("DataSourceValue", 1);
  // The help book built into Common is taken away: no help file.
  std::filesystem::remove(common_ + "/" + Str(238));
  Open();
  dlg_->OnHelpButton();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(341)});
  dlg_->simplePage()->name_->ChangeValue("a");
  dlg_->tabs()->SetSelection(1);
  AddCondition(0, 0, "an");
  dlg_->tabs()->SetSelection(0);
  Search();
  ASSERT_EQ(dlg_->shownRows().size(), 2u);
  dlg_->results()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  dlg_->DeleteSelectedResults();
  ASSERT_EQ(dlg_->shownRows().size(), 1u);
  const FindResultRow* kept = dlg_->shownRows()[0];
  const std::string keptName = kept->Name;
  dlg_->source()->SetSelection(2);
  dlg_->OnNewSearch();
  EXPECT_TRUE(dlg_->shownRows().empty());
  EXPECT_TRUE(dlg_->simplePage()->name_->GetValue().empty());
  EXPECT_EQ(dlg_->detailPage()->conditions_->GetCount(), 0u);
  EXPECT_EQ(dlg_->source()->GetSelection(), 0);  // the start source again
  EXPECT_EQ(kept->Name, keptName);  // rows live as long as the dialog
}

TEST_F(FindDialogTest, LayoutsDifferByTheSelectedArea) {
  lst::test::CodePageScope cp(1252);
  std::strcpy(request_.PrinterName, "printer");
  Open();
  EXPECT_TRUE(dlg_->pickMode());
  ASSERT_NE(dlg_->ok_, nullptr);
  EXPECT_FALSE(dlg_->ok_->IsEnabled());
  EXPECT_EQ(dlg_->newSearch_, nullptr);
  wxSize pick = dlg_->GetSize();
  int pickList = dlg_->results()->GetSize().y;
  request_.PrinterName[0] = '\0';
  Open();
  EXPECT_FALSE(dlg_->pickMode());
  EXPECT_EQ(dlg_->selFax_, nullptr);
  EXPECT_FALSE(dlg_->addToBook_->IsEnabled());
  EXPECT_FALSE(dlg_->pick_->IsEnabled());
  EXPECT_EQ(pick.y - dlg_->GetSize().y, 145);
  EXPECT_EQ(dlg_->results()->GetSize().y - pickList, 30);
}

// Saves both layouts as PNG files for a look (LISTARA_SCREENSHOT_DIR).
TEST_F(FindDialogTest, Screenshot) {
  const char* dir = std::getenv("LISTARA_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "LISTARA_SCREENSHOT_DIR not set";
  lst::test::CodePageScope cp(932);
  wxImage::AddHandler(new wxPNGHandler);
  AddNamed("Anna", "Berg");
  AddNamed("Bo", "Cole");
  AddNamed("Cy", "Dahl");
  SetDword("DataSourceValue", 1);
  for (int pick = 0; pick < 2; ++pick) {
    std::strcpy(request_.PrinterName, pick ? "printer" : "");
    Open();
    dlg_->simplePage()->name_->ChangeValue("a");
    Search();
    for (int i = 0; i < 60; ++i) {
      wxTheApp->Yield(true);
      wxMilliSleep(10);
    }
    Shot(std::string(dir) + "/find_" + (pick ? "pick" : "plain") + ".png");
  }
  dlg_->tabs()->SetSelection(1);
  AddCondition(5, 2, "Acme");
  AddCondition(4, 0, "\x83\x41");
  AddCondition(0, 1, "Anna");
  for (int i = 0; i < 30; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  Shot(std::string(dir) + "/find_detail.png");
}

}  // namespace
