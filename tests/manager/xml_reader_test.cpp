// The XML reader and the configuration-file exports of lstmngr.so.
#include <gtest/gtest.h>

#include <cstring>

#include "manager/editors/xml_reader.h"
#include "platform/memblock.h"
#include "tests/manager/book_fixture.h"

namespace {
using lst::mngr::CXml;
using lst::test::WriteFile;

class XmlConfigTest : public lst::test::ManagerTest {
 protected:
  using OpenFn = int (*)(const char*);
  using ValFn = int (*)(const char*, const char*);
  using AttrFn = int (*)(const char*);

  void SetUp() override {
    ManagerTest::SetUp();
    lib_ = LoadLibrary(InCommon("lstmngr.so").c_str());
    ASSERT_NE(lib_, nullptr);
    open_ = GetProc<OpenFn>(lib_, "fnOpenXmlFile");
    val_ = GetProc<ValFn>(lib_, "fnGetXmlVal");
    attr_ = GetProc<AttrFn>(lib_, "fnGetXmlAttrVal");
    ASSERT_TRUE(open_ && val_ && attr_);
  }
  void TearDown() override {
    if (lib_ != nullptr) FreeLibrary(lib_);
    ManagerTest::TearDown();
  }
  std::string Config(const std::string& xml) { return WriteFile(InProfile("config.xml"), xml); }

  HMODULE lib_ = nullptr;
  OpenFn open_ = nullptr;
  ValFn val_ = nullptr;
  AttrFn attr_ = nullptr;
};

TEST_F(XmlConfigTest, KeysAnswerThroughTheExports) {
  struct {
    const char* xml;
    const char* section;
    const char* key;
    int expected;
  } cases[] = {
      {"<FuriganaN>1</FuriganaN>", "NewContact", "FuriganaN", 1},  // the root is a key too
      {"<r><NewContact><Prefix>1</Prefix></NewContact><X><Prefix>0</Prefix></X></r>",
       "NewContact", "Prefix", 0},  // the last occurrence wins
      {"<r><Prefix> 1 </Prefix></r>", "NewContact", "Prefix", 1},
      {"<r><Prefix>yes</Prefix></r>", "NewContact", "Prefix", 0},
      {"<r><Prefix>-1</Prefix></r>", "NewContact", "Prefix", -1},
      {"<r><Prefix>1</Prefix></r>", "AnotherSection", "Prefix", 1},
      {"<r><Prefix>99999999999</Prefix></r>", "S", "Prefix", 2147483647},
      {"<r><Prefix>-99999999999</Prefix></r>", "S", "Prefix", -2147483647 - 1},
      {"<r><Prefix>1<!-- c --><b>2</b></Prefix></r>", "S", "Prefix", 12},  // whole text
      {"<r><Prefix>1</Prefix></r>", "S", "Missing", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    ASSERT_EQ(open_(Config(c.xml).c_str()), 1);
    EXPECT_EQ(val_(c.section, c.key), c.expected);
  }
}

TEST_F(XmlConfigTest, AttributesAndFailures) {
  Config(R"(<r><LDAP><UTF-8 a="1" b="0"/><SJIS a="1"/><EUC/></LDAP></r>)");
  ASSERT_EQ(open_(InProfile("config.xml").c_str()), 1);
  EXPECT_EQ(attr_("UTF-8"), 0);  // the last attribute counts
  EXPECT_EQ(attr_("SJIS"), 1);
  EXPECT_EQ(attr_("EUC"), 0);
  EXPECT_EQ(attr_("Missing"), 0);

  // Each query parses the file again: a change is seen at once.
  Config(R"(<r><SJIS a="0"/></r>)");
  EXPECT_EQ(attr_("SJIS"), 0);

  EXPECT_EQ(open_(Config("not xml at all").c_str()), 0);
  EXPECT_EQ(val_("S", "Prefix"), 0);
  EXPECT_EQ(open_(InProfile("missing.xml").c_str()), 0);
  EXPECT_EQ(open_(nullptr), 0);

  // A long path is kept whole.
  std::string deep = InProfile(std::string(200, 'd') + "/" + std::string(200, 'e') + "/c.xml");
  WriteFile(deep, "<r><Prefix>1</Prefix></r>");
  ASSERT_EQ(open_(deep.c_str()), 1);
  EXPECT_EQ(val_("S", "Prefix"), 1);
}

TEST_F(XmlConfigTest, PathIsForgottenWithTheLibrary) {
  ASSERT_EQ(open_(Config("<r><Prefix>1</Prefix></r>").c_str()), 1);
  EXPECT_EQ(val_("S", "Prefix"), 1);
  FreeLibrary(lib_);
  lib_ = LoadLibrary(InCommon("lstmngr.so").c_str());
  ASSERT_NE(lib_, nullptr);
  val_ = GetProc<ValFn>(lib_, "fnGetXmlVal");
  EXPECT_EQ(val_("S", "Prefix"), 0);
}

// Entities are neither expanded nor read: not the internal one, and not a file
// named by an external one.
TEST_F(XmlConfigTest, EntitiesAreNotExpanded) {
  std::string secret = WriteFile(InProfile("secret.txt"), "7");
  std::string xml = "<!DOCTYPE r [<!ENTITY one \"1\"><!ENTITY ext SYSTEM \"file://" + secret +
                    "\">]><r><A>&one;</A><B>&ext;</B><C>5&one;</C></r>";
  ASSERT_EQ(open_(Config(xml).c_str()), 1);
  EXPECT_EQ(val_("S", "A"), 0);
  EXPECT_EQ(val_("S", "B"), 0);
  EXPECT_EQ(val_("S", "C"), 5);

  CXml doc(xml.data(), xml.size());
  ASSERT_TRUE(doc.IsLoaded());
  EXPECT_EQ(lst::mngr::NodeText(doc.Root()), "5");
}

TEST(XmlReader, ChildCountsSkipBlankTextAndBlockFormLoads) {
  std::string xml = "<r>\n  <ADR>\n    <row/>\n    <!-- note -->\n    <row/>\n  </ADR>\n</r>";
  HGLOBAL block = GlobalAlloc(GHND, xml.size());
  std::memcpy(GlobalLock(block), xml.data(), xml.size());
  GlobalUnlock(block);
  {
    CXml doc(block);
    ASSERT_TRUE(doc.IsLoaded());
    EXPECT_EQ(doc.GetChildCount("ADR"), 3);  // two rows and the comment, no blanks
    EXPECT_EQ(doc.GetChildCount("none"), 0);
  }
  EXPECT_EQ(GlobalFree(block), nullptr);  // the block stays the caller's

  CXml empty(static_cast<HGLOBAL>(nullptr));
  EXPECT_FALSE(empty.IsLoaded());
  EXPECT_EQ(empty.GetElementValue("S", "r"), 0);
}

TEST(XmlReader, TextsGoToTheAnsiCodePage) {
  struct {
    int codePage;
    const char* xml;
    const char* expected;
  } cases[] = {
      {1252, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>Caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5</r>",
       "Caf\xe9 \x80 ?"},
      {932, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x93\xfa\x96\x7b</r>",
       "\x93\xfa\x96\x7b"},
      {65001, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xe9</r>", "\xc3\xa9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    lst::test::CodePageScope scope(c.codePage);
    CXml doc(c.xml, std::strlen(c.xml));
    ASSERT_TRUE(doc.IsLoaded());
    EXPECT_EQ(lst::mngr::ToAnsi(lst::mngr::NodeText(doc.Root())), c.expected);
  }
}
}  // namespace
