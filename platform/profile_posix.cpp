// Private profile (INI) files.
//
// Every call reads the file afresh; every write rebuilds it in a temporary file
// beside it and renames that over the original.  Lines end in CR LF or LF on
// reading; a write keeps the file's own line ending (CR LF for a new file).
// Lines starting with ';' are comments.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/codepage.h"
#include "platform/lasterror.h"
#include "platform/profile.h"

namespace {

using sv = std::string_view;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

sv Trim(sv s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

sv TrimRight(sv s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(sv a, sv b) {
  return a.size() == b.size() &&
         (a.empty() || lst::cp::CompareNoCaseN(a.data(), b.data(), a.size()) == 0);
}

enum class Kind { Blank, Comment, Section, Entry };

struct Line {
  sv raw;  // without its line ending
  Kind kind = Kind::Blank;
  sv name;                // section or key name, trimmed
  sv value;               // entry value, trimmed
  bool hasValue = false;  // the entry has '='
};

struct IniFile {
  std::string text;
  std::vector<Line> lines;
  bool exists = false;
  bool crlf = true;
};

Line Classify(sv raw) {
  Line l{raw, Kind::Blank, {}, {}};
  sv t = Trim(raw);
  if (t.empty()) return l;
  if (t.front() == ';') {
    l.kind = Kind::Comment;
  } else if (t.front() == '[') {
    l.kind = Kind::Section;
    sv inner = t.substr(1);
    size_t close = inner.find(']');
    l.name = Trim(close == sv::npos ? inner : inner.substr(0, close));
  } else {
    l.kind = Kind::Entry;
    size_t eq = t.find('=');
    if (eq == sv::npos) {
      l.name = t;
    } else {
      l.name = Trim(t.substr(0, eq));
      l.value = Trim(t.substr(eq + 1));
      l.hasValue = true;
    }
  }
  return l;
}

bool ReadAll(const char* path, std::string& out) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  out.clear();
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// Calls fn(raw) for every line of the text, without its line ending.
template <typename Fn>
void ForEachRawLine(sv all, Fn fn) {
  size_t pos = 0;
  while (pos < all.size()) {
    const void* nl = std::memchr(all.data() + pos, '\n', all.size() - pos);
    size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - all.data()) : all.size();
    sv raw = all.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    fn(raw);
    pos = end + 1;
  }
}

void Load(const char* path, IniFile& ini, bool splitLines = true) {
  ini.exists = path && ReadAll(path, ini.text);
  if (!ini.exists) return;
  sv all(ini.text);
  size_t firstNl = all.find('\n');
  ini.crlf = firstNl == sv::npos || (firstNl > 0 && all[firstNl - 1] == '\r');
  if (splitLines) ForEachRawLine(all, [&](sv raw) { ini.lines.push_back(Classify(raw)); });
}

// Calls fn(line) for every line inside sections named `section` (every such section).
template <typename Fn>
void ForEachInSection(const IniFile& ini, sv section, Fn fn) {
  bool inside = false;
  for (const Line& l : ini.lines) {
    if (l.kind == Kind::Section) {
      inside = SameName(l.name, section);
      continue;
    }
    if (inside) fn(l);
  }
}

// The first entry `key` of section `section`, straight from the text (the
// lines of other sections are only looked at for a '[').
bool FindEntry(sv text, sv section, sv key, Line* found) {
  bool inside = false, done = false;
  ForEachRawLine(text, [&](sv raw) {
    if (done) return;
    size_t i = raw.find_first_not_of(" \t");
    if (i == sv::npos) return;
    if (raw[i] == '[') {
      inside = SameName(Classify(raw).name, section);
    } else if (inside) {
      Line l = Classify(raw);
      if (l.kind == Kind::Entry && SameName(l.name, key)) {
        *found = l;
        done = true;
      }
    }
  });
  return done;
}

// Quotes around a whole value are dropped, as Windows does.
sv Unquote(sv v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// One string into out[size]: truncated to whole characters that fit before the zero.
DWORD CopyString(sv s, char* out, DWORD size) {
  if (size == 0) return 0;
  size_t n = s.size() < size ? s.size() : lst::cp::WholeCharPrefix(s.data(), s.size(), size - 1);
  if (n != 0) std::memcpy(out, s.data(), n);  // an empty view may have no data
  out[n] = 0;
  return static_cast<DWORD>(n);
}

// A list "a\0b\0\0".  When it does not fit: cut (never inside a character) and
// closed with two zeros, result size - 2, as Windows does.
DWORD CopyList(const std::vector<sv>& items, char* out, DWORD size) {
  if (size == 0) return 0;
  if (size == 1) {
    out[0] = 0;
    return 0;
  }
  size_t pos = 0;
  for (sv item : items) {
    if (pos + item.size() + 2 > size) {
      // pos is at most size - 1: a whole item may end right before the last byte.
      size_t room = pos + 2 <= size ? size - 2 - pos : 0;
      size_t n = lst::cp::WholeCharPrefix(item.data(), item.size(), room);
      std::memcpy(out + pos, item.data(), n);
      std::memset(out + pos + n, 0, size - pos - n);
      return size - 2;
    }
    std::memcpy(out + pos, item.data(), item.size());
    pos += item.size();
    out[pos++] = 0;
  }
  out[pos] = 0;
  if (pos == 0) out[1] = 0;  // an empty list is two zeros as well
  return static_cast<DWORD>(pos);
}

std::vector<sv> SectionNames(const IniFile& ini) {
  std::vector<sv> names;
  for (const Line& l : ini.lines) {
    if (l.kind != Kind::Section) continue;
    bool seen = false;
    for (sv n : names) seen = seen || SameName(n, l.name);
    if (!seen) names.push_back(l.name);
  }
  return names;
}

std::vector<sv> KeyNames(const IniFile& ini, sv section) {
  std::vector<sv> keys;
  ForEachInSection(ini, section, [&](const Line& l) {
    if (l.kind == Kind::Entry) keys.push_back(l.name);
  });
  return keys;
}

bool HasLineBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

// ---- writing ----

std::mutex g_writeMu;

mode_t CurrentUmask() {
  // Read without changing it (umask() would race with other threads).
  FILE* f = std::fopen("/proc/self/status", "re");
  mode_t mask = 022;
  if (f) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned m;
      if (std::sscanf(line, "Umask: %o", &m) == 1) {
        mask = static_cast<mode_t>(m);
        break;
      }
    }
    std::fclose(f);
  }
  return mask;
}

DWORD ErrnoToWin(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_WRITE_FAULT;
  }
}

