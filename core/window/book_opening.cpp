// Opening the tree's selected node: columns, menus, notices, and the list filled
// from the node's store book, importing or downloading the book first when its
// copy is missing.
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstring>

#include "common/controls/colored_list.h"
#include "common/device_selection.h"
#include "common/langmodule.h"
#include "common/store_api.h"
#include "core/window/box_download.h"
#include "core/window/lang_strings.h"
#include "core/window/list_filling.h"
#include "core/window/lst_dialog.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/winver.h"

namespace lst::core {

namespace {

constexpr int kFileExportPos = 9;
constexpr int kViewSortByPos = 8;

using GetAddressBookFn = char (*)(const char* book, unsigned deviceIndex, HWND owner);

wxString Wx(const std::string& ansi) {
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(ansi).c_str());
}

// A library loaded by full path for one operation.
class Library {
 public:
  explicit Library(const std::string& path) : module_(LoadLibrary(path.c_str())) {}
  ~Library() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  HMODULE get() const { return module_; }
  template <typename F>
  F Bind(const char* name) const {
    return GetProc<F>(module_, name);
  }

 private:
  HMODULE module_;
};

// A DWORD under a key of the current user; false when it cannot be read.
bool ReadDword(const std::string& keyPath, const char* name, DWORD* value) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = sizeof *value;
  LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof *value;
}

}  // namespace

// --- columns of the contact list ---

int CLSTDialog::ContactColumnCount() const {
  if (m_contactList == nullptr) return 0;
  return m_contactList->InReportView() ? m_contactList->GetColumnCount()
                                       : static_cast<int>(m_contactColumns.size());
}

void CLSTDialog::InsertContactColumn(int index, const std::string& text, int width) {
  if (m_contactList == nullptr) return;
  if (m_contactList->InReportView()) {
    m_contactList->InsertColumn(index, Wx(text), wxLIST_FORMAT_LEFT, width);
    return;
  }
  index = std::min<int>(index, static_cast<int>(m_contactColumns.size()));
  m_contactColumns.insert(m_contactColumns.begin() + index, {Wx(text), width});
}

void CLSTDialog::DeleteContactColumn(int index) {
  if (m_contactList == nullptr || index >= ContactColumnCount()) return;
  if (m_contactList->InReportView())
    m_contactList->DeleteColumn(index);
  else
    m_contactColumns.erase(m_contactColumns.begin() + index);
}

void CLSTDialog::InsertFuriganaSortItem(const std::string& text) {
  wxMenuBar* bar = GetMenuBar();
  if (bar == nullptr || bar->FindItem(kCmdSortByFurigana) != nullptr) return;
  wxMenuItem* sortBy = bar->GetMenu(2)->FindItemByPosition(kViewSortByPos);
  if (sortBy == nullptr || sortBy->GetSubMenu() == nullptr) return;
  // The id lies above wx's 16-bit check, which GTK menus do not need.
  wxAssertHandler_t previous = wxSetAssertHandler(nullptr);
  sortBy->GetSubMenu()->InsertCheckItem(1, kCmdSortByFurigana, Wx(text));
  wxSetAssertHandler(previous);
}

// Step 4 of the opening, and the contact columns after a device download.
void CLSTDialog::AdaptColumns(int32_t code, const LangModule& lang, bool groupsFolder) {
  auto text = [&](unsigned id) { return lang.Text(OwnerHandle(), id); };
  int c = ContactColumnCount();
  bool furigana = m_nFuriganaColumn != 0;
  if (groupsFolder) {
    if (c >= 3) {
      DeleteContactColumn(2);
      DeleteContactColumn(1);
      if (c == 3 && furigana) {
        InsertContactColumn(1, text(239), 100);
        InsertFuriganaSortItem(text(239));
      }
    }
    for (int id : {kCmdSortByFax, kCmdSortByEmail}) {
      CheckItem(id, false);
      EnableItem(id, false);
    }
    if (furigana) EnableItem(kCmdSortByFurigana, true);
    return;
  }
  if (c == 1 || c == 2) {
    InsertContactColumn(1, text(68), 107);
    InsertContactColumn(2, text(69), 130);
    EnableItem(kCmdSortByFax, true);
    EnableItem(kCmdSortByEmail, true);
  } else if (c == 3 && code != kNodeOutlook && code != kNodeOutlookContacts && furigana) {
    InsertContactColumn(3, text(239), 100);
    InsertFuriganaSortItem(text(239));
    EnableItem(kCmdSortByFurigana, true);
  }
}

