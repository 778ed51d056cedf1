/*
 * Fetches a device's address book over FTP and imports it. GetAddressBookFTP records the device,
 * then either reads over SNMP whether a backup exists and the FTP account to use, or, when an XML
 * book is given, only checks the settings. DownloadBackupFileFtp then saves the backup file into
 * the profile folder with libcurl. The parse step writes the group and contact lists, the store
 * module is checked, and ImportDeviceBookLists stores the lists. Account texts are held in Secret,
 * which wipes them, and RemoveLists deletes both list files on each exit after the parse step is
 * reached.
 */
#include "manager/import/ftp_book.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "manager/app.h"
#include "manager/import/device_book.h"
#include "manager/import/device_lists.h"
#include "manager/import/import.h"
#include "manager/import/launch_panelight.h"
#include "manager/import/library.h"
#include "manager/import/parse_runner.h"
#include "manager/import/xml_parse.h"
#include "modules/lstsnmp6/mibsnmp.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/msgbox.h"
#include "platform/netif.h"
#include "platform/protect.h"

namespace lst::mngr {
namespace {

// Read as an integer; a value of 1 sends the user to the panel launcher instead of downloading.
constexpr const char* kNoBackupOid = "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.39.1.1";
constexpr const char* kFtpUserOid = "1.3.6.1.4.1.32473.2.3.50.1.6.1.4.15.1.1.2.1.1";
constexpr const char* kFtpPasswordOid = "1.3.6.1.4.1.32473.2.3.50.1.6.1.4.15.1.1.3.1.1";
// 2000 ms, so a device that does not answer fails after 2 seconds of connecting.
constexpr long kConnectTimeOutMs = 2000;
constexpr long kDefaultFtpPort = 21;
// An octet string holds at most 65535 bytes.
constexpr int kMaxOctets = 65535;

// A text to wipe when it goes (FTP account).
struct Secret {
  std::string text;
  Secret() = default;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { Wipe(); }
  // The bytes are zeroed before clear, because clear alone leaves the old characters in the
  // buffer.
  void Wipe() {
    if (!text.empty()) SecureZero(text.data(), text.size());
    text.clear();
  }
};

// One GET of a text value read whole; false on any failure.
bool GetWholeText(CMibSnmp& mib, const char* oid, Secret& out) {
  // Wiped first, so on failure out is left empty.
  out.Wipe();
  // 65537 zeroed bytes: room for the largest octet string plus a terminator.
  std::vector<char> buf(kMaxOctets + 2, '\0');
  mib.FormPduWithOid(oid);
  bool ok = mib.SnmpGetErrorCode() == 0 &&
            mib.SnmpGetStringValue(buf.data(), static_cast<int>(buf.size())) == 0;
  // strlen stops at the first zero byte, so a value with an embedded zero is cut there.
  if (ok) out.text.assign(buf.data(), std::strlen(buf.data()));
  SecureZero(buf.data(), buf.size());
  return ok;
}

bool IsIpLiteral(const std::string& address) {
  unsigned char bytes[sizeof(in6_addr)];
  std::string host = address.substr(0, address.find('%'));
  if (inet_pton(AF_INET, address.c_str(), bytes) == 1) return true;
  if (inet_pton(AF_INET6, host.c_str(), bytes) != 1) return false;
  // A scope, when given, is a number.
  size_t pct = address.find('%');
  if (pct == std::string::npos) return true;
  std::string scope = address.substr(pct + 1);
  return !scope.empty() && scope.find_first_not_of("0123456789") == std::string::npos;
}

// For example "2121" gives port 2121, while "0", "70000" or "abc" give 21.
long FtpPort() {
  const char* v = std::getenv("LISTARA_FTP_PORT");
  long port = v != nullptr ? std::strtol(v, nullptr, 10) : 0;
  return port > 0 && port < 65536 ? port : kDefaultFtpPort;
}

// Where the session stands, from the protocol trace: replies and the verb of
// each command (never its argument: PASS carries the password).
struct FtpTrace {
  bool loggedIn = false;
  std::string lastVerb;
  std::string lastReply;
};

// Reply chunks replace lastReply, and a reply starting with "230" sets loggedIn for the rest of
// the session; for a sent "PASS x\r\n", only "PASS" is kept.
int TraceFtp(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* trace = static_cast<FtpTrace*>(user);
  if (type == CURLINFO_HEADER_IN) {
    trace->lastReply.assign(data, size);
    if (trace->lastReply.rfind("230", 0) == 0) trace->loggedIn = true;
  } else if (type == CURLINFO_HEADER_OUT) {
    size_t n = 0;
    while (n < size && data[n] != ' ' && data[n] != '\r' && data[n] != '\n') ++n;
    trace->lastVerb.assign(data, n);
  }
  return 0;
}

// Loops over partial writes; returning 0 on a failed write makes libcurl stop the transfer with a
// write error.
size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
  int fd = *static_cast<int*>(user);
  size_t total = size * count, done = 0;
  while (done < total) {
    ssize_t n = ::write(fd, data + done, total - done);
    if (n <= 0) return 0;
    done += static_cast<size_t>(n);
  }
  return total;
}

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

}  // namespace

