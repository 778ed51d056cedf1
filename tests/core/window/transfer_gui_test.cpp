// Copy, paste, delete and vCard from the main window, on the real store
// library and vCard engine; file dialogs answered by wxTEST_DIALOG.
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <cstring>

#include "common/controls/colored_list.h"
#include "common/store_api.h"
#include "common/ui/dispatch.h"
#include "common/ui/wxstart.h"
#include "core/window/small_dialogs.h"
#include "core/window/viewer_session.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/store/store_fixture.h"

using namespace lst::core;
using lst::test::BoxRecorder;
using lst::test::Script;

namespace {

class TransferGuiTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetModuleState();
    ASSERT_TRUE(lst::ui::EnsureWx());
    ContactFileFixture priv;
    std::strcpy(priv.Slot(1, "Ann", "Lee").FirstFaxNumber, "0301");
    std::strcpy(priv.Slot(2, "Bob", "Ray").EmailAddress, "bob@x.org");
    Write(lst::test::kPrivate, priv.Build());
  }
  void TearDown() override {
    g_bWorkerBusy = 0;
    g_pWorkerCancel = nullptr;
    StoreTest::TearDown();
  }
  // Runs the window with the steps, each given the window.
  void Run(std::vector<std::function<bool(CLSTDialog&)>> steps) {
    std::vector<Script::Step> script;
    for (auto& s : steps)
      script.push_back([s](wxFrame* f) { return s(*static_cast<CLSTDialog*>(f)); });
    script.push_back([](wxFrame* f) {
      static_cast<CLSTDialog*>(f)->EndDialog(0);
      return true;
    });
    lst::test::FolderDialog dialog(common_, "TransferGuiTest");
    Script run(script);
    dialog.DoModal();
    EXPECT_TRUE(run.finished());
    EXPECT_FALSE(run.timedOut);
  }
  static wxTreeItemId Child(CLSTDialog& d, void* parent, int32_t code) {
    wxTreeItemIdValue cookie;
    wxTreeItemId p(parent);
    for (wxTreeItemId c = d.m_treeCtrl->GetFirstChild(p, cookie); c.IsOk();
         c = d.m_treeCtrl->GetNextChild(p, cookie))
      if (d.NodeCode(c) == code) return c;
    return {};
  }
  // The private book's contacts listed, the given rows selected, the list focused.
  static bool ShowPrivateRows(CLSTDialog& d, std::vector<long> rows) {
    d.m_treeCtrl->SelectItem(Child(d, d.m_privateItem, kNodePrivateContacts));
    d.ClearRows();
    d.FillContactList(lst::test::kPrivate);
    for (long i = 0; i < d.m_contactList->GetItemCount(); ++i)
      d.m_contactList->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    for (long i : rows) d.m_contactList->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    d.m_contactList->SetFocus();
    return true;
  }
  static bool ListFocused(CLSTDialog& d) { return wxWindow::FindFocus() == d.m_contactList; }
  int32_t Count(const char* file) {
    OpenBook(file, 'r');
    int32_t n = api_.GetContactCount();
    api_.Close();
    return n;
  }
};

TEST_F(TransferGuiTest, VCardExportAndImportThroughTheFileDialogs) {
  BoxRecorder rec;
  std::string out = temp_ + "/ann.vcf";
  std::string in = lst::test::WriteFile(
      temp_ + "/jane.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane\r\nFN:Jane Doe\r\n"
                           "EMAIL:jane@d.org\r\nEND:VCARD\r\n");
  bool imported = false;
  Run({[&](CLSTDialog& d) { return ShowPrivateRows(d, {0}); },
       [&](CLSTDialog& d) {
         if (!ListFocused(d)) return false;
         wxTEST_DIALOG(d.OnExportVCard(), wxExpectModal<wxFileDialog>(wxString::FromUTF8(out)));
         wxTEST_DIALOG(d.OnImportVCard(), wxExpectModal<wxFileDialog>(wxString::FromUTF8(in)));
         imported = d.m_treeCtrl->GetSelection() == wxTreeItemId(d.m_importItem);
         return true;
       }});
  // The stored display name is empty (the list composes one): "FN:" alone.
  EXPECT_EQ(lst::test::ReadFile(out),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\r\nN:Lee;Ann;;;\r\n"
            "TEL;TYPE=WORK,FAX:0301\r\nEND:VCARD\r\n");
  EXPECT_TRUE(imported);
  EXPECT_EQ(Count("ImportConDB"), 1);
  EXPECT_TRUE(rec.boxes.empty()) << rec.boxes.front().text;
}

