// The commands served by the manager library, with a stand-in for it: what
// they pass, what they make of the results, and their failure boxes.
#include <wx/listctrl.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "common/controls/colored_list.h"
#include "core/window/furniture_logic.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/env.h"
#include "tests/core/window/folder_dialog.h"
#include "tests/core/window/window_script.h"
#include "tests/store/store_fixture.h"

using namespace lst::core;
using lst::test::Command;
using lst::test::Script;
namespace fs = std::filesystem;

namespace {

class ManagerCommandsTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_TRUE(lst::test::StartWindowTest(codePage_));
    calls_ = temp_ + "/calls.txt";
    setenv("LISTARA_TEST_MANAGER_CALLS", calls_.c_str(), 1);
  }
  void TearDown() override {
    for (const char* name : {"LISTARA_TEST_MANAGER_CALLS", "LISTARA_TEST_NEW_KEY",
                             "LISTARA_TEST_FIND_RESULT", "LISTARA_TEST_EDITED", "LISTARA_PRINTERS"})
      unsetenv(name);
    codePage_.reset();
    ResetModuleState();
    StoreTest::TearDown();
  }
  // Runs the window from folder; the steps end with Exit unless it closed.
  bool Run(const std::string& folder, std::vector<Script::Step> steps) {
    lst::test::FolderDialog dialog(folder, "ManagerCommandsTest");
    dialog_ = &dialog;
    bool closed = true, waited = false;
    // This step runs after the test's own steps. On its first call it only sets waited and returns
    // false. On a later call it clears closed and sends Exit. So Run returns true only when the
    // window ended before that later call.
    steps.push_back([&closed, &waited](wxFrame* f) {
      if (!waited) return waited = true, false;  // a window that closed runs no further step
      closed = false;
      Command(f, kCmdExit);
      return true;
    });
    Script script(std::move(steps));
    dialog.DoModal();
    EXPECT_FALSE(script.timedOut);
    dialog_ = nullptr;
    return closed;
  }
  // A folder with the language module and the store, and lstmngr.so when
  // manager names a file.
  std::string Folder(const char* manager) {
    // folders_ numbers each folder, so several folders made in one test never share a path.
    std::string dir = temp_ + "/lib" + std::to_string(folders_++);
    fs::create_directories(dir);
    for (const char* name : {"lstres6.so", "lststore.so"})
      fs::create_symlink(fs::read_symlink(std::string(COMMANDS_MANAGER_DIR) + "/" + name),
                         dir + "/" + name);
    // The manager file is taken from common_ under any name and linked as lstmngr.so. A null
    // manager leaves the folder with no manager.
    if (manager) fs::create_symlink(common_ + "/" + manager, dir + "/lstmngr.so");
    return dir;
  }
  // A folder with the stand-in manager and, when named, files of its folder
  // under the language module's and the store's names.
  std::string StandinFolder(const char* lang, const char* store) {
    std::string dir = temp_ + "/lib" + std::to_string(folders_++);
    fs::create_directories(dir);
    std::string from = COMMANDS_MANAGER_DIR;
    // Each pair maps a name in the new folder to a file of COMMANDS_MANAGER_DIR. A null target
    // leaves that name absent, and canonical makes the link point at the resolved file.
    for (auto [name, target] : {std::pair{"lstres6.so", lang}, std::pair{"lststore.so", store},
                                std::pair{"lstmngr.so", "lstmngr.so"}})
      if (target != nullptr) fs::create_symlink(fs::canonical(from + "/" + target), dir + "/" + name);
    return dir;
  }
  // Runs a command with the window's module folder moved to folder.
  void CommandFrom(wxFrame* f, const std::string& folder, int command) {
    // The window's own folder is saved and put back after the command, so only this one command
    // loads its modules from folder.
    std::string own = dialog_->m_szModuleFolder;
    std::strcpy(dialog_->m_szModuleFolder, folder.c_str());
    Command(f, command);
    std::strcpy(dialog_->m_szModuleFolder, own.c_str());
  }
  // Node searches depth first from from, or from the root, and returns the first node with the
  // code, or an invalid id when none matches.
  wxTreeItemId Node(int32_t code, wxTreeItemId from = {}) {
    wxTreeCtrl* tree = dialog_->m_treeCtrl;
    if (!from.IsOk()) from = tree->GetRootItem();
    if (dialog_->NodeCode(from) == code) return from;
    wxTreeItemIdValue cookie;
    for (auto c = tree->GetFirstChild(from, cookie); c.IsOk(); c = tree->GetNextChild(from, cookie))
      if (auto hit = Node(code, c); hit.IsOk()) return hit;
    return {};
  }
  void Select(int32_t code) { dialog_->m_treeCtrl->SelectItem(Node(code)); }
  std::string Calls() {
    // A missing calls file reads as empty, and the file is removed so each check sees only the
    // calls made since the last one.
    std::string text = lst::FileExists(calls_) ? lst::test::ReadFile(calls_) : "";
    fs::remove(calls_);
    return text;
  }
  // A private book of n contacts.
  void PrivateBook(int n) {
    ContactFileFixture f;
    for (int k = 1; k <= n; ++k) f.Slot(k, "C", std::to_string(k).c_str());
    Write(lst::test::kPrivate, f.Build());
  }
  std::string Status() { return dialog_->m_statusBar->GetStatusText(1).utf8_string(); }

  std::unique_ptr<lst::test::CodePageScope> codePage_;
  lst::test::FolderDialog* dialog_ = nullptr;
  std::string calls_;
  int folders_ = 0;
};

