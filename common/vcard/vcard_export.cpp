#include "common/vcard/vcard_export.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "common/vcard/person.h"
#include "common/vcard/vcard_engine.h"
#include "platform/scoped_library.h"
#include "platform/env.h"

namespace lst::vcard {
namespace {

bool ReadWhole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

bool WriteWhole(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text;
  out.close();
  return !out.fail();
}

// Removes the temporary file at every end once it was written.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

bool ExportContactVCard(const std::string& engineFolder, const std::string& tempFolder,
                        const ContactRecord& rec, const char* displayName,
                        const std::string& chosenPath) {
  ScopedLibrary engine(lst::JoinPath(engineFolder, kEngineFile).c_str());
  if (engine.module == nullptr || tempFolder.empty()) return false;
  auto write = GetProc<WriteContactVCardFn>(engine.module, kWriteContactVCard);
  auto nameLine = GetProc<FormattedNameLineFn>(engine.module, kFormattedNameLine);
  if (write == nullptr || nameLine == nullptr) return false;
  TempFile temp;
  std::string tempPath = lst::JoinPath(tempFolder, "Temp.vcf");
  if (write(&rec, tempPath.c_str()) != 1) return false;
  temp.path = tempPath;
  std::string text;
  char line[1024];
  return ReadWhole(tempPath, text) && nameLine(displayName, line, sizeof line) >= 0 &&
         WriteWhole(chosenPath, InsertAfterSecondLine(text, line));
}

}  // namespace lst::vcard
