// CSV export and import into the real store library: first-line recognition,
// the row scanner, each layout, the export's quoting, and the round trip.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/destinations/csv_export.h"
#include "core/destinations/csv_import.h"
#include "platform/codepage.h"
#include "tests/store/store_fixture.h"

using namespace lst::destinations;
using lst::test::CodePageScope;

namespace {

TEST(CsvFirstLine, SelectsTheLayout) {
  const std::string device =
      "First Name,Last Name,Email Address,Tel Number,2nd Fax Number,Company,Department,Keyword,"
      "Furigana,SUB,SID,SEP,PWD,ECM,Line Select,Quality Transmit,Transmission Type,Attenuation";
  std::string deviceQuoted = "\"";
  for (char c : device) deviceQuoted += c == ',' ? std::string("\",\"") : std::string(1, c);
  deviceQuoted += "\"";
  const std::string basic = "First Name,Last Name,Email Address,Tel Number,Company,Department";
  const std::string prefix =
      "Prefix,First Name,Last Name,Suffix,Display,SubAddress,SubPwd,Use Sub-Pwd,Company,"
      "Department,Fax,E-Mail Address,Notes,Group";
  using L = CsvLayout;
  struct Case {
    std::string line;
    CsvLayout layout;
  } cases[] = {
      {device + "\n", L::Device},
      {deviceQuoted + "\n", L::Device},
      {device + ",Extra\n", L::Rejected},
      {device, L::Rejected},  // a header without its line feed
      {std::string(kCsvFullHeader) + "\n", L::Full},
      {std::string(kCsvFullHeader) + ",\n", L::Rejected},
      {basic + "\n", L::Basic6},
      {"\"First Name\",\"Last Name\",\"Email Address\",\"Tel Number\",\"Company\",\"Department\","
       "\"Furigana\"\n",
       L::Basic7},
      {basic + ",Furigana\n", L::Basic7},
      {basic + ",Other\n", L::Rejected},
      {prefix + "\n", L::Prefix},
      {"12345\n", L::Numbered},
      {std::string(29, ',') + "\n", L::FullHeaderless},
      {"12" + std::string(33, ',') + "\n", L::FullHeaderless},
      {std::string(28, ',') + "\n", L::Plain},
      {std::string(34, ',') + "\n", L::Plain},
      {"12,a\n", L::Plain},
      {"John,Smith,j@x\n", L::Plain},
      {"\xB2" + std::string(30, ',') + "\n", L::Plain},
      {"\n", L::Rejected},
      {"7", L::Rejected},
      {"John,Smith,j@x", L::Rejected},
  };
  for (const Case& c : cases) EXPECT_EQ(RecogniseFirstLine(c.line), c.layout) << c.line;
}

TEST(CsvNumbers, FollowAtoiWithoutOverflow) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"42", 42},         {"  -7x", -7},         {"+3", 3},       {"\t12 ", 12},
               {"", 0},            {"x1", 0},             {"- 1", 0},      {"2147483647", 2147483647},
               {"99999999999", 2147483647}, {"-99999999999", INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
}

// Records what the core reports; cancels at the n-th question when asked to.
struct RecordingSink : CsvSink {
  void Range(int max) override { range = max; }
  void Progress(int p) override { progress.push_back(p); }
  bool Cancelled() override { return cancelAt >= 0 && ++asked > cancelAt; }
  void GroupAdded(const std::string& name, int32_t key) override { groups.emplace_back(name, key); }
  void GroupsCleared() override { ++cleared; }
  void Message(unsigned text, unsigned flags) override { messages.emplace_back(text, flags); }
  void End() override { ++ends; }
  std::vector<unsigned> Texts() const {
    std::vector<unsigned> t;
    for (auto& m : messages) t.push_back(m.first);
    return t;
  }
  int range = -1;
  std::vector<int> progress;
  int cancelAt = -1, asked = 0;
  std::vector<std::pair<std::string, int32_t>> groups;
  int cleared = 0, ends = 0;
  std::vector<std::pair<unsigned, unsigned>> messages;
};

struct StoredGroup {
  std::string name, reading;
  std::vector<int32_t> members;  // store keys
};

class CsvTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    files_ = {"ImportConDB", "ImportGrpDB", Path("ImportConDB"), Path("ImportGrpDB")};
    ASSERT_EQ(LangString(157), files_.contactFile);
    ASSERT_EQ(LangString(158), files_.groupFile);
    ASSERT_TRUE(api_csv_.BindImport(lib_));
    ASSERT_TRUE(api_csv_.BindExport(lib_));
  }

  CsvImportResult Import(const std::string& bytes, RecordingSink& sink) {
    EXPECT_EQ(EmptyImportBook(files_), 0);
    std::string path = lst::test::WriteFile(root_ + "/in.csv", bytes);
    return ImportCsv(path, api_csv_, files_, sink);
  }
  CsvImportResult Import(const std::string& bytes) {
    sink_ = RecordingSink();
    return Import(bytes, sink_);
  }

  std::vector<ContactRecord> Contacts(const char* book = "ImportConDB") {
    std::vector<ContactRecord> out;
    if (!lst::store::OpenWithRetry(api_.Open, api_.Close, book, 'r')) return out;
    ContactRecord rec;
    while (api_.PopulateContact(&rec, 1) > 0) out.push_back(rec);
    api_.Close();
    return out;
  }
  std::vector<std::string> FirstNames() {
    std::vector<std::string> names;
    for (const ContactRecord& c : Contacts()) names.push_back(c.FirstName);
    return names;
  }
  std::vector<StoredGroup> Groups(const char* file = "ImportGrpDB") {
    std::vector<StoredGroup> out;
    if (!lst::store::OpenWithRetry(api_.Open, api_.Close, file, 'r')) return out;
    char name[65], reading[65], reserved[8];
    int32_t key = 0;
    std::vector<std::pair<int32_t, StoredGroup>> keyed;
    while (api_.GetGroupName(name, &key, reading) == 1) keyed.push_back({key, {name, reading, {}}});
    for (auto& [k, g] : keyed) {
      int32_t n = api_.GetFirstContact(k);
      std::vector<int32_t> members(400);
      api_.GetNextContact(k, members.data(), reading, reserved);
      g.members.assign(members.begin(), members.begin() + std::max(n, 0));
      out.push_back(g);
    }
    api_.Close();
    return out;
  }
  // Names of a group's members.
  std::vector<std::string> MemberNames(const StoredGroup& g) {
    std::map<int32_t, std::string> byKey;
    for (const ContactRecord& c : Contacts()) byKey[c.ContactKey] = c.FirstName;
    std::vector<std::string> names;
    for (int32_t k : g.members) names.push_back(byKey[k]);
    return names;
  }
  bool ImportBookEmpty() {
    struct stat st;
    return ::stat(files_.contactPath.c_str(), &st) != 0 && ::stat(files_.groupPath.c_str(), &st) != 0;
  }

  CsvImportFiles files_;
  CsvStoreApi api_csv_;
  RecordingSink sink_;
};

const std::string kBasic = "First Name,Last Name,Email Address,Tel Number,Company,Department\n";
const std::string kPrefix =
    "Prefix,First Name,Last Name,Suffix,Display,SubAddress,SubId,Use Sub-Sid,Company,"
    "Department,Fax,E-Mail Address,Notes,Group\n";

// --- the row scanner, through the 6-column layout ---

TEST_F(CsvTest, ScannerQuotesSeparatorsAndLineEnds) {
  std::string file = kBasic +
                     "\"A\"\"b\",Q,a@x,,\"Co, Ltd\",\"Two\r\nlines\"\r\n"  // doubled quote, comma, CR LF
                     "ab\"cd\"ef,L,b@x,,,\r\n"                            // a quote mid-field
                     "C1,L,c@x,,,\rC2,L,c@x,,,\n"                         // a bare CR ends a row
                     "D,L,d@x,,,\n\x1A" "E,L,e@x,,,\n";                   // 0x1A ends the text
  ASSERT_EQ(Import(file), CsvImportResult::Done);
  auto c = Contacts();
  ASSERT_EQ(c.size(), 5u);
  EXPECT_STREQ(c[0].FirstName, "A\"b");
  EXPECT_STREQ(c[0].CompanyName, "Co, Ltd");
  EXPECT_STREQ(c[0].DepartmentName, "Two lines");
  EXPECT_STREQ(c[1].FirstName, "abcdef");
  EXPECT_STREQ(c[2].FirstName, "C1");
  EXPECT_STREQ(c[3].FirstName, "C2");
  EXPECT_STREQ(c[4].FirstName, "D");
  EXPECT_TRUE(sink_.messages.empty());
  EXPECT_EQ(sink_.range, int(file.size()));
}

TEST_F(CsvTest, FieldLimitAndReadBoundaries) {
  // 513 bytes are taken (cut to the field), 514 are the format failure.
  ASSERT_EQ(Import(kBasic + "F,L,a@x,,,\"" + std::string(513, 'd') + "\"\n"), CsvImportResult::Done);
  EXPECT_EQ(std::string(Contacts()[0].DepartmentName), std::string(64, 'd'));
  ASSERT_EQ(Import(kBasic + "F,L,a@x,,,\n" + "F,L,a@x,,," + std::string(514, 'd') + "\n"),
            CsvImportResult::Malformed);
  EXPECT_EQ(sink_.Texts(), std::vector<unsigned>{235});
  EXPECT_EQ(sink_.cleared, 1);
  EXPECT_TRUE(ImportBookEmpty());
  // A doubled quote whose two bytes fall into two reads of 4094 bytes: the
  // lookahead sees the next read's byte.
  std::string row;
  for (int i = 0; i < 12; ++i) row += (i == 4 ? "D" : std::string(360, 'a')) + ",";
  row += "\"";
  row += std::string(4093 - row.size(), 'n');
  row += "\"\"y\",G\n";
  ASSERT_EQ(Import(kPrefix + row), CsvImportResult::Done);
  std::string notes = Contacts().at(0).Notes;
  EXPECT_EQ(notes.substr(notes.size() - 3), "n\"y");
}