TEST_F(ManagerCommandsTest, NewContactByBookSize) {
  lst::test::BoxRecorder boxes;
  setenv("LISTARA_TEST_NEW_KEY", "1234", 1);
  // With 1999 contacts one more fits: the row is added and the counter reaches 2000/2000.
  PrivateBook(1999);
  Run(COMMANDS_MANAGER_DIR, {[&](wxFrame* f) {
        Select(kNodePrivateContacts);
        size_t rows = dialog_->m_rows.size();
        // This discards any lines logged by start-up and selection, so the next check sees only
        // New Contact's call.
        Calls();
        Command(f, kCmdNewContact);
        EXPECT_EQ(Calls(), "contact 0 Private Address Book 0 0\n");
        EXPECT_EQ(dialog_->m_rows.size(), rows + 1);
        EXPECT_EQ(Status(), "Contacts 2000/2000");
        // Another book's node: nothing is called.
        Select(kNodeFind);
        Command(f, kCmdNewContact);
        EXPECT_EQ(Calls(), "");
        return true;
      }});
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
  // At 2000 contacts New Contact makes no manager call and shows one exclamation box instead.
  PrivateBook(2000);
  Run(COMMANDS_MANAGER_DIR, {[&](wxFrame* f) {
        Select(kNodePrivateContacts);
        Command(f, kCmdNewContact);
        return true;
      }});
  EXPECT_EQ(Calls(), "");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "The address book or the group is full. The remaining contacts were not added.");
  EXPECT_EQ(boxes.boxes[0].flags, MB_ICONEXCLAMATION);
}

