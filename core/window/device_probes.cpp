/*
 * Asks a device questions over SNMP on behalf of the window's core. DeviceProbes reads the device
 * list and settings from registry keys named by language-module strings, and prepares a CMibSnmp
 * session either as v1 with a community name or as v3 with credentials that a crypto library,
 * loaded per call, decrypts. RunBookProbe backs both book probes and sets reachability, the
 * contact and group counts and the FTP-path flag. ProbeDeviceCapabilities sets the core's fax and
 * e-mail flags from the device behind a printer. The capacity is cached per current device index
 * until ForgetDeviceBookCapacity, and failed GETs are logged when "EnableLog" allows.
 */
#include "core/window/device_probes.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>

#include <cstring>
#include <memory>

#include "common/device_selection.h"
#include "core/window/lang_strings.h"
#include "faxbook/fax_files.h"
#include "modules/lstcrypt/lstcrypt.h"
#include "modules/lstsnmp6/mibsnmp.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/printers.h"
#include "platform/registry.h"

namespace lst::core {

namespace {

// The language-module text id that names the crypto library's file.
constexpr unsigned kCryptoModuleString = 12001;

// The tables are matched as substrings anywhere in the id. DeviceFamilyOf tests kFamily1 first, so
// an id containing entries of both tables counts as family 1.
const char* const kFamily1[] = {"1.3.6.1.4.1.32473.2.3.21", "1.3.6.1.4.1.32473.2.3.24",
                                "1.3.6.1.4.1.32473.2.3.35", "1.3.6.1.4.1.32473.2.3.42"};
const char* const kFamily2[] = {
    "1.3.6.1.4.1.32473.2.3.36", "1.3.6.1.4.1.32473.2.3.37", "1.3.6.1.4.1.32473.2.3.41",
    "1.3.6.1.4.1.32473.2.3.40", "1.3.6.1.4.1.32473.2.3.43", "1.3.6.1.4.1.32473.2.3.44",
    "1.3.6.1.4.1.32473.2.3.45", "1.3.6.1.4.1.32473.2.3.50", "1.3.6.1.4.1.32473.2.3.48",
    "1.3.6.1.4.1.32473.2.3.49", "1.3.6.1.4.1.32473.2.3.51", "1.3.6.1.4.1.32473.2.3.53",
    "1.3.6.1.4.1.32473.2.3.54"};
const char* const kKind1[] = {"1.3.6.1.4.1.32473.2.3.14"};
const char* const kKind2[] = {"1.3.6.1.4.1.32473.2.3.15", "1.3.6.1.4.1.32473.2.3.16"};

// Returns true at the first entry found anywhere in the text. An empty text gives false.
template <size_t N>
bool ContainsAny(const std::string& text, const char* const (&list)[N]) {
  for (const char* t : list)
    if (text.find(t) != std::string::npos) return true;
  return false;
}

// The address a request goes to: IPv6 and IPX by their form, all else through
// IpAddress (host names resolved); empty when refused.
std::string NormalisedAddress(const std::string& text, bool* ipx) {
  *ipx = false;
  // Text with two colons is read as IPv6. Otherwise it is read as IPX if that form is valid, and
  // as an IP address or host name if not.
  GenAddress form;
  if (IsIpv6AddressText(text.c_str())) {
    form = IpAddress(text.c_str());
  } else {
    IpxAddress asIpx(text.c_str());
    if (asIpx.valid()) {
      form = asIpx;
      *ipx = true;
    } else {
      form = IpAddress(text.c_str());
    }
  }
  // Passing the address into CTarget and back gives the text actually used for the request. An
  // empty result makes callers treat the device as unreachable.
  CTarget target;
  target.set_address(form);
  GenAddress normalised;
  target.get_address(normalised);
  return normalised.get_printable();
}

// The four texts and two codes of the credentials file, wiped when they go.
struct V3Credentials {
  // One zeroed block of size * 4 chars holds four slots, each size long. With size 100, b starts
  // at 100, c at 200 and d at 300. explicit_bzero wipes the block before unique_ptr frees it.
  explicit V3Credentials(size_t size) : size(size), buf(new char[size * 4]()) {}
  ~V3Credentials() { explicit_bzero(buf.get(), size * 4); }
  char* a() { return buf.get(); }
  char* b() { return buf.get() + size; }
  char* c() { return buf.get() + size * 2; }
  char* d() { return buf.get() + size * 3; }
  size_t size;
  std::unique_ptr<char[]> buf;
  int code1 = 0, code2 = 0;
};

}  // namespace

bool IsIpv6AddressText(const char* text) {
  // "::1" gives true, and "host:80" gives false because it has only one colon.
  const char* first = std::strchr(text, ':');
  return first != nullptr && std::strchr(first + 1, ':') != nullptr;
}

// Only IPv4 results are asked for, and only the first one is used. If the lookup fails, the text
// is accepted when it is already a dotted IPv4 literal. inet_ntop writes the result back as text.
bool ResolveHostToIpv4(const std::string& host, std::string* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* list = nullptr;
  in_addr found{};
  if (getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0 && list != nullptr) {
    found = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
    freeaddrinfo(list);
  } else if (inet_pton(AF_INET, host.c_str(), &found) != 1) {
    return false;
  }
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &found, text, sizeof text);
  *address = text;
  return true;
}

