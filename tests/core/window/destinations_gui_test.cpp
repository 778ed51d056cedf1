// Picking destinations in the main window: buttons, context commands and the
// double-click, the Selected lists, removal and the confirm's result file.
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include "common/controls/colored_list.h"
#include "common/ui/wxstart.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/env.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/store/store_fixture.h"

using namespace lst::core;
using lst::destinations::DestKind;
using lst::test::Command;
using lst::test::Script;

namespace {

void Press(wxFrame* f, int id) {
  wxCommandEvent e(wxEVT_BUTTON, id);
  f->GetEventHandler()->ProcessEvent(e);
}

// Real pointer input (XTest): the pointer goes to the screen point that at()
// gives, and once it is there the button is clicked.
Script::Step ClickAt(std::function<wxPoint()> at, int button = wxMOUSE_BTN_LEFT) {
  return [at, button](wxFrame*) {
    wxPoint p = at();
    wxUIActionSimulator sim;
    if (wxGetMousePosition() != p) {
      sim.MouseMove(p);
      return false;
    }
    sim.MouseClick(button);
    return true;
  };
}

wxPoint Middle(wxWindow* w, const wxRect& client) {
  return w->ClientToScreen(wxPoint(client.x + client.width / 2, client.y + client.height / 2));
}

// Waits until done() holds; after 15 s the test fails and goes on.
Script::Step Until(std::function<bool()> done, std::string what) {
  auto deadline = std::make_shared<std::chrono::steady_clock::time_point>();
  return [=](wxFrame*) {
    auto now = std::chrono::steady_clock::now();
    if (*deadline == std::chrono::steady_clock::time_point{})
      *deadline = now + std::chrono::seconds(15);
    if (done()) return true;
    if (now < *deadline) return false;
    ADD_FAILURE() << "waited in vain: " << what;
    return true;
  };
}

class PickTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ResetModuleState();
    ASSERT_TRUE(lst::ui::EnsureWx());
    result_ = temp_ + "/result.dat";
    lst::test::PickSession(temp_, result_);
    // 1 both, 2 fax, 3 e-mail, 4 both; group 5 of 1 and 4.
    ContactFileFixture contacts;
    const char* names[] = {"Anna A", "Bert B", "Carl C", "Dora D"};
    for (int k = 1; k <= 4; ++k) {
      auto& c = contacts.Slot(k, names[k - 1], "");
      std::strcpy(c.DisplayName, names[k - 1]);
      if (k != 3) std::strcpy(c.FirstFaxNumber, ("55" + std::to_string(k)).c_str());
      if (k != 2) std::strcpy(c.EmailAddress, ("m" + std::to_string(k) + "@x").c_str());
    }
    Write(lst::test::kPrivate, contacts.Build());
    GroupFileFixture groups;
    groups.Group(5, "Team", {1, 4});
    Write(lst::test::kPrivateGroups, groups.Build());
  }
  void TearDown() override {
    unsetenv("LISTARA_PRINTERS");
    ResetModuleState();
    StoreTest::TearDown();
  }
  int Run(std::vector<Script::Step> steps) {
    lst::test::FolderDialog dialog(common_, "PickTest");
    dialog_ = &dialog;
    Script script(std::move(steps));
    int result = dialog.DoModal();
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(script.timedOut);
    dialog_ = nullptr;
    return result;
  }
  // Selects the child of a node with this code and reads the list for it.
  void Open(void* parent, int32_t code) {
    wxTreeCtrl* tree = dialog_->m_treeCtrl;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(wxTreeItemId(parent), cookie); c.IsOk();
         c = tree->GetNextChild(wxTreeItemId(parent), cookie))
      if (dialog_->NodeCode(c) == code) {
        tree->SelectItem(c);
        dialog_->ReopenSelectedNode();
        return;
      }
    ADD_FAILURE() << "no node " << code;
  }
  // Selects exactly the contact rows of these keys.
  void SelectKeys(std::initializer_list<int32_t> keys) {
    wxListCtrl* list = dialog_->m_contactList;
    for (size_t i = 0; i < dialog_->m_rows.size(); ++i) {
      bool want = std::find(keys.begin(), keys.end(), dialog_->m_rows[i]->ItemKey) != keys.end();
      list->SetItemState(static_cast<long>(i), want ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
  }
  int ImageOf(int32_t key) {
    for (auto* r : dialog_->m_rows)
      if (r->ItemKey == key) return r->Image;
    return -9;
  }
  std::string Column(wxListCtrl* list, long row, int col) { return list->GetItemText(row, col).utf8_string(); }
  // A real click on the private group of this key in the tree.
  Script::Step ClickGroupNode(int32_t key) {
    return ClickAt([this, key] {
      wxTreeCtrl* tree = dialog_->m_treeCtrl;
      wxTreeItemIdValue cookie, inner;
      wxTreeItemId folder = tree->GetFirstChild(wxTreeItemId(dialog_->m_privateItem), cookie);
      for (wxTreeItemId c = tree->GetFirstChild(folder, inner); c.IsOk();
           c = tree->GetNextChild(folder, inner))
        if (dialog_->NodeCode(c) == key) {
          tree->EnsureVisible(c);
          wxRect r;
          tree->GetBoundingRect(c, r, true);
          return Middle(tree, r);
        }
      ADD_FAILURE() << "no group " << key;
      return wxPoint();
    });
  }
  // A real click on a row of Selected Fax or Selected E-Mail.
  Script::Step ClickRow(DestKind kind, long row, int button = wxMOUSE_BTN_LEFT) {
    return ClickAt(
        [this, kind, row] {
          wxListCtrl* list = dialog_->DestinationList(kind);
          wxRect r;
          list->GetItemRect(row, r);
          return Middle(list, r);
        },
        button);
  }
  Script::Step ClickButton(int id) {
    return ClickAt([this, id] {
      wxWindow* button = dialog_->FindWindow(id);
      return Middle(button, wxRect(button->GetClientSize()));
    });
  }

  lst::test::FolderDialog* dialog_ = nullptr;
  std::string result_;
};

TEST_F(PickTest, PickRemoveAndConfirm) {
  lst::test::BoxRecorder boxes;
  int result = Run({[&](wxFrame* f) {
                      Open(dialog_->m_privateItem, kNodePrivateContacts);
                      EXPECT_EQ(dialog_->m_rows.size(), 4u);
                      EXPECT_FALSE(f->FindWindow(kIdConfirm)->IsEnabled());
                      // Select Email over a both-kind row and an e-mail row.
                      SelectKeys({1, 3});
                      Press(f, kIdSelectEmail);
                      EXPECT_EQ(ImageOf(1), 6);
                      EXPECT_EQ(ImageOf(3), 3);
                      EXPECT_EQ(dialog_->m_selectedEmail->GetItemCount(), 2);
                      EXPECT_TRUE(f->FindWindow(kIdConfirm)->IsEnabled());
                      // Select Fax over an e-mail-only row does not add.
                      SelectKeys({3});
                      Press(f, kIdSelectFax);
                      EXPECT_EQ(dialog_->m_selectedFax->GetItemCount(), 0);
                      // The context command adds the fax row.
                      SelectKeys({2});
                      Command(f, kCmdSelectFaxCommand);
                      EXPECT_EQ(ImageOf(2), 2);
                      EXPECT_EQ(dialog_->m_selectedFax->GetItemCount(), 1);
                      EXPECT_EQ(Column(dialog_->m_selectedFax, 0, 0), "Bert B");
                      EXPECT_EQ(Column(dialog_->m_selectedFax, 0, 3), "552");
                      // Double-click under Both: image 4 becomes 7.
                      f->GetMenuBar()->Check(kCmdTypeBoth, true);
                      SelectKeys({4});
                      dialog_->OnListDoubleClick();
                      EXPECT_EQ(ImageOf(4), 7);
                      EXPECT_EQ(dialog_->m_selection.g_nSelectedContactCount, 4);
                      EXPECT_EQ(dialog_->m_selection.m_nMailDestCount, 3);
                      EXPECT_EQ(dialog_->m_selection.m_nFaxDestCount, 2);
                      // Newest first.
                      EXPECT_EQ(Column(dialog_->m_selectedEmail, 0, 0), "Dora D");
                      EXPECT_EQ(Column(dialog_->m_selectedFax, 0, 0), "Dora D");
                      return true;
                    },
                    [&](wxFrame* f) {
                      // Remove Carl's e-mail row.
                      wxListCtrl* mail = dialog_->m_selectedEmail;
                      EXPECT_EQ(Column(mail, 1, 0), "Carl C");
                      mail->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                      Press(f, kIdRemoveEmail);
                      EXPECT_EQ(mail->GetItemCount(), 2);
                      EXPECT_EQ(ImageOf(3), 1);
                      EXPECT_EQ(dialog_->m_selection.m_nMailDestCount, 2);
                      return true;
                    },
                    lst::test::Wait(300),
                    [&](wxFrame* f) {
                      if (const char* shot = std::getenv("LISTARA_SHOT"))
                        lst::test::SaveScreen(f->GetScreenRect(), shot);
                      Press(f, kIdConfirm);
                      return true;
                    }});
  EXPECT_EQ(result, 1);
  std::string bytes = lst::test::ReadFile(result_);
  ASSERT_EQ(bytes.size(), 8u + 2 * 1268 + 2 * 1308);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\2\0\0\0\2\0\0\0", 8));
  EXPECT_EQ(bytes.substr(8 + 618, 8), std::string("m\0" "1\0@\0x\0", 8));  // entry order
  EXPECT_EQ(bytes.substr(8 + 1268 + 618, 8), std::string("m\0" "4\0@\0x\0", 8));
  EXPECT_EQ(bytes.substr(8 + 2 * 1268 + 618, 8), std::string("5\0" "5\0" "2\0\0\0", 8));
  EXPECT_FALSE(lst::FileExists(profile_ + "/TempSel.dat"));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PickTest, FailedWriteKeepsTheWindowAndTheLists) {
  lst::test::BoxRecorder boxes;
  std::string blocked = temp_ + "/blocked";
  lst::test::WriteFile(blocked + "/x", "");
  std::strcpy(Session().resultPath, blocked.c_str());  // a folder: cannot be replaced
  int result = Run({[&](wxFrame* f) {
                      Open(dialog_->m_privateItem, kNodePrivateContacts);
                      SelectKeys({1});
                      Press(f, kIdSelectEmail);
                      Press(f, kIdConfirm);
                      EXPECT_EQ(boxes.boxes.size(), 1u);
                      EXPECT_TRUE(f->IsShown());
                      EXPECT_EQ(dialog_->m_selectedEmail->GetItemCount(), 1);
                      EXPECT_TRUE(lst::FileExists(profile_ + "/TempSel.dat"));
                      // A second confirm to a good path writes the same pick.
                      std::strcpy(Session().resultPath, result_.c_str());
                      Press(f, kIdConfirm);
                      return true;
                    }});
  EXPECT_EQ(result, 1);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "A file could not be written.");
  EXPECT_EQ(boxes.boxes[0].caption, "Address Book");
  EXPECT_EQ(boxes.boxes[0].flags, MB_ICONERROR);
  EXPECT_EQ(lst::test::ReadFile(result_).size(), 8u + 1268);
}

