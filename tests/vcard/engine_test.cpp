// lstvcard.so as the viewer and the find dialog load it, checked against an
// outside vCard reader and writer (python3-vobject).
#include "common/vcard/vcard_engine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common/vcard/person.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "tests/harness/harness.h"

namespace {
using namespace lst::vcard;
using lst::test::CodePageScope;

class VCardEngine : public lst::test::ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    lib_ = LoadLibrary(lst::JoinPath(common_, kEngineFile).c_str());
    ASSERT_NE(lib_, nullptr);
    write_ = GetProc<WriteContactVCardFn>(lib_, kWriteContactVCard);
    read_ = GetProc<ReadContactVCardFn>(lib_, kReadContactVCard);
    nameLine_ = GetProc<FormattedNameLineFn>(lib_, kFormattedNameLine);
    ASSERT_TRUE(write_ && read_ && nameLine_);
  }
  void TearDown() override {
    if (lib_) FreeLibrary(lib_);
    ListaraTest::TearDown();
  }

  // What the viewer's export does: the engine's file, the FN line third.
  std::string Export(const ContactRecord& rec) {
    std::string temp = lst::JoinPath(temp_, "engine.vcf");
    EXPECT_EQ(write_(&rec, temp.c_str()), 1);
    char line[512];
    EXPECT_GT(nameLine_(rec.DisplayName, line, sizeof line), 0);
    std::string out = lst::JoinPath(temp_, "out.vcf");
    std::ofstream(out, std::ios::binary) << InsertAfterSecondLine(Slurp(temp), line);
    return out;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string Vobject(const char* verb, const std::string& path) {
    std::string cmd = "/usr/bin/python3 " + lst::test::SourceDir() +
                      "/tests/vcard/vobject_peer.py " + verb + " '" + path + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << cmd;
    return out;
  }

  HMODULE lib_ = nullptr;
  WriteContactVCardFn write_ = nullptr;
  ReadContactVCardFn read_ = nullptr;
  FormattedNameLineFn nameLine_ = nullptr;
};

void Set(char* field, const std::string& utf8) { std::strcpy(field, lst::cp::Utf8ToAnsi(utf8).c_str()); }

TEST_F(VCardEngine, ExportReadsBackInVobject) {
  for (int codePage : {1252, 932, 65001}) {
    CodePageScope scope(codePage);
    bool japanese = codePage == 932;
    ContactRecord rec{};
    Set(rec.FirstName, japanese ? "太郎" : "José");
    Set(rec.LastName, japanese ? "山田, 長い" : "Müller; Sohn");
    Set(rec.Prefix, "Dr.");
    Set(rec.Suffix, "Jr.");
    Set(rec.CompanyName, japanese ? std::string(60, 'x') + "日本" : "Acme, Inc.");
    Set(rec.FirstFaxNumber, "+49 30 1234");
    Set(rec.SecondFaxNumber, "030-555");
    Set(rec.EmailAddress, "jose@example.com");
    Set(rec.DisplayName, japanese ? "山田 太郎" : "Müller, José");
    std::string got = Vobject("read", Export(rec));
    std::string family = japanese ? "山田, 長い" : "Müller; Sohn";
    std::string given = japanese ? "太郎" : "José";
    std::string fn = japanese ? "山田 太郎" : "Müller, José";
    std::string org = japanese ? std::string(60, 'x') + "日本" : "Acme, Inc.";
    EXPECT_EQ(got, "{\"emails\": [\"jose@example.com\"], \"family\": \"" + family +
                       "\", \"fn\": \"" + fn + "\", \"given\": \"" + given + "\", \"org\": [\"" +
                       org + "\"], \"prefix\": \"Dr.\", \"suffix\": \"Jr.\", \"tels\": [[[\"FAX\", "
                       "\"WORK\"], \"+49 30 1234\"], [[\"FAX\", \"HOME\"], \"030-555\"]]}\n")
        << codePage;
  }
}

