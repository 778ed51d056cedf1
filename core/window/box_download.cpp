#include "core/window/box_download.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/langmodule.h"
#include "core/window/lang_strings.h"
#include "core/window/viewer_session.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "modules/lsthash/lsthash.h"
#include "modules/lstuserauth/lstuserauth.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/lasterror.h"
#include "platform/memblock.h"
#include "platform/msgbox.h"
#include "platform/protect.h"
#include "platform/registry.h"
#include "platform/trace.h"

namespace lst::core {
namespace {

constexpr unsigned kStrInternalError = 102;
constexpr unsigned kStrNoAnswer = 325;
constexpr unsigned kStrNoManager = 335;
constexpr unsigned kStrDeviceKey = 515;
constexpr unsigned kStrSettingsKey = 517;
constexpr unsigned kStrStoreFolder = 520;
constexpr unsigned kStrManagerModule = 583;
constexpr unsigned kStrUserAuthModule = 594;
constexpr unsigned kStrLoginRefused = 595;
constexpr unsigned kStrMustChange = 598;
constexpr unsigned kStrExpired = 599;
constexpr unsigned kStrRestriction = 600;
constexpr unsigned kStrLocked = 601;
constexpr unsigned kStrBoxTimeoutValue = 602;
constexpr unsigned kStrUnreachable = 603;
constexpr unsigned kStrAuthCaption = 11007;
constexpr unsigned kStrCryptoModule = 12001;
constexpr unsigned kStrHashModule = 12003;
constexpr unsigned kStrNoBoxService = 12004;
constexpr unsigned kStrKeyNotKept = 12045;
constexpr int kUserAuthFirstText = 11000;

constexpr DWORD kServiceDisabled = 1260;

template <size_t N>
void Copy(char (&dst)[N], const char* src) {
  size_t n = strnlen(src, N - 1);
  std::memmove(dst, src, n);
  std::memset(dst + n, 0, N - n);
}

template <size_t N>
void Wipe(char (&buf)[N]) {
  lst::SecureZero(buf, N);
}

void AppBox(const char* text) {
  MessageBox(nullptr, text, kCaptionAddressBook, MB_OK | MB_ICONERROR);
}

// A REG_SZ value of HKCU\key into a zero-filled string; false when missing.
bool ReadUserText(const std::string& key, const char* name, std::string& out) {
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  char buf[1024] = {};
  DWORD type = 0, size = sizeof buf - 1;
  LONG rc = RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  out = buf;
  return true;
}

// A module of the module folder, freed when it goes.
class Module {
 public:
  Module(const std::string& folder, const std::string& file)
      : handle_(file.empty() ? nullptr : LoadLibrary(JoinPath(folder, file).c_str())) {}
  explicit Module(const std::string& path) : handle_(LoadLibrary(path.c_str())) {}
  ~Module() {
    if (handle_) FreeLibrary(handle_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  bool ok() const { return handle_ != nullptr; }
  template <typename F>
  F Bind(const char* name) const {
    return handle_ ? GetProc<F>(handle_, name) : nullptr;
  }

 private:
  HMODULE handle_;
};

// A file name from the string table, as it stands.
std::string RawName(const LangModule& lang, unsigned id) {
  return lang.ok() ? lst::ReadLangString(lang.get(), id) : std::string();
}

}  // namespace

std::string SystemBoxDownloadHost::ModuleFolder() {
  char folder[260] = {};
  return GetViewerModuleFolder(folder) == 0 ? std::string(folder) : std::string();
}

bool SystemBoxDownloadHost::UserDnsDomain(std::string& domain) {
  std::string v = lst::ExpandEnv("%USERDNSDOMAIN%");
  if (v.empty() || v == "%USERDNSDOMAIN%") return false;
  domain = v.substr(0, 1023);
  return true;
}

bool SystemBoxDownloadHost::UserName(std::string& name) {
  passwd pw{}, *found = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) != 0 || !found || !found->pw_name)
    return false;
  name = std::string(found->pw_name).substr(0, 511);
  return true;
}

CBoxDownloadContext::CBoxDownloadContext(BoxDownloadHost* host)
    : host_(host ? host : &systemHost_) {
  Reset();
}

void CBoxDownloadContext::Reset() {
  std::memset(&session, 0, sizeof session);
  std::memset(&transfer, 0, sizeof transfer);
  std::memset(&snmp, 0, sizeof snmp);
  boxTimeout = -1;
  std::memset(credentialFilePath, 0, sizeof credentialFilePath);
  autoLoginStatus = 0;
  Wipe(keptPassword);
  std::memset(moduleFolder, 0, sizeof moduleFolder);
  dialogFlags = 0;
  authMode = 0;
  std::memset(domainBuffer, 0, sizeof domainBuffer);
  deviceIndex = 0;
  std::memset(idFilePath, 0, sizeof idFilePath);
  credentialFileMode = 0;
  std::memset(moduleFolder2, 0, sizeof moduleFolder2);
  std::memset(deviceAddress, 0, sizeof deviceAddress);
  domainFromDevice = 0;
  userNotFromWindows = 1;
  retry = 0;
  std::memset(savedDomain, 0, sizeof savedDomain);
}

void CBoxDownloadContext::SetDevice(int index, const char* address) {
  deviceIndex = index;
  Copy(deviceAddress, address ? address : "");
}

bool CBoxDownloadContext::Download() {
  if (!GetUserAuthModulePath()) return false;
  LoadSnmpSettings();
  bool opened = OpenConnection();
  if (opened) CheckService();
  CloseConnection();
  Wipe(keptPassword);
  return opened;
}

bool CBoxDownloadContext::FindModuleFolder() {
  std::string folder = host_->ModuleFolder();
  if (folder.empty() || folder.size() >= sizeof moduleFolder) return false;
  Copy(moduleFolder, folder.c_str());
  return true;
}

bool CBoxDownloadContext::GetUserAuthModulePath() {
  std::string folder = host_->ModuleFolder();
  if (folder.empty() || folder.size() >= sizeof moduleFolder2) return false;
  Copy(moduleFolder2, folder.c_str());
  LangModule lang(folder);
  std::string name;
  if (!lang.ok() || !lang.Name(nullptr, kStrUserAuthModule, name)) return false;
  userAuthModulePath_ = JoinPath(folder, name);
  return true;
}

std::string CBoxDownloadContext::LanguageModulePath() const {
  return JoinPath(moduleFolder2, lst::kLanguageModuleFile);
}

void CBoxDownloadContext::LoadSnmpSettings() {
  LangModule lang(moduleFolder2);
  if (!lang.ok()) {
    MessageBox(nullptr, kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR | MB_TASKMODAL);
    return;
  }
  std::string key;
  if (!lang.Name(nullptr, kStrDeviceKey, key)) return;
  auto clearV3 = [this] {
    lst::SecureZero(snmp.UserName, sizeof snmp.UserName);
    lst::SecureZero(snmp.AuthPassword, sizeof snmp.AuthPassword);
    lst::SecureZero(snmp.PrivPassword, sizeof snmp.PrivPassword);
    std::memset(snmp.IdText, 0, sizeof snmp.IdText);
    snmp.AuthProtocol = snmp.PrivProtocol = 0;
  };
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) {
    clearV3();
    Copy(snmp.Community, lst::snmp::kDefaultCommunity);
    return;
  }
  RegCloseKey(k);
  std::string version, value;
  ReadUserText(key, "Last Selected SNMP Version", version);
  if (version != "V3") {
    // A stale v3 user would never be used, but a stale community would win over v3.
    clearV3();
    Copy(snmp.Community, ReadUserText(key, lst::snmp::kCommunityName, value) ? value.c_str() : "");
    return;
  }
  std::memset(snmp.Community, 0, sizeof snmp.Community);
  if (ReadUserText(key, "IDFilePath", value)) {
    Copy(idFilePath, value.c_str());
    DecryptIdFileIntoSettings();
  }
}

