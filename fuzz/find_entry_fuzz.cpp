// Entries of the directory result file as the find dialog lists them: every
// value cut to its field on a character boundary, the listing rule kept.
#include <cstring>
#include <string>

#include "fuzz/fuzz_util.h"
#include "manager/find/find_search.h"
#include "platform/codepage.h"

namespace {

// The field holds the longest whole-character prefix of value that fits.
template <size_t N>
void CheckCut(const char (&field)[N], const std::string& value) {
  FUZZ_CHECK(std::memchr(field, 0, N) != nullptr);
  std::string cut = value.substr(0, std::strlen(value.c_str()));
  size_t expected = lst::cp::WholeCharPrefix(cut.c_str(), N - 1);
  FUZZ_CHECK(std::strlen(field) == expected);
  FUZZ_CHECK(std::memcmp(field, cut.data(), expected) == 0);
}

}  // namespace

// Input: code page selector, then the twelve values separated by 0xFF.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  lst::fuzz::UseCodePageOf(data[0]);
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string v[12];
  size_t pos = 0;
  for (int i = 0; i < 12 && pos <= rest.size(); ++i) {
    size_t end = rest.find('\xff', pos);
    if (end == std::string::npos) end = rest.size();
    v[i] = rest.substr(pos, end - pos);
    pos = end + 1;
  }
  auto row = lst::mngr::DirectoryEntryRow(v, "LSTResults.cnt");
  // The names as the record holds them decide the listing.
  char first[33], last[33], fax1[129], fax2[129], mail[193];
  lst::cp::BoundedCopy(first, sizeof first, v[3].c_str());
  lst::cp::BoundedCopy(last, sizeof last, v[2].c_str());
  lst::cp::BoundedCopy(fax1, sizeof fax1, v[0].c_str());
  lst::cp::BoundedCopy(fax2, sizeof fax2, v[6].c_str());
  lst::cp::BoundedCopy(mail, sizeof mail, v[7].c_str());
  FUZZ_CHECK((row != nullptr) == lst::mngr::ListDirectoryEntry(first, last, fax1, fax2, mail));
  if (!row) return 0;
  // Each value cut once to its field.
  CheckCut(row->FaxNumber, v[0]);
  CheckCut(row->LastName, v[2]);
  CheckCut(row->FirstName, v[3]);
  CheckCut(row->SecondFaxNumber, v[6]);
  CheckCut(row->EmailAddress, v[7]);
  CheckCut(row->Notes, v[8]);
  CheckCut(row->Prefix, v[9]);
  CheckCut(row->Suffix, v[10]);
  CheckCut(row->OneTouchId, v[11]);
  CheckCut(row->Name, v[1]);
  CheckCut(row->Company, v[4]);
  CheckCut(row->Department, v[5]);
  FUZZ_CHECK(row->ContactKey == 0 && row->GroupKey == 0 && row->GroupName[0] == '\0' &&
             row->Furigana[0] == '\0');
  FUZZ_CHECK(std::strcmp(row->StoreFile, "LSTResults.cnt") == 0);
  return 0;
}