bool ResolvePrinterDeviceAddress(const std::string& printerName, std::string* address) {
  // Skips the first '/' and the character after it, then cuts at the first character from ends. An
  // empty ends keeps the whole rest, because find_first_of("") finds nothing.
  auto hostAfterSlashes = [](const std::string& text, const char* ends, std::string* out) {
    size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    std::string rest = slash + 2 <= text.size() ? text.substr(slash + 2) : std::string();
    *out = rest.substr(0, rest.find_first_of(ends));
    return true;
  };
  // A shared web printer named by its URL.
  if (printerName.find('\\') != std::string::npos &&
      printerName.find("http:") != std::string::npos) {
    std::string rest;
    if (!hostAfterSlashes(printerName, "", &rest)) return false;
    *address = rest.substr(0, rest.find(rest.find(':') != std::string::npos ? ':' : '\\'));
    return true;
  }
  lst::printers::PrinterInfo info;
  if (!lst::printers::GetPrinterInfo(printerName, &info)) return false;
  auto trimmed = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  // Trailing spaces are trimmed from both the port and the printer name before matching.
  std::string port = trimmed(info.port);
  std::string name = trimmed(printerName);
  // The scheme is the port text before the first ':', lowercased. With no ':', it is the whole
  // port.
  std::string scheme = port.substr(0, port.find(':'));
  for (char& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // A server's queue: UNC names, and smb device URIs.
  bool uncPort = port.find("\\\\") != std::string::npos;
  // For smb, the printer layer's address is used. Otherwise, for "\\\\srv\\q", the server is
  // "srv". Either way the server is resolved to IPv4.
  if (uncPort || name.find("\\\\") != std::string::npos || scheme == "smb") {
    std::string server = info.address;
    if (scheme != "smb") {
      const std::string& unc = uncPort ? port : name;
      std::string rest = unc.substr(unc.find("\\\\") + 2);
      server = rest.substr(0, rest.find('\\'));
    }
    return ResolveHostToIpv4(server, address);
  }
  // Network ports: their host; internet printing: the URI's host, maybe empty.
  if (scheme == "socket" || scheme == "lpd") {
    *address = info.address;
    return !address->empty();
  }
  // These schemes succeed even when the printer layer gave no address.
  if (scheme == "ipp" || scheme == "ipps" || scheme == "https" || scheme == "http") {
    *address = info.address;
    return true;
  }
  // A port named by a plain address.
  GenAddress plain(port.c_str());
  // Only a port whose text is itself a valid IP or IPX address is taken as the device address.
  if (plain.valid() &&
      (plain.get_type() == Address::type_ip || plain.get_type() == Address::type_ipx)) {
    *address = port;
    return true;
  }
  return false;
}

int DeviceFamilyOf(const std::string& sysObjectId) {
  if (ContainsAny(sysObjectId, kFamily1)) return 1;
  if (ContainsAny(sysObjectId, kFamily2)) return 2;
  return 0;
}

int CapabilityKindOf(const std::string& sysObjectId) {
  if (ContainsAny(sysObjectId, kKind1)) return 1;
  if (ContainsAny(sysObjectId, kKind2)) return 2;
  return 0;
}

std::string SnmpLogLineAt(const std::tm& local, int millis, const std::string& oid, int code) {
  return lst::faxbook::LogLineAt(local, millis, "snmp.get", oid, code);
}

// The settings key path is language text 517. Without the module, no path is read.
bool DeviceProbes::SettingsPath(std::string* path) {
  LangModule lang(core_.m_szModuleFolder);
  return lang.ok() && lang.Name(core_.OwnerHandle(), 517, *path);
}

// Records the seconds so that lastTimeoutSeconds can report them. The family probe sets its
// timeout directly and is not recorded here.
void DeviceProbes::SetTimeOut(CMibSnmp& snmp, int seconds) {
  snmp.SetTimeOut(seconds);
  lastTimeout_ = seconds;
}

DeviceProbes::Setup DeviceProbes::SnmpSetup(CMibSnmp& snmp, size_t textSize) {
  // The version defaults to 1. Any value other than 3 uses v1 with the stored community name, or
  // the default one when that name is empty.
  int version = 1;
  char idPath[260] = {};
  core_.ReadSnmpVersion(version, idPath);
  if (version != 3) {
    snmp.SetCommunityName(core_.m_szCommunityName[0] != '\0' ? core_.m_szCommunityName
                                                             : CMibSnmp::kDefaultCommunity);
    snmp.SetSnmpVersion(1);
    return Setup::Ok;
  }
  snmp.SetSnmpVersion(3);
  std::string file;
  {
    LangModule lang(core_.m_szModuleFolder);
    if (!lang.ok() || !lang.Name(core_.OwnerHandle(), kCryptoModuleString, file))
      return Setup::CryptoMissing;
  }
  // The v3 library is loaded from the V3 module folder. A failed load or a missing
  // DecryptIDFileSized export gives CryptoMissing, and a loaded library is freed first.
  HMODULE crypto = LoadLibrary(lst::JoinPath(core_.m_szModuleFolderV3, file).c_str());
  auto decrypt =
      crypto != nullptr ? GetProc<DecryptIDFileSizedFn>(crypto, "DecryptIDFileSized") : nullptr;
  if (decrypt == nullptr) {
    if (crypto != nullptr) FreeLibrary(crypto);
    return Setup::CryptoMissing;
  }
  V3Credentials cred(textSize);
  // The decrypted texts are passed on as d, b, c, a. code2 equal to 1 selects 2, and any other
  // value selects 3. The credentials are wiped when cred leaves scope, after the library is freed.
  decrypt(idPath, cred.a(), cred.b(), cred.c(), cred.d(), textSize, &cred.code1, &cred.code2);
  snmp.PopulateV3Parameters("", cred.d(), cred.b(), cred.c(), cred.a(), "", 3,
                            cred.code2 == 1 ? 2 : 3, 1, cred.code1, cred.code2);
  FreeLibrary(crypto);
  return Setup::Ok;
}

void DeviceProbes::LogFailedGet(const char* oid, int code) {
  std::string path;
  // Logging stays on when the path, key or value is missing. Only a REG_DWORD "EnableLog" decides,
  // and any value other than 1 turns it off.
  bool enabled = true;
  if (SettingsPath(&path)) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD value = 1, size = sizeof value, type = 0;
      if (RegQueryValueEx(key, "EnableLog", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                          &size) == ERROR_SUCCESS &&
          type == REG_DWORD)
        enabled = value == 1;
      RegCloseKey(key);
    }
  }
  if (!enabled) return;
  if (core_.m_strDataFolder.empty()) {
    core_.ShowLangMessage(102, 574, MB_ICONERROR);
    return;
  }
  lst::faxbook::SnmpLog log(core_.m_strDataFolder, true, true);
  log.WriteSnmpLogLine("snmp.get", oid, code);
}