void CBoxDownloadContext::DecryptIdFileIntoSettings() {
  LangModule lang(moduleFolder2);
  Module crypto(moduleFolder2, RawName(lang, kStrCryptoModule));
  auto decrypt = crypto.Bind<DecryptIDFileFn>("DecryptIDFile");
  if (!decrypt) return;
  decrypt(idFilePath, snmp.IdText, snmp.UserName, snmp.AuthPassword, snmp.PrivPassword,
          &snmp.AuthProtocol, &snmp.PrivProtocol);
}

bool CBoxDownloadContext::OpenConnection() {
  Copy(session.Host, deviceAddress);
  DWORD rc = qzBoxOpenConnectionEx(&session, &snmp);
  if (rc) ShowConnectionError(rc);
  return rc == 0;
}

void CBoxDownloadContext::CheckService() {
  Copy(savedDomain, session.Domain);
  if (!CheckServiceStatus()) return;
  if (session.SecurityMode == 2) {
    autoLoginStatus = 0;
  } else {
    PrepareAutoAuth();
    credentialFileMode = 0;
    if (autoLoginStatus == 1) ReadEstFileCredentials();
  }
  ChooseLogin();
}

bool CBoxDownloadContext::CheckServiceStatus() {
  DWORD rc = qzBoxGetServiceStatus(&session);
  // The service answers, but may not be used: the last error says so.
  if (rc == 0 && GetLastError() == kServiceDisabled) rc = kServiceDisabled;
  if (rc) ShowConnectionError(rc);
  return rc == 0;
}