TEST_F(CsvTest, FileEndingInsideARowIsTheFormatFailure) {
  for (std::string tail : {"A,L,a@x,,,", "A,L,a@x,,,\"open\n"}) {
    ASSERT_EQ(Import(kBasic + "Z,L,z@x,,,\n" + tail), CsvImportResult::Malformed) << tail;
    EXPECT_TRUE(ImportBookEmpty());
  }
}

TEST_F(CsvTest, RowFilters) {
  CodePageScope page(932);
  ASSERT_EQ(Import(kBasic +
                   ",,a@x,,,\n"                 // no name
                   "  ,L,a@x,,,\n"              // blank first name
                   "F,\x81\x40\x81\x40,a@x,,,\n"  // ideographic spaces
                   "F,L,,(03) 55,,\n"           // fax cleared, no e-mail
                   "Keep,L,,03-55*#,,\n"        // fax of the allowed characters
                   "Mail,L,m@x,03 55,,\n"),     // fax cleared, e-mail left
            CsvImportResult::Done);
  auto c = Contacts();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_STREQ(c[0].FirstName, "Keep");
  EXPECT_STREQ(c[0].FirstFaxNumber, "03-55*#");
  EXPECT_STREQ(c[1].FirstName, "Mail");
  EXPECT_STREQ(c[1].FirstFaxNumber, "");
}

TEST_F(CsvTest, DisplayNameOrderBlanksAndCutsByCodePage) {
  struct Case {
    int page;
    std::string first, last, blankName;
    const char* display;  // of the first row
    size_t firstBytes;    // what 40 bytes of the first name keep
  } cases[] = {
      {932, "\x93\x63\x92\x86", "\x8E\x52\x93\x63", "\x81\x40", "\x8E\x52\x93\x63 \x93\x63\x92\x86", 32},
      {1252, "J\xE9r\xF4me", "M\xFCller", "  ", "J\xE9r\xF4me M\xFCller", 32},
      {65001, "\xE5\xA4\xAA\xE9\x83\x8E", "\xE5\xB1\xB1", "\xE3\x80\x80", "\xE5\xA4\xAA\xE9\x83\x8E \xE5\xB1\xB1", 30},
  };
  for (const Case& c : cases) {
    CodePageScope page(c.page);
    std::string unit = c.page == 932 ? "\x93\x63" : c.page == 65001 ? "\xE5\xA4\xAA" : "e";
    std::string longName;
    while (longName.size() < 40) longName += unit;
    longName.resize(40 - 40 % unit.size());
    if (longName.size() < 40) longName += unit.substr(0, 40 - longName.size());  // never whole
    ASSERT_EQ(Import(kBasic + c.first + "," + c.last + ",a@x,,,\n" +     //
                     longName + ",L,b@x,,,\n" +                          //
                     c.blankName + ",L,c@x,,,\n" +                       // skipped
                     ",Only,d@x,,,\n"),
              CsvImportResult::Done)
        << c.page;
    auto rows = Contacts();
    ASSERT_EQ(rows.size(), 3u) << c.page;
    EXPECT_STREQ(rows[0].DisplayName, c.display) << c.page;
    EXPECT_EQ(std::strlen(rows[1].FirstName), c.firstBytes) << c.page;
    EXPECT_EQ(std::string(rows[2].DisplayName), c.page == 932 ? "Only " : " Only") << c.page;
  }
}

// --- the device layout ---

const std::string kDevice =
    "\"First Name\",\"Last Name\",\"Email Address\",\"Tel Number\",\"2nd Fax Number\",\"Company\","
    "\"Department\",\"Keyword\",\"Furigana\",\"SUB\",\"SID\",\"SEP\",\"PWD\",\"ECM\",\"Line Select\","
    "\"Quality Transmit\",\"Transmission Type\",\"Attenuation\"\n";