void CLSTDialog::ShowCounter(const LangModule& lang, unsigned prefix, int rows, int limit) {
  if (m_statusBar != nullptr)
    m_statusBar->SetStatusText(Wx(CounterText(lang.Text(OwnerHandle(), prefix), rows, limit)), 1);
}

wxTreeItemId CLSTDialog::ChildWithCode(const wxTreeItemId& parent, int32_t code) const {
  if (m_treeCtrl == nullptr || !parent.IsOk()) return {};
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = m_treeCtrl->GetFirstChild(parent, cookie); child.IsOk();
       child = m_treeCtrl->GetNextChild(parent, cookie))
    if (NodeCode(child) == code) return child;
  return {};
}

// --- the handler ---

void CLSTDialog::OnTreeSelChanged(wxTreeEvent& event) {
  // A download runs a nested event loop: nothing may open another node meanwhile.
  if (m_bDownloadRunning != 0) return;
  OpenTreeNode(event.GetItem(), event.GetOldItem());
}

void CLSTDialog::ReselectTreeNode(const wxTreeItemId& item) {
  if (m_treeCtrl == nullptr || !item.IsOk()) return;
  if (m_treeCtrl->GetSelection() == item)
    OpenTreeNode(item, item);  // wx sends no event for the node already selected
  else
    m_treeCtrl->SelectItem(item);
}

