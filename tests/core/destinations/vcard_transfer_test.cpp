// vCard export and import between the real store library and files, through
// the vCard engine.
#include "core/destinations/vcard_transfer.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "core/destinations/scratch_file.h"
#include "platform/profile.h"
#include "tests/store/store_fixture.h"

using namespace lst::destinations;

namespace {

class VCardTransferTest : public lst::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_EQ(SelectionScratchFile::Create(), 0);
    ContactFileFixture priv;
    auto& a = priv.Slot(1, "Ann", "Lee");
    std::strcpy(a.FirstFaxNumber, "0301");
    std::strcpy(a.EmailAddress, "ann@x.org");
    std::strcpy(a.CompanyName, "Lee, Ltd.");
    priv.Slot(2, "Bob", "Ray");  // its display name stays empty
    Write(lst::test::kPrivate, priv.Build());
    ContactFileFixture import;
    std::strcpy(import.Slot(1, "Imo", "Port").DisplayName, "Imo Port");
    import.Slot(2, "Old", "One");
    Write("ImportConDB", import.Build());
    GroupFileFixture groups;
    groups.Group(1, "Old group", {1, 2});
    Write("ImportGrpDB", groups.Build());
  }
  Messenger messenger_ = [this](unsigned text, UINT flags) {
    shown_.push_back(text);
    flags_.push_back(flags);
    return IDOK;
  };
  bool Export(VCardExportSource src, const std::string& path) {
    return ExportVCard(common_, nullptr, messenger_, src, path);
  }
  VCardImport Import(const std::string& name, const std::string& text) {
    std::string path = temp_ + "/" + name;
    if (!text.empty()) std::ofstream(path, std::ios::binary) << text;
    return ImportVCard(common_, nullptr, messenger_, state_, help_, path);
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
  }
  std::vector<ContactRecord> ImportBook() {
    std::vector<ContactRecord> out;
    if (!Exists(Path("ImportConDB"))) return out;
    OpenBook("ImportConDB", 'r');
    ContactRecord rec;
    while (api_.PopulateContact(&rec, 1) > 0) out.push_back(rec);
    api_.Close();
    return out;
  }

  std::vector<unsigned> shown_;
  std::vector<UINT> flags_;
  SelectionState state_;
  int32_t help_ = 0;
};

TEST_F(VCardTransferTest, ExportWritesTheCardWithItsNameLineThird) {
  std::string out = temp_ + "/ann.vcf";
  ASSERT_TRUE(Export({148, 1, -1}, out));
  EXPECT_EQ(Slurp(out),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\r\nN:Lee;Ann;;;\r\nORG:Lee\\, Ltd.\r\n"
            "TEL;TYPE=WORK,FAX:0301\r\nEMAIL;TYPE=INTERNET:ann@x.org\r\nEND:VCARD\r\n");
  EXPECT_FALSE(Exists(profile_ + "/Temp.vcf"));
  EXPECT_TRUE(shown_.empty());
}

// A destination-list row is read from the book its entry names, not the tree's.
TEST_F(VCardTransferTest, DestinationRowReadFromItsOwnBook) {
  WritePrivateProfileString("Entry0", "DB File: ", "ImportConDB",
                            SelectionScratchFile::ContactsPath().c_str());
  std::string out = temp_ + "/dest.vcf";
  ASSERT_TRUE(Export({148, 1, 0}, out));
  std::string text = Slurp(out);
  EXPECT_NE(text.find("\r\nFN:Imo Port\r\nN:Port;Imo;;;\r\n"), std::string::npos) << text;
}

TEST_F(VCardTransferTest, ExportFailuresLeaveNoFiles) {
  std::string out = temp_ + "/x.vcf";
  EXPECT_FALSE(Export({148, 0, -1}, out));  // no row
  EXPECT_FALSE(Export({148, 7, -1}, out));  // a free slot reads back empty
  EXPECT_EQ(shown_, (std::vector<unsigned>{348, 348}));
  EXPECT_EQ(flags_[0], UINT(MB_ICONWARNING));
  EXPECT_FALSE(Export({148, 1, -1}, temp_ + "/missing/x.vcf"));
  EXPECT_EQ(shown_.back(), 385u);
  EXPECT_FALSE(Exists(out));
  EXPECT_FALSE(Exists(profile_ + "/Temp.vcf"));
}

