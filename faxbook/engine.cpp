#include "faxbook/engine.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "common/installfolder.h"
#include "common/langmodule.h"
#include "directory/charset/charset.h"
#include "faxbook/fax_files.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "modules/lstsnmp6/mibsnmp.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/protect.h"
#include "platform/registry.h"

namespace lst::faxbook {
namespace {

constexpr const char* kContactTable = "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1";
constexpr const char* kGroupTable = "1.3.6.1.4.1.32473.2.3.50.1.3.22.2.1";
constexpr const char* kContactCountOid = "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.2.1.1";
constexpr const char* kGroupCountOid = "1.3.6.1.4.1.32473.2.3.50.1.3.22.2.1.11.1.1";
constexpr const char* kReducedModelOid = "1.3.6.1.4.1.32473.2.3.50.1.2.3.1.3.1";
constexpr const char* kSysObjectIdOid = "1.3.6.1.2.1.1.2.0";

constexpr const char* kCaption = "Address Book";
constexpr const char* kNoLanguage = "Unable to load Language dll";
constexpr const char* kNoString = "Failed to load the string from the Language Dll";

constexpr unsigned kDeviceKeyString = 515;
constexpr unsigned kSettingsKeyString = 517;
constexpr unsigned kDataFolderString = 506;
constexpr unsigned kCryptoModuleString = 12001;

constexpr int kCellOk = 0;
constexpr int kCellConversionFailed = -1;
constexpr int kCellNoSuchName = -107;
constexpr int kCellTimeout = -106;

// Counts above this are taken as a device that cannot be held in memory.
constexpr int kMaxRows = 1000000;

constexpr int kContactColumns[] = {3,  4,  6,  7,  5,  10, 11, 9,  29, 30, 12, 22, 31, 13, 14, 15,
                                   18, 20, 21, 23, 16, 17, 27, 24, 25, 26, 34, 35, 33, 8,  37};
constexpr int kGroupColumns[] = {2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr int kReducedColumns[] = {3, 4, 6, 7, 5};

bool IsUtf16ContactColumn(int c) {
  return c == 3 || c == 11 || c == 10 || c == 9 || c == 29 || c == 30 || c == 31 || c == 34;
}

std::string CellOid(const char* table, int column, int row) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s.%d.1.%d", table, column, row);
  return buf;
}

struct LangModule {
  HMODULE h = nullptr;
  LangModule() = default;
  explicit LangModule(const std::string& folder) : h(lst::LoadLanguageModule(folder)) {}
  ~LangModule() {
    if (h) FreeLibrary(h);
  }
  LangModule(const LangModule&) = delete;
  LangModule& operator=(const LangModule&) = delete;
  std::string String(unsigned id) const {
    char buf[260] = {};
    LoadLangStringForWindow(nullptr, h, id, buf, sizeof buf);
    return buf;
  }
};

// SNMPv3 credentials, decrypted once per download and wiped at its end.
struct Credentials {
  char text1[kIdFileTextSize] = {};
  char user[kIdFileTextSize] = {};
  char auth[kIdFileTextSize] = {};
  char priv[kIdFileTextSize] = {};
  int authCode = 0;
  int privCode = 0;
  ~Credentials() {
    for (char* p : {text1, user, auth, priv}) lst::SecureZero(p, kIdFileTextSize);
  }
};

// Registry helpers (HKCU).
bool ReadText(HKEY key, const char* name, char* out, DWORD size) {
  std::memset(out, 0, size);
  DWORD type = 0, len = size - 1;
  return RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &len) ==
             ERROR_SUCCESS &&
         type == REG_SZ;
}

bool ReadDword(HKEY key, const char* name, DWORD& value) {
  DWORD type = 0, size = sizeof value;
  DWORD v = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof v)
    return false;
  value = v;
  return true;
}

bool WriteDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value) == ERROR_SUCCESS;
}

