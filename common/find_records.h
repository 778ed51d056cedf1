// FindCriterion and FindResultBatch: the criteria list and the result block of
// the store's detail search.  Both are allocated by the caller and cross the
// library boundary as raw bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// Match modes of FindCriterion::MatchMode.
constexpr int32_t kMatchContains = 0;
constexpr int32_t kMatchBeginsWith = 1;
constexpr int32_t kMatchEndsWith = 2;
constexpr int32_t kMatchEquals = 3;

// One node of the criteria list (all of them must hold).
struct FindCriterion {
  char Label[256];  // field label: the text of one of the store's label strings
  char Value[260];  // text to look for; modes 0-2 lower-case it in place
  int32_t MatchMode;
  FindCriterion* Next;  // null after the last node
};

static_assert(sizeof(void*) == 8, "FindCriterion is laid out for 64-bit pointers");
static_assert(sizeof(FindCriterion) == 528);
static_assert(offsetof(FindCriterion, Label) == 0);
static_assert(offsetof(FindCriterion, Value) == 256);
static_assert(offsetof(FindCriterion, MatchMode) == 516);
static_assert(offsetof(FindCriterion, Next) == 520);

// One hit of a search with the groups that list it.  Cleared by the caller.
struct FindResultBatch {
  char GroupNames[400][65];
  char DisplayName[101];  // at most 80 bytes written
  char FirstFaxNumber[129];
  char EmailAddress[193];
  char Furigana[65];
  char DepartmentName[65];
  char CompanyName[65];
  char FirstName[33];
  char LastName[33];
  char SecondFaxNumber[129];
  char Notes[257];
  uint8_t Padding[2];  // not written
  int32_t ContactKey;  // 0 when nothing was found
  int32_t GroupCount;  // entries in GroupNames and GroupKeys
  int32_t GroupKeys[400];
  char ContactFile[256];  // the contact file searched (detail search only)
};

static_assert(sizeof(FindResultBatch) == 28936);
static_assert(offsetof(FindResultBatch, GroupNames) == 0);
static_assert(offsetof(FindResultBatch, DisplayName) == 26000);
static_assert(offsetof(FindResultBatch, FirstFaxNumber) == 26101);
static_assert(offsetof(FindResultBatch, EmailAddress) == 26230);
static_assert(offsetof(FindResultBatch, Furigana) == 26423);
static_assert(offsetof(FindResultBatch, DepartmentName) == 26488);
static_assert(offsetof(FindResultBatch, CompanyName) == 26553);
static_assert(offsetof(FindResultBatch, FirstName) == 26618);
static_assert(offsetof(FindResultBatch, LastName) == 26651);
static_assert(offsetof(FindResultBatch, SecondFaxNumber) == 26684);
static_assert(offsetof(FindResultBatch, Notes) == 26813);
static_assert(offsetof(FindResultBatch, Padding) == 27070);
static_assert(offsetof(FindResultBatch, ContactKey) == 27072);
static_assert(offsetof(FindResultBatch, GroupCount) == 27076);
static_assert(offsetof(FindResultBatch, GroupKeys) == 27080);
static_assert(offsetof(FindResultBatch, ContactFile) == 28680);
