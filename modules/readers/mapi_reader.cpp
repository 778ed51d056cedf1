// The MAPI reader: copies the contacts of a vCard folder (one .vcf per contact, as
// vdir-style tools keep them) into exchange files "mapi_Listara<i>.dat" in the
// profile folder.  The folder's own .vcf files are one address list, each
// sub-folder holding .vcf files another; one exchange file per list.
//
// The folder is HKCU "Software\KANDRELDATA\Listara\MAPI" "ContactsFolder"
// (%NAME% and a leading "~/" expanded), "%USERPROFILE%/.contacts" by default.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "modules/readers/exchange.h"
#include "platform/env.h"
#include "platform/registry.h"
#include "platform/wintypes.h"

namespace {
// Results of GetMAPIData.
constexpr int kFolderMissing = -601;
constexpr int kFolderUnreadable = -602;
constexpr int kNoMemory = -603;
constexpr int kNotHandedOver = -604;
constexpr int kNoProfileFolder = -605;

constexpr const char* kKey = "Software\\KANDRELDATA\\Listara\\MAPI";
constexpr const char* kValue = "ContactsFolder";

std::string ContactsFolder() {
  std::string folder = "%USERPROFILE%/.contacts";
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char buf[MAX_PATH * 4] = {};
    DWORD type = 0, size = sizeof buf - 1;
    if (RegQueryValueEx(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && buf[0] != '\0')
      folder = buf;
    RegCloseKey(key);
  }
  if (folder.compare(0, 2, "~/") == 0) folder = lst::JoinPath("%USERPROFILE%", folder.substr(2));
  return lst::ExpandEnv(folder);
}

bool IsVcf(const std::string& name) {
  if (name.empty() || name[0] == '.' || name.size() < 5) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext == ".vcf";
}

struct Listing {
  std::vector<std::string> vcfs;     // full paths, sorted
  std::vector<std::string> folders;  // full paths, sorted
};

// False when the folder cannot be read.
bool List(const std::string& folder, Listing& out) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = lst::JoinPath(folder, name);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;  // a dangling link
    if (S_ISDIR(st.st_mode)) {
      if (name[0] != '.') out.folders.push_back(path);
    } else if (S_ISREG(st.st_mode) && IsVcf(name)) {
      out.vcfs.push_back(path);
    }
  }
  bool ok = errno == 0;
  ::closedir(dir);
  std::sort(out.vcfs.begin(), out.vcfs.end());
  std::sort(out.folders.begin(), out.folders.end());
  return ok;
}

bool ReadWhole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return false;
  out = s.str();
  return true;
}

int Run(std::vector<std::string>& written) {
  std::string profile = lst::UserProfileDir();
  if (profile.empty() || !lst::DirExists(profile)) return kNoProfileFolder;
  std::string folder = ContactsFolder();
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    return (errno == ENOENT || errno == ENOTDIR) ? kFolderMissing : kFolderUnreadable;
  if (!S_ISDIR(st.st_mode)) return kFolderMissing;

  Listing top;
  if (!List(folder, top)) return kFolderUnreadable;
  std::vector<std::vector<std::string>> lists;
  if (!top.vcfs.empty()) lists.push_back(top.vcfs);
  for (const std::string& sub : top.folders) {
    Listing inner;
    if (!List(sub, inner)) return kFolderUnreadable;
    if (!inner.vcfs.empty()) lists.push_back(inner.vcfs);
  }

  for (size_t i = 0; i < lists.size(); ++i) {
    std::string content;
    for (const std::string& vcf : lists[i]) {
      std::string text;
      if (!ReadWhole(vcf, text)) return kFolderUnreadable;
      for (const auto& card : lst::vcard::Parse(text))
        content += lst::readers::ExchangeLine(lst::readers::FromVCard(card),
                                              lst::readers::NotesBreaks::Space);
    }
    std::string path = lst::JoinPath(profile, "mapi_Listara" + std::to_string(i) + ".dat");
    if (!lst::readers::WriteExchangeFile(path, content)) return kNotHandedOver;
    written.push_back(path);
  }
  return static_cast<int>(lists.size());
}
}  // namespace

// The number of exchange files written, or a negative failure code (no file is
// then left behind).
extern "C" LST_API int GetMAPIData(HWND /*owner*/) {
  std::vector<std::string> written;
  int result;
  try {
    result = Run(written);
  } catch (const std::bad_alloc&) {
    result = kNoMemory;
  }
  if (result < 0)
    for (const std::string& path : written) ::unlink(path.c_str());
  return result;
}