// "Last Selected SNMP Version" "V3" with a readable "IDFilePath" gives 3.
int ReadSnmpVersion(std::string& idFilePath) {
  LangModule lang(lst::CommonFolderFromRegistry());
  if (!lang.h) {
    MessageBox(nullptr, kNoLanguage, "ADDBK", MB_OK | MB_ICONERROR);
    return 1;
  }
  std::string keyPath = lang.String(kDeviceKeyString);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 1;
  char version[260], path[260];
  int result = 1;
  if (ReadText(key, "Last Selected SNMP Version", version, sizeof version) &&
      std::strcmp(version, "V3") == 0 && ReadText(key, "IDFilePath", path, sizeof path)) {
    idFilePath = path;
    result = 3;
  }
  RegCloseKey(key);
  return result;
}

std::string ReadCommunityName() {
  LangModule lang(lst::CommonFolderFromRegistry());
  if (!lang.h) {
    MessageBox(nullptr, kNoLanguage, kCaption, MB_OK | MB_ICONERROR);
    return "public";
  }
  HKEY key = nullptr;
  std::string keyPath = lang.String(kDeviceKeyString);
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return "public";
  char community[260];
  bool ok = ReadText(key, "SNMPCommunityName", community, sizeof community);
  RegCloseKey(key);
  std::string result = ok ? community : "public";
  lst::SecureZero(community, sizeof community);
  return result;
}

// One download.
class Download {
 public:
  Download(const std::atomic<bool>& cancel, ProgressSink& progress)
      : cancel_(cancel), progress_(progress) {}
  ~Download() { lst::SecureZero(community_.data(), community_.size()); }
  int Run(const std::string& deviceAddress);

 private:
  void Configure(CMibSnmp& m) const;
  int ProbeDeviceModel();
  int ReadCount(const char* oid, int& count, bool& flag);
  int ReadContactColumn(ContactNode& node, int row, int column, bool bulk);
  int ReadGroupColumn(GroupNode& node, int row, int column);
  std::string TextValue(CMibSnmp& m, bool convert, bool& failed) const;
  bool Cancelled() const { return cancel_.load(); }
  bool Pause(int ms) const;  // false when cancelled while waiting
  void ContactWalk();
  void GroupWalk(int progressBase);
  void ReducedWalk();

  const std::atomic<bool>& cancel_;
  ProgressSink& progress_;
  int version_ = 1;
  std::string community_;
  Credentials cred_;
  std::string address_;
  int codePage_ = 1252;
  int layout_ = -1;
  bool singleName_ = false;
  bool contactFlag_ = true;
  bool groupFlag_ = true;
  bool groupEnd_ = false;
  int retry_ = 5;
  int retryInterval_ = 500;
  std::unique_ptr<SnmpLog> log_;
  std::vector<ContactNode> contacts_;
  std::vector<GroupNode> groups_;
};

void Download::Configure(CMibSnmp& m) const {
  if (version_ == 3) {
    m.SetSnmpVersion(3);
    m.PopulateV3Parameters("", cred_.priv, cred_.user, cred_.auth, cred_.text1, "", 3,
                           cred_.privCode == 1 ? 2 : 3, 1, cred_.authCode, cred_.privCode);
  } else {
    m.SetCommunityName(community_.c_str());
    m.SetSnmpVersion(1);
  }
}

bool Download::Pause(int ms) const {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (Cancelled()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
  }
  return !Cancelled();
}

// The value of a text cell: UTF-16LE converted to the ANSI code page, or the
// octets as they come (up to the first zero byte).
std::string Download::TextValue(CMibSnmp& m, bool convert, bool& failed) const {
  char buf[260] = {};
  m.SnmpGetStringValue(buf, sizeof buf);
  failed = false;
  if (!convert) return std::string(buf);
  size_t units = 0;
  while (units * 2 + 1 < sizeof buf && (buf[units * 2] || buf[units * 2 + 1])) ++units;
  // Room for any character of any code page; the field limit cuts it later.
  char out[1024] = {};
  size_t written = 0;
  if (!lst::charset::EncodeForCodePage(codePage_, units * 2, buf, sizeof out - 1, &written,
                                       out)) {
    failed = true;
    return {};
  }
  return std::string(out, strnlen(out, written));
}

