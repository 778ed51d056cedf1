// Store search: the detail search with its match modes, the groups of a hit,
// the composed display name, its failures, and the search by person.  Text
// cases run under code pages 932 and 1252.
#include <memory>

#include "tests/store/store_fixture.h"

namespace lst::test {
namespace {

// Labels as the language module words them.
constexpr unsigned kDisplayLabel = 119, kFaxLabel = 68, kFirstNameLabel = 139, kLastNameLabel = 140;

class StoreSearchTest : public StoreTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    cp_ = std::make_unique<CodePageScope>(GetParam());
  }
  void TearDown() override {
    cp_.reset();
    StoreTest::TearDown();
  }

  std::vector<FindCriterion> Criteria(
      std::initializer_list<std::tuple<unsigned, const char*, int>> items) {
    std::vector<FindCriterion> list(items.size());
    size_t i = 0;
    for (const auto& [label, value, mode] : items) {
      FindCriterion& c = list[i];
      std::memset(&c, 0, sizeof c);
      std::strcpy(c.Label, LangString(label).c_str());
      std::strcpy(c.Value, value);
      c.MatchMode = mode;
      ++i;
    }
    for (size_t j = 0; j + 1 < list.size(); ++j) list[j].Next = &list[j + 1];
    return list;
  }

  // Runs a whole search: the keys of every hit, in order.
  std::vector<int32_t> Search(std::vector<FindCriterion>& list, const char* book = kPrivate) {
    std::vector<int32_t> keys;
    OpenBook(book, 'r');
    for (int guard = 0; guard < 100; ++guard) {
      std::memset(batch_.get(), 0, sizeof(FindResultBatch));
      int32_t r = api_.FindDetailContact(list.empty() ? nullptr : list.data(),
                                         int32_t(list.size()), batch_.get(), book);
      if (r != 1) {
        last_ = r;
        break;
      }
      keys.push_back(batch_->ContactKey);
    }
    api_.Close();
    return keys;
  }

  std::unique_ptr<CodePageScope> cp_;
  std::unique_ptr<FindResultBatch> batch_ = std::make_unique<FindResultBatch>();
  int32_t last_ = 1;
};

INSTANTIATE_TEST_SUITE_P(CodePages, StoreSearchTest, ::testing::Values(932, 1252));

