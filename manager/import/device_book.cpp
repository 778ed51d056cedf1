// The device branch of GetAddressBook: registry records, the device's book time
// stamps over SNMP, the fax book engine and the list import.
#include "manager/import/device_book.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "common/langmodule.h"
#include "manager/app.h"
#include "manager/import/device_lists.h"
#include "manager/import/import.h"
#include "manager/import/library.h"
#include "modules/lstsnmp6/mibsnmp.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/registry.h"

namespace lst::mngr {
namespace {

// ReadDeviceBookFileTimes reads these in order: the contact book time first, then the group book
// time.
constexpr const char* kContactTimeOid = "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.2.3.1.1";
constexpr const char* kGroupTimeOid = "1.3.6.1.4.1.32473.2.3.50.1.3.22.2.2.3.1.1";
// 30 hundredths is under one second, so SetUpDeviceSnmp gives the wrapper 1 second.
constexpr DWORD kDefaultTimeOut = 30;  // hundredths of a second

using CreateEngineAbFn = int (*)(const char*, HWND);
using OpenFn = store::OpenFn;
using CloseFn = store::CloseFn;

// One GET of a text value into out[256]; false (out emptied) on any failure.
bool GetText(CMibSnmp& mib, const char* oid, char* out) {
  // Cleared before the request and again on failure, so callers never see a partial value; out
  // must hold 256 bytes.
  std::memset(out, 0, 256);
  mib.FormPduWithOid(oid);
  if (mib.SnmpGetErrorCode() != 0 || mib.SnmpGetStringValue(out, 256) != 0) {
    std::memset(out, 0, 256);
    return false;
  }
  return true;
}

// The crypto module's sized export: four texts of textSize bytes each.
using DecryptIdFileSizedFn = int (*)(const char* idFilePath, char* text1, char* userName,
                                     char* authPassword, char* privPassword, size_t textSize,
                                     int* authCode, int* privCode);
// The entry point that both the decrypt and the usability check look up.
constexpr const char* kDecryptSized = "DecryptIDFileSized";

}  // namespace

// A REG_SZ value into a zero-filled buffer; false when missing.
bool ReadText(HKEY key, const char* name, char* buf, DWORD size) {
  // len is one less than size, so the last byte stays zero and the text is terminated even when
  // the value fills the buffer. A value of another type counts as missing.
  std::memset(buf, 0, size);
  DWORD type = 0, len = size - 1;
  return RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &len) ==
             ERROR_SUCCESS &&
         type == REG_SZ;
}