struct ImportCase {
  const char* what;
  const char* file;
  const char* vcf;  // "" : no file
  VCardImport result;
  unsigned message;  // 0: none
};
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.what; }

class VCardImports : public VCardTransferTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(VCardImports, ReplaceTheImportBook) {
  const ImportCase& c = GetParam();
  EXPECT_EQ(Import(c.file, c.vcf), c.result) << c.what;
  EXPECT_EQ(shown_, c.message ? std::vector<unsigned>{c.message} : std::vector<unsigned>{});
  auto book = ImportBook();
  if (c.result == VCardImport::Refused) {
    EXPECT_EQ(book.size(), 2u);
    return;
  }
  EXPECT_FALSE(Exists(Path("ImportGrpDB")));
  if (c.result == VCardImport::Failed) {
    EXPECT_TRUE(book.empty());
    return;
  }
  ASSERT_EQ(book.size(), 1u);
  EXPECT_STREQ(book[0].LastName, "Doe");
  EXPECT_STREQ(book[0].DisplayName, "Jane Doe");
  EXPECT_EQ(book[0].ContactKey, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VCardImports,
    ::testing::Values(
        ImportCase{"upper-case extension", "jane.VCF",
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane\r\nFN:Jane Doe\r\n"
                   "TEL;TYPE=FAX:+49301234\r\nEND:VCARD\r\n",
                   VCardImport::Imported, 0},
        ImportCase{"fax with letters dropped, e-mail kept", "jane.vcf",
                   "BEGIN:VCARD\nN:Doe;Jane\nFN:Jane Doe\nTEL;FAX:(030) CALL-ME\n"
                   "EMAIL:j@d.org\nEND:VCARD\n",
                   VCardImport::Imported, 0},
        ImportCase{"another extension", "jane.txt", "BEGIN:VCARD\nN:Doe;Jane\nEND:VCARD\n",
                   VCardImport::Refused, 383},
        ImportCase{"no names, whatever FN holds", "fn.vcf",
                   "BEGIN:VCARD\nFN:Only Display\nEMAIL:o@x\nEND:VCARD\n", VCardImport::Failed,
                   387},
        ImportCase{"fax with letters and no e-mail", "abc.vcf",
                   "BEGIN:VCARD\nN:Doe;Jane\nTEL;TYPE=FAX:0800-ABC\nEND:VCARD\n",
                   VCardImport::Failed, 387},
        ImportCase{"a second fax alone", "home.vcf",
                   "BEGIN:VCARD\nN:Doe;Jane\nTEL;TYPE=HOME,FAX:0301\nEND:VCARD\n",
                   VCardImport::Failed, 387},
        ImportCase{"cut before its end", "cut.vcf",
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane\r\nFN:Jane Doe\r\nEMAIL:anna@exa",
                   VCardImport::Failed, 384},
        ImportCase{"file missing", "gone.vcf", "", VCardImport::Failed, 384}));

// Entries of the import book would point at the new contact: they go.
TEST_F(VCardTransferTest, ImportClearsTheImportBookSelections) {
  std::string sel = SelectionScratchFile::ContactsPath();
  for (auto [k, v] : {std::pair<const char*, const char*>{"Contact ID: ", "1"},
                      {"Address Book: ", "Imported Contacts"},
                      {"Image: ", "7"},
                      {"Removal Status: ", "0"}})
    WritePrivateProfileString("Entry0", k, v, sel.c_str());
  state_.m_nSelEntryCount = 1;
  state_.g_nSelectedContactCount = 1;
  state_.m_nFaxDestCount = 1;
  state_.m_nMailDestCount = 1;
  EXPECT_EQ(Import("j.vcf", "BEGIN:VCARD\nN:Doe;Jane\nFN:Jane Doe\nEMAIL:j@d\nEND:VCARD\n"),
            VCardImport::Imported);
  EXPECT_EQ(state_.g_nSelectedContactCount, 0);
  EXPECT_EQ(state_.m_nFaxDestCount, 0);
  EXPECT_EQ(state_.m_nMailDestCount, 0);
  lst::ProfileSnapshot snap(sel.c_str());
  EXPECT_FALSE(snap.HasSection("Entry0"));
}

}  // namespace
