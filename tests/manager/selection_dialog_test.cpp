// The selection dialog: the stored preference over the kinds the caller accepts,
// the preference created when missing, OK enabled only with a kind checked.
#include "manager/editors/selection_dialog.h"

#include "manager/editors/selection_rules.h"
#include "tests/manager/editor_fixture.h"

namespace {

using namespace lst::mngr;

TEST(InitialDestinationKinds, Preferences) {
  struct Case {
    uint32_t preference;
    bool fax, email;
    bool checkEmail, checkFax;
  };
  const Case cases[] = {
      {1, true, true, true, false},   {1, true, false, false, true},  {1, false, true, true, false},
      {2, true, true, false, true},   {2, false, true, true, false},  {3, true, true, true, true},
      {3, true, false, false, true},  {0, true, true, false, false},  {7, true, true, false, false},
      // Neither kind accepted: nothing is checked.
      {1, false, false, false, false}, {2, false, false, false, false},
  };
  for (const auto& c : cases) {
    DestinationKinds k = InitialDestinationKinds(c.preference, c.fax, c.email);
    EXPECT_EQ(k.email, c.checkEmail) << c.preference << c.fax << c.email;
    EXPECT_EQ(k.fax, c.checkFax) << c.preference << c.fax << c.email;
    EXPECT_EQ(k.okEnabled(), c.checkEmail || c.checkFax);
  }
}

class SelectionDialogTest : public lst::test::EditorTest {
 protected:
  void TearDown() override {
    if (dlg_) dlg_->Destroy();
    lst::test::EditorTest::TearDown();
  }
  void Open(bool fax, bool email) {
    dlg_ = new CSelectionDialog(nullptr);
    dlg_->faxAllowed = fax;
    dlg_->emailAllowed = email;
    ASSERT_TRUE(dlg_->OnInitDialog());
    dlg_->Show();
    Pump();
  }
  CSelectionDialog* dlg_ = nullptr;
};

TEST_F(SelectionDialogTest, MissingPreferenceIsCreatedAsEmail) {
  SetDword("UseConfigFile", 0);  // the key exists, the value does not
  Open(true, false);
  DWORD stored = 0;
  ASSERT_TRUE(GetDword("DestinationSelection", &stored));
  EXPECT_EQ(stored, 1u);
  EXPECT_TRUE(dlg_->fax_->GetValue());  // only fax accepted
  EXPECT_FALSE(dlg_->email_->IsEnabled());
  EXPECT_TRUE(dlg_->ok_->IsEnabled());
  EXPECT_EQ(dlg_->GetTitle(), WStr(451));
  EXPECT_EQ(dlg_->email_->GetLabel(), WStr(453));
  Screenshot(dlg_, "selection");
}

TEST_F(SelectionDialogTest, OkFollowsTheChecks) {
  SetDword("DestinationSelection", 7);
  Open(true, true);
  EXPECT_FALSE(dlg_->email_->GetValue());
  EXPECT_FALSE(dlg_->fax_->GetValue());
  EXPECT_FALSE(dlg_->ok_->IsEnabled());
  EXPECT_FALSE(dlg_->OnOK());
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, Str(459));
  EXPECT_EQ(boxes_.boxes[0].flags & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
  dlg_->fax_->SetValue(true);
  dlg_->OnKindClicked();
  EXPECT_TRUE(dlg_->ok_->IsEnabled());
  ASSERT_TRUE(dlg_->OnOK());
  EXPECT_EQ(dlg_->faxChosen, 1);
  EXPECT_EQ(dlg_->emailChosen, 0);
  dlg_->fax_->SetValue(false);
  dlg_->OnKindClicked();
  EXPECT_FALSE(dlg_->ok_->IsEnabled());
}

TEST_F(SelectionDialogTest, BothPreferredAndAccepted) {
  SetDword("DestinationSelection", 3);
  Open(true, true);
  EXPECT_TRUE(dlg_->email_->GetValue());
  EXPECT_TRUE(dlg_->fax_->GetValue());
  EXPECT_TRUE(dlg_->ok_->IsEnabled());
}

}  // namespace
