// Choosing the device whose book the window shows: the Upload entries and
// Device Setting (the manager's discovery).  Both drop the device book's copy
// in the store when the device changes, so that its next opening fetches it.
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/treectrl.h>

#include <cstdio>

#include "common/device_selection.h"
#include "core/window/lang_strings.h"
#include "core/window/lst_dialog.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/winver.h"

namespace lst::core {

namespace {

// The Upload submenu sits at zero-based position 6 of the first menu. UploadSubmenu gives null
// when that menu has 6 or fewer items.
constexpr int kUploadPosition = 6;

// Converts code-page text to UTF-8 before it becomes a wxString. Registry names and
// language-module texts go through here before they become menu labels or are compared with tree
// labels.
wxString FromAnsi(const std::string& text) {
  return wxString::FromUTF8(lst::cp::AnsiToUtf8(text).c_str());
}

// A REG_SZ value of an open key, or false.
bool ReadText(HKEY key, const std::string& name, unsigned size, std::string* out) {
  // The buffer has size + 1 zeroed bytes, but only size of them are offered to RegQueryValueEx. A
  // value that fills all size bytes without its own terminator still ends in '\0' when it is
  // copied out. A value longer than size makes the query fail, and *out is then left untouched.
  std::vector<char> buf(size + 1, '\0');
  DWORD bytes = size, type = 0;
  if (RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                      &bytes) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  *out = buf.data();
  return true;
}

}  // namespace

// Each step can yield null: no menu bar, no menus, a first menu that is too short, or an item at
// that position that has no submenu. Every caller checks for null before touching the Upload
// entries.
wxMenu* CLSTDialog::UploadSubmenu() {
  wxMenuBar* bar = GetMenuBar();
  if (bar == nullptr || bar->GetMenuCount() == 0) return nullptr;
  wxMenu* file = bar->GetMenu(0);
  if (file == nullptr || file->GetMenuItemCount() <= kUploadPosition) return nullptr;
  return file->FindItemByPosition(kUploadPosition)->GetSubMenu();
}

// Walks from the item up through its parents until the id turns invalid, which happens past the
// root. The result is true when the item itself or any ancestor is the device node. An invalid
// item gives false.
bool CLSTDialog::IsDeviceBookNode(const wxTreeItemId& item) const {
  if (m_treeCtrl == nullptr || m_deviceItem == nullptr) return false;
  for (wxTreeItemId i = item; i.IsOk(); i = m_treeCtrl->GetItemParent(i))
    if (i == wxTreeItemId(m_deviceItem)) return true;
  return false;
}

// Returns 0 on success, or the text id that callers pass to ShowLangMessage. It returns 102 when
// %USERPROFILE% stays unexpanded (a '%' is left or the result is empty), and 344 when a file
// exists but cannot be removed. Missing files are not an error. The first failed removal returns
// at once, so the capacity cache is forgotten only when both files are gone.
int CLSTDialog::DeleteDeviceBookFiles(const LangModule& lang) {
  std::string profile = lst::ExpandEnv("%USERPROFILE%");
  if (profile.empty() || profile.find('%') != std::string::npos) return 102;
  std::string folder = lst::JoinPath(profile, lang.Text(OwnerHandle(), 506));
  for (unsigned id : {150u, 151u}) {
    std::string path = lst::JoinPath(folder, lang.Text(OwnerHandle(), id));
    if (lst::FileExists(path) && std::remove(path.c_str()) != 0) return 344;
  }
  // Resets the capacity cache key, so the next CachedDeviceBookCapacity asks the device again.
  m_probes.ForgetDeviceBookCapacity();
  return 0;
}

// Empties the children of each device child whose node code is kNodeDeviceGroups, but keeps those
// folders themselves. The book selections named by text 60 are cleared even when the tree or
// device node is missing.
void CLSTDialog::DropDeviceGroupsAndSelections(const LangModule& lang) {
  if (m_treeCtrl != nullptr && m_deviceItem != nullptr) {
    wxTreeItemIdValue cookie;
    wxTreeItemId device(m_deviceItem);
    for (wxTreeItemId c = m_treeCtrl->GetFirstChild(device, cookie); c.IsOk();
         c = m_treeCtrl->GetNextChild(device, cookie))
      if (NodeCode(c) == kNodeDeviceGroups) m_treeCtrl->DeleteChildren(c);
  }
  lst::destinations::SelectionKeeper(m_szModuleFolder, m_selection, OwnerHandle(), m_bHelpSuppressed)
      .ClearBookSelections(lang.Text(OwnerHandle(), 60));
}

// Leaves a device book node for another node, with the list emptied.
void CLSTDialog::LeaveDeviceBook(void* target) {
  // Does nothing unless the current selection lies inside the device book. The rows are cleared
  // before the device node collapses and the target is selected.
  if (m_treeCtrl == nullptr || !IsDeviceBookNode(m_treeCtrl->GetSelection())) return;
  ClearRows();
  m_treeCtrl->Collapse(wxTreeItemId(m_deviceItem));
  m_treeCtrl->SelectItem(wxTreeItemId(target));
}

void CLSTDialog::OnUploadDevice(int commandId) {
  // The submenu's radio ids run on from kCmdUploadFirst, so kCmdUploadFirst + 2 chooses device 2.
  // Choosing the current device again only rebuilds the lists and leaves the files and the tree as
  // they are.
  int chosen = commandId - kCmdUploadFirst;
  if (chosen == m_probes.m_nCurrentDevice) {
    RebuildDestinationLists();
    return;
  }
  LangModule lang(m_szModuleFolder);
  // Without the language module there are no file names or message texts, so nothing changes.
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  // The index and the menu check are set before the files are deleted. If the deletion fails, the
  // new device stays current and checked, but the tree is not touched.
  m_probes.m_nCurrentDevice = chosen;
  // The bounds test keeps FindItemByPosition from being asked for a position the rebuilt submenu
  // does not have.
  if (wxMenu* upload = UploadSubmenu())
    if (chosen >= 0 && static_cast<size_t>(chosen) < upload->GetMenuItemCount())
      upload->FindItemByPosition(static_cast<size_t>(chosen))->Check(true);
  m_nCheckedUploadPosition = chosen;
  if (int rc = DeleteDeviceBookFiles(lang); rc != 0) {
    ShowLangMessage(static_cast<unsigned>(rc), 574, MB_ICONERROR);
    return;
  }
  // Moves the view to the root before the device groups are emptied, so the list does not show
  // rows of a book being dropped.
  LeaveDeviceBook(m_rootItem);
  DropDeviceGroupsAndSelections(lang);
  lang.Free();
  RebuildDestinationLists();
}

// Runs the manager library's discovery while the window is hidden. It then compares the last
// selected IP from before and after the discovery, and rebuilds the Upload submenu from the
// registry's Name0, Name1… values.
void CLSTDialog::OnDeviceSetting() {
  // 1
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  HMODULE manager = LoadLibrary(lst::JoinPath(m_szModuleFolder, lang.Text(OwnerHandle(), 583)).c_str());
  if (manager == nullptr) {
    ShowLangMessage(335, 574, MB_ICONERROR);
    return;
  }
  // Frees the manager library on every return after this point, including the exception path.
  struct Freer {
    HMODULE m;
    ~Freer() { FreeLibrary(m); }
  } freeManager{manager};
  using GetDeviceSettingsFn = int (*)();
  auto discover = GetProc<GetDeviceSettingsFn>(manager, "GetDeviceSettings");
  if (discover == nullptr) {
    ShowLangMessage(102, 574, MB_ICONERROR);
    return;
  }
  std::string deviceKeyPath;
  // The registry key path comes from text 515. If it cannot be read, the window was never hidden,
  // so returning quietly leaves it as it was.
  if (!lang.Name(OwnerHandle(), 515, deviceKeyPath)) return;
  // 2
  auto lastIp = [&deviceKeyPath]() {
    std::string ip;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, deviceKeyPath.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      ReadText(key, lst::device::kLastSelectedIp, lst::device::kAddressBytes, &ip);
      RegCloseKey(key);
    }
    return ip;
  };
  Hide();
  std::string before = lastIp();
  // 3: a discovery that throws ends the window.
  int discovered = 0;
  try {
    // A result of -1 is kept so that a missing device key after discovery shows no warning.
    discovered = discover();
  } catch (...) {
    Show();
    Raise();
    ShowLangMessage(494, 574, MB_ICONERROR);
    Close();
    return;
  }
  // 4
  Show();
  Raise();
  // 5
  MenuIdCheckOff idCheck;
  wxMenu* upload = UploadSubmenu();
  if (upload != nullptr) {
    while (upload->GetMenuItemCount() > 0) upload->Destroy(upload->FindItemByPosition(0));
    upload->AppendRadioItem(kCmdUploadFirst, FromAnsi(lang.Text(OwnerHandle(), 307)))->Enable(false);
  }
  // 6
  HKEY key = nullptr;
  // When the key cannot be opened, the submenu keeps only the placeholder and the current device
  // index is unchanged.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, deviceKeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    if (discovered != -1) ShowLangMessage(211, 574, MB_ICONEXCLAMATION);
    return;
  }
  // 7
  std::string after;
  // An unreadable value leaves after empty, so it differs from a non-empty before.
  ReadText(key, lst::device::kLastSelectedIp, lst::device::kAddressBytes, &after);
  if (after != before) {
    if (int rc = DeleteDeviceBookFiles(lang); rc != 0) {
      RegCloseKey(key);
      ShowLangMessage(static_cast<unsigned>(rc), 574, MB_ICONERROR);
      return;
    }
    // Moves to the private node unless the root is selected. LeaveDeviceBook also acts only when
    // the selection is inside the device book.
    if (m_treeCtrl != nullptr && m_treeCtrl->GetSelection() != m_treeCtrl->GetRootItem())
      LeaveDeviceBook(m_privateItem);
    DropDeviceGroupsAndSelections(lang);
  }
  // 8
  ReadCommunityName(m_szCommunityName);
  // 9
  std::string lastName, name0;
  ReadText(key, lst::device::kLastSelectedName, lst::device::kNameBytes, &lastName);
  // Name0 relabels and enables the placeholder. RebuildDestinationLists runs before Name1 onwards
  // are appended. Without Name0, the device index and check stay as they were.
  if (upload != nullptr && ReadText(key, std::string(lst::device::kName) + "0", lst::device::kNameBytes, &name0)) {
    upload->FindItemByPosition(0)->SetItemLabel(FromAnsi(name0));
    upload->FindItemByPosition(0)->Enable(true);
    RebuildDestinationLists();
    // The candidate is the last i ≥ 1 whose name equals the last selected name and whose
    // Address<i> equals after. If Name1 and Name2 both match, 2 wins. Entry 0 is never compared
    // and is chosen only by default.
    int candidate = 0;
    // Appending stops at the first missing Name<i>, so a gap ends the list.
    for (int i = 1; i < lst::device::kMaxDevices; ++i) {
      std::string name, address;
      if (!ReadText(key, lst::device::kName + std::to_string(i), lst::device::kNameBytes, &name)) break;
      upload->AppendRadioItem(kCmdUploadFirst + i, FromAnsi(name));
      if (name == lastName &&
          ReadText(key, lst::device::kAddress + std::to_string(i), lst::device::kAddressBytes, &address) &&
          address == after)
        candidate = i;
    }
    m_probes.m_nCurrentDevice = candidate;
    m_nLastHighlightedCommand = kCmdUploadFirst;
    m_nCheckedUploadPosition = candidate;
    // The candidate is 0 or an index that was just appended, so the position exists.
    upload->FindItemByPosition(static_cast<size_t>(candidate))->Check(true);
  }
  // 10
  RegCloseKey(key);
}

}  // namespace lst::core