// The list's context menu exports the row of the list that had the focus when
// the menu opened (while a menu is up, GTK gives its owner as the focus).
TEST_F(TransferGuiTest, VCardExportFromTheListsContextMenu) {
  BoxRecorder rec;
  std::string out = temp_ + "/menu.vcf";
  bool ran = false;
  Run({[&](CLSTDialog& d) { return ShowPrivateRows(d, {0}); },
       [&](CLSTDialog& d) {
         if (!ListFocused(d)) return false;
         lst::ui::CallAfter([&] {
           // While the menu is up: its command, then Escape closes it.
           ran = true;
           wxTEST_DIALOG(lst::test::Command(&d, kCmdVCardExport),
                         wxExpectModal<wxFileDialog>(wxString::FromUTF8(out)));
           wxUIActionSimulator().Char(WXK_ESCAPE);
         });
         d.OnContactListContextMenu(wxDefaultPosition, true);
         return true;
       }});
  EXPECT_TRUE(ran);
  EXPECT_NE(lst::test::ReadFile(out).find("N:Lee;Ann;;;"), std::string::npos);
  EXPECT_TRUE(rec.boxes.empty()) << rec.boxes.front().text;
}

// With a Selected list focused, the vCard is that list's first selected row's
// contact; the Selected E-Mail list comes before the Selected Fax list.
TEST_F(TransferGuiTest, VCardExportOfAFocusedSelectedRow) {
  lst::test::PickSession(temp_, temp_ + "/result.dat");
  BoxRecorder rec;
  std::string fax = temp_ + "/fax.vcf", mail = temp_ + "/mail.vcf";
  // Picks the private book's row into the Selected list of the button, then
  // leaves only that list's first row selected and focused.
  auto pick = [](CLSTDialog& d, long row, int button, wxListCtrl* list) {
    ShowPrivateRows(d, {row});
    wxCommandEvent e(wxEVT_BUTTON, button);
    d.GetEventHandler()->ProcessEvent(e);
    d.m_contactList->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->SetFocus();
  };
  Run({[&](CLSTDialog& d) {
         pick(d, 0, kIdSelectFax, d.m_selectedFax);
         return true;
       },
       [&](CLSTDialog& d) {
         if (wxWindow::FindFocus() != d.m_selectedFax) return false;
         EXPECT_EQ(d.m_selectedFax->GetItemCount(), 1);
         wxTEST_DIALOG(d.OnExportVCard(), wxExpectModal<wxFileDialog>(wxString::FromUTF8(fax)));
         pick(d, 1, kIdSelectEmail, d.m_selectedEmail);
         d.m_selectedFax->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
         return true;
       },
       [&](CLSTDialog& d) {
         if (wxWindow::FindFocus() != d.m_selectedEmail) return false;
         EXPECT_EQ(d.m_selectedEmail->GetItemCount(), 1);
         wxTEST_DIALOG(d.OnExportVCard(), wxExpectModal<wxFileDialog>(wxString::FromUTF8(mail)));
         return true;
       }});
  EXPECT_EQ(lst::test::ReadFile(fax),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\r\nN:Lee;Ann;;;\r\n"
            "TEL;TYPE=WORK,FAX:0301\r\nEND:VCARD\r\n");
  EXPECT_NE(lst::test::ReadFile(mail).find("N:Ray;Bob;;;"), std::string::npos);
  EXPECT_TRUE(rec.boxes.empty()) << rec.boxes.front().text;
}

