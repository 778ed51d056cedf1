// The parse runner's progress dialog and the no-backup dialog, under Xvfb.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <algorithm>
#include <cstdlib>

#include "common/ui/dispatch.h"
#include "manager/app.h"
#include "manager/import/launch_panelight.h"
#include "manager/import/parse_runner.h"
#include "platform/env.h"
#include "tests/harness/harness.h"
#include "tests/ui/ui_test_support.h"

namespace {
using lst::test::ReadFile;
using lst::test::WriteFile;

wxDialog* FindProgressDialog() {
  for (wxWindow* w : wxTopLevelWindows)
    if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && d->FindWindow(1000)) return d;
  return nullptr;
}

class ParseDialogTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    lst::test::StartWxForTest();
    lst::mngr::App().MarkLoaded();
    lst::mngr::App().EnsureConstructed();
  }
  std::string InProfile(const std::string& name) const { return lst::JoinPath(profile_, name); }
};

// A backup file of many contact rows, so that the parse is still under way when
// the dialog is answered.
std::string BigBackup(int rows) {
  std::string xml = "<B><ADR>";
  for (int i = 0; i < rows; ++i)
    xml += "<r><c0/><c1/><c2>Last" + std::to_string(i) + "</c2><c3>First</c3></r>";
  return xml + "</ADR></B>";
}

TEST_F(ParseDialogTest, CancelAndCloseBoxStopTheParse) {
  constexpr int kRows = 50000;
  const std::string xml = BigBackup(kRows);
  struct {
    const char* name;
    void (*answer)(wxDialog*);
  } cases[] = {
      {"Cancel",
       [](wxDialog* d) {
         wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
         click.SetEventObject(d->FindWindow(wxID_CANCEL));
         d->ProcessWindowEvent(click);
       }},
      {"close box", [](wxDialog* d) { d->Close(); }},
  };
  wxFrame main(nullptr, wxID_ANY, "main");
  main.Show();
  wxTheApp->SetTopWindow(&main);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = WriteFile(InProfile("BACKUP_ADDR.xbk"), xml);
    struct {
      wxString title, text;
      bool mainDisabled = false;
    } seen;
    auto answer = c.answer;
    lst::ui::CallAfter([&seen, &main, answer] {
      wxDialog* d = FindProgressDialog();
      if (d == nullptr) return;
      seen.title = d->GetTitle();
      seen.text = static_cast<wxStaticText*>(d->FindWindow(1001))->GetLabel();
      seen.mainDisabled = !main.IsEnabled();
      answer(d);
    });
    int result = lst::mngr::GetAddrBook(path.c_str(), "", "", "", nullptr);
    EXPECT_EQ(seen.title, "Downloading.....");
    EXPECT_EQ(seen.text, "Downloading contacts from the device.....\n\n Please wait");
    EXPECT_TRUE(seen.mainDisabled);
    EXPECT_TRUE(main.IsEnabled());
    EXPECT_EQ(FindProgressDialog(), nullptr);
    EXPECT_FALSE(lst::FileExists(path));
    // Stopped early: at most the rows before the cancel are written.
    std::string list = InProfile("FTPLST.dat");
    size_t lines = 0;
    if (lst::FileExists(list)) {
      std::string text = ReadFile(list);
      lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    EXPECT_TRUE(result == 0 || result == 1) << result;
    EXPECT_LT(lines, static_cast<size_t>(kRows));
    EXPECT_EQ(lines > 0, result == 1);
    std::remove(list.c_str());
  }
  wxTheApp->SetTopWindow(nullptr);
}

// Opens the device's pages through a recording xdg-open first on PATH.
TEST_F(ParseDialogTest, PanelightButtonOpensTheDevicePages) {
  std::string bin = lst::JoinPath(temp_, "bin");
  std::string record = lst::JoinPath(temp_, "opened.txt");
  std::string script = WriteFile(lst::JoinPath(bin, "xdg-open"),
                                 "#!/bin/sh\necho \"$@\" >> '" + record + "'\n");
  chmod(script.c_str(), 0755);
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + path).c_str(), 1);

  struct {
    const char* address;
    const char* url;
  } cases[] = {{"192.0.2.7", "http://192.0.2.7"},
               {"fe80::1%4", "http://[fe80::1]"},
               {"2001:db8::5", "http://[2001:db8::5]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    std::remove(record.c_str());
    struct Launch : wxExpectModalBase<wxDialog, Launch> {
      int OnInvoked(wxDialog* d) const override {
        EXPECT_EQ(d->GetTitle(), "Address Book");
        EXPECT_EQ(static_cast<wxButton*>(d->FindWindow(1213))->GetLabel(), "Open Web Pages");
        wxCommandEvent click(wxEVT_BUTTON, 1213);
        click.SetEventObject(d->FindWindow(1213));
        d->ProcessWindowEvent(click);
        return d->GetReturnCode();
      }
    };
    wxTEST_DIALOG(lst::mngr::ShowLaunchPanelight(c.address), Launch());
    EXPECT_TRUE(lst::test::WaitForLine(record, c.url));
  }
  setenv("PATH", path.c_str(), 1);
}
}  // namespace
