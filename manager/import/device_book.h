// The device book's registry, SNMP and engine steps.
#pragma once
#include <string>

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

}  // namespace lst::mngr
