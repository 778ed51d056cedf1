// The module file, its XML form and the product lookups.
#include <gtest/gtest.h>

#include <string>

#include "discovery/lddm/module.h"
#include "tests/harness/harness.h"

namespace {

using namespace LDDM;
using lst::test::ReadFile;
using lst::test::WriteFile;

// Encodes the low byte first, so U16(0x1234) gives "\x34\x12"; U32 follows the same order by
// writing its low half before its high half.
std::string U16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
// The length goes into a single leading byte. Only texts shorter than 255 bytes are built this
// way, because the long-text test shows that a 255-byte text is written as 0xFF followed by a
// 16-bit length.
std::string Short(const std::string& s) { return char(s.size()) + s; }

class LddmTest : public lst::test::ListaraTest {
 protected:
  // Puts each test's files in the fixture's temp_ folder.
  std::string Path(const char* name) { return temp_ + "/" + name; }
};

// Key "LST", language module, one generic number, one product, one check.
std::string SmallModuleBytes() {
  // The layout is Key, Reserved, and the language module path, then the generic map as a 16-bit
  // count followed by short key and 32-bit value pairs, then a 32-bit product count.
  std::string b = Short("LST") + Short("") + Short("lstseekres6.so");
  b += U16(1) + Short("HELP") + U32(7);
  b += U32(1);  // products
  // The product record holds the ID, then ModelType 22 and a zero word, then four flag bytes in
  // the order Enabled, DefChecked, Checked, Found. After those come another zero word, Family 3,
  // and Key.
  b += Short("1.3.6.1.4.1.32473.2.3.43") + U32(22) + U32(0) + std::string("\x01\x01\x00\x00", 4) + U32(0) + U32(3) +
       Short("Model 43");
  // This is the two-entry driver type list ("PCL" and an empty text), then an empty text list,
  // then the product's own map holding FIND=300.
  b += U16(2) + Short("PCL") + Short("") + U16(0);
  // The product's specific map: one entry.
  b += U16(1) + Short("FIND") + U32(300);
  // Module checks map: count, then short key and short value.
  b += U16(1) + Short("SNMP") + Short("v1:v2:v3");
  return b;
}

// Every value the loader returns is checked against the bytes above; saving the module must then
// reproduce them exactly.
TEST_F(LddmTest, ReadsAndWritesTheBinaryFileByteForByte) {
  std::string path = WriteFile(Path("small.mdl"), SmallModuleBytes());
  CDiscoveryModule m;
  ASSERT_EQ(m.Load(path), 0);
  EXPECT_EQ(m.Key, "LST");
  EXPECT_EQ(m.GetLangDLLPath(), "lstseekres6.so");
  EXPECT_EQ(m.GenericResIDs.GetID("HELP"), 7);
  EXPECT_EQ(m.GetCheck("SNMP"), "v1:v2:v3");
  ASSERT_EQ(m.Products->Count(), 1u);
  COID* p = m.Products->List()[0];
  EXPECT_EQ(p->ModelType, 22);
  EXPECT_EQ(p->Family, 3);
  EXPECT_EQ(p->Key, "Model 43");
  EXPECT_EQ(p->DriverTypes, (std::vector<std::string>{"PCL", ""}));
  EXPECT_EQ(p->GetResID("FIND"), 300);
  // GetResID looks in the product's own map first, then falls back to the module's generic map,
  // and returns -1 when neither has the key.
  EXPECT_EQ(p->GetResID("HELP"), 7);   // from the module's table
  EXPECT_EQ(p->GetResID("NONE"), -1);
  // The four flags come straight from the bytes 01 01 00 00.
  EXPECT_TRUE(p->Enabled && p->DefChecked && !p->Checked && !p->Found);

  ASSERT_EQ(m.Save(Path("again.mdl")), 0);
  EXPECT_EQ(ReadFile(Path("again.mdl")), SmallModuleBytes());
}

TEST_F(LddmTest, LongTextsBigMapsAndUtf16Texts) {
  CDiscoveryModule m;
  // A 254-byte key still fits the one-byte length, so it occupies bytes 0 to 254.
  m.Key = std::string(254, 'k');
  m.Reserved = std::string(255, 'r');
  // 65535 entries reach the 0xFFFF count value, which forces the wide count form.
  for (int i = 0; i < 65535; ++i) m.GenericResIDs.SetID("k" + std::to_string(i), i);
  ASSERT_EQ(m.Save(Path("big.mdl")), 0);
  std::string b = ReadFile(Path("big.mdl"));
  ASSERT_GT(b.size(), 520u);
  EXPECT_EQ(b.substr(0, 1), std::string(1, char(254)));
  // Reserved starts at byte 255. Its length of 255 needs the escape 0xFF plus U16(255), and the
  // text itself then ends at byte 258+255.
  EXPECT_EQ(b.substr(255, 3), "\xFF" + U16(255));
  // The empty language path comes next, then the count 65535 written as the marker 0xFFFF followed
  // by U32(65535).
  EXPECT_EQ(b.substr(258 + 255, 1 + 2 + 4), Short("") + U16(0xFFFF) + U32(65535));
  CDiscoveryModule back;
  ASSERT_EQ(back.Load(Path("big.mdl")), 0);
  EXPECT_EQ(back.Key, m.Key);
  EXPECT_EQ(back.Reserved, m.Reserved);
  EXPECT_EQ(back.GenericResIDs.GetID("k65534"), 65534);

  // A UTF-16 text (0xFF, 0xFFFE, length in units) arrives in the ANSI code page.
  for (int cp : {1252, 65001}) {
    lst::test::CodePageScope scope(cp);
    // The 0xFF escape is followed by the 0xFFFE marker and then a length of 2 counted in 16-bit
    // units, namely 'L' (0x4C) and 'é' (0xE9).
    std::string wide = "\xFF" + U16(0xFFFE) + "\x02" + U16(0x4C) + U16(0xE9);  // "Lé"
    // The rest is an empty Reserved, an empty path, no generic entries, no products and no checks.
    std::string file = wide + Short("") + Short("") + U16(0) + U32(0) + U16(0);
    CDiscoveryModule w;
    ASSERT_EQ(w.Load(WriteFile(Path("wide.mdl"), file)), 0);
    // Code page 1252 keeps 'é' as the single byte E9, while 65001 turns it into the UTF-8 pair C3
    // A9.
    EXPECT_EQ(w.Key, cp == 1252 ? "L\xE9" : "L\xC3\xA9");
  }
}

TEST_F(LddmTest, DamagedFilesFailAndKeepWhatWasRead) {
  std::string whole = SmallModuleBytes();
  // This is the offset of the product ID's length byte, which is where the first product record
  // starts.
  size_t products = whole.find("1.3.6.1") - 1;
  // The checks start after the last product, so subtracting the check count and its one SNMP entry
  // from the end finds them.
  size_t checks = whole.size() - 2 - Short("SNMP").size() - Short("v1:v2:v3").size();
  // A second product cut in half: the first one stays.
  std::string twoProducts = whole;
  std::string record = whole.substr(products, checks - products);
  // The four bytes before the first record are the product count, which is raised to 2.
  twoProducts.replace(products - 4, 4, U32(2));
  // The file keeps the whole first record and only the first 10 bytes of its copy, so the load
  // fails partway through the second product.
  std::string cut = twoProducts.substr(0, products + record.size()) + record.substr(0, 10);
  CDiscoveryModule m;
  EXPECT_EQ(m.Load(WriteFile(Path("cut.mdl"), cut)), 1);
  EXPECT_EQ(m.Key, "LST");
  EXPECT_EQ(m.GenericResIDs.GetID("HELP"), 7);
  // The first product is kept, and the half-read one is not added.
  EXPECT_EQ(m.Products->Count(), 1u);

  // Each case claims more data than the file holds, so every load must return 1 rather than read
  // past the end.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"text longer than the file", "\xFF" + U16(0xFFFF) + U32(0xFFFFFFF0)},
      {"map count beyond the file", Short("") + Short("") + Short("") + U16(0xFFFF) + U32(0x7FFFFFFF)},
      {"product count beyond the file",
       Short("") + Short("") + Short("") + U16(0) + U32(0x7FFFFFFF) + U16(0)},
      {"text list count beyond the file",
       whole.substr(0, products + 25 + 5 * 4 + 9) + U16(60000)},
  };
  // Each case uses a fresh module, so none of them inherits data from an earlier one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDiscoveryModule d;
    EXPECT_EQ(d.Load(WriteFile(Path("bad.mdl"), c.bytes)), 1);
  }
  // A missing file fails with the same result code as a damaged one.
  EXPECT_EQ(m.Load(Path("no-such.mdl")), 1);
}

