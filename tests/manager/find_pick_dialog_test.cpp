// The find dialog in pick mode under Xvfb: the Selected lists of the opening,
// picks with the limit, removals and the focus rules, the menus, a drop, the
// splitter bars, OK writing the caller's file, and Close putting the viewer's
// pick back.  What a user does goes through real X input where it matters.
#include <wx/image.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>

#include "common/controls/splitter.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "manager/editors/ldap_settings.h"
#include "tests/manager/find_dialog_fixture.h"
#include "tests/manager/ldap_fixture.h"

// Rectangles in failure messages.
void PrintTo(const wxRect& r, std::ostream* os) {
  *os << "(" << r.x << "," << r.y << " " << r.width << "x" << r.height << ")";
}

namespace {

using namespace lst::mngr;
using lst::test::kPrivate;

class FindPickDialogTest : public FindDialogTest {
 protected:
  void SetUp() override {
    FindDialogTest::SetUp();
    scratch_ = profile_ + "/TempSel.dat";
    for (auto [first, last, fax, mail] :
         {std::tuple{"Anna", "Berg", "555", "anna@x"}, {"Bo", "Carlson", "777", "bo@x"},
          {"Cora", "Dahl", "", "cora@x"}}) {
      ContactRecord rec = Contact(first, last, fax, mail);
      ASSERT_EQ(Add(rec), 1);
    }
    SetDword("DataSourceValue", 1);
    std::strcpy(request_.PrinterName, "printer");
    request_.FaxAllowed = 1;
    request_.EmailAllowed = 1;
    request_.MaxDestinations = 10;
    result_ = root_ + "/result.bin";
    std::strcpy(request_.ResultPath, result_.c_str());
  }
  // Anna's fax, picked in the viewer before the dialog opened.
  void ViewerPickedAnna() {
    const char* s = "Entry0";
    WritePrivateProfileString(s, "Contact ID: ", "1", scratch_.c_str());
    WritePrivateProfileString(s, "Address Book: ", Str(59).c_str(), scratch_.c_str());
    WritePrivateProfileString(s, "Image: ", "5", scratch_.c_str());
    WritePrivateProfileString(s, "Group Name: ", "", scratch_.c_str());
    WritePrivateProfileString(s, "Group Key: ", "0", scratch_.c_str());
    WritePrivateProfileString(s, "DB File: ", kPrivate, scratch_.c_str());
    WritePrivateProfileString(s, "Removal Status: ", "0", scratch_.c_str());
    request_.SectionCount = 1;
    request_.FaxChosenCount = 1;
  }
  void OpenAndSearch() {
    Open();
    dlg_->simplePage()->name_->ChangeValue("a");
    Search();
    ASSERT_EQ(dlg_->shownRows().size(), 3u);
  }
  // Selects exactly the rows of these first names in the results list.
  void SelectRows(std::initializer_list<const char*> firsts) {
    auto* list = dlg_->results();
    for (long i = 0; i < list->GetItemCount(); ++i) {
      bool on = false;
      for (const char* f : firsts)
        on = on || std::strncmp(dlg_->shownRows()[size_t(i)]->Name, f, std::strlen(f)) == 0;
      list->SetItemState(i, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
  }
  static void SelectAll(wxListCtrl* list) {
    for (long i = 0; i < list->GetItemCount(); ++i)
      list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  }
  std::string Key(int n, const char* key) {
    return lst::ProfileSnapshot(scratch_.c_str()).Get(("Entry" + std::to_string(n)).c_str(), key);
  }
  bool HasEntry(int n) {
    return lst::ProfileSnapshot(scratch_.c_str()).HasSection(("Entry" + std::to_string(n)).c_str());
  }

  // Real X input: the dialog's loop runs until done() holds (false after 10 s).
  static bool WaitFor(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      wxTheApp->Yield(true);
      wxMilliSleep(5);
    }
    return true;
  }
  static void PointerTo(const wxPoint& p) {
    wxUIActionSimulator().MouseMove(p);
    ASSERT_TRUE(WaitFor([&] { return wxGetMousePosition() == p; }));
  }
  static void ClickAt(const wxPoint& p, int button = wxMOUSE_BTN_LEFT) {
    PointerTo(p);
    wxUIActionSimulator().MouseClick(button);
  }
  static wxPoint Middle(const wxWindow* w) {
    wxRect r = w->GetScreenRect();
    return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
  }
  static wxPoint RowPoint(wxListCtrl* list, long item) {
    wxRect r;
    list->GetItemRect(item, r);
    return list->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2));
  }
  // Bo picked as fax (Entry0), Cora as e-mail (Entry1).
  void PickBoAndCora() {
    OpenAndSearch();
    SelectRows({"Bo"});
    dlg_->OnSelectFaxCommand();
    SelectRows({"Cora"});
    dlg_->OnSelectEmailCommand();
    ASSERT_EQ(dlg_->selFax_->GetItemCount(), 1);
    ASSERT_EQ(dlg_->selMail_->GetItemCount(), 1);
  }

