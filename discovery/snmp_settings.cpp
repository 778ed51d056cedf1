/*
 * Works out where a caller's SNMP settings live (ToolPaths) and reads and writes them there. The
 * version and IdFile paths go to HKCU or an INI file, the community goes to HKCU or to printer
 * data, and SNMPv3 credentials go to an IdFile through a dynamically loaded crypto library.
 * CSNMPRegistry reads stored settings and can test V3 access to one address. EnablingRules and
 * RadioOfStoredVersion hold the dialog's pure decision rules. Every read and write takes a
 * ToolPaths from BuildToolPaths, so that result must be built for the matching PathsFor use.
 */
#include "discovery/snmp_settings.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "modules/lstcrypt/lstcrypt.h"
#include "modules/lstsnmp6/mibsnmp.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/printerdata.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace lst::seek {

namespace {

// Upper bound for community values read from the registry and for the size of printer data.
constexpr size_t kValueLimit = 260;

// Module-mode table. key is matched against the module key; folder is appended to the settings
// base and communityFolder to the community base.
struct ModuleTool {
  const char* key;
  const char* folder;
  const char* communityFolder;
};
constexpr ModuleTool kModuleTools[] = {
    {"LST", "Listara", "Listara"},         {"TWAIN", "TW", "TW"},
    {"KEEPR", "KPR", "KPR"},               {"Pullwick", "PQ", "PQ"},
    {"LY", "Lookyon", "Lookyon"},          {"VIGIL", "RM-Vigil", "RM-Vigil\\PrinterDiscovery"},
    {"Installer", "Installer", "Installer"},
};

// Numeric-caller table. Each entry lists up to four caller numbers, with 0 marking an unused slot.
struct NumericTool {
  int ids[4];
  const char* folder;  // null: the profile text goes straight after the key
  int profileText;     // 0: none
};
constexpr NumericTool kNumericTools[] = {
    {{129, 143, 162, 0}, "PQ", 222},       {{130, 144, 154, 0}, "RM-Vigil", 217},
    {{132, 146, 152, 0}, "Listara", 214},  {{133, 147, 153, 0}, "KPR", 218},
    {{134, 148, 155, 166}, nullptr, 216},  {{141, 163, 0, 0}, nullptr, 223},
    {{131, 145, 161, 0}, nullptr, 0},
};

// The comparison is exact and case-sensitive.
bool IsOneOf(const std::string& key, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (key == k) return true;
  return false;
}

// An empty b returns a without a trailing backslash.
std::string KeyJoin(const std::string& a, const std::string& b) { return b.empty() ? a : a + "\\" + b; }

// withZero includes the terminating NUL in the stored size.
bool SetText(HKEY h, const char* name, const std::string& text, bool withZero) {
  DWORD size = static_cast<DWORD>(text.size() + (withZero ? 1 : 0));
  return RegSetValueEx(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size) ==
         ERROR_SUCCESS;
}

// The module's "COMMUNITY_NAME" check names the printer-data value. When it is empty,
// kPrinterCommunity is used.
std::string PrinterValueName() {
  std::string name = LDDM::GetDiscoveryModule()->GetCheck("COMMUNITY_NAME");
  return name.empty() ? kPrinterCommunity : name;
}

}  // namespace