bool WriteText(HKEY key, const char* name, const char* text) {
  // The length includes the terminating zero.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

// "TimeOut" under the settings key, created with its default when missing.
DWORD ReadTimeOut(const std::string& settingsKey) {
  Key key;
  DWORD value = kDefaultTimeOut, type = 0, size = sizeof value;
  // Created when missing so the default can be stored; if that fails, the default is returned
  // without writing.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, settingsKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &key.h, nullptr) != ERROR_SUCCESS)
    return kDefaultTimeOut;
  if (RegQueryValueEx(key.h, "TimeOut", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD) {
    // A missing or non-DWORD value is replaced by the default, which is also written back.
    value = kDefaultTimeOut;
    RegSetValueEx(key.h, "TimeOut", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                  sizeof value);
  }
  return value;
}

// False when the key or value is missing or the value is not a DWORD.
bool ReadDword(const std::string& keyPath, const char* name, DWORD& value) {
  Key key;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &key.h) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, size = sizeof value;
  return RegQueryValueEx(key.h, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
             ERROR_SUCCESS &&
         type == REG_DWORD;
}

V3Credentials::~V3Credentials() {
  // explicit_bzero cannot be dropped as a dead store, so the secrets are cleared before the memory
  // is released.
  explicit_bzero(text1, sizeof text1);
  explicit_bzero(userName, sizeof userName);
  explicit_bzero(authPassword, sizeof authPassword);
  explicit_bzero(privPassword, sizeof privPassword);
  authCode = privCode = 0;
}

// Loads the crypto module from the common folder for this call only and frees it on return, after
// the texts are already in c. A nonzero result from the export is success.
bool DecryptCredentials(const std::string& moduleFile, const char* idFilePath, V3Credentials& c) {
  std::string common = CommonFolder();
  if (common.empty() || moduleFile.empty()) return false;
  Library crypto(JoinPath(common, moduleFile));
  if (crypto.get() == nullptr) return false;
  auto decrypt = GetProc<DecryptIdFileSizedFn>(crypto.get(), kDecryptSized);
  if (decrypt == nullptr) return false;
  // One size is passed for all four buffers, so they must all have it.
  static_assert(sizeof c.text1 == sizeof c.userName && sizeof c.text1 == sizeof c.authPassword &&
                sizeof c.text1 == sizeof c.privPassword);
  return decrypt(idFilePath, c.text1, c.userName, c.authPassword, c.privPassword, sizeof c.text1,
                 &c.authCode, &c.privCode) != 0;
}

// Makes the same load and lookup as DecryptCredentials without decrypting anything.
bool CryptoModuleUsable(const std::string& moduleFile) {
  std::string common = CommonFolder();
  if (common.empty() || moduleFile.empty()) return false;
  Library crypto(JoinPath(common, moduleFile));
  return crypto.get() != nullptr && GetProc<DecryptIdFileSizedFn>(crypto.get(), kDecryptSized);
}

// version stays 0 only when the language module cannot load. Otherwise it is 1, unless the last
// selected version is exactly "V3" and IDFilePath is non-empty, which gives 3.
void ReadSnmpVersionSettings(int* version, char idFilePath[260]) {
  *version = 0;
  std::string common = CommonFolder();
  HMODULE lang = common.empty() ? nullptr : LoadLanguageModule(common);
  if (lang == nullptr) {
    MessageBox(nullptr, "Unable to load Language dll", "ADDBK", MB_ICONERROR);
    return;
  }
  *version = 1;
  char keyPath[MAX_PATH] = {};
  // String 515 is the device key path; the module is freed right after it is read.
  LoadLangString(lang, 515, keyPath, sizeof keyPath);
  FreeLibrary(lang);
  Key key;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key.h) != ERROR_SUCCESS) return;
  char text[MAX_PATH];
  if (ReadText(key.h, "Last Selected SNMP Version", text, sizeof text) &&
      std::strcmp(text, "V3") == 0)
    *version = ReadText(key.h, "IDFilePath", idFilePath, MAX_PATH) && idFilePath[0] != '\0' ? 3 : 1;
}

// Falls back to "public" when the key or value is missing; when the language module fails,
// community is left as it was.
void ReadSnmpCommunity(char community[260]) {
  std::string common = CommonFolder();
  HMODULE lang = common.empty() ? nullptr : LoadLanguageModule(common);
  if (lang == nullptr) {
    MessageBox(nullptr, "Unable to load Language dll", kBoxCaptionFixed, MB_ICONERROR);
    return;
  }
  char keyPath[MAX_PATH] = {};
  LoadLangString(lang, 515, keyPath, sizeof keyPath);
  FreeLibrary(lang);
  Key key;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key.h) != ERROR_SUCCESS ||
      !ReadText(key.h, "SNMPCommunityName", community, MAX_PATH))
    std::strcpy(community, "public");
}

SnmpSetup SetUpDeviceSnmp(CMibSnmp& mib, const char* address, int version, const char* idFile,
                          const std::string& cryptoModule, const std::string& settingsKey) {
  // The address by its form: IPX is hex network:node; anything else is an IPv4
  // or IPv6 address or a host name.
  CTarget target;
  IpxAddress ipx(address);
  if (ipx.valid())
    target.set_address(ipx);
  else
    target.set_address(IpAddress(address));
  char community[MAX_PATH] = {};
  // Version 1 uses the community, and version 3 fails the setup without decrypted credentials. Any
  // other version, such as 0, sets neither and goes on.
  if (version == 1) {
    ReadSnmpCommunity(community);
    target.set_readcommunity(community);
    mib.SetCommunityName(community);
    mib.SetSnmpVersion(1);
  } else if (version == 3) {
    mib.SetSnmpVersion(3);
    V3Credentials creds;
    if (!DecryptCredentials(cryptoModule, idFile, creds)) return SnmpSetup::NoCredentials;
    mib.PopulateV3Parameters("", creds.privPassword, creds.userName, creds.authPassword,
                             creds.text1, "", 3, creds.privCode == 1 ? 2 : 3, 1, creds.authCode,
                             creds.privCode);
  }
  // Reading the address back in printable form checks that it parsed; an empty text means it did
  // not.
  GenAddress back;
  target.get_address(back);
  std::string text = back.get_printable();
  if (text.empty()) return SnmpSetup::NoAddress;
  mib.SetIPOrIPXAddress(text.c_str());

  // "TimeOut" counts hundredths of a second: the target keeps them, the wrapper
  // counts seconds.
  DWORD timeOut = ReadTimeOut(settingsKey);
  target.set_timeout(timeOut);
  // 250 hundredths gives the target 250 and the wrapper 2 seconds; anything below 200 gives 1
  // second.
  mib.SetTimeOut(static_cast<int>(timeOut / 100 < 1 ? 1 : timeOut / 100));
  return SnmpSetup::Ok;
}