void CBoxDownloadContext::PrepareAutoAuth() {
  GetAutoAuthModeStatus(session.Host, &snmp, &autoLoginStatus);
  if (autoLoginStatus == 0) {
    credentialFilePath[0] = '\0';
    return;
  }
  if (autoLoginStatus != 1) return;
  char mac[260] = {};
  GetMacAddress(session.Host, &snmp, mac);
  // A device that reports no MAC address is named by its address, so that such
  // devices do not share one file (and one stored login).
  std::string name = *mac ? mac : session.Host;
  std::replace_if(name.begin(), name.end(), [](char c) { return c == ':' || c == '/'; }, '-');
  LangModule lang(moduleFolder2);
  std::string store = lang.ok() ? lang.Text(nullptr, kStrStoreFolder) : std::string();
  std::string path = lst::UserProfileDir() + store + name + ".est";
  if (path.size() < sizeof credentialFilePath) Copy(credentialFilePath, path.c_str());
}

void CBoxDownloadContext::ReadEstFileCredentials() {
  Module auth(userAuthModulePath_);
  if (!auth.ok()) return AppBox("Dll handle NULL");
  auto setLang = auth.Bind<SetLangDllPathFn>("SetLangDllPath");
  auto readEst = auth.Bind<ReadEstFileFn>("ReadEstFile");
  if (!setLang || !readEst) return AppBox("Function pointer handle NULL");
  if (setLang(LanguageModulePath().c_str(), kUserAuthFirstText) != 0) return;
  char spare[512] = {}, user[512] = {}, password[512] = {};
  int mode = 0;
  std::memset(domainBuffer, 0, sizeof domainBuffer);
  if (readEst(spare, user, password, domainBuffer, &mode, credentialFilePath) == 0) {
    Copy(session.UserName, user);
    Copy(session.Password, password);
    Copy(session.Domain, domainBuffer);
    credentialFileMode = mode;
  } else {
    std::memset(session.UserName, 0, sizeof session.UserName);
    Wipe(session.Password);
    std::memset(session.Domain, 0, sizeof session.Domain);
    credentialFileMode = 0;
  }
  Wipe(password);
}

