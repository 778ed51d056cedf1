// The find dialog's picks: adds with the limit, removals, double click,
// dragging rows into the Selected lists, the context menus, the selection and
// button rules, and the plain-mode Pick.
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

#include <algorithm>

#include "common/destinations/scratch_file.h"
#include "common/ui/popup_focus.h"
#include "manager/editors/selection_dialog.h"
#include "manager/find/find_dialog.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "platform/printers.h"
#include "platform/winver.h"

namespace lst::mngr {
namespace {

constexpr const char* kCaption = "Address Book";


wxString FromAnsi(const char* text) { return wxString::FromUTF8(lst::cp::AnsiToUtf8(text)); }

std::vector<long> SelectedItems(const wxListCtrl* list) {
  std::vector<long> items;
  for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    items.push_back(i);
  return items;
}

void ClearSelection(wxListCtrl* list) {
  for (long i : SelectedItems(list)) list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
}

// The drag image: the row's name, or the picture of several rows.
wxBitmap DragBitmap(const wxString& text, bool several) {
  wxBitmap bmp(several ? 40 : 160, 18);
  wxMemoryDC dc(bmp);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxBLACK_PEN);
  if (several) {
    // Three stacked rows.
    for (int i = 0; i < 3; ++i) dc.DrawRectangle(2 + 4 * i, 2 + 4 * i, 22, 8);
  } else {
    dc.DrawText(text, 2, 1);
  }
  dc.SelectObject(wxNullBitmap);
  return bmp;
}

}  // namespace

void CMNGRFind::BindPicking() {
  results_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& e) { ShowContextMenu(results_, e); });
  results_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { OnResultsChanged(); e.Skip(); });
  results_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) { OnResultsChanged(); e.Skip(); });
  results_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    // A click: in pick mode the Selected lists lose their selection.
    if (pickMode_) ClearSelectedLists();
    e.Skip();
  });
  if (pick_) pick_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPickDestinations(); });
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnRemoveCommand(); }, kCmdRemove);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnExportVCard(); }, kCmdExportVCard);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnSelectEmailCommand(); }, kCmdEmail);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnSelectFaxCommand(); }, kCmdFax);
  if (!pickMode_) return;
  results_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnResultDoubleClick(); });
  results_->Bind(wxEVT_LIST_BEGIN_DRAG, &CMNGRFind::OnResultBeginDrag, this);
  Bind(wxEVT_MOTION, &CMNGRFind::OnMouseMove, this);
  Bind(wxEVT_LEFT_UP, &CMNGRFind::OnLButtonUp, this);
  ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPickOk(); });
  removeMail_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveSelectedEmailDestinations(); });
  removeFax_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveSelectedFaxDestinations(); });
  for (bool mail : {false, true}) {
    wxListCtrl* list = mail ? selMail_ : selFax_;
    wxButton* remove = mail ? removeMail_ : removeFax_;
    // The press comes before the list's focus loss that it causes.
    remove->Bind(wxEVT_LEFT_DOWN, [this, remove](wxMouseEvent& e) {
      pressedRemove_ = remove;
      e.Skip();
    });
    remove->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
      pressedRemove_ = nullptr;
      e.Skip();
    });
    auto changed = [list, remove](wxListEvent& e) {
      remove->Enable(list->GetSelectedItemCount() > 0);
      e.Skip();
    };
    list->Bind(wxEVT_LIST_ITEM_SELECTED, changed);
    list->Bind(wxEVT_LIST_ITEM_DESELECTED, changed);
    list->Bind(wxEVT_SET_FOCUS, [this, mail](wxFocusEvent& e) {
      OnSelectedFocus(mail, true, nullptr);
      e.Skip();
    });
    list->Bind(wxEVT_KILL_FOCUS, [this, mail](wxFocusEvent& e) {
      OnSelectedFocus(mail, false, e.GetWindow());
      e.Skip();
    });
    list->Bind(wxEVT_CONTEXT_MENU, [this, list](wxContextMenuEvent& e) { ShowContextMenu(list, e); });
  }
}

// ---------------------------------------------------------------- helpers

bool CMNGRFind::PickScratchFile(PickScratch& out, const char* noLanguage) {
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), noLanguage, kCaption, MB_OK | MB_ICONERROR);
    return false;
  }
  out.path = lst::destinations::SelectionScratchFile::ContactsPath();
  if (out.path.empty()) {
    Message(102, MB_ICONERROR);
    return false;
  }
  out.sectionFormat = AnsiString(243);
  return true;
}

PickBook CMNGRFind::CurrentPickBook() const {
  return PickBookOf(searchedBook_, lst::IsVistaOrLater(), [this](unsigned id) { return AnsiString(id); });
}