int Download::ReadContactColumn(ContactNode& node, int row, int column, bool bulk) {
  CMibSnmp m;
  Configure(m);
  m.SetIPOrIPXAddress(address_.c_str());
  std::string oid = CellOid(kContactTable, column, row);
  m.FormPduWithOid(oid.c_str());
  int code = m.SnmpGetErrorCode();
  if (code != SNMP_CLASS_SUCCESS) {
    if (bulk) return code;  // the reduced walk logs its first failure itself
    if (m.SnmpGetErrorStatus() == SNMP_ERROR_NO_SUCH_NAME) return kCellNoSuchName;
    log_->WriteSnmpLogLine("snmp.get", oid, code);
    return code == SNMP_CLASS_TIMEOUT ? kCellTimeout : kCellOk;
  }
  node.answered = true;
  bool failed = false;
  bool convert = layout_ == 1 && IsUtf16ContactColumn(column);
  switch (column) {
    case 3: node.displayName = TextValue(m, convert, failed); break;
    case 4: node.fax1 = TextValue(m, convert, failed); break;
    case 6: node.subAddress = TextValue(m, convert, failed); break;
    case 7: node.senderId = TextValue(m, convert, failed); break;
    case 9: node.furigana = TextValue(m, convert, failed); break;
    case 10: node.lastName = TextValue(m, convert, failed); break;
    case 11: node.firstName = TextValue(m, convert, failed); break;
    case 12: node.fax2 = TextValue(m, convert, failed); break;
    case 13: node.sep = TextValue(m, convert, failed); break;
    case 14: node.password = TextValue(m, convert, failed); break;
    case 22: node.email = TextValue(m, convert, failed); break;
    case 29: node.company = TextValue(m, convert, failed); break;
    case 30: node.department = TextValue(m, convert, failed); break;
    case 31: node.notes = TextValue(m, convert, failed); break;
    case 33: node.security3 = TextValue(m, convert, failed); break;
    case 34: node.security1 = TextValue(m, convert, failed); break;
    case 35: node.securityPassword = TextValue(m, convert, failed); break;
    case 5: node.ecm = m.SnmpGetIntValue(); break;
    case 8: node.groupLink = m.SnmpGetIntValue(); break;
    case 15: node.overseas = m.SnmpGetIntValue(); break;
    case 16: node.transmissionType = m.SnmpGetIntValue(); break;
    case 17: node.lineSelection = m.SnmpGetIntValue(); break;
    case 18: node.report = m.SnmpGetIntValue(); break;
    case 20: node.attenuation = m.SnmpGetIntValue(); break;
    case 21: node.shortProtocol = m.SnmpGetIntValue(); break;
    case 23: node.lineMonitor = m.SnmpGetIntValue(); break;
    case 24: node.resolution = m.SnmpGetIntValue(); break;
    case 25: node.compression = m.SnmpGetIntValue(); break;
    case 26: node.pageWidth = m.SnmpGetIntValue(); break;
    case 27: node.faxMode = m.SnmpGetIntValue(); break;
    case 37:
      node.oneTouch = m.SnmpGetIntValue();
      node.oneTouchId = std::to_string(node.oneTouch).substr(0, 5);
      break;
    default: break;
  }
  return failed ? kCellConversionFailed : kCellOk;
}