void CLSTDialog::OpenTreeNode(const wxTreeItemId& item, const wxTreeItemId& oldItem) {
  if (m_treeCtrl == nullptr || !item.IsOk()) return;
  // 1
  wxBusyCursor wait;
  // 2
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  auto text = [&](unsigned id) { return lang.Text(OwnerHandle(), id); };
  // The manager is loaded by the steps that call it; here only its presence counts.
  std::string managerPath = lst::JoinPath(m_szModuleFolder, text(583));
  if (!lst::FileExists(managerPath)) {
    ShowLangMessage(335, 574, MB_ICONERROR);
    return;
  }
  Library store(lst::JoinPath(m_szModuleFolder, text(584)));
  if (store.get() == nullptr) {
    ShowLangMessage(334, 574, MB_ICONERROR);
    return;
  }
  if (m_strDataFolder.empty()) {
    ShowLangMessage(102, 574, MB_ICONERROR);
    return;
  }
  auto exists = [&](unsigned file) { return lst::FileExists(lst::JoinPath(m_strDataFolder, text(file))); };
  TreeNodeRef node = NodeRefOf(item);
  NodeRule rule = NodeRuleOf(node);
  // 3
  if (m_bVCardAvailable != 0) EnableItem(kCmdVCardExport, false);
  // 4
  AdaptColumns(node.code, lang, lst::core::IsGroupsFolder(node.code));
  // 5
  auto open = store.Bind<store::OpenFn>("Open");
  auto close = store.Bind<store::CloseFn>("Close");
  if (open == nullptr || close == nullptr) {
    ShowLangMessage(348, 574, MB_ICONERROR);
    return;
  }
  // 6
  wxTreeItemId root = m_treeCtrl->GetRootItem();
  if (!(item == root && !oldItem.IsOk())) ClearRows();
  // 7
  wxTreeItemId parent = m_treeCtrl->GetItemParent(item);
  wxTreeItemId grand = parent.IsOk() ? m_treeCtrl->GetItemParent(parent) : wxTreeItemId();
  bool noExport = item == root || node.code == kNodeImport || node.parentCode == kNodeImport ||
                  (grand.IsOk() && NodeCode(grand) == kNodeImport);
  if (wxMenuItem* exportMenu = GetMenuBar()->GetMenu(0)->FindItemByPosition(kFileExportPos))
    exportMenu->Enable(!noExport);
  // 8
  const ViewerSession& session = Session();
  if (session.printerName[0] != '\0' && m_bFirstSelectionPending == 1) {
    m_bFirstSelectionPending = 0;
    if (m_bFaxCapable == 0 && session.selectionMode == 0)
      ShowLangMessage(330, 574, MB_ICONEXCLAMATION);
    if (m_bMailCapable == 0 && session.selectionMode == 0)
      ShowLangMessage(361, 574, MB_ICONEXCLAMATION);
    if (m_bAnyBookHasContacts == 0) ShowLangMessage(358, 574, MB_ICONINFORMATION);
  }
  // 9
  if (rule.kind != 0) m_nCurrentNodeKind = rule.kind;
  SetEditCommands(EditArgsOf(rule, Clipboard()));
  bool filled = true;
  switch (rule.action) {
    case OpenAction::Root:
      ClearRows();
      if (m_statusBar != nullptr) m_statusBar->SetStatusText("0/0", 1);
      break;
    case OpenAction::PrivateBook:
      if (!exists(149))
        if (wxTreeItemId groups = ChildWithCode(item, kNodePrivateGroups); groups.IsOk())
          m_treeCtrl->DeleteChildren(groups);
      FillContactList(text(148));
      break;
    case OpenAction::DeviceBook:
      filled = OpenDeviceBook(item, node.code, lang);
      break;
    case OpenAction::MapiBook:
      filled = OpenImportedBook(lang, managerPath, 152, 61);
      break;
    case OpenAction::OutlookBook:
      if (m_nFuriganaColumn != 0) {
        DeleteContactColumn(3);
        RemoveItem(kCmdSortByFurigana);
      }
      filled = OpenImportedBook(lang, managerPath, 154, lst::IsVistaOrLater() ? 498 : 62);
      break;
    case OpenAction::FindBook: {
      std::string file = text(156);
      if (store::OpenWithRetry(open, close, file.c_str(), 'r')) {
        close();
        FillContactList(file);
      }
      break;
    }
    case OpenAction::ImportBook:
      if (exists(157))
        FillContactList(text(157));
      else
        ShowCounter(lang, 367, 0, 3000);
      break;
    case OpenAction::PrivateGroups:
      FillGroupList(text(149), text(59), text(148));
      break;
    case OpenAction::ImportGroups:
      if (exists(158))
        FillGroupList(text(158), text(66), text(157));
      else
        ShowCounter(lang, 368, 0, 200);
      break;
    case OpenAction::PrivateContacts:
      FillContactList(text(148));
      break;
    case OpenAction::ImportContacts:
      FillContactList(text(157));
      break;
    case OpenAction::PrivateGroupMembers:
      FillGroupMemberList(text(149), text(148), node.code);
      break;
    case OpenAction::DeviceGroupMembers:
      FillGroupMemberList(text(151), text(150), node.code);
      break;
    case OpenAction::ImportGroupMembers:
      FillGroupMemberList(text(158), text(157), node.code);
      break;
    case OpenAction::Nothing:
      break;
  }
  if (!filled) return;
  // 10
  EnableItem(kCmdSelectAll, !m_rows.empty());
  RebuildDestinationLists();
}

bool CLSTDialog::OpenImportedBook(const LangModule& lang, const std::string& managerPath,
                                  unsigned contactFile, unsigned displayName) {
  std::string file = lang.Text(OwnerHandle(), contactFile);
  if (lst::FileExists(lst::JoinPath(m_strDataFolder, file))) {
    FillContactList(file);
    return true;
  }
  ShowCounter(lang, 367, 0, 2000);
  Library manager(managerPath);
  if (manager.get() == nullptr) {
    ShowLangMessage(335, 574, MB_ICONERROR);
    return false;
  }
  auto getAddressBook = manager.Bind<GetAddressBookFn>("GetAddressBook");
  if (getAddressBook == nullptr) {
    ShowLangMessage(348, 574, MB_ICONERROR);
    return false;
  }
  char result = 0;
  {
    // The import runs its own dialogs and event loops: no command of ours meanwhile.
    DownloadScope scope(*this, false);
    result = getAddressBook(lang.Text(OwnerHandle(), displayName).c_str(), 0, OwnerHandle());
  }
  Raise();
  if (result == 0) return false;
  FillContactList(file);
  return true;
}

// --- the device book ---

CLSTDialog::DownloadScope::DownloadScope(CLSTDialog& window, bool greyExit)
    : window_(window), greyExit_(greyExit) {
  window_.m_bDownloadRunning = 1;
  if (greyExit_) {
    window_.EnableItem(kCmdExit, false);
    window_.EnableCloseButton(false);
  }
  window_.Enable(false);
}

