#include "core/window/dialog_core.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/device_selection.h"
#include "common/langmodule.h"
#include "common/password_scramble.h"
#include "common/ldap_password.h"
#include "common/snmp_settings.h"
#include "common/vcard/vcard_engine.h"
#include "core/destinations/scratch_file.h"
#include "core/window/lang_strings.h"
#include "core/window/viewer_session.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/protect.h"
#include "platform/registry.h"

namespace lst::core {

namespace {

// A registry key closed when it goes out of scope.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  bool Open(const std::string& path, REGSAM sam = KEY_READ) {
    return RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, sam, &key_) == ERROR_SUCCESS;
  }
  bool Create(const std::string& path) {
    return RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &key_, nullptr) == ERROR_SUCCESS;
  }
  HKEY get() const { return key_; }

  bool ReadDword(const char* name, int32_t& value) const {
    DWORD type = 0;
    DWORD v = 0;
    DWORD size = sizeof v;
    if (RegQueryValueEx(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof v)
      return false;
    value = static_cast<int32_t>(v);
    return true;
  }
  bool WriteDword(const char* name, int32_t value) const {
    DWORD v = static_cast<DWORD>(value);
    return RegSetValueEx(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) ==
           ERROR_SUCCESS;
  }
  // A REG_SZ of up to size bytes read into out[size] (zero-filled, always
  // terminated: a value that fills the buffer without its zero is cut by one byte).
  bool ReadText(const char* name, char* out, DWORD size) const {
    std::memset(out, 0, size);
    DWORD type = 0;
    DWORD got = size;
    if (RegQueryValueEx(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &got) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
      return false;
    out[size - 1] = '\0';
    return true;
  }
  bool WriteText(const char* name, const std::string& text) const {
    return RegSetValueEx(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  }

 private:
  HKEY key_ = nullptr;
};

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the file empty (an existing one is cut to zero length).
bool CreateEmpty(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// "%USERPROFILE%" expanded, or "" when it cannot be.
std::string ExpandedProfile() {
  std::string profile = lst::ExpandEnv("%USERPROFILE%");
  if (profile.empty() || profile.find('%') != std::string::npos) return {};
  return profile;
}

}  // namespace

int64_t WindowRectCheck(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  int64_t sum = int64_t{left} + top + right + bottom;
  return sum * 2 / 6;
}

namespace {
// One side of a rectangle no longer than the area's: a longer one becomes the
// area's own span.
void FitSpan(int64_t& from, int64_t& to, int32_t areaFrom, int32_t areaTo) {
  if (to - from <= int64_t{areaTo} - areaFrom) return;
  from = areaFrom;
  to = areaTo;
}
}  // namespace

ScreenRect PlaceRestoredRect(const ScreenRect& stored, const std::vector<ScreenRect>& workAreas) {
  if (workAreas.empty()) return stored;
  int64_t left = stored.left, top = stored.top, right = stored.right, bottom = stored.bottom;
  const ScreenRect* area = nullptr;
  for (const ScreenRect& a : workAreas) {
    bool across = std::max<int64_t>(left, a.left) < std::min<int64_t>(right, a.right);
    bool down = std::max<int64_t>(top, a.top) < std::min<int64_t>(top + kTitleBarHeight, a.bottom);
    if (across && down) {
      area = &a;
      break;
    }
  }
  if (area == nullptr) {
    area = &workAreas.front();
    int64_t width = right - left, height = bottom - top;
    left = std::max<int64_t>(area->left, area->left + (int64_t{area->right} - area->left - width) / 2);
    top = std::max<int64_t>(area->top, area->top + (int64_t{area->bottom} - area->top - height) / 2);
    right = left + width;
    bottom = top + height;
  }
  FitSpan(left, right, area->left, area->right);
  FitSpan(top, bottom, area->top, area->bottom);
  return ScreenRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                    static_cast<int32_t>(bottom)};
}

int32_t CompareWabVersion() { return 0; }

bool VCardEngineAvailable(const std::string& moduleFolder) {
  HMODULE engine = LoadLibrary(lst::JoinPath(moduleFolder, lst::vcard::kEngineFile).c_str());
  if (engine == nullptr) return false;
  bool bound = GetProcAddress(engine, lst::vcard::kWriteContactVCard) != nullptr &&
               GetProcAddress(engine, lst::vcard::kReadContactVCard) != nullptr &&
               GetProcAddress(engine, lst::vcard::kFormattedNameLine) != nullptr;
  FreeLibrary(engine);
  return bound;
}

int TypeSelectionCheck(int32_t value, bool faxAllowed, bool mailAllowed) {
  switch (value) {
    case 1:
      return mailAllowed ? kCmdTypeMail : faxAllowed ? kCmdTypeFax : 0;
    case 2:
      return faxAllowed ? kCmdTypeFax : mailAllowed ? kCmdTypeMail : 0;
    case 3:
      return (faxAllowed && mailAllowed) ? kCmdTypeBoth
             : faxAllowed                ? kCmdTypeFax
             : mailAllowed               ? kCmdTypeMail
                                         : 0;
    default:
      return 0;
  }
}

int DataSourceCheck(int32_t value) {
  return (value >= 1 && value <= 4) ? kCmdDataSourcePrivate + value - 1 : 0;
}

int SortFieldCommand(int32_t field) {
  switch (field) {
    case 1:
      return kCmdSortByFax;
    case 2:
      return kCmdSortByEmail;
    case 3:
      return kCmdSortByFurigana;
    default:
      return kCmdSortByName;
  }
}

int ViewCommandOf(int32_t listIconMenu) {
  return (listIconMenu >= 1 && listIconMenu <= 3) ? kCmdViewLargeIcons + listIconMenu - 1
                                                  : kCmdViewDetails;
}

int ListIconMenuOf(int viewCommand) {
  return (viewCommand >= kCmdViewLargeIcons && viewCommand <= kCmdViewList)
             ? viewCommand - kCmdViewLargeIcons + 1
             : 4;
}

CLSTDialogCore::CLSTDialogCore() = default;

int CLSTDialogCore::LoadModuleFolder() {
  char folder[MAX_PATH];
  int result = GetViewerModuleFolder(folder);
  std::memcpy(m_szModuleFolderV3, folder, sizeof folder);
  std::memcpy(m_szModuleFolder, folder, sizeof folder);
  return result;
}

void CLSTDialogCore::KeepCloseTexts(HMODULE lang) {
  for (unsigned id : {516u, 517u, 518u, 342u, 574u}) {
    char text[256];
    if (lst::ReadLangString(lang, id, text, sizeof text) > 0 &&
        lst::TrimTrailing(text, lst::Trim::WhiteSpace) > 0)
      keptTexts_[id] = text;
  }
}

int CLSTDialogCore::ShowLangMessage(unsigned text, unsigned caption, UINT flags) {
  auto kept = [this](unsigned id) { return keptTexts_.find(id); };
  if (kept(text) != keptTexts_.end() && kept(caption) != keptTexts_.end()) {
    m_bHelpSuppressed = 1;
    int answer =
        MessageBox(OwnerHandle(), kept(text)->second.c_str(), kept(caption)->second.c_str(), flags);
    m_bHelpSuppressed = 0;
    return answer;
  }
  return ShowLangMessageFrom(OwnerHandle(), m_szModuleFolder, text, caption, flags,
                             m_bHelpSuppressed);
}

bool CLSTDialogCore::KeyPathOf(unsigned id, const char* subKey, std::string& path) {
  if (auto kept = keptTexts_.find(id); kept != keptTexts_.end()) {
    path = kept->second;
    if (subKey != nullptr) path += std::string("\\") + subKey;
    return true;
  }
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
    return false;
  }
  if (!lang.Name(OwnerHandle(), id, path)) return false;
  if (subKey != nullptr) path += std::string("\\") + subKey;
  return true;
}