TEST_F(PickTest, GroupsFolderPickOverTheLimit) {
  lst::test::BoxRecorder boxes;
  Session().maxDestinations = 1;
  // The list shows "Solo" (one member) before "Team" (two): Solo fits, Team
  // goes over the maximum by two.
  GroupFileFixture groups;
  groups.Group(5, "Team", {1, 4});
  groups.Group(6, "Solo", {3});
  Write(lst::test::kPrivateGroups, groups.Build());
  Run({[&](wxFrame* f) {
         wxTreeCtrl* tree = dialog_->m_treeCtrl;
         wxTreeItemIdValue cookie;
         wxTreeItemId folder = tree->GetFirstChild(wxTreeItemId(dialog_->m_privateItem), cookie);
         EXPECT_EQ(dialog_->NodeCode(folder), kNodePrivateGroups);
         // The group nodes are read at start-up from the file above.
         tree->SelectItem(folder);
         dialog_->ReopenSelectedNode();
         EXPECT_EQ(dialog_->m_rows.size(), 2u);
         for (long i = 0; i < 2; ++i)
           dialog_->m_contactList->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
         Command(f, kCmdSelectEmailCommand);
         EXPECT_EQ(dialog_->m_selection.m_nMailDestCount, 1);
         EXPECT_EQ(dialog_->m_selectedEmail->GetItemCount(), 1);
         Command(f, kCmdExit);
         return true;
       }});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Destinations");
  EXPECT_NE(boxes.boxes[0].text.find("Please remove 2 destination(s)."), std::string::npos);
}

