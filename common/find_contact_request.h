// The request the viewer hands to the manager's find dialog (FindContact).
// Allocated, filled and freed by the viewer; read by the manager during the call.
#pragma once
#include <cstddef>
#include <cstdint>

struct FindContactRequest {
  int32_t SectionCount;  // next section number of TempSel.dat (m_nSelEntryCount)
  uint8_t FaxAllowed;    // 1 when the caller accepts fax destinations
  uint8_t EmailAllowed;  // 1 when the caller accepts e-mail destinations
  uint8_t pad0[2];
  int32_t MaxDestinations;     // the caller's limit (at most 400)
  int32_t LiveSelectionCount;  // entries not removed (g_nSelectedContactCount)
  int32_t FaxChosenCount;      // m_nFaxDestCount
  int32_t EmailChosenCount;    // m_nMailDestCount
  char PrinterName[256];       // "" without a caller
  char ResultPath[260];        // where a confirmed pick writes the destination list
  uint8_t VCardAvailable;      // 1 when vCard export is offered
  uint8_t pad1[3];
  int32_t CurrentBookCode;  // tree code 1002..1007 of the last pick, 0 for none
};

static_assert(sizeof(FindContactRequest) == 548);
static_assert(offsetof(FindContactRequest, FaxAllowed) == 4);
static_assert(offsetof(FindContactRequest, EmailAllowed) == 5);
static_assert(offsetof(FindContactRequest, MaxDestinations) == 8);
static_assert(offsetof(FindContactRequest, LiveSelectionCount) == 12);
static_assert(offsetof(FindContactRequest, FaxChosenCount) == 16);
static_assert(offsetof(FindContactRequest, EmailChosenCount) == 20);
static_assert(offsetof(FindContactRequest, PrinterName) == 24);
static_assert(offsetof(FindContactRequest, ResultPath) == 280);
static_assert(offsetof(FindContactRequest, VCardAvailable) == 540);
static_assert(offsetof(FindContactRequest, CurrentBookCode) == 544);
