// SNMP settings of each calling tool: where the version, the community and the
// v3 credentials file (IdFile) are kept, the store object that reads them, the
// IdFile's backup copy, the v3 reachability test and the settings dialog's
// enabling rules.  No wx here.
#pragma once
#include <cstddef>
#include <string>

#include "discovery/frame.h"
#include "platform/wintypes.h"

namespace lst::seek {

constexpr const char* kSnmpVersion = "SNMPVersion";
constexpr const char* kIdFilePathValue = "IDFilePath";
constexpr const char* kLastSelectedIdFilePath = "LastSelectedIDFilePath";
constexpr const char* kCommunityValue = "SNMPCommunityName";
constexpr const char* kIniSection = "SNMP";
constexpr const char* kDefaultCommunity = "public";
constexpr const char* kPrinterCommunity = "SNMP Community";
constexpr const char* kIdFileTag = "LST";
// Stored version codes of the radios "V1,V2", "V3" and "V1,V2 /V3".
constexpr DWORD kVersionCodes[3] = {1, 3, 13};

// Who stores the settings: the dialog or the store object (they differ for a
// few module keys).
enum class PathsFor { Dialog, Store };

struct ToolPaths {
  std::string moduleKey;     // module mode only
  std::string settingsKey;   // HKCU
  std::string communityKey;  // HKCU, module mode; empty where the community is elsewhere
  std::string profileStem;
  std::string idFile;        // stem + ".id"
  std::string backupIdFile;  // stem + "LastselectedIDfile.id"
  std::string iniFile;       // profile INI file
  bool useIni = false;            // version and IdFile path in the INI file
  bool printerCommunity = false;  // community kept in the printer data
  bool communityHandling = false; // module mode with "SNMPCOMMNAME" 1
};

// Builds the paths of a caller (texts from the open language module).
ToolPaths BuildToolPaths(int caller, PathsFor use, const SeekLanguage& lang);
ToolPaths BuildToolPaths(int caller, PathsFor use);

// The community key of the module (module mode), else empty.
std::string GetToolRegistryPath();
// The discovery language module for the settings dialog of a caller id.
std::string GetLanguageModulePath(int caller);
// 1: backup over the IdFile; 2: IdFile to the backup; 3: as 2 when no backup exists.
void CopyLastSelectedIdFile(int mode);
void CopyIdFileBackup(const ToolPaths& paths, int mode);
// Copies a file over another (0600); false when the source cannot be read.
bool CopyIdFile(const std::string& from, const std::string& to);

// The community: printer data ("FAX", "PD"), else "SNMPCommunityName" of the
// key; "public" when missing or unreadable.
std::string ReadCommName(const ToolPaths& paths, HANDLE printer);
// 1 when the printer data was set; otherwise creates the key, stores the value
// and gives 0.
int WriteCommName(const ToolPaths& paths, const std::string& community, HANDLE printer);

// Registry form of the stored values; false when a registry call fails.
bool WriteVersionAndPaths(const ToolPaths& paths, DWORD version, const std::string& idFilePath,
                          const std::string& lastSelected);
// Sets the version back to V1,V2 and nothing else, in the registry or the
// profile INI as the paths say.
bool WriteV1V2Version(const ToolPaths& paths);
// Profile INI form (the file made with the user's own permissions).
bool WriteIniSettings(const ToolPaths& paths, DWORD version, const std::string& idFilePath);

// The four texts and two codes of an IdFile, wiped when they go.
struct V3Credentials {
  static constexpr size_t kSize = 512;
  char text1[kSize] = {};
  char user[kSize] = {};
  char auth[kSize] = {};
  char priv[kSize] = {};
  int authCode = 0;
  int privCode = 0;
  V3Credentials() = default;
  ~V3Credentials();
  V3Credentials(const V3Credentials&) = delete;
  V3Credentials& operator=(const V3Credentials&) = delete;
};

// The outside crypto module, loaded by the file name of a language string.
class CryptoModule {
 public:
  explicit CryptoModule(const std::string& file);
  ~CryptoModule();
  CryptoModule(const CryptoModule&) = delete;
  CryptoModule& operator=(const CryptoModule&) = delete;
  bool ok() const { return decrypt_ && encrypt_; }
  bool Decrypt(const std::string& idFile, V3Credentials& out) const;
  bool Encrypt(const std::string& idFile, const char* user, const char* auth, const char* priv,
               int authCode, int privCode) const;

 private:
  HMODULE module_ = nullptr;
  void* decrypt_ = nullptr;
  void* encrypt_ = nullptr;
};

// The crypto module's file name of a caller: module mode only.
std::string CryptoModuleFile(int caller, const SeekLanguage& lang);

class CSNMPRegistry {
 public:
  explicit CSNMPRegistry(int caller, PathsFor use = PathsFor::Store);
  bool ReadVersionAndIdFile(DWORD& version, std::string& path);
  bool ReadLastSelectedIdFile(std::string& path);
  bool ReadIniSettings(DWORD& version, std::string& path);
  bool TestV3Access(const char* address);
  const ToolPaths& paths() const { return paths_; }

 private:
  int caller_;
  ToolPaths paths_;
  DWORD version_ = 0;
  std::string idFilePath_;
  std::string lastSelected_;
};

// Reads a REG_SZ value into a zero-filled buffer of limit bytes; false when the
// key or value is missing or longer.
bool ReadRegText(const std::string& key, const char* value, size_t limit, std::string& out);

// The settings dialog's state and what its enabling rules make of it.
struct SnmpDialogState {
  int version = 0;   // radio: 0 "V1,V2", 1 "V3", 2 "V1,V2 /V3"
  int v3Option = 0;  // 0 by IdFile, 1 by user name and passwords
  int privIndex = 0; // privacy list entry
  bool communityHandling = false;
  bool community = false;  // texts not empty
  bool browsed = false;
  bool user = false, auth = false, priv = false;
};
struct SnmpDialogEnables {
  bool community = false;
  bool v3Radios = false;
  bool idFile = false;  // edit 3023 and Browse
  bool user = false, auth = false, authList = false, privList = false, priv = false;
  bool emptyPriv = false;  // the privacy password is emptied
  bool ok = false;
  bool operator==(const SnmpDialogEnables&) const = default;
};
SnmpDialogEnables EnablingRules(const SnmpDialogState& s);
// The radio a stored version selects; clears the IdFile path when "V1,V2 /V3"
// is stored but its radio is disabled.
int RadioOfStoredVersion(DWORD version, bool bothEnabled, bool* clearPath);
// Drops every character whose first byte is 0x80 or above; true when any went.
bool DropNonAscii(std::string& text);

}  // namespace lst::seek
