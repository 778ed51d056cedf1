// The main window on store books with the installed language module, for
// the tests of opening books and of its commands.
#pragma once
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include <string>
#include <vector>

#include "common/controls/colored_list.h"
#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/registry.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/store/store_fixture.h"

namespace lst::test {

using namespace lst::core;

inline constexpr const char* kSettingsKey = "Software\\KANDRELDATA\\Listara\\Settings";

inline void PutDword(const std::string& keyPath, const char* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr),
            (LONG)ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

class BookOpeningTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetModuleState();
    ASSERT_TRUE(lst::ui::EnsureWx());
  }
  // Runs the window with the installed language module, the steps, then Exit.
  void Run(std::vector<Script::Step> steps) {
    lst::test::FolderDialog dialog(common_, "BookOpeningTest");
    w_ = &dialog;
    lst::test::RunSteps(dialog, std::move(steps));
    w_ = nullptr;
  }
  wxTreeItemId Child(void* parent, int32_t code) {
    wxTreeCtrl* tree = w_->m_treeCtrl;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(wxTreeItemId(parent), cookie); c.IsOk();
         c = tree->GetNextChild(wxTreeItemId(parent), cookie))
      if (w_->NodeCode(c) == code) return c;
    return {};
  }
  void Select(const wxTreeItemId& item) { w_->ReselectTreeNode(item); }
  int Rows() const { return w_->m_contactList->GetItemCount(); }
  std::string Counter() const { return w_->m_statusBar->GetStatusText(1).utf8_string(); }
  bool MenuOn(int id) const { return w_->GetMenuBar()->IsEnabled(id); }
  bool ToolOn(int id) const {
    auto* tools = dynamic_cast<wxToolBar*>(w_->FindWindow(kIdToolBar));
    return tools != nullptr && tools->GetToolEnabled(id);
  }
  // Menu-bar and tool-bar states of New Contact, New Group, Properties, Delete, Copy, Paste.
  std::string Edit() const {
    std::string s;
    for (int id : {kCmdNewContact, kCmdNewGroup, kCmdProperties, kCmdDelete, kCmdCopy, kCmdPaste}) {
      EXPECT_EQ(MenuOn(id), ToolOn(id)) << id;
      s += MenuOn(id) ? '1' : '0';
    }
    return s;
  }
  std::vector<std::string> Columns() const {
    std::vector<std::string> names;
    for (int c = 0; c < w_->m_contactList->GetColumnCount(); ++c) {
      wxListItem col;
      col.SetMask(wxLIST_MASK_TEXT);
      w_->m_contactList->GetColumn(c, col);
      names.push_back(col.GetText().utf8_string());
    }
    return names;
  }
  // An empty, valid book file made by the store itself.
  void EmptyBook(const char* file) {
    ASSERT_TRUE(lst::store::OpenWithRetry(api_.Open, api_.Close, file, 'r'));
    api_.Close();
  }
  lst::test::FolderDialog* w_ = nullptr;
};

}  // namespace lst::test
