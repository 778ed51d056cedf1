// Deleting contacts (on the worker) and private groups on the real store
// library, with what the selection scratch files keep.
#include "core/destinations/delete_contacts.h"

#include <cstring>
#include <mutex>

#include "common/ui/dispatch.h"
#include "core/window/viewer_session.h"
#include "platform/profile.h"
#include "tests/store/store_fixture.h"

using namespace lst::destinations;
using lst::core::g_bWorkerBusy;

namespace {

// The window's side; runs on the pumping test thread.
struct Host : DeleteHost {
  std::vector<std::string> calls;
  std::vector<unsigned> messages;
  // Stores the message number and answers IDOK, so no box is ever shown while the test pumps.
  int Message(unsigned text, UINT) override {
    messages.push_back(text);
    return IDOK;
  }
  void SetProgressText(const std::string& text) override { calls.push_back("text " + text); }
  void CloseProgress() override { calls.push_back("close"); }
  void Reload() override { calls.push_back("reload"); }
  void RefreshCommandState() override { calls.push_back("refresh"); }
  void RebuildDestinationLists() override { calls.push_back("rebuild"); }
};

class DeleteTest : public lst::test::StoreTest {
 protected:
  // Each test starts with empty selection scratch files, twelve contacts and two groups in the
  // private book.
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_EQ(SelectionScratchFile::Create(), 0);
    // Contacts 1..12; group 3 lists all twelve, group 4 lists 2 and 9.
    ContactFileFixture contacts;
    std::vector<int32_t> all;
    for (int k = 1; k <= 12; ++k) {
      // Only the slot's InGroup flag is set here; the group file written below decides which
      // groups each contact is in.
      contacts.Slot(k, "C", std::to_string(k).c_str()).InGroup = 1;
      all.push_back(k);
    }
    Write(lst::test::kPrivate, contacts.Build());
    GroupFileFixture groups;
    groups.Group(3, "All", all);
    groups.Group(4, "Pair", {2, 9});
    Write(lst::test::kPrivateGroups, groups.Build());
  }
  ContactDeleter Deleter() {
    // The deleter's message callback writes into the same list as Host::Message, so a test sees
    // messages from either path in one place.
    return ContactDeleter(common_, nullptr, state_, help_, [this](unsigned text, UINT) {
      host_.messages.push_back(text);
      return IDOK;
    });
  }
  // Runs the command's contact deletion to the worker's end.
  void DeleteContacts(const DeleteRequest& req) {
    // The busy flag is raised before the job starts; if no job comes back, no worker was started,
    // so the flag is lowered here or every later check would see a busy worker.
    g_bWorkerBusy = 1;
    std::thread worker;
    auto deleter = Deleter();
    DeleteContactsJob* job = deleter.StartDeleteContacts(req, clip_, &cancel_, &host_, worker);
    if (job == nullptr) {
      g_bWorkerBusy = 0;
      return;
    }
    // Pumps the dispatch queue until the flag leaves 1, so Host callbacks posted by the worker run
    // on this thread before join.
    lst::ui::PumpUntil([] { return g_bWorkerBusy.load() != 1; });
    worker.join();
  }
  // Opens the book read-only for this one lookup and closes it again, so the next store call can
  // open either file.
  bool InUse(int32_t key) {
    ContactRecord rec;
    OpenBook(lst::test::kPrivate, 'r');
    bool used = lst::store::GetContactInUse(api_.GetContact, &rec, key);
    api_.Close();
    return used;
  }
  std::vector<int32_t> MembersOf(int32_t group) {
    OpenBook(lst::test::kPrivateGroups, 'r');
    // 400 slots is the buffer GetNextContact writes into; the count from GetFirstContact then
    // trims it, and a negative count gives an empty list.
    std::vector<int32_t> keys(400);
    char reading[65], reserved[8];
    int32_t n = api_.GetFirstContact(group);
    api_.GetNextContact(group, keys.data(), reading, reserved);
    api_.Close();
    keys.resize(n < 0 ? 0 : n);
    return keys;
  }
  // Writes each key/value pair into section "Entry<i>" of the given INI file, one profile write
  // per pair.
  void Entry(const std::string& file, int i,
             std::vector<std::pair<const char*, std::string>> values) {
    std::string s = "Entry" + std::to_string(i);
    for (auto& [k, v] : values) WritePrivateProfileString(s.c_str(), k, v.c_str(), file.c_str());
  }
  std::string Get(const std::string& file, int i, const char* key) {
    lst::ProfileSnapshot snap(file.c_str());
    return snap.Get(("Entry" + std::to_string(i)).c_str(), key, "<none>");
  }

