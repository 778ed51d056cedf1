/*
 * Gives Windows folder meanings and %NAME% expansion on top of the POSIX environment, along with
 * path and file helpers. UserProfileDir, AllUsersProfileDir and TempDir each read one environment
 * variable, fall back to a fixed folder, and strip trailing slashes. ExpandEnv scans for %...%
 * pairs and resolves each name through LookupVariable, which sends the three folder names to those
 * functions before it tries the plain environment. ExpandEnvironmentStrings wraps ExpandEnv in the
 * Win32 size contract.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/env.h"

namespace lst {
namespace {

std::string NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : std::string();
}

// A lone "/" is kept so the root never becomes empty; "/home/u//" becomes "/home/u".
std::string WithoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool EqualsNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The value of %name%, or false when it is not defined.
bool LookupVariable(const std::string& name, std::string& value) {
  if (name.empty()) return false;
  if (EqualsNoCase(name, "USERPROFILE")) {
    value = UserProfileDir();
    return true;
  }
  if (EqualsNoCase(name, "ALLUSERSPROFILE")) {
    value = AllUsersProfileDir();
    return true;
  }
  if (EqualsNoCase(name, "TEMP") || EqualsNoCase(name, "TMP")) {
    value = TempDir();
    return true;
  }
  // The exact spelling is tried first, so "path" finds $path when it is set and falls back to
  // $PATH only otherwise.
  if (const char* v = std::getenv(name.c_str())) {
    value = v;
    return true;
  }
  // Windows names compare without case: try the usual upper-case spelling.
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (const char* v = std::getenv(upper.c_str())) {
    value = v;
    return true;
  }
  return false;
}

}  // namespace

std::string UserProfileDir() {
  std::string dir = NonEmptyEnv("USERPROFILE");
  if (dir.empty()) dir = NonEmptyEnv("HOME");
  if (dir.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) dir = pw->pw_dir;
  }
  if (dir.empty()) dir = "/";
  return WithoutTrailingSlash(dir);
}

std::string AllUsersProfileDir() {
  std::string dir = NonEmptyEnv("ALLUSERSPROFILE");
  if (dir.empty()) dir = "/etc/listara";
  return WithoutTrailingSlash(dir);
}

std::string TempDir() {
  std::string dir = NonEmptyEnv("TMPDIR");
  if (dir.empty()) dir = "/tmp";
  return WithoutTrailingSlash(dir);
}

std::string ExpandEnv(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      size_t next = text.find('%', i);
      if (next == std::string::npos) next = text.size();
      out.append(text, i, next - i);
      i = next;
      continue;
    }
    size_t close = text.find('%', i + 1);
    if (close == std::string::npos) {  // no closing mark: the rest stays as it is
      out.append(text, i, std::string::npos);
      break;
    }
    std::string value;
    // For "%%", close is i + 1 and the name is empty, so LookupVariable fails and both marks are
    // copied through unchanged.
    if (LookupVariable(text.substr(i + 1, close - i - 1), value)) {
      out += value;
    } else {
      out.append(text, i, close - i + 1);
    }
    i = close + 1;
  }
  return out;
}

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  size_t end = a.size();
  while (end > 0 && a[end - 1] == '/') --end;
  size_t start = 0;
  while (start < b.size() && b[start] == '/') ++start;
  // "a//" joined with "/b" gives "a/b"; when a is "/", end drops to 0 and the result is "/b".
  return a.substr(0, end) + "/" + b.substr(start);
}

bool DirExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool MakeDirs(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  if (DirExists(path)) return true;
  size_t pos = 0;
  while (true) {
    // The search starts one past pos, so a leading slash is skipped; "/a/b" creates "/a" and then
    // "/a/b". Parts that already exist fail with EEXIST and are passed over.
    pos = path.find('/', pos + 1);
    std::string part = path.substr(0, pos);
    if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    if (pos == std::string::npos) break;
  }
  // This check catches a last part that already exists as a file, since mkdir also reports EEXIST
  // for it.
  return DirExists(path);
}

bool ReplaceFile(const std::string& path, const void* data, size_t size) {
  std::string temp = path + ".XXXXXX";
  // mkostemp rewrites the XXXXXX in place, which is why temp must be writable.
  int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  bool ok = true;
  while (ok && done < size) {
    ssize_t w = write(fd, p + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    // A write that returns 0 counts as a failure, so the loop cannot spin forever.
    ok = w > 0;
    if (ok) done += static_cast<size_t>(w);
  }
  ok = ok && fsync(fd) == 0;
  // close runs even after a failed write or fsync, so the descriptor is always released.
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  // Only the temporary file is removed; the file at path has not been touched.
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace lst

DWORD ExpandEnvironmentStrings(const char* src, char* out, DWORD size) {
  if (!src) src = "";
  std::string expanded = lst::ExpandEnv(src);
  DWORD needed = static_cast<DWORD>(expanded.size() + 1);
  // When out is too small, nothing is written and the caller can retry with the returned size;
  // "abc" needs 4.
  if (out && size >= needed) std::memcpy(out, expanded.c_str(), needed);
  return needed;
}