  std::string scratch_, result_;
};

TEST_F(FindPickDialogTest, PickAndConfirm) {
  lst::test::CodePageScope cp(1252);
  ViewerPickedAnna();
  WritePrivateProfileString("Start", "StartMode", "3", (install_ + "/lststart.ini").c_str());
  OpenAndSearch();
  ASSERT_EQ(dlg_->selFax_->GetItemCount(), 1);
  EXPECT_EQ(Ansi(dlg_->selFax_->GetItemText(0, 3)), "555");
  EXPECT_TRUE(dlg_->ok_->IsEnabled());

  SelectRows({"Anna", "Bo"});
  dlg_->OnSelectFaxCommand();  // Anna is already picked for fax
  ASSERT_EQ(dlg_->selFax_->GetItemCount(), 2);
  EXPECT_EQ(Key(1, "Contact ID: "), "2");
  dlg_->OnSelectEmailCommand();  // Anna's entry becomes 7, Bo's too
  EXPECT_EQ(dlg_->selMail_->GetItemCount(), 2);
  EXPECT_EQ(Key(0, "Image: "), "7");
  EXPECT_EQ(Key(1, "Image: "), "7");
  EXPECT_TRUE(boxes_->boxes.empty());

  dlg_->OnPickOk();
  EXPECT_TRUE(dlg_->ended());
  EXPECT_EQ(dlg_->result(), 1);
  std::string bytes = lst::test::ReadFile(result_);
  ASSERT_EQ(bytes.size(), 8u + 2 * 1268 + 2 * 1308);
  EXPECT_EQ(I32(bytes, 0), 2);
  EXPECT_EQ(I32(bytes, 4), 2);
  EXPECT_EQ(bytes.substr(8 + 618, 12), std::string("a\0n\0n\0a\0@\0x\0", 12));  // section order
  EXPECT_FALSE(lst::FileExists(scratch_));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, (Str(517) + "\\Stickiness").c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  char value[16] = {};
  DWORD size = sizeof value, type = 0;
  RegQueryValueEx(key, "DefaultAddressBookSelection", nullptr, &type, reinterpret_cast<BYTE*>(value),
                  &size);
  RegCloseKey(key);
  EXPECT_EQ(std::string(value, 4), "1002");
}