// --- settings ---

int32_t CLSTDialogCore::ReadStickyValue(const char* name) {
  std::string path;
  if (!KeyPathOf(517, kStickinessSubKey, path)) return 0;
  Key key;
  if (!key.Open(path)) return 0;
  char text[256];
  if (!key.ReadText(name, text, sizeof text)) return 0;
  return std::atoi(text);
}

bool CLSTDialogCore::WriteStickyValue(const char* text, const char* name) {
  std::string path;
  if (!KeyPathOf(517, kStickinessSubKey, path)) return false;
  Key key;
  if (!key.Create(path)) return false;
  // Always 8 bytes: the text and its zero padding, cut when it is longer.
  char value[8] = {};
  std::memcpy(value, text, std::min<size_t>(std::strlen(text), sizeof value));
  return RegSetValueEx(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       sizeof value) == ERROR_SUCCESS;
}

bool CLSTDialogCore::SaveWindowRect(const ScreenRect& r) {
  auto put = [this](long long v, const char* name) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", v);
    return WriteStickyValue(text, name);
  };
  return put(r.right, "LSTDialogRight") && put(r.top, "LSTDialogTop") &&
         put(r.left, "LSTDialogLeft") && put(r.bottom, "LSTDialogBottom") &&
         put(WindowRectCheck(r.left, r.top, r.right, r.bottom), "LSTDialogCheck");
}

