// Directory values as a server may send them: the cut before conversion, the
// mapping onto contact fields under every code page and character set, and the
// result file written from the entries.
#include <cstring>
#include <string>
#include <vector>

#include "directory/entry.h"
#include "fuzz/fuzz_util.h"
#include "platform/profile.h"

namespace {

const char* const kNames[] = {
    "sn", "givenName",  "personalTitle", "generationQualifier",      "o", "company", "companyName",
    "ou", "department", "mail",          "facsimileTelephoneNumber", "cn"};

template <size_t N>
void CheckField(const char (&field)[N]) {
  FUZZ_CHECK(std::memchr(field, 0, N) != nullptr);
  FUZZ_CHECK(std::strpbrk(field, "\r\n") == nullptr);
}

}  // namespace

// Input: code page selector, character-set type, then attributes as
// <name index byte><value count byte><values separated by 0xFF>.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int codePage = lst::fuzz::UseCodePageOf(data[0]);
  int type = data[1] % 9;
  std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);

  for (size_t max : {size_t{0}, size_t{1}, size_t{255}}) {
    size_t cut = lst::dir::WholeCharCut(type, rest.data(), rest.size(), max);
    FUZZ_CHECK(cut <= rest.size() && cut <= (rest.size() > max ? max : rest.size()));
  }

  std::vector<lst::dir::DirectoryEntry> entries(1);
  size_t pos = 0;
  while (pos + 2 <= rest.size()) {
    const char* name = kNames[static_cast<uint8_t>(rest[pos]) % 12];
    size_t count = static_cast<uint8_t>(rest[pos + 1]) % 4;
    pos += 2;
    std::vector<std::string> values;
    for (size_t i = 0; i < count && pos <= rest.size(); ++i) {
      size_t end = rest.find('\xff', pos);
      if (end == std::string::npos) end = rest.size();
      values.push_back(rest.substr(pos, end - pos));
      pos = end + 1;
    }
    std::vector<lst::dir::RawValue> raw;
    for (const std::string& v : values) raw.push_back({v.data(), v.size()});
    lst::dir::StoreAttribute(entries.back(), name, raw.data(), raw.size(), type, codePage);
    if (rest[pos - 1] == '\x01') entries.emplace_back();
  }
  for (const auto& e : entries) {
    CheckField(e.FirstName);
    CheckField(e.LastName);
    CheckField(e.CompanyName);
    CheckField(e.DepartmentName);
    CheckField(e.FirstFaxNumber);
    CheckField(e.SecondFaxNumber);
    CheckField(e.EmailAddress);
    CheckField(e.Prefix);
    CheckField(e.Suffix);
    CheckField(e.DisplayName);
  }

  lst::dir::ResultLabels labels{"Entry%d",
                                {"F", "L", "C", "D", "X1", "X2", "M", "N", "P", "S", "DN", "ID"}};
  auto sections = lst::dir::ResultSections(entries, entries.size(), labels);
  static const std::string file = lst::fuzz::ScratchDir() + "/ldap_result.dat";
  FUZZ_CHECK(lst::WriteProfileFile(file.c_str(), sections));
  char back[256];
  for (size_t i = 0; i < sections.size(); ++i) {
    // A line break is the one default no stored value can equal.
    GetPrivateProfileString(sections[i].name.c_str(), "M", "\n", back, sizeof back,
                            file.c_str());
    FUZZ_CHECK(std::strcmp(back, "\n") != 0);
  }
  return 0;
}
