// Add to book: the selected directory hits become contacts of the results book.
#include "manager/find/find_dialog.h"
#include "manager/find/find_hits.h"
#include "platform/msgbox.h"

namespace lst::mngr {

std::vector<FindResultRow*> CMNGRFind::SelectedRows(wxListCtrl* list) const {
  std::vector<FindResultRow*> rows;
  for (long i = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
    if (list == results_) {
      if (static_cast<size_t>(i) < shown_.size()) rows.push_back(shown_[static_cast<size_t>(i)]);
    } else if (auto* row = reinterpret_cast<FindResultRow*>(list->GetItemData(i))) {
      rows.push_back(row);  // a Selected list holds its rows as item data
    }
  }
  return rows;
}

void CMNGRFind::OnAddToAddressBook() {
  if (!pickMode_) addToBook_->Enable(false);
  if (install_.empty()) return;  // no install folder: nothing happens
  auto failed = [this](unsigned message, UINT icon) {
    Message(message, icon);
    m_bAddToBookFailed = true;
  };
  if (!lang_) {
    MessageBox(static_cast<wxWindow*>(this), "Unable to load language dll", "Address Book",
               MB_OK | MB_ICONERROR);
    m_bAddToBookFailed = true;
    return;
  }
  std::vector<FindResultRow*> rows = SelectedRows(results_);
  if (rows.empty()) return failed(81, MB_ICONEXCLAMATION);
  AddToBookOutcome out =
      AddRowsToResultsBook(common_, [this](unsigned id) { return AnsiString(id); }, rows);
  if (out.failed) return failed(out.message, out.icon);
  if (!pickMode_) addToBook_->Enable(false);
  close_->SetFocus();
}

}  // namespace lst::mngr