// Starts from text 139 as the base key. Module mode chooses by module key and numeric callers
// choose by number, and the profile text chosen here also names the IdFile.
ToolPaths BuildToolPaths(int caller, PathsFor use, const SeekLanguage& lang) {
  ToolPaths p;
  std::string base = lang.Text(139);
  std::string profileText;
  if (ModuleMode(caller)) {
    LDDM::CDiscoveryModule* m = LDDM::GetDiscoveryModule();
    p.moduleKey = m->GetKey();
    profileText = lang.Text(m->GenericResIDs.GetID("VIGIL_REG_PATH"));
    p.communityHandling = m->GenericResIDs.GetID("SNMPCOMMNAME") == 1;
    std::string communityBase = lang.Text(m->GenericResIDs.GetID("RM3_REG_BASE"));
    p.settingsKey = base;
    // The loop does not break, but each key in the table is distinct, so at most one entry
    // applies. Installer for Store use keeps the bare base.
    for (const ModuleTool& t : kModuleTools) {
      if (p.moduleKey != t.key) continue;
      bool storeInstaller = use == PathsFor::Store && p.moduleKey == "Installer";
      p.settingsKey = storeInstaller ? base : KeyJoin(base, t.folder);
      p.communityKey = KeyJoin(communityBase, t.communityFolder);
    }
    // FAX, WIA and PD use an INI file, and their settings key is base plus profile text with no
    // separator. PD for Store use gets the bare base.
    if (IsOneOf(p.moduleKey, {"FAX", "WIA", "PD"})) {
      p.useIni = true;
      bool storePd = use == PathsFor::Store && p.moduleKey == "PD";
      p.settingsKey = storePd ? base : base + profileText;
    }
    // FAX and PD keep the community in printer data instead of the registry.
    p.printerCommunity = IsOneOf(p.moduleKey, {"FAX", "PD"});
  } else {
    p.settingsKey = base;
    for (const NumericTool& t : kNumericTools) {
      bool hit = false;
      // Example: caller 148 matches the fifth entry. It has no folder, so settingsKey is base +
      // Text(216). The last entry has profile text 0, which leaves settingsKey equal to base.
      for (int id : t.ids) hit = hit || (id != 0 && id == caller);
      if (!hit) continue;
      profileText = t.profileText ? lang.Text(t.profileText) : "";
      p.settingsKey = t.folder ? KeyJoin(base, t.folder) : base + profileText;
    }
    // Among numeric callers, only 141 and 163 use the INI file.
    p.useIni = caller == 141 || caller == 163;
  }
  // The profile text is appended twice. Example: profile text "X" gives stem dir+"XX", IdFile
  // dir+"XX.id" and backup dir+"XXLastselectedIDfile.id". An empty profile text makes the IdFile
  // ".id" in the profile directory.
  p.profileStem = UserProfileDir() + profileText + profileText;
  p.idFile = p.profileStem + ".id";
  p.backupIdFile = p.profileStem + "LastselectedIDfile.id";
  p.iniFile = UserProfileDir() + lang.Text(260);
  return p;
}

// Loads the caller's language library just for this call.
ToolPaths BuildToolPaths(int caller, PathsFor use) {
  SeekLanguage lang(caller);
  return BuildToolPaths(caller, use, lang);
}

// Returns an empty path for callers that are not in module mode.
std::string GetToolRegistryPath() {
  if (!ModuleMode(nCaller)) return {};
  return BuildToolPaths(nCaller, PathsFor::Dialog).communityKey;
}

// The caller argument is not used; every caller gets the same resolved library.
std::string GetLanguageModulePath(int) {
  // The plain name of callers 129, 143 and 162 resolves to the library's folder too.
  return ResolveModule("lstseekres6.dll");
}

// Reads the whole source into memory, writes it to to + ".tmp" with mode 0600, then renames the
// temp file over the target. A short write, or a failing fchmod, close or rename, removes the temp
// file and leaves the target untouched.
bool CopyIdFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string temp = to + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ok = ::fchmod(fd, 0600) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), to.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

void CopyLastSelectedIdFile(int mode) { CopyIdFileBackup(BuildToolPaths(nCaller, PathsFor::Dialog), mode); }

// Mode 1 restores the backup over the IdFile. Mode 2 always copies the IdFile to the backup, and
// mode 3 does so only when no backup exists. Any other mode does nothing.
void CopyIdFileBackup(const ToolPaths& p, int mode) {
  if (mode == 1) CopyIdFile(p.backupIdFile, p.idFile);
  if (mode == 2 || (mode == 3 && !FileExists(p.backupIdFile))) CopyIdFile(p.idFile, p.backupIdFile);
}