TEST_F(FindPickDialogTest, LimitMessageAndAFailedOkKeepsTheOpening) {
  lst::test::CodePageScope cp(1252);
  ViewerPickedAnna();
  request_.MaxDestinations = 2;
  std::strcpy(request_.ResultPath, (root_ + "/no/such/folder/result.bin").c_str());
  OpenAndSearch();
  SelectRows({"Bo", "Cora"});
  dlg_->OnSelectEmailCommand();
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(boxes_->boxes[0].text, Str(320) + "\n" + Str(322) + " 1 " + Str(323));
  EXPECT_EQ(boxes_->boxes[0].caption, Str(321));
  EXPECT_EQ(dlg_->selMail_->GetItemCount(), 0);

  boxes_->boxes.clear();
  SelectRows({"Bo"});
  dlg_->OnSelectEmailCommand();
  ASSERT_EQ(dlg_->selMail_->GetItemCount(), 1);
  dlg_->OnPickOk();  // the result file cannot be written: 343, the dialog stays
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(343)});
  EXPECT_FALSE(dlg_->ended());
  dlg_->OnCloseButton();
  EXPECT_EQ(dlg_->result(), 0);
  EXPECT_EQ(Key(0, "Image: "), "5");
  EXPECT_FALSE(lst::ProfileSnapshot(scratch_.c_str()).HasSection("Entry1"));
}

TEST_F(FindPickDialogTest, RemovalsFocusRulesAndClose) {
  lst::test::CodePageScope cp(1252);
  ViewerPickedAnna();
  OpenAndSearch();
  SelectRows({"Bo"});
  dlg_->OnSelectFaxCommand();
  ASSERT_EQ(dlg_->selFax_->GetItemCount(), 2);
  SelectRows({"Cora"});
  dlg_->OnSelectEmailCommand();
  ASSERT_EQ(dlg_->selMail_->GetItemCount(), 1);

  // Gaining the focus clears the other list; losing it clears its own, unless
  // the focus goes to its Remove button.
  SelectAll(dlg_->selFax_);
  SelectAll(dlg_->selMail_);
  dlg_->OnSelectedFocus(true, true, nullptr);
  EXPECT_EQ(dlg_->selFax_->GetSelectedItemCount(), 0);
  EXPECT_TRUE(dlg_->removeMailButton()->IsEnabled());
  EXPECT_FALSE(dlg_->removeFaxButton()->IsEnabled());
  dlg_->OnSelectedFocus(true, false, dlg_->removeMailButton());
  EXPECT_EQ(dlg_->selMail_->GetSelectedItemCount(), 1);
  dlg_->OnSelectedFocus(true, false, dlg_->results());
  EXPECT_EQ(dlg_->selMail_->GetSelectedItemCount(), 0);
  EXPECT_FALSE(dlg_->removeMailButton()->IsEnabled());

  SelectAll(dlg_->selFax_);  // Bo (picked here) and Anna (the viewer's)
  dlg_->RemoveSelectedFaxDestinations();
  EXPECT_EQ(dlg_->selFax_->GetItemCount(), 0);
  EXPECT_EQ(dlg_->pickState().faxChosen, 0);
  EXPECT_EQ(dlg_->pickState().faxAdded, 0);
  EXPECT_FALSE(lst::ProfileSnapshot(scratch_.c_str()).HasSection("Entry0"));
  EXPECT_TRUE(dlg_->ok_->IsEnabled());  // Cora's e-mail

  dlg_->OnCloseButton();
  EXPECT_EQ(dlg_->result(), 0);
  EXPECT_EQ(Key(0, "Image: "), "5");
  EXPECT_EQ(Key(0, "Contact ID: "), "1");
  for (const char* s : {"Entry1", "Entry2"})
    EXPECT_FALSE(lst::ProfileSnapshot(scratch_.c_str()).HasSection(s)) << s;
}

