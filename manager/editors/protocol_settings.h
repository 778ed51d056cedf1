// The protocol settings under their key: how the device's book is fetched (SNMP
// or FTP) and the two FTP accounts, the passwords protected for the user.
#pragma once
#include <string>

namespace lst::mngr {

struct ProtocolAccounts {
  std::string primaryUser, primaryPassword, secondaryUser, secondaryPassword;
};

struct ProtocolSettingsRead {
  bool unreadable = false;  // the key exists but cannot be read: message 342
  bool ipx = false;         // "Is IPX" 1: FTP cannot be chosen
  bool ftp = false;         // FTP chosen and all four account values there
  ProtocolAccounts accounts;  // filled only with ftp
};

// Control ids of the account edits.
enum : int {
  kIdPrimaryUser = 1171,
  kIdSecondaryUser = 1172,
  kIdPrimaryPassword = 1173,
  kIdSecondaryPassword = 1174,
};

// The first failed check of the FTP accounts (texts in the ANSI code page).
struct ProtocolCheck {
  int message = 0;  // 0: all checks passed
  int focus = 0;    // control id
  bool empty = false;  // the focused edit is emptied
};
ProtocolCheck CheckFtpAccounts(const ProtocolAccounts& a);

// Reads the settings under keyPath (HKEY_CURRENT_USER).  A missing key or
// "Is IPX" is "not IPX"; a password that does not decrypt counts as missing.
ProtocolSettingsRead ReadProtocolSettings(const std::string& keyPath);

// Writes "Protocol Selected" and the four values in that order (SNMP: 0 and
// all empty); passwords as protected REG_BINARY.  False at the first failure.
bool WriteProtocolSettings(const std::string& keyPath, bool ftp, const ProtocolAccounts& a);

}  // namespace lst::mngr