DeviceProbes::BookResult DeviceProbes::RunBookProbe(const std::string& address,
                                                    uint8_t* reachable) {
  // The counts are reset first, so every early return leaves them at 0.
  m_nContactCount = 0;
  m_nGroupCount = 0;
  {
    LangModule lang(core_.m_szModuleFolder);
    if (!lang.ok()) {
      MessageBox(core_.OwnerHandle(), kNoLanguageModuleWindow, kCaptionAddressBook, MB_ICONERROR);
      return BookResult::Failed;
    }
  }
  bool ipx = false;
  std::string target = NormalisedAddress(address, &ipx);
  CMibSnmp snmp;
  // A missing crypto module returns before *reachable is written, so callers keep their own
  // initial value.
  if (SnmpSetup(snmp, kIdFileTextSize) == Setup::CryptoMissing) return BookResult::CryptoMissing;
  snmp.SnmpGetErrorCode();
  if (target.empty()) {
    *reachable = 0;
    return BookResult::Decided;
  }
  *reachable = 1;
  // The timeout setting is written before it is read back. ReadSnmpTimeout counts hundredths of a
  // second, so 500 gives 5 seconds.
  core_.WriteSnmpTimeout(1);
  SetTimeOut(snmp, static_cast<int>(core_.ReadSnmpTimeout() / 100));
  snmp.SetIPOrIPXAddress(target.c_str());

  // If the marker GET succeeds, 0 is written. Otherwise a successful sysObjectId GET writes 1 for
  // family 1 and 0 for any other family. If both GETs fail, the 1 written above stays. The timeout
  // is then read again.
  snmp.FormPduWithOid(kOidTimeoutMarker);
  if (snmp.SnmpGetIntValue() == 0) {
    core_.WriteSnmpTimeout(0);
  } else {
    snmp.FormPduWithOid(kOidSysObjectId);
    if (snmp.SnmpGetIntValue() == 0) {
      const char* id = snmp.SnmpGetPtrToStringValue();
      core_.WriteSnmpTimeout(DeviceFamilyOf(id != nullptr ? id : "") == 1 ? 1 : 0);
    }
  }
  SetTimeOut(snmp, static_cast<int>(core_.ReadSnmpTimeout() / 100));

  // All three GETs must succeed. The first failure logs its OID, marks the device unreachable and
  // returns Failed.
  for (const char* oid : {kOidSysName, kOidPrinterName, kOidDeviceDescr}) {
    snmp.FormPduWithOid(oid);
    if (int code = snmp.SnmpGetIntValue(); code != 0) {
      *reachable = 0;
      LogFailedGet(oid, code);
      return BookResult::Failed;
    }
  }
  *reachable = 1;
  // ProbeDeviceFamily asks the current device's stored address, not address.
  if (ipx || ProbeDeviceFamily() == 2) {
    m_bFtpPath = 0;
    return BookResult::Decided;
  }
  // The FTP path is considered only when the backup GET succeeds and returns 1.
  snmp.FormPduWithOid(kOidBackup);
  if (snmp.SnmpGetErrorCode() != 0 || snmp.SnmpGetIntValue() != 1) {
    m_bFtpPath = 0;
    return BookResult::Decided;
  }
  snmp.FormPduWithOid(kOidContactCount);
  if (snmp.SnmpGetErrorCode() == 0) m_nContactCount = snmp.SnmpGetIntValue();
  snmp.FormPduWithOid(kOidGroupCount);
  if (snmp.SnmpGetErrorCode() == 0) m_nGroupCount = snmp.SnmpGetIntValue();
  // Each call leaves its result in m_nFtpThreshold, so the value must be copied before the next
  // call. The defaults are 400 and 200.
  core_.ReadDwordSettingDefault("FTPContact", 400, true);
  int32_t contactLimit = core_.m_nFtpThreshold;
  core_.ReadDwordSettingDefault("FTPGroup", 200, true);
  int32_t groupLimit = core_.m_nFtpThreshold;
  // The sum is taken in 64 bits so two large counts cannot overflow. With the defaults, 300
  // contacts and 150 groups stay under both limits, but the sum of 450 ≥ 400 chooses the FTP path.
  int64_t sum = int64_t{m_nContactCount} + m_nGroupCount;
  m_bFtpPath =
      (m_nGroupCount >= groupLimit || m_nContactCount >= contactLimit || sum >= contactLimit) ? 1
                                                                                              : 0;
  return BookResult::Decided;
}