std::string CMNGRFind::PickLimitText() const {
  // The printer's name as the caller gave it decides, not its driver.
  return AnsiString(LimitTextId(request_.PrinterName == AnsiString(570)));
}

std::vector<FindResultRow*> CMNGRFind::SelectedResultRows() const {
  std::vector<FindResultRow*> rows;
  for (long i : SelectedItems(results_))
    if (static_cast<size_t>(i) < shown_.size()) rows.push_back(shown_[static_cast<size_t>(i)]);
  return rows;
}

void CMNGRFind::StoreDirectoryHits() {
  // Add to book stores the directory hits and gives them their contact ids;
  // rows it did not store are passed over by every pick.
  OnAddToAddressBook();
}

void CMNGRFind::InsertFaxDestinationRow(FindResultRow* row) {
  selFax_->InsertItem(0, FromAnsi(row->Name));
  selFax_->SetItem(0, 1, FromAnsi(row->OneTouchId));
  selFax_->SetItem(0, 2, FromAnsi(row->GroupName));
  selFax_->SetItem(0, 3, FromAnsi(row->FaxNumber));
  faxRows_.insert(faxRows_.begin(), row);
}

void CMNGRFind::InsertEmailDestinationRow(FindResultRow* row) {
  selMail_->InsertItem(0, FromAnsi(row->Name));
  selMail_->SetItem(0, 1, FromAnsi(row->OneTouchId));
  selMail_->SetItem(0, 2, FromAnsi(row->GroupName));
  selMail_->SetItem(0, 3, FromAnsi(row->EmailAddress));
  mailRows_.insert(mailRows_.begin(), row);
}

// ---------------------------------------------------------------- adds and removals

void CMNGRFind::PickAs(PickKind kind) {
  const bool mail = kind == PickKind::kMail;
  if ((mail ? request_.EmailAllowed : request_.FaxAllowed) != 1) return;
  PickScratch scratch;
  if (!PickScratchFile(scratch, "Unable to load language dll")) return;
  PickBook book = CurrentPickBook();
  pickSt_.addToBookFailed = m_bAddToBookFailed;
  if (m_bAddToBookFailed) return;
  AddOutcome out = AddDestinations(kind, SelectedResultRows(), book, PickLimitText(), scratch, pickSt_);
  for (FindResultRow* row : out.inserted)
    mail ? InsertEmailDestinationRow(row) : InsertFaxDestinationRow(row);
  if (out.writeFailed) {
    Message(343, MB_ICONERROR);
    OnCloseButton();
    return;
  }
  UpdateOkButton();
}

void CMNGRFind::RunPick(bool mail, bool fax) {
  if (searchedBook_ == 6) StoreDirectoryHits();
  if (mail) AddEmailDestinations();
  if (fax && !ended_) AddFaxDestinations();
  if (pickSt_.limitExceeded) {
    ShowDestinationLimitMessage();
    pickSt_.limitExceeded = false;
  }
}

void CMNGRFind::ShowDestinationLimitMessage() {
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), "Unable to load language dll", kCaption,
               MB_OK | MB_ICONERROR);
    return;
  }
  std::string text = LimitMessage(pickSt_.limitText, AnsiString(322), pickSt_.excess, AnsiString(323));
  std::string caption = AnsiString(321);
  MessageBox(static_cast<wxWindow*>(this), text.c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void CMNGRFind::RemoveSelected(PickKind kind) {
  const bool mail = kind == PickKind::kMail;
  PickScratch scratch;
  if (!PickScratchFile(scratch, "Unable to load Language dll")) return;
  wxListCtrl* list = mail ? selMail_ : selFax_;
  std::vector<FindResultRow*>& rows = mail ? mailRows_ : faxRows_;
  std::vector<long> items = SelectedItems(list);
  std::vector<FindResultRow*> chosen;
  for (long i : items)
    if (static_cast<size_t>(i) < rows.size()) chosen.push_back(rows[static_cast<size_t>(i)]);
  if (!RemoveDestinations(kind, chosen, scratch, pickSt_)) Message(343, MB_ICONERROR);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (static_cast<size_t>(*it) >= rows.size()) continue;
    list->DeleteItem(*it);
    rows.erase(rows.begin() + *it);
  }
  if (!SearchRunning()) UpdateOkButton();
  ClearSelectedLists();
}

void CMNGRFind::ClearSelectedLists() {
  for (wxListCtrl* list : {selFax_, selMail_})
    if (list) ClearSelection(list);
  if (removeFax_) removeFax_->Enable(false);
  if (removeMail_) removeMail_->Enable(false);
}