// Reads up to limit bytes into a zeroed buffer one byte larger, so it always ends in a NUL. c_str
// cuts at the first NUL. On failure out is left unchanged.
bool ReadRegText(const std::string& key, const char* value, size_t limit, std::string& out) {
  RegKey k;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS) return false;
  std::string buf(limit + 1, '\0');
  DWORD size = static_cast<DWORD>(limit), type = 0;
  if (RegQueryValueEx(k.h, value, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) !=
      ERROR_SUCCESS)
    return false;
  out = buf.c_str();
  return true;
}

// For printer data, a first call with a null buffer asks for the size. A failure, or a size over
// 260, gives kDefaultCommunity; otherwise the second call reads into the buffer.
std::string ReadCommName(const ToolPaths& paths, HANDLE printer) {
  if (paths.printerCommunity) {
    std::string name = PrinterValueName();
    DWORD needed = 0, type = 0;
    DWORD rc = GetPrinterData(printer, name.c_str(), &type, nullptr, 0, &needed);
    if ((rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) || needed > kValueLimit) return kDefaultCommunity;
    char buf[kValueLimit + 1] = {};
    if (GetPrinterData(printer, name.c_str(), &type, reinterpret_cast<BYTE*>(buf), kValueLimit,
                       &needed) != ERROR_SUCCESS)
      return kDefaultCommunity;
    return buf;
  }
  std::string community;
  if (!ReadRegText(paths.communityKey, kCommunityValue, kValueLimit, community)) return kDefaultCommunity;
  return community;
}

// The printer path returns 1 when SetPrinterData succeeds. The registry path creates the community
// key if it is missing.
int WriteCommName(const ToolPaths& paths, const std::string& community, HANDLE printer) {
  if (paths.printerCommunity) {
    std::string name = PrinterValueName();
    return SetPrinterData(printer, name.c_str(), REG_SZ,
                          reinterpret_cast<const BYTE*>(community.c_str()),
                          static_cast<DWORD>(community.size() + 1)) == ERROR_SUCCESS;
  }
  RegKey k;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, paths.communityKey.c_str(), 0, nullptr, 0, KEY_WRITE,
                     nullptr, &k.h, nullptr) == ERROR_SUCCESS)
    SetText(k.h, kCommunityValue, community, true);
  return 0;
}

// The SNMP version is always written. The two path values are written only for versions 3 and 13,
// so any other version leaves the stored paths as they were.
bool WriteVersionAndPaths(const ToolPaths& paths, DWORD version, const std::string& idFilePath,
                          const std::string& lastSelected) {
  RegKey k;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, paths.settingsKey.c_str(), 0, nullptr, 0, KEY_WRITE,
                     nullptr, &k.h, nullptr) != ERROR_SUCCESS)
    return false;
  if (RegSetValueEx(k.h, kSnmpVersion, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version),
                    sizeof version) != ERROR_SUCCESS)
    return false;
  if (version != 3 && version != 13) return true;
  return SetText(k.h, kIdFilePathValue, idFilePath, false) &&
         SetText(k.h, kLastSelectedIdFilePath, lastSelected, false);
}

// INI tools get only the version key here. Unlike WriteIniSettings, this leaves the rest of the
// section untouched.
bool WriteV1V2Version(const ToolPaths& paths) {
  const DWORD version = kVersionCodes[0];  // no IdFile values go with it
  if (!paths.useIni) return WriteVersionAndPaths(paths, version, "", "");
  std::string v = std::to_string(version);
  return WritePrivateProfileString(kIniSection, kSnmpVersion, v.c_str(), paths.iniFile.c_str());
}