bool DeviceProbes::ProbeDeviceBook(const std::string& address, uint8_t* reachable) {
  // True only for Decided. Failed and CryptoMissing give false, and *reachable tells a reachable
  // device from an unreachable one.
  return RunBookProbe(address, reachable) == BookResult::Decided;
}

int DeviceProbes::ProbeDeviceBookOnRefresh(const std::string& address, uint8_t* reachable) {
  // Decided and Failed both give 0, so the caller has to read *reachable.
  return RunBookProbe(address, reachable) == BookResult::CryptoMissing ? -100 : 0;
}

bool DeviceProbes::ReadDeviceAddress(std::string* address) {
  if (m_nCurrentDevice < 0) return false;
  std::string path;
  {
    LangModule lang(core_.m_szModuleFolder);
    if (!lang.ok() || !lang.Name(core_.OwnerHandle(), 515, path)) return false;
  }
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  // The buffer has one zeroed byte beyond the size given to the query, so a full-length value
  // stays terminated.
  char text[lst::device::kAddressBytes + 1] = {};
  DWORD size = lst::device::kAddressBytes, type = 0;
  std::string name = std::string(lst::device::kAddress) + std::to_string(m_nCurrentDevice);
  bool ok = RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text),
                            &size) == ERROR_SUCCESS &&
            type == REG_SZ;
  RegCloseKey(key);
  if (ok) *address = text;
  return ok;
}