void CMNGRFind::OnRemoveCommand() {
  using lst::ui::FocusIn;
  if (FocusIn(results_)) DeleteSelectedResults();
  else if (FocusIn(selFax_)) RemoveSelectedFaxDestinations();
  else if (FocusIn(selMail_)) RemoveSelectedEmailDestinations();
}

// ---------------------------------------------------------------- double click, dragging

void CMNGRFind::OnResultDoubleClick() {
  if (!pickMode_) return;
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), "Unable to load language dll", kCaption,
               MB_OK | MB_ICONERROR);
    return;
  }
  if (results_->GetSelectedItemCount() != 1) return;
  switch (ReadDestinationSelection(AnsiString(517))) {
    case 1: RunPick(true, false); break;
    case 2: RunPick(false, true); break;
    case 3: RunPick(true, true); break;
    default: break;
  }
}

void CMNGRFind::OnResultBeginDrag(wxListEvent& event) {
  dragItem_ = event.GetIndex();
  wxString name = dragItem_ >= 0 && static_cast<size_t>(dragItem_) < shown_.size()
                      ? FromAnsi(shown_[static_cast<size_t>(dragItem_)]->Name)
                      : wxString();
  dragImage_ = std::make_unique<wxDragImage>(
      DragBitmap(name, results_->GetSelectedItemCount() > 1));
  wxPoint mouse = ScreenToClient(wxGetMousePosition());
  if (!dragImage_->BeginDrag(wxPoint(-8, -8), this, true)) {
    dragImage_.reset();
    return;
  }
  dragImage_->Move(mouse);
  dragImage_->Show();
  dragging_ = true;
}

namespace {
// The deepest window at a point is a list's row or header window, not the list.
bool IsListWindow(const wxWindow* w) {
  return w != nullptr && (dynamic_cast<const wxListCtrl*>(w) != nullptr ||
                          dynamic_cast<const wxListCtrl*>(w->GetParent()) != nullptr);
}
}  // namespace

void CMNGRFind::OnMouseMove(wxMouseEvent& event) {
  if (!dragging_ || !dragImage_) {
    event.Skip();
    return;
  }
  wxPoint screen = wxGetMousePosition();
  dragImage_->Hide();
  wxWindow* under = wxFindWindowAtPoint(screen);
  dragImage_->Move(ScreenToClient(screen));
  dragImage_->Show();
  SetCursor(IsListWindow(under) ? wxCursor(wxCURSOR_ARROW) : wxCursor(wxCURSOR_NO_ENTRY));
}

void CMNGRFind::OnLButtonUp(wxMouseEvent& event) {
  if (dragging_) {
    wxPoint screen = wxGetMousePosition();
    if (dragImage_) {
      dragImage_->Hide();
      dragImage_->EndDrag();
      dragImage_.reset();
    }
    SetCursor(wxNullCursor);
    wxWindow* under = wxFindWindowAtPoint(screen);
    if (pickMode_ && IsListWindow(under) && results_->GetSelectedItemCount() > 0)
      DropAt(screen);
    dragging_ = false;
    Update();
    Refresh();
  }
  event.Skip();
}

void CMNGRFind::DropAt(const wxPoint& p) {
  wxRect fax = selFax_->GetScreenRect(), mail = selMail_->GetScreenRect();
  const int faxRight = fax.x + fax.width, mailRight = mail.x + mail.width;
  if (p.x < faxRight && p.y > fax.y) RunPick(false, true);
  else if (p.x < mailRight && p.y > mail.y && p.x > faxRight) RunPick(true, false);
}

// ---------------------------------------------------------------- menus and rules

std::unique_ptr<wxMenu> CMNGRFind::ContextMenuFor(wxWindow* list) {
  if (!pickMode_ || !list) return nullptr;
  auto* lc = dynamic_cast<wxListCtrl*>(list);
  if (!lc || lc->GetSelectedItemCount() == 0) return nullptr;
  const bool results = list == results_;
  auto menu = std::make_unique<wxMenu>();
  if (results) {
    auto* add = new wxMenu;
    add->Append(kCmdContact, Text(49));
    add->Append(kCmdGroup, Text(56));
    menu->AppendSubMenu(add, Text(126))->Enable(false);
  }
  menu->Append(kCmdRemove, Text(results ? 581 : list == selFax_ ? 577 : 578));
  if (results) {
    menu->Append(kCmdCopy, Text(176))->Enable(false);
    menu->Append(kCmdPaste, Text(177))->Enable(false);
    menu->Append(kCmdProperties, Text(54))->Enable(false);
    // Only when the caller offers vCard export; one row at a time.
    if (request_.VCardAvailable != 0)
      menu->Append(kCmdExportVCard, Text(386))->Enable(lc->GetSelectedItemCount() == 1);
  }
  auto* select = new wxMenu;
  select->Append(kCmdFax, Text(187))->Enable(results && request_.FaxAllowed == 1);
  select->Append(kCmdEmail, Text(370))->Enable(results && request_.EmailAllowed == 1);
  menu->AppendSubMenu(select, Text(293))
      ->Enable(results && (request_.FaxAllowed == 1 || request_.EmailAllowed == 1));
  return menu;
}

