// The vCard import on any bytes: the person of the first whole card, stored
// into a record in the ANSI code page, written again and read back with the
// same fax numbers and e-mail address.
#include <cstring>

#include "common/vcard/person.h"
#include "fuzz/fuzz_util.h"
#include "fuzz/record_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lst::fuzz::Input in(data, size);
  lst::fuzz::UseCodePageOf(in.Byte());
  lst::vcard::Person person;
  if (lst::vcard::ReadPerson(in.Rest(), person) != lst::vcard::CardRead::Read) return 0;
  ContactRecord rec;
  std::memset(&rec, 0, sizeof rec);
  lst::vcard::PersonToContact(person, rec);
  lst::fuzz::CheckRecord(rec);
  FUZZ_CHECK(rec.ContactKey == 0);

  // What the export writes of that record is one card whose lines stay short.
  std::string text = lst::vcard::WritePerson(lst::vcard::PersonFromContact(rec));
  text = lst::vcard::InsertAfterSecondLine(
      text, lst::vcard::FormattedNameLine(lst::vcard::PersonFromContact(rec).fileAs));
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find("\r\n", start);
    FUZZ_CHECK(lf != std::string::npos && lf - start <= 75);
    start = lf + 2;
  }
  lst::vcard::Person again;
  FUZZ_CHECK(lst::vcard::ReadPerson(text, again) == lst::vcard::CardRead::Read);
  FUZZ_CHECK(lst::vcard::Parse(text).size() == 1);
  // Its fax numbers and e-mail address come back as they were.
  ContactRecord back;
  std::memset(&back, 0, sizeof back);
  lst::vcard::PersonToContact(again, back);
  FUZZ_CHECK(std::strcmp(back.FirstFaxNumber, rec.FirstFaxNumber) == 0);
  FUZZ_CHECK(std::strcmp(back.SecondFaxNumber, rec.SecondFaxNumber) == 0);
  FUZZ_CHECK(std::strcmp(back.EmailAddress, rec.EmailAddress) == 0);
  // The same file cut before its END line is complete gives no person.
  for (size_t cut : {text.size() / 2, text.size() - 3})
    FUZZ_CHECK(lst::vcard::ReadPerson(text.substr(0, cut), again) != lst::vcard::CardRead::Read);
  return 0;
}
