// The exports of lstmngr.so.
#include "manager/app.h"
#include "manager/editors/xml_reader.h"
#include "manager/import/ftp_book.h"
#include "manager/import/import.h"
#include "manager/import/parse_runner.h"
#include "platform/wintypes.h"

// Called by the loader at every load: the application object starts afresh.
extern "C" LST_API void ModuleAttach() {
  lst::mngr::App().MarkLoaded();
  lst::mngr::ResetXmlConfigPath();
}

extern "C" LST_API char GetAddressBook(const char* book, unsigned deviceIndex, HWND owner) {
  lst::mngr::App().EnsureConstructed();
  return lst::mngr::GetAddressBook(book, deviceIndex, owner);
}

// The XML configuration file: the path is remembered, every query parses anew.
extern "C" LST_API int fnOpenXmlFile(const char* path) { return lst::mngr::OpenXmlFile(path); }

extern "C" LST_API int fnGetXmlVal(const char* section, const char* name) {
  return lst::mngr::GetXmlVal(section, name);
}

extern "C" LST_API int fnGetXmlAttrVal(const char* name) { return lst::mngr::GetXmlAttrVal(name); }

extern "C" LST_API int fnGetAddrBook(const char* path, const char* contactTag, const char* groupTag,
                                     const char* memberTag, HGLOBAL xml) {
  lst::mngr::App().EnsureConstructed();
  return lst::mngr::GetAddrBook(path, contactTag, groupTag, memberTag, xml);
}

extern "C" LST_API char GetAddressBookFTP(int deviceIndex, HGLOBAL xml) {
  lst::mngr::App().EnsureConstructed();
  return lst::mngr::GetAddressBookFTP(deviceIndex, xml);
}