  SelectionState state_;
  int32_t help_ = 0;
  ContactClipboard clip_;
  // Read by the deleter through the pointer passed to StartDeleteContacts; a test sets it to 1 to
  // cancel before the worker starts.
  std::atomic<uint8_t> cancel_{0};
  Host host_;
};

TEST_F(DeleteTest, ContactsGoFromTheBookAndEveryGroup) {
  clip_.keys = {1};
  clip_.contacts = 1;
  // Request: private contacts, no group, keys 9, 2 and 5 out of 12. The clipboard is emptied even
  // though contact 1, the key on it, is not deleted.
  DeleteContacts({NodeKind::PrivateContacts, 0, {9, 2, 5}, 12});
  EXPECT_EQ(g_bWorkerBusy.load(), 0);
  EXPECT_EQ(clip_.contacts, 0);
  EXPECT_TRUE(clip_.keys.empty());
  for (int32_t k : {2, 5, 9}) EXPECT_FALSE(InUse(k)) << k;
  for (int32_t k : {1, 3, 12}) EXPECT_TRUE(InUse(k)) << k;
  // Group 3 loses keys 2, 5 and 9 from its twelve members and keeps the other nine in order; group
  // 4 listed only 2 and 9, so it ends empty.
  EXPECT_EQ(MembersOf(3), (std::vector<int32_t>{1, 3, 4, 6, 7, 8, 10, 11, 12}));
  EXPECT_TRUE(MembersOf(4).empty());
  // Progress text counts each deletion against the request's total of 12, then reload, close,
  // refresh and finally the destination-list rebuild.
  EXPECT_EQ(host_.calls,
            (std::vector<std::string>{"text Deleted 1 of 12", "text Deleted 2 of 12",
                                      "text Deleted 3 of 12", "reload", "close", "refresh",
                                      "rebuild"}));
  EXPECT_TRUE(host_.messages.empty());
}

TEST_F(DeleteTest, RemovingFromAGroupCountsItsMembersAndKeepsTheContacts) {
  // From group 3 the keys 7 and 4 come off the group only: the progress text still counts against
  // 12, the contacts stay in the book, and group 4 is untouched.
  DeleteContacts({NodeKind::PrivateGroup, 3, {7, 4}, 12});
  EXPECT_EQ(host_.calls.front(), "text Deleted 1 of 12");
  EXPECT_EQ(host_.calls[1], "text Deleted 2 of 12");
  EXPECT_TRUE(InUse(4));
  EXPECT_TRUE(InUse(7));
  // Twelve members less the two removed keys leaves 10.
  EXPECT_EQ(MembersOf(3).size(), 10u);
  EXPECT_EQ(MembersOf(4), (std::vector<int32_t>{2, 9}));
}