void CMNGRFind::ShowContextMenu(wxWindow* list, wxContextMenuEvent& event) {
  std::unique_ptr<wxMenu> menu = ContextMenuFor(list);
  if (!menu) return;
  auto* lc = static_cast<wxListCtrl*>(list);
  wxPoint at = event.GetPosition();
  // A right click gives the list the focus, so that the menu's commands act
  // on it (the list does not take it on that button by itself).
  if (at != wxDefaultPosition && !lst::ui::FocusIn(lc)) lc->SetFocus();
  if (at == wxDefaultPosition) {
    // The menu key: the first visible row when a row is selected, else the middle.
    wxRect r;
    long top = lc->GetTopItem();
    if (lc->GetSelectedItemCount() > 0 && lc->GetItemRect(top, r))
      at = lc->ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
    else
      at = lc->ClientToScreen(wxPoint(lc->GetClientSize().x / 2, lc->GetClientSize().y / 2));
  }
  lst::ui::PopupMenuKeepingFocus(this, menu.get(), ScreenToClient(at));
}

void CMNGRFind::OnResultsChanged() {
  if (pickMode_ || SearchRunning()) return;
  bool selected = results_->GetSelectedItemCount() > 0;
  pick_->Enable(selected && (request_.FaxAllowed == 1 || request_.EmailAllowed == 1));
  addToBook_->Enable(selected && searchedBook_ == 6);
}

void CMNGRFind::OnSelectedFocus(bool mail, bool gained, wxWindow* next) {
  wxListCtrl *own = mail ? selMail_ : selFax_, *other = mail ? selFax_ : selMail_;
  wxButton *ownRemove = mail ? removeMail_ : removeFax_, *otherRemove = mail ? removeFax_ : removeMail_;
  if (gained) {
    ClearSelection(other);
    ownRemove->Enable(own->GetSelectedItemCount() > 0);
    otherRemove->Enable(false);
    return;
  }
  // The selection stays when the focus goes to the list's own Remove button,
  // or only to a context menu shown for the list.  GTK often does not name the
  // window that takes the focus: a press on the button decides at once, else
  // the focus decides once it has settled.
  using lst::ui::FocusIn;
  if (next == ownRemove || pressedRemove_ == ownRemove || exportRunning_ || FocusIn(own)) return;
  auto lose = [this, own, ownRemove] {
    if (exportRunning_ || FocusIn(own) || lst::ui::FocusedWindow() == ownRemove) return;
    ClearSelection(own);
    ownRemove->Enable(false);
  };
  if (next) lose();
  else CallAfter(lose);
}

// ---------------------------------------------------------------- plain-mode Pick

void CMNGRFind::OnPickDestinations() {
  CSelectionDialog choice(this);
  choice.faxAllowed = request_.FaxAllowed;
  choice.emailAllowed = request_.EmailAllowed;
  if (choice.ShowModal() != wxID_OK) return;
  wxBusyCursor wait;
  PickScratch scratch;
  if (!PickScratchFile(scratch, "Unable to load language dll")) return;
  PickBook book = CurrentPickBook();
  if (searchedBook_ == 6) StoreDirectoryHits();
  if (m_bAddToBookFailed) {
    OnCloseButton();
    return;
  }
  // The limit belongs to the request's printer; without one the pick does nothing.
  lst::printers::PrinterInfo info;
  if (!lst::printers::GetPrinterInfo(request_.PrinterName, &info)) return;
  std::string limitText = AnsiString(LimitTextId(info.driver == AnsiString(570)));
  PlainPickOutcome out = PlainPick(SelectedResultRows(), choice.emailChosen == 1,
                                   choice.faxChosen == 1, book, scratch, pickSt_);
  if (out.limitExceeded) {
    pickSt_.excess = out.excess;
    pickSt_.limitText = limitText;
    ShowDestinationLimitMessage();
    return;
  }
  if (out.writeFailed) {
    Message(343, MB_ICONERROR);
    OnCloseButton();
    return;
  }
  if (out.alreadyPicked) Message(458, 0);
  OnCloseButton();
}

}  // namespace lst::mngr