// Existing generic entries and checks survive a load and only keys present in the file are
// overwritten, but the product list is replaced as a whole, so "9.9" disappears.
TEST_F(LddmTest, LoadingOverAFilledModuleMergesTablesAndReplacesProducts) {
  CDiscoveryModule m;
  m.GenericResIDs.SetID("OLD", 1);
  m.GenericResIDs.SetID("HELP", 1);
  m.Checks.SetValue("IPX", "NO");
  auto extra = std::make_unique<COID>(&m);
  extra->ID = "9.9";
  m.Products->Add(std::move(extra));
  m.Key = "OTHER";
  ASSERT_EQ(m.Load(WriteFile(Path("small.mdl"), SmallModuleBytes())), 0);
  EXPECT_EQ(m.Key, "LST");
  EXPECT_EQ(m.GenericResIDs.GetID("OLD"), 1);
  EXPECT_EQ(m.GenericResIDs.GetID("HELP"), 7);
  EXPECT_EQ(m.GetCheck("IPX"), "NO");
  ASSERT_EQ(m.Products->Count(), 1u);
  EXPECT_EQ(m.Products->List()[0]->ID, "1.3.6.1.4.1.32473.2.3.43");
}

// One product row for Fill: its ID, Key, Enabled and Checked flags, and Priority.
struct P {
  const char* id;
  const char* key;
  bool enabled, checked;
  int priority;
};

