#include "platform/msgbox.h"

#include <wx/frame.h>

#include <string>

#include "common/ui/msgbox_wx.h"
#include "common/ui/owner.h"
#include "tests/harness/harness.h"
#include "tests/ui/ui_test_support.h"

namespace lst::test {
namespace {
class WxBoxTest : public ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    StartWxForTest();
    previous_ = lst::SetMessageBoxHandler(&lst::ui::ShowWxMessageBox);
  }
  void TearDown() override {
    lst::SetMessageBoxHandler(previous_);
    ListaraTest::TearDown();
  }
  lst::MessageBoxHandler previous_;
};

constexpr long kIconBits =
    wxICON_ERROR | wxICON_QUESTION | wxICON_WARNING | wxICON_INFORMATION | wxICON_NONE;

struct BoxCase {
  const char* name;
  UINT flags;
  long mustHave;  // buttons, default, stay-on-top
  long icon;
  int reply;   // what the user did
  int answer;  // what MessageBox returns
};

TEST_F(WxBoxTest, FlagsAndAnswers) {
  const BoxCase cases[] = {
      {"ok error", MB_OK | MB_ICONERROR, wxOK, wxICON_ERROR, wxID_OK, IDOK},
      {"ok closed", MB_OK, wxOK, wxICON_NONE, wxID_CANCEL, IDOK},
      {"task-modal error", MB_ICONERROR | MB_TASKMODAL, wxOK, wxICON_ERROR, wxID_OK, IDOK},
      {"okcancel def2", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2,
       wxOK | wxCANCEL | wxCANCEL_DEFAULT, wxICON_QUESTION, wxID_CANCEL, IDCANCEL},
      {"okcancel ok", MB_OKCANCEL, wxOK | wxCANCEL, wxICON_NONE, wxID_OK, IDOK},
      {"yesno yes", MB_YESNO | MB_ICONWARNING, wxYES_NO, wxICON_WARNING, wxID_YES, IDYES},
      {"yesno def2 no", MB_YESNO | MB_DEFBUTTON2, wxYES_NO | wxNO_DEFAULT, wxICON_NONE, wxID_NO,
       IDNO},
      {"yesno closed", MB_YESNO, wxYES_NO, wxICON_NONE, wxID_CANCEL, IDNO},
      {"yesnocancel def3", MB_YESNOCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON3,
       wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT, wxICON_INFORMATION, wxID_NO, IDNO},
      {"yesnocancel cancel", MB_YESNOCANCEL, wxYES_NO | wxCANCEL, wxICON_NONE, wxID_CANCEL,
       IDCANCEL},
      {"retrycancel retry", MB_RETRYCANCEL, wxOK | wxCANCEL, wxICON_NONE, wxID_OK, IDRETRY},
      {"abortretryignore", MB_ABORTRETRYIGNORE, wxYES_NO | wxCANCEL, wxICON_NONE, wxID_YES,
       IDABORT},
      {"abortretryignore ignore", MB_ABORTRETRYIGNORE, wxYES_NO | wxCANCEL, wxICON_NONE,
       wxID_CANCEL, IDIGNORE},
      {"topmost", MB_OK | MB_TOPMOST, wxOK | wxSTAY_ON_TOP, wxICON_NONE, wxID_OK, IDOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int answer = 0;
    wxTEST_DIALOG(answer = MessageBox(nullptr, "Some text", "Caption", c.flags),
                  ExpectBox(c.reply, [&](wxMessageDialog* box) {
                    long style = box->GetMessageDialogStyle();
                    EXPECT_EQ(style & c.mustHave, c.mustHave);
                    EXPECT_EQ(style & kIconBits, c.icon);
                    EXPECT_EQ(box->GetMessage().utf8_string(), "Some text");
                    EXPECT_EQ(box->GetTitle().utf8_string(), "Caption");
                  }));
    EXPECT_EQ(answer, c.answer);
  }
}

// GTK shows mnemonics with "_".
std::string Label(const wxString& label) {
  std::string s = label.utf8_string();
  for (char& c : s)
    if (c == '_') c = '&';
  return s;
}

TEST_F(WxBoxTest, RelabelledButtons) {
  wxTEST_DIALOG(MessageBox(nullptr, "t", "c", MB_RETRYCANCEL), ExpectBox(wxID_OK, [](auto* box) {
                  EXPECT_EQ(Label(box->GetOKLabel()), "&Retry");
                }));
  wxTEST_DIALOG(MessageBox(nullptr, "t", "c", MB_ABORTRETRYIGNORE),
                ExpectBox(wxID_OK, [](auto* box) {
                  EXPECT_EQ(Label(box->GetYesLabel()), "&Abort");
                  EXPECT_EQ(Label(box->GetNoLabel()), "&Retry");
                  EXPECT_EQ(Label(box->GetCancelLabel()), "&Ignore");
                }));
}

TEST_F(WxBoxTest, DefaultCaptionAndAnsiText) {
  CodePageScope cp(932);
  wxTEST_DIALOG(MessageBox(nullptr, "\x93\xfa\x96\x7b", nullptr, MB_ICONERROR),
                ExpectBox(wxID_OK, [](auto* box) {
                  EXPECT_EQ(box->GetMessage().utf8_string(), "\xe6\x97\xa5\xe6\x9c\xac");
                  EXPECT_EQ(box->GetTitle().utf8_string(), "Error");
                }));
}

TEST_F(WxBoxTest, OwnerIsTheWindowOnlyWhenItIsALiveWindow) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "owner");
  frame->Show();
  wxTEST_DIALOG(MessageBox(lst::ui::HandleOf(frame), "t", "c", MB_OK),
                ExpectBox(wxID_OK, [&](auto* box) { EXPECT_EQ(box->GetParent(), frame); }));
  int notAWindow = 0;
  wxTEST_DIALOG(MessageBox(&notAWindow, "t", "c", MB_OK),
                ExpectBox(wxID_OK, [&](auto* box) { EXPECT_EQ(box->GetParent(), nullptr); }));
  frame->Destroy();
}

TEST_F(WxBoxTest, InstallKeepsAHandlerThatIsThere) {
  BoxRecorder rec;
  lst::ui::InstallMessageBoxHandler(/*onlyWhenNone=*/true);
  MessageBox(nullptr, "recorded", "c", MB_OK);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "recorded");
}
}  // namespace
}  // namespace lst::test
