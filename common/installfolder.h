// Where the program is installed, as the machine-wide install key records it.
#pragma once
#include <string>

#include "platform/dynlib.h"  // ModuleFolderOf

namespace lst {
constexpr const char* kInstallKey = "SOFTWARE\\KANDRELDATA\\VQ\\Listara\\Info";
constexpr const char* kInstallValue = "InstallLocation";

// Reads "InstallLocation" (without a trailing separator); false when the key or
// value is missing or empty.
bool ReadInstallLocation(std::string& folder);
// InstallLocation + "/Common", or "" when the key or value is missing.
std::string CommonFolderFromRegistry();
}  // namespace lst