// Every product gets DefChecked set, which lets RestoreDefaultChecks check all of them again
// later.
void Fill(CProducts& products, CDiscoveryModule& m, std::initializer_list<P> list) {
  for (const P& x : list) {
    auto p = std::make_unique<COID>(&m);
    p->ID = x.id;
    p->Key = x.key;
    p->Enabled = x.enabled;
    p->Checked = x.checked;
    p->DefChecked = 1;
    p->Priority = x.priority;
    products.Add(std::move(p));
  }
}

// Renders the list in visiting order, marking each Found product with "+".
std::string Ids(const std::vector<COID*>& list) {
  std::string s;
  for (COID* p : list) s += p->ID + (p->Found ? "+" : "") + " ";
  return s;
}

TEST_F(LddmTest, VisitingOrderAndLookups) {
  // The bucket hash starts from the first character and, for each later one, multiplies by 33 and
  // adds it, all taken modulo 17. For "1.2" this gives (49*33+46)*33+50 = 54929, and 54929 % 17 =
  // 2.
  EXPECT_EQ(BucketMap<int>::Bucket("a"), 97u % 17);
  EXPECT_EQ(BucketMap<int>::Bucket("ab"), (97u * 33 + 98) % 17);
  CDiscoveryModule m;
  CProducts& ps = *m.Products;
  // Buckets: "D" 0, "x" 1, "1.2" 2, "2" and "C" 16 ("C" added later, so first).
  Fill(ps, m,
       {{"2", "M2", true, true, 2}, {"C", "MC", true, true, 1}, {"D", "MD", true, false, 0},
        {"1.2", "M12", true, true, 3}, {"x", "MX", false, true, 4}});
  // Lists run by ascending bucket, and within a bucket the most recently added product comes
  // first.
  EXPECT_EQ(Ids(ps.List()), "D x 1.2 C 2 ");

  for (COID* p : ps.List()) p->Found = 1;
  // In each case every product starts out Found. The walk goes in list order and skips unchecked
  // or disabled products. Each other product whose ID does not occur anywhere in the oid has its
  // Found flag cleared, and the walk stops at the first product whose ID does occur.
  struct Case {
    const char* oid;
    const char* model;
    const char* foundByOid;    // ID or ""
    const char* afterOid;      // Found flags after FindByOid
    const char* foundByModel;  // ID or ""
    const char* afterModel;    // Found flags after FindByOidAndModel (from all set)
  } cases[] = {
      // "D" is unchecked and "x" disabled: both are skipped and keep their flag.
      {"1.2.C", "M12", "1.2", "D+ x+ 1.2+ C+ 2+ ", "1.2", "D+ x+ 1.2+ C+ 2+ "},
      {"9.C.2", "MC", "C", "D+ x+ 1.2 C+ 2+ ", "C", "D+ x+ 1.2 C+ 2+ "},
      // "C" occurs but its Key does not: left as it was, "2" is taken.
      {"9.C.2", "M2", "C", "D+ x+ 1.2 C+ 2+ ", "2", "D+ x+ 1.2 C+ 2+ "},
      {"9.2", "nothing", "2", "D+ x+ 1.2 C 2+ ", "", "D+ x+ 1.2 C 2+ "},
      {"Dx", "MD", "", "D+ x+ 1.2 C 2 ", "", "D+ x+ 1.2 C 2 "},
  };
  // FindByOidAndModel also requires the product's Key to occur in the model. A product whose ID
  // matches but whose Key does not keeps its flag, and the search goes on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oid + std::string(" / ") + c.model);
    for (COID* p : ps.List()) p->Found = 1;
    COID* hit = ps.FindByOid(c.oid);
    EXPECT_EQ(hit ? hit->ID : "", c.foundByOid);
    EXPECT_EQ(Ids(ps.List()), c.afterOid);
    for (COID* p : ps.List()) p->Found = 1;
    hit = ps.FindByOidAndModel(c.oid, c.model);
    EXPECT_EQ(hit ? hit->ID : "", c.foundByModel);
    EXPECT_EQ(Ids(ps.List()), c.afterModel);
  }

  // FindByPriority ignores Checked but skips disabled products.
  EXPECT_EQ(ps.FindByPriority(0)->ID, "D");  // unchecked but enabled
  EXPECT_EQ(ps.FindByPriority(4), nullptr);  // disabled
  EXPECT_TRUE(ps.HasCheckedProduct());
  for (COID* p : ps.List()) p->Found = 0;
  EXPECT_FALSE(ps.HasFoundProduct());
  ps.RestoreDefaultChecks();
  // Checked is reset from DefChecked, which Fill set for every product.
  EXPECT_TRUE(ps.FindByPriority(0)->Checked);

  // Nothing checked: nothing found.
  for (COID* p : ps.List()) p->Checked = 0;
  EXPECT_EQ(ps.FindByOid("1.2.C"), nullptr);
  EXPECT_FALSE(ps.HasCheckedProduct());

  // The same ID twice: the later one replaces the earlier in the ID index.
  Fill(ps, m, {{"C", "other", true, true, 9}});
  // Both "C" products stay in the list; only the ID index points at the newer one.
  EXPECT_EQ(ps.Count(), 6u);
  EXPECT_EQ(ps.FindByOid("C")->Key, "other");
}