bool CLSTDialogCore::SaveViewState(bool maximisedOrMinimised, const ScreenRect& rect) {
  std::string path;
  if (!KeyPathOf(517, kStickinessSubKey, path)) return false;  // after its box
  char mode[4];
  std::snprintf(mode, sizeof mode, "%d", ListIconMenuOf(m_nViewCommand));
  bool saved = WriteStickyValue(m_bToolBarVisible != 0 ? "2" : "1", "ToolBar") &&
               WriteStickyValue(m_bStatusBarVisible != 0 ? "2" : "1", "StatusBar") &&
               WriteStickyValue(mode, "ListIconMenu") &&
               (maximisedOrMinimised || SaveWindowRect(rect));
  if (!saved) ShowLangMessage(342, 574, MB_ICONEXCLAMATION);
  return saved;
}

RestorePlan CLSTDialogCore::PlanRestoreViewState() {
  RestorePlan plan;
  plan.rect.right = ReadStickyValue("LSTDialogRight");
  plan.rect.top = ReadStickyValue("LSTDialogTop");
  plan.rect.left = ReadStickyValue("LSTDialogLeft");
  plan.rect.bottom = ReadStickyValue("LSTDialogBottom");
  int32_t check = ReadStickyValue("LSTDialogCheck");
  const ScreenRect& r = plan.rect;
  plan.moveWindow = r.right != 0 && r.top != 0 && r.bottom != 0 &&
                    check == WindowRectCheck(r.left, r.top, r.right, r.bottom);
  plan.viewCommand = ViewCommandOf(ReadStickyValue("ListIconMenu"));
  return plan;
}

void CLSTDialogCore::SyncDwordSetting(const char* name, bool write) {
  if (!write) m_nSettingValue = std::strcmp(name, kDataSourceValue) == 0 ? 2 : 1;
  std::string path;
  if (!KeyPathOf(517, nullptr, path)) return;
  Key key;
  if (!key.Open(path, KEY_ALL_ACCESS)) {
    m_nSettingValue = 0;
    return;
  }
  int32_t stored = 0;
  if (write || !key.ReadDword(name, stored))
    key.WriteDword(name, m_nSettingValue);
  else
    m_nSettingValue = stored;
}

void CLSTDialogCore::ReadDwordSettingDefault(const char* name, int32_t def, bool keep) {
  std::string path;
  if (!KeyPathOf(517, nullptr, path)) return;
  Key key;
  if (!key.Create(path)) {
    if (keep) m_nFtpThreshold = def;
    return;
  }
  int32_t stored = 0;
  if (key.ReadDword(name, stored)) {
    if (keep) m_nFtpThreshold = stored;
    return;
  }
  key.WriteDword(name, def);
  if (keep) m_nFtpThreshold = def;
}

void CLSTDialogCore::ReadFirFlag(bool reset) {
  std::string path;
  if (!KeyPathOf(517, nullptr, path)) return;
  Key key;
  if (!key.Open(path, KEY_ALL_ACCESS)) {
    m_nModelFlag = 0;
    return;
  }
  int32_t stored = 0;
  if (reset || !key.ReadDword("Fir", stored)) {
    key.WriteDword("Fir", 0);
    m_nModelFlag = 0;
    return;
  }
  m_nModelFlag = stored == 1 ? 1 : 0;
}

uint32_t CLSTDialogCore::ReadSnmpTimeout() {
  constexpr int32_t kDefault = 30;
  std::string path;
  if (!KeyPathOf(517, nullptr, path)) return kDefault;
  Key key;
  if (!key.Open(path, KEY_ALL_ACCESS)) {
    Key created;
    if (created.Create(path)) created.WriteDword("TimeOut", kDefault);
    return kDefault;
  }
  int32_t stored = 0;
  if (!key.ReadDword("TimeOut", stored)) {
    key.WriteDword("TimeOut", kDefault);
    return kDefault;
  }
  return static_cast<uint32_t>(stored);
}

void CLSTDialogCore::WriteSnmpTimeout(int flag) {
  std::string path;
  if (!KeyPathOf(517, nullptr, path)) return;
  Key key;
  if (key.Create(path)) key.WriteDword("TimeOut", flag == 1 ? 100 : 30);
}