void CBoxDownloadContext::ChooseLogin() {
  if (retry) {
    retry = 0;
    if (!RefreshSecuritySettings()) return;
    Copy(savedDomain, session.Domain);
  }
  authMode = GetAuthMode();
  if (authMode == 0 && autoLoginStatus == 0) lst::SecureZero(session.Password, 260);
  if ((authMode == credentialFileMode || authMode == 0) && session.SecurityMode != 2 &&
      AuthenticateAndFetch())
    return;
  PromptCredentials();
}

bool CBoxDownloadContext::RefreshSecuritySettings() {
  DWORD rc = qzBoxGetSecuritySettings(&session);
  if (rc) ShowConnectionError(rc);
  return rc == 0;
}

int CBoxDownloadContext::GetAuthMode() { return qzBoxGetAuthMode(&session); }

void CBoxDownloadContext::PromptCredentials() {
  for (;;) {
    domainFromDevice = 0;
    userNotFromWindows = 1;
    if (retry) {
      retry = 0;
      if (!RefreshSecuritySettings()) return;
      Copy(savedDomain, session.Domain);
    }
    authMode = GetAuthMode();
    std::memset(session.UserName, 0, sizeof session.UserName);
    if (authMode == 0) {
      Wipe(session.Password);
      std::memset(session.Domain, 0, sizeof session.Domain);
      // Anonymous: no dialog can change the outcome, so one try (and its box) ends it.
      AuthenticateAndFetch();
      return;
    }
    if (authMode == 4) {
      std::string domain, user;
      if (autoLoginStatus == 1 && host_->UserDnsDomain(domain)) {
        Copy(session.Domain, domain.c_str());
        if (host_->UserName(user)) {
          Copy(session.UserName, user.c_str());
          userNotFromWindows = 0;
        }
      } else {
        if (autoLoginStatus == 1) {
          Copy(session.Domain, savedDomain);
          domainFromDevice = 1;
        }
        GetDomainInfo();
      }
    }
    SetAuthDialogFlags();
    if (ShowUserAuthDialog() != 1) return;
    if (AuthenticateAndFetch()) {
      if (autoLoginStatus == 1 && session.SecurityMode == 1 && !domainFromDevice)
        CreateEstFileAfterLogin();
      return;
    }
    Copy(session.Domain, savedDomain);
  }
}

void CBoxDownloadContext::SetAuthDialogFlags() {
  if (authMode == 4) {
    dialogFlags = userNotFromWindows ? 28 : 188;
    Copy(domainBuffer, session.Domain);
  } else {
    dialogFlags = 12;
  }
}

int CBoxDownloadContext::ShowUserAuthDialog() {
  Module auth(userAuthModulePath_);
  if (!auth.ok()) return AppBox("Dll handle NULL"), 0;
  auto setLang = auth.Bind<SetLangDllPathFn>("SetLangDllPath");
  auto open = auth.Bind<OpenUserAuthDlgFn>("OpenUserAuthDlg");
  if (!setLang || !open) return AppBox("Function pointer handle NULL"), 0;
  if (setLang(LanguageModulePath().c_str(), kUserAuthFirstText) != 0) return 0;
  char spare[512] = {}, user[512] = {}, password[512] = {};
  Copy(user, session.UserName);
  int rc = open(spare, user, password, domainBuffer, dialogFlags, credentialFilePath);
  if (rc == 1) {
    Copy(session.UserName, user);
    Copy(session.Password, password);
    Copy(session.Domain, domainBuffer);
  }
  Wipe(password);
  return rc;
}

void CBoxDownloadContext::GetDomainInfo() {
  if (qzBoxGetDomainInfo(&session)) OutputDebugString("qzBoxGetDomainInfo Fails");
}

