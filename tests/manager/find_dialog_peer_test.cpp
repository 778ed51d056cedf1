// The find dialog searching the slapd peer: a server over IPv4 and "::1" from
// both pages, and Escape and close ignored while a search runs.
#include <wx/app.h>

#include <set>

#include "manager/editors/ldap_settings.h"
#include "tests/manager/find_dialog_fixture.h"
#include "tests/peers/ldap/ldap_peer.h"

namespace {

using namespace lst::mngr;
using lst::test::LdapPeer;

class FindDialogPeerTest : public FindDialogTest {
 protected:
  void SetUp() override {
    FindDialogTest::SetUp();
    peer_ = std::make_unique<LdapPeer>(root_ + "/slapd");
    std::string error;
    if (!peer_->Start(LdapPeer::Directory::Main, &error)) GTEST_SKIP() << error;
    LdapServerSettings settings(Str(513), Str(502), Str(512));
    ASSERT_TRUE(settings.EnsureList());
    for (const char* host : {"127.0.0.1", "::1"}) {
      LdapServer s;
      s.server = host;
      s.searchBase = "ou=mapping,dc=example,dc=com";
      s.charset = "UTF-8";
      s.timeout = 1;
      ASSERT_EQ(settings.Append(s), LdapSettingsResult::Ok);
    }
  }
  void TearDown() override {
    FindDialogTest::TearDown();
    peer_.reset();
  }
  std::set<std::string> LastNames() {
    std::set<std::string> names;
    for (auto* r : dlg_->shownRows()) names.insert(r->LastName);
    return names;
  }
  std::unique_ptr<LdapPeer> peer_;
};

TEST_F(FindDialogPeerTest, SearchesAServerFromBothPages) {
  lst::test::CodePageScope cp(1252);
  Open();
  for (int item : {4, 5}) {  // 127.0.0.1, then ::1
    dlg_->tabs()->SetSelection(0);
    SelectSource(item);
    dlg_->simplePage()->email_->ChangeValue("example");
    Search();
    EXPECT_EQ(LastNames(), (std::set<std::string>{"Berg", "Dahl", "Fox"})) << item;
    EXPECT_TRUE(boxes_->boxes.empty());
    EXPECT_TRUE(dlg_->findNow_->IsEnabled());
    EXPECT_TRUE(dlg_->close_->IsEnabled());
  }
  // The detail page: company begins with "acm".
  dlg_->tabs()->SetSelection(1);
  AddCondition(5, 2, "acm");
  Search();
  EXPECT_EQ(LastNames(), std::set<std::string>{"Berg"});
  EXPECT_FALSE(dlg_->detailPage()->busy_);
  // Nothing found.
  dlg_->detailPage()->ClearConditions();
  AddCondition(0, 1, "Nobody");
  Search();
  EXPECT_TRUE(dlg_->shownRows().empty());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(212)});
}

TEST_F(FindDialogPeerTest, EscapeAndCloseIgnoredWhileSearching) {
  lst::test::CodePageScope cp(1252);
  Open();
  SelectSource(4);
  dlg_->simplePage()->name_->ChangeValue("a");
  peer_->Pause();
  dlg_->OnFindNow();
  ASSERT_TRUE(dlg_->SearchRunning());
  EXPECT_TRUE(dlg_->stop_->IsEnabled());
  EXPECT_FALSE(dlg_->close_->IsEnabled());
  EXPECT_FALSE(dlg_->help_->IsEnabled());
  wxKeyEvent escape(wxEVT_CHAR_HOOK);
  escape.m_keyCode = WXK_ESCAPE;
  dlg_->GetEventHandler()->ProcessEvent(escape);
  dlg_->Close();
  dlg_->OnCloseButton();
  wxTheApp->Yield(true);
  EXPECT_FALSE(dlg_->ended());
  EXPECT_TRUE(dlg_->IsShown());
  peer_->Resume();
  lst::ui::PumpUntil([this] { return !dlg_->SearchRunning(); });
  dlg_->WaitForSearch();
  EXPECT_EQ(LastNames(), (std::set<std::string>{"Berg", "Dahl", "Fox"}));
  dlg_->GetEventHandler()->ProcessEvent(escape);
  EXPECT_TRUE(dlg_->ended());
}

}  // namespace
