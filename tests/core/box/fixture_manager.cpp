// A manager library that records what the box download hands to its import:
// "GetAddressBookFTP <index> <size>" and the block's text, appended to
// $LISTARA_TEST_MANAGER_LOG.
#include <cstdlib>
#include <fstream>

#include "platform/memblock.h"

extern "C" LST_API char GetAddressBookFTP(int deviceIndex, HGLOBAL xml) {
  const char* log = std::getenv("LISTARA_TEST_MANAGER_LOG");
  size_t size = GlobalSize(xml);
  std::ofstream out(log ? log : "/dev/null", std::ios::app);
  out << "GetAddressBookFTP " << deviceIndex << " " << size << "\n";
  out.write(static_cast<const char*>(GlobalLock(xml)), static_cast<std::streamsize>(size));
  GlobalUnlock(xml);
  out << "\n";
  return 1;
}