// Going over the maximum by a drop on a Selected list, or by the tree handing
// the focus to a Select button, shows the limit message once and adds nothing.
TEST_F(PickTest, DropAndTreePickOverTheLimit) {
  lst::test::BoxRecorder boxes;
  Session().maxDestinations = 1;
  Run({[&](wxFrame*) {
         Open(dialog_->m_privateItem, kNodePrivateContacts);
         SelectKeys({1, 2});
         // The two rows dragged onto Selected Fax.
         wxListEvent begin(wxEVT_LIST_BEGIN_DRAG, kIdContactList);
         begin.m_itemIndex = dialog_->m_contactList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
         begin.m_pointDrag = wxPoint(20, 30);
         begin.SetEventObject(dialog_->m_contactList);
         dialog_->OnListBeginDrag(begin);
         wxRect r = dialog_->m_selectedFax->GetScreenRect();
         wxMouseEvent up(wxEVT_LEFT_UP);
         up.SetPosition(dialog_->m_panel->ScreenToClient(r.GetPosition() + wxPoint(r.width / 2, r.height / 2)));
         up.SetEventObject(dialog_->m_panel);
         dialog_->OnLButtonUp(up);
         EXPECT_EQ(dialog_->m_selectedFax->GetItemCount(), 0);
         EXPECT_EQ(boxes.boxes.size(), 1u);
         return true;
       },
       // The group of two members clicked, then Select Email: the focus
       // leaves the tree for the button.
       ClickGroupNode(5), Until([&] { return dialog_->m_rows.size() == 2; }, "Team opened"),
       ClickButton(kIdSelectEmail),
       Until([&] { return boxes.boxes.size() == 2; }, "the limit message"),
       [&](wxFrame* f) {
         EXPECT_EQ(dialog_->m_selectedEmail->GetItemCount(), 0);
         Command(f, kCmdExit);
         return true;
       }});
  ASSERT_EQ(boxes.boxes.size(), 2u);
  for (const auto& b : boxes.boxes) {
    EXPECT_EQ(b.caption, "Destinations");
    EXPECT_NE(b.text.find("Please remove 1 destination(s)."), std::string::npos) << b.text;
  }
}