TEST_P(StoreSearchTest, AllCriteriaMustHoldOneHitPerCallThenEnd) {
  ContactFileFixture file;
  struct Row { int key; const char* display; const char* fax; };
  for (Row r : {Row{1, "Cabot", "0311"}, Row{2, "Abel", "0312"}, Row{3, "Bob", "0311"},
                Row{4, "xAB", "0311"}}) {
    auto& rec = file.Slot(r.key);
    std::strcpy(rec.DisplayName, r.display);
    std::strcpy(rec.FirstFaxNumber, r.fax);
  }
  Write(kPrivate, file.Build());
  auto list = Criteria({{kDisplayLabel, "ab", kMatchContains}, {kFaxLabel, "0311", kMatchEquals}});
  EXPECT_EQ(Search(list), (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(last_, 0);
  EXPECT_EQ(Search(list), (std::vector<int32_t>{1, 4}));  // the next search starts again
}

TEST_P(StoreSearchTest, MatchModes) {
  const char* names[] = {"Smith", "SMITH", "Goldsmith", "abxab", "abx"};
  ContactFileFixture file;
  for (int i = 0; i < 5; ++i) std::strcpy(file.Slot(i + 1).LastName, names[i]);
  Write(kPrivate, file.Build());
  struct Case { const char* value; int mode; std::vector<int32_t> hits; };
  const Case cases[] = {
      {"Smi", kMatchBeginsWith, {1, 2}},
      {"smith", kMatchEndsWith, {1, 2, 3}},
      {"mit", kMatchContains, {1, 2, 3}},
      {"ab", kMatchEndsWith, {4}},
      {"ab", kMatchBeginsWith, {4, 5}},
      {"smith", kMatchEquals, {1, 2}},
      {"SMITH", kMatchBeginsWith, {1, 2}},
      {"smith", 7, {}},  // no such mode
  };
  for (const Case& c : cases) {
    auto list = Criteria({{kLastNameLabel, c.value, c.mode}});
    EXPECT_EQ(Search(list), c.hits) << c.value << " mode " << c.mode;
    if (c.mode != kMatchEquals) {
      std::string lower = c.value;
      for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_STREQ(list[0].Value, lower.c_str());  // the caller's value comes back lower-cased
    }
  }
}

// 0x83 0x41 is one katakana character under 932 (its trail byte is an ASCII "A")
// and two characters under 1252.
TEST_P(StoreSearchTest, TrailBytesAreNeverFoldedOrMatched) {
  ContactFileFixture file;
  std::strcpy(file.Slot(1).FirstName, "\x83\x41");
  std::strcpy(file.Slot(2).FirstName, "Xa");
  Write(kPrivate, file.Build());
  const bool dbcs = GetParam() == 932;
  struct Case { const char* value; int mode; std::vector<int32_t> hits1252, hits932; };
  const Case cases[] = {
      {"a", kMatchContains, {1, 2}, {2}},
      {"a", kMatchEndsWith, {1, 2}, {2}},
      {"\x83\x61", kMatchEquals, {1}, {}},
      {"\x83\x41", kMatchEquals, {1}, {1}},
  };
  for (const Case& c : cases) {
    auto list = Criteria({{kFirstNameLabel, c.value, c.mode}});
    EXPECT_EQ(Search(list), dbcs ? c.hits932 : c.hits1252) << c.value << " mode " << c.mode;
  }
}

TEST_P(StoreSearchTest, OnlySlotsInUseAreExamined) {
  ContactFileFixture file;
  file.Slot(1, "Ann");
  file.Slot(3, "Bo");
  file.header.Used[0] = 0;  // slot 1 freed in the header only
  file.header.Count = 1;
  Write(kPrivate, file.Build());
  auto list = Criteria({{kFirstNameLabel, "", kMatchContains}});  // matches any text
  EXPECT_EQ(Search(list), (std::vector<int32_t>{3}));
  std::vector<FindCriterion> none;
  EXPECT_EQ(Search(none), (std::vector<int32_t>{3}));
}

TEST_P(StoreSearchTest, HitCarriesItsFieldsGroupsAndComposedName) {
  ContactFileFixture file;
  auto& rec = file.Slot(2, "Ann", "Lee");
  std::strcpy(rec.FirstFaxNumber, "0311");
  std::strcpy(rec.SecondFaxNumber, "0322");
  std::strcpy(rec.EmailAddress, "ann@example.org");
  std::strcpy(rec.Furigana, "furi");
  std::strcpy(rec.Notes, "note");
  std::strcpy(rec.CompanyName, "Acme");
  std::strcpy(rec.DepartmentName, "Sales");
  file.Slot(5, "Bo", "Kim");
  Write(kPrivate, file.Build());
  GroupFileFixture groups;
  groups.Group(1, "Friends", {2});
  groups.Group(3, "Work", {5, 2});
  Write(kPrivateGroups, groups.Build());

  auto list = Criteria({{kFirstNameLabel, "ann", kMatchEquals}});
  ASSERT_EQ(Search(list), (std::vector<int32_t>{2}));
  OpenBook(kPrivate, 'r');
  std::memset(batch_.get(), 0, sizeof(FindResultBatch));
  ASSERT_EQ(api_.FindDetailContact(list.data(), 1, batch_.get(), kPrivate), 1);
  api_.Close();
  const FindResultBatch& b = *batch_;
  EXPECT_STREQ(b.DisplayName, GetParam() == 932 ? "Lee Ann" : "Ann Lee");
  EXPECT_STREQ(b.FirstName, "Ann");
  EXPECT_STREQ(b.LastName, "Lee");
  EXPECT_STREQ(b.FirstFaxNumber, "0311");
  EXPECT_STREQ(b.SecondFaxNumber, "0322");
  EXPECT_STREQ(b.EmailAddress, "ann@example.org");
  EXPECT_STREQ(b.Furigana, "furi");
  EXPECT_STREQ(b.Notes, "note");
  EXPECT_STREQ(b.CompanyName, "Acme");
  EXPECT_STREQ(b.DepartmentName, "Sales");
  EXPECT_STREQ(b.ContactFile, kPrivate);
  ASSERT_EQ(b.GroupCount, 2);
  EXPECT_STREQ(b.GroupNames[0], "Friends");
  EXPECT_EQ(b.GroupKeys[0], 1);
  EXPECT_STREQ(b.GroupNames[1], "Work");
  EXPECT_EQ(b.GroupKeys[1], 3);

  auto bo = Criteria({{kFirstNameLabel, "Bo", kMatchEquals}});
  OpenBook(kPrivate, 'r');
  std::memset(batch_.get(), 0, sizeof(FindResultBatch));
  ASSERT_EQ(api_.FindDetailContact(bo.data(), 1, batch_.get(), kPrivate), 1);
  api_.Close();
  EXPECT_EQ(batch_->GroupCount, 1);
}

TEST_P(StoreSearchTest, GroupEntriesStopAt400) {
  ContactFileFixture file;
  file.Slot(1, "Ann");
  Write(kPrivate, file.Build());
  GroupFileFixture groups;
  for (int k = 1; k <= 200; ++k) groups.Group(k, "G", {1, 1, 1});  // 600 listings
  Write(kPrivateGroups, groups.Build());
  OpenBook(kPrivate, 'r');
  std::memset(batch_.get(), 0, sizeof(FindResultBatch));
  ASSERT_EQ(api_.FindDetailContact(nullptr, 0, batch_.get(), kPrivate), 1);
  api_.Close();
  EXPECT_EQ(batch_->GroupCount, 400);
  EXPECT_EQ(batch_->GroupKeys[399], 134);
}

TEST_P(StoreSearchTest, LabelOfNoFieldNeverMatchesAValue) {
  ContactFileFixture file;
  file.Slot(1, "Ann", "Lee");
  Write(kPrivate, file.Build());
  auto list = Criteria({{kFirstNameLabel, "x", kMatchContains}});
  std::strcpy(list[0].Label, "No such label");
  for (int mode : {0, 1, 2, 3}) {
    list[0].MatchMode = mode;
    EXPECT_TRUE(Search(list).empty()) << mode;
  }
}

TEST_P(StoreSearchTest, FailuresAreReportedAndStayUntilReload) {
  ContactFileFixture file;
  file.Slot(1, "Ann", "Lee");
  Write(kPrivate, file.Build());
  auto list = Criteria({{kFirstNameLabel, "Ann", kMatchEquals}});
  const std::string longName(256, 'n');
  OpenBook(kPrivate, 'r');
  EXPECT_EQ(api_.FindDetailContact(list.data(), 2, batch_.get(), kPrivate), -8);  // count > list
  EXPECT_EQ(api_.FindDetailContact(list.data(), 1, batch_.get(), kPrivate), -8);  // stays failed
  api_.Close();
  Unload();
  Load();
  OpenBook(kPrivate, 'r');
  EXPECT_EQ(api_.FindDetailContact(list.data(), 1, batch_.get(), longName.c_str()), -8);
  api_.Close();
  OpenBook(kPrivate, 'r');
  EXPECT_EQ(api_.FindDetailContact(list.data(), 1, batch_.get(), kPrivate), -8);  // still
  api_.Close();
}

// Each caller's load starts afresh, also while another caller keeps the library
// loaded: a search given up half-way is not continued, a failed one not kept.
TEST_P(StoreSearchTest, EachLoadStartsTheSearchAfresh) {
  ContactFileFixture file;
  file.Slot(1, "Ann", "Lee");
  file.Slot(2, "Ann", "Ray");
  Write(kPrivate, file.Build());
  auto list = Criteria({{kFirstNameLabel, "Ann", kMatchEquals}});
  auto firstHit = [&] {
    HMODULE caller = LoadLibrary((common_ + "/lststore.so").c_str());
    OpenBook(kPrivate, 'r');
    std::memset(batch_.get(), 0, sizeof(FindResultBatch));
    int32_t r = api_.FindDetailContact(list.data(), 1, batch_.get(), kPrivate);
    int32_t key = r == 1 ? batch_->ContactKey : r;
    api_.Close();
    FreeLibrary(caller);
    return key;
  };
  EXPECT_EQ(firstHit(), 1);
  EXPECT_EQ(firstHit(), 1);  // the first search stopped after its first hit
  OpenBook(kPrivate, 'r');
  EXPECT_EQ(api_.FindDetailContact(list.data(), 2, batch_.get(), kPrivate), -8);
  api_.Close();
  EXPECT_EQ(firstHit(), 1);
}

TEST_P(StoreSearchTest, MissingLanguageModuleForLabelsGivesMinus8WithoutABox) {
  ContactFileFixture file;
  file.Slot(1, "Ann", "Lee");
  Write(kPrivate, file.Build());
  auto list = Criteria({{kFirstNameLabel, "Ann", kMatchEquals}});
  OpenBook(kPrivate, 'r');  // the stream stays open while the module goes away
  ASSERT_EQ(unlink((common_ + "/lstres6.so").c_str()), 0);
  BoxRecorder boxes;
  EXPECT_EQ(api_.FindDetailContact(list.data(), 1, batch_.get(), kPrivate), -8);
  EXPECT_TRUE(boxes.boxes.empty());
  api_.Close();
}

TEST_P(StoreSearchTest, HitWithoutLanguageModuleComesWithoutGroups) {
  ContactFileFixture file;
  file.Slot(1, "Ann", "Lee");
  Write(kPrivate, file.Build());
  GroupFileFixture groups;
  groups.Group(1, "Friends", {1});
  Write(kPrivateGroups, groups.Build());
  OpenBook(kPrivate, 'r');
  ASSERT_EQ(unlink((common_ + "/lstres6.so").c_str()), 0);
  BoxRecorder boxes;
  std::memset(batch_.get(), 0, sizeof(FindResultBatch));
  EXPECT_EQ(api_.FindByPerson("Ann", nullptr, nullptr, batch_.get(), kPrivate), 1);
  api_.Close();
  EXPECT_EQ(batch_->ContactKey, 1);
  EXPECT_EQ(batch_->GroupCount, 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Unable to load Language dll");
}

TEST_P(StoreSearchTest, FindByPersonMatchesTheGivenKeys) {
  ContactFileFixture file;
  std::strcpy(file.Slot(1, "Ann", "Lee").FirstFaxNumber, "0311");
  std::strcpy(file.Slot(2, "ANN", "Kim").FirstFaxNumber, "0399");
  std::strcpy(file.Slot(3, "Bo", "Lee").FirstFaxNumber, "0311");
  Write(kPrivate, file.Build());
  struct Case { const char* name; const char* fax; std::vector<int32_t> hits; };
  const Case cases[] = {
      {"ann", nullptr, {1, 2}},
      {nullptr, "0311", {1, 3}},
      {"ann", "0311", {1}},
      {nullptr, nullptr, {}},  // no key finds nothing
  };
  for (const Case& c : cases) {
    std::vector<int32_t> hits;
    OpenBook(kPrivate, 'r');
    std::memset(batch_.get(), 0, sizeof(FindResultBatch));
    for (int guard = 0; guard < 10; ++guard) {
      int32_t r = api_.FindByPerson(c.name, c.fax, nullptr, batch_.get(), kPrivate);
      if (r != 1) {
        EXPECT_EQ(r, 0);
        break;
      }
      hits.push_back(batch_->ContactKey);
    }
    api_.Close();
    EXPECT_EQ(hits, c.hits) << (c.name ? c.name : "-") << " " << (c.fax ? c.fax : "-");
  }
}

}  // namespace
}  // namespace lst::test