bool ReplaceFile(const char* path, const std::string& content) {
  std::string target = path;
  if (char* real = realpath(path, nullptr)) {  // write through a symbolic link
    target = real;
    std::free(real);
  }
  struct stat st;
  bool existed = stat(target.c_str(), &st) == 0;
  // The rename would replace a file we may not write: refuse it as Windows
  // refuses a read-only file (no write bit at all counts as read-only, even for root).
  if (existed && ((st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::string temp = target + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ErrnoToWin(errno));
    return false;
  }
  fchmod(fd, existed ? (st.st_mode & 07777) : (0666 & ~CurrentUmask()));
  size_t done = 0;
  int err = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    unlink(temp.c_str());
    SetLastError(ErrnoToWin(err));
    return false;
  }
  return true;
}

}  // namespace

DWORD GetPrivateProfileSectionNames(char* out, DWORD size, const char* file) {
  if (!out || size == 0) return 0;
  IniFile ini;
  Load(file, ini);
  return CopyList(SectionNames(ini), out, size);
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* def, char* out,
                              DWORD size, const char* file) {
  if (!out || size == 0) return 0;
  if (!section) return GetPrivateProfileSectionNames(out, size, file);
  sv defVal = TrimRight(def ? sv(def) : sv());
  IniFile ini;
  Load(file, ini, !key);
  if (!key) {
    std::vector<sv> keys = KeyNames(ini, Trim(section));
    if (!keys.empty()) return CopyList(keys, out, size);
    DWORD n = CopyString(defVal, out, size);
    if (n + 1 < size) out[n + 1] = 0;
    return n;
  }
  sv k = Trim(key);
  if (!k.empty()) {
    if (Line l; FindEntry(ini.text, Trim(section), k, &l) && l.hasValue)
      return CopyString(Unquote(l.value), out, size);
  }
  return CopyString(defVal, out, size);
}