int Download::ReadGroupColumn(GroupNode& node, int row, int column) {
  groupEnd_ = false;
  CMibSnmp m;
  Configure(m);
  m.SetIPOrIPXAddress(address_.c_str());
  std::string oid = CellOid(kGroupTable, column, row);
  m.FormPduWithOid(oid.c_str());
  int code = m.SnmpGetErrorCode();
  if (code != SNMP_CLASS_SUCCESS) {
    log_->WriteSnmpLogLine("snmp.get", oid, code);
    if (code == SNMP_CLASS_TIMEOUT) return kCellTimeout;
    groupEnd_ = true;
    return kCellOk;
  }
  node.answered = true;
  bool failed = false;
  switch (column) {
    case 2: node.c2 = m.SnmpGetIntValue(); break;
    case 3: node.name = TextValue(m, true, failed); break;
    case 4: node.reading = TextValue(m, true, failed); break;
    case 5: node.c5 = m.SnmpGetIntValue(); break;
    case 6: node.c6 = TextValue(m, false, failed); break;
    case 7: node.c7 = TextValue(m, false, failed); break;
    case 8: node.c8 = m.SnmpGetIntValue(); break;
    case 9: node.c9 = m.SnmpGetIntValue(); break;
    case 10: node.c10 = m.SnmpGetIntValue(); break;
    default: break;
  }
  return failed ? kCellConversionFailed : kCellOk;
}

int Download::ProbeDeviceModel() {
  singleName_ = false;
  CMibSnmp m;
  Configure(m);
  m.SetIPOrIPXAddress(address_.c_str());
  m.FormPduWithOid(kReducedModelOid);
  if (m.SnmpGetErrorCode() == SNMP_CLASS_SUCCESS) return 0;
  m.FormPduWithOid(kSysObjectIdOid);
  const char* id = m.SnmpGetPtrToStringValue();
  if (!id) return -1;
  return LayoutFromSysObjectId(id, singleName_);
}

// A count: 0 read, else the download's result.
int Download::ReadCount(const char* oid, int& count, bool& flag) {
  count = 0;
  CMibSnmp m;
  Configure(m);
  m.SetIPOrIPXAddress(address_.c_str());
  m.SetTimeOut(3);
  m.FormPduWithOid(oid);
  int code = m.SnmpGetErrorCode();
  if (code != SNMP_CLASS_SUCCESS) {
    log_->WriteSnmpLogLine("snmp.get", oid, code);
    if (code == SNMP_CLASS_TIMEOUT) return kResultCountTimeout;
    if (m.SnmpGetErrorStatus() == SNMP_ERROR_NO_SUCH_NAME) {
      flag = false;
      return 0;
    }
    return kResultCountError;
  }
  count = m.SnmpGetIntValue();
  if (count < 0) count = 0;
  if (count > kMaxRows) return kResultNoResource;
  return 0;
}

void Download::ContactWalk() {
  int row = 0;
  for (auto& node : contacts_) {
    ++row;
    if (Cancelled()) return;
    for (int column : kContactColumns) {
      if (singleName_ && (column == 11 || column == 9)) continue;
      if (Cancelled()) return;
      int r = ReadContactColumn(node, row, column, false);
      if (r == kCellNoSuchName) return;
      for (int k = 0; r == kCellTimeout && k < retry_; ++k) {
        if (!Pause(retryInterval_)) return;
        r = ReadContactColumn(node, row, column, false);
      }
      if (r == kCellNoSuchName) return;
      // A cell that still times out stays empty.
    }
    node.rowRead = 1;
    progress_.SetPos(row);
  }
}

void Download::GroupWalk(int progressBase) {
  int row = 0;
  for (auto& node : groups_) {
    ++row;
    if (Cancelled()) return;
    for (int column : kGroupColumns) {
      if (Cancelled()) return;
      int r = ReadGroupColumn(node, row, column);
      if (r != kCellTimeout) continue;
      if (retry_ == 0) return;
      for (int k = 0; r == kCellTimeout && k < retry_; ++k) {
        if (!Pause(retryInterval_)) {
          groupEnd_ = true;
          return;
        }
        r = ReadGroupColumn(node, row, column);
      }
      if (r == kCellTimeout || groupEnd_) return;
    }
    node.walked = true;
    progress_.SetPos(progressBase + row);
  }
}