void CBoxDownloadContext::CreateEstFileAfterLogin() {
  Module auth(userAuthModulePath_);
  if (!auth.ok()) return AppBox("Dll handle NULL");
  auto setLang = auth.Bind<SetLangDllPathFn>("SetLangDllPath");
  auto create = auth.Bind<CreateEstFileFn>("CreateEstFile");
  if (!setLang || !create) return AppBox("Function pointer handle NULL");
  if (setLang(LanguageModulePath().c_str(), kUserAuthFirstText) != 0) return;
  if (create(session.Spare, session.UserName, keptPassword, session.Domain, authMode,
             credentialFilePath, 1) != 0)
    AppBox("Est file creation Failed");
}

bool CBoxDownloadContext::AuthenticateAndFetch() {
  DWORD rc = Authenticate();
  if (rc == 0) {
    FetchAddressBook();
    return true;
  }
  ShowAuthError(rc);
  retry = 1;
  return false;
}

DWORD CBoxDownloadContext::Authenticate() {
  session.Enc = 0;
  Copy(keptPassword, session.Password);
  EncryptPassword();
  return qzBoxAuthenticate(&session);
}

void CBoxDownloadContext::EncryptPassword() {
  LangModule lang(moduleFolder2);
  Module crypto(moduleFolder2, RawName(lang, kStrCryptoModule));
  if (!crypto.ok()) return OutputDebugString("Load library of encryption dll failed");
  auto encrypt = crypto.Bind<EntryAesEncryptFn>("Entry_AES_Encrypt");
  if (!encrypt) return;
  char plain[kBoxPasswordBlock] = {}, sealed[kBoxPasswordBlock] = {};
  Copy(plain, session.Password);
  int length = static_cast<int>(std::strlen(plain));
  if (encrypt(plain, sealed, &length) && length > 0 &&
      length <= static_cast<int>(sizeof sealed)) {
    std::string text = EncodePassword(sealed, length);
    // A password that cannot be encoded whole goes plain, as without a key.
    if (!text.empty() && text.size() < sizeof session.Password) {
      session.Enc = 1;
      Copy(session.Password, text.c_str());
    }
    lst::SecureZero(text.data(), text.size());
  }
  Wipe(plain);
  Wipe(sealed);
}

std::string CBoxDownloadContext::EncodePassword(const char* bytes, int length) {
  LangModule lang(moduleFolder2);
  Module hash(moduleFolder2, RawName(lang, kStrHashModule));
  if (!hash.ok()) {
    OutputDebugString("Load library of hash dll failed");
    return {};
  }
  auto base64 = hash.Bind<EncodeBase64Fn>("Encode_BASE64");
  if (!base64) return {};
  const char* first = base64(bytes, length);
  std::string text = first ? first : "";
  auto decorate = hash.Bind<AddPrefixSuffixFn>("Add_Prefix_Suffix");
  if (!decorate) return text;
  char decorated[512] = {};
  int n = static_cast<int>(text.size());
  decorate(text.c_str(), decorated, &n, 1);
  const char* second = n > 0 ? base64(decorated, n) : nullptr;
  return second ? std::string(second) : std::string();
}

void CBoxDownloadContext::FetchAddressBook() {
  if (!CreateAndCheckBook() || !DownloadBook()) return;
  ImportIntoStore();
  ReleaseAddressBook();
}

bool CBoxDownloadContext::CreateAndCheckBook() {
  ReadBoxTimeout();
  DWORD rc = qzBoxCreateAddressBook(&session, boxTimeout);
  if (rc) {
    OutputDebugString("qzBoxCreateAddressBook Fails");
  } else if ((rc = qzBoxCheckStatus(&session, &transfer)) != 0) {
    OutputDebugString("qzBoxCheckStatus Fails");
  }
  if (rc) ShowConnectionError(rc);
  return rc == 0;
}

void CBoxDownloadContext::ReadBoxTimeout() {
  boxTimeout = -1;
  if (!FindModuleFolder()) return;
  LangModule lang(moduleFolder);
  std::string key, name;
  if (!lang.ok() || !lang.Name(nullptr, kStrSettingsKey, key) ||
      !lang.Name(nullptr, kStrBoxTimeoutValue, name))
    return;
  HKEY k = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return;
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueEx(k, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD)
    boxTimeout = static_cast<int32_t>(value);
  RegCloseKey(k);
}