int DeviceProbes::ProbeDeviceFamily() {
  // The result is -1 for no device, no language module or a failed GET, 0 for a missing crypto
  // module or an unmatched id, and 1 or 2 from DeviceFamilyOf.
  if (m_nCurrentDevice == -1) return -1;
  {
    LangModule lang(core_.m_szModuleFolder);
    if (!lang.ok()) {
      MessageBox(core_.OwnerHandle(), kNoLanguageModuleEntry, kCaptionAddressBook,
                 MB_ICONERROR | MB_TASKMODAL);
      return -1;
    }
  }
  std::string address;
  // If the address cannot be read, the GET goes to an empty address and fails with -1.
  ReadDeviceAddress(&address);
  CMibSnmp snmp;
  if (SnmpSetup(snmp, kIdFileTextSize) == Setup::CryptoMissing) return 0;
  snmp.SnmpGetErrorCode();
  snmp.SetIPOrIPXAddress(address.c_str());
  snmp.SetTimeOut(3);
  snmp.FormPduWithOid(kOidSysObjectId);
  if (snmp.SnmpGetIntValue() != 0) return -1;
  const char* id = snmp.SnmpGetPtrToStringValue();
  return DeviceFamilyOf(id != nullptr ? id : "");
}

// The fallback is 3000 when there is no address or no crypto module. A reply of 4 gives 3000, 5
// gives 400, and any other value gives 1000.
int DeviceProbes::QueryDeviceBookCapacity() {
  std::string address;
  if (!ReadDeviceAddress(&address)) return 3000;
  CMibSnmp snmp(kOidCapacity, 3, address.c_str(), 1);
  if (SnmpSetup(snmp, 260) == Setup::CryptoMissing) return 3000;
  switch (snmp.SnmpGetIntValue()) {
    case 4:
      return 3000;
    case 5:
      return 400;
    default:
      return 1000;
  }
}

