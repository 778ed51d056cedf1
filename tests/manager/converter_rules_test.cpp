// The converter dialog's rules: the machine list with and without the
// configuration file, the replacement of the machine text, the two choices
// refusing each other, the default backup name and the command.
#include "manager/editors/converter_rules.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace lst::mngr;

std::string Lang(unsigned id) { return "#" + std::to_string(id); }

TEST(ConverterRules, MachineList) {
  struct Case {
    const char* name;
    std::map<std::string, int> enabled;  // key -> 1 enabled, 2 enabled and default
    bool file;
    int codePage;
    std::vector<unsigned> texts;
    int mapping, defaultEntry;
    bool fromConfig;
  } cases[] = {
      {"932 without file", {}, false, 932, {418, 420}, 0, 1, false},
      {"1252 without file", {}, false, 1252, {463, 464, 421, 419}, 1, 1, false},
      {"file enables none", {}, true, 932, {463, 464, 421, 419, 418, 420}, 0, 1, false},
      {"file, one J model", {{"TX7731J", 1}}, true, 1252, {418}, 0, 1, true},
      {"file, default second",
       {{"TX7742", 1}, {"TX7742EU", 2}, {"TX7742J", 2}},
       true,
       932,
       {421, 419, 420},
       0,
       2,
       true},
      {"file, mapped last", {{"TX7731J", 1}, {"TX-7731_Others", 1}}, true, 932, {464, 418}, 0, 1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::function<int(const char*)> getVal, getAttr;
    if (c.file) {
      getVal = [&](const char* key) { return c.enabled.count(key) ? 1 : 0; };
      getAttr = [&](const char* key) {
        auto it = c.enabled.find(key);
        return it != c.enabled.end() && it->second == 2 ? 1 : 0;
      };
    }
    MachineList list = BuildMachineList(getVal, getAttr, c.codePage);
    EXPECT_EQ(list.textIds, c.texts);
    EXPECT_EQ(list.mappingFlag, c.mapping);
    EXPECT_EQ(list.defaultEntry, c.defaultEntry);
    EXPECT_EQ(list.fromConfig, c.fromConfig);
  }
}

TEST(ConverterRules, MachineTextReplacement) {
  MachineList noFile = BuildMachineList({}, {}, 1252);
  EXPECT_EQ(MachineArgument("#463", noFile, Lang), "#421");
  EXPECT_EQ(MachineArgument("#464", noFile, Lang), "#417");
  EXPECT_EQ(MachineArgument("#419", noFile, Lang), "#419");
  MachineList j = BuildMachineList({}, {}, 932);
  EXPECT_EQ(MachineArgument("#418", j, Lang), "#418");
  // From the file with the mapping flag 0: the texts stay.
  MachineList file;
  file.fromConfig = true;
  file.mappingFlag = 0;
  EXPECT_EQ(MachineArgument("#464", file, Lang), "#464");
  file.mappingFlag = 1;
  EXPECT_EQ(MachineArgument("#464", file, Lang), "#417");
}

TEST(ConverterRules, ChoicesRefuseEachOther) {
  struct Step {
    bool source;
    const char* path;
    int message;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char *sourceMode, *destMode, *dest;
  } cases[] = {
      {"abc to csv", {{true, "/d/a.abc", 0}, {false, "/o/b.csv", 0}}, "backup", "import",
       "/o/b.csv"},
      {"abc to xbk", {{true, "/d/a.ABC", 0}, {false, "/o/BACKUP_ADDR.xbk", 0}}, "backup",
       "restore", "/o"},
      {"csv then xbk: 427", {{true, "/d/a.csv", 0}, {false, "/o/x.xbk", 427}}, "export", "", ""},
      {"xbk then csv: 428", {{false, "/o/x.XBK", 0}, {true, "/d/a.CsV", 428}}, "", "restore",
       "/o"},
      {"csv to csv", {{true, "/d/a.csv", 0}, {false, "/o/b.csv", 0}}, "export", "import",
       "/o/b.csv"},
      {"bad source", {{true, "/d/a.txt", 422}, {true, "/d.abc/noext", 422}}, "", "", ""},
      {"bad destination", {{false, "/o/b.abc", 423}}, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConverterChoice choice;
    for (const Step& s : c.steps)
      EXPECT_EQ(s.source ? ChooseSource(choice, s.path) : ChooseDestination(choice, s.path),
                s.message)
          << s.path;
    EXPECT_EQ(choice.sourceMode, c.sourceMode);
    EXPECT_EQ(choice.destinationMode, c.destMode);
    EXPECT_EQ(choice.destination, c.dest);
  }
}

TEST(ConverterRules, DefaultNameAndArgv) {
  // 14 December 2026, 23:30 UTC (already the 15th east of Greenwich).
  EXPECT_EQ(DefaultBackupName(1797291000), "BACKUP_ADDR261214.xbk");
  ConverterChoice c;
  ASSERT_EQ(ChooseSource(c, "/home/u/my book.abc"), 0);
  ASSERT_EQ(ChooseDestination(c, "/home/u/out dir/list.csv"), 0);
  EXPECT_EQ(ConverterArgv("/opt/l/Common/listara-converter.jar", c, "TX 7742 EU"),
            (std::vector<std::string>{"java", "-jar", "/opt/l/Common/listara-converter.jar", "-i",
                                      "/home/u/my book.abc", "-t", "backup", "-o",
                                      "/home/u/out dir/list.csv", "-T", "import", "-v",
                                      "TX 7742 EU"}));
}

}  // namespace
