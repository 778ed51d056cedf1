#include "directory/entry.h"

#include <cstring>

#include "common/format_index.h"
#include "directory/charset/charset.h"
#include "platform/codepage.h"

namespace lst::dir {
namespace {

using namespace lst::charset;

// Bytes of the character that starts with b in a legacy double-byte set.
size_t LegacyCharLen(int type, unsigned char b) {
  switch (type) {
    case kCharsetShiftJis:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
    case kCharsetEucJp:
      return b == 0x8F ? 3 : (b == 0x8E || (b >= 0xA1 && b <= 0xFE)) ? 2 : 1;
    case kCharsetGb2312:
      return b >= 0xA1 && b <= 0xF7 ? 2 : 1;
    case kCharsetBig5:
      return b >= 0xA1 && b <= 0xF9 ? 2 : 1;
    case kCharsetCp949:
      return b >= 0x81 && b <= 0xFD ? 2 : 1;
    default:
      return 1;
  }
}

void Flatten(char* text) {
  for (char* p = text; *p; ++p)
    if (*p == '\r' || *p == '\n') *p = ' ';
}

// Converts the last value into a field of `width` bytes (zero included).
bool StoreText(char* field, size_t width, const RawValue& v, int type, int codePage) {
  char value[kMaxValueBytes + 1] = {};
  size_t n = strnlen(v.data, v.size);
  std::memcpy(value, v.data, WholeCharCut(type, v.data, n, kMaxValueBytes));
  char converted[kDirectoryTextSize] = {};
  if (!ConvertDirectoryText(type, value, converted, codePage)) return false;
  Flatten(converted);
  std::memset(field, 0, width);
  lst::cp::BoundedCopy(field, width, converted);
  return true;
}

void StoreFax(char* field, const RawValue& v) {
  size_t n = strnlen(v.data, v.size);
  if (n > 128) n = 128;
  std::memset(field, 0, 129);
  std::memcpy(field, v.data, n);
  Flatten(field);
}

bool Is(const char* name, const char* mapped) { return lst::cp::CompareNoCase(name, mapped) == 0; }

}  // namespace

size_t WholeCharCut(int type, const char* data, size_t size, size_t maxBytes) {
  if (size <= maxBytes) return size;
  if (type == kCharsetUtf8) {
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(data[cut]) & 0xC0) == 0x80) --cut;
    return cut;
  }
  if (type == kCharsetShiftJis || type == kCharsetEucJp || type == kCharsetGb2312 ||
      type == kCharsetBig5 || type == kCharsetCp949) {
    size_t pos = 0;
    for (;;) {
      size_t len = LegacyCharLen(type, static_cast<unsigned char>(data[pos]));
      if (pos + len > maxBytes) return pos;
      pos += len;
    }
  }
  return lst::cp::WholeCharPrefix(data, size, maxBytes);
}

bool IsMappedAttribute(const char* name) {
  static const char* const kMapped[] = {
      "sn", "givenName",  "personaltitle", "generationqualifier",     "o", "company", "companyname",
      "ou", "department", "mail",          "facsimileTelephoneNumber"};
  for (const char* m : kMapped)
    if (Is(name, m)) return true;
  return false;
}

bool StoreAttribute(DirectoryEntry& e, const char* name, const RawValue* values, size_t count,
                    int type, int codePage) {
  if (count == 0) return true;
  if (Is(name, "facsimileTelephoneNumber")) {
    StoreFax(e.FirstFaxNumber, values[0]);
    if (count > 1) StoreFax(e.SecondFaxNumber, values[1]);
    return true;
  }
  struct Field {
    const char* name;
    char* field;
    size_t width;
  } const fields[] = {
      {"sn", e.LastName, sizeof e.LastName},
      {"givenName", e.FirstName, sizeof e.FirstName},
      {"personaltitle", e.Prefix, sizeof e.Prefix},
      {"generationqualifier", e.Suffix, sizeof e.Suffix},
      {"o", e.CompanyName, sizeof e.CompanyName},
      {"company", e.CompanyName, sizeof e.CompanyName},
      {"companyname", e.CompanyName, sizeof e.CompanyName},
      {"ou", e.DepartmentName, sizeof e.DepartmentName},
      {"department", e.DepartmentName, sizeof e.DepartmentName},
      {"mail", e.EmailAddress, sizeof e.EmailAddress},
  };
  for (const Field& f : fields) {
    if (!Is(name, f.name)) continue;
    if (!StoreText(f.field, f.width, values[count - 1], type, codePage)) return false;
    if (f.field == e.FirstName) {
      // The last name read so far: an "sn" that comes later is not in it.
      bool lastFirst = codePage == 932;
      char* d = e.DisplayName;
      lst::cp::BoundedAppend(d, sizeof e.DisplayName, lastFirst ? e.LastName : e.FirstName);
      lst::cp::BoundedAppend(d, sizeof e.DisplayName, " ");
      lst::cp::BoundedAppend(d, sizeof e.DisplayName, lastFirst ? e.FirstName : e.LastName);
    }
    return true;
  }
  return true;
}

int CharsetTypeOf(const char* name, const std::string (&texts)[7]) {
  for (int i = 0; i < 7; ++i)
    if (!texts[i].empty() && texts[i] == name) return i + 1;
  return 0;
}

bool IsHostText(const char* host) {
  if (!host || !*host) return false;
  for (const char* p = host; *p; ++p) {
    char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_' || c == ':' || c == '%';
    if (!ok) return false;
  }
  return true;
}

std::string ResultFileName(const char* host) {
  return std::strchr(host, ':') ? "ldap_IPV6.dat" : std::string("ldap_") + host + ".dat";
}

std::vector<ProfileSection> ResultSections(const std::vector<DirectoryEntry>& entries, size_t count,
                                           const ResultLabels& labels) {
  std::vector<ProfileSection> sections;
  if (count > entries.size()) count = entries.size();
  sections.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const DirectoryEntry& e = entries[i];
    const char* values[12] = {e.FirstName,      e.LastName,        e.CompanyName,  e.DepartmentName,
                              e.FirstFaxNumber, e.SecondFaxNumber, e.EmailAddress, e.Notes,
                              e.Prefix,         e.Suffix,          e.DisplayName,  e.OneTouchId};
    ProfileSection s;
    s.name = lst::FormatIndex(labels.sectionFormat, static_cast<long>(i + 1));
    s.entries.reserve(12);
    for (int k = 0; k < 12; ++k) s.entries.push_back({labels.keys[k], values[k]});
    sections.push_back(std::move(s));
  }
  return sections;
}

}  // namespace lst::dir
