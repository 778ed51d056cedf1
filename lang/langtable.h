// The string table of a language module.
#pragma once

namespace lst::lang {
struct Entry {
  unsigned id;
  const char* utf8;
};
extern const Entry* const kTable;  // sorted by id
extern const unsigned kTableSize;
}  // namespace lst::lang
