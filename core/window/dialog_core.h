// The toolkit-free part of the main window: its state members, the settings it
// reads and writes, and the start-up and close steps that need no window.
// CLSTDialog (lst_dialog.h) derives from this and adds the wx side.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace lst::core {

// Window-class name of the main window, published as "CLSID".
constexpr const char* kViewerClassName = "{3B9D4E21-6A07-4f5c-8E12-A7C05D3F9B64}";
constexpr const char* kAnnounceSubKey = "AddressBook";
constexpr const char* kStickinessSubKey = "Stickiness";
constexpr const char* kSnmpLogFile = "LSTFaxSNMPLog.dat";
constexpr const char* kTempSelFile = "TempSel.dat";
constexpr const char* kTempGrpSelFile = "TempGrpSel.dat";
constexpr const char* kDataSourceValue = "DataSourceValue";
constexpr const char* kDestinationSelection = "DestinationSelection";

// Command ids the settings decide check marks for.
enum : int {
  kCmdSortByName = 32789,
  kCmdSortByFax = 32790,
  kCmdSortByEmail = 32791,
  kCmdSortByFurigana = 32830,
  kCmdSortAscending = 32792,
  kCmdSortDescending = 32793,
  kCmdViewLargeIcons = 32785,
  kCmdViewSmallIcons = 32786,
  kCmdViewList = 32787,
  kCmdViewDetails = 32788,
  kCmdDataSourcePrivate = 32843,
  kCmdTypeFax = 32850,
  kCmdTypeMail = 32851,
  kCmdTypeBoth = 32852,
};

struct ScreenRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// (left + top + right + bottom) * 2 / 6, in 64 bits so no rectangle overflows.
int64_t WindowRectCheck(int32_t left, int32_t top, int32_t right, int32_t bottom);

// 1 when the Windows Address Book library is newer than 6.00.2800.1807, 0 when
// not, negative on an error.  There is no such library here: always 0.
int32_t CompareWabVersion();

// True when the vCard engine loads from the module folder and its exports
// bind; it stands where the two COM classes were tested.
bool VCardEngineAvailable(const std::string& moduleFolder);

// Height of the strip at the top of a window rectangle taken as its title bar.
constexpr int32_t kTitleBarHeight = 24;

// Where a restored window goes: the stored rectangle when some of its title bar
// lies on a monitor's work area; otherwise (it would be out of sight) the stored
// size centred on the first work area, its top left kept on that area.  Either
// way it is at most that work area: a side longer than the area's takes the
// area's span.
ScreenRect PlaceRestoredRect(const ScreenRect& stored, const std::vector<ScreenRect>& workAreas);

// What RestoreViewState decided from the Stickiness values.
struct RestorePlan {
  bool moveWindow = false;
  ScreenRect rect;
  int viewCommand = kCmdViewDetails;  // 32785..32788
};

// The check mark of the Type Selection submenu for a stored "DestinationSelection":
// a command id, or 0 for none.
int TypeSelectionCheck(int32_t value, bool faxAllowed, bool mailAllowed);
// The Data Source check for "DataSourceValue" (1..4), or 0.
int DataSourceCheck(int32_t value);
// The Sort By item of a sort field.
int SortFieldCommand(int32_t field);
// View command of a stored "ListIconMenu" value and back.
int ViewCommandOf(int32_t listIconMenu);
int ListIconMenuOf(int viewCommand);

enum class BoxTimeoutResult { Written, KeyFailed, ValueFailed };

class CLSTDialogCore {
 public:
  CLSTDialogCore();
  virtual ~CLSTDialogCore() = default;
  CLSTDialogCore(const CLSTDialogCore&) = delete;
  CLSTDialogCore& operator=(const CLSTDialogCore&) = delete;

  // Owner of the window's message boxes (null without a window).
  virtual HWND OwnerHandle() const { return nullptr; }

  // Fills both module-folder members with the viewer library's folder; 0 or -100.
  virtual int LoadModuleFolder();
  // A message box of two language strings; every operation shows its messages through it.
  int ShowLangMessage(unsigned text, unsigned caption, UINT flags);

  // Keeps the texts the close path needs (its key paths and its message), so that
  // it runs without the language module.
  void KeepCloseTexts(HMODULE lang);

