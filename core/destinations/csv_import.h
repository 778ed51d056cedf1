// Reading a CSV file into the import book: the text stream (Windows text mode
// by hand), first-line recognition, the row scanner and the six layouts.
// Plain C++; the window's command and worker wrap it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/destinations/csv_store.h"

namespace lst::destinations {

// A file read as a Windows text stream: CR LF reads as LF, 0x1A ends the text.
class CsvTextStream {
 public:
  CsvTextStream() = default;
  ~CsvTextStream() { Close(); }
  CsvTextStream(const CsvTextStream&) = delete;
  CsvTextStream& operator=(const CsvTextStream&) = delete;

  bool Open(const std::string& path);
  void Close();
  // Reads up to limit bytes, stopping after a line feed; false at the end.
  bool ReadLine(std::string& line, size_t limit);
  // The next byte of the text, or -1 at its end.
  int Peek();
  // Bytes of the file consumed so far.
  uint64_t Offset() const { return offset_; }

 private:
  static constexpr int kNone = -2;
  int Get();
  int RawGet();
  int RawPeek();
  bool Fill();
  int peeked_ = kNone;
  int fd_ = -1;
  char buf_[1 << 16];
  size_t pos_ = 0, len_ = 0;
  uint64_t offset_ = 0;
  bool ended_ = false;
};

enum class CsvLayout {
  Rejected,  // the format failure
  Device,
  Full,
  Basic6,
  Basic7,
  Prefix,
  Numbered,
  FullHeaderless,
  Plain,
};

// The layout a first line (read with a limit of 3999 bytes, its line feed
// included when it fits) selects.
CsvLayout RecogniseFirstLine(std::string_view line);

// The decimal number at the start of a field: blanks and a sign allowed, the
// first other character ends it; beyond the 32-bit range it stays at the limit.
int32_t LeadingNumber(std::string_view field);

struct CsvImportFiles {
  std::string contactFile;  // store names of the import book (language strings 157, 158)
  std::string groupFile;
  std::string contactPath;  // their full paths, deleted by the format failure
  std::string groupPath;
};

enum class CsvImportResult {
  Done,       // the file was read to its end
  Empty,      // nothing could be read
  Cancelled,
  Stopped,    // a message ended the import; rows stored so far stay
  Rejected,   // the first line is refused (the format failure)
  Malformed,  // a parser met a row it refuses (the format failure)
};

// Deletes the import book's two files where they exist: 0, or 344 when one
// cannot be deleted (one deleted before stays deleted).
int EmptyImportBook(const CsvImportFiles& files);

// The whole import of the file at path into the (emptied) import book.
CsvImportResult ImportCsv(const std::string& path, const CsvStoreApi& store,
                          const CsvImportFiles& files, CsvSink& sink);

}  // namespace lst::destinations