TEST_F(FindPickDialogTest, MenusFollowTheAllowedKinds) {
  lst::test::CodePageScope cp(1252);
  request_.FaxAllowed = 0;
  OpenAndSearch();
  EXPECT_EQ(dlg_->ContextMenuFor(dlg_->results()), nullptr);  // no row selected
  SelectRows({"Anna"});
  auto menu = dlg_->ContextMenuFor(dlg_->results());
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->FindItem(kCmdFax)->IsEnabled());
  EXPECT_TRUE(menu->FindItem(kCmdEmail)->IsEnabled());
  EXPECT_TRUE(menu->FindItem(kCmdRemove)->IsEnabled());
  EXPECT_FALSE(menu->FindItem(kCmdCopy)->IsEnabled());
  EXPECT_EQ(menu->GetMenuItemCount(), 6u);

  EXPECT_EQ(dlg_->ContextMenuFor(dlg_->selMail_), nullptr);
  dlg_->OnSelectEmailCommand();
  SelectAll(dlg_->selMail_);
  auto selected = dlg_->ContextMenuFor(dlg_->selMail_);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->GetMenuItemCount(), 2u);  // Remove and a greyed Select
  EXPECT_EQ(Ansi(selected->FindItem(kCmdRemove)->GetItemLabel()), Str(578));
  EXPECT_FALSE(selected->FindItemByPosition(1)->IsEnabled());
}

TEST_F(FindPickDialogTest, DropLeftOfSelectedFaxPicksFax) {
  lst::test::CodePageScope cp(1252);
  OpenAndSearch();
  SelectRows({"Bo"});
  wxRect fax = dlg_->selFax_->GetScreenRect();
  dlg_->DropAt(wxPoint(fax.x - 5, fax.y + 10));  // outside the list itself
  EXPECT_EQ(dlg_->selFax_->GetItemCount(), 1);
  EXPECT_EQ(dlg_->selMail_->GetItemCount(), 0);
  wxRect mail = dlg_->selMail_->GetScreenRect();
  dlg_->DropAt(wxPoint(mail.x + 10, mail.y - 5));  // above Selected E-Mail: nothing
  EXPECT_EQ(dlg_->selMail_->GetItemCount(), 0);
  dlg_->DropAt(wxPoint(mail.x + 10, mail.y + 10));
  EXPECT_EQ(dlg_->selMail_->GetItemCount(), 1);
}