void Download::ReducedWalk() {
  int count = static_cast<int>(contacts_.size());
  progress_.SetRange(count);
  progress_.SetPos(0);
  int k = 0;
  for (int column : kReducedColumns) {
    if (Cancelled()) return;
    for (int row = 1; row <= count; ++row) {
      if (Cancelled()) return;
      // Texts are not converted here: anything but kCellOk is an SNMP error code
      // (which may be -1, the module's plain error).
      int code = ReadContactColumn(contacts_[row - 1], row, column, true);
      if (code != kCellOk) {
        log_->WriteSnmpLogLine("snmp.get", CellOid(kContactTable, column, row), code);
        break;
      }
    }
    ++k;
    progress_.SetPos(k * (count / 5));
  }
}

int Download::Run(const std::string& deviceAddress) {
  // Lists of an earlier download never pass for this one's.
  unlink(ContactFilePath().c_str());
  unlink(GroupFilePath().c_str());

  std::string idFilePath;
  version_ = ReadSnmpVersion(idFilePath);
  community_ = ReadCommunityName();

  std::string common = lst::CommonFolderFromRegistry();
  LangModule lang(common);
  if (!lang.h) {
    MessageBox(nullptr, kNoLanguage, kCaption, MB_OK | MB_ICONERROR);
    return kResultNoModule;
  }

  // Logging is on when the settings key is missing, or "EnableLog" is missing or 1.
  std::string settingsPath = lang.String(kSettingsKeyString);
  bool logOn = true;
  {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, settingsPath.c_str(), 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
      DWORD v = 1;
      if (ReadDword(key, "EnableLog", v)) logOn = v == 1;
      RegCloseKey(key);
    }
  }
  log_ = std::make_unique<SnmpLog>(
      lst::JoinPath(lst::UserProfileDir(), lang.String(kDataFolderString)), logOn);

  codePage_ = lst::cp::AnsiCodePage();

  // The address target, by the address's form: IPX (hex network:node), else an
  // IPv4 or IPv6 address or a host name; whatever the classes refuse leaves the
  // target without an address.
  SnmpTarget target;
  GenAddress form = IpxAddress(deviceAddress.c_str());
  if (!form.valid()) form = IpAddress(deviceAddress.c_str());
  target.set_address(form);

  if (version_ == 3) {
    HMODULE crypto = LoadLibrary(lst::JoinPath(common, lang.String(kCryptoModuleString)).c_str());
    auto decrypt = crypto ? GetProc<DecryptIDFileSizedFn>(crypto, "DecryptIDFileSized") : nullptr;
    if (!decrypt) {
      if (crypto) FreeLibrary(crypto);
      return kResultNoModule;
    }
    decrypt(idFilePath.c_str(), cred_.text1, cred_.user, cred_.auth, cred_.priv,
            kIdFileTextSize, &cred_.authCode, &cred_.privCode);
    FreeLibrary(crypto);
  }

  GenAddress normalised;
  target.get_address(normalised);
  address_ = normalised.get_printable();
  if (address_.empty()) return kResultBadAddress;

  // Settings, created with their defaults where missing.
  HKEY settings = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, settingsPath.c_str(), 0, KEY_READ | KEY_WRITE,
                   &settings) != ERROR_SUCCESS) {
    if (RegCreateKeyEx(HKEY_CURRENT_USER, settingsPath.c_str(), 0, nullptr, 0,
                       KEY_READ | KEY_WRITE, nullptr, &settings, nullptr) == ERROR_SUCCESS) {
      WriteDword(settings, "TimeOut", 30);
      WriteDword(settings, "Retry", 5);
      WriteDword(settings, "RetryInterval", 500);
    }
  }
  DWORD timeOut = 30, retry = 5, retryInterval = 500;
  if (settings) {
    if (!ReadDword(settings, "TimeOut", timeOut)) WriteDword(settings, "TimeOut", timeOut = 30);
    if (!ReadDword(settings, "Retry", retry)) WriteDword(settings, "Retry", retry = 5);
    if (!ReadDword(settings, "RetryInterval", retryInterval))
      WriteDword(settings, "RetryInterval", retryInterval = 500);
    RegCloseKey(settings);
  }
  target.set_timeout(timeOut);
  retry_ = static_cast<int>(std::min<DWORD>(retry, 1000));
  retryInterval_ = static_cast<int>(std::min<DWORD>(retryInterval, 600000));

  int contactCount = 0, groupCount = 0;
  int r = ReadCount(kContactCountOid, contactCount, contactFlag_);
  if (r != 0) return r;
  try {
    contacts_.resize(static_cast<size_t>(contactCount));
  } catch (const std::bad_alloc&) {
    return kResultNoResource;
  }

  layout_ = ProbeDeviceModel();
  if (layout_ == -1) contactFlag_ = groupFlag_ = false;

  {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, settingsPath.c_str(), 0, KEY_WRITE, &key) !=
        ERROR_SUCCESS)
      return kResultNoResource;
    bool ok = WriteDword(key, "TX7731", layout_ == 0 ? 1 : 0);
    RegCloseKey(key);
    if (!ok) return kResultNoResource;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, settingsPath.c_str(), 0, nullptr, 0, KEY_WRITE,
                       nullptr, &key, nullptr) == ERROR_SUCCESS) {
      WriteDword(key, "Fir", singleName_ ? 1 : 0);
      RegCloseKey(key);
    }
  }

  if (layout_ == 0) {
    ReducedWalk();
    if (WriteFaxBookContactFile(contacts_, false) != kFileOk) return kResultFileError;
  } else if (layout_ == 1) {
    r = ReadCount(kGroupCountOid, groupCount, groupFlag_);
    if (r != 0) return r;
    try {
      groups_.resize(static_cast<size_t>(groupCount));
    } catch (const std::bad_alloc&) {
      return kResultNoResource;
    }
    progress_.SetRange(contactCount + groupCount);
    progress_.SetPos(0);
    int rowsDone = 0;
    if (contactFlag_) {
      ContactWalk();
      for (const auto& n : contacts_) rowsDone += n.rowRead;
      if (WriteFaxBookContactFile(contacts_, singleName_) != kFileOk) return kResultFileError;
    }
    if (groupFlag_) {
      GroupWalk(rowsDone);
      if (WriteFaxBookGroupFile(groups_) != kFileOk) return kResultFileError;
    }
  }

  int result = layout_ == 1 ? kResultFull : kResultReduced;
  if (!contactFlag_) result = kResultNoContacts;
  if (!groupFlag_) result = kResultNoGroups;
  if (!contactFlag_ && !groupFlag_) result = kResultNoTables;
  return result;
}

}  // namespace