TEST_F(TransferGuiTest, CopyPasteThenDeleteOnTheWorker) {
  BoxRecorder rec;
  rec.answer = IDYES;
  size_t rowsAfterPaste = 0;
  bool pasteAfterCopy = false, pasteAfterDelete = true;
  Run({[&](CLSTDialog& d) { return ShowPrivateRows(d, {0, 1}); },
       [&](CLSTDialog& d) {
         if (!ListFocused(d)) return false;
         lst::test::Command(&d, kCmdCopy);
         pasteAfterCopy = d.GetMenuBar()->IsEnabled(kCmdPaste);
         lst::test::Command(&d, kCmdPaste);
         rowsAfterPaste = d.m_rows.size();
         return true;
       },
       [&](CLSTDialog& d) { return ShowPrivateRows(d, {0, 2}); },
       [&](CLSTDialog& d) {
         if (!ListFocused(d)) return false;
         lst::test::Command(&d, kCmdDelete);
         return true;
       },
       [&](CLSTDialog& d) {
         if (g_bWorkerBusy.load() != 0 || !d.IsEnabled()) return false;
         pasteAfterDelete = d.GetMenuBar()->IsEnabled(kCmdPaste);
         return true;
       }});
  EXPECT_EQ(rowsAfterPaste, 4u);
  EXPECT_TRUE(pasteAfterCopy);
  EXPECT_FALSE(pasteAfterDelete);  // greyed until something is copied again
  EXPECT_EQ(Count(lst::test::kPrivate), 2);
  ASSERT_EQ(rec.boxes.size(), 1u);  // message 143, answered Yes
  EXPECT_EQ(rec.boxes[0].flags, UINT(MB_YESNO | MB_ICONQUESTION));
}

// In the private groups folder, Delete takes the group of the first selected
// row (after message 142); with no row, nothing happens.
TEST_F(TransferGuiTest, GroupsFolderViewDeletesTheRowsGroup) {
  GroupFileFixture groups;
  groups.Group(5, "Team", {1, 2});
  Write(lst::test::kPrivateGroups, groups.Build());
  BoxRecorder rec;
  rec.answer = IDYES;
  int busyAfter = -1;
  size_t boxesWithoutRow = 9, groupNodesAfter = 9;
  Run({[&](CLSTDialog& d) {
    wxTreeItemId folder = Child(d, d.m_privateItem, kNodePrivateGroups);
    d.m_treeCtrl->SelectItem(folder);
    d.ClearRows();
    d.DeleteSelectedItems(false);
    d.CopyToClipboard(false);
    busyAfter = g_bWorkerBusy.load();
    boxesWithoutRow = rec.boxes.size();
    d.FillGroupList(lst::test::kPrivateGroups, "Private Address Book", lst::test::kPrivate);
    d.m_contactList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    d.DeleteSelectedItems(false);
    groupNodesAfter = d.m_treeCtrl->GetChildrenCount(folder);
    return true;
  }});
  EXPECT_EQ(busyAfter, 0);
  EXPECT_EQ(boxesWithoutRow, 0u);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "Delete the selected group?");
  EXPECT_EQ(groupNodesAfter, 0u);
  EXPECT_EQ(g_bWorkerBusy.load(), 0);
  OpenBook(lst::test::kPrivateGroups, 'r');
  EXPECT_EQ(api_.RetriveNewGroupKey(), 1);  // group 5 is gone: no group left
  api_.Close();
  EXPECT_EQ(Count(lst::test::kPrivate), 2);
}

// The delete's progress dialog as a user sees it (LISTARA_SHOT names the PNG).
TEST_F(TransferGuiTest, Screenshot) {
  const char* out = std::getenv("LISTARA_SHOT");
  if (out == nullptr) GTEST_SKIP() << "set LISTARA_SHOT to a PNG path";
  struct Deleting : CLSTDeleting {
    explicit Deleting(std::string folder) : folder(std::move(folder)) {}
    bool GetModuleFolder() override {
      std::strcpy(m_szModuleFolder, folder.c_str());
      return true;
    }
    std::string folder;
  };
  Run({[&](CLSTDialog& d) {
    auto* dialog = new Deleting(common_);
    dialog->CreateModeless(&d);
    dialog->m_text->SetLabel("Deleted 3 of 12");
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    lst::ui::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    lst::test::SaveScreen(dialog->GetScreenRect(), out);
    dialog->Destroy();
    return true;
  }});
}

}  // namespace