// A row dragged and released over Selected Fax is picked there (the window
// under the pointer is the list's row window).
TEST_F(FindPickDialogTest, ReleaseOverSelectedFaxPicksFax) {
  lst::test::CodePageScope cp(1252);
  OpenAndSearch();
  SelectRows({"Bo"});
  wxRect fax = dlg_->selFax_->GetScreenRect();
  wxPoint middle(fax.x + fax.width / 2, fax.y + fax.height / 2);
  wxUIActionSimulator().MouseMove(middle);
  for (int i = 0; i < 50 && wxGetMousePosition() != middle; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  ASSERT_EQ(wxGetMousePosition(), middle);
  wxListEvent begin(wxEVT_LIST_BEGIN_DRAG, dlg_->results()->GetId());
  begin.m_itemIndex = dlg_->results()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  begin.SetEventObject(dlg_->results());
  dlg_->OnResultBeginDrag(begin);
  wxMouseEvent up(wxEVT_LEFT_UP);
  dlg_->OnLButtonUp(up);
  EXPECT_EQ(dlg_->selFax_->GetItemCount(), 1);
}

// Ctrl+A selects all rows of the focused Selected list and Delete removes them.
TEST_F(FindPickDialogTest, KeysActOnTheFocusedSelectedList) {
  lst::test::CodePageScope cp(1252);
  OpenAndSearch();
  SelectRows({"Anna", "Bo"});
  dlg_->OnSelectFaxCommand();
  ASSERT_EQ(dlg_->selFax_->GetItemCount(), 2);
  dlg_->selFax_->SetFocus();
  auto key = [&](int code, bool control) {
    wxKeyEvent e(wxEVT_CHAR_HOOK);
    e.m_keyCode = code;
    e.m_controlDown = control;
    e.SetEventObject(dlg_);
    dlg_->GetEventHandler()->ProcessEvent(e);
  };
  key('A', true);
  EXPECT_EQ(dlg_->selFax_->GetSelectedItemCount(), 2);
  key(WXK_DELETE, false);
  EXPECT_EQ(dlg_->selFax_->GetItemCount(), 0);
}

// Clicking elsewhere takes a Selected list's selection away; clicking its own
// Remove button removes the selected row, from the list and from the pick.
TEST_F(FindPickDialogTest, RemoveButtonsTakeTheClickedRow) {
  lst::test::CodePageScope cp(1252);
  PickBoAndCora();
  struct Case {
    wxListCtrl* list;
    wxButton* remove;
    int entry;
  };
  for (const Case& c : {Case{dlg_->selFax_, dlg_->removeFaxButton(), 0},
                        Case{dlg_->selMail_, dlg_->removeMailButton(), 1}}) {
    SCOPED_TRACE(c.entry);
    auto selected = [&] { return c.list->GetSelectedItemCount() == 1 && c.remove->IsEnabled(); };
    ClickAt(RowPoint(c.list, 0));
    ASSERT_TRUE(WaitFor(selected));
    ClickAt(Middle(dlg_->simplePage()->name_));
    EXPECT_TRUE(WaitFor([&] { return c.list->GetSelectedItemCount() == 0 && !c.remove->IsEnabled(); }));

    ClickAt(RowPoint(c.list, 0));
    ASSERT_TRUE(WaitFor(selected));
    ClickAt(Middle(c.remove));
    EXPECT_TRUE(WaitFor([&] { return c.list->GetItemCount() == 0; }));
    EXPECT_FALSE(HasEntry(c.entry));
  }
  EXPECT_FALSE(dlg_->ok_->IsEnabled());
}

// Remove in a Selected list's context menu, opened by a right click or by the
// menu key, removes the list's selected row.
TEST_F(FindPickDialogTest, ContextMenuRemoveTakesTheRow) {
  lst::test::CodePageScope cp(1252);
  PickBoAndCora();
  // Once the menu is up: its first enabled item, Remove.
  int opened = 0;
  dlg_->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    ++opened;
    wxUIActionSimulator sim;
    sim.Char(WXK_DOWN);
    sim.Char(WXK_RETURN);
    e.Skip();
  });
  struct Case {
    wxListCtrl* list;
    bool menuKey;
    int entry;
  };
  for (const Case& c : {Case{dlg_->selFax_, false, 0}, Case{dlg_->selMail_, true, 1}}) {
    SCOPED_TRACE(c.entry);
    if (c.menuKey) {
      ClickAt(RowPoint(c.list, 0));
      ASSERT_TRUE(WaitFor([&] { return c.list->GetSelectedItemCount() == 1; }));
      wxUIActionSimulator().Char(WXK_MENU);
    } else {
      ClickAt(RowPoint(c.list, 0), wxMOUSE_BTN_RIGHT);
    }
    EXPECT_TRUE(WaitFor([&] { return c.list->GetItemCount() == 0; }));
    EXPECT_FALSE(HasEntry(c.entry));
  }
  EXPECT_EQ(opened, 2);
}

// The limit message of a pick in the Selected lists reads text 522 when the
// caller's printer is named text 570, whatever its driver.
TEST_F(FindPickDialogTest, LimitTextFollowsThePrinterName) {
  lst::test::CodePageScope cp(1252);
  request_.MaxDestinations = 0;
  const std::string printers = root_ + "/printers";
  struct Case {
    std::string name, driver;
    unsigned text;
  };
  for (const Case& c : {Case{Str(570), "Generic PCL", 522}, Case{"Office", Str(570), 320}}) {
    SCOPED_TRACE(c.name);
    lst::test::WriteFile(printers, c.name + "\t" + c.driver + "\tsocket://10.0.0.9\n");
    setenv("LISTARA_PRINTERS", printers.c_str(), 1);
    std::strcpy(request_.PrinterName, c.name.c_str());
    OpenAndSearch();
    // A double click picks the row's e-mail address, one over the limit.
    PointerTo(RowPoint(dlg_->results(), 0));
    wxUIActionSimulator().MouseDblClick();
    EXPECT_TRUE(WaitFor([&] { return !boxes_->boxes.empty(); }));
    unsetenv("LISTARA_PRINTERS");
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], Str(c.text) + "\n" + Str(322) + " 1 " + Str(323));
    EXPECT_EQ(dlg_->selMail_->GetItemCount(), 0);
  }
}

