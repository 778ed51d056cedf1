// The device book's registry, SNMP and engine steps.
#pragma once
#include <string>

#include "common/store_api.h"
#include "platform/registry.h"

class CMibSnmp;

namespace lst::mngr {

// What the import does with a result of CreateEngineAB.
struct EngineAction {
  unsigned errorText = 0;  // a failure: the language string of its box
  bool readGroups = true;
  bool readContacts = true;
  bool convertOptions = false;
  bool doneWithoutContacts = false;  // 1 even when no contact is stored
};
EngineAction ActionOfEngineResult(int result);

// Version 1 or 3 (0 when the language module is missing, after its box) and, for
// 3, the credentials file.
void ReadSnmpVersionSettings(int* version, char idFilePath[260]);
// "SNMPCommunityName", "public" when missing.
void ReadSnmpCommunity(char community[260]);
// The device's contact-file and group-file time stamps; false (texts emptied)
// when either cannot be read.
bool ReadDeviceBookFileTimes(char contactTime[256], char groupTime[256]);

// SNMPv3 credentials from the crypto module; wiped when the object goes.
struct V3Credentials {
  char text1[64] = {};
  char userName[64] = {};
  char authPassword[64] = {};
  char privPassword[64] = {};
  int authCode = 0;
  int privCode = 0;
  V3Credentials() = default;
  V3Credentials(const V3Credentials&) = delete;
  V3Credentials& operator=(const V3Credentials&) = delete;
  ~V3Credentials();
};
// Loads the crypto module (file name moduleFile in the Common folder) and reads
// the credentials file through its sized export; false when the module, the
// export or the file fails.
bool DecryptCredentials(const std::string& moduleFile, const char* idFilePath, V3Credentials& out);
// The crypto module loads from the Common folder and offers its export.
bool CryptoModuleUsable(const std::string& moduleFile);

// A registry key closed when the object goes.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (h != nullptr) RegCloseKey(h);
  }
  HKEY h = nullptr;
};
// A REG_SZ value into a zero-filled buffer; false when missing.
bool ReadText(HKEY key, const char* name, char* buf, DWORD size);
bool WriteText(HKEY key, const char* name, const char* text);
// "TimeOut" under the settings key, created with its default when missing.
DWORD ReadTimeOut(const std::string& settingsKey);
bool ReadDword(const std::string& keyPath, const char* name, DWORD& value);

// The request to the device at address as the settings say: the version's
// community or v3 credentials (crypto module cryptoModule), the address by its
// form and "TimeOut".
enum class SnmpSetup { Ok, NoCredentials, NoAddress };
SnmpSetup SetUpDeviceSnmp(CMibSnmp& mib, const char* address, int version, const char* idFile,
                          const std::string& cryptoModule, const std::string& settingsKey);

struct ImportContext;
struct ListImportOptions;
// The chosen device's "Address" and "Name" (index deviceIndex), recorded as
// "Last Retrieved" and "Last RetName"; false after the box of a failure.
bool RecordDevice(ImportContext& ctx, int deviceIndex, char address[257], char name[257]);
// The store files of the lists that are not read exist afterwards; false after
// error 344.
bool EnsureUnreadStoreFiles(ImportContext& ctx, const ListImportOptions& o, store::OpenFn open,
                            store::CloseFn close);

}  // namespace lst::mngr