  // --- settings ---
  int32_t ReadStickyValue(const char* name);
  // false when the value cannot be written.
  bool WriteStickyValue(const char* text, const char* name);
  bool SaveWindowRect(const ScreenRect& rect);
  // Bars, view mode and, unless maximised or minimised, the rectangle.  The
  // writes stop at the first that fails: false after the message 342 / 574.
  bool SaveViewState(bool maximisedOrMinimised, const ScreenRect& rect);
  // Reads the rectangle and the view mode (the window applies the plan).
  RestorePlan PlanRestoreViewState();
  void SyncDwordSetting(const char* name, bool write);
  void ReadDwordSettingDefault(const char* name, int32_t def, bool keep);
  void ReadFirFlag(bool reset);
  uint32_t ReadSnmpTimeout();
  void WriteSnmpTimeout(int flag);
  BoxTimeoutResult WriteBoxTimeout();
  void ReadCommunityName(char* out);                     // 260 bytes
  void ReadSnmpVersion(int& version, char* idFilePath);  // path: 260 bytes
  bool CheckSnmpV3Module(const char* fileName);
  // Rewrites stored LDAP passwords of the older plain and scrambled forms into
  // the per-user protected form.
  void MigrateLdapPasswords();

  // --- start-up and close steps without a window ---
  // "CLSID" and "WndTitle" under <516>\AddressBook; false (after its message) on failure.
  bool AnnounceWindow(const std::string& title);
  // The data folder; 0, or the message 102 / 101 that ends the start-up.
  int PrepareDataFolder();
  // "UseConfigFile" (created as 0 when missing) into m_nUseConfigFile.
  void ReadUseConfigFile();
  // Furigana column and name order; 0, or the message 335 / 486 that ends the start-up.
  int ReadNameSettings();
  void ReadBarSettings();
  // Empties the SNMP log and writes "EnableLog" = 1.
  void ResetSnmpLog();
  // Empty TempSel.dat and TempGrpSel.dat in the profile; 0, or the message 102 / 344.
  int CreateScratchFiles();
  void ReadSortOrder();
  void RemoveScratchFiles();
  // false after the message 342 / 574 (none with report false).
  bool RemoveAnnouncement(bool report = true);
  bool StoreSortOrder(bool report = true);
  // Removes the announcement silently (a start-up that ends after announcing).
  void WithdrawAnnouncement();

  // --- members shared by the window's parts ---
  int32_t m_bToolBarVisible = 1;
  int32_t m_bStatusBarVisible = 1;
  uint8_t m_bInitialised = 0;
  int32_t m_nLastHighlightedCommand = 0;
  int32_t m_nCheckedUploadPosition = -1;
  int32_t m_nMinWidth = 500;
  int32_t m_nMinHeight = 450;
  int32_t m_nStartMode = 0;
  int32_t m_nCurrentNodeKind = 0;
  uint8_t m_bNtFamily = 1;
  uint8_t m_bFaxCapable = 1;
  uint8_t m_bMailCapable = 1;
  uint8_t m_bVCardAvailable = 1;
  uint8_t m_bFirstSelectionPending = 1;
  uint8_t m_bAnyBookHasContacts = 1;
  char m_szCommunityName[260] = {};
  char m_szModuleFolderV3[260] = {};  // read by CheckSnmpV3Module
  char m_szModuleFolder[260] = {};    // everything else
  int32_t m_nHorzSplitOffset = 0;
  int32_t m_nSettingValue = 0;
  int32_t m_nFuriganaColumn = 0;
  int32_t m_nNameOrder = 0;
  int32_t m_bHelpSuppressed = 0;
  int32_t m_nFtpThreshold = 0;
  int32_t m_nModelFlag = 0;
  int32_t m_nPickBookCode = 0;
  int32_t m_nUseConfigFile = 0;
  int m_nViewCommand = kCmdViewDetails;  // the checked View mode item
  // Set when the tree was clicked last, cleared when the contact list was.
  uint8_t m_bTreeClicked = 0;
  // A destination row was selected while its list had no focus: Delete moves it there.
  uint8_t m_bMailDeleteTarget = 0;
  uint8_t m_bFaxDeleteTarget = 0;
  // 1 while Select All selects rows.
  uint8_t m_bSelectAllRunning = 0;
  uint8_t m_bKeepingSelection = 0;  // a sort puts the selection back on its rows
  // Set by the refresh command before it reselects the device book.
  int32_t m_bRefreshingDeviceBook = 0;
  int32_t m_nDeviceBookCapacity = 3000;
  // The current device's address (the "Address" value of its index).
  std::string m_strDeviceAddress;
  std::string m_strDataFolder;

 protected:
  friend class DeviceProbes;
  // The key path of language string id (with an optional sub-key appended); false
  // after the box when the module or the string is missing.
  bool KeyPathOf(unsigned id, const char* subKey, std::string& path);

 private:
  std::map<unsigned, std::string> keptTexts_;  // by string id; see KeepCloseTexts
};

}  // namespace lst::core