// The edit commands follow the Selected lists: off after a pick, Delete (and
// Properties for one row) with rows selected there, Select All with the focus
// there, all off after a removal.
TEST_F(PickTest, SelectedListsSetTheEditCommands) {
  lst::test::BoxRecorder boxes;
  auto on = [&](wxFrame* f, int id) { return f->GetMenuBar()->IsEnabled(id); };
  Run({[&](wxFrame* f) {
         Open(dialog_->m_privateItem, kNodePrivateContacts);
         SelectKeys({1, 2});
         Press(f, kIdSelectFax);
         for (int id : {kCmdNewContact, kCmdProperties, kCmdDelete, kCmdCopy, kCmdPaste})
           EXPECT_FALSE(on(f, id)) << id;
         // The root shows no rows: Select All is off until a Selected list has the focus.
         dialog_->m_treeCtrl->SelectItem(dialog_->m_treeCtrl->GetRootItem());
         EXPECT_FALSE(on(f, kCmdSelectAll));
         dialog_->m_selectedFax->SetFocus();
         return true;
       },
       [&](wxFrame* f) {
         if (!CLSTDialog::HasFocusIn(dialog_->m_selectedFax)) return false;
         // Without a window manager the focus events do not come: the list's
         // own handler as the event runs it.
         dialog_->OnSelectedListSetFocus(lst::destinations::DestKind::kFax);
         EXPECT_TRUE(on(f, kCmdSelectAll));
         dialog_->m_selectedFax->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
         EXPECT_TRUE(on(f, kCmdDelete));
         EXPECT_TRUE(on(f, kCmdProperties));
         EXPECT_FALSE(on(f, kCmdCopy));
         dialog_->m_selectedFax->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
         EXPECT_TRUE(on(f, kCmdDelete));
         EXPECT_FALSE(on(f, kCmdProperties));
         Press(f, kIdRemoveFax);
         EXPECT_EQ(dialog_->m_selectedFax->GetItemCount(), 0);
         for (int id : {kCmdNewContact, kCmdProperties, kCmdDelete, kCmdCopy, kCmdPaste})
           EXPECT_FALSE(on(f, id)) << id;
         Command(f, kCmdExit);
         return true;
       }});
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

// Delete removes destinations, not contacts, while a Selected list is its
// target: by focus, by a row chosen in a list without the focus, and by the
// Delete key's release; with the contact list focused it deletes contacts.
TEST_F(PickTest, DeleteFollowsTheDestinationLists) {
  lst::test::BoxRecorder boxes;
  boxes.answer = IDNO;
  auto focused = [](wxWindow* w) { return CLSTDialog::HasFocusIn(w); };
  auto select = [](wxListCtrl* list, long row) {
    list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  };
  Run({[&](wxFrame* f) {
         Open(dialog_->m_privateItem, kNodePrivateContacts);
         SelectKeys({1, 2, 4});
         Press(f, kIdSelectFax);
         SelectKeys({1, 3});
         Press(f, kIdSelectEmail);
         EXPECT_EQ(dialog_->m_selectedFax->GetItemCount(), 3);
         EXPECT_EQ(dialog_->m_selectedEmail->GetItemCount(), 2);
         dialog_->m_selectedFax->SetFocus();
         return true;
       },
       [&](wxFrame* f) {
         // Selected Fax has the focus: Delete removes its selected row.
         if (!focused(dialog_->m_selectedFax)) return false;
         select(dialog_->m_selectedFax, 0);
         Command(f, kCmdDelete);
         EXPECT_EQ(dialog_->m_selectedFax->GetItemCount(), 2);
         EXPECT_EQ(dialog_->m_selectedEmail->GetItemCount(), 2);
         EXPECT_EQ(dialog_->m_selection.m_nFaxDestCount, 2);
         // The Delete key's release on the list removes the next one.
         select(dialog_->m_selectedFax, 0);
         wxKeyEvent up(wxEVT_KEY_UP);
         up.m_keyCode = WXK_DELETE;
         wxWindow* rows = wxWindow::FindFocus();
         up.SetEventObject(rows);
         rows->GetEventHandler()->ProcessEvent(up);
         EXPECT_EQ(dialog_->m_selectedFax->GetItemCount(), 1);
         // Another key's release removes nothing.
         select(dialog_->m_selectedFax, 0);
         up.m_keyCode = WXK_BACK;
         rows->GetEventHandler()->ProcessEvent(up);
         EXPECT_EQ(dialog_->m_selectedFax->GetItemCount(), 1);
         dialog_->m_contactList->SetFocus();
         return true;
       },
       [&](wxFrame* f) {
         // A Selected E-Mail row chosen while the contact list has the focus:
         // Delete moves the focus there and removes it.
         if (!focused(dialog_->m_contactList)) return false;
         CLSTDialog::DeselectAll(dialog_->m_selectedFax);
         select(dialog_->m_selectedEmail, 1);
         EXPECT_EQ(dialog_->m_bMailDeleteTarget, 1);
         Command(f, kCmdDelete);
         EXPECT_EQ(dialog_->m_bMailDeleteTarget, 0);
         EXPECT_EQ(dialog_->m_selectedEmail->GetItemCount(), 1);
         EXPECT_EQ(dialog_->m_selection.m_nMailDestCount, 1);
         EXPECT_TRUE(boxes.boxes.empty());  // no contact was offered for deletion
         dialog_->m_contactList->SetFocus();
         return true;
       },
       [&](wxFrame* f) {
         // The contact list focused: the contacts' deletion asks first.
         if (!focused(dialog_->m_contactList)) return false;
         wxMenuBar* bar = f->GetMenuBar();
         for (bool properties : {true, false}) {
           if (properties)
             SelectKeys({2});
           else
             SelectKeys({2, 3});
           Command(f, kCmdDelete);
           EXPECT_EQ(dialog_->m_selectedFax->GetItemCount(), 1);
           EXPECT_EQ(dialog_->m_rows.size(), 4u);
           // Answered No: the selected rows keep Delete and Copy.
           EXPECT_EQ(bar->IsEnabled(kCmdProperties), properties);
           EXPECT_TRUE(bar->IsEnabled(kCmdDelete));
           EXPECT_TRUE(bar->IsEnabled(kCmdCopy));
           EXPECT_FALSE(bar->IsEnabled(kCmdPaste));
           EXPECT_FALSE(bar->IsEnabled(kCmdNewContact));
         }
         Command(f, kCmdExit);
         return true;
       }});
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, "Delete the selected contacts?");
}

