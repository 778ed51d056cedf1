// The viewer's main window: a frame run modally by the entry points.
#pragma once
#include <wx/frame.h>

#include <string>

#include "core/window/dialog_core.h"

class wxCommandEvent;
class wxCloseEvent;
class wxGUIEventLoop;
class wxListCtrl;
class wxSizer;
class wxTreeCtrl;

namespace lst::core {

// Control ids of the window.
enum : int {
  kIdTree = 3000,
  kIdContactList = 3001,
  kIdSelectedEmail = 3030,
  kIdSelectedFax = 3031,
  kIdToolBarLine = 3026,
  kIdTreeSplitter = 3027,
  kIdDestSplitter = 3028,
  kIdAreaSplitter = 3029,
  kIdRemoveEmail = 3032,
  kIdRemoveFax = 3033,
  kIdConfirm = 3034,
  kIdCancelButton = 3035,
  kIdHelpButton = 3036,
  kIdSelectFax = 3038,
  kIdEmailIcon = 3040,
  kIdFaxIcon = 3041,
  kIdEmailLabel = 3042,
  kIdFaxLabel = 3043,
  kIdSelectEmail = 3047,
  kIdStatusBar = 2121,
  kIdToolBar = 19879,
};

// Command ids of the window's menus, tool bar and buttons.  The sort, view,
// data-source and type-selection ids are in dialog_core.h.
enum : int {
  kCmdOk = 1,
  kCmdCancel = 2,
  kCmdNewContact = 32771,
  kCmdNewGroup = 32772,
  kCmdProperties = 32773,
  kCmdDelete = 32774,
  kCmdRefreshBook = 32775,
  kCmdPaste = 32778,
  kCmdCopy = 32780,
  kCmdSelectAll = 32781,
  kCmdFind = 32782,
  kCmdExit = 32783,
  kCmdStatusBar = 32784,
  kCmdLdapSetting = 32794,
  kCmdDeviceSetting = 32795,
  kCmdAbout = 32797,
  kCmdSelectFaxCommand = 32807,
  kCmdSelectEmailCommand = 32808,
  kCmdImportCsv = 32835,
  kCmdVCardImport = 32836,
  kCmdExportCsv = 32837,
  kCmdVCardExport = 32838,
  kCmdProtocolSetting = 32839,
  kCmdRunConverter = 32840,
  kCmdUploadFirst = 32853,
  kCmdUploadLast = 32980,
  kCmdHelpContents = 57667,
  kCmdToolBar = 59392,
};

// Name the main window carries, so that tests and tools can find it.
constexpr const char* kMainWindowName = "CLSTDialog";

class CLSTDialog : public wxFrame, public CLSTDialogCore {
 public:
  // instanceName: the single-instance mutex's name, served while the window runs.
  CLSTDialog(wxWindow* parent, const std::string& instanceName);
  ~CLSTDialog() override;

  HWND OwnerHandle() const override;

  // Start-up, then a nested event loop with every other top-level window
  // disabled, until the window ends; returns its result.
  int DoModal();
  void EndDialog(int result);

  bool OnInitDialog();
  void CloseAndCleanUp();
  int OnInstanceProbe(unsigned message);

  // The four ways into the close path.
  void OnClose(wxCloseEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnCancelCommand(wxCommandEvent& event);
  void OnQueryEndSession(wxCloseEvent& event);

  void OnToggleToolBar(wxCommandEvent& event);
  void OnToggleStatusBar(wxCommandEvent& event);
  void OnViewMode(wxCommandEvent& event);
  void OnUpdateToolBar();
  void OnUpdateStatusBar();

  void RestoreViewState();

 private:
  void CreateControls();
  void DestroyDestinationArea();
  // Sets cancel on a running worker and waits (pumping) until it has ended.
  void StopRunningWorker();
  // Menu helpers: nothing happens for an item the menu does not have.
  void CheckItem(int id, bool check);
  void EnableItem(int id, bool enable);
  void RemoveItem(int id);
  void SetItemText(int id, const std::string& ansiText);
  void ApplyViewCommand(int command);
  void SaveDefaultAddressBook();
  void BuildAddressBookTree();
  void ProbeDeviceCapabilities();

  std::string instanceName_;
  wxTreeCtrl* m_treeCtrl = nullptr;
  wxListCtrl* m_contactList = nullptr;
  wxListCtrl* m_selectedFax = nullptr;
  wxListCtrl* m_selectedEmail = nullptr;
  wxSizer* destinationArea_ = nullptr;
  uint8_t m_bAlternateRowColours = 0;
  wxGUIEventLoop* loop_ = nullptr;
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace lst::core
