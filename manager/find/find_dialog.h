// The find dialog: one source (a store book or a directory server), criteria on
// a simple or a detail page, Find Now on a worker, and the results list.
#pragma once
#include <wx/button.h>
#include <wx/dragimag.h>
#include <wx/menu.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/contact_record.h"
#include "common/controls/colored_list.h"
#include "common/find_contact_request.h"
#include "manager/editors/limited_edit.h"
#include "manager/find/find_pick_rules.h"
#include "manager/find/find_search.h"
#include "platform/wintypes.h"

namespace lst::controls {
class CLSTSplitterControl;
}

namespace lst::mngr {

class CMNGRFind;

// Returns the dialog's language strings as window texts.
class CMNGRFindPerson : public wxPanel {
 public:
  enum { IDD = 1003 };
  CMNGRFindPerson(wxWindow* parent, CMNGRFind* owner);
  bool OnInitDialog();

  CEditEnhanced *name_, *fax_, *email_, *furigana_;
  wxStaticText *nameLabel_, *faxLabel_, *emailLabel_, *furiganaLabel_;

 private:
  CMNGRFind* owner_;
};

// One line of the detail page's conditions.
struct FindCondition {
  char attribute[193];
  char condition[33];
  char value[258];
  int32_t op;
  unsigned attributeId;
};

class CMNGRFindDetailSetting : public wxPanel {
 public:
  enum { IDD = 1002 };
  CMNGRFindDetailSetting(wxWindow* parent, CMNGRFind* owner);
  bool OnInitDialog();

  void OnCriteriaChanged();
  void OnAddCondition();
  void OnRemoveCondition();
  void OnConditionSelected();
  // Buttons back after Find Now: Add disabled, Remove by the selection, not busy.
  void PutButtonsBack();
  // Offers exactly these attributes (kept in the page's order); conditions on an
  // attribute no longer offered go with it.
  void SetAttributeOffered(unsigned id, bool offered);
  bool AttributeOffered(unsigned id) const;
  void SelectFirstItems();
  void ClearConditions();
  // The value is typed without an input method for the fax and e-mail attributes.
  void FollowAttributeInputMethod();

  wxChoice *attribute_, *operator_;
  CEditEnhanced* value_;
  wxListBox* conditions_;
  wxButton *add_, *remove_;
  wxStaticBox* group_;
  std::vector<unsigned> attributes_;  // attribute ids in the order of attribute_
  std::vector<FindCondition> lines_;  // in the order of conditions_
  bool addArmed_ = false;
  bool busy_ = false;

 private:
  void FillAttributes();
  CMNGRFind* owner_;
  std::vector<unsigned> offered_;
};

class CMNGRFind : public wxDialog, public FindSearchHost {
 public:
  enum { IDD = 1000, kHelpContext = 1004 };
  // sortOrder and sortField as FindContact receives them.
  CMNGRFind(wxWindow* parent, const FindContactRequest& request, uint8_t sortOrder = 1,
            int sortField = 0);
  ~CMNGRFind() override;
  // False when the dialog ends during its set-up (result 0).
  bool OnInitDialog();
  bool pickMode() const { return pickMode_; }

  void OnFindNow();
  void OnStop();
  void OnNewSearch();
  void OnLookInChanged();
  void OnTabChanged();
  void OnColumnClick(int column);
  void OnHelpButton();
  void OnCloseButton();
  void DeleteSelectedResults();
  void UpdateOkButton();
  bool SearchRunning() const { return storeRunning_ || directoryRunning_; }
  // Waits for a running worker (the dialog's thread keeps serving it meanwhile).
  void WaitForSearch();

  // Add to book: stores the selected directory hits in the results book.
  void OnAddToAddressBook();
  bool addToBookFailed() const { return m_bAddToBookFailed; }
  // The vCard export of the selected hit, from the list that has the focus.
  void OnExportVCard();
  void ExportToVCard(wxListCtrl* list);
  void ExportDirectoryRowToVCard();
  // Book 1-5 of the first selected result row, 6 for a directory hit, 255 for
  // no row or no source.
  uint8_t GetSelectedRowBook();
  bool exportRunning() const { return exportRunning_; }
  // The export's save dialog; "" when cancelled.  Tests answer in its place.
  std::function<std::string()> askExportPath;

  // Language string id as a window text ("" when missing).
  wxString Text(unsigned id) const;
  std::string AnsiString(unsigned id) const;
  int Message(unsigned text, UINT flags);