TEST_F(VCardEngine, VobjectCardImports) {
  CodePageScope scope(1252);
  std::string path = lst::JoinPath(temp_, "vobject.vcf");
  Vobject("write", path);
  ContactRecord rec{};
  rec.ContactKey = 77;
  ASSERT_EQ(read_(path.c_str(), &rec), 1);
  EXPECT_EQ(lst::cp::AnsiToUtf8(rec.LastName), "Größe");
  EXPECT_EQ(lst::cp::AnsiToUtf8(rec.FirstName), "Zoë");
  EXPECT_STREQ(rec.Prefix, "Dr.");
  EXPECT_STREQ(rec.Suffix, "PhD");
  EXPECT_STREQ(rec.CompanyName, "Acme, Inc.");
  EXPECT_STREQ(rec.FirstFaxNumber, "+49 30 1234");
  EXPECT_STREQ(rec.SecondFaxNumber, "+49 30 9999");
  EXPECT_STREQ(rec.EmailAddress, "zoe@example.com");
  EXPECT_EQ(lst::cp::AnsiToUtf8(rec.DisplayName), "Zoë Größe");
  EXPECT_EQ(rec.ContactKey, 77);  // the other bytes stay
}

// Fax numbers and e-mail addresses come back from export then import as they
// were: those that look like "tel:" URIs, hold escaped characters, blanks at
// either end or fold across lines.
TEST_F(VCardEngine, FaxAndEmailComeBackAsTheyWere) {
  CodePageScope scope(1252);
  const std::string longTel = "tel:" + std::string(120, '5');
  struct Case {
    const char *fax1, *fax2, *email;
  } cases[] = {
      {"tel:0311;ext=2", "TEL:+49-30", "tel:a@b.c"},
      {"tel:", "Tel:0311;phone-context=x", "mailto:x@y.z"},
      {"0311,22;3\\4", "\\n0311:", "a;b,c\\d@e.f"},
      {" 0311 ", "#*+-0311,,1", "\"q r\"@x"},
      {longTel.c_str(), "tel:+1\\;2", "a@b"},
  };
  for (const Case& c : cases) {
    ContactRecord rec{};
    std::strcpy(rec.FirstName, "Ann");
    std::strcpy(rec.FirstFaxNumber, c.fax1);
    std::strcpy(rec.SecondFaxNumber, c.fax2);
    std::strcpy(rec.EmailAddress, c.email);
    std::string path = Export(rec);
    ContactRecord back{};
    ASSERT_EQ(read_(path.c_str(), &back), 1) << c.fax1;
    EXPECT_STREQ(back.FirstFaxNumber, c.fax1);
    EXPECT_STREQ(back.SecondFaxNumber, c.fax2);
    EXPECT_STREQ(back.EmailAddress, c.email);
  }
  // An outside reader takes the marked value as the same text.
  ContactRecord rec{};
  std::strcpy(rec.FirstFaxNumber, "tel:0311;ext=2");
  std::string got = Vobject("read", Export(rec));
  EXPECT_NE(got.find("[[\"FAX\", \"WORK\"], \"tel:0311;ext=2\"]"), std::string::npos) << got;
}

TEST_F(VCardEngine, FilesAndFailures) {
  ContactRecord rec{};
  std::strcpy(rec.LastName, "Doe");
  std::string path = lst::JoinPath(temp_, "a.vcf");
  { std::ofstream(path) << "old content that is longer than the card will be ......"; }
  chmod(path.c_str(), 0644);
  ASSERT_EQ(write_(&rec, path.c_str()), 1);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Slurp(path), "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;;;;\r\nEND:VCARD\r\n");

  EXPECT_EQ(write_(&rec, lst::JoinPath(temp_, "missing/a.vcf").c_str()), 0);
  EXPECT_EQ(read_(lst::JoinPath(temp_, "missing.vcf").c_str(), &rec), 0);
  EXPECT_EQ(read_(temp_.c_str(), &rec), 0);  // a folder
  std::string empty = lst::JoinPath(temp_, "nocard.vcf");
  { std::ofstream(empty) << "hello\r\n"; }
  EXPECT_EQ(read_(empty.c_str(), &rec), -1);

  char small[6];
  EXPECT_EQ(nameLine_("", small, sizeof small), 5);
  EXPECT_STREQ(small, "FN:\r\n");
  EXPECT_EQ(nameLine_("Anne", small, sizeof small), -1);
}

}  // namespace