bool ReadDeviceBookFileTimes(char contactTime[256], char groupTime[256]) {
  // Both outputs start empty, so a false return leaves empty texts.
  std::memset(contactTime, 0, 256);
  std::memset(groupTime, 0, 256);
  LangModule lang;
  if (!lang.ok()) {
    ShowNoLanguageModule();
    return false;
  }
  std::string settingsKey = lang.Text(517);
  char address[257];
  {
    Key key;
    // The device is the one named by "Last Retrieved" under the settings key (string 517), which
    // RecordDevice writes; without it no request is made.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, settingsKey.c_str(), 0, KEY_READ, &key.h) !=
            ERROR_SUCCESS ||
        !ReadText(key.h, "Last Retrieved", address, sizeof address))
      return false;
  }
  int version = 0;
  char idFile[MAX_PATH] = {};
  ReadSnmpVersionSettings(&version, idFile);
  CMibSnmp mib;
  // String 12001 names the crypto module used for version 3.
  if (SetUpDeviceSnmp(mib, address, version, idFile, lang.Text(12001), settingsKey) !=
      SnmpSetup::Ok)
    return false;
  // The group time is requested only when the contact time was read.
  if (!GetText(mib, kContactTimeOid, contactTime)) return false;
  return GetText(mib, kGroupTimeOid, groupTime);
}

// Copies the address and name of device deviceIndex from the device key (string 515) into the
// settings key as the last retrieved device, which ReadDeviceBookFileTimes then uses. Index 2, for
// example, reads "Address2" and "Name2". Each failure shows a box and returns false.
bool RecordDevice(ImportContext& ctx, int deviceIndex, char address[257], char name[257]) {
  // -1 means no device was chosen.
  if (deviceIndex == -1) {
    ctx.Box(211, MB_ICONWARNING | MB_TASKMODAL);
    return false;
  }
  {
    Key device;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, ctx.Text(515).c_str(), 0, KEY_READ, &device.h) !=
        ERROR_SUCCESS) {
      ctx.Box(211, MB_ICONWARNING | MB_TASKMODAL);
      return false;
    }
    std::string n = std::to_string(deviceIndex);
    if (!ReadText(device.h, ("Address" + n).c_str(), address, 257) ||
        !ReadText(device.h, ("Name" + n).c_str(), name, 257)) {
      ctx.Box(342, MB_ICONERROR | MB_TASKMODAL);
      return false;
    }
  }
  Key settings;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, ctx.Text(517).c_str(), 0, KEY_WRITE, &settings.h) !=
      ERROR_SUCCESS) {
    ctx.Box(342, MB_ICONWARNING | MB_TASKMODAL);
    return false;
  }
  if (!WriteText(settings.h, "Last Retrieved", address) ||
      !WriteText(settings.h, "Last RetName", name)) {
    ctx.Box(342, MB_ICONERROR);
    return false;
  }
  return true;
}

// Each list that is not read still has its store file opened for writing and then closed, groups
// first. The first failure shows box 344 and returns false.
bool EnsureUnreadStoreFiles(ImportContext& ctx, const ListImportOptions& o, store::OpenFn open,
                            store::CloseFn close) {
  struct {
    bool read;
    const std::string& file;
  } files[] = {{o.readGroups, o.groupFile}, {o.readContacts, o.contactFile}};
  for (const auto& f : files) {
    if (f.read) continue;
    if (!store::OpenWithRetry(open, close, f.file.c_str(), 'w')) {
      close();
      ctx.Box(344, MB_ICONERROR | MB_TASKMODAL);
      return false;
    }
    close();
  }
  return true;
}