  // FindSearchHost: called by the worker, handed to this thread.
  void SetStopEnabled(bool on) override;
  void AddRow(std::unique_ptr<FindResultRow> row) override;
  void ShowMessage(unsigned textId, unsigned flags) override;
  void ShowFixedMessage(const char* text, const char* caption, unsigned flags) override;
  void FinishSearch(bool directory, bool sort) override;

  // Picking (pick mode: the Selected lists; plain mode: Pick).
  void AddEmailDestinations() { PickAs(PickKind::kMail); }
  void AddFaxDestinations() { PickAs(PickKind::kFax); }
  void ShowDestinationLimitMessage();
  void RemoveSelectedEmailDestinations() { RemoveSelected(PickKind::kMail); }
  void RemoveSelectedFaxDestinations() { RemoveSelected(PickKind::kFax); }
  void OnSelectEmailCommand() { RunPick(true, false); }
  void OnSelectFaxCommand() { RunPick(false, true); }
  void OnRemoveCommand();
  void OnPickDestinations();
  void OnResultDoubleClick();
  // A Selected list gains or loses the focus (next: the window that gets it,
  // when the toolkit names it).
  void OnSelectedFocus(bool mail, bool gained, wxWindow* next);
  // Dragging result rows: the drag starts, the button's release drops them
  // where the pointer is (DropAt).
  void OnResultBeginDrag(wxListEvent& event);
  void OnLButtonUp(wxMouseEvent& event);
  // The drop of a dragged row at a screen point.
  void DropAt(const wxPoint& screen);
  void InsertFaxDestinationRow(FindResultRow* row);
  void InsertEmailDestinationRow(FindResultRow* row);
  // The context menu of a list at this moment; null when it opens none.
  std::unique_ptr<wxMenu> ContextMenuFor(wxWindow* list);
  // Stores the directory hits in the results book before a pick (Add to book).
  void StoreDirectoryHits();
  // Confirming (pick mode).
  bool LoadDestinationLists(uint8_t start);
  void OnPickOk();
  void SaveDefaultBookSelection();
  bool WriteDestinationListFile();
  void RestoreSelectionScratchFile();
  // Set by Add to book when it stored nothing (a failure, or no row); cleared
  // by Find Now.  While it is set, picks do nothing (plain mode: Pick closes).
  bool m_bAddToBookFailed = false;
  PickState& pickState() { return pickSt_; }
  const std::vector<FindResultRow*>& faxRows() const { return faxRows_; }
  const std::vector<FindResultRow*>& mailRows() const { return mailRows_; }
  int result() const { return result_; }
  wxButton* removeFaxButton() const { return removeFax_; }
  wxButton* removeMailButton() const { return removeMail_; }
  int startMode() const { return startMode_; }
  int searchedBook() const { return searchedBook_; }

  // Controls and state the tests look at.
  wxChoice* source() const { return source_; }
  wxNotebook* tabs() const { return tabs_; }
  CMNGRFindPerson* simplePage() const { return simple_; }
  CMNGRFindDetailSetting* detailPage() const { return detail_; }
  lst::controls::CColoredListCtrl* results() const { return results_; }
  wxButton *findNow_, *stop_, *newSearch_ = nullptr, *addToBook_ = nullptr, *pick_ = nullptr,
                              *close_, *help_, *ok_ = nullptr;
  lst::controls::CColoredListCtrl *selFax_ = nullptr, *selMail_ = nullptr;
  const std::vector<FindResultRow*>& shownRows() const { return shown_; }
  int RowImage(size_t i) const { return images_[i]; }
  bool furiganaOn() const { return furiganaOn_; }
  bool firFlag() const { return fir_; }
  int startSource() const { return startSource_; }
  // Book number of the source chosen: 0 none, 1-5 a book, 6 a directory server.
  int SelectedBook() const;
  bool ended() const { return ended_; }

  // The folder of the language module and the libraries.
  const std::string& commonFolder() const { return common_; }
  bool configUsed() const { return configUsed_; }
  bool furiganaTitle() const { return furiganaTitle_; }
  bool sortDescending_ = false;
  int sortColumn_ = 1;

