// The device login dialog of the user-authentication module.
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/modalhook.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <functional>

#include <cstdlib>
#include <filesystem>

#include "common/ui/wxstart.h"
#include "modules/lstuserauth/auth_dialog.h"
#include "modules/lstuserauth/lstuserauth.h"
#include "tests/harness/harness.h"

namespace lst::test {
namespace {

using lst::userauth::UserAuthDialog;

// Answers the login dialog after a check of its own.
class ExpectLogin : public wxExpectModalBase<UserAuthDialog, ExpectLogin> {
 public:
  ExpectLogin(int reply, std::function<void(UserAuthDialog&)> fill = {})
      : reply_(reply), fill_(std::move(fill)) {}

 protected:
  int OnInvoked(UserAuthDialog* dlg) const override {
    if (fill_) fill_(*dlg);
    return reply_;
  }

 private:
  int reply_;
  std::function<void(UserAuthDialog&)> fill_;
};

class UserAuthDialogTest : public ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_TRUE(lst::ui::EnsureWx());
  }
};

TEST_F(UserAuthDialogTest, FlagsChooseTheFields) {
  struct Case {
    int flags;
    bool user, password, domain, userEditable, domainEditable;
  } cases[] = {
      {12, true, true, false, true, true},
      {28, true, true, true, true, true},
      {188, true, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    auto* dlg = new UserAuthDialog(nullptr, {}, c.flags, "pcuser", "CORP.EXAMPLE");
    EXPECT_EQ(dlg->UserCtrl() != nullptr, c.user);
    EXPECT_EQ(dlg->PasswordCtrl() != nullptr, c.password);
    EXPECT_EQ(dlg->DomainCtrl() != nullptr, c.domain);
    EXPECT_EQ(dlg->UserCtrl()->IsEditable(), c.userEditable);
    if (c.domain) {
      EXPECT_EQ(dlg->DomainCtrl()->IsEditable(), c.domainEditable);
      EXPECT_EQ(dlg->Domain(), "CORP.EXAMPLE");
    }
    EXPECT_EQ(dlg->User(), "pcuser");
    dlg->Destroy();
  }
}

// The export: the entries come back when the user confirms, nothing on Cancel.
TEST_F(UserAuthDialogTest, ExportReturnsTheEntries) {
  ASSERT_EQ(SetLangDllPath((common_ + "/lstres6.so").c_str(), 11000), 0);
  char spare[512] = {}, user[512] = "", pwd[512] = {}, domain[1024] = "DEVICE.DOM";
  int rc = -1;
  wxTEST_DIALOG(
      rc = OpenUserAuthDlg(spare, user, pwd, domain, 28, ""),
      ExpectLogin(wxID_OK, [&](UserAuthDialog& dlg) {
        EXPECT_EQ(dlg.GetTitle(), "Device Login");
        EXPECT_EQ(dlg.DomainCtrl()->GetValue(), "DEVICE.DOM");
        dlg.UserCtrl()->SetValue("kim");
        dlg.PasswordCtrl()->SetValue("p&w d");
        if (const char* dir = std::getenv("BOX_TEST_ARTEFACTS")) {
          std::filesystem::create_directories(dir);
          dlg.Show();
          wxYield();
          wxScreenDC screen;
          wxRect r = dlg.GetScreenRect();
          wxBitmap bmp(r.width, r.height);
          wxMemoryDC mem(bmp);
          mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
          mem.SelectObject(wxNullBitmap);
          bmp.SaveFile(std::string(dir) + "/device_login.png", wxBITMAP_TYPE_PNG);
        }
      }));
  EXPECT_EQ(rc, 1);
  EXPECT_STREQ(user, "kim");
  EXPECT_STREQ(pwd, "p&w d");
  EXPECT_STREQ(domain, "DEVICE.DOM");

  wxTEST_DIALOG(rc = OpenUserAuthDlg(spare, user, pwd, domain, 12, ""), ExpectLogin(wxID_CANCEL));
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace lst::test