// A double-click on a group in the groups folder opens the group's node.
TEST_F(PickTest, DoubleClickInTheGroupsFolderOpensTheGroup) {
  lst::test::BoxRecorder boxes;
  Run({[&](wxFrame* f) {
    Open(dialog_->m_privateItem, kNodePrivateGroups);
    EXPECT_EQ(dialog_->m_rows.size(), 1u);
    SelectKeys({5});
    dialog_->OnListDoubleClick();
    wxTreeItemId node = dialog_->m_treeCtrl->GetSelection();
    EXPECT_EQ(dialog_->NodeCode(node), 5);
    EXPECT_EQ(dialog_->m_treeCtrl->GetItemText(node), "Team");
    EXPECT_EQ(dialog_->m_rows.size(), 2u);  // Anna and Dora
    EXPECT_EQ(dialog_->m_selectedEmail->GetItemCount() + dialog_->m_selectedFax->GetItemCount(), 0);
    Command(f, kCmdExit);
    return true;
  }});
  EXPECT_TRUE(boxes.boxes.empty());
}

// The Selected lists' context menu, as the menu key opens it: at the list's
// top row, Properties for one row only; no menu without a selected row.
TEST_F(PickTest, SelectedListMenuFromTheKeyboard) {
  lst::test::BoxRecorder boxes;
  Run({[&](wxFrame* f) {
    Open(dialog_->m_privateItem, kNodePrivateContacts);
    SelectKeys({1, 2});
    Press(f, kIdSelectFax);
    wxListCtrl* fax = dialog_->m_selectedFax;
    EXPECT_EQ(fax->GetItemCount(), 2);
    wxPoint at;
    EXPECT_TRUE(dialog_->PrepareSelectedListMenu(lst::destinations::DestKind::kFax, true, &at) ==
                nullptr);
    fax->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    std::unique_ptr<wxMenu> menu =
        dialog_->PrepareSelectedListMenu(lst::destinations::DestKind::kFax, true, &at);
    EXPECT_TRUE(menu != nullptr);
    if (menu == nullptr) return true;
    wxRect top;
    fax->GetItemRect(fax->GetTopItem(), top);
    wxPoint centre = fax->ClientToScreen(wxPoint(top.x + top.width / 2, top.y + top.height / 2));
    EXPECT_LE(std::abs(f->ClientToScreen(at).x - centre.x), 2);
    EXPECT_LE(std::abs(f->ClientToScreen(at).y - centre.y), 2);
    EXPECT_TRUE(menu->IsEnabled(kCmdProperties));
    EXPECT_TRUE(menu->IsEnabled(kCmdDelete));
    EXPECT_EQ(menu->GetLabelText(kCmdDelete), "Remove");
    EXPECT_FALSE(menu->FindItemByPosition(2)->IsEnabled());  // Select
    fax->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    menu = dialog_->PrepareSelectedListMenu(lst::destinations::DestKind::kFax, false, &at);
    EXPECT_TRUE(menu && !menu->IsEnabled(kCmdProperties));
    EXPECT_EQ(at, wxDefaultPosition);  // at the pointer
    Command(f, kCmdExit);
    return true;
  }});
  EXPECT_TRUE(boxes.boxes.empty());
}