 private:
  void BuildLayout();
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnBarMoved(wxCommandEvent& event);
  void FlushRows();
  void SortAndStripe(int column);
  void RefreshResults();
  void EnterSearchState();
  void StartFailed(bool detail);
  void Restore(bool directory);
  void ApplyFirRule(int book);
  void ApplyFuriganaDetailRule(int book);
  void ApplySimpleFuriganaRule(int book);
  bool ResolveSource(int& book, std::string& storeFile, int& server);
  bool ProbeDirectoryLibrary();
  void StartStoreSearch(const std::string& storeFile, std::vector<Criterion> criteria);
  void StartDirectorySearch(int server, const std::string& filter);
  DWORD ReadSettingDword(const char* name, bool* found = nullptr, bool create = false);
  std::vector<FindResultRow*> SelectedRows(wxListCtrl* list) const;
  std::string ChooseExportPath();
  bool WriteVCard(const ContactRecord& rec, const char* displayName, const std::string& path);
  void EndWith(int result);
  void BindPicking();
  bool PickScratchFile(PickScratch& out, const char* noLanguage);
  PickBook CurrentPickBook() const;
  std::string PickLimitText() const;
  std::vector<FindResultRow*> SelectedResultRows() const;
  void PickAs(PickKind kind);
  void RunPick(bool mail, bool fax);
  void RemoveSelected(PickKind kind);
  void ClearSelectedLists();
  void ShowContextMenu(wxWindow* list, wxContextMenuEvent& event);
  void OnResultsChanged();
  void OnMouseMove(wxMouseEvent& event);

  FindContactRequest request_;
  bool pickMode_;
  HMODULE lang_ = nullptr;
  std::string install_, common_;
  int codePage_ = 0;
  bool configUsed_ = false, furiganaTitle_ = false, configFurigana_ = false;
  bool furiganaOn_ = false;
  bool tx7731_ = false, fir_ = false;
  int startSource_ = 0;
  bool initialDescending_ = false;
  bool ended_ = false;
  bool helpBoxUp_ = false;
  uint8_t searchedBook_ = 0;
  bool exportRunning_ = false;
  std::atomic<bool> storeRunning_{false}, directoryRunning_{false};
  std::thread worker_;
  void* storeStop_ = nullptr;
  void* directoryStop_ = nullptr;

  std::vector<int> itemBook_;    // per source item: 1-5 a book, 6 a server
  std::vector<int> itemServer_;  // per source item: the server number, 0 for a book
  std::vector<std::string> bookTexts_;  // texts of books 1-5
  std::vector<std::string> bookFiles_;  // store files of books 1-5

  std::vector<std::unique_ptr<FindResultRow>> rows_;  // every row of the dialog's life
  std::vector<FindResultRow*> shown_;                 // the results list, top first
  std::vector<int> images_;
  std::mutex pendingMu_;
  std::vector<std::unique_ptr<FindResultRow>> pending_;
  std::chrono::steady_clock::time_point lastRefresh_{};
  std::chrono::steady_clock::time_point lastHandOver_{};  // worker thread only

  wxStaticText* sourceLabel_;
  wxChoice* source_;
  wxNotebook* tabs_;
  CMNGRFindPerson* simple_ = nullptr;
  CMNGRFindDetailSetting* detail_ = nullptr;
  lst::controls::CColoredListCtrl* results_;
  wxStaticText *faxLabel_ = nullptr, *mailLabel_ = nullptr;
  wxButton *removeFax_ = nullptr, *removeMail_ = nullptr;
  lst::controls::CLSTSplitterControl *vBar_ = nullptr, *hBar_ = nullptr;
  wxSizer* selectedArea_ = nullptr;

  int result_ = 0;
  int startMode_ = 0;
  PickState pickSt_;
  std::vector<SavedSelectionEntry> saved_;
  bool savedKept_ = false;
  PickEntries confirmed_;                             // the records of OK
  std::vector<std::unique_ptr<FindResultRow>> earlierRows_;  // rows of the opening
  std::vector<FindResultRow*> faxRows_, mailRows_;    // the Selected lists, top first
  wxButton* pressedRemove_ = nullptr;  // a Remove button under a pressed left button
  bool dragging_ = false;
  long dragItem_ = -1;
  std::unique_ptr<wxDragImage> dragImage_;
};

// GTK's simple input context (no input method) on an edit, or the default one.
void UseSimpleInputMethod(wxTextCtrl* edit, bool simple);
// The edit's input-method module ("" for the default).
std::string InputMethodOf(wxTextCtrl* edit);

// Context-menu commands: the menu's command numbers less 30000 (wx takes ids
// below 32767).
enum : int {
  kCmdRemove = 2780,
  kCmdEmail = 2781,
  kCmdExportVCard = 2782,
  kCmdFax = 2783,
  kCmdContact = 2795,
  kCmdGroup = 2796,
  kCmdCopy = 2797,
  kCmdPaste = 2798,
  kCmdProperties = 2799,
};

// Result-list heights of the two layouts and the height of the Selected area.
constexpr int kResultsHeightPick = 170;
constexpr int kPlainExtraResults = 30;
constexpr int kSelectedAreaHeight = 175;

}  // namespace lst::mngr
