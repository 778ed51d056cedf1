// Writing a store book as a 34-column CSV file: contact rows, then one row per
// group membership (or one per empty group).  Plain C++; the window's command
// and worker wrap it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/contact_record.h"
#include "core/destinations/csv_store.h"

namespace lst::destinations {

// The header line of the 34-column layout (no line end).
extern const char* const kCsvFullHeader;

// Books by their kind in an export job.
enum CsvBookKind : int32_t {
  kCsvPrivate = 0,
  kCsvDevice = 1,
  kCsvMapi = 2,
  kCsvOutlook = 3,
  kCsvFindResults = 4,
  kCsvImport = 5,
};

// One group node of the book, in tree order.
struct CsvExportGroup {
  int32_t key = 0;
  std::string name;  // the node's text, ANSI
};

struct CsvExportJob {
  std::string path;         // the CSV file to write
  std::string contactFile;  // store names of the book's two files
  std::string groupFile;    // empty for the find-results book
  int32_t bookKind = kCsvPrivate;
  std::vector<CsvExportGroup> groups;  // copied from the tree by the command
};

enum class CsvExportResult { Done, Cancelled, Failed };

// Rows as text with "\n" line ends (the file writer turns every "\n" into CR LF).
void AppendCsvTextField(std::string& out, const char* text, size_t width);
void AppendContactRow(std::string& out, const ContactRecord& rec, int32_t bookKind);
void AppendMemberRow(std::string& out, const char* groupName, int32_t groupKey, int32_t memberKey,
                     const char* reading);
void AppendEmptyGroupRow(std::string& out, const char* groupName, int32_t groupKey,
                         const char* reading);

// The whole export.  The file is created with mode 0600 when new; after a
// cancel or a failure it is deleted.  Messages: 344 a store file fails to open
// or to be read, 343 the file cannot be created or written, 101 no memory.
CsvExportResult ExportCsv(const CsvExportJob& job, const CsvStoreApi& store, CsvSink& sink);

}  // namespace lst::destinations
