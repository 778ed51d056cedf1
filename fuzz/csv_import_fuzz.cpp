// The CSV import on any bytes, behind each layout's first line, into a store
// kept in memory: stored texts end inside their fields and never cut a
// character in two, the cleanings hold, and groups stay within the book.
#include <cstring>
#include <string>

#include "core/destinations/csv_export.h"
#include "core/destinations/csv_import.h"
#include "fuzz/fuzz_util.h"
#include "fuzz/record_check.h"

namespace ld = lst::destinations;

namespace {

int g_contacts = 0, g_groups = 0;
bool g_wholeInput = false;  // the input is whole characters: so must every stored text be

int32_t Open(const char*, char) { return 1; }
void Close() {}
int32_t Add(ContactRecord* r, int32_t group, int32_t mode, const char*) {
  lst::fuzz::CheckRecord(*r);
  for (const char* text : {r->FirstName, r->LastName, r->DisplayName, r->Notes, r->CompanyName,
                           r->DepartmentName, r->EmailAddress, r->Furigana})
    FUZZ_CHECK(!g_wholeInput || lst::fuzz::WholeCharacters(text));  // no character cut in two
  FUZZ_CHECK(std::strlen(r->DisplayName) <= 100);
  FUZZ_CHECK(std::strspn(r->FirstFaxNumber, "0123456789+-*#,") == std::strlen(r->FirstFaxNumber));
  FUZZ_CHECK(group >= 0 && group <= g_groups);
  if (mode == 4) {
    FUZZ_CHECK(r->ContactKey >= 1 && r->ContactKey <= g_contacts);
    return 1;
  }
  FUZZ_CHECK(mode == 2 && r->ContactKey == 0);
  if (g_contacts == 3000) return -3;
  r->ContactKey = ++g_contacts;
  return 1;
}
int32_t NewGroupKey() { return g_groups == 200 ? -2 : g_groups + 1; }
int32_t AddGroup(const char* name, int32_t key, const char*, int32_t type, const char* reading,
                 const char*) {
  FUZZ_CHECK(type == 5 && key == g_groups + 1);
  FUZZ_CHECK(std::memchr(name, 0, 65) != nullptr && std::memchr(reading, 0, 65) != nullptr);
  g_groups = key;
  return 1;
}
int32_t Get(ContactRecord* r) {
  FUZZ_CHECK(r->ContactKey >= 1 && r->ContactKey <= g_contacts);
  return 1;
}

struct Sink : ld::CsvSink {
  void GroupAdded(const std::string& name, int32_t key) override {
    FUZZ_CHECK(name.size() <= 64 && key == g_groups);
  }
  void Message(unsigned text, unsigned) override {
    FUZZ_CHECK(text == 209 || text == 210 || text == 235 || text == 344 || text == 345 ||
               text == 346);
  }
};

const char* const kFirstLines[] = {
    "\"First Name\",\"Last Name\",\"Email Address\",\"Tel Number\",\"2nd Fax Number\",\"Company\","
    "\"Department\",\"Keyword\",\"Furigana\",\"SUB\",\"SID\",\"SEP\",\"PWD\",\"ECM\",\"Line Select\","
    "\"Quality Transmit\",\"Transmission Type\",\"Attenuation\"\n",
    nullptr,  // the 34-column header
    "First Name,Last Name,Email Address,Tel Number,Company,Department\n",
    "First Name,Last Name,Email Address,Tel Number,Company,Department,Furigana\n",
    "Prefix,First Name,Last Name,Suffix,Display,SubAddress,SubId,Use Sub-Sid,Company,"
    "Department,Fax,E-Mail Address,Notes,Group\n",
    "123\n",
    ",,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n",
    "",  // plain, or whatever the input's own first line is
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lst::fuzz::Input in(data, size);
  lst::fuzz::UseCodePageOf(in.Byte());
  uint8_t layout = in.Byte() % (sizeof kFirstLines / sizeof kFirstLines[0]);
  std::string bytes = kFirstLines[layout] ? kFirstLines[layout]
                                          : std::string(ld::kCsvFullHeader) + "\r\n";
  bytes += in.Rest();
  g_wholeInput = lst::fuzz::WholeCharacters(std::string(in.Rest()));
  const std::string path = lst::fuzz::ScratchDir() + "/in.csv";
  if (!lst::fuzz::WriteFile(path, bytes.data(), bytes.size())) return 0;
  ld::CsvStoreApi store;
  store.Open = Open;
  store.Close = Close;
  store.AddNewContact = Add;
  store.RetriveNewGroupKey = NewGroupKey;
  store.AddNewGroup = AddGroup;
  store.GetContact = Get;
  ld::CsvImportFiles files{"ImportConDB", "ImportGrpDB", lst::fuzz::ScratchDir() + "/a.cnt",
                           lst::fuzz::ScratchDir() + "/a.grp"};
  g_contacts = g_groups = 0;
  Sink sink;
  ld::ImportCsv(path, store, files, sink);
  return 0;
}