BoxTimeoutResult CLSTDialogCore::WriteBoxTimeout() {
  std::string path;
  if (!KeyPathOf(517, nullptr, path)) return BoxTimeoutResult::KeyFailed;
  std::string valueName;
  {
    LangModule lang(m_szModuleFolder);
    if (!lang.ok() || !lang.Name(OwnerHandle(), 602, valueName)) return BoxTimeoutResult::KeyFailed;
  }
  Key key;
  if (!key.Create(path)) {
    ShowLangMessage(342, 574, MB_ICONEXCLAMATION);
    return BoxTimeoutResult::KeyFailed;
  }
  if (!key.WriteDword(valueName.c_str(), 30)) {
    ShowLangMessage(342, 574, MB_ICONEXCLAMATION);
    return BoxTimeoutResult::ValueFailed;
  }
  return BoxTimeoutResult::Written;
}

void CLSTDialogCore::ReadCommunityName(char* out) {
  std::string path;
  std::strcpy(out, snmp::kDefaultCommunity);
  if (!KeyPathOf(515, nullptr, path)) return;
  Key key;
  char text[260];
  if (key.Open(path) && key.ReadText(snmp::kCommunityName, text, sizeof text))
    std::memcpy(out, text, sizeof text);
}

void CLSTDialogCore::ReadSnmpVersion(int& version, char* idFilePath) {
  LangModule lang(m_szModuleFolder);
  if (!lang.ok()) {
    MessageBox(nullptr, kNoLanguageModuleWindow, kCaptionAddbk, MB_ICONERROR);
    return;
  }
  std::string path;
  if (!lang.Name(OwnerHandle(), 515, path)) return;
  lang.Free();
  Key key;
  version = 1;
  if (!key.Open(path)) return;
  char text[260];
  if (!key.ReadText(device::kLastSelectedSnmpVersion, text, sizeof text) ||
      std::strcmp(text, device::kSnmpVersion3Text) != 0)
    return;
  char idPath[260];
  if (key.ReadText(device::kIdFilePath, idPath, sizeof idPath)) {
    std::memcpy(idFilePath, idPath, sizeof idPath);
    version = 3;
  }
}

bool CLSTDialogCore::CheckSnmpV3Module(const char* fileName) {
  int version = 1;
  char idPath[260] = {};
  ReadSnmpVersion(version, idPath);
  if (version != 3) return true;
  return lst::FileExists(lst::JoinPath(m_szModuleFolderV3, fileName));
}

