// A language module: reads a string by number in the process's ANSI code page.
#include <algorithm>
#include <cstring>
#include <string>

#include "lang/langtable.h"
#include "platform/codepage.h"
#include "platform/wintypes.h"

// LoadString semantics: copies the text (cut at a whole character to fit) and
// returns the bytes copied without the terminating zero; 0 when the number is missing.
extern "C" LST_API int LstLoadString(unsigned id, char* buf, int size) {
  if (buf == nullptr || size <= 0) return 0;
  buf[0] = '\0';
  const lst::lang::Entry* end = lst::lang::kTable + lst::lang::kTableSize;
  const lst::lang::Entry* e = std::lower_bound(
      lst::lang::kTable, end, id, [](const lst::lang::Entry& a, unsigned n) { return a.id < n; });
  if (e == end || e->id != id) return 0;
  std::string text = lst::cp::Utf8ToAnsi(e->utf8);
  return static_cast<int>(lst::cp::BoundedCopy(buf, static_cast<size_t>(size), text.c_str()));
}
