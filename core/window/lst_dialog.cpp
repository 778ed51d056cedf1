#include "core/window/lst_dialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "common/controls/colored_list.h"
#include "common/controls/splitter.h"
#include "common/langmodule.h"
#include "common/ui/dispatch.h"
#include "common/ui/instance.h"
#include "common/ui/owner.h"
#include "core/window/device_probes.h"
#include "core/window/lang_strings.h"
#include "core/window/template_layout.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/msgbox.h"
#include "platform/winver.h"

namespace lst::core {

namespace {
wxString FromAnsi(const std::string& text) {
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(text).c_str());
}
}  // namespace

CLSTDialog::CLSTDialog(wxWindow* parent, const std::string& instanceName)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(640, 480),
              wxDEFAULT_FRAME_STYLE, kMainWindowName),
      instanceName_(instanceName) {
  CreateControls();
  BindFurniture();
  BindDestinationArea();
  BindTransferCommands();
  BindManagerCommands();
  BindConverterCommands();
  BindDragAndFocus();

  // Message map.
  Bind(wxEVT_CLOSE_WINDOW, &CLSTDialog::OnClose, this);
  Bind(wxEVT_MENU, &CLSTDialog::OnExit, this, kCmdExit);
  Bind(wxEVT_MENU, &CLSTDialog::OnCancelCommand, this, kCmdCancel);
  Bind(wxEVT_BUTTON, &CLSTDialog::OnCancelCommand, this, kIdCancelButton);
  Bind(wxEVT_MENU, &CLSTDialog::OnToggleToolBar, this, kCmdToolBar);
  Bind(wxEVT_MENU, &CLSTDialog::OnToggleStatusBar, this, kCmdStatusBar);
  Bind(wxEVT_MENU, &CLSTDialog::OnViewMode, this, kCmdViewLargeIcons, kCmdViewDetails);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnExportCsv(); }, kCmdExportCsv);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnImportCsv(); }, kCmdImportCsv);
  m_treeCtrl->Bind(wxEVT_TREE_SEL_CHANGED, &CLSTDialog::OnTreeSelChanged, this);
  BindMenusAndKeys();
  Bind(wxEVT_SIZE, &CLSTDialog::OnSize, this);
  Bind(wxEVT_PAINT, &CLSTDialog::OnPaint, this);
  // Enter (IDOK) and the hidden placeholder 3028 do nothing.
  Bind(
      wxEVT_MENU, [](wxCommandEvent&) {}, kCmdOk);
  Bind(
      wxEVT_BUTTON, [](wxCommandEvent&) {}, kIdDestSplitter);
  // Escape reaches the Cancel command (Enter has no default button to press).
  wxAcceleratorEntry escape(wxACCEL_NORMAL, WXK_ESCAPE, kCmdCancel);
  SetAcceleratorTable(wxAcceleratorTable(1, &escape));
  // End of the session reaches the application object.
  if (wxTheApp != nullptr)
    wxTheApp->Bind(wxEVT_QUERY_END_SESSION, &CLSTDialog::OnQueryEndSession, this);
}

CLSTDialog::~CLSTDialog() {
  if (m_deleteWorker.joinable()) m_deleteWorker.join();
  for (ContactListItem* row : m_rows) delete row;
  DeleteListImages();
  if (wxTheApp != nullptr)
    wxTheApp->Unbind(wxEVT_QUERY_END_SESSION, &CLSTDialog::OnQueryEndSession, this);
}

HWND CLSTDialog::OwnerHandle() const {
  return lst::ui::HandleOf(const_cast<CLSTDialog*>(this));
}