// LISTARA_MENU_SHOT=<png> saves a capture of the screen with the Selected Fax
// list's menu opened by the menu key, and one with the tree's menu on a group.
TEST_F(PickTest, SelectedListMenuScreenshot) {
  const char* shot = std::getenv("LISTARA_MENU_SHOT");
  if (shot == nullptr) GTEST_SKIP() << "LISTARA_MENU_SHOT not set";
  lst::test::BoxRecorder boxes;
  Run({[&](wxFrame* f) {
         Open(dialog_->m_privateItem, kNodePrivateContacts);
         SelectKeys({1, 2});
         Press(f, kIdSelectFax);
         return true;
       },
       lst::test::Wait(300),
       [&](wxFrame*) {
         dialog_->CallAfter([this, shot] {
           lst::test::CaptureScreenSoon(shot, 600);
           dialog_->m_selectedFax->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
           dialog_->OnSelectedListContextMenu(lst::destinations::DestKind::kFax, true);
         });
         return true;
       },
       lst::test::Wait(1500),
       [&](wxFrame*) {
         // The tree's menu on a private group, into <png>-tree.png.
         wxTreeCtrl* tree = dialog_->m_treeCtrl;
         wxTreeItemIdValue cookie;
         wxTreeItemId groups = tree->GetFirstChild(wxTreeItemId(dialog_->m_privateItem), cookie);
         tree->Expand(groups);
         wxTreeItemId team = tree->GetFirstChild(groups, cookie);
         wxRect r;
         if (!team.IsOk() || !tree->GetBoundingRect(team, r, true)) return true;
         wxPoint at = tree->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
         dialog_->CallAfter([this, shot, at] {
           lst::test::CaptureScreenSoon(std::string(shot) + "-tree.png", 600);
           dialog_->OnTreeContextMenu(at);
         });
         return true;
       },
       lst::test::Wait(1500), [&](wxFrame* f) {
         Command(f, kCmdExit);
         return true;
       }});
}