// Creates the folder with mode 0700 and the file with mode 0600 when it is missing; O_EXCL leaves
// an existing file alone. Passing a null key then deletes the whole section, so any other keys in
// it are dropped before the version and path are written.
bool WriteIniSettings(const ToolPaths& paths, DWORD version, const std::string& idFilePath) {
  std::string folder = paths.iniFile.substr(0, paths.iniFile.rfind('/'));
  MakeDirs(folder, 0700);
  // Made for this user only; the INI layer keeps the mode when it rewrites it.
  int fd = ::open(paths.iniFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  const char* file = paths.iniFile.c_str();
  WritePrivateProfileString(kIniSection, nullptr, nullptr, file);
  std::string v = std::to_string(version);
  return WritePrivateProfileString(kIniSection, kSnmpVersion, v.c_str(), file) &&
         WritePrivateProfileString(kIniSection, kIdFilePathValue, idFilePath.c_str(), file);
}

// Zeroes all four buffers so that the decrypted credentials do not outlive the object.
V3Credentials::~V3Credentials() {
  for (char* t : {text1, user, auth, priv}) explicit_bzero(t, kSize);
  authCode = privCode = 0;
}

// An empty name loads nothing. Missing exports leave the pointers null, and then Decrypt and
// Encrypt return false.
CryptoModule::CryptoModule(const std::string& file) {
  if (file.empty()) return;
  module_ = LoadLibrary(ResolveModule(file).c_str());
  if (!module_) return;
  decrypt_ = GetProcAddress(module_, "DecryptIDFileSized");
  encrypt_ = GetProcAddress(module_, "EncryptIDFileSized");
}

CryptoModule::~CryptoModule() {
  if (module_) FreeLibrary(module_);
}

// Every buffer holds kSize bytes, and that size is passed along. A nonzero result means the file
// decrypted.
bool CryptoModule::Decrypt(const std::string& idFile, V3Credentials& c) const {
  if (!decrypt_) return false;
  return reinterpret_cast<DecryptIDFileSizedFn>(decrypt_)(idFile.c_str(), c.text1, c.user, c.auth,
                                                           c.priv, V3Credentials::kSize,
                                                           &c.authCode, &c.privCode) != 0;
}

bool CryptoModule::Encrypt(const std::string& idFile, const char* user, const char* auth,
                           const char* priv, int authCode, int privCode) const {
  if (!encrypt_) return false;
  // kIdFileTag fills the first text field, and the codes are passed by pointer. A nonzero result
  // means the file was written.
  return reinterpret_cast<EncryptIDFileSizedFn>(encrypt_)(idFile.c_str(), kIdFileTag, user, auth,
                                                           priv, &authCode, &privCode,
                                                           V3Credentials::kSize) != 0;
}

// Callers that are not in module mode get "", so CryptoModule loads no library for them.
std::string CryptoModuleFile(int caller, const SeekLanguage& lang) {
  if (!ModuleMode(caller)) return {};
  return lang.Text(LDDM::GetDiscoveryModule()->GenericResIDs.GetID("BLOWFISH64"));
}

CSNMPRegistry::CSNMPRegistry(int caller, PathsFor use)
    : caller_(caller), paths_(BuildToolPaths(caller, use)) {}

// The version value must exist for success. IdFilePath is optional: a missing value leaves path
// empty. Both results are cached in the members.
bool CSNMPRegistry::ReadVersionAndIdFile(DWORD& version, std::string& path) {
  RegKey k;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, paths_.settingsKey.c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS)
    return false;
  DWORD v = 0, size = sizeof v, type = 0;
  if (RegQueryValueEx(k.h, kSnmpVersion, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) !=
      ERROR_SUCCESS)
    return false;
  version = version_ = v;
  path.clear();
  ReadRegText(paths_.settingsKey, kIdFilePathValue, MAX_PATH, path);
  idFilePath_ = path;
  return true;
}

bool CSNMPRegistry::ReadLastSelectedIdFile(std::string& path) {
  RegKey k;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, paths_.settingsKey.c_str(), 0, KEY_READ, &k.h) != ERROR_SUCCESS)
    return false;
  // Succeeds as long as the key opens, even when the value is missing; path is then empty.
  path.clear();
  ReadRegText(paths_.settingsKey, kLastSelectedIdFilePath, MAX_PATH, path);
  lastSelected_ = path;
  return true;
}

