// The converter dialog's rules without the toolkit: the machine list, the
// choice of source and destination, the default backup name and the command.
#pragma once
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace lst::mngr {

struct MachineEntry {
  const char* key;  // in the configuration file's "ConverterSettings"
  unsigned textId;
  int mappingFlag;
};
extern const MachineEntry kMachineEntries[6];

struct MachineList {
  std::vector<unsigned> textIds;
  int mappingFlag = 0;
  int defaultEntry = 1;   // 1-based
  bool fromConfig = false;
  int configEntries = 0;
};

// getVal/getAttr are the configuration file's queries; empty without the file.
MachineList BuildMachineList(const std::function<int(const char*)>& getVal,
                             const std::function<int(const char*)>& getAttr, int codePage);

// The "-v" text: with the mapping flag or no entry from the configuration file,
// the texts of 463 and 464 become those of 421 and 417.
std::string MachineArgument(const std::string& text, const MachineList& list,
                            const std::function<std::string(unsigned)>& langText);

// What the dialog holds of its two choices.
struct ConverterChoice {
  std::string source, sourceMode;  // "backup" / "export"
  bool sourceIsCsv = false;
  std::string destination, destinationShown, destinationMode;  // "restore" / "import"
  bool destinationIsCsv = false;
};

// A chosen source file: 0 when taken, else the message (422, 428).
int ChooseSource(ConverterChoice& c, const std::string& path);
// A chosen destination file: 0 when taken, else the message (423, 427).  An
// ".xbk" destination is a folder; the shown path is the file in it.
int ChooseDestination(ConverterChoice& c, const std::string& path);

// "BACKUP_ADDR" + yymmdd of the UTC date + ".xbk".
std::string DefaultBackupName(std::time_t now);

// Extension of a path without its dot, lower case ASCII; "" for none.
std::string ExtensionOf(const std::string& path);

// The tool's command line as an argv.
std::vector<std::string> ConverterArgv(const std::string& jar, const ConverterChoice& c,
                                       const std::string& machine);

}  // namespace lst::mngr
