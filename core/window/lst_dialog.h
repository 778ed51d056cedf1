// The viewer's main window: a frame run modally by the entry points.
#pragma once
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/treebase.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/destinations/adders.h"
#include "core/destinations/destination_lists.h"
#include "core/destinations/clipboard.h"

#include "core/window/command_rules.h"
#include "core/window/device_probes.h"
#include "core/window/dialog_core.h"
#include "core/window/furniture_logic.h"
#include "core/window/list_filling.h"
#include "core/window/list_sort.h"
#include "core/window/window_layout.h"

class wxActivateEvent;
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

namespace lst::destinations {
struct CsvImportFiles;
}  // namespace lst::destinations
class wxTreeItemId;
class wxTreeEvent;
class wxContextMenuEvent;
class wxFileDialog;
class wxMenuEvent;
class wxKeyEvent;
class wxHtmlHelpController;
class wxPoint;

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

// The window's command ids lie above 0x7FFF, which wx checks for the sake of
// one platform's 16-bit command words; GTK menus take any int.  The check is
// off while menu items are made.
class MenuIdCheckOff {
 public:
  MenuIdCheckOff() : previous_(wxSetAssertHandler(nullptr)) {}
  ~MenuIdCheckOff() { wxSetAssertHandler(previous_); }
  MenuIdCheckOff(const MenuIdCheckOff&) = delete;
  MenuIdCheckOff& operator=(const MenuIdCheckOff&) = delete;

 private:
  wxAssertHandler_t previous_;
};

// Name the main window carries, so that tests and tools can find it.
constexpr const char* kMainWindowName = "CLSTDialog";

struct CsvExportJob;
struct CsvImportJob;
// The CSV workers: each frees its job and clears g_bWorkerBusy at its end.
void ExportCsvThreadProc(CsvExportJob* job);
void ImportCsvThreadProc(CsvImportJob* job);

