#include "launcher/cmdline.h"

#include <string>

#include "launcher/launcher.h"
#include "tests/harness/harness.h"

namespace lst::test {
namespace {
using lst::launch::CommandLine;
using lst::launch::ParseCommandLine;
using Kind = CommandLine::Kind;

struct Case {
  const char* name;
  const char* tail;  // text after the program path
  Kind kind;
  const char* message;
  const char* title;
  int maximum;
  const char* path;
  bool fax;
  bool mail;
};

TEST(LauncherCommandLine, Fields) {
  const Case cases[] = {
      {"no arguments", "", Kind::StandAlone, "", "", 0, "", false, false},
      {"no plus", " hello world", Kind::StandAlone, "", "", 0, "", false, false},
      {"only plus signs", " +++", Kind::StandAlone, "", "", 0, "", false, false},
      {"caller", " +1234+Fax Sender+10+/tmp/r.dat+1+1", Kind::Caller, "1234", "Fax Sender", 10,
       "/tmp/r.dat", true, true},
      {"text before the first plus is field 0", " junk+1+T+5+/p+0+1", Kind::Caller, "1", "T", 5,
       "/p", false, true},
      {"runs of plus and trailing plus", " ++12+++T+5+/p+1+0++", Kind::Caller, "12", "T", 5, "/p",
       true, false},
      {"blanks stay in fields", " +12 + Title +5+/p+1 +true", Kind::Caller, "12 ", " Title ", 5,
       "/p", false, false},
      {"maximum takes 3 bytes", " +1+T+1000+/p+10+1", Kind::Caller, "1", "T", 100, "/p", false,
       true},
      {"maximum 400", " +1+T+400+/p+1+1", Kind::Caller, "1", "T", 400, "/p", true, true},
      {"message takes 10 bytes", " +12345678901+T+5+/p+1+1", Kind::Caller, "1234567890", "T", 5,
       "/p", true, true},
      {"fields after the sixth are ignored", " +1+T+5+/p+1+1+extra+more", Kind::Caller, "1", "T", 5,
       "/p", true, true},
      {"missing fields", " +1+T+5", Kind::Incomplete, "1", "T", 5, "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine cl = ParseCommandLine(c.tail);
    EXPECT_EQ(cl.kind, c.kind);
    EXPECT_STREQ(cl.message, c.message);
    EXPECT_STREQ(cl.title, c.title);
    EXPECT_EQ(cl.MaximumDestinations(), c.maximum);
    EXPECT_STREQ(cl.resultPath, c.path);
    EXPECT_EQ(cl.FaxAllowed(), c.fax);
    EXPECT_EQ(cl.MailAllowed(), c.mail);
  }
}

TEST(LauncherCommandLine, NumbersReadLikeTheCLibrary) {
  EXPECT_EQ(lst::launch::TextToLong("  42abc"), 42);
  EXPECT_EQ(lst::launch::TextToLong("-7"), -7);
  EXPECT_EQ(lst::launch::TextToLong("abc"), 0);
  EXPECT_EQ(lst::launch::TextToLong("9999999999"), 2147483647);
  EXPECT_EQ(ParseCommandLine(" +-1+T+5+/p+1+1").MessageNumber(), 0xFFFFFFFFu);
}

TEST(LauncherCommandLine, RebuiltFromArgvAndNeverSplitInTheProgramPath) {
  char prog[] = "/opt/list+ara/lstlaunch";
  char a1[] = "+4321+My";
  char a2[] = "Title+7+/tmp/r+1+1";
  char* argv[] = {prog, a1, a2, nullptr};
  std::string tail = lst::launch::CommandTail(3, argv);
  EXPECT_EQ(tail, " +4321+My Title+7+/tmp/r+1+1");
  CommandLine cl = ParseCommandLine(tail);
  EXPECT_EQ(cl.kind, Kind::Caller);
  EXPECT_STREQ(cl.title, "My Title");
  EXPECT_EQ(ParseCommandLine(lst::launch::CommandTail(1, argv)).kind, Kind::StandAlone);
}

TEST(LauncherCommandLine, DoubleByteTextIsSplitAndCutByCharacter) {
  CodePageScope cp(932);
  // A title is cut before a character that would not fit whole.
  std::string title(258, 'a');
  title += "\x82\xa0";
  CommandLine cl = ParseCommandLine(" +1+" + title + "+5+/p+1+1");
  EXPECT_EQ(cl.kind, Kind::Caller);
  EXPECT_EQ(std::string(cl.title), std::string(258, 'a'));
}

TEST(LauncherCommandLine, CommonFolderBesideTheProgram) {
  std::string out = "unchanged";
  EXPECT_TRUE(lst::launch::GetExeCommonFolder("/opt/listara/lstlaunch", out));
  EXPECT_EQ(out, "/opt/listara/Common/");
  out = "unchanged";
  EXPECT_FALSE(lst::launch::GetExeCommonFolder("lstlaunch", out));
  EXPECT_EQ(out, "unchanged");
}
}  // namespace
}  // namespace lst::test