// cachedFor_ starts at -2, which matches no index and not -1 either, so the first call always
// asks. With no device (-1), the 3000 fallback is cached for -1.
int DeviceProbes::CachedDeviceBookCapacity() {
  if (cachedFor_ != m_nCurrentDevice) {
    cachedCapacity_ = QueryDeviceBookCapacity();
    cachedFor_ = m_nCurrentDevice;
  }
  return cachedCapacity_;
}

bool DeviceProbes::ProbeDeviceCapabilities(const std::string& printerName) {
  std::string address;
  // An unresolved printer returns true and leaves both flags untouched. false comes only from a
  // missing crypto module.
  if (!ResolvePrinterDeviceAddress(printerName, &address)) return true;
  bool ipx = false;
  std::string target = NormalisedAddress(address, &ipx);
  CMibSnmp snmp;
  if (SnmpSetup(snmp, kIdFileTextSize) == Setup::CryptoMissing) return false;
  auto both = [this](uint8_t v) { core_.m_bFaxCapable = core_.m_bMailCapable = v; };
  if (snmp.SnmpGetErrorCode() != 0) {
    core_.ShowLangMessage(226, 574, MB_ICONERROR);
    both(0);
    return true;
  }
  if (target.empty()) {
    both(0);
    return true;
  }
  core_.WriteSnmpTimeout(0);
  // "TimeOut" counts hundredths of a second.
  SetTimeOut(snmp, static_cast<int>(core_.ReadSnmpTimeout() / 100));
  snmp.SetIPOrIPXAddress(target.c_str());
  snmp.FormPduWithOid(kOidSysObjectId);
  // The string is read before the error code is checked. A failed GET is then logged, and both
  // flags are cleared.
  const char* text = snmp.SnmpGetPtrToStringValue();
  std::string id = text != nullptr ? text : "";
  if (int code = snmp.SnmpGetErrorCode(); code != 0) {
    both(0);
    LogFailedGet(kOidSysObjectId, code);
    return true;
  }
  // The value of one GET; false (after the log line) when it failed.
  auto get = [&](const char* oid, int* value) {
    snmp.FormPduWithOid(oid);
    *value = snmp.SnmpGetIntValue();
    if (int code = snmp.SnmpGetErrorCode(); code != 0) {
      LogFailedGet(oid, code);
      return false;
    }
    return true;
  };
  // Kind 0 leaves both flags as they were. Kind 1 sets e-mail without any GET. Kind 2 follows the
  // A/B/C/D chain.
  int kind = CapabilityKindOf(id);
  if (kind == 0) return true;
  if (kind == 1) {
    core_.m_bMailCapable = 1;
  } else {
    int v = 0;
    // Any failed GET in the chain clears both flags and still returns true. With A=1, B=2, C=0 and
    // D=1, the chain reaches D, and e-mail is set to 1.
    if (!get(kOidMailA, &v)) return both(0), true;
    bool second = v == 3;
    if (!second) {
      if (!get(kOidMailB, &v)) return both(0), true;
      second = v > 0;
    }
    if (!second) {
      core_.m_bMailCapable = 0;
    } else {
      if (!get(kOidMailC, &v)) return both(0), true;
      if (v == 3) {
        core_.m_bMailCapable = 1;
      } else {
        if (!get(kOidMailD, &v)) return both(0), true;
        core_.m_bMailCapable = v > 0 ? 1 : 0;
      }
    }
  }
  int fax = 0;
  // The Fax GET runs first. Fax is set only when that GET succeeds and returns 3.
  core_.m_bFaxCapable = get(kOidFax, &fax) && fax == 3 ? 1 : 0;
  return true;
}

}  // namespace lst::core