// Dragging a splitter bar moves the edges next to it and nothing else: the
// horizontal bar the results list's bottom and the Selected lists' tops with
// their labels, the vertical bar the edges between the Selected lists and the
// Selected E-Mail label.
TEST_F(FindPickDialogTest, BarDragsMoveOnlyTheEdgesBesideTheBar) {
  lst::test::CodePageScope cp(1252);
  PickBoAndCora();
  wxWindow* const windows[] = {dlg_->results(),          dlg_->selFax_,
                               dlg_->selMail_,           dlg_->FindWindow(3043),
                               dlg_->FindWindow(1236),   dlg_->removeFaxButton(),
                               dlg_->removeMailButton(), dlg_->ok_,
                               dlg_->close_};
  auto rects = [&] {
    std::vector<wxRect> r;
    for (wxWindow* w : windows) r.push_back(w->GetRect());
    return r;
  };
  const char* shots = std::getenv("LISTARA_SCREENSHOT_DIR");
  struct Drag {
    int bar, dx, dy;
  };
  int step = 0;
  for (const Drag& d : {Drag{3029, 0, 88}, Drag{3029, 0, -60}, Drag{3028, 70, 0}}) {
    SCOPED_TRACE(step);
    auto* bar = dynamic_cast<lst::controls::CLSTSplitterControl*>(dlg_->FindWindow(d.bar));
    ASSERT_NE(bar, nullptr);
    std::vector<wxRect> before = rects();
    // Each drag takes the bar at another point along it: a press where the last
    // one was, within the double-click time, would be a double click.
    wxPoint from = Middle(bar) + (bar->GetSize().x > bar->GetSize().y ? wxPoint(10 * step, 0)
                                                                      : wxPoint(0, 10 * step));
    PointerTo(from);
    wxUIActionSimulator sim;
    sim.MouseDown();
    ASSERT_TRUE(WaitFor([&] { return bar->m_bDragging != 0; }));
    wxPoint barAt = bar->GetPosition() + wxPoint(d.dx, d.dy);
    PointerTo(from + wxPoint(d.dx, d.dy));
    sim.MouseUp();
    // The drag has ended once the bar stands where it was dropped.
    ASSERT_TRUE(WaitFor([&] { return bar->m_bDragging == 0 && bar->GetPosition() == barAt; }));
    std::vector<wxRect> want = before, now = rects();
    // results list: bottom by dy; Selected lists: tops by dy, the edge between
    // them by dx; their labels: down by dy, Selected E-Mail's by dx
    want[0].height += d.dy;
    for (int i : {1, 2}) {
      want[i].y += d.dy;
      want[i].height -= d.dy;
    }
    want[1].width += d.dx;
    want[2].x += d.dx;
    want[2].width -= d.dx;
    want[3].y += d.dy;
    want[4].y += d.dy;
    want[4].x += d.dx;
    for (int i : {3, 4}) {  // a label's width is not seen
      want[i].width = now[i].width;
      want[i].height = now[i].height;
    }
    EXPECT_EQ(now, want);
    wxRect fax = dlg_->selFax_->GetRect(), vbar = dlg_->FindWindow(3028)->GetRect();
    EXPECT_EQ(vbar, wxRect(fax.GetRight() + 1, fax.y, vbar.width, fax.height));
    if (shots) Shot(std::string(shots) + "/find_pick_bar_" + std::to_string(step) + ".png");
    ++step;
  }
}