int LayoutFromSysObjectId(const std::string& id, bool& singleName) {
  static const char* const kFull[] = {"14", "15", "16", "17", "18", "19", "20"};
  static const char* const kSingle[] = {"21", "24", "35", "42"};
  static const char* const kFullToo[] = {"22", "25", "26", "27", "28", "30", "29", "31", "33", "34"};
  const std::string base = "1.3.6.1.4.1.32473.2.3.";
  auto found = [&](const char* arc) { return id.find(base + arc) != std::string::npos; };
  singleName = false;
  for (const char* a : kFull)
    if (found(a)) return 1;
  for (const char* a : kSingle)
    if (found(a)) {
      singleName = true;
      return 1;
    }
  for (const char* a : kFullToo)
    if (found(a)) return 1;
  return -1;
}

int LoadLangStringForWindow(HWND owner, HMODULE module, unsigned id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  int n = module ? lst::ReadLangString(module, id, buffer, size) : 0;
  if (n <= 0) {
    buffer[0] = '\0';
    MessageBox(owner, kNoString, kCaption, MB_OK | MB_ICONERROR);
    return 0;
  }
  if (n >= size) n = size - 1;
  buffer[n] = '\0';
  return lst::TrimTrailing(buffer, lst::Trim::WhiteSpace);
}

int DownloadFaxBook(const std::string& deviceAddress, const std::atomic<bool>& cancel,
                    ProgressSink& progress) {
  Download d(cancel, progress);
  return d.Run(deviceAddress);
}

}  // namespace lst::faxbook