char ImportDeviceBook(ImportContext& ctx, int deviceIndex, HWND owner) {
  // -2 ends the import at once, without a box.
  if (deviceIndex == -2) return 0;
  char address[257], name[257];
  // Recorded first, since reading the time stamps looks up the last retrieved device.
  if (!RecordDevice(ctx, deviceIndex, address, name)) return 0;
  std::string settingsKey = ctx.Text(517);
  char contactTime[256], groupTime[256];
  // Time stamps that cannot be read are stored as empty texts instead of failing the import.
  if (!ReadDeviceBookFileTimes(contactTime, groupTime)) {
    contactTime[0] = '\0';
    groupTime[0] = '\0';
  }
  {
    Key settings;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, settingsKey.c_str(), 0, KEY_WRITE, &settings.h) !=
            ERROR_SUCCESS ||
        !WriteText(settings.h, "ContFile Time", contactTime) ||
        !WriteText(settings.h, "GrpFile Time", groupTime)) {
      ctx.Box(342, MB_ICONERROR);
      return 0;
    }
  }

  std::string common = CommonFolder();
  // The store library (string 584) and the engine (string 585) must both load before the engine
  // runs.
  Library store(JoinPath(common, ctx.Text(584)));
  if (store.get() == nullptr) {
    ctx.Box(334, MB_ICONERROR | MB_TASKMODAL);
    return 0;
  }
  auto open = GetProc<OpenFn>(store.get(), "Open");
  auto close = GetProc<CloseFn>(store.get(), "Close");
  if (open == nullptr || close == nullptr) {
    ctx.Box(102, MB_ICONERROR | MB_TASKMODAL);
    return 0;
  }
  Library engine(JoinPath(common, ctx.Text(585)));
  if (engine.get() == nullptr) {
    ctx.Box(339, MB_ICONERROR | MB_TASKMODAL);
    return 0;
  }
  auto createEngine = GetProc<CreateEngineAbFn>(engine.get(), "CreateEngineAB");
  if (createEngine == nullptr) {
    ctx.Box(102, MB_ICONERROR | MB_TASKMODAL);
    return 0;
  }

  ListImportOptions o;
  o.groupList = JoinPath(ctx.profile, "fax_groupSnmpLst_Group.dat");
  o.contactList = JoinPath(ctx.profile, "fax_SnmpLst_Contact.dat");
  o.contactFile = ctx.Text(150);
  o.groupFile = ctx.Text(151);

  int result = createEngine(address, owner);
  // The engine module is freed right after its one call. On an error result, both list files named
  // above are removed.
  engine.Free();
  EngineAction action = ActionOfEngineResult(result);
  if (action.errorText != 0) {
    ::unlink(o.groupList.c_str());
    ::unlink(o.contactList.c_str());
    ctx.Box(action.errorText, MB_ICONERROR | MB_TASKMODAL);
    return 0;
  }
  o.convertOptions = action.convertOptions;
  o.readGroups = action.readGroups;
  o.readContacts = action.readContacts;
  o.engineResultSaysDone = action.doneWithoutContacts;

  DWORD tx = 0;
  // A nonzero TX7731 value turns on skipNameTest; a missing value leaves it off.
  o.skipNameTest = ReadDword(settingsKey, "TX7731", tx) && tx != 0;

  // A list that is not read still leaves its store file in place.
  if (!EnsureUnreadStoreFiles(ctx, o, open, close)) {
    ::unlink(o.groupList.c_str());
    ::unlink(o.contactList.c_str());
    return 0;
  }
  // The store library is released before the lists are imported.
  store.Free();
  // List files that will not be read are deleted; when neither is read, the import ends here as a
  // success.
  if (!o.readGroups) ::unlink(o.groupList.c_str());
  if (!o.readContacts) ::unlink(o.contactList.c_str());
  if (!o.readGroups && !o.readContacts) return 1;
  return static_cast<char>(ImportDeviceBookLists(ctx, o));
}

// -101 to -106 only set errorText. -107 turns off both lists, -108 contacts and -109 groups; these
// three and 100 set convertOptions, and only the three set doneWithoutContacts. Any other value
// keeps EngineAction's defaults. For example, -108 gives readContacts false and both
// convertOptions and doneWithoutContacts true.
EngineAction ActionOfEngineResult(int result) {
  EngineAction a;
  switch (result) {
    case -101:
      a.errorText = 224;
      return a;
    case -102:
      a.errorText = 225;
      return a;
    case -103:
      a.errorText = 226;
      return a;
    case -104:
      a.errorText = 343;
      return a;
    case -105:
      a.errorText = 102;
      return a;
    case -106:
      a.errorText = 325;
      return a;
    case -107:
      a.readGroups = a.readContacts = false;
      break;
    case -108:
      a.readContacts = false;
      break;
    case -109:
      a.readGroups = false;
      break;
    default:
      break;
  }
  a.convertOptions = result == 100 || result == -107 || result == -108 || result == -109;
  a.doneWithoutContacts = result == -107 || result == -108 || result == -109;
  return a;
}

}  // namespace lst::mngr
