// The import of foreign address books into store books.
#pragma once
#include <string>

#include "common/contact_record.h"
#include "manager/import/store_writer.h"
#include "platform/wintypes.h"

namespace lst::mngr {

// What one import needs besides the store writer: the open language module and
// the box caption (language string 574).
struct ImportContext {
  HMODULE lang = nullptr;
  std::string caption;
  std::string profile;  // the profile folder, holding exchange and list files
  StoreWriter writer;

  std::string Text(unsigned id) const;
  // A box with language string id.
  void Box(unsigned id, UINT flags, HWND owner = nullptr) const;
};

// GetAddressBook: 1 when the book was imported, 0 otherwise.
char GetAddressBook(const char* book, unsigned deviceIndex, HWND owner);

// One line of a reader's exchange file into a cleared record; false when the line
// is to be skipped (too long, a separator missing, the name test, a blank
// composed display name).  wabNotes: the notes' 0xDB 0xDB pairs are line breaks.
bool ParseExchangeLine(const std::string& line, bool wabNotes, ContactRecord* record);

// Imports every line of an exchange file into contactFile; the file is deleted
// whatever happens.  Result: 1 at least one stored, 0 none, 2 stopped by a full
// book (after the box), -1 stopped by another failure, -2 the file cannot be
// opened (no box).
int ImportExchangeFile(ImportContext& ctx, const std::string& path, bool wabNotes,
                       const std::string& contactFile);

// The device branch (deviceIndex as the viewer passes it: -2 nothing to fetch,
// -1 no device chosen).
char ImportDeviceBook(ImportContext& ctx, int deviceIndex, HWND owner);

}  // namespace lst::mngr