void CLSTDialog::CreateControls() {
  BuildMenuBar();
  SetClientSize(kTemplateClientWidth, kTemplateClientHeight);
  // Every control is a child of the client area, placed from the template.
  m_panel = new wxPanel(this, wxID_ANY, wxPoint(0, 0),
                        wxSize(kTemplateClientWidth, kTemplateClientHeight));
  auto at = [](int id) { return lst::controls::WxRect(TemplateRect(id)); };
  auto* panel = m_panel;
  new wxStaticLine(panel, kIdToolBarLine, at(kIdToolBarLine).GetPosition(),
                   at(kIdToolBarLine).GetSize());
  m_treeCtrl = new wxTreeCtrl(panel, kIdTree, at(kIdTree).GetPosition(), at(kIdTree).GetSize(),
                              wxTR_DEFAULT_STYLE | wxTR_SINGLE | wxBORDER_THEME);
  // Details (the first view) shows the rows virtually.
  m_contactList = new lst::controls::CColoredListCtrl(
      panel, kIdContactList, at(kIdContactList).GetPosition(), at(kIdContactList).GetSize(),
      wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_THEME);

  // The destination area: used in selection mode only.
  new wxStaticBitmap(panel, kIdEmailIcon, wxNullBitmap, at(kIdEmailIcon).GetPosition(),
                     at(kIdEmailIcon).GetSize());
  new wxStaticBitmap(panel, kIdFaxIcon, wxNullBitmap, at(kIdFaxIcon).GetPosition(),
                     at(kIdFaxIcon).GetSize());
  new wxStaticText(panel, kIdEmailLabel, "Selected E-Mail:", at(kIdEmailLabel).GetPosition(),
                   at(kIdEmailLabel).GetSize());
  new wxStaticText(panel, kIdFaxLabel, "Selected Fax:", at(kIdFaxLabel).GetPosition(),
                   at(kIdFaxLabel).GetSize());
  m_selectedFax = new lst::controls::CColoredListCtrl(
      panel, kIdSelectedFax, at(kIdSelectedFax).GetPosition(), at(kIdSelectedFax).GetSize(),
      wxLC_REPORT | wxBORDER_THEME);
  m_selectedEmail = new lst::controls::CColoredListCtrl(
      panel, kIdSelectedEmail, at(kIdSelectedEmail).GetPosition(), at(kIdSelectedEmail).GetSize(),
      wxLC_REPORT | wxBORDER_THEME);
  for (int id : {kIdRemoveEmail, kIdRemoveFax, kIdConfirm, kIdCancelButton, kIdHelpButton,
                 kIdSelectFax, kIdSelectEmail})
    new wxButton(panel, id, wxEmptyString, at(id).GetPosition(), at(id).GetSize());
}

void CLSTDialog::DestroyDestinationArea() {
  for (int id : {kIdSelectedEmail, kIdSelectedFax, kIdRemoveEmail, kIdRemoveFax, kIdConfirm,
                 kIdCancelButton, kIdHelpButton, kIdSelectFax, kIdSelectEmail, kIdEmailIcon,
                 kIdFaxIcon, kIdEmailLabel, kIdFaxLabel, kIdAreaSplitter}) {
    if (wxWindow* w = FindWindow(id)) w->Destroy();
  }
  m_selectedEmail = nullptr;
  m_selectedFax = nullptr;
  m_areaBar = nullptr;
}

// --- modal run ---

int CLSTDialog::DoModal() {
  ended_ = false;
  result_ = 0;
  lst::ui::InstanceEndpoint endpoint;
  endpoint.Start(
      instanceName_, [this](UINT message) { return OnInstanceProbe(message); },
      [this] {
        // Only a window that is up: not one still starting or already ended.
        if (m_bInitialised != 0 && !ended_) lst::ui::BringToFront(this);
      });
  wxWindowDisabler others(this);
  if (!OnInitDialog() || ended_) return result_;
  wxGUIEventLoop loop;
  loop_ = &loop;
  if (!ended_) loop.Run();
  loop_ = nullptr;
  return result_;
}

void CLSTDialog::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  Hide();
  if (loop_ != nullptr) loop_->ScheduleExit();
}

int CLSTDialog::OnInstanceProbe(unsigned message) {
  return message == lst::ui::kInstanceProbe ? static_cast<int>(lst::ui::kInstanceProbe) : 0;
}

// --- start-up ---

