// The device book from the device's backup file over FTP, or from a box reply.
#pragma once
#include <string>

#include "platform/wintypes.h"

namespace lst::mngr {

constexpr const char* kBackupFileName = "BACKUP_ADDR.xbk";
constexpr const char* kBackupFolder = "/QRV/ADRCSV";

// GetAddressBookFTP: 1 when the book was imported (or the fallback to the SNMP
// way returned 1), 0 otherwise.  xml: the memory block of a box reply, or null.
char GetAddressBookFTP(int deviceIndex, HGLOBAL xml);

// Fetches the backup file from the device at address (an IP literal; a
// link-local IPv6 address gets the local scope appended in place) into the
// profile folder; localPath receives its path.  False after the failure's box
// (or the no-backup dialog when the server said "File not found").
bool DownloadBackupFileFtp(const std::string& user, const std::string& password,
                           char address[257], char localPath[260]);

}  // namespace lst::mngr