// The path a file dialog was answered with, as the file system spells it.
std::string ChosenPath(const wxFileDialog& dialog);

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
  // The tree's focus loss acted on, focus the window that took it; once per loss.
  void SettleTreeFocusLoss(wxWindow* focus);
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

  // Opens the tree's selected node again (the views select it again).
  virtual void ReopenCurrentNode();
  // --- commands the layout and drag handlers call (tests may stand in for them) ---
  virtual void RefreshCommandState();
  virtual void CopyToClipboard();
  virtual void PasteFromClipboard();
  virtual void AddFaxDestinations();
  virtual void AddEmailDestinations();
  virtual void ShowDestinationLimitMessage();
  virtual bool UpdateOkButton();
  void OnAbout(wxCommandEvent& event);

  // --- CSV export and import (commands 32837 and 32835) ---
  void OnExportCsv();
  void OnImportCsv();
  // The file dialogs of the two commands; an empty path when cancelled.
  virtual std::string AskExportPath(const class LangModule& lang);
  virtual std::string AskImportPath(const class LangModule& lang);
  // The import book's groups folder (the first child of its node), and its
  // group nodes removed with the root selected.
  wxTreeItemId ImportGroupsFolder();
  void ClearImportGroupNodes();
  // The import book's two store names and full paths; false when the profile
  // folder or a string is missing.
  bool ImportBookFiles(const class LangModule& lang, lst::destinations::CsvImportFiles& files);

  // --- tree and sorting ---
  wxTreeItemId InsertTreeNode(const wxTreeItemId& parent, int32_t code, const std::string& text,
                              int image);
  void SelectDefaultAddressBook();
  int ReadStartBookSetting(const char* iniPath, char* text);
  // Sorts the rows; the selected and focused rows stay selected and focused
  // wherever they move (rows selected is what was selected before a row was
  // put in front of the others, when given).
  void SortContactList();
  void SortContactList(const std::vector<const ContactListItem*>& selected,
                       const ContactListItem* focused);
  std::vector<const ContactListItem*> SelectedRows(const ContactListItem** focused) const;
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
  // Levels between a tree node and the root (0 for the root or no node).
  int NodeDepth(const wxTreeItemId& item) const;
  // The text of a contact list cell, in the layout of the tree's current node.
  wxString OnGetDispInfo(long item, long column) const;
  // The status counter in selection mode, by focus and tree node.
  void UpdateSelectionCounter();
  // The edit commands for the tree's node while the tree has the focus.
  void UpdateCommandsForTreeFocus();
  // --- opening a book ---
  void OnTreeSelChanged(wxTreeEvent& event);
  // Opens a node; oldItem is the node shown before (none at the first selection).
  void OpenTreeNode(const wxTreeItemId& item, const wxTreeItemId& oldItem);
  // Selects the node, or opens it again when it is selected already.
  void ReselectTreeNode(const wxTreeItemId& item);
  bool StoreHasContacts(const char* contactFile);
  // A failed device download lets the user choose another device.
  void ChooseDeviceAfterFailedDownload();
  // 1 while the manager imports a book or the device book is downloaded.
  uint8_t m_bDownloadRunning = 0;

  // --- context menus, status texts, keys and help ---
  // The context menu of the contact list or the tree, ready to show, or null
  // when none is shown; made without showing it.  at: where it shows.
  // With items given, the item states are handed out for the runner instead of applied.
  std::unique_ptr<wxMenu> PrepareContactListMenu(const wxPoint& screenPoint, bool byKey,
                                                 wxPoint* at, MenuItems* items = nullptr);
  std::unique_ptr<wxMenu> PrepareTreeMenu(const wxPoint& screenPoint, MenuItems* items = nullptr);
  // The popup runners: the item states applied, then the popup shown at a
  // screen point.  The tree's runner checks the language module first.
  void TrackContextMenu(wxMenu& popup, const wxPoint& screenPoint, const MenuItems& items);
  void TrackTreeContextMenu(wxMenu& popup, const wxPoint& screenPoint, const MenuItems& items);
  // The destination lists' menu: the list menu without Add, Copy, Paste and Export to vCard.
  static void TrimContextMenu(wxMenu& popup);
  void OnContactListContextMenu(const wxPoint& screenPoint, bool byKey);
  void OnTreeContextMenu(const wxPoint& screenPoint);
  void OnContextMenuEvent(wxContextMenuEvent& event);
  void OnMenuHighlight(wxMenuEvent& event);
  // Delete (32774): the Selected list that is its target or has the focus
  // loses its selected rows; the contact list or the tree deletes.
  void OnDeleteCommand();
  // The contact list takes the focus and the commands when the window becomes active.
  void OnActivate(wxActivateEvent& event);
  // The check marks of Default Configuration, and their stored settings.
  void OnUpdateDataSource(int id);
  void OnUpdateTypeSelection(int id);
  void OnCharHook(wxKeyEvent& event);
  void OnHelpButton(wxCommandEvent& event);
  void OnHelpContents(wxCommandEvent& event);
  // F1: the contents unless help is suppressed; always true.
  bool OnHelpInfo();
  // Opens the help book at a context id, or its index for 0; false after the message.
  bool ShowHelp(int contextId);
  struct HelpDeleter {
    void operator()(wxHtmlHelpController* help) const;
  };
  std::unique_ptr<wxHtmlHelpController, HelpDeleter> m_help;

  // --- command enabling ---
  // New Contact, New Group, Properties, Delete, Copy, Paste: 1 enables the
  // menu-bar item and its tool-bar button, 0 disables both, else both stay.
  void SetEditCommands(int32_t newContact, int32_t newGroup, int32_t properties, int32_t del,
                       int32_t copy, int32_t paste);
  void SetEditCommands(const EditArgs& args);
  // Select All on while a destination list has the focus, else off.
  void UpdateSelectAllCommand();
  // Selection mode: both destination lists deselected, their Remove buttons off,
  // the delete targets cleared.
  void ResetDestinationSide();
  static void DeselectAll(wxListCtrl* list);
  static int CountSelectedItems(wxListCtrl* list);
  // The tree's selected node for the rules, and what the clipboard holds.
  TreeNodeRef SelectedNodeRef() const;
  TreeNodeRef NodeRefOf(const wxTreeItemId& item) const;
  ClipboardState Clipboard() const;
  MenuContext MenuContextNow() const;
  // The focus is on the window or inside it (a generic list's rows).
  static bool HasFocusIn(wxWindow* window);
  // Whether the caller's printer driver is language string 570 (asked once).
  bool CallerIs570();
  int m_nCallerIs570 = -1;
  // Frees the rows behind the contact list and empties it.
  void ClearRows();
  void OnSortCommand(int id);
  void OnUpdateSortCommand(int id);
  void OnColumnClick(wxListEvent& event);
  // --- copy, paste, delete and vCard (callable directly; bound to their commands) ---
  void DeleteSelectedItems();
  // The same with the focus given: the tree's (true) or the contact list's.
  void CopyToClipboard(bool treeFocus);
  void PasteFromClipboard(bool treeFocus);
  void DeleteSelectedItems(bool treeFocus);
  bool TreeFocused() const;
  void OnExportVCard();
  void OnImportVCard();
  void BindTransferCommands();
  // --- commands served by the manager library ---
  void BindManagerCommands();
  void OnNewContact();
  void OnNewGroup();
  void OnProperties();
  void OnFind();
  void OnLdapSetting();
  // The protocol settings and converter commands (32839, 32840).
  void BindConverterCommands();
  void OnProtocolSetting();
  void OnRunConverter();
  // Loads the manager library into library and binds its export name (335 or
  // 102 shown when missing); the caller frees the library.
  void* BindSettingsExport(const class LangModule& lang, const char* name, void*& library);
  // What copy, paste and delete make of a tree node.
  lst::destinations::NodeKind NodeKindOf(const wxTreeItemId& item) const;
  // The keys of the contact list's selected rows, in list order.
  std::vector<int32_t> SelectedRowKeys() const;
  // The child of a groups folder whose key is that of the first selected row;
  // not ok when there is none (or no row is selected).
  wxTreeItemId GroupsFolderChildOfSelection(const wxTreeItemId& folder) const;
  bool IsGroupsFolder(const wxTreeItemId& item) const;
  // Selects the root and then the node: the list is filled anew.
  void ReselectNode(const wxTreeItemId& node);
  void EnablePaste(bool enable);
  lst::destinations::ContactClipboard m_clipboard;
  uint8_t m_bKeepDestListSelection = 0;
  std::shared_ptr<class DeleteWindowHost> m_deleteHost;
  std::thread m_deleteWorker;
  // The rows behind the contact list (the list shows them in this order).
  std::vector<ContactListItem*> m_rows;
  // The pick's counts and flags, and the device probes of the window.
  lst::destinations::SelectionState m_selection;
  DeviceProbes m_probes{*this};
  int32_t g_nDeviceFamily = 0;

  // --- destinations: adding, the Selected lists, the confirm ---
  // The tree's selected node as the adders see it.
  struct PickNode {
    int32_t bookCode = 0;  // 1002..1007, 0 for none
    bool groupNode = false;
    bool groupsFolder = false;
    lst::destinations::BookContext book;
    std::string groupFile;
  };
  PickNode SelectedPickNode();
  void BindDestinationArea();
  void AddDestinations(lst::destinations::DestKind kind);
  // The contact list read again for the selected node, with the pick's images.
  void ReopenSelectedNode();
  void RebuildDestinationLists();
  void RemoveSelectedEmailDestinations();
  void RemoveSelectedFaxDestinations();
  void RemoveSelectedDestinations(lst::destinations::DestKind kind);
  // Selected E-Mail or Selected Fax.
  wxListCtrl* DestinationList(lst::destinations::DestKind kind) const;
  void OnConfirmDestinations();
  void OnSelectButton(lst::destinations::DestKind kind);
  void OnListDoubleClick();
  void OnSelectedListChanged(lst::destinations::DestKind kind);
  void OnSelectedListSetFocus(lst::destinations::DestKind kind);
  // next: the window taking the focus, null when the toolkit does not name it.
  void OnSelectedListKillFocus(lst::destinations::DestKind kind, wxWindow* next);
  // The list's selection cleared unless next is its Remove button (or the list
  // itself); once per focus loss.
  void SettleSelectedListFocusLoss(lst::destinations::DestKind kind, wxWindow* next);
  // A list or the tree lost the focus and its taker is not settled yet.
  uint8_t m_bFaxListFocusLeft = 0;
  uint8_t m_bMailListFocusLeft = 0;
  uint8_t m_bTreeFocusLeft = 0;
  void OnSelectedListContextMenu(lst::destinations::DestKind kind, bool fromKeyboard);
  // That menu, made without showing it, or null when no row is selected; at:
  // where it shows in the window (the pointer's place unless fromKeyboard).
  std::unique_ptr<wxMenu> PrepareSelectedListMenu(lst::destinations::DestKind kind,
                                                  bool fromKeyboard, wxPoint* at);
  // --- device choice ---
  // The command's own id tells the entry (32853 + n).
  void OnUploadDevice(int commandId);
  void OnDeviceSetting();
  wxMenu* UploadSubmenu();
  bool IsDeviceBookNode(const wxTreeItemId& item) const;
  // The device book's two store files deleted: 0, or the message 102 / 344.
  int DeleteDeviceBookFiles(const class LangModule& lang);
  void DropDeviceGroupsAndSelections(const class LangModule& lang);
  void LeaveDeviceBook(void* target);
  void OnRefreshBook();
  void RefreshDeviceBook(const class LangModule& lang);

  lst::destinations::AdderState m_adderState;
  lst::destinations::DestinationLists m_destLists;
  lst::destinations::PickTerms m_pickTerms;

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
  // Window state while a book is imported or downloaded: the window disabled,
  // with greyExit Exit and the close box greyed too; all restored at its end.
  class DownloadScope {
   public:
    DownloadScope(CLSTDialog& window, bool greyExit);
    ~DownloadScope();
    DownloadScope(const DownloadScope&) = delete;
    DownloadScope& operator=(const DownloadScope&) = delete;

   private:
    CLSTDialog& window_;
    bool greyExit_;
  };
  int ContactColumnCount() const;
  void InsertContactColumn(int index, const std::string& text, int width);
  void DeleteContactColumn(int index);
  void InsertFuriganaSortItem(const std::string& text);
  void AdaptColumns(int32_t code, const class LangModule& lang, bool groupsFolder);
  void ShowCounter(const class LangModule& lang, unsigned prefix, int rows, int limit);
  wxTreeItemId ChildWithCode(const wxTreeItemId& parent, int32_t code) const;
  bool OpenImportedBook(const class LangModule& lang, const std::string& managerPath,
                        unsigned contactFile, unsigned displayName);
  bool OpenDeviceBook(const wxTreeItemId& item, int32_t code, const class LangModule& lang);
  enum class DownloadResult { Done, Failed, DeviceUnusable };
  DownloadResult DownloadDeviceBook(const class LangModule& lang, bool refresh);
  std::unique_ptr<wxMenu> BuildContextMenu(const class LangModule& lang, bool listMenu);
  static void ApplyMenuItems(wxMenu& menu, const MenuItems& items);
  void BindMenusAndKeys();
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