// The chosen contact's entry goes before the worker starts; a cancel keeps
// what was deleted so far and rebuilds no destination list.
TEST_F(DeleteTest, ChosenContactGivenUpEvenWhenCancelled) {
  std::string sel = SelectionScratchFile::ContactsPath();
  Entry(sel, 0, {{"Contact ID: ", "5"}, {"Address Book: ", "Private Address Book"},
                 {"Image: ", "7"}, {"Group Key: ", "0"}, {"Removal Status: ", "0"}});
  Entry(sel, 1, {{"Contact ID: ", "6"}, {"Address Book: ", "Private Address Book"},
                 {"Image: ", "2"}, {"Group Key: ", "0"}, {"Removal Status: ", "0"}});
  // The two counts of 2 match entries 0 and 1; the mail count of 1 matches entry 0, whose image is
  // 7.
  state_.m_nSelEntryCount = 2;
  state_.g_nSelectedContactCount = 2;
  state_.m_nFaxDestCount = 2;
  state_.m_nMailDestCount = 1;
  // The cancel is set before the worker starts, yet one key is still deleted, as the assertions
  // below show.
  cancel_ = 1;
  DeleteContacts({NodeKind::PrivateBook, 0, {8, 5}, 12});
  // Dropping contact 5's entry, image 7, takes one from each of the selected, fax and mail counts.
  EXPECT_EQ(state_.g_nSelectedContactCount, 1);
  EXPECT_EQ(state_.m_nFaxDestCount, 1);
  EXPECT_EQ(state_.m_nMailDestCount, 0);
  EXPECT_EQ(Get(sel, 0, "Contact ID: "), "<none>");
  EXPECT_EQ(Get(sel, 1, "Contact ID: "), "6");
  EXPECT_FALSE(InUse(5));  // the first key in order, then the cancel
  EXPECT_TRUE(InUse(8));
  // A cancelled run posts no progress text and leaves out the final rebuild.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"reload", "close", "refresh"}));
  EXPECT_EQ(g_bWorkerBusy.load(), 0);
}

TEST_F(DeleteTest, PrivateGroupLetsItsEntriesGo) {
  std::string grp = SelectionScratchFile::GroupsPath();
  std::string sel = SelectionScratchFile::ContactsPath();
  Entry(grp, 0, {{"Address Book: ", "Private Address Book"}, {"Group Key: ", "4"},
                 {"Image: ", "7"}, {"Fax Selected: ", "1"}, {"Mail Selected: ", "1"}});
  Entry(sel, 0, {{"Contact ID: ", "2"}, {"Address Book: ", "Private Address Book"},
                 {"Image: ", "7"}, {"Group Key: ", "4"}, {"Group Name: ", "Pair"}});
  state_.m_nGroupSelEntryCount = 1;
  state_.m_nSelEntryCount = 1;
  // The group on the clipboard is cleared by a successful group delete.
  clip_.group = 1;
  ASSERT_TRUE(Deleter().DeletePrivateGroup(4, clip_));
  EXPECT_EQ(clip_.group, 0);
  // The group's entry is kept but moves from image 7 to 4, and both of its selected flags go to 0.
  EXPECT_EQ(Get(grp, 0, "Image: "), "4");
  EXPECT_EQ(Get(grp, 0, "Fax Selected: "), "0");
  EXPECT_EQ(Get(grp, 0, "Mail Selected: "), "0");
  // The member's entry loses its group key and name but keeps image 7.
  EXPECT_EQ(Get(sel, 0, "Group Key: "), "0");
  EXPECT_EQ(Get(sel, 0, "Group Name: "), "");  // one blank, read back trimmed
  EXPECT_EQ(Get(sel, 0, "Image: "), "7");  // still chosen, now as a contact of the book
  EXPECT_TRUE(MembersOf(4).empty());
  EXPECT_TRUE(host_.messages.empty());

  // A group the store cannot delete whole (its record lies past the end of
  // the file): message 344, its entries stay.
  Entry(grp, 1, {{"Address Book: ", "Private Address Book"}, {"Group Key: ", "9"},
                 {"Image: ", "7"}, {"Fax Selected: ", "1"}, {"Mail Selected: ", "1"}});
  // The count is raised so that the new Entry1 is inside the range the deleter goes through.
  state_.m_nGroupSelEntryCount = 2;
  EXPECT_FALSE(Deleter().DeletePrivateGroup(9, clip_));
  // On failure the deleter reports through its message callback and returns false, leaving
  // Entry1's image at 7.
  EXPECT_EQ(host_.messages, std::vector<unsigned>{344});
  EXPECT_EQ(Get(grp, 1, "Image: "), "7");
}

TEST(DeleteText, ProgressFormatNeverReachesPrintf) {
  EXPECT_EQ(FormatTwoNumbers("Deleted %d of %d", 3, 12), "Deleted 3 of 12");
  // Only the first two integer conversions take the numbers and %% becomes %; %s, %n and the third
  // %d are copied as literal text.
  EXPECT_EQ(FormatTwoNumbers("%s %n %d%% %d %d", 1, 2), "%s %n 1% 2 %d");
}

}  // namespace
