// The viewer's main window: a frame run modally by the entry points.
#pragma once
#include <wx/frame.h>
#include <wx/string.h>

#include <string>
#include <utility>
#include <vector>

#include "core/window/device_probes.h"
#include "core/window/dialog_core.h"
#include "core/window/furniture_logic.h"
#include "core/window/list_filling.h"
#include "core/window/list_sort.h"
#include "core/window/window_layout.h"

class wxCommandEvent;
class wxCloseEvent;
class wxFocusEvent;
class wxGenericDragImage;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
class wxPaintEvent;
class wxSizeEvent;
class wxTreeEvent;
class wxGUIEventLoop;
class wxImageList;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxPanel;
class wxSizer;
class wxStaticText;
class wxStatusBar;
class wxToolBar;
class wxTreeCtrl;
class wxTreeItemId;

namespace lst::controls {
class CColoredListCtrl;
class CLSTSplitterControl;
}  // namespace lst::controls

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

  // --- furniture (menu, bars, image lists, columns, panes) ---
  void BuildMenuBar();
  void BindFurniture();
  void SetMenuTextsFirst(const class LangModule& lang);
  void SetMenuTextsRest(const class LangModule& lang);
  bool CreateToolBarControl();
  // The tool bar's tips, and the status text of the tool under the pointer.
  void SetToolTipTexts();
  void OnToolHover(wxCommandEvent& event);
  bool CreateStatusBarControl();
  bool CreateImageListsAndColumns();
  void AddFuriganaColumn(const class LangModule& lang);
  void FillUploadMenu();
  bool LayOutPanes();
  bool CreateTreeSplitter();
  // A splitter bar that takes the language module from the window's folder.
  lst::controls::CLSTSplitterControl* NewBar();
  void OnBarMoved(wxCommandEvent& event);
  void MoveVerticalSplitter(int delta);
  void MoveHorizontalSplitter(int delta);
  void FitStaticToText(wxStaticText* label, const wxString& text);

  // --- layout, views and bars ---
  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  // The resize steps for a client area of width x height.
  void LayOutWindow(int width, int height);
  // The rectangles the layout starts from, as the controls stand.
  LayoutInput CurrentLayout() const;
  void PlacePanes(const PaneRects& panes, bool destinationArea);
  void PlaceStatusBar();
  // The minimum size asked of the window manager, by the size limit.
  void ApplySizeHints();
  wxString BackgroundPicturePath() const;
  // Exit and the close box together (X11 has no per-window system menu: its
  // Close is the frame's close box, greyed as far as the window manager shows it).
  void EnableCloseCommands(bool enable);
  int32_t m_nToolBarHeight = kToolBarShownHeight;
  SizeLimit m_sizeLimit;
  int32_t m_bSmallIconView = 0;
  int32_t m_bSmallIconRedraw = 0;

  // --- drag and drop, list focus, Select All ---
  void BindDragAndFocus();
  // The contact list's own bindings (the list is made anew on some view switches).
  void BindContactList();
  void OnListBeginDrag(wxListEvent& event);
  void OnTreeBeginDrag(wxTreeEvent& event);
  void OnMouseMove(wxMouseEvent& event);
  void OnLButtonUp(wxMouseEvent& event);
  void OnDragCaptureLost(wxMouseCaptureLostEvent& event);
  void OnListKillFocus(wxFocusEvent& event);
  void OnTreeKillFocus(wxFocusEvent& event);
  void OnListClick(wxMouseEvent& event);
  void OnTreeClick(wxMouseEvent& event);
  void OnListItemChanged(wxListEvent& event);
  void OnSelectAll(wxCommandEvent& event);
  static void SelectAllItems(wxListCtrl* list);
  // Ends a drag: capture released, image ended and deleted, flags cleared.
  void EndDragImage();
  // The tree node at a point of the panel, as the drop rules see it.
  DropNode DropNodeAt(const wxPoint& panelPoint, wxTreeItemId* item);
  bool IsGroupsFolderNode(const wxTreeItemId& node, const std::string& groupsText) const;
  int32_t m_bListDrag = 0;
  int32_t m_bGroupsDrag = 0;
  int32_t m_bTreeDrag = 0;
  wxGenericDragImage* m_dragImage = nullptr;
  uint8_t m_bLimitExceeded = 0;
  int32_t m_nLimitOverflow = 0;

  // Opens the tree's selected node again (the views select it again).
  virtual void ReopenCurrentNode();
  // --- calls into commands built elsewhere (see window_hooks.cpp) ---
  // Menu item and tool-bar button together: 1 on, 0 off, other values keep.
  void SetEditCommands(int32_t newContact, int32_t newGroup, int32_t properties, int32_t del,
                       int32_t copy, int32_t paste);
  void DeselectAll(wxListCtrl* list);
  // The selection-mode reset: nothing selected or removable on the destination side.
  void ResetDestinationSide();
  virtual void RefreshCommandState();
  virtual void CopyToClipboard();
  virtual void PasteFromClipboard();
  virtual void AddFaxDestinations();
  virtual void AddEmailDestinations();
  virtual void ShowDestinationLimitMessage();
  virtual void UpdateOkButton();
  void OnAbout(wxCommandEvent& event);

  // --- tree and sorting ---
  wxTreeItemId InsertTreeNode(const wxTreeItemId& parent, int32_t code, const std::string& text,
                              int image);
  void SelectDefaultAddressBook();
  int ReadStartBookSetting(const char* iniPath, char* text);
  void SortContactList();
  // Shows m_rows in the contact list, in their order: virtually in details
  // view, as inserted items in the other views.
  void ShowRows();
  // Switches the contact list's view; wx lists are virtual in report view only,
  // so a switch into or out of details makes the list anew.
  void SetContactListView(long style);
  void DeleteListImages();
  // The contact list's columns while it is in a view without a header.
  std::vector<std::pair<wxString, int>> m_contactColumns;
  void AddGroupNodes(const wxTreeItemId& folder, const std::string& groupFile);
  // The fillers: the rows of a store book, sorted and shown, and the counter.
  void FillContactList(const std::string& contactFile);
  void FillOneTouchList(const std::string& contactFile);
  void FillGroupMemberList(const std::string& groupFile, const std::string& contactFile,
                           int32_t groupKey);
  void FillGroupList(const std::string& groupFile, const std::string& bookName,
                     const std::string& contactFile);
  FillContext MakeFillContext();
  // The item data of a tree node (its code, or a group's key); 0 for none.
  int32_t NodeCode(const wxTreeItemId& item) const;
  // The status counter in selection mode, by focus and tree node.
  void UpdateSelectionCounter();
  // The edit commands for the tree's node while the tree has the focus.
  void UpdateCommandsForTreeFocus();
  // Sets the edit commands for a tree node (built with the book opening).
  void SetEditCommands(int32_t /*nodeCode*/) {}
  // Whether the caller's printer driver is language string 570 (asked once).
  bool CallerIs570();
  int m_nCallerIs570 = -1;
  // Frees the rows behind the contact list and empties it.
  void ClearRows();
  void OnSortCommand(int id);
  void OnUpdateSortCommand(int id);
  void OnColumnClick(wxListEvent& event);
  // The rows behind the contact list (the list shows them in this order).
  std::vector<ContactListItem*> m_rows;
  // The pick's counts and flags, and the device probes of the window.
  lst::destinations::SelectionState m_selection;
  DeviceProbes m_probes{*this};
  int32_t g_nDeviceFamily = 0;

  wxTreeCtrl* m_treeCtrl = nullptr;
  lst::controls::CColoredListCtrl* m_contactList = nullptr;
  lst::controls::CColoredListCtrl* m_selectedFax = nullptr;
  lst::controls::CColoredListCtrl* m_selectedEmail = nullptr;
  lst::controls::CLSTSplitterControl* m_treeBar = nullptr;
  lst::controls::CLSTSplitterControl* m_destBar = nullptr;
  lst::controls::CLSTSplitterControl* m_areaBar = nullptr;
  wxPanel* m_panel = nullptr;
  wxToolBar* m_toolBar = nullptr;
  wxStatusBar* m_statusBar = nullptr;
  wxImageList* m_treeImages = nullptr;
  wxImageList* m_smallImages = nullptr;
  wxImageList* m_largeImages = nullptr;
  wxImageList* m_destImages = nullptr;
  // Tree items of the nodes 1001 to 1007.
  void* m_rootItem = nullptr;
  void* m_privateItem = nullptr;
  void* m_deviceItem = nullptr;
  void* m_mapiItem = nullptr;
  void* m_outlookItem = nullptr;
  void* m_findItem = nullptr;
  void* m_importItem = nullptr;
  uint8_t m_bNextMoveIsDestinationPair = 0;
  wxRect m_okRectAtStartUp;
  wxRect m_destBarPlaceholder;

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
  uint8_t m_bAlternateRowColours = 0;
  wxGUIEventLoop* loop_ = nullptr;
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace lst::core