bool CLSTDialog::OnInitDialog() {
  LangModule* langPtr = nullptr;
  bool announced = false;
  auto end = [this, &langPtr, &announced]() {
    if (langPtr != nullptr) langPtr->Free();
    // A window that never opened must not stay announced.
    if (announced) WithdrawAnnouncement();
    EndDialog(0);
    return false;
  };
  auto endWith = [this, &end](unsigned text, UINT flags) {
    ShowLangMessage(text, 574, flags);
    return end();
  };

  // 1
  m_bFirstSelectionPending = 1;
  // 2
  if (LoadModuleFolder() == -100) return end();
  // 3
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return end();
  }
  langPtr = &lang;
  KeepCloseTexts(lang.get());
  // 4: the modules SNMP version 3 needs (names used as they stand).
  for (unsigned id : {12001u, 12003u}) {
    std::string file = lst::ReadLangString(lang.get(), id);
    if (file.empty() || !CheckSnmpV3Module(file.c_str())) {
      char text[256];
      LoadLangStringForWindow(OwnerHandle(), lang.get(), 597, text, sizeof text);
      MessageBox(OwnerHandle(), text, nullptr, MB_ICONERROR | MB_TASKMODAL);
      return end();
    }
  }
  // 5
  LoadInstallFolderPath(lang.get());
  // 6
  std::string title = lang.Text(OwnerHandle(), 259);
  SetTitle(FromAnsi(title));
  // 7
  if (!AnnounceWindow(title)) return end();
  announced = true;
  // 8: banded rows in the lists on NT 6.x with a caller's printer.
  lst::OsVersion os = lst::GetOsVersion();
  m_bAlternateRowColours = (os.major == 6 && Session().printerName[0] != '\0') ? 1 : 0;
  // 9
  if (int message = PrepareDataFolder(); message != 0) return endWith(message, MB_ICONERROR);
  // 10
  SetMenuTextsFirst(lang);
  // 11
  ReadUseConfigFile();
  if (WriteBoxTimeout() == BoxTimeoutResult::ValueFailed) return end();
  // 12
  if (int message = ReadNameSettings(); message != 0) return endWith(message, MB_ICONERROR);
  if (m_nFuriganaColumn != 0)
    SetItemText(kCmdSortByFurigana, lang.Text(OwnerHandle(), 363));
  else
    RemoveItem(kCmdSortByFurigana);
  // 13
  SetMenuTextsRest(lang);
  // 14
  ReadBarSettings();
  // 15
  FillUploadMenu();
  // 16
  SetTitle(FromAnsi(lang.Text(OwnerHandle(), 259)));
  if (!CreateToolBarControl()) return endWith(101, MB_ICONERROR);
  // 17
  if (!LayOutPanes()) return endWith(101, MB_ICONERROR);
  // 18
  if (!CreateStatusBarControl() || !CreateImageListsAndColumns())
    return endWith(101, MB_ICONERROR);
  // 19
  ReadCommunityName(m_szCommunityName);
  if (m_nFuriganaColumn != 0) AddFuriganaColumn(lang);
  // 20
  ReadDwordSettingDefault("FTPContact", 400, false);
  ReadDwordSettingDefault("FTPGroup", 200, false);
  // 21
  ResetSnmpLog();
  // 22
  const ViewerSession& session = Session();
  if (session.printerName[0] == '\0') {
    m_bFaxCapable = 0;
    m_bMailCapable = 0;
    for (int id : {kCmdTypeFax, kCmdTypeMail, kCmdTypeBoth}) EnableItem(id, false);
  } else {
    if (int message = CreateScratchFiles(); message != 0) return endWith(message, MB_ICONERROR);
    bool anyContacts = false;
    for (unsigned file : {148u, 150u, 152u, 154u, 156u, 157u})
      if (StoreHasContacts(lang.Text(OwnerHandle(), file).c_str())) {
        anyContacts = true;
        break;
      }
    m_bAnyBookHasContacts = anyContacts ? 1 : 0;
    if (session.selectionMode != 0) {
      m_bFaxCapable = session.faxAllowed;
      m_bMailCapable = session.mailAllowed;
      EnableItem(kCmdTypeFax, session.faxAllowed != 0);
      EnableItem(kCmdTypeMail, session.mailAllowed != 0);
      EnableItem(kCmdTypeBoth, session.faxAllowed != 0 && session.mailAllowed != 0);
      SyncDwordSetting(kDestinationSelection, false);
      if (int id = TypeSelectionCheck(m_nSettingValue, session.faxAllowed, session.mailAllowed))
        CheckItem(id, true);
    } else {
      ProbeDeviceCapabilities();
    }
  }
  // 23
  ReadSortOrder();
  CheckItem(TheApp().m_bSortAscending ? kCmdSortAscending : kCmdSortDescending, true);
  CheckItem(SortFieldCommand(TheApp().m_nSortField), true);
  // 24
  SyncDwordSetting(kDataSourceValue, false);
  if (int id = DataSourceCheck(m_nSettingValue)) CheckItem(id, true);
  // 25
  if (!CreateTreeSplitter()) return endWith(101, MB_ICONERROR);
  if (session.selectionMode != 0 && m_nHorzSplitOffset != 0)
    MoveHorizontalSplitter(m_nHorzSplitOffset);
  // 26
  int32_t wab = CompareWabVersion();
  if (wab == 1)
    m_bVCardAvailable = 0;
  else if (wab == 0)
    m_bVCardAvailable = 1;
  else
    ShowLangMessage(344, 574, MB_ICONERROR);
  if (!VCardEngineAvailable(m_szModuleFolder)) m_bVCardAvailable = 0;
  if (m_bVCardAvailable == 0) {
    RemoveItem(kCmdVCardExport);
    RemoveItem(kCmdVCardImport);
  }
  // 27
  lang.Free();
  langPtr = nullptr;
  m_bInitialised = 1;
  if (session.selectionMode != 0) {
    if (wxWindow* b = FindWindow(kIdSelectFax)) b->Enable(m_bFaxCapable != 0);
    if (wxWindow* b = FindWindow(kIdSelectEmail)) b->Enable(m_bMailCapable != 0);
  }
  RestoreViewState();
  MigrateLdapPasswords();
  Show();
  BuildAddressBookTree();
  return true;
}