TEST_F(CsvTest, DeviceLayoutRows) {
  CodePageScope page(1252);
  ASSERT_EQ(Import(kDevice +
                   "\"A\",\"L\",\"\",\"0355\",\"0366\",\"C\",\"D\",\"k1\nk2\",\"F\",\"123\",\"\","
                   "\"S\",\"P\",\"ON\",\"Line2\",\"ON\",\"MemoryTransmission\",\"ON\"\n"
                   "\"B\",\"L\",\"b@x\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"on\","
                   "\"line2\",\"\",\"Memory\",\"OFF\"\n"
                   "\"C\",\"L\",\"c@x\""),  // the last row, no line feed
            CsvImportResult::Done);
  auto c = Contacts();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_STREQ(c[0].DisplayName, "A L");
  EXPECT_STREQ(c[0].Notes, "k1 k2");
  EXPECT_STREQ(c[0].SubAddress, "123");
  EXPECT_EQ(c[0].UseSubAddSID, 1);
  EXPECT_EQ(c[0].UseDeviceSettings, 1);
  EXPECT_EQ(c[0].ErrorCorrectionMode + c[0].LineSelection + c[0].OverseaCalls +
                c[0].TransmissionType + c[0].Attenuation,
            5);
  EXPECT_EQ(c[1].UseSubAddSID, 0);
  EXPECT_EQ(c[1].UseDeviceSettings, 1);
  EXPECT_EQ(c[1].ErrorCorrectionMode + c[1].LineSelection + c[1].TransmissionType, 0);
  // The last field of the unterminated row is the e-mail address, not Attenuation.
  EXPECT_STREQ(c[2].EmailAddress, "c@x");
  EXPECT_EQ(c[2].Attenuation, 0);

  ASSERT_EQ(Import(kDevice + "A,L,a@x" + std::string(16, ',') + ",x\n"), CsvImportResult::Malformed);
  ASSERT_EQ(Import(kDevice + "A,L,a@x"), CsvImportResult::Malformed);  // no closing quote
}

// --- the plain layout ---

TEST_F(CsvTest, PlainLayoutStartsAtTheFirstLine) {
  ASSERT_EQ(Import("Ann,Lee,ann@x\nBob,Ray,bob@x,1,2\nNoMail,X,,\n"), CsvImportResult::Done);
  EXPECT_EQ(FirstNames(), (std::vector<std::string>{"Ann", "Bob"}));
  for (const char* bad : {"Ann,Lee,ann@x\nOnly,Names\n", "Ann,Lee,ann@x\n\n",
                          "Ann,Lee,ann@x\na,b,c,d,e,f\n"}) {
    ASSERT_EQ(Import(bad), CsvImportResult::Malformed) << bad;
    EXPECT_TRUE(ImportBookEmpty());
  }
}

// --- the basic layouts ---

TEST_F(CsvTest, BasicLayoutColumns) {
  ASSERT_EQ(Import(kBasic + "A,L,a@x,01,C,Dept,Seventh\n"), CsvImportResult::Done);
  EXPECT_STREQ(Contacts()[0].DepartmentName, "");
  ASSERT_EQ(Import(kBasic + "A,L,a@x,01,C,Dept,7,8\n"), CsvImportResult::Malformed);
  std::string basic7 = kBasic.substr(0, kBasic.size() - 1) + ",Furigana\n";
  ASSERT_EQ(Import(basic7 + "A,L,a@x,01,C," + std::string(70, 'd') + ",Kana\n"),
            CsvImportResult::Done);
  EXPECT_EQ(std::string(Contacts()[0].DepartmentName), std::string(64, 'd'));
  EXPECT_STREQ(Contacts()[0].Furigana, "Kana");
}

// --- the prefix layout ---


TEST_F(CsvTest, PrefixLayoutGroupsByName) {
  ASSERT_EQ(Import(kPrefix +
                   "Mr,,,,,,,,,,,,,Friends\n"                          // defines Friends
                   ",Ann,,,Ann L,12a,,1,,,055,,\"n1\nn2\",Friends\n"   // joins it
                   ",Bob,,,Bob R,,,,,,066,,,Later\n"                   // defined only later
                   ",,,,,,,,,,,,,Later\n"
                   "\n"                                                // a blank line
                   ",Cy,,,Cy,,,,,,077,,,Friends"),                     // no line feed
            CsvImportResult::Done);
  EXPECT_EQ(FirstNames(), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
  auto c = Contacts();
  EXPECT_STREQ(c[0].Notes, "n1\r\nn2");
  EXPECT_STREQ(c[0].SubAddress, "");  // not of the digit set
  EXPECT_EQ(c[0].UseSubAddSID, 1);
  auto g = Groups();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].name, "Friends");
  EXPECT_EQ(MemberNames(g[0]), (std::vector<std::string>{"Ann", "Cy"}));
  EXPECT_TRUE(g[1].members.empty());
  ASSERT_EQ(sink_.groups.size(), 2u);
  EXPECT_EQ(sink_.groups[1].first, "Later");
}

// --- the full and numbered layouts ---