// LISTARA_DOCS_SHOT=<png> saves the main window in selection mode with a few
// picks in both Selected lists (the README's picture).
TEST_F(PickTest, SelectionModeScreenshot) {
  const char* shot = std::getenv("LISTARA_DOCS_SHOT");
  if (shot == nullptr) GTEST_SKIP() << "LISTARA_DOCS_SHOT not set";
  ContactFileFixture contacts;
  struct {
    const char *first, *last, *company, *fax, *mail;
  } people[] = {{"Anna", "Berg", "Kandrel Ltd", "0311 5550 120", "anna.berg@example.com"},
                {"Bert", "Olsen", "Olsen & Co", "0311 5550 448", ""},
                {"Carla", "Diaz", "Harbour Press", "", "carla@harbour.example"},
                {"Dora", "Lind", "Kandrel Ltd", "0311 5550 121", "dora.lind@example.com"},
                {"Emil", "Kraus", "Print Works", "0420 8812 300", "emil@printworks.example"}};
  int32_t key = 0;
  for (const auto& p : people) {
    auto& c = contacts.Slot(++key, p.first, p.last);
    std::snprintf(c.DisplayName, sizeof c.DisplayName, "%s %s", p.first, p.last);
    std::strcpy(c.CompanyName, p.company);
    std::strcpy(c.FirstFaxNumber, p.fax);
    std::strcpy(c.EmailAddress, p.mail);
  }
  Write(lst::test::kPrivate, contacts.Build());
  GroupFileFixture groups;
  groups.Group(6, "Sales", {1, 4});
  Write(lst::test::kPrivateGroups, groups.Build());
  lst::test::BoxRecorder boxes;
  Run({[&](wxFrame* f) {
         f->SetSize(860, 620);
         Open(dialog_->m_privateItem, kNodePrivateContacts);
         SelectKeys({1, 2});
         Press(f, kIdSelectFax);
         SelectKeys({3, 5});
         Press(f, kIdSelectEmail);
         SelectKeys({4});
         return true;
       },
       Until([&] { return dialog_->m_selectedFax->GetItemCount() == 2 &&
                          dialog_->m_selectedEmail->GetItemCount() == 2; },
             "the picks listed"),
       // The window is read from the screen until GTK has drawn it there.
       Until([&] {
               wxRect r = dialog_->GetScreenRect();
               std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) +
                                  "+" + std::to_string(r.x) + "+" + std::to_string(r.y);
               if (std::system(("import -window root -crop " + crop + " " + shot).c_str()) != 0)
                 return false;
               wxInitAllImageHandlers();
               wxImage image(shot, wxBITMAP_TYPE_PNG);
               return image.IsOk() && image.CountColours(64) >= 64;
             },
             "the window on the screen"),
       [&](wxFrame* f) {
         Command(f, kCmdExit);
         return true;
       }});
  EXPECT_TRUE(boxes.boxes.empty());
}

// A failed rebuild of the Selected lists ends the window with 0 after its
// message, the scratch files removed.
TEST_F(PickTest, FailedRebuildEndsTheWindow) {
  lst::test::BoxRecorder boxes;
  int result = Run({[&](wxFrame* f) {
    Open(dialog_->m_privateItem, kNodePrivateContacts);
    SelectKeys({1});
    Press(f, kIdSelectEmail);
    EXPECT_TRUE(lst::FileExists(profile_ + "/TempGrpSel.dat"));
    std::remove((profile_ + "/TempSel.dat").c_str());
    dialog_->RebuildDestinationLists();
    return true;
  }});
  EXPECT_EQ(result, 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "An address book file could not be opened.");
  EXPECT_FALSE(lst::FileExists(profile_ + "/TempGrpSel.dat"));
}

// The Remove buttons, clicked with the pointer, remove the row selected with
// the pointer: the list keeps its selection when its Remove button takes the
// focus.
TEST_F(PickTest, RemoveButtonsTakeTheClickedRow) {
  lst::test::BoxRecorder boxes;
  std::vector<Script::Step> steps{[&](wxFrame* f) {
    Open(dialog_->m_privateItem, kNodePrivateContacts);
    SelectKeys({1, 2});
    Press(f, kIdSelectFax);
    SelectKeys({1, 3});
    Press(f, kIdSelectEmail);
    return true;
  }};
  for (auto [kind, remove] : {std::pair{DestKind::kFax, kIdRemoveFax},
                              std::pair{DestKind::kMail, kIdRemoveEmail}}) {
    auto rows = [this, kind = kind] { return dialog_->DestinationList(kind); };
    steps.push_back(ClickRow(kind, 0));  // the newest: Bert's fax, Carl's e-mail
    steps.push_back(Until(
        [this, rows, remove = remove] {
          return rows()->GetSelectedItemCount() == 1 && dialog_->FindWindow(remove)->IsEnabled();
        },
        "a row selected, Remove enabled"));
    steps.push_back(ClickButton(remove));
    steps.push_back(Until([rows] { return rows()->GetItemCount() == 1; }, "the row removed"));
    steps.push_back([this, rows](wxFrame*) {
      EXPECT_EQ(Column(rows(), 0, 0), "Anna A");
      return true;
    });
  }
  steps.push_back([&](wxFrame* f) {
    EXPECT_EQ(dialog_->m_selection.m_nFaxDestCount, 1);
    EXPECT_EQ(dialog_->m_selection.m_nMailDestCount, 1);
    EXPECT_EQ(ImageOf(2), 0);
    EXPECT_EQ(ImageOf(3), 1);
    Command(f, kCmdExit);
    return true;
  });
  Run(std::move(steps));
  EXPECT_TRUE(boxes.boxes.empty());
}