bool DownloadBackupFileFtp(const std::string& user, const std::string& password,
                           char address[257], char localPath[260]) {
  LangModule lang;
  if (!lang.ok()) {
    ShowNoLanguageModule();
    return false;
  }
  ImportContext ctx;
  ctx.lang = lang.get();
  ctx.caption = ctx.Text(574);

  // A link-local IPv6 address needs the local interface's scope.
  std::string host = address;
  // Two or more colons, no scope and an "fe80" prefix mark a link-local IPv6 address; "fe80::1"
  // with scope 4 becomes "fe80::1%4", also in the caller's address, and a scope of 0 leaves it
  // unchanged.
  if (host.find(':') != host.rfind(':') && host.find('%') == std::string::npos &&
      (host.rfind("fe80", 0) == 0 || host.rfind("FE80", 0) == 0)) {
    unsigned scope = GetIpv6ScopeId();
    if (scope != 0) {
      host += "%" + std::to_string(scope);
      cp::BoundedCopy(address, 257, host.c_str());
    }
  }
  if (!IsIpLiteral(host)) {
    ctx.Box(409, MB_ICONERROR);
    return false;
  }

  // A function-local static, so curl_global_init runs only on the first call.
  static CurlGlobal global;
  CURL* curl = curl_easy_init();
  if (curl == nullptr ||
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeOutMs) != CURLE_OK) {
    if (curl != nullptr) curl_easy_cleanup(curl);
    ctx.Box(489, MB_ICONERROR);
    return false;
  }
  struct Cleanup {
    CURL* c;
    ~Cleanup() { curl_easy_cleanup(c); }
  } cleanup{curl};

  std::string profile = UserProfileDir();
  if (profile.empty()) {
    ctx.Box(102, MB_ICONERROR | MB_TASKMODAL);
    return false;
  }
  std::string path = JoinPath(profile, kBackupFileName);

  // The scope goes by option, the address alone into the URL; "%2F" makes the
  // folder absolute, changed to in one step.
  std::string literal = host.substr(0, host.find('%'));
  bool v6 = literal.find(':') != std::string::npos;
  std::string url = "ftp://" + (v6 ? "[" + literal + "]" : literal) + ":" +
                    std::to_string(FtpPort()) + "/%2F" + (kBackupFolder + 1) + "/" +
                    kBackupFileName;
  if (host.find('%') != std::string::npos)
    curl_easy_setopt(curl, CURLOPT_ADDRESS_SCOPE,
                     std::strtol(host.c_str() + host.find('%') + 1, nullptr, 10));
  FtpTrace trace;
  // O_TRUNC replaces an older download; fchmod is still needed because open ignores the mode for a
  // file that already exists.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    ctx.Box(408, MB_ICONERROR);
    return false;
  }
  fchmod(fd, 0600);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");  // active mode
  curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 1L);
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);  // RETR at once, no SIZE
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &fd);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, TraceFtp);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &trace);
  // libcurl calls TraceFtp only when verbose output is on.
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  CURLcode rc = curl_easy_perform(curl);
  // The close result counts too, since a write error may only appear when the file is closed.
  bool closed = ::close(fd) == 0;
  if (rc == CURLE_OK && closed) {
    cp::BoundedCopy(localPath, MAX_PATH, path.c_str());
    return true;
  }
  ::unlink(path.c_str());  // no partial file
  // No "230" reply leads to box 409; a "File not found" reply after the CWD step opens the panel
  // launcher; anything else leads to box 408.
  if (!trace.loggedIn) {
    ctx.Box(409, MB_ICONERROR);
  } else if (trace.lastVerb != "CWD" && trace.lastReply.find("File not found") != std::string::npos) {
    ShowLaunchPanelight(address);
  } else {
    ctx.Box(408, MB_ICONERROR);
  }
  return false;
}

