// Checks that every text of a contact record or a search result is terminated
// inside its field.
#pragma once
#include <cstring>

#include "common/contact_record.h"
#include "common/find_records.h"
#include "fuzz/fuzz_util.h"

namespace lst::fuzz {

#define LST_FUZZ_FIELD(rec, f) FUZZ_CHECK(std::memchr((rec).f, 0, sizeof (rec).f) != nullptr)

inline void CheckRecord(const ContactRecord& r) {
  LST_FUZZ_FIELD(r, FirstName);
  LST_FUZZ_FIELD(r, LastName);
  LST_FUZZ_FIELD(r, CompanyName);
  LST_FUZZ_FIELD(r, DepartmentName);
  LST_FUZZ_FIELD(r, FirstFaxNumber);
  LST_FUZZ_FIELD(r, SecondFaxNumber);
  LST_FUZZ_FIELD(r, EmailAddress);
  LST_FUZZ_FIELD(r, Notes);
  LST_FUZZ_FIELD(r, Furigana);
  LST_FUZZ_FIELD(r, Prefix);
  LST_FUZZ_FIELD(r, Suffix);
  LST_FUZZ_FIELD(r, DisplayName);
  LST_FUZZ_FIELD(r, OneTouchId);
  LST_FUZZ_FIELD(r, SubAddress);
  LST_FUZZ_FIELD(r, SenderIdentification);
  LST_FUZZ_FIELD(r, Sep);
  LST_FUZZ_FIELD(r, Password);
  LST_FUZZ_FIELD(r, SecurityField1);
  LST_FUZZ_FIELD(r, SecurityPassword);
  LST_FUZZ_FIELD(r, SecurityField3);
}

inline void CheckResult(const FindResultBatch& b) {
  LST_FUZZ_FIELD(b, DisplayName);
  FUZZ_CHECK(std::strlen(b.DisplayName) <= 80);
  LST_FUZZ_FIELD(b, FirstFaxNumber);
  LST_FUZZ_FIELD(b, EmailAddress);
  LST_FUZZ_FIELD(b, Furigana);
  LST_FUZZ_FIELD(b, DepartmentName);
  LST_FUZZ_FIELD(b, CompanyName);
  LST_FUZZ_FIELD(b, FirstName);
  LST_FUZZ_FIELD(b, LastName);
  LST_FUZZ_FIELD(b, SecondFaxNumber);
  LST_FUZZ_FIELD(b, Notes);
  LST_FUZZ_FIELD(b, ContactFile);
  FUZZ_CHECK(b.GroupCount >= 0 && b.GroupCount <= 400);
  for (int i = 0; i < b.GroupCount; ++i)
    FUZZ_CHECK(std::memchr(b.GroupNames[i], 0, sizeof b.GroupNames[i]) != nullptr);
}

#undef LST_FUZZ_FIELD
}  // namespace lst::fuzz