UINT GetPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
  if (!section || !key) return static_cast<UINT>(def);
  IniFile ini;
  Load(file, ini, false);
  Line l;
  if (!FindEntry(ini.text, Trim(section), Trim(key), &l) || !l.hasValue)
    return static_cast<UINT>(def);
  std::string v(Unquote(l.value));
  if (v.empty()) return static_cast<UINT>(def);
  long long n = std::strtoll(v.c_str(), nullptr, 10);  // leading digits only, like atoi
  if (n > INT_MAX) n = INT_MAX;
  if (n < INT_MIN) n = INT_MIN;
  return static_cast<UINT>(static_cast<int>(n));
}

DWORD GetPrivateProfileSection(const char* section, char* out, DWORD size, const char* file) {
  if (!out || size == 0) return 0;
  if (!section) {
    CopyList({}, out, size);
    return 0;
  }
  IniFile ini;
  Load(file, ini);
  std::vector<std::string> lines;
  ForEachInSection(ini, Trim(section), [&](const Line& l) {
    if (l.kind != Kind::Entry) return;
    std::string s(l.name);
    if (l.hasValue) {
      s += '=';
      s += l.value;
    }
    lines.push_back(std::move(s));
  });
  std::vector<sv> items(lines.begin(), lines.end());
  return CopyList(items, out, size);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!section) {
    // Windows flushes its cache on (null, null, null); there is none here.
    if (!key && !value) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_writeMu);
  IniFile ini;
  Load(file, ini);
  sv sec = Trim(section);
  sv k = key ? Trim(key) : sv();
  const char* eol = ini.crlf ? "\r\n" : "\n";

  // Lines of the new file.
  std::vector<std::string> out;
  out.reserve(ini.lines.size() + 2);
  bool changed = false;
  bool inside = false;
  bool setDone = false;
  size_t lastInSection = SIZE_MAX;  // where a new key goes in the first matching section
  bool firstSectionSeen = false;
  std::string newEntry = key && value ? std::string(k) + "=" + value : std::string();

  for (const Line& l : ini.lines) {
    if (l.kind == Kind::Section) {
      bool wasInside = inside;
      inside = SameName(l.name, sec);
      if (wasInside && !inside) firstSectionSeen = true;
      if (inside && !key) {  // delete the whole section
        changed = true;
        continue;
      }
      out.emplace_back(l.raw);
      if (inside && !firstSectionSeen) lastInSection = out.size() - 1;
      continue;
    }
    if (inside) {
      if (!key) continue;  // section being deleted
      if (l.kind == Kind::Entry && SameName(l.name, k)) {
        if (!value) {  // delete the key
          changed = true;
          continue;
        }
        if (!setDone) {
          std::string line = std::string(l.name) + "=" + value;
          if (line != l.raw) changed = true;
          out.push_back(std::move(line));
          setDone = true;
          if (!firstSectionSeen) lastInSection = out.size() - 1;
          continue;
        }
      }
      out.emplace_back(l.raw);
      if (l.kind != Kind::Blank && !firstSectionSeen) lastInSection = out.size() - 1;
      continue;
    }
    out.emplace_back(l.raw);
  }

  if (key && value && !setDone) {
    changed = true;
    if (lastInSection != SIZE_MAX) {
      out.insert(out.begin() + static_cast<long>(lastInSection) + 1, newEntry);
    } else {
      out.push_back("[" + std::string(sec) + "]");
      out.push_back(newEntry);
    }
  }
  if (!changed) return TRUE;

  std::string content;
  for (const std::string& line : out) {
    content += line;
    content += eol;
  }
  return ReplaceFile(file, content) ? TRUE : FALSE;
}

