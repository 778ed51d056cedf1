// The backup-file and box-reply parsers against golden list files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "manager/import/xml_parse.h"
#include "platform/env.h"
#include "tests/harness/harness.h"

namespace {
using lst::mngr::CXml;
using lst::mngr::ParseJob;
using lst::test::ReadFile;

std::string Fixture(const std::string& name) {
  return lst::JoinPath(lst::test::SourceDir(), "tests/manager/fixtures/" + name);
}

// Cancels once the given number of units is done.
class CancelAfter : public lst::mngr::ParseProgress {
 public:
  explicit CancelAfter(int units) : units_(units) {}
  void SetRange(int max) override { range = max; }
  void SetPos(int) override {}
  bool Cancelled() const override { return ++seen_ > units_; }
  int range = 0;

 private:
  int units_;
  mutable int seen_ = 0;
};

class XmlParseTest : public lst::test::ListaraTest {
 protected:
  // Parses xml with the backup or the box parser into the profile folder.
  int Parse(const std::string& xml, bool box, lst::mngr::ParseProgress* progress = nullptr) {
    CXml doc(xml.data(), xml.size());
    EXPECT_TRUE(doc.IsLoaded());
    ParseJob job;
    job.progress = progress;
    job.document = &doc;
    job.folder = profile_;
    return box ? lst::mngr::ParseBoxXml(&doc, &job) : lst::mngr::ParseBackupXml(&doc, &job);
  }
  std::string Contacts() const { return Read("FTPLST.dat"); }
  std::string Groups() const { return Read("FTPGRPLST.dat"); }
  std::string Read(const char* name) const {
    std::string path = lst::JoinPath(profile_, name);
    return lst::FileExists(path) ? ReadFile(path) : "<none>";
  }
  void Clear() {
    std::remove(lst::JoinPath(profile_, "FTPLST.dat").c_str());
    std::remove(lst::JoinPath(profile_, "FTPGRPLST.dat").c_str());
  }
};

// Comments between rows, a second container, "/*/" in a value, a line break in
// the notes, over-long fields, a row without column 11, an id of six digits and
// memberships of a group that no row carries.
TEST_F(XmlParseTest, BackupFileGivesGoldenLists) {
  EXPECT_EQ(Parse(ReadFile(Fixture("backup.xbk")), false), 2);
  EXPECT_EQ(Contacts(), ReadFile(Fixture("backup.FTPLST.dat")));
  EXPECT_EQ(Groups(), ReadFile(Fixture("backup.FTPGRPLST.dat")));
  struct stat st {};
  ASSERT_EQ(stat(lst::JoinPath(profile_, "FTPLST.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(XmlParseTest, BoxReplyGivesGoldenLists) {
  EXPECT_EQ(Parse(ReadFile(Fixture("box.xml")), true), 2);
  EXPECT_EQ(Contacts(), ReadFile(Fixture("box.FTPLST.dat")));
  EXPECT_EQ(Groups(), ReadFile(Fixture("box.FTPGRPLST.dat")));
}

TEST_F(XmlParseTest, ResultsAndCancel) {
  const std::string contact = "<row><c0/><c1/><c2>Lee</c2><c3>Ann</c3></row>";
  const std::string groups =
      "<ADRGRP><row><c0>1</c0><c1>G</c1><c2/><c3/><c4>3</c4></row></ADRGRP>"
      "<ADRGRPSET><row><c0>3</c0><c1>0</c1><c2>1</c2></row></ADRGRPSET>";
  const std::string boxContact = "<Contact id=\"1\"><N><firstName>A</firstName></N></Contact>";
  const std::string boxGroups =
      "<GroupList><Group gid=\"2\"><ContactList><M id=\"1\" fax=\"\"/></ContactList></Group>"
      "</GroupList>";
  struct {
    const char* name;
    bool box;
    std::string xml;
    int cancelAfter;  // -1: never
    int result;
    int contactLines;  // -1: no file
    bool groupFile;
  } cases[] = {
      {"groups without contacts", false, "<B><ADR/>" + groups + "</B>", -1, 0, -1, false},
      {"contacts only", false, "<B><ADR>" + contact + "</ADR></B>", -1, 1, 1, false},
      {"contacts and groups", false, "<B><ADR>" + contact + "</ADR>" + groups + "</B>", -1, 2, 1,
       true},
      {"cancel after the first row", false, "<B><ADR>" + contact + contact + "</ADR></B>", 0, 0,
       -1, false},
      {"cancel after the second row", false,
       "<B><ADR>" + contact + contact + contact + "</ADR>" + groups + "</B>", 1, 1, 1, false},
      {"cancel in the memberships", false, "<B><ADR>" + contact + "</ADR>" + groups + "</B>", 1,
       1, 1, false},
      {"box without groups", true, "<R><ContactList>" + boxContact + "</ContactList></R>", -1, 1,
       1, false},
      {"box with neither", true, "<R><ContactList/></R>", -1, 3, -1, false},
      {"box groups without contacts", true, "<R><ContactList/>" + boxGroups + "</R>", -1, 2, -1,
       true},
      {"box cancel in the contacts", true,
       "<R><ContactList>" + boxContact + boxContact + "</ContactList>" + boxGroups + "</R>", 0, 3,
       -1, false},
      {"box cancel in the join", true,
       "<R><ContactList>" + boxContact + "</ContactList>" + boxGroups + "</R>", 1, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    CancelAfter progress(c.cancelAfter < 0 ? 1 << 30 : c.cancelAfter);
    EXPECT_EQ(Parse(c.xml, c.box, &progress), c.result);
    std::string lines = Contacts();
    if (c.contactLines < 0)
      EXPECT_EQ(lines, "<none>");
    else
      EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.contactLines);
    EXPECT_EQ(Groups() != "<none>", c.groupFile);
  }
}

TEST_F(XmlParseTest, ShiftJisDocumentUnderEachCodePage) {
  // Family name "Yamada" in kanji, Shift_JIS in the document.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><B><ADR><row><c0/><c1/><c2>\x8e\x52\x93\x63"
      "</c2><c3>A</c3></row></ADR></B>";
  struct {
    int codePage;
    std::string lastName;
  } cases[] = {{932, "\x8e\x52\x93\x63"}, {65001, "\xe5\xb1\xb1\xe7\x94\xb0"}, {1252, "??"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    lst::test::CodePageScope scope(c.codePage);
    ASSERT_EQ(Parse(xml, false), 1);
    std::string expected = "/*/A/*/" + c.lastName + "/*/";
    EXPECT_EQ(Contacts().substr(0, expected.size()), expected);
  }
}

TEST_F(XmlParseTest, UnwritableFolderWritesNothing) {
  CXml doc(ReadFile(Fixture("box.xml")).c_str(), ReadFile(Fixture("box.xml")).size());
  ParseJob job;
  job.folder = lst::JoinPath(profile_, "missing");
  EXPECT_EQ(lst::mngr::ParseBoxXml(&doc, &job), 0);
  EXPECT_FALSE(lst::DirExists(job.folder));
}
}  // namespace