bool CBoxDownloadContext::DownloadBook() {
  DWORD rc = qzBoxGetAddressBook(&session, &transfer, nullptr, nullptr, nullptr, boxTimeout);
  if (rc) {
    OutputDebugString("qzBoxGetAddressBook Fails");
    ShowConnectionError(rc);
  }
  return rc == 0;
}

void CBoxDownloadContext::ImportIntoStore() {
  if (!transfer.Block) return;
  LangModule lang(moduleFolder2);
  if (!lang.ok()) return;
  std::string name;
  if (!lang.Name(nullptr, kStrManagerModule, name)) return;
  Module manager(moduleFolder2, name);
  if (!manager.ok()) {
    MessageBox(nullptr, lang.Text(nullptr, kStrNoManager).c_str(), kCaptionAddressBook,
               MB_ICONERROR);
    return;
  }
  if (auto import = manager.Bind<GetAddressBookFtpFn>("GetAddressBookFTP"))
    import(deviceIndex, reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(transfer.Block)));
}

void CBoxDownloadContext::ReleaseAddressBook() {
  if (qzBoxReleaseAddressBook(&session)) {
    DWORD rc = GetLastError();
    OutputDebugString("qzBoxReleaseAddressBook Fails");
    ShowConnectionError(rc);
  }
  if (transfer.Block) GlobalFree(reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(transfer.Block)));
  transfer.Block = 0;
}

void CBoxDownloadContext::CloseConnection() {
  if (qzBoxCloseConnectionEx(&session)) OutputDebugString("qzBoxCloseConnectionEx Fails");
}

bool CBoxDownloadContext::IsIpxLengthHost() const {
  size_t n = strnlen(session.Host, sizeof session.Host);
  return n >= 16 && n <= 21;
}

bool CBoxDownloadContext::ErrorBoxLanguage(const LangModule& lang, DWORD code) const {
  if (!lang.ok()) {
    MessageBox(nullptr, kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR | MB_TASKMODAL);
    return false;
  }
  TraceF("%s", LanguageModulePath().c_str());
  TraceF("Error code = %d", static_cast<int>(code));
  return true;
}

void CBoxDownloadContext::ShowConnectionError(DWORD code) {
  LangModule lang(moduleFolder2);
  if (!ErrorBoxLanguage(lang, code)) return;
  unsigned id = 0;
  switch (code) {
    case 3: id = kStrInternalError; break;
    case 10: id = kStrNoAnswer; break;
    case 12002:
    case 12029: id = kStrUnreachable; break;
    case 12004: id = IsIpxLengthHost() ? kStrNoBoxService : kStrUnreachable; break;
    case 4319: id = kStrNoBoxService; break;
    case 12045: id = kStrKeyNotKept; break;
    default: return;
  }
  MessageBox(nullptr, lang.Text(nullptr, id).c_str(), kCaptionAddressBook,
             MB_ICONERROR | MB_TASKMODAL);
}

void CBoxDownloadContext::ShowAuthError(DWORD code) {
  LangModule lang(moduleFolder2);
  if (!ErrorBoxLanguage(lang, code)) return;
  unsigned id = kStrLoginRefused;
  switch (code) {
    case 1325: id = kStrRestriction; break;
    case 1330: id = kStrExpired; break;
    case 1907: id = kStrMustChange; break;
    case 1909: id = kStrLocked; break;
    case 12004:
    case 12029: id = kStrUnreachable; break;
    case 12045: id = kStrKeyNotKept; break;
    default: break;
  }
  MessageBox(nullptr, lang.Text(nullptr, id).c_str(), lang.Text(nullptr, kStrAuthCaption).c_str(),
             MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace lst::core