BOOL lst::WriteProfileFile(const char* file, const std::vector<ProfileSection>& sections) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t total = 0;
  for (const ProfileSection& s : sections) {
    if (HasLineBreak(s.name.c_str())) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    total += s.name.size() + 4;
    for (const ProfileEntry& e : s.entries) {
      if (HasLineBreak(e.key.c_str()) || HasLineBreak(e.value.c_str())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      total += e.key.size() + e.value.size() + 3;
    }
  }
  std::string content;
  content.reserve(total);
  for (const ProfileSection& s : sections) {
    if (s.entries.empty()) continue;
    content += '[';
    content += Trim(s.name);
    content += "]\r\n";
    for (const ProfileEntry& e : s.entries) {
      content += Trim(e.key);
      content += '=';
      content += e.value;
      content += "\r\n";
    }
  }
  std::lock_guard<std::mutex> lock(g_writeMu);
  return ReplaceFile(file, content) ? TRUE : FALSE;
}

namespace lst {

struct ProfileSnapshot::Impl {
  IniFile ini;
  // Entries of every section by its ASCII-lowered name, in file order (sections
  // of the same name read as one, as the lookups on the file do).
  std::unordered_map<std::string, std::vector<const Line*>> sections;
  bool plainAscii = true;  // every section name is ASCII
};

namespace {
std::string AsciiLower(sv s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
}  // namespace

ProfileSnapshot::ProfileSnapshot(const char* file) : impl_(std::make_unique<Impl>()) {
  Load(file, impl_->ini);
  std::vector<const Line*>* current = nullptr;
  for (const Line& l : impl_->ini.lines) {
    if (l.kind == Kind::Section) {
      for (char c : l.name) impl_->plainAscii = impl_->plainAscii && (c & 0x80) == 0;
      current = &impl_->sections[AsciiLower(l.name)];
    } else if (current != nullptr && l.kind == Kind::Entry) {
      current->push_back(&l);
    }
  }
}

ProfileSnapshot::~ProfileSnapshot() = default;

std::string ProfileSnapshot::Get(const char* section, const char* key, const char* def) const {
  sv defVal = TrimRight(def ? sv(def) : sv());
  sv s = Trim(section ? sv(section) : sv());
  sv k = Trim(key ? sv(key) : sv());
  if (k.empty()) return std::string(defVal);
  auto match = [&](const std::vector<const Line*>& entries, std::string* out) {
    for (const Line* l : entries)
      if (SameName(l->name, k)) {
        if (!l->hasValue) return false;
        *out = std::string(Unquote(l->value));
        return true;
      }
    return false;
  };
  std::string out;
  if (impl_->plainAscii) {
    auto it = impl_->sections.find(AsciiLower(s));
    if (it != impl_->sections.end() && match(it->second, &out))
      return out;
    return std::string(defVal);
  }
  // Names beyond ASCII: the code page decides what compares equal.
  std::vector<const Line*> entries;
  bool inside = false;
  for (const Line& l : impl_->ini.lines) {
    if (l.kind == Kind::Section) inside = SameName(l.name, s);
    else if (inside && l.kind == Kind::Entry) entries.push_back(&l);
  }
  return match(entries, &out) ? out : std::string(defVal);
}

int ProfileSnapshot::GetInt(const char* section, const char* key) const {
  return std::atoi(Get(section, key).c_str());
}

bool ProfileSnapshot::HasSection(const char* section) const {
  sv s = Trim(section ? sv(section) : sv());
  for (const Line& l : impl_->ini.lines)
    if (l.kind == Kind::Section && SameName(l.name, s)) return true;
  return false;
}

}  // namespace lst