TEST_F(LddmTest, SplitString) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  } cases[] = {{"", {""}}, {"a", {"a"}}, {"a:b", {"a", "b"}}, {"a:", {"a", ""}}, {"::", {"", "", ""}}};
  for (const Case& c : cases) EXPECT_EQ(SplitString(c.text, ':'), c.pieces) << c.text;
  // Get checks its index and throws for a piece that does not exist.
  EXPECT_THROW(SplitString("a", ':').Get(1), std::out_of_range);
}

// The sample mixes "ID"/"Val" with "id"/"val" attribute names and includes an unknown element. Its
// boolean attributes are spelled "true", "TRUE", "yes" and "FALSE".
constexpr const char* kGoodXml = R"(<?xml version="1.0"?>
<discovery>
  <Module key="LST">
    <GenericResIDs><e ID="HELP" Val="7"/><e id="SNMPCOMMNAME" val="1"/></GenericResIDs>
    <Unknown/>
    <TYPEx64bit><LangDLLPath64>lstseekres6.so</LangDLLPath64></TYPEx64bit>
    <Products>
      <OID ID="1.3.6.1.4.1.32473.2.3.43" ModelType="22" DriverTypes="" SupportedDriversResIDs="a:"
           Enabled="true" DefChecked="TRUE" Checked="yes" Found="FALSE" Priority="0" Family="3" Key="M43">
        <SpecificResIDs><x ID="FIND" Val="300"/></SpecificResIDs>
      </OID>
    </Products>
    <Checks><c ID="SNMP" Val="v1:v2:v3"/></Checks>
  </Module>