namespace lst::core {

namespace {
// Keeps Exit, the system Close and the window off while the device is asked.
class RefreshLock {
 public:
  // Turns off the Exit item (when the menu bar has it), the close button and the whole window. The
  // destructor turns all three back on, so every return of the holder's scope restores the window.
  explicit RefreshLock(CLSTDialog& w) : w_(w) {
    if (wxMenuBar* bar = w_.GetMenuBar())
      if (bar->FindItem(kCmdExit)) bar->Enable(kCmdExit, false);
    w_.EnableCloseButton(false);
    w_.Disable();
  }
  ~RefreshLock() {
    if (wxMenuBar* bar = w_.GetMenuBar())
      if (bar->FindItem(kCmdExit)) bar->Enable(kCmdExit, true);
    w_.EnableCloseButton(true);
    w_.Enable();
  }
  // Copying is deleted so that exactly one object restores the window.
  RefreshLock(const RefreshLock&) = delete;
  RefreshLock& operator=(const RefreshLock&) = delete;

 private:
  CLSTDialog& w_;
};
}  // namespace

void CLSTDialog::OnRefreshBook() {
  // The busy cursor lasts for the whole call, including a device refresh.
  wxBusyCursor wait;
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return;
  }
  if (m_strDataFolder.empty()) {
    ShowLangMessage(102, 574, MB_ICONERROR);
    return;
  }
  if (m_treeCtrl == nullptr) return;
  // The book: the node under the root that holds the selection (a book node
  // selected is its own book).
  wxTreeItemId root = m_treeCtrl->GetRootItem();
  wxTreeItemId book = m_treeCtrl->GetSelection();
  // Climbs from the selection until the node's parent is the root or it has no parent. A selected
  // book node is thus its own book.
  while (book.IsOk() && m_treeCtrl->GetItemParent(book).IsOk() &&
         m_treeCtrl->GetItemParent(book) != root)
    book = m_treeCtrl->GetItemParent(book);
  // Nothing happens when nothing is selected or the root itself is selected.
  if (!book.IsOk() || book == root) return;
  std::string name = lst::cp::Utf8ToAnsi(m_treeCtrl->GetItemText(book).utf8_string());
  auto text = [&](unsigned id) { return lang.Text(OwnerHandle(), id); };
  // Gives the first child whose label equals text 56, or an invalid id.
  auto groupsFolder = [&](const wxTreeItemId& node) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = m_treeCtrl->GetFirstChild(node, cookie); c.IsOk();
         c = m_treeCtrl->GetNextChild(node, cookie))
      if (m_treeCtrl->GetItemText(c) == FromAnsi(text(56))) return c;
    return wxTreeItemId();
  };
  // Selects the root while the groups are deleted, then reselects the book and refills the groups
  // from the file named by groupFile. Nothing is refilled when the book has no such folder.
  auto reloadGroups = [&](unsigned groupFile) {
    m_treeCtrl->SelectItem(root);
    wxTreeItemId folder = groupsFolder(book);
    if (folder.IsOk()) m_treeCtrl->DeleteChildren(folder);
    m_treeCtrl->SelectItem(book);
    if (folder.IsOk()) AddGroupNodes(folder, text(groupFile));
  };
  // Clears this book's stored selections and removes its store file from the data folder. If the
  // removal fails, the message shows and the root stays selected.
  auto dropStore = [&](unsigned storeFile) {
    m_treeCtrl->SelectItem(root);
    lst::destinations::SelectionKeeper(m_szModuleFolder, m_selection, OwnerHandle(), m_bHelpSuppressed)
        .ClearBookSelections(name);
    std::string path = m_strDataFolder + "/" + text(storeFile);
    if (lst::FileExists(path) && std::remove(path.c_str()) != 0) {
      ShowLangMessage(344, 574, MB_ICONERROR);
      return;
    }
    m_treeCtrl->SelectItem(book);
  };
  if (name == text(59)) {
    reloadGroups(149);
  } else if (name == text(60)) {
    RefreshDeviceBook(lang);
  } else if (name == text(61)) {
    dropStore(152);
  } else if (name == text(lst::IsVistaOrLater() ? 498 : 62)) {
    dropStore(154);
  } else if (name == text(66)) {
    reloadGroups(158);
  } else if (name == text(63)) {
    // No file is touched; the book is only deselected and selected again. A book whose name
    // matches none of these texts gets no action.
    m_treeCtrl->SelectItem(root);
    m_treeCtrl->SelectItem(book);
  }
}