void CLSTDialogCore::MigrateLdapPasswords() {
  std::string listPath;
  std::string serverPrefix;
  {
    LangModule lang(m_szModuleFolder);
    if (!lang.ok()) {
      MessageBox(OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
      return;
    }
    if (!lang.Name(OwnerHandle(), 513, listPath) || !lang.Name(OwnerHandle(), 512, serverPrefix))
      return;
  }
  int32_t servers = 0;
  {
    Key list;
    if (!list.Open(listPath) || !list.ReadDword("No of Servers", servers)) return;
  }
  for (int32_t i = 1; i <= servers; ++i) {
    Key server;
    if (!server.Open(serverPrefix + std::to_string(i), KEY_ALL_ACCESS)) return;
    // Older forms (plain REG_SZ, scrambled REG_BINARY) are rewritten protected.
    lst::StoredPassword form = lst::PasswordForm(server.get());
    if (form == lst::StoredPassword::Missing) return;
    if (form != lst::StoredPassword::Plain && form != lst::StoredPassword::Scrambled) continue;
    if (!lst::CopyLdapPassword(server.get(), server.get())) return;
  }
}

// --- start-up and close steps ---

bool CLSTDialogCore::AnnounceWindow(const std::string& title) {
  std::string path;
  if (!KeyPathOf(516, kAnnounceSubKey, path)) return false;
  Key key;
  if (!key.Create(path) || !key.WriteText("CLSID", kViewerClassName) ||
      !key.WriteText("WndTitle", title)) {
    ShowLangMessage(342, 574, MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

int CLSTDialogCore::PrepareDataFolder() {
  std::string profile = ExpandedProfile();
  if (profile.empty()) return 102;
  std::string folderName;
  {
    LangModule lang(m_szModuleFolder);
    if (!lang.ok() || !lang.Name(OwnerHandle(), 506, folderName)) return 101;
  }
  m_strDataFolder = lst::JoinPath(profile, folderName);
  if (!IsFolder(m_strDataFolder) && ::mkdir(m_strDataFolder.c_str(), 0700) != 0) return 101;
  return 0;
}

void CLSTDialogCore::ReadUseConfigFile() {
  m_nUseConfigFile = 0;
  std::string path;
  if (!KeyPathOf(517, nullptr, path)) return;
  Key key;
  if (!key.Create(path)) return;
  if (!key.ReadDword("UseConfigFile", m_nUseConfigFile)) {
    m_nUseConfigFile = 0;
    key.WriteDword("UseConfigFile", 0);
  }
}

int CLSTDialogCore::ReadNameSettings() {
  m_nFuriganaColumn = 0;
  m_nNameOrder = 0;
  if (m_nUseConfigFile != 1) {
    bool japanese = lst::cp::AnsiCodePage() == 932;
    m_nFuriganaColumn = japanese ? 1 : 0;
    m_nNameOrder = japanese ? 1 : 0;
    return 0;
  }
  std::string managerFile;
  std::string configFile;
  {
    LangModule lang(m_szModuleFolder);
    if (!lang.ok() || !lang.Name(OwnerHandle(), 583, managerFile)) return 335;
    if (!lang.Name(OwnerHandle(), 569, configFile)) return 486;
  }
  HMODULE manager = LoadLibrary(lst::JoinPath(m_szModuleFolder, managerFile).c_str());
  if (manager == nullptr) return 335;
  using OpenXmlFn = int (*)(const char*);
  using GetXmlValFn = int (*)(const char*, const char*);
  auto openXml = GetProc<OpenXmlFn>(manager, "fnOpenXmlFile");
  auto getXmlVal = GetProc<GetXmlValFn>(manager, "fnGetXmlVal");
  int result = 486;
  if (openXml != nullptr && getXmlVal != nullptr &&
      openXml((InstallFolder() + configFile).c_str()) != 0) {
    m_nFuriganaColumn = getXmlVal("NewContact", "FuriganaN") == 1 ? 1 : 0;
    m_nNameOrder = getXmlVal("NewContact", "OrderOfName") == 1 ? 1 : 0;
    result = 0;
  }
  FreeLibrary(manager);
  return result;
}

void CLSTDialogCore::ReadBarSettings() {
  m_bStatusBarVisible = ReadStickyValue("StatusBar") == 1 ? 1 : 0;
  m_bToolBarVisible = ReadStickyValue("ToolBar") == 1 ? 1 : 0;
}

void CLSTDialogCore::ResetSnmpLog() {
  if (!m_strDataFolder.empty()) CreateEmpty(lst::JoinPath(m_strDataFolder, kSnmpLogFile));
  std::string path;
  if (!KeyPathOf(517, nullptr, path)) return;
  Key key;
  if (key.Create(path)) key.WriteDword("EnableLog", 1);
}

int CLSTDialogCore::CreateScratchFiles() { return destinations::SelectionScratchFile::Create(); }

void CLSTDialogCore::ReadSortOrder() {
  std::string path;
  if (!KeyPathOf(518, nullptr, path)) return;
  Key key;
  int32_t field = 0;
  int32_t order = 0;
  if (!key.Open(path) || !key.ReadDword("SortingField", field) ||
      !key.ReadDword("SortingOrder", order))
    return;
  CLSTDllApp& app = TheApp();
  int32_t limit = m_nFuriganaColumn != 0 ? 4 : 3;
  if (field >= 0 && field < limit && (order == 0 || order == 1)) {
    app.m_nSortField = field;
    app.m_bSortAscending = static_cast<uint8_t>(order);
  } else {
    app.m_nSortField = 0;
    app.m_bSortAscending = 1;
  }
}

void CLSTDialogCore::RemoveScratchFiles() { destinations::SelectionScratchFile::Delete(); }

bool CLSTDialogCore::RemoveAnnouncement(bool report) {
  std::string path;
  if (!KeyPathOf(516, nullptr, path)) return false;
  Key key;
  if (!key.Open(path, KEY_ALL_ACCESS) ||
      RegDeleteKey(key.get(), kAnnounceSubKey) != ERROR_SUCCESS) {
    if (report) ShowLangMessage(342, 574, MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void CLSTDialogCore::WithdrawAnnouncement() {
  LangModule lang(m_szModuleFolder);
  std::string path;
  if (!lang.ok() || !lang.Name(OwnerHandle(), 516, path)) return;
  path += std::string("\\") + kAnnounceSubKey;
  RegDeleteTree(HKEY_CURRENT_USER, path.c_str());
}

bool CLSTDialogCore::StoreSortOrder(bool report) {
  std::string path;
  if (!KeyPathOf(518, nullptr, path)) return false;
  Key key;
  const CLSTDllApp& app = TheApp();
  if (!key.Create(path) || !key.WriteDword("SortingField", app.m_nSortField) ||
      !key.WriteDword("SortingOrder", app.m_bSortAscending != 0 ? 1 : 0)) {
    if (report) ShowLangMessage(342, 574, MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

}  // namespace lst::core