// A server entry that cannot be read stops the start after the Selected lists
// show the picks so far: they can be removed, and Close puts them back.
TEST_F(FindPickDialogTest, BadServerEntryKeepsThePicksSoFar) {
  lst::test::CodePageScope cp(1252);
  ViewerPickedAnna();
  lst::mngr::LdapServerSettings settings(Str(513), Str(502), Str(512));
  ASSERT_TRUE(settings.EnsureList());
  lst::mngr::LdapServer server;
  server.server = "one.example";
  ASSERT_EQ(settings.Append(server), lst::mngr::LdapSettingsResult::Ok);
  ASSERT_TRUE(lst::test::DeleteServerValue(settings, 1, "LDAP Server"));
  std::string before = lst::test::ReadFile(scratch_);
  Open();
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(boxes_->boxes[0].text, Str(342));
  ASSERT_EQ(dlg_->selFax_->GetItemCount(), 1);
  SelectAll(dlg_->selFax_);
  dlg_->RemoveSelectedFaxDestinations();
  EXPECT_EQ(dlg_->selFax_->GetItemCount(), 0);
  dlg_->OnCloseButton();
  EXPECT_EQ(lst::test::ReadFile(scratch_), before);
}

TEST_F(FindPickDialogTest, DoubleClickFollowsDestinationSelection) {
  lst::test::CodePageScope cp(1252);
  OpenAndSearch();
  SelectRows({"Anna", "Bo"});
  dlg_->OnResultDoubleClick();  // two rows: nothing
  bool found = true;
  Dword("DestinationSelection", &found);
  EXPECT_FALSE(found);
  SelectRows({"Bo"});
  dlg_->OnResultDoubleClick();
  EXPECT_EQ(Dword("DestinationSelection", &found), 1u);  // created as 1: e-mail
  EXPECT_EQ(dlg_->selMail_->GetItemCount(), 1);
  EXPECT_EQ(dlg_->selFax_->GetItemCount(), 0);
  SetDword("DestinationSelection", 2);
  SelectRows({"Anna"});
  dlg_->OnResultDoubleClick();
  EXPECT_EQ(dlg_->selFax_->GetItemCount(), 1);
  SetDword("DestinationSelection", 3);
  SelectRows({"Cora"});
  dlg_->OnResultDoubleClick();
  EXPECT_EQ(dlg_->selMail_->GetItemCount(), 2);
  EXPECT_EQ(dlg_->selFax_->GetItemCount(), 1);  // Cora has no fax

  // After a failed Add to book picks do nothing until the next Find Now.
  dlg_->m_bAddToBookFailed = true;
  SelectRows({"Anna"});
  dlg_->OnSelectEmailCommand();
  EXPECT_EQ(dlg_->selMail_->GetItemCount(), 2);
  Search();
  EXPECT_FALSE(dlg_->m_bAddToBookFailed);
  SelectRows({"Anna"});
  dlg_->OnSelectEmailCommand();
  EXPECT_EQ(dlg_->selMail_->GetItemCount(), 3);
}

TEST_F(FindPickDialogTest, MissingScratchFileEndsTheDialog) {
  lst::test::CodePageScope cp(1252);
  std::remove(scratch_.c_str());
  dlg_ = new CMNGRFind(nullptr, request_);
  EXPECT_FALSE(dlg_->OnInitDialog());
  EXPECT_TRUE(dlg_->ended());
  EXPECT_EQ(dlg_->result(), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(344)});
}

// The pick layout with picked rows (LISTARA_SCREENSHOT_DIR).
TEST_F(FindPickDialogTest, Screenshot) {
  const char* dir = std::getenv("LISTARA_SCREENSHOT_DIR");
  if (!dir) GTEST_SKIP() << "LISTARA_SCREENSHOT_DIR not set";
  lst::test::CodePageScope cp(1252);
  wxImage::AddHandler(new wxPNGHandler);
  ViewerPickedAnna();
  OpenAndSearch();
  SelectRows({"Bo", "Cora"});
  dlg_->OnSelectEmailCommand();
  SelectRows({"Bo"});
  dlg_->OnSelectFaxCommand();
  for (int i = 0; i < 60; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  Shot(std::string(dir) + "/find_pick_rows.png");
}

}  // namespace