TEST_F(ManagerCommandsTest, NewContactInGroupAndNewGroup) {
  lst::test::BoxRecorder boxes;
  setenv("LISTARA_TEST_NEW_KEY", "5", 1);
  // The group with key 3 must exist before the window starts, so it appears as a tree node.
  ASSERT_EQ(CreateGroup("Team", 3), 1);
  Run(COMMANDS_MANAGER_DIR, {[&](wxFrame* f) {
        Select(3);
        Command(f, kCmdNewContact);
        // New Contact on group node 3 adds a member, and the counter shows 1 of the 400 member
        // limit.
        EXPECT_EQ(Status(), "Members 1/400");
        // The groups folder with the group's row selected runs it for the group.
        Select(kNodePrivateGroups);
        Command(f, kCmdNewContact);  // no row selected: nothing
        dialog_->m_contactList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        Command(f, kCmdNewContact);
        // Running from the groups folder with group 3's row selected moves the tree selection to
        // group 3's node. Both calls carry group key 3.
        EXPECT_EQ(dialog_->m_treeCtrl->GetSelection(), Node(3));
        EXPECT_EQ(Calls(), "contact 0 Private Address Book 3 0\ncontact 0 Private Address Book 3 0\n");
        // New Group from the private book: a node under the groups folder.
        Select(kNodePrivate);
        Command(f, kCmdNewGroup);
        // New Group passes an empty name and key 0. The test then expects a node with code 7 named
        // "Fresh", and the groups folder selected.
        EXPECT_EQ(Calls(), "group 0 Private Address Book  0 0\n");
        wxTreeItemId fresh = Node(7);
        EXPECT_TRUE(fresh.IsOk());
        if (fresh.IsOk()) {
          EXPECT_EQ(dialog_->m_treeCtrl->GetItemText(fresh), "Fresh");
        }
        EXPECT_EQ(dialog_->m_treeCtrl->GetSelection(), Node(kNodePrivateGroups));
        // Properties of a group with the tree focused: renamed by the manager.
        Select(3);
        dialog_->m_treeCtrl->SetFocus();
        Command(f, kCmdProperties);
        // Properties of a focused group node passes 1, the group's name and key 3. The node's text
        // then takes the name the manager returned.
        EXPECT_EQ(Calls(), "group 1 Private Address Book Team 3 0\n");
        EXPECT_EQ(dialog_->m_treeCtrl->GetItemText(Node(3)), "Renamed");
        return true;
      }});
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

TEST_F(ManagerCommandsTest, FindOkClosesTheViewer) {
  lst::test::BoxRecorder boxes;
  setenv("LISTARA_TEST_FIND_RESULT", "0", 1);
  // With a find result of 0 the window closes, so Run returns false. The LDAP command sent in the
  // same step is still served and logged.
  EXPECT_FALSE(Run(COMMANDS_MANAGER_DIR, {[&](wxFrame* f) {
                     Command(f, kCmdFind);
                     Command(f, kCmdLdapSetting);
                     return true;
                   }}));
  EXPECT_EQ(Calls(), "find 1 0 0 0\nldap\n");
  setenv("LISTARA_TEST_FIND_RESULT", "1", 1);
  // With a find result of 1 the window stays open until the closing step sends Exit.
  EXPECT_TRUE(Run(COMMANDS_MANAGER_DIR, {[&](wxFrame* f) {
                    Command(f, kCmdFind);
                    return true;
                  }}));
  EXPECT_EQ(Calls(), "find 1 0 0 0\n");
  EXPECT_TRUE(boxes.boxes.empty());
}

// A missing manager library, and one without the exports.
TEST_F(ManagerCommandsTest, ManagerOrExportMissing) {
  ASSERT_EQ(CreateGroup("Team", 3), 1);
  PrivateBook(1);
  // With no manager, every command shows the same message. A library without the exports gives
  // each command its own message, and Properties has one message for a group and another for a
  // contact row.
  struct {
    const char* manager;
    std::vector<std::pair<int, unsigned>> commands;  // command, message
  } cases[] = {
      {nullptr, {{kCmdNewContact, 335}, {kCmdNewGroup, 335}, {kCmdFind, 335}, {kCmdLdapSetting, 335}}},
      {"lstres6.so",
       {{kCmdNewContact, 345}, {kCmdNewGroup, 346}, {kCmdFind, 102}, {kCmdLdapSetting, 102},
        {kCmdProperties, 349}, {kCmdProperties, 348}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manager ? c.manager : "none");
    std::string folder = Folder(c.manager);
    lst::test::BoxRecorder boxes;
    std::vector<unsigned> expected;
    Run(folder, {[&](wxFrame* f) {
          boxes.boxes.clear();  // the start-up's own
          for (auto [command, message] : c.commands) {
            if (message == 348) {  // Properties of a contact row
              Select(kNodePrivateContacts);
              dialog_->m_contactList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
              dialog_->m_contactList->SetFocus();
            } else {
              // Properties of a group needs the tree focused on group node 3. The other commands
              // run from the private book node.
              Select(command == kCmdProperties ? 3 : kNodePrivate);
              if (command == kCmdProperties) dialog_->m_treeCtrl->SetFocus();
            }
            Command(f, command);
            expected.push_back(message);
          }
          return true;
        }});
    std::vector<std::string> texts, wanted;
    for (const auto& b : boxes.boxes) texts.push_back(b.text);
    // The box texts are compared in order with the language strings of the expected ids, so each
    // command must show exactly one box.
    for (unsigned id : expected) wanted.push_back(LangString(id));
    EXPECT_EQ(texts, wanted);
  }
}

// New Contact's own checks of the store before the manager is called.
TEST_F(ManagerCommandsTest, NewContactStoreChecks) {
  // Each case swaps the store for the New Contact command alone. It expects no manager call and
  // one box, an exclamation for the full group and an error otherwise.
  setenv("LISTARA_TEST_NEW_KEY", "9", 1);
  PrivateBook(400);
  GroupFileFixture groups;
  std::vector<int32_t> members;
  // Group 3 holds keys 1 to 400, matching the member limit of 400 the counters show.
  for (int32_t k = 1; k <= 400; ++k) members.push_back(k);
  groups.Group(3, "Full", members);
  groups.Group(4, "Team");
  Write(lst::test::kPrivateGroups, groups.Build());
  // Replacing a file with a directory of the same name makes opening it as a file fail, which
  // gives the cannot-be-opened case.
  auto unreadable = [this](const char* file) {
    return [this, file] {
      fs::remove(Path(file));
      fs::create_directory(Path(file));
    };
  };
  struct {
    const char* name;
    const char* store;  // the stand-in folder's file loaded as the store
    std::function<void()> arrange;
    int32_t node;
    unsigned message;
  } cases[] = {
      {"store library missing", nullptr, [] {}, kNodePrivateContacts, 334},
      {"store without its exports", "lstres6.so", [] {}, kNodePrivateContacts, 345},
      {"group of 400 members", "lststore.so", [] {}, 3, 209},
      {"group file cannot be opened", "lststore.so", unreadable(lst::test::kPrivateGroups), 4, 344},
      {"contact file cannot be opened", "lststore.so", unreadable(lst::test::kPrivate),
       kNodePrivateContacts, 344},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = StandinFolder("lstres6.so", c.store);
    lst::test::BoxRecorder boxes;
    Run(COMMANDS_MANAGER_DIR, {[&](wxFrame* f) {
          Select(c.node);
          // The damage is done after start-up, so it affects only the command and not the window's
          // first listing.
          c.arrange();
          Calls();
          boxes.boxes.clear();
          CommandFrom(f, folder, kCmdNewContact);
          EXPECT_EQ(Calls(), "");
          return true;
        }});
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, LangString(c.message));
    EXPECT_EQ(boxes.boxes[0].flags, c.message == 209 ? MB_ICONEXCLAMATION : MB_ICONERROR);
  }
}

// Without the language module every command ends at a fixed box.
TEST_F(ManagerCommandsTest, LanguageModuleMissing) {
  ASSERT_EQ(CreateGroup("Team", 3), 1);
  PrivateBook(1);
  // This folder has no language module, so each command run from it must end at one error box with
  // a fixed English text and caption, and make no manager call.
  std::string folder = StandinFolder(nullptr, "lststore.so");
  lst::test::BoxRecorder boxes;
  Run(COMMANDS_MANAGER_DIR, {[&](wxFrame* f) {
        Calls();
        for (int command : {kCmdNewContact, kCmdNewGroup, kCmdProperties, kCmdFind, kCmdLdapSetting}) {
          SCOPED_TRACE(command);
          boxes.boxes.clear();
          Select(command == kCmdProperties ? 3 : kNodePrivate);
          if (command == kCmdProperties) dialog_->m_treeCtrl->SetFocus();
          CommandFrom(f, folder, command);
          EXPECT_EQ(boxes.boxes.size(), 1u);
          // Skipping here avoids indexing the empty box list when the count check above failed.
          if (boxes.boxes.empty()) continue;
          EXPECT_EQ(boxes.boxes[0].text, "Unable to load Language dll");
          EXPECT_EQ(boxes.boxes[0].caption, "Address Book");
          EXPECT_EQ(boxes.boxes[0].flags, MB_ICONERROR);
        }
        EXPECT_EQ(Calls(), "");
        return true;
      }});
}

// Properties of a contact row with the list focused: the row's key and book.
TEST_F(ManagerCommandsTest, PropertiesOfAContactRow) {
  lst::test::BoxRecorder boxes;
  PrivateBook(1);
  Run(COMMANDS_MANAGER_DIR, {[&](wxFrame* f) {
        Select(kNodePrivateContacts);
        dialog_->m_contactList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        dialog_->m_contactList->SetFocus();
        Calls();
        Command(f, kCmdProperties);
        // A focused contact row passes 1, the book's name, group 0 and the row's key 1.
        EXPECT_EQ(Calls(), "contact 1 Private Address Book 0 1\n");
        // The list is filled anew with the edited row selected.
        EXPECT_EQ(dialog_->m_contactList->GetSelectedItemCount(), 1);
        // Outside selection mode a double-click opens the row's properties.
        dialog_->OnListDoubleClick();
        EXPECT_EQ(Calls(), "contact 1 Private Address Book 0 1\n");
        return true;
      }});
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
}

// In selection mode, Properties of a row of the Selected e-mail list edits
// that contact of the book its entry names; a pick the edit made impossible
// is dropped.
TEST_F(ManagerCommandsTest, PropertiesOfASelectedRow) {
  ContactFileFixture contacts;
  auto& c = contacts.Slot(1, "Anna", "A");
  std::strcpy(c.DisplayName, "Anna A");
  std::strcpy(c.FirstFaxNumber, "551");
  std::strcpy(c.EmailAddress, "m1@x");
  Write(lst::test::kPrivate, contacts.Build());
  struct {
    const char* edited;
    int rowsAfter;
  } cases[] = {{"551,m1@x", 1}, {"551,", 0}};
  for (const auto& e : cases) {
    SCOPED_TRACE(e.edited);
    // The module state is reset and a new pick session is set up before each case, so the cases do
    // not share a pick.
    ResetModuleState();
    lst::test::PickSession(temp_, temp_ + "/result.dat");
    setenv("LISTARA_TEST_EDITED", e.edited, 1);
    lst::test::BoxRecorder boxes;
    Run(COMMANDS_MANAGER_DIR, {[&](wxFrame* f) {
          Select(kNodePrivateContacts);
          dialog_->m_contactList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
          // Pressing the e-mail select button with row 0 selected adds contact 1 to the Selected
          // e-mail list.
          wxCommandEvent pick(wxEVT_BUTTON, kIdSelectEmail);
          f->GetEventHandler()->ProcessEvent(pick);
          wxListCtrl* mail = dialog_->m_selectedEmail;
          EXPECT_EQ(mail->GetItemCount(), 1);
          // The contact row is deselected so that Properties acts on the focused row of the
          // Selected e-mail list.
          dialog_->m_contactList->SetItemState(0, 0, wxLIST_STATE_SELECTED);
          mail->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
          mail->SetFocus();
          Calls();
          Command(f, kCmdProperties);
          EXPECT_EQ(Calls(), "contact 1 Private Address Book 0 1\n");
          EXPECT_EQ(mail->GetItemCount(), e.rowsAfter);
          return true;
        }});
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
  }
}

}  // namespace