void CLSTDialog::RestoreViewState() {
  RestorePlan plan = PlanRestoreViewState();
  if (plan.moveWindow) {
    std::vector<ScreenRect> areas;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
      wxRect a = wxDisplay(i).GetClientArea();
      areas.push_back({a.GetLeft(), a.GetTop(), a.GetLeft() + a.GetWidth(), a.GetTop() + a.GetHeight()});
    }
    ScreenRect r = PlaceRestoredRect(plan.rect, areas);
    // -1 is a real edge here, not "keep the current one".
    SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top, wxSIZE_ALLOW_MINUS_ONE);
  }
  wxCommandEvent none;
  OnToggleStatusBar(none);
  OnToggleToolBar(none);
  ApplyViewCommand(plan.viewCommand);
}

// --- hooks of the parts that come later ---

// The device probe sets the two capability flags once it exists; until then
// they keep their start values.
void CLSTDialog::ProbeDeviceCapabilities() {
  // A failure (no crypto module) leaves both flags as they are.
  m_probes.ProbeDeviceCapabilities(Session().printerName);
}

// --- close ---

void CLSTDialog::CloseAndCleanUp() {
  // 1
  wxRect r = GetScreenRect();
  ScreenRect rect{r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()};
  bool saved = SaveViewState(IsMaximized() || IsIconized(), rect);
  // 2: the rows' item data are the list's own.
  if (m_contactList != nullptr) m_contactList->DeleteAllItems();
  // 3: the texts needed here were kept at start-up: no language module needed.
  // 4
  RemoveScratchFiles();
  // 5: the announcement goes whatever failed before, or a later start would find
  // a window that is gone.  6: the sort order only after it.  One message at most.
  if (RemoveAnnouncement(saved)) StoreSortOrder(saved);
  // 7
  EndDialog(0);
}

void CLSTDialog::StopRunningWorker() {
  if (g_bWorkerBusy.load() != 1) return;
  if (std::atomic<uint8_t>* cancel = g_pWorkerCancel.load()) cancel->store(1);
  lst::ui::PumpUntil([] { return g_bWorkerBusy.load() != 1; });
}

void CLSTDialog::OnClose(wxCloseEvent& event) {
  if (ended_) return;
  if (Session().selectionMode == 0 && (m_nStartMode == 1 || m_nStartMode == 2))
    SaveDefaultAddressBook();
  // A download runs its own event loop inside the opening: the window stays.
  if (m_bDownloadRunning != 0 && event.CanVeto()) {
    event.Veto();
    return;
  }
  if (g_bWorkerBusy.load() == 1 && event.CanVeto()) {
    event.Veto();
    return;
  }
  StopRunningWorker();
  CloseAndCleanUp();
}

void CLSTDialog::OnExit(wxCommandEvent&) {
  if (ended_ || m_bDownloadRunning != 0) return;
  if (Session().selectionMode == 0 && (m_nStartMode == 1 || m_nStartMode == 2))
    SaveDefaultAddressBook();
  StopRunningWorker();
  CloseAndCleanUp();
}

void CLSTDialog::OnCancelCommand(wxCommandEvent&) {
  if (ended_ || Session().printerName[0] == '\0' || g_bWorkerBusy.load() != 0) return;
  CloseAndCleanUp();
}

void CLSTDialog::OnQueryEndSession(wxCloseEvent& event) {
  event.Skip();  // the application answers too; the window never vetoes
  if (ended_) return;
  StopRunningWorker();
  CloseAndCleanUp();
}

// --- bars and view modes ---

void CLSTDialog::OnUpdateToolBar() { CheckItem(kCmdToolBar, m_bToolBarVisible != 0); }

void CLSTDialog::OnUpdateStatusBar() { CheckItem(kCmdStatusBar, m_bStatusBarVisible != 0); }

void CLSTDialog::OnViewMode(wxCommandEvent& event) { ApplyViewCommand(event.GetId()); }

// --- menu helpers ---

void CLSTDialog::CheckItem(int id, bool check) {
  if (wxMenuBar* bar = GetMenuBar())
    if (wxMenuItem* item = bar->FindItem(id); item != nullptr && item->IsCheckable())
      item->Check(check);
}

void CLSTDialog::EnableItem(int id, bool enable) {
  if (wxMenuBar* bar = GetMenuBar())
    if (bar->FindItem(id) != nullptr) bar->Enable(id, enable);
}

void CLSTDialog::RemoveItem(int id) {
  if (wxMenuBar* bar = GetMenuBar()) {
    wxMenu* menu = nullptr;
    if (wxMenuItem* item = bar->FindItem(id, &menu); item != nullptr && menu != nullptr)
      menu->Destroy(item);
  }
}

void CLSTDialog::SetItemText(int id, const std::string& ansiText) {
  if (wxMenuBar* bar = GetMenuBar())
    if (bar->FindItem(id) != nullptr) bar->SetLabel(id, FromAnsi(ansiText));
}

}  // namespace lst::core