// Remove in a Selected list's context menu, opened with the pointer, removes
// the row chosen with the pointer: opening the menu keeps the selection.
TEST_F(PickTest, SelectedListMenuRemovesTheClickedRow) {
  lst::test::BoxRecorder boxes;
  bool menuShown = false;
  Run({[&](wxFrame* f) {
         Open(dialog_->m_privateItem, kNodePrivateContacts);
         SelectKeys({1, 2});
         Press(f, kIdSelectFax);
         f->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
           e.Skip();
           menuShown = true;
         });
         return true;
       },
       ClickRow(DestKind::kFax, 0),
       Until([&] { return dialog_->m_selectedFax->GetSelectedItemCount() == 1; }, "Bert selected"),
       ClickRow(DestKind::kFax, 0, wxMOUSE_BTN_RIGHT), Until([&] { return menuShown; }, "the menu shown"),
       [&](wxFrame*) {
         wxUIActionSimulator keys;  // Properties, then Remove
         keys.Char(WXK_DOWN);
         keys.Char(WXK_DOWN);
         keys.Char(WXK_RETURN);
         return true;
       },
       Until([&] { return dialog_->m_selectedFax->GetItemCount() == 1; }, "the row removed"),
       [&](wxFrame* f) {
         EXPECT_EQ(Column(dialog_->m_selectedFax, 0, 0), "Anna A");
         EXPECT_EQ(dialog_->m_selection.m_nFaxDestCount, 1);
         Command(f, kCmdExit);
         return true;
       }});
  EXPECT_TRUE(boxes.boxes.empty());
}

// A group node clicked in the tree, then Select Fax or Select Email clicked:
// the focus leaving the tree for the button adds the group's members.
TEST_F(PickTest, SelectButtonsAddTheClickedGroup) {
  lst::test::BoxRecorder boxes;
  auto members = [this] {
    return dialog_->m_rows.size() == 2 && ImageOf(1) >= 0 && ImageOf(4) >= 0;
  };
  Run({[&](wxFrame*) {
         Open(dialog_->m_privateItem, kNodePrivateContacts);
         return true;
       },
       ClickGroupNode(5), Until(members, "the group's members shown"),
       ClickButton(kIdSelectFax),
       Until([&] { return dialog_->m_selectedFax->GetItemCount() == 2; }, "the fax rows added"),
       ClickGroupNode(5), Until(members, "the group's members shown"),
       ClickButton(kIdSelectEmail),
       Until([&] { return dialog_->m_selectedEmail->GetItemCount() == 2; },
             "the e-mail rows added"),
       [&](wxFrame* f) {
         EXPECT_EQ(dialog_->m_selection.m_nFaxDestCount, 2);
         EXPECT_EQ(dialog_->m_selection.m_nMailDestCount, 2);
         EXPECT_EQ(dialog_->m_selection.g_nSelectedContactCount, 2);
         EXPECT_EQ(ImageOf(1), 7);
         EXPECT_EQ(ImageOf(4), 7);
         Command(f, kCmdExit);
         return true;
       }});
  EXPECT_TRUE(boxes.boxes.empty());
}

// A group picked as a whole gives its members in the order its member list
// shows them (sorted by name), not in the order the group stores them.
TEST_F(PickTest, GroupPickFollowsTheListOrder) {
  lst::test::BoxRecorder boxes;
  GroupFileFixture groups;
  groups.Group(6, "Reverse", {4, 1});
  Write(lst::test::kPrivateGroups, groups.Build());
  int result = Run({[&](wxFrame*) {
                      Open(dialog_->m_privateItem, kNodePrivateContacts);
                      return true;
                    },
                    ClickGroupNode(6),
                    Until([&] { return dialog_->m_rows.size() == 2; }, "the group's members shown"),
                    [&](wxFrame*) {
                      EXPECT_EQ(dialog_->m_rows[0]->ItemName, "Anna A");
                      return true;
                    },
                    ClickButton(kIdSelectEmail),
                    Until([&] { return dialog_->m_selectedEmail->GetItemCount() == 2; },
                          "the e-mail rows added"),
                    [&](wxFrame* f) {
                      if (f->FindWindow(kIdConfirm)->IsEnabled()) return true;
                      Command(f, kCmdExit);  // nothing to confirm
                      return false;
                    },
                    ClickButton(kIdConfirm)});
  EXPECT_EQ(result, 1);
  std::string bytes = lst::test::ReadFile(result_);
  ASSERT_EQ(bytes.size(), 8u + 2 * 1268);
  EXPECT_EQ(bytes.substr(8 + 618, 8), std::string("m\0" "1\0@\0x\0", 8));
  EXPECT_EQ(bytes.substr(8 + 1268 + 618, 8), std::string("m\0" "4\0@\0x\0", 8));
  EXPECT_EQ(bytes.substr(8 + 1268 + 1004, 14), std::string("R\0e\0v\0e\0r\0s\0e\0", 14));
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
