// The exports of lstmngr.so.
#include "manager/app.h"
#include "manager/import/import.h"
#include "platform/wintypes.h"

// Called by the loader at every load: the application object starts afresh.
extern "C" LST_API void ModuleAttach() { lst::mngr::App().MarkLoaded(); }

extern "C" LST_API char GetAddressBook(const char* book, unsigned deviceIndex, HWND owner) {
  lst::mngr::App().EnsureConstructed();
  return lst::mngr::GetAddressBook(book, deviceIndex, owner);
}
