// The selection scratch files: TempSel.dat (chosen contacts) and TempGrpSel.dat
// (chosen groups) in the user's profile folder, INI files of one section per entry.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/env.h"

namespace lst::destinations {

// Keys of the entries.
namespace scratch_keys {
constexpr const char* kContactId = "Contact ID: ";
constexpr const char* kAddressBook = "Address Book: ";
constexpr const char* kImage = "Image: ";
constexpr const char* kGroupName = "Group Name: ";
constexpr const char* kGroupKey = "Group Key: ";
constexpr const char* kDbFile = "DB File: ";
constexpr const char* kRemoval = "Removal Status: ";
constexpr const char* kFaxSelected = "Fax Selected: ";
constexpr const char* kMailSelected = "Mail Selected: ";
}  // namespace scratch_keys

struct SelectionScratchFile {
  static constexpr const char* kContacts = "TempSel";
  static constexpr const char* kGroups = "TempGrpSel";
  static constexpr const char* kExtension = ".dat";

  // "%USERPROFILE%" expanded; "" when it cannot be.
  static std::string Folder() {
    std::string profile = lst::ExpandEnv("%USERPROFILE%");
    if (profile.empty() || profile.find('%') != std::string::npos) return {};
    return profile;
  }
  // "" when the folder is unknown.
  static std::string Path(const char* name) {
    std::string folder = Folder();
    return folder.empty() ? folder : lst::JoinPath(folder, std::string(name) + kExtension);
  }
  static std::string ContactsPath() { return Path(kContacts); }
  static std::string GroupsPath() { return Path(kGroups); }

  // Both files empty (an existing one is cut to zero length): 0, or the
  // message 102 (no profile folder) or 344 (a file cannot be made).
  static int Create() {
    for (const char* name : {kContacts, kGroups}) {
      std::string path = Path(name);
      if (path.empty()) return 102;
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0) return 344;
      ::close(fd);
    }
    return 0;
  }
  static void Delete() {
    for (const char* name : {kContacts, kGroups}) {
      std::string path = Path(name);
      if (!path.empty()) ::unlink(path.c_str());
    }
  }
};

}  // namespace lst::destinations