CLSTDialog::DownloadScope::~DownloadScope() {
  if (greyExit_) {
    window_.m_bRefreshingDeviceBook = 0;
    window_.EnableItem(kCmdExit, true);
    window_.EnableCloseButton(true);
  }
  window_.Enable(true);
  window_.m_bDownloadRunning = 0;
}

bool CLSTDialog::OpenDeviceBook(const wxTreeItemId& item, int32_t code, const LangModule& lang) {
  auto text = [&](unsigned id) { return lang.Text(OwnerHandle(), id); };
  wxTreeItemId deviceItem(m_deviceItem);
  wxTreeItemId groupsFolder = ChildWithCode(deviceItem, kNodeDeviceGroups);
  // 1
  m_probes.m_nCurrentDevice = m_nCheckedUploadPosition;
  g_nDeviceFamily = m_probes.ProbeDeviceFamily();
  ReadFirFlag(false);
  // 2
  if (lst::FileExists(lst::JoinPath(m_strDataFolder, text(150)))) {
    if (code == kNodeDevice) {
      FillContactList(text(150));
    } else if (code == kNodeOneTouch) {
      std::string settings;
      DWORD whole = 0;
      if (KeyPathOf(517, nullptr, settings) && ReadDword(settings, "TX7731", &whole) && whole == 1)
        FillContactList(text(150));
      else
        FillOneTouchList(text(150));
    } else {
      if (groupsFolder.IsOk()) {
        m_treeCtrl->DeleteChildren(groupsFolder);
        AddGroupNodes(groupsFolder, text(151));
      }
      FillGroupList(text(151), text(60), text(150));
    }
    return true;
  }
  // 3.1
  if (groupsFolder.IsOk()) m_treeCtrl->DeleteChildren(groupsFolder);
  if (deviceItem.IsOk()) m_treeCtrl->Collapse(deviceItem);
  bool refresh = m_bRefreshingDeviceBook != 0;
  if (!refresh) code = kNodeDevice;
  (void)item;
  // 3.2
  if (code == kNodeDeviceGroups) {
    ShowCounter(lang, 368, 0, g_nDeviceFamily == 1 ? 50 : 200);
  } else {
    int limit = 375;
    if (g_nDeviceFamily != 1) limit = m_nDeviceBookCapacity = m_probes.QueryDeviceBookCapacity();
    ShowCounter(lang, 367, 0, limit);
  }
  DownloadResult result = DownloadResult::Failed;
  {
    // 3.3, and 3.8 when it ends
    DownloadScope scope(*this, true);
    result = DownloadDeviceBook(lang, refresh);
  }
  // The device choice comes once the download has ended: when it moves the
  // selection off the device book, the node selected opens as any other.
  if (result == DownloadResult::DeviceUnusable) ChooseDeviceAfterFailedDownload();
  if (result != DownloadResult::Done) return false;
  // 3.7
  if (!refresh) {
    LangModule columnTexts(m_szModuleFolder);
    if (columnTexts.ok()) AdaptColumns(code, columnTexts, false);
  }
  if (code == kNodeDevice)
    FillContactList(text(150));
  else if (code == kNodeOneTouch)
    FillOneTouchList(text(150));
  else
    FillGroupList(text(151), text(60), text(150));
  if (groupsFolder.IsOk()) AddGroupNodes(groupsFolder, text(151));
  return true;
}

namespace {
// The box download in the window's module folder; the user's names from the system.
class WindowBoxHost : public SystemBoxDownloadHost {
 public:
  explicit WindowBoxHost(const char* folder) : folder_(folder) {}
  std::string ModuleFolder() override { return folder_; }

 private:
  std::string folder_;
};
}  // namespace