// A 34-column row: key, first name, fax, then options as given.
std::string FullRow(int key, const std::string& first, const std::string& fax,
                    const std::string& tail = std::string(18, ',')) {
  return "," + std::to_string(key) + ",," + first + ",L,,,,," + fax + ",,,,,\"\"," + tail + "\n";
}

TEST_F(CsvTest, FullLayoutGroupsJoinByFileKeys) {
  std::string file = std::string(kCsvFullHeader) + "\n" + FullRow(10, "A", "01") +
                     FullRow(11, "B", "02") + FullRow(12, "C", "03") +
                     "G2,2,12,r2\n"       // group file key 2 -> store key 1
                     "G1,1,10,\"r,1\"\n"  // file key 1 equals the store key given to G2
                     "G2,2,11\n"          // reading not reused from the row before
                     "G1,1,99,r1\n"       // no such contact
                     "Empty,7,0,re\n"
                     "G1,1,11,r1\n";
  ASSERT_EQ(Import(file), CsvImportResult::Done);
  auto g = Groups();
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].name, "G2");
  EXPECT_EQ(g[0].reading, "r2");
  EXPECT_EQ(MemberNames(g[0]), (std::vector<std::string>{"C", "B"}));
  EXPECT_EQ(g[1].name, "G1");
  EXPECT_EQ(g[1].reading, "r,1");
  EXPECT_EQ(MemberNames(g[1]), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(g[2].name, "Empty");
  EXPECT_TRUE(g[2].members.empty());
  EXPECT_TRUE(sink_.messages.empty());
}

TEST_F(CsvTest, FullLayoutColumnRules) {
  // Options: only "1" is 1; Compression 4 gives 1; PageWidth 7 gives 0; Display
  // Name cut to 79; the second fax number and sub-address cleaned.
  std::string tail = "1,2, 1,1,0,1,1,1,1,1,1,1,4,2,7,pw,12#,sep,12a";
  std::string row = ",5,Dr,F,L,Jr," + std::string(90, 'n') + ",Co,De,01,0x2,m@x,Fu,77,\"a\"\"b\"," +
                    tail + "\n";
  ASSERT_EQ(Import(std::string(kCsvFullHeader) + "\n" + row), CsvImportResult::Done);
  ContactRecord c = Contacts().at(0);
  EXPECT_EQ(c.Attenuation, 1);
  EXPECT_EQ(c.ErrorCorrectionMode, 0);
  EXPECT_EQ(c.FaxMode, 0);
  EXPECT_EQ(c.UseSubAddSID, 1);
  EXPECT_EQ(c.Compression, 1);
  EXPECT_EQ(c.PageWidth, 2);
  EXPECT_EQ(c.Resolution, 0);
  EXPECT_EQ(std::strlen(c.DisplayName), 79u);
  EXPECT_STREQ(c.SecondFaxNumber, "");
  EXPECT_STREQ(c.SenderIdentification, "12#");
  EXPECT_STREQ(c.SubAddress, "");
  EXPECT_STREQ(c.Notes, "a\"b");
  EXPECT_STREQ(c.OneTouchId, "77");
  // Headerless: the first line is not imported; a line break before the first
  // comma continues the row.
  ASSERT_EQ(Import(std::string(29, ',') + "\n" + FullRow(1, "A", "01") + "\n" + "Gr\noup,3,1\n"),
            CsvImportResult::Done);
  auto g = Groups();
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].name, "Group");
  EXPECT_EQ(MemberNames(g[0]), std::vector<std::string>{"A"});
}

TEST_F(CsvTest, NumberedLayoutRowShapes) {
  std::string contact = FullRow(4, "A", "01", std::string(18, ',') + ",extra");
  ASSERT_EQ(std::count(contact.begin(), contact.end(), ','), 34);
  ASSERT_EQ(Import("2\n" + contact + "G,1,4,r,x\n"), CsvImportResult::Done);
  EXPECT_EQ(MemberNames(Groups().at(0)), std::vector<std::string>{"A"});
  for (std::string bad : {FullRow(4, "A", "01"), std::string("G,1,4,r\n")}) {
    ASSERT_EQ(Import("2\n" + bad), CsvImportResult::Malformed) << bad;
    EXPECT_TRUE(ImportBookEmpty());
  }
}

TEST_F(CsvTest, FullLayoutLimits) {
  // 201 groups: 210 at the 201st, the 200 before stay.
  std::string groups;
  for (int k = 1; k <= 201; ++k) groups += "G" + std::to_string(k) + "," + std::to_string(k) + ",0\n";
  ASSERT_EQ(Import(std::string(kCsvFullHeader) + "\n" + groups), CsvImportResult::Stopped);
  EXPECT_EQ(sink_.messages, (std::vector<std::pair<unsigned, unsigned>>{{210, MB_ICONWARNING}}));
  EXPECT_EQ(Groups().size(), 200u);
  // 3001 storable contacts: 3000 stored, the group still built, 209 at the end.
  std::string rows = std::string(kCsvFullHeader) + "\n";
  for (int k = 1; k <= 3001; ++k) rows += FullRow(k, "P" + std::to_string(k), "01");
  rows += "G,1,3000\nG,1,3001\n";
  ASSERT_EQ(Import(rows), CsvImportResult::Done) << sink_.Texts().at(0);
  EXPECT_EQ(Contacts().size(), 3000u);
  EXPECT_EQ(MemberNames(Groups().at(0)), std::vector<std::string>{"P3000"});
  EXPECT_EQ(sink_.messages, (std::vector<std::pair<unsigned, unsigned>>{{209, MB_ICONWARNING}}));
}

