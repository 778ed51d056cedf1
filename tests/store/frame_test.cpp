// The store library's frame: Open/Close and the callers' retry, the counters,
// the language module, file names, the reload that restarts every cursor, and
// the lock around the shared stream.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <set>
#include <thread>

#include "common/installfolder.h"
#include "platform/registry.h"
#include "tests/store/store_fixture.h"

namespace lst::test {
namespace {

class StoreFrameTest : public StoreTest {};

TEST_F(StoreFrameTest, OpenOfMissingFileCreatesItAndTheRetryOpensIt) {
  EXPECT_EQ(api_.Open(kPrivate, 'w'), 0);
  struct stat st {};
  ASSERT_EQ(stat(Path(kPrivate).c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  api_.Close();
  EXPECT_EQ(api_.Open(kPrivate, 'w'), 1);
  EXPECT_EQ(api_.GetContactCount(), -7);  // shorter than its header
  api_.Close();
}

TEST_F(StoreFrameTest, OpenWhileAnotherFileIsOpenFailsAndKeepsTheEarlierFile) {
  ASSERT_EQ(AddNamed("Ann", "Lee"), 1);
  CreateGroup("Team", 1);
  OpenBook(kPrivate, 'r');
  EXPECT_EQ(api_.Open(kPrivateGroups, 'r'), 0);
  EXPECT_EQ(api_.GetContactCount(), 1);  // still the contact file
  api_.Close();
  EXPECT_EQ(api_.Open(kPrivateGroups, 'r'), 1);
  EXPECT_EQ(api_.GetGroupCount(), 1);
  api_.Close();
}

TEST_F(StoreFrameTest, CloseWithoutOpenFileDoesNotStopTheNextOpen) {
  ASSERT_EQ(AddNamed("Ann", "Lee"), 1);
  api_.Close();
  api_.Close();
  EXPECT_EQ(api_.Open(kPrivate, 'r'), 1);
  api_.Close();
}

TEST_F(StoreFrameTest, CountersReadTheHeaders) {
  Write(kPrivateGroups, "");
  OpenBook(kPrivateGroups, 'r');
  EXPECT_EQ(api_.GetGroupCount(), -10);  // empty group file
  api_.Close();
  for (int i = 0; i < 3; ++i) AddNamed("A", "B");
  CreateGroup("G", 7);
  OpenBook(kPrivate, 'r');
  EXPECT_EQ(api_.GetContactCount(), 3);
  api_.Close();
  OpenBook(kPrivateGroups, 'r');
  EXPECT_EQ(api_.GetGroupCount(), 1);
  api_.Close();
  EXPECT_EQ(api_.GetContactCount(), -10);  // nothing open
}

TEST_F(StoreFrameTest, ReadOnlyOpenRefusesWrites) {
  ASSERT_EQ(AddNamed("Ann", "Lee"), 1);
  const std::string before = Bytes(kPrivate);
  OpenBook(kPrivate, 'r');
  ContactRecord rec = Contact("Bo", "Kim");
  EXPECT_EQ(api_.AddNewContact(&rec, 0, store::kAddContact, kPrivate), -9);
  EXPECT_EQ(rec.ContactKey, 0);  // nothing was stored
  api_.Close();
  EXPECT_EQ(Bytes(kPrivate), before);  // no slot taken without its record
}

// A file that cannot grow: the new record's write fails while a header write
// would succeed.  The slot must stay free.
TEST_F(StoreFrameTest, FailedRecordWriteLeavesNoUsedSlot) {
  ASSERT_EQ(AddNamed("Ann", "Lee"), 1);
  const std::string before = Bytes(kPrivate);
  OpenBook(kPrivate, 'w');
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = before.size();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  ContactRecord rec = Contact("Bo", "Kim");
  const int32_t result = api_.AddNewContact(&rec, 0, store::kAddContact, kPrivate);
  setrlimit(RLIMIT_FSIZE, &saved);
  api_.Close();
  EXPECT_EQ(result, -9);
  EXPECT_EQ(rec.ContactKey, 0);
  EXPECT_EQ(Bytes(kPrivate), before);
}

TEST_F(StoreFrameTest, NamesThatAreNotBareFileNamesAreRefused) {
  for (const char* name : {"", ".", "..", "../escape", "sub/file", "a\\b"}) {
    EXPECT_EQ(api_.Open(name, 'w'), 0) << name;
    api_.Close();
    EXPECT_EQ(api_.Open(name, 'w'), 0) << name;
    api_.Close();
  }
  EXPECT_FALSE(FileExists(profile_ + "/escape"));
  {
    CodePageScope cp(932);  // 0x5C is the trail byte of this character, not a separator
    const char* name = "\x83\x5C" "book";
    EXPECT_EQ(api_.Open(name, 'w'), 0);
    api_.Close();
    EXPECT_EQ(api_.Open(name, 'w'), 1);
    api_.Close();
  }
  EXPECT_EQ(api_.Open(kPrivate, 'x'), 0);  // unknown mode: nothing created
  EXPECT_FALSE(FileExists(Path(kPrivate)));
}

TEST_F(StoreFrameTest, LongProfileFolderIsNoLimit) {
  std::string deep = profile_ + "/" + std::string(120, 'p');
  ASSERT_TRUE(MakeDirs(deep + "/Listara"));
  setenv("USERPROFILE", deep.c_str(), 1);
  EXPECT_EQ(AddNamed("Ann", "Lee"), 1);
  EXPECT_TRUE(FileExists(deep + "/Listara/" + kPrivate));
}

TEST_F(StoreFrameTest, MissingLanguageModuleShowsTheFixedBox) {
  ASSERT_EQ(unlink((common_ + "/lstres6.so").c_str()), 0);
  BoxRecorder boxes;
  EXPECT_EQ(api_.Open(kPrivate, 'w'), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Unable to load Language dll");
  EXPECT_EQ(boxes.boxes[0].flags & MB_ICONERROR, MB_ICONERROR);
  EXPECT_EQ(boxes.boxes[0].owner, nullptr);
  EXPECT_FALSE(FileExists(Path(kPrivate)));
}

// The language module stays loaded between calls but is checked at each: a
// module or install key that goes away, or a module replaced by another, is
// seen by the next call.
TEST_F(StoreFrameTest, KeptLanguageModuleIsCheckedAtEveryCall) {
  const std::string module = common_ + "/lstres6.so";
  auto openClose = [&] {
    int32_t r = api_.Open(kPrivate, 'w');
    api_.Close();
    return r;
  };
  ASSERT_EQ(openClose(), 0);  // creates the file
  ASSERT_EQ(openClose(), 1);
  {
    ASSERT_EQ(rename(module.c_str(), (module + ".away").c_str()), 0);
    BoxRecorder boxes;
    EXPECT_EQ(openClose(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to load Language dll");
    ASSERT_EQ(rename((module + ".away").c_str(), module.c_str()), 0);
  }
  {
    BoxRecorder boxes;
    EXPECT_EQ(openClose(), 1);
    EXPECT_TRUE(boxes.boxes.empty());
  }
  {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, kInstallKey, 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValue(key, kInstallValue), ERROR_SUCCESS);
    BoxRecorder boxes;
    EXPECT_EQ(openClose(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Unable to load Language dll");
    ASSERT_EQ(RegSetValueEx(key, kInstallValue, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(install_.c_str()),
                            DWORD(install_.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  {
    // Another module in its place: its strings, not the ones read before.
    ASSERT_EQ(unlink(module.c_str()), 0);
    ASSERT_EQ(symlink(STORE_EMPTY_LANG, module.c_str()), 0);
    BoxRecorder boxes;
    EXPECT_EQ(openClose(), 0);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes[0].text, "Failed to load the string from the Language Dll");
  }
}

// PopulateContact reads ahead, but never past a change: a write through the
// stream during the enumeration, or a change of the file between two listings,
// is what the next call returns.
TEST_F(StoreFrameTest, EnumerationSeesChangesMadeDuringAndBetweenListings) {
  for (int i = 0; i < 6; ++i) AddNamed("Ann", "Lee");
  OpenBook(kPrivate, 'w');
  ContactRecord rec{};
  EXPECT_EQ(api_.PopulateContact(&rec, 0), 1);
  EXPECT_EQ(api_.DeleteContact(0, 2), 1);
  EXPECT_EQ(api_.PopulateContact(&rec, 0), 3);
  api_.Close();

  std::string bytes = Bytes(kPrivate);
  std::memcpy(&bytes[size_t(store::SlotPosition(4) + 33)], "Bea", 4);  // FirstName
  bytes.resize(size_t(store::SlotPosition(6) + 100));                  // slot 6 cut
  Write(kPrivate, bytes);
  OpenBook(kPrivate, 'r');
  EXPECT_EQ(api_.PopulateContact(&rec, 0), 4);
  EXPECT_STREQ(rec.FirstName, "Bea");
  EXPECT_EQ(api_.PopulateContact(&rec, 0), 5);
  EXPECT_EQ(api_.PopulateContact(&rec, 0), -10);
  EXPECT_EQ(api_.PopulateContact(&rec, 0), -7);
  api_.Close();
}

// The one-touch enumeration reads through the same read-ahead.
TEST_F(StoreFrameTest, OneTouchEnumerationSeesAWriteDuringIt) {
  ContactFileFixture file;
  for (int k = 1; k <= 4; ++k) file.Slot(k, "F", "L").HasOneTouchId = 1;
  Write(kPrivate, file.Build());
  OpenBook(kPrivate, 'w');
  ContactRecord rec{};
  ASSERT_EQ(api_.RetrivePublicOneTouchId(&rec), 1);
  EXPECT_EQ(rec.ContactKey, 1);
  EXPECT_EQ(api_.DeleteContact(0, 2), 1);
  ASSERT_EQ(api_.RetrivePublicOneTouchId(&rec), 1);
  EXPECT_EQ(rec.ContactKey, 3);
  ASSERT_EQ(api_.RetrivePublicOneTouchId(&rec), 1);
  EXPECT_EQ(rec.ContactKey, 4);
  EXPECT_EQ(api_.RetrivePublicOneTouchId(&rec), 0);
  ASSERT_EQ(api_.RetrivePublicOneTouchId(&rec), 1);  // from the start again
  EXPECT_EQ(rec.ContactKey, 1);
  api_.Close();
}

// A string missing from the language module shows its box and reads as empty.
TEST_F(StoreFrameTest, MissingStringShowsItsBoxAndReadsEmpty) {
  ASSERT_EQ(unlink((common_ + "/lstres6.so").c_str()), 0);
  ASSERT_EQ(symlink(STORE_EMPTY_LANG, (common_ + "/lstres6.so").c_str()), 0);
  Write(kPrivate, "");  // in the store folder, which string 520 no longer names
  BoxRecorder boxes;
  EXPECT_EQ(api_.Open(kPrivate, 'r'), 0);
  api_.Close();
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes[0].text, "Failed to load the string from the Language Dll");
  EXPECT_EQ(boxes.boxes[0].caption, "Address Book");
  EXPECT_EQ(boxes.boxes[0].flags & MB_ICONERROR, MB_ICONERROR);
  EXPECT_TRUE(FileExists(profile_ + kPrivate));  // profile folder and name, nothing between
  unlink((profile_ + kPrivate).c_str());
}

// The library has no windows: its last FreeLibrary unloads it, and the next load
// starts every enumeration from the beginning.
TEST_F(StoreFrameTest, ReloadRestartsTheEnumerations) {
  for (int i = 0; i < 4; ++i) AddNamed("A", "B");
  CreateGroup("One", 1);
  CreateGroup("Two", 2);

  OpenBook(kPrivate, 'r');
  ContactRecord rec{};
  EXPECT_EQ(api_.PopulateContact(&rec, 0), 1);
  EXPECT_EQ(api_.PopulateContact(&rec, 0), 2);
  api_.Close();
  OpenBook(kPrivateGroups, 'r');
  char name[65], reading[65];
  int32_t key = 0;
  EXPECT_EQ(api_.GetGroupName(name, &key, reading), 1);
  EXPECT_EQ(key, 1);
  api_.Close();

  Unload();
  Load();

  OpenBook(kPrivate, 'r');
  EXPECT_EQ(api_.PopulateContact(&rec, 0), 1);
  api_.Close();
  OpenBook(kPrivateGroups, 'r');
  EXPECT_EQ(api_.GetGroupName(name, &key, reading), 1);
  EXPECT_EQ(key, 1);
  api_.Close();
}

// The cursor is read and advanced under the library's lock: threads that share
// one enumeration see every contact exactly once.
TEST_F(StoreFrameTest, ThreadsSharingAnEnumerationSeeEachContactOnce) {
  constexpr int kContacts = 300;
  ContactFileFixture file;
  for (int k = 1; k <= kContacts; ++k) file.Slot(k, "F", "L");
  Write(kPrivate, file.Build());
  OpenBook(kPrivate, 'r');
  std::vector<std::vector<int32_t>> seen(4);
  std::vector<std::thread> threads;
  std::atomic<int> calls{0};  // exactly one call per contact, spread over the threads
  for (auto& keys : seen) {
    threads.emplace_back([&, keysPtr = &keys] {
      ContactRecord rec;
      while (calls.fetch_add(1) < kContacts) keysPtr->push_back(api_.PopulateContact(&rec, 0));
    });
  }
  for (auto& t : threads) t.join();
  api_.Close();
  std::set<int32_t> all;
  for (const auto& keys : seen) all.insert(keys.begin(), keys.end());
  EXPECT_EQ(all.size(), size_t(kContacts));
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), kContacts);
}

}  // namespace
}  // namespace lst::test
