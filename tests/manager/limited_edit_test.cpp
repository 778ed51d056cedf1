// The limited edit fields as windows: typed characters, pastes, undo of a paste,
// text inserted without either (input methods), and fields left not editable.
#include <wx/app.h>
#include <wx/frame.h>

#include <optional>

#include "common/ui/wxstart.h"
#include "manager/editors/limited_edit.h"
#include "tests/harness/harness.h"
#include "tests/manager/real_keys.h"

namespace {

using namespace lst::mngr;

class LimitedEditTest : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_TRUE(lst::ui::EnsureWx());
    cp_.emplace(932);
    frame_ = new wxFrame(nullptr, wxID_ANY, "edit");
    bytes_ = new CEditEnhanced(frame_, 1005);
    bytes_->SetLimit(32);
    bytes_->SetEditableInput(true);
    name_ = new CEditGroupName(frame_, 1093);
    name_->SetLimit(20);
    name_->SetEditableInput(true);
  }
  void TearDown() override {
    frame_->Destroy();
    wxTheApp->ProcessPendingEvents();
    cp_.reset();
    ListaraTest::TearDown();
  }
  // Sends a typed character; true when the field let it through.
  static bool Type(wxTextCtrl* edit, wxChar ch) {
    wxKeyEvent ev(wxEVT_CHAR);
    ev.m_uniChar = ch;
    ev.m_keyCode = ch < 128 ? static_cast<int>(ch) : static_cast<int>(WXK_NONE);
    ev.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(ev);
    return ev.GetSkipped();
  }
  static std::string Utf8(wxTextCtrl* edit) { return std::string(edit->GetValue().utf8_str()); }

  std::optional<lst::test::CodePageScope> cp_;
  wxFrame* frame_ = nullptr;
  CEditEnhanced* bytes_ = nullptr;
  CEditGroupName* name_ = nullptr;
};

const wxString kHira = wxString::FromUTF8("\xE3\x81\x82");  // two bytes under 932

TEST_F(LimitedEditTest, TypingFollowsTheByteRule) {
  bytes_->ChangeValue(wxString('a', 31));
  bytes_->SetInsertionPointEnd();
  EXPECT_FALSE(Type(bytes_, kHira[0]));
  EXPECT_TRUE(Type(bytes_, 'b'));
  EXPECT_TRUE(Type(bytes_, WXK_BACK));  // control characters always reach the field
  bytes_->ChangeValue(wxString('a', 30) + kHira);
  bytes_->SetSelection(30, 31);  // the double-byte character: two bytes selected
  EXPECT_TRUE(Type(bytes_, kHira[0]));
  EXPECT_FALSE(Type(bytes_, wxUniChar(0x0E01)));  // Thai: not in code page 932
}

TEST_F(LimitedEditTest, PasteKeepsWholeCharactersAndCanBeUndone) {
  bytes_->ChangeValue("xy");
  bytes_->SetSelection(1, 2);
  wxString forty;
  for (int i = 0; i < 20; ++i) forty += kHira;
  bytes_->PasteLimited(forty);
  EXPECT_EQ(bytes_->Ansi().size(), 31u);  // "x" and 15 characters
  EXPECT_EQ(bytes_->GetValue(), "x" + forty.Left(15));
  EXPECT_EQ(bytes_->GetInsertionPoint(), 16);
  EXPECT_TRUE(bytes_->UndoLastPaste());
  EXPECT_EQ(bytes_->GetValue(), "xy");
  EXPECT_FALSE(bytes_->UndoLastPaste());

  name_->PasteLimited(wxString('n', 30));
  EXPECT_EQ(name_->GetValue(), wxString('n', 20));
  name_->PasteLimited("more");
  EXPECT_EQ(name_->GetValue(), wxString('n', 20));
  EXPECT_FALSE(Type(name_, kHira[0]));

  // A character the code page lacks comes in as its ANSI text has it: "?".
  bytes_->ChangeValue("");
  bytes_->PasteLimited(wxString("a") + wxUniChar(0x0E01) + "b");
  EXPECT_EQ(bytes_->GetValue(), "a?b");
}

TEST_F(LimitedEditTest, TextInsertedWithoutEventsIsCutLikeAPaste) {
  bytes_->ChangeValue(wxString('a', 30));
  bytes_->SetInsertionPointEnd();
  // As an input method commits: straight into the field.
  bytes_->WriteText(kHira + "b" + wxUniChar(0x0E01) + "cd");
  EXPECT_EQ(bytes_->GetValue(), wxString('a', 30) + kHira);
  bytes_->SetInsertionPoint(0);
  bytes_->WriteText("zz");
  EXPECT_EQ(bytes_->GetValue(), wxString('a', 30) + kHira);
}

TEST_F(LimitedEditTest, NotEditableSwallowsEverything) {
  bytes_->SetEditableInput(false);
  EXPECT_FALSE(Type(bytes_, 'a'));
  EXPECT_FALSE(Type(bytes_, WXK_BACK));
  bytes_->PasteLimited("abc");
  EXPECT_EQ(bytes_->GetValue(), "");
}

// A multi-line field holds LF in the window and gives CR LF, which the byte limit
// counts as two: with 253 bytes held, Enter goes in (255), a second Enter does not
// fit, a letter does (256).
TEST_F(LimitedEditTest, EnterInAMultiLineFieldTakesTheTwoBytesOfALineBreak) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "notes", wxPoint(50, 50), wxSize(400, 200));
  auto* notes = new CEditEnhanced(frame, 1117, wxTE_MULTILINE);
  notes->SetLimit(256);
  notes->SetEditableInput(true);
  frame->Show();
  notes->ChangeValue(wxString('a', 253));
  lst::test::ClickAndType(notes, [](wxUIActionSimulator& keys) {
    keys.Char(WXK_END, wxMOD_CONTROL);
    keys.Char(WXK_RETURN);
    keys.Char(WXK_RETURN);
    keys.Char('x');
  });
  EXPECT_TRUE(lst::test::PumpUntil([&] { return notes->GetValue().EndsWith("x"); }));
  EXPECT_EQ(notes->Ansi(), std::string(253, 'a') + "\r\nx");
  frame->Destroy();
}

}  // namespace