CLSTDialog::DownloadResult CLSTDialog::DownloadDeviceBook(const LangModule& lang, bool refresh) {
  int32_t index = m_nCheckedUploadPosition;
  // 3.4
  if (!refresh) {
    if (index == -1) {
      ShowLangMessage(211, 574, MB_ICONEXCLAMATION);
      return DownloadResult::Failed;
    }
    std::string keyPath;
    if (!KeyPathOf(515, nullptr, keyPath)) return DownloadResult::Failed;
    HKEY key = nullptr;
    std::string address;
    bool read = false;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                     &key) == ERROR_SUCCESS) {
      char name[lst::device::kNameBytes + 1] = {};
      DWORD size = lst::device::kNameBytes, type = 0;
      std::string nameValue = std::string(lst::device::kName) + std::to_string(index);
      std::string addressValue = std::string(lst::device::kAddress) + std::to_string(index);
      // The address is read whole, whatever its length.
      DWORD addressSize = 0;
      if (RegQueryValueEx(key, nameValue.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(name),
                          &size) == ERROR_SUCCESS &&
          RegQueryValueEx(key, addressValue.c_str(), nullptr, &type, nullptr, &addressSize) ==
              ERROR_SUCCESS &&
          type == REG_SZ) {
        std::string buffer(addressSize + 1, '\0');
        DWORD got = addressSize;
        if (RegQueryValueEx(key, addressValue.c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(buffer.data()), &got) == ERROR_SUCCESS) {
          address = buffer.c_str();
          read = true;
        }
      }
      RegCloseKey(key);
    }
    if (!read) {
      ShowLangMessage(342, 574, MB_ICONERROR);
      return DownloadResult::Failed;
    }
    uint8_t reachable = 0;
    if (!m_probes.ProbeDeviceBook(address, &reachable)) return DownloadResult::DeviceUnusable;
    m_strDeviceAddress = address;
  }
  // 3.5
  m_probes.m_nCurrentDevice = index;
  if (m_probes.ProbeDeviceFamily() == 2) {
    ReadFirFlag(true);
    WindowBoxHost host(m_szModuleFolder);
    CBoxDownloadContext box(&host);
    box.SetDevice(index, m_strDeviceAddress.c_str());
    return box.Download() ? DownloadResult::Done : DownloadResult::DeviceUnusable;
  }
  // 3.6
  Library manager(lst::JoinPath(m_szModuleFolder, lang.Text(OwnerHandle(), 583)));
  if (manager.get() == nullptr) {
    ShowLangMessage(335, 574, MB_ICONERROR);
    return DownloadResult::Failed;
  }
  char result = 0;
  if (m_probes.m_bFtpPath == 0) {
    auto getAddressBook = manager.Bind<GetAddressBookFn>("GetAddressBook");
    if (getAddressBook == nullptr) {
      ShowLangMessage(348, 574, MB_ICONERROR);
      return DownloadResult::Failed;
    }
    result = getAddressBook(lang.Text(OwnerHandle(), 60).c_str(), static_cast<unsigned>(index),
                            OwnerHandle());
  } else {
    ReadFirFlag(true);
    auto getFtp = manager.Bind<GetAddressBookFtpFn>("GetAddressBookFTP");
    if (getFtp == nullptr) {
      ShowLangMessage(348, 574, MB_ICONERROR);
      return DownloadResult::Failed;
    }
    result = getFtp(index, nullptr);
  }
  return result != 0 ? DownloadResult::Done : DownloadResult::Failed;
}

// --- whether a store book has contacts ---

bool CLSTDialog::StoreHasContacts(const char* contactFile) {
  // 1
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return false;
  }
  std::string profile = lst::ExpandEnv("%USERPROFILE%");
  if (profile.empty() || profile.find('%') != std::string::npos) {
    ShowLangMessage(102, 574, MB_ICONERROR);
    return false;
  }
  // 2: the data folder by its full path
  std::string folder = lst::JoinPath(profile, lang.Text(OwnerHandle(), 506));
  if (!lst::FileExists(lst::JoinPath(folder, contactFile))) return false;
  // 3
  Library store(lst::JoinPath(m_szModuleFolder, lang.Text(OwnerHandle(), 584)));
  if (store.get() == nullptr) {
    ShowLangMessage(334, 574, MB_ICONERROR);
    return true;
  }
  auto open = store.Bind<store::OpenFn>("Open");
  auto close = store.Bind<store::CloseFn>("Close");
  auto count = store.Bind<store::GetContactCountFn>("GetContactCount");
  if (open == nullptr || close == nullptr || count == nullptr) {
    ShowLangMessage(348, 574, MB_ICONERROR);
    return true;
  }
  if (!store::OpenWithRetry(open, close, contactFile, 'r')) {
    ShowLangMessage(344, 574, MB_ICONERROR);
    return true;
  }
  // 4
  int32_t n = count();
  close();
  return n != 0 && n != -7;
}

}  // namespace lst::core