TEST_F(CsvTest, CancelKeepsTheRowsStored) {
  RecordingSink sink;
  sink.cancelAt = 2;
  std::string file = kBasic;
  for (int i = 0; i < 5; ++i) file += "N" + std::to_string(i) + ",L,a@x,,,\n";
  ASSERT_EQ(Import(file, sink), CsvImportResult::Cancelled);
  EXPECT_EQ(Contacts().size(), 3u);
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(sink.ends, 1);
}

TEST_F(CsvTest, EmptyFileAndUnreadableFile) {
  EXPECT_EQ(Import(""), CsvImportResult::Empty);
  EXPECT_TRUE(sink_.messages.empty());
  RecordingSink sink;
  EXPECT_EQ(ImportCsv(root_ + "/missing.csv", api_csv_, files_, sink), CsvImportResult::Stopped);
  EXPECT_EQ(sink.Texts(), std::vector<unsigned>{344});
}

// --- export ---

class CsvExportTest : public CsvTest {
 protected:
  // Private book: contacts 1 and 2, group 1 with both (reading with a comma),
  // group 2 empty.
  void PrivateBook() {
    ContactRecord a = Contact("Ann", "Lee", "0355");
    std::strcpy(a.CompanyName, "Lee, Inc");
    std::strcpy(a.DisplayName, "Ann \"the\" Lee");
    std::strcpy(a.Notes, "one\r\ntwo");
    std::strcpy(a.Furigana, "line\nbreak");
    a.UseDeviceSettings = 1;
    a.UseSubAddSID = 1;
    a.Resolution = -2;
    a.FaxMode = 200;
    ASSERT_EQ(Add(a), 1);
    ContactRecord b = Contact("Bob", "Ray", "", "bob@x");
    ASSERT_EQ(Add(b), 1);
    ASSERT_EQ(CreateGroup("Team", 1), 1);
    ASSERT_EQ(CreateGroup("Idle", 2), 1);
    for (int32_t key : {1, 2}) {
      lst::store::OpenWithRetry(api_.Open, api_.Close, lst::test::kPrivate, 'w');
      ContactRecord r;
      ASSERT_TRUE(lst::store::GetContactInUse(api_.GetContact, &r, key));
      ASSERT_EQ(api_.AddNewContact(&r, 1, lst::store::kPutContactInGroup, lst::test::kPrivate), 1);
      api_.Close();
    }
  }
  // The library loaded afresh (under the code page in force) over empty private
  // and import books.
  void ReloadEmpty() {
    Unload();
    for (const char* f : {"LSTPrivate.cnt", "LSTPrivate.grp", "ImportConDB", "ImportGrpDB"})
      std::remove(Path(f).c_str());
    Load();
    api_csv_.BindImport(lib_);
    api_csv_.BindExport(lib_);
  }
  CsvExportJob Job(int32_t kind = kCsvPrivate) {
    CsvExportJob job;
    job.path = root_ + "/out.csv";
    job.contactFile = lst::test::kPrivate;
    job.groupFile = lst::test::kPrivateGroups;
    job.bookKind = kind;
    job.groups = {{1, "Team"}, {2, "Idle"}};
    return job;
  }
};

