/*
 * Rules of the converter dialog with no toolkit dependency: they decide which machine types are
 * offered and which text goes to the tool. They also check source and destination files against
 * each other by extension and name the default backup file. The choice functions change
 * ConverterChoice only when they return 0.
 */
#include "manager/editors/converter_rules.h"

namespace lst::mngr {

// Each entry holds its configuration key, the text id shown in the list and its mapping flag.
const MachineEntry kMachineEntries[6] = {
    {"TX-7731_V2.0.0orlater", 463, 1}, {"TX-7731_Others", 464, 1}, {"TX7742", 421, 1},
    {"TX7742EU", 419, 1},              {"TX7731J", 418, 0},        {"TX7742J", 420, 0},
};

MachineList BuildMachineList(const std::function<int(const char*)>& getVal,
                             const std::function<int(const char*)>& getAttr, int codePage) {
  MachineList list;
  if (getVal) {
    bool defaultSet = false;
    for (const MachineEntry& e : kMachineEntries) {
      // Entries enabled in the file keep table order; mappingFlag ends up as that of the last
      // entry listed.
      if (getVal(e.key) != 1) continue;
      list.textIds.push_back(e.textId);
      list.mappingFlag = e.mappingFlag;
      ++list.configEntries;
      // The first entry whose attribute is 1 becomes the default, as its 1-based list position.
      if (!defaultSet && getAttr && getAttr(e.key) == 1) {
        list.defaultEntry = static_cast<int>(list.textIds.size());
        defaultSet = true;
      }
    }
    list.fromConfig = list.configEntries > 0;
    // When the file enables no entry, the whole table is listed and fromConfig stays false.
    if (list.textIds.empty())
      for (const MachineEntry& e : kMachineEntries) {
        list.textIds.push_back(e.textId);
        list.mappingFlag = e.mappingFlag;
      }
    return list;
  }
  // Code page 932 lists the two flag-0 entries; any other code page lists the four flag-1 entries.
  if (codePage == 932) {
    list.textIds = {418, 420};
    list.mappingFlag = 0;
  } else {
    list.textIds = {463, 464, 421, 419};
    list.mappingFlag = 1;
  }
  return list;
}

std::string MachineArgument(const std::string& text, const MachineList& list,
                            const std::function<std::string(unsigned)>& langText) {
  if (list.mappingFlag == 1 || !list.fromConfig) {
    if (text == langText(463)) return langText(421);
    if (text == langText(464)) return langText(417);
  }
  return text;
}

std::string ExtensionOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  // "dir.v2/file" gives "" because the last dot comes before the last slash; "A.CSV" gives "csv".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& ch : ext)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  return ext;
}

int ChooseSource(ConverterChoice& c, const std::string& path) {
  std::string ext = ExtensionOf(path);
  if (ext != "abc" && ext != "csv") return 422;
  bool csv = ext == "csv";
  // A csv source is refused when an xbk destination is already chosen; ChooseDestination refuses
  // the reverse.
  if (csv && !c.destination.empty() && !c.destinationIsCsv) return 428;
  c.source = path;
  c.sourceIsCsv = csv;
  c.sourceMode = csv ? "export" : "backup";
  return 0;
}

int ChooseDestination(ConverterChoice& c, const std::string& path) {
  std::string ext = ExtensionOf(path);
  if (ext != "csv" && ext != "xbk") return 423;
  if (ext == "xbk" && c.sourceIsCsv) return 427;
  if (ext == "xbk") {
    c.destinationMode = "restore";
    size_t slash = path.find_last_of('/');
    // "/x/y/a.xbk" gives "/x/y", "/a.xbk" gives "/" and "a.xbk" gives ".".
    c.destination = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    c.destinationIsCsv = false;
  } else {
    c.destinationMode = "import";
    c.destination = path;
    c.destinationIsCsv = true;
  }
  c.destinationShown = path;
  return 0;
}

std::string DefaultBackupName(std::time_t now) {
  std::tm tm{};
  // The date is UTC, so near midnight it can differ from the local date.
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "BACKUP_ADDR%y%m%d.xbk", &tm);
  return buf;
}

std::vector<std::string> ConverterArgv(const std::string& jar, const ConverterChoice& c,
                                       const std::string& machine) {
  // Thirteen arguments; an xbk destination is passed as its folder.
  return {"java", "-jar", jar, "-i", c.source, "-t", c.sourceMode,
          "-o", c.destination, "-T", c.destinationMode, "-v", machine};
}

}  // namespace lst::mngr
