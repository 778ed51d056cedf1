// Add to book and the vCard export from the find dialog's results: book hits
// read again from their book, directory hits written from their rows.
#include <wx/app.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "manager/find/find_dialog.h"
#include "tests/manager/find_dialog_fixture.h"

namespace {

using namespace lst::mngr;

class FindExportTest : public FindDialogTest {
 protected:
  // A row as a directory search hands it over, then the search's end; the row
  // is selected alone.
  void Inject(std::unique_ptr<FindResultRow> row) {
    std::string name = row->Name;
    dlg_->AddRow(std::move(row));
    dlg_->FinishSearch(true, false);
    SelectOnly(name.c_str());
  }
  static std::unique_ptr<FindResultRow> DirectoryHit(const char* first, const char* last,
                                                     const char* name) {
    auto row = std::make_unique<FindResultRow>();
    std::memset(row.get(), 0, sizeof *row);
    std::strcpy(row->FirstName, first);
    std::strcpy(row->LastName, last);
    std::strcpy(row->Name, name);
    std::strcpy(row->FaxNumber, "0301");
    std::strcpy(row->Department, "Sales");
    std::strcpy(row->StoreFile, "LSTResults.cnt");
    return row;
  }
  void SelectOnly(const char* name) {
    auto* list = dlg_->results();
    for (long i = 0; i < list->GetItemCount(); ++i) {
      bool on = std::strcmp(dlg_->shownRows()[static_cast<size_t>(i)]->Name, name) == 0;
      list->SetItemState(i, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
  }
  // The export with the save dialog answered by each path in turn ("" cancels).
  void Export(std::vector<std::string> answers) {
    boxes_->boxes.clear();
    asked_ = 0;
    dlg_->askExportPath = [this, answers] {
      return asked_ < answers.size() ? answers[asked_++] : std::string();
    };
    dlg_->ExportToVCard(dlg_->results());
  }
  static std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<std::string> lines;
    std::string text = s.str();
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  static bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
  }
  std::string TempVcf() const { return profile_ + "/Temp.vcf"; }
  // The card has the name line third and no department; Temp.vcf is gone.
  void ExpectCard(const std::string& path, const std::string& nameLine) {
    auto lines = Lines(path);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "BEGIN:VCARD");
    EXPECT_EQ(lines[2], nameLine);
    for (const auto& l : lines) EXPECT_EQ(l.find("Sales"), std::string::npos) << l;
    EXPECT_FALSE(Exists(TempVcf()));
  }
  static size_t FilesIn(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
  }

  size_t asked_ = 0;
};

TEST_F(FindExportTest, BookHitExportedWithItsNameThirdAndNoDepartment) {
  ContactRecord anna = Contact("Anna", "Berg", "555", "anna@x");
  std::strcpy(anna.DisplayName, "Anna B.");
  std::strcpy(anna.DepartmentName, "Sales");
  ASSERT_EQ(Add(anna), 1);
  Open();
  SelectSource(0);
  dlg_->simplePage()->name_->ChangeValue("Anna");
  Search();
  ASSERT_EQ(dlg_->shownRows().size(), 1u);
  SelectOnly("Anna B.");
  std::string out = temp_ + "/anna.vcf";
  Export({out});
  EXPECT_TRUE(BoxTexts().empty());
  ExpectCard(out, "FN:Anna B.");
  auto lines = Lines(out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "N:Berg;Anna;;;"), lines.end());
  EXPECT_FALSE(dlg_->exportRunning());
}

// 254 characters bring 314 and the dialog again, 253 pass; Cancel writes
// nothing; a file that cannot be written gives 385.  Temp.vcf never stays.
TEST_F(FindExportTest, SavePathsCancelAndFailures) {
  Open();
  SelectSource(0);
  Inject(DirectoryHit("Dee", "Rect", "Dee R."));

  std::string base = temp_ + "/";
  std::string at253 = base + std::string(253 - base.size() - 4, 'p') + ".vcf";
  std::string at254 = base + std::string(254 - base.size() - 4, 'p') + ".vcf";
  ASSERT_EQ(at253.size(), 253u);
  Export({at254, at253});
  EXPECT_EQ(asked_, 2u);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(314)});
  EXPECT_FALSE(Exists(at254));
  ExpectCard(at253, "FN:Dee R.");

  size_t files = FilesIn(temp_), profileFiles = FilesIn(profile_);
  Export({""});
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(FilesIn(temp_), files);
  EXPECT_EQ(FilesIn(profile_), profileFiles);

  Export({temp_ + "/missing/x.vcf"});
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(385)});
  EXPECT_EQ(boxes_->boxes[0].flags & 0xF0u, UINT(MB_ICONEXCLAMATION));
  EXPECT_FALSE(Exists(TempVcf()));
  EXPECT_FALSE(dlg_->exportRunning());
}

TEST_F(FindExportTest, AddToBookThenExportFromTheRow) {
  Open();
  SelectSource(0);
  Inject(DirectoryHit("Dee", "Rect", "Dee R."));
  SelectOnly("");
  dlg_->OnAddToAddressBook();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Str(81)});
  EXPECT_TRUE(dlg_->addToBookFailed());

  boxes_->boxes.clear();
  SelectOnly("Dee R.");
  dlg_->addToBook_->Enable(true);
  dlg_->OnAddToAddressBook();
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(dlg_->shownRows()[0]->ContactKey, 1);
  EXPECT_FALSE(dlg_->addToBook_->IsEnabled());
  EXPECT_TRUE(dlg_->addToBookFailed());  // left as it was until the next Find Now
  dlg_->simplePage()->name_->ChangeValue("nobody");
  Search();
  EXPECT_FALSE(dlg_->addToBookFailed());

  // A stored directory hit is still exported from its row.
  auto stored = DirectoryHit("Dee", "Rect", "Dee R.");
  stored->ContactKey = 1;
  Inject(std::move(stored));
  std::string out = temp_ + "/dee.vcf";
  Export({out});
  EXPECT_TRUE(BoxTexts().empty());
  ExpectCard(out, "FN:Dee R.");
}

}  // namespace