// Needs the file to exist and the section to be present, compared without case. A missing version
// reads as 0.
bool CSNMPRegistry::ReadIniSettings(DWORD& version, std::string& path) {
  const char* file = paths_.iniFile.c_str();
  if (!FileExists(paths_.iniFile)) return false;
  char names[4096] = {};
  GetPrivateProfileSectionNames(names, sizeof names, file);
  bool found = false;
  // The names buffer holds NUL-separated names and ends with an empty name.
  for (const char* n = names; *n; n += std::strlen(n) + 1) found = found || strcasecmp(n, kIniSection) == 0;
  if (!found) return false;
  version = GetPrivateProfileInt(kIniSection, kSnmpVersion, 0, file);
  char buf[MAX_PATH + 1] = {};
  GetPrivateProfileString(kIniSection, kIdFilePathValue, "", buf, sizeof buf, file);
  path = buf;
  return true;
}

// A null or empty address counts as success. Otherwise the call needs an existing IdFile, module
// mode and credentials that decrypt. The security level is 3 when privCode is 2 or 4, otherwise 2.
// Success means the value at the queried OID comes back without error and starts with a letter or
// digit.
bool CSNMPRegistry::TestV3Access(const char* address) {
  if (!address || !*address) return true;
  if (!FileExists(paths_.idFile) || !ModuleMode(caller_)) return false;
  SeekLanguage lang(caller_);
  CryptoModule crypto(CryptoModuleFile(caller_, lang));
  V3Credentials c;
  if (!crypto.Decrypt(paths_.idFile, c)) return false;
  CMibSnmp snmp;
  snmp.SetSnmpVersion(3);
  snmp.SetTimeOut(3);
  if (paths_.communityHandling) snmp.SetReadCommunity(ReadCommName(paths_, nullptr).c_str());
  int level = (c.privCode == 2 || c.privCode == 4) ? 3 : 2;
  snmp.PopulateV3Parameters("", c.priv, c.user, c.auth, c.text1, "", 3, level, 1, c.authCode,
                            c.privCode);
  if (snmp.SetIPOrIPXAddress(address) != 0) return false;
  snmp.FormPduWithOid("1.3.6.1.2.1.43.5.1.1.16.1");
  const char* reply = snmp.SnmpGetErrorCode() == 0 ? snmp.SnmpGetPtrToStringValue() : nullptr;
  return reply && std::isalnum(static_cast<unsigned char>(reply[0]));
}

// s.version is the radio index: 0 is V1, 1 is V3 and 2 is Both. The community is enabled unless V3
// alone is chosen. V1 needs only a community, if the community is handled at all.
SnmpDialogEnables EnablingRules(const SnmpDialogState& s) {
  SnmpDialogEnables e;
  e.community = s.version != 1;
  bool communityOk = !s.communityHandling || s.community;
  if (s.version == 0) {
    e.ok = communityOk;
    return e;
  }
  e.v3Radios = true;
  bool v3Ok;
  if (s.v3Option == 0) {
    e.idFile = true;
    v3Ok = s.browsed;
  } else {
    e.user = e.auth = e.authList = e.privList = true;
    // With privacy index 0 the privacy edit is disabled and emptied, and no privacy text is
    // required.
    e.priv = s.privIndex != 0;
    e.emptyPriv = s.privIndex == 0;
    v3Ok = s.user && s.auth && (s.privIndex == 0 || s.priv);
  }
  // V3 alone skips the community. Both needs V3 and the community to be valid. Example: Both, the
  // user way, user and auth filled, privacy index 0, community handled but empty: OK is false.
  e.ok = v3Ok && (s.version == 1 || communityOk);
  return e;
}

// Example: 3 gives 1. 13 gives 2 when bothEnabled, otherwise 0 with *clearPath true. Any other
// value gives 0.
int RadioOfStoredVersion(DWORD version, bool bothEnabled, bool* clearPath) {
  if (clearPath) *clearPath = false;
  if (version == 3) return 1;
  if (version == 13) {
    if (bothEnabled) return 2;
    if (clearPath) *clearPath = true;
  }
  return 0;
}

// Removes every byte of 0x80 or above and reports whether anything was removed. Example:
// "a\xC3\xA9b" becomes "ab" and the result is true.
bool DropNonAscii(std::string& text) {
  size_t before = text.size();
  std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return text.size() != before;
}

}  // namespace lst::seek