</discovery>)";

TEST_F(LddmTest, LoadXmlReadsTheModule) {
  lst::test::BoxRecorder boxes;
  CDiscoveryModule m;
  // A successful load shows no message box.
  ASSERT_EQ(m.LoadXML(WriteFile(Path("m.xml"), kGoodXml)), 0);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(m.Key, "LST");
  EXPECT_EQ(m.GenericResIDs.GetID("SNMPCOMMNAME"), 1);
  EXPECT_EQ(m.m_strLangDLLPath64, "lstseekres6.so");
  EXPECT_EQ(m.GetCheck("SNMP"), "v1:v2:v3");
  ASSERT_EQ(m.Products->Count(), 1u);
  COID* p = m.Products->List()[0];
  // An empty DriverTypes attribute splits into one empty text, the same as SplitString("").
  EXPECT_EQ(p->DriverTypes, std::vector<std::string>{""});
  EXPECT_EQ(p->SupportedDriversResIDs, (std::vector<std::string>{"a", ""}));
  // Each flag becomes one decimal digit. The expected 1100 means "true" and "TRUE" were read as
  // set, while "yes" and "FALSE" were read as clear.
  EXPECT_EQ(int(p->Enabled) * 1000 + p->DefChecked * 100 + p->Checked * 10 + p->Found, 1100);
  EXPECT_EQ(p->GetResID("FIND"), 300);
}

TEST_F(LddmTest, LoadXmlFailures) {
  const std::string walk =
      "Failed to get the data from the XML document. GetAllNodesAndPopulateData() failed.";
  const std::string load = "Failed to load the document from XML file. Error with load of DOM Document.";
  std::string good = kGoodXml;
  // Removes the first occurrence of cut from the good document, so each case breaks exactly one
  // part.
  auto without = [&](const std::string& cut) {
    std::string s = good;
    s.erase(s.find(cut), cut.size());
    return s;
  };
  // Parse failures give the load message, while structural failures found during the walk give the
  // walk message. Exactly one box is expected either way.
  struct Case {
    const char* what;
    std::string xml;
    std::string message;
  } cases[] = {
      {"not XML", "<discovery>", load},
      {"wrong root", "<other><Module Key='x'/></other>", walk},
      {"first child not Module", "<discovery><x/><Module Key='x'/></discovery>", walk},
      {"no module key", "<discovery><Module/></discovery>", walk},
      {"product without SpecificResIDs", without("<SpecificResIDs><x ID=\"FIND\" Val=\"300\"/></SpecificResIDs>"), walk},
      {"product attribute missing", without("Family=\"3\""), walk},
      {"empty language module", without("lstseekres6.so"), walk},
      {"document type with an entity",
       "<?xml version='1.0'?><!DOCTYPE d [<!ENTITY e 'LST'>]><discovery><Module Key='&e;'/></discovery>",
       load},
      {"outside DTD", "<?xml version='1.0'?><!DOCTYPE d SYSTEM 'http://127.0.0.1/x.dtd'><discovery/>", load},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lst::test::BoxRecorder boxes;
    CDiscoveryModule m;
    EXPECT_EQ(m.LoadXML(WriteFile(Path("bad.xml"), c.xml)), 1);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, c.message);
  }
  // What was read before the failure stays.
  lst::test::BoxRecorder boxes;
  CDiscoveryModule m;
  // The failure comes inside the product, after the key and the generic map were already read.
  EXPECT_EQ(m.LoadXML(WriteFile(Path("bad.xml"), without("Family=\"3\""))), 1);
  EXPECT_EQ(m.Key, "LST");
  EXPECT_EQ(m.GenericResIDs.GetID("HELP"), 7);
  // The product whose attribute is missing is not added.
  EXPECT_EQ(m.Products->Count(), 0u);
}

}  // namespace