void CLSTDialog::RefreshDeviceBook(const LangModule& lang) {
  // The lock covers the whole refresh, including OnDeviceSetting when no address answers.
  RefreshLock lock(*this);
  int index = m_probes.m_nCurrentDevice;
  // A negative index means no device is chosen.
  if (index < 0) {
    ShowLangMessage(211, 574, MB_ICONEXCLAMATION);
    return;
  }
  m_bRefreshingDeviceBook = 1;
  std::string keyPath, name, stored;
  HKEY key = nullptr;
  // Write access is requested because a newly resolved address may be stored back under
  // Address<index>.
  bool read = lang.Name(OwnerHandle(), 515, keyPath) &&
              RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ | KEY_SET_VALUE, &key) ==
                  ERROR_SUCCESS;
  read = read && ReadText(key, lst::device::kName + std::to_string(index), lst::device::kNameBytes, &name) &&
         ReadText(key, lst::device::kAddress + std::to_string(index), lst::device::kAddressBytes, &stored);
  // Each failure path clears the refreshing flag. The deletion failure further down is the one
  // path that does not.
  if (!read) {
    if (key != nullptr) RegCloseKey(key);
    ShowLangMessage(342, 574, MB_ICONERROR);
    m_bRefreshingDeviceBook = 0;
    return;
  }
  // The address that answers: the stored one, else the one its name has now.
  std::string answered;
  uint8_t reachable = 0;
  // -100 means the crypto module is missing. In that case no retry is made, answered stays empty,
  // and Device Setting runs.
  bool cryptoMissing = m_probes.ProbeDeviceBookOnRefresh(stored, &reachable) == -100;
  if (!cryptoMissing && reachable) {
    answered = stored;
  } else if (!cryptoMissing) {
    std::string resolved;
    // The device name is resolved only when the stored address did not answer. The new address is
    // probed only when it differs from the stored one, and it is used only after it has been
    // written back to the registry.
    if (ResolveHostToIpv4(name, &resolved) && resolved != stored) {
      reachable = 0;
      cryptoMissing = m_probes.ProbeDeviceBookOnRefresh(resolved, &reachable) == -100;
      std::string value = lst::device::kAddress + std::to_string(index);
      if (!cryptoMissing && reachable &&
          RegSetValueEx(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(resolved.c_str()),
                        static_cast<DWORD>(resolved.size())) == ERROR_SUCCESS)
        answered = resolved;
    }
  }
  RegCloseKey(key);
  // With no answering address, the refreshing flag is cleared and the discovery dialog lets the
  // user pick the device again.
  if (answered.empty()) {
    m_bRefreshingDeviceBook = 0;
    OnDeviceSetting();
    return;
  }
  m_strDeviceAddress = answered;
  lst::destinations::SelectionKeeper(m_szModuleFolder, m_selection, OwnerHandle(), m_bHelpSuppressed)
      .ClearBookSelections(lang.Text(OwnerHandle(), 60));
  if (int rc = DeleteDeviceBookFiles(lang); rc != 0) {
    ShowLangMessage(static_cast<unsigned>(rc), 574, MB_ICONERROR);
    return;  // the flag stays: the next opening fetches without a probe
  }
  // The root is selected while the device groups are dropped, and the device node is selected
  // again afterwards.
  m_treeCtrl->SelectItem(m_treeCtrl->GetRootItem());
  DropDeviceGroupsAndSelections(lang);
  m_treeCtrl->SelectItem(wxTreeItemId(m_deviceItem));
}

}  // namespace lst::core