char GetAddressBookFTP(int deviceIndex, HGLOBAL xml) {
  LangModule lang;
  if (!lang.ok()) {
    ShowNoLanguageModule();
    return 0;
  }
  ImportContext ctx;
  ctx.lang = lang.get();
  try {
    ctx.caption = ctx.Text(574);
    ctx.profile = UserProfileDir();
    char address[257] = {}, name[257] = {};
    // RecordDevice shows its own box on failure.
    if (!RecordDevice(ctx, deviceIndex, address, name)) return 0;
    std::string settingsKey = ctx.Text(517);

    int version = 0;
    char idFile[MAX_PATH] = {};
    ReadSnmpVersionSettings(&version, idFile);
    Secret user, password;
    if (xml == nullptr) {
      CMibSnmp mib;
      switch (SetUpDeviceSnmp(mib, address, version, idFile, ctx.Text(12001), settingsKey)) {
        case SnmpSetup::NoCredentials:
          return 0;
        case SnmpSetup::NoAddress:
          ctx.Box(225, MB_ICONERROR | MB_TASKMODAL);
          return 0;
        case SnmpSetup::Ok:
          break;
      }
      mib.FormPduWithOid(kNoBackupOid);
      if (mib.SnmpGetErrorCode() != 0) {
        ctx.Box(405, MB_ICONERROR);
        return 0;
      }
      if (mib.SnmpGetIntValue() == 1) {
        ShowLaunchPanelight(address);
        return 0;
      }
      if (!GetWholeText(mib, kFtpUserOid, user)) {
        ctx.Box(405, MB_ICONERROR);
        return 0;
      }
      // An empty FTP user hands the import to GetAddressBook with language text 60, and its result
      // is returned.
      if (user.text.empty()) return GetAddressBook(ctx.Text(60).c_str(), deviceIndex, nullptr);
      if (!GetWholeText(mib, kFtpPasswordOid, password)) {
        ctx.Box(405, MB_ICONERROR);
        return 0;
      }
    } else {
      // Called so that "TimeOut" is created when missing; the value itself is not used.
      ReadTimeOut(settingsKey);
      if (version == 3 && !CryptoModuleUsable(ctx.Text(12001))) return 0;
    }

    // The list files hold the whole book: gone on every path from here on.
    ListImportOptions o;
    o.variant = ListVariant::Ftp;
    o.groupList = JoinPath(ctx.profile, kFtpGroupList);
    o.contactList = JoinPath(ctx.profile, kFtpContactList);
    // Removes both lists even when the parse step wrote only one, which covers exits before
    // ImportDeviceBookLists runs.
    struct RemoveLists {
      const ListImportOptions& o;
      ~RemoveLists() {
        ::unlink(o.groupList.c_str());
        ::unlink(o.contactList.c_str());
      }
    } removeLists{o};

    int parsed = 0;
    if (xml == nullptr) {
      char localPath[MAX_PATH] = {};
      bool fetched = DownloadBackupFileFtp(user.text, password.text, address, localPath);
      // The account is wiped as soon as the download ends, whether or not it succeeded.
      user.Wipe();
      password.Wipe();
      if (!fetched) return 0;
      parsed = GetAddrBook(localPath, "ADR", "ADRGRP", "ADRGRPSET", nullptr);
    } else {
      parsed = GetAddrBook("", "AddressBook", "GroupList", "", xml);
    }
    if (parsed == 0) {
      ctx.Box(486, MB_ICONERROR | MB_TASKMODAL);
      return 0;
    }
    // A parse result of 1 means contacts only and 2 means contacts and groups; any other nonzero
    // result reads neither, and the function returns 1 after the store checks.
    o.readContacts = parsed == 1 || parsed == 2;
    o.readGroups = parsed == 2;

    Library store(JoinPath(CommonFolder(), ctx.Text(584)));
    if (store.get() == nullptr) {
      ctx.Box(334, MB_ICONERROR | MB_TASKMODAL);
      return 0;
    }
    auto open = GetProc<store::OpenFn>(store.get(), "Open");
    auto close = GetProc<store::CloseFn>(store.get(), "Close");
    if (open == nullptr || close == nullptr) {
      ctx.Box(102, MB_ICONERROR | MB_TASKMODAL);
      return 0;
    }
    DWORD tx = 0;
    // A missing value leaves the name test on.
    o.skipNameTest = ReadDword(settingsKey, "TX7731", tx) && tx != 0;
    o.contactFile = ctx.Text(150);
    o.groupFile = ctx.Text(151);
    if (!EnsureUnreadStoreFiles(ctx, o, open, close)) return 0;
    // The store module is released before the lists are imported.
    store.Free();
    if (ctx.profile.empty()) {
      ctx.Box(102, MB_ICONERROR | MB_TASKMODAL);
      return 0;
    }
    if (!o.readGroups && !o.readContacts) return 1;
    return static_cast<char>(ImportDeviceBookLists(ctx, o));
  } catch (const std::bad_alloc&) {
    ctx.Box(101, MB_ICONERROR | MB_TASKMODAL);
    return 0;
  }
}

}  // namespace lst::mngr
