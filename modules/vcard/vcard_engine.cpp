// lstvcard.so: the person's vCard written to or read from a file.
#include "common/vcard/vcard_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/vcard/person.h"
#include "platform/codepage.h"
#include "platform/wintypes.h"



namespace {

constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(const char* path, std::string& text) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxFileBytes) ok = false;
  }
  ::close(fd);
  return ok;
}

}  // namespace

extern "C" LST_API int32_t WriteContactVCard(const ContactRecord* rec, const char* path) {
  if (rec == nullptr || path == nullptr) return 0;
  std::string text = lst::vcard::WritePerson(lst::vcard::PersonFromContact(*rec));
  ::unlink(path);  // a new file, so that the mode below holds
  int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  bool ok = WriteAll(fd, text);
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(path);
  return ok ? 1 : 0;
}

extern "C" LST_API int32_t ReadContactVCard(const char* path, ContactRecord* rec) {
  if (rec == nullptr || path == nullptr) return 0;
  std::string text;
  if (!ReadAll(path, text)) return 0;
  lst::vcard::Person person;
  switch (lst::vcard::ReadPerson(text, person)) {
    case lst::vcard::CardRead::NoCard: return -1;
    case lst::vcard::CardRead::Unfinished: return 0;
    case lst::vcard::CardRead::Read: break;
  }
  lst::vcard::PersonToContact(person, *rec);
  return 1;
}

extern "C" LST_API int32_t FormattedNameLine(const char* displayName, char* out, int32_t size) {
  if (out == nullptr || size <= 0) return -1;
  std::string line = lst::vcard::FormattedNameLine(
      lst::cp::AnsiToUtf8(displayName == nullptr ? std::string() : std::string(displayName)));
  if (line.size() + 1 > static_cast<size_t>(size)) return -1;
  std::memcpy(out, line.c_str(), line.size() + 1);
  return static_cast<int32_t>(line.size());
}