TEST_F(CsvExportTest, GoldenFile) {
  // A book with neither contacts nor groups: the header line alone.
  RecordingSink empty;
  CsvExportJob none = Job();
  none.groups.clear();
  ASSERT_EQ(ExportCsv(none, api_csv_, empty), CsvExportResult::Done);
  EXPECT_EQ(lst::test::ReadFile(none.path), std::string(kCsvFullHeader) + "\r\n");
  PrivateBook();
  RecordingSink sink;
  ASSERT_EQ(ExportCsv(Job(), api_csv_, sink), CsvExportResult::Done);
  std::string expected =
      std::string(kCsvFullHeader) + "\r\n" +
      ",1,,Ann,Lee,,\"Ann \"\"the\"\" Lee\",\"Lee, Inc\",,0355,,,\"line\r\nbreak\",,\"one\r\ntwo\","
      "0,0,200,0,0,0,0,0,0,0,0,1,0,0,-2,,,,\r\n"
      ",2,,Bob,Ray,,Bob Ray,,,,,bob@x,,,\"\",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,,,,\r\n"
      "Team,1,1,\r\nTeam,1,2,\r\nIdle,2,0," + std::string(30, ',') + "\r\n";
  EXPECT_EQ(lst::test::ReadFile(root_ + "/out.csv"), expected);
  struct stat st;
  ASSERT_EQ(::stat((root_ + "/out.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(sink.range, 5);
  EXPECT_EQ(sink.progress.back(), 5);
  EXPECT_TRUE(sink.messages.empty());
  // The find-results book: contact rows only, UseSubAddSID 0.
  ASSERT_EQ(ExportCsv(Job(kCsvFindResults), api_csv_, sink), CsvExportResult::Done);
  std::string results = lst::test::ReadFile(root_ + "/out.csv");
  EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 5);  // two inside Ann's row
  EXPECT_NE(results.find(",0,0,0,0,-2,,,,"), std::string::npos);
}

TEST_F(CsvExportTest, EveryRowReadsAs34Or4FieldsInPythonCsv) {
  PrivateBook();
  RecordingSink sink;
  ASSERT_EQ(ExportCsv(Job(), api_csv_, sink), CsvExportResult::Done);
  std::string script = lst::test::WriteFile(
      root_ + "/check.py",
      "import csv, sys\n"
      "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='latin-1')))\n"
      "bad = [len(r) for r in rows if len(r) not in (34, 4)]\n"
      "print(len(rows), bad)\n"
      "sys.exit(1 if bad or len(rows) != 6 else 0)\n");
  std::string cmd = "/usr/bin/python3 " + script + " " + root_ + "/out.csv";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(CsvExportTest, CancelAndFailuresRemoveTheFile) {
  PrivateBook();
  // Cancel during the group rows.
  RecordingSink cancel;
  cancel.cancelAt = 3;
  ASSERT_EQ(ExportCsv(Job(), api_csv_, cancel), CsvExportResult::Cancelled);
  EXPECT_FALSE(lst::test::ReadFile(root_ + "/out.csv").size());
  struct stat st;
  EXPECT_NE(::stat((root_ + "/out.csv").c_str(), &st), 0);
  EXPECT_TRUE(cancel.messages.empty());
  // A write error (a full device) is a failure, not a success.
  CsvExportJob full = Job();
  full.path = "/dev/full";
  RecordingSink sink;
  if (::access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(ExportCsv(full, api_csv_, sink), CsvExportResult::Failed);
    EXPECT_EQ(sink.Texts(), std::vector<unsigned>{343});
  }
  // An enumeration failure other than its end: 344, no file.
  CsvStoreApi broken = api_csv_;
  broken.PopulateContact = [](ContactRecord*, uint8_t) { return int32_t(-10); };
  RecordingSink failed;
  EXPECT_EQ(ExportCsv(Job(), broken, failed), CsvExportResult::Failed);
  EXPECT_EQ(failed.Texts(), std::vector<unsigned>{344});
  EXPECT_NE(::stat((root_ + "/out.csv").c_str(), &st), 0);
}

TEST_F(CsvExportTest, ImportBookIsEnumeratedWithItsLargeSlots) {
  ContactFileFixture book;
  std::strcpy(book.Slot(2500, "High", "Slot").FirstFaxNumber, "01");
  Write("ImportConDB", book.Build());
  CsvExportJob job = Job(kCsvImport);
  job.contactFile = "ImportConDB";
  job.groupFile = "ImportGrpDB";
  job.groups.clear();
  RecordingSink sink;
  ASSERT_EQ(ExportCsv(job, api_csv_, sink), CsvExportResult::Done);
  EXPECT_NE(lst::test::ReadFile(job.path).find(",2500,,High,Slot,"), std::string::npos);
}

TEST_F(CsvExportTest, RoundTripGivesTheSameBookUnderNewKeys) {
  for (int page : {932, 1252, 65001}) {
    CodePageScope scope(page);
    ReloadEmpty();
    // Keys with gaps, so that the new keys differ.
    std::string wide = page == 932 ? "\x93\x63\x92\x86" : page == 65001 ? "\xE5\xA4\xAA" : "\xC9t\xE9";
    for (int i = 1; i <= 6; ++i) {
      ContactRecord c = Contact((wide + std::to_string(i)).c_str(), "L", i % 2 ? "03-55" : "",
                                i % 2 ? "" : "x@y");
      std::strcpy(c.Notes, "a\r\nb, \"c\"");
      std::strcpy(c.CompanyName, "Co, \"Q\"");
      c.ErrorCorrectionMode = 1;
      c.Compression = 3;
      c.PageWidth = 2;
      std::strcpy(c.SubAddress, "12#");
      ASSERT_EQ(Add(c), 1);
    }
    for (int k : {2, 4}) {
      lst::store::OpenWithRetry(api_.Open, api_.Close, lst::test::kPrivate, 'w');
      api_.DeleteContact(0, k);
      api_.Close();
    }
    ASSERT_EQ(CreateGroup("B team", 3), 1);
    ASSERT_EQ(CreateGroup("A, team", 5), 1);
    for (auto [group, key] : {std::pair{3, 5}, {3, 1}, {5, 6}}) {
      lst::store::OpenWithRetry(api_.Open, api_.Close, lst::test::kPrivate, 'w');
      ContactRecord r;
      ASSERT_TRUE(lst::store::GetContactInUse(api_.GetContact, &r, key));
      ASSERT_EQ(api_.AddNewContact(&r, group, lst::store::kPutContactInGroup, lst::test::kPrivate), 1);
      api_.Close();
    }
    CsvExportJob job = Job();
    job.groups = {{5, "A, team"}, {3, "B team"}};
    RecordingSink out, in;
    ASSERT_EQ(ExportCsv(job, api_csv_, out), CsvExportResult::Done);
    ASSERT_EQ(ImportCsv(job.path, api_csv_, files_, in), CsvImportResult::Done) << page;
    EXPECT_TRUE(in.messages.empty());

    auto before = Contacts(lst::test::kPrivate), after = Contacts();
    ASSERT_EQ(before.size(), after.size()) << page;
    std::map<int32_t, int32_t> newKey;
    for (size_t i = 0; i < before.size(); ++i) {
      ContactRecord b = before[i], a = after[i];
      newKey[b.ContactKey] = a.ContactKey;
      EXPECT_EQ(b.FirstName + std::string("|") + b.DisplayName + b.CompanyName + b.Notes +
                    b.FirstFaxNumber + b.EmailAddress + b.SubAddress,
                a.FirstName + std::string("|") + a.DisplayName + a.CompanyName + a.Notes +
                    a.FirstFaxNumber + a.EmailAddress + a.SubAddress);
      EXPECT_EQ(a.ErrorCorrectionMode, 1);
      EXPECT_EQ(a.Compression, 3);
      EXPECT_EQ(a.PageWidth, 2);
    }
    EXPECT_NE(newKey[5], 5);
    auto gBefore = Groups(lst::test::kPrivateGroups), gAfter = Groups();
    ASSERT_EQ(gAfter.size(), 2u);
    EXPECT_EQ(gAfter[0].name, "A, team");
    EXPECT_EQ(gAfter[1].name, "B team");
    ASSERT_EQ(gAfter[1].members.size(), 2u);
    EXPECT_EQ(gAfter[1].members[0], newKey[5]);
    EXPECT_EQ(gAfter[1].members[1], newKey[1]);
    EXPECT_EQ(gAfter[0].members, std::vector<int32_t>{newKey[6]});
    EXPECT_EQ(in.groups.size(), 2u);
  }
}

// Under 65001 a lead byte without its continuation bytes stays one byte wherever
// it stands, so export and import give back the same texts round after round.
TEST_F(CsvExportTest, UnfinishedUtf8CharactersSurviveRoundTrips) {
  CodePageScope scope(65001);
  ReloadEmpty();
  ContactRecord a = Contact("Ann\xCE\xD7", "Lee\xCE", "0355");
  std::strcpy(a.CompanyName, "\xCE\xD7x");
  ASSERT_EQ(Add(a), 1);
  ContactRecord b = Contact("Bob", "Ray", "", "\xE3\x81");  // its only address
  ASSERT_EQ(Add(b), 1);
  auto texts = [](const std::vector<ContactRecord>& contacts) {
    std::vector<std::string> out;
    for (const ContactRecord& c : contacts)
      out.push_back(std::string(c.FirstName) + "|" + c.LastName + "|" + c.CompanyName + "|" +
                    c.EmailAddress);
    return out;
  };
  const std::vector<std::string> expected = {"Ann\xCE\xD7|Lee\xCE|\xCE\xD7x|",
                                             "Bob|Ray||\xE3\x81"};
  ASSERT_EQ(texts(Contacts(lst::test::kPrivate)), expected);
  CsvExportJob job = Job();
  job.groups.clear();
  for (int round = 1; round <= 2; ++round) {
    RecordingSink out, in;
    ASSERT_EQ(ExportCsv(job, api_csv_, out), CsvExportResult::Done);
    ASSERT_EQ(EmptyImportBook(files_), 0);
    ASSERT_EQ(ImportCsv(job.path, api_csv_, files_, in), CsvImportResult::Done);
    EXPECT_EQ(texts(Contacts()), expected) << "round " << round;
    // The next round exports what this one imported.
    job.contactFile = "ImportConDB";
    job.groupFile = "ImportGrpDB";
    job.bookKind = kCsvImport;
  }
}

}  // namespace
