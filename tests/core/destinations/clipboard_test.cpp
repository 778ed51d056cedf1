// Copy and paste into the private book on the real store library.
#include "core/destinations/clipboard.h"

#include <cstring>

#include "tests/store/store_fixture.h"

using namespace lst::destinations;

namespace {

struct Shown {
  unsigned text;
  UINT flags;
};

class ClipboardTest : public lst::test::StoreTest {
 protected:
  void TearDown() override {
    for (auto* r : result_.rows) delete r;
    StoreTest::TearDown();
  }
  PasteResult& Paste(const ContactClipboard& clip, PasteTarget target) {
    for (auto* r : result_.rows) delete r;
    result_ = PasteFromClipboard(common_, nullptr, messenger_, clip, target);
    return result_;
  }
  // A private book of n contacts, keys 1..n.
  void PrivateBookOf(int n) {
    ContactFileFixture f;
    for (int k = 1; k <= n; ++k) f.Slot(k, "P", std::to_string(k).c_str());
    Write(lst::test::kPrivate, f.Build());
  }
  int32_t Count(const char* file) {
    OpenBook(file, 'r');
    int32_t n = api_.GetContactCount();
    api_.Close();
    return n;
  }
  int32_t Members(int32_t group, const char* file = lst::test::kPrivateGroups) {
    OpenBook(file, 'r');
    int32_t n = api_.GetFirstContact(group);
    api_.Close();
    return n;
  }
  ContactRecord Read(int32_t key, const char* file = lst::test::kPrivate) {
    ContactRecord rec;
    OpenBook(file, 'r');
    EXPECT_TRUE(lst::store::GetContactInUse(api_.GetContact, &rec, key)) << key;
    api_.Close();
    return rec;
  }

  std::vector<Shown> shown_;
  Messenger messenger_ = [this](unsigned text, UINT flags) {
    shown_.push_back({text, flags});
    return IDOK;
  };
  PasteResult result_;
};

TEST(Copy, WhatTheClipboardHoldsByNodeAndFocus) {
  ContactClipboard clip;
  clip.sourceBook = kBookMapi;
  EXPECT_EQ(CopyToClipboard(clip, {NodeKind::DeviceGroup, 7, "Sales", true, {3, 4}}),
            CopyOutcome::Group);
  EXPECT_EQ(clip.group, 1);
  EXPECT_EQ(clip.contacts, 0);
  EXPECT_EQ(clip.sourceBook, kBookDevice);
  EXPECT_EQ(clip.groupKey, 7);
  EXPECT_EQ(clip.groupName, "Sales");

  EXPECT_EQ(CopyToClipboard(clip, {NodeKind::PrivateGroup, 5, "Team", false, {9, 2}}),
            CopyOutcome::ContactsPasteable);
  EXPECT_EQ(clip.contacts, 1);
  EXPECT_EQ(clip.group, 0);
  EXPECT_EQ(clip.keys, (std::vector<int32_t>{9, 2}));
  EXPECT_EQ(clip.sourceBook, kBookPrivate);
  EXPECT_EQ(clip.groupKey, 5);

  EXPECT_EQ(CopyToClipboard(clip, {NodeKind::FindContacts, 0, "", false, {1}}),
            CopyOutcome::Contacts);
  EXPECT_EQ(clip.sourceBook, kBookFind);
  EXPECT_EQ(clip.groupKey, 0);

  // Another node keeps the source book; no group node with the tree focused: nothing.
  EXPECT_EQ(CopyToClipboard(clip, {NodeKind::Other, 0, "", false, {4}}), CopyOutcome::Contacts);
  EXPECT_EQ(clip.sourceBook, kBookFind);
  EXPECT_EQ(CopyToClipboard(clip, {NodeKind::PrivateBook, 0, "", true, {4}}),
            CopyOutcome::Nothing);
  EXPECT_EQ(clip.contacts, 1);

  clip.Clear();
  EXPECT_TRUE(clip.keys.empty());
  EXPECT_EQ(clip.group + clip.contacts, 0);
}

// Device and MAPI contacts: UseDeviceSettings always cleared, UseSubAddSID only
// from the MAPI book; a freed slot is skipped, never stored blank or twice.
TEST_F(ClipboardTest, PastesNewPrivateContactsAndSkipsAFreedKey) {
  for (int32_t book : {kBookDevice, kBookMapi}) {
    const char* file = book == kBookDevice ? "PublicConDB" : "MapiConDB";
    ContactFileFixture src;
    auto& a = src.Slot(2, "Fax", "Only");
    std::strcpy(a.FirstFaxNumber, "0301");
    a.UseDeviceSettings = 1;
    a.UseSubAddSID = 1;
    auto& b = src.Slot(3, "No", "Address");
    b.UseDeviceSettings = 1;
    b.UseSubAddSID = 1;
    Write(file, src.Build());
    PrivateBookOf(1);
    shown_.clear();

    ContactClipboard clip;
    CopyToClipboard(clip, {book == kBookDevice ? NodeKind::DeviceBook : NodeKind::MapiContacts,
                           0, "", false, {2, 9, 3}});
    auto& r = Paste(clip, {NodeKind::PrivateContacts, 0});
    EXPECT_TRUE(shown_.empty());
    ASSERT_EQ(r.rows.size(), 2u) << file;
    EXPECT_EQ(Count(lst::test::kPrivate), 3);
    EXPECT_EQ(r.rows[0]->ItemKey, 2);
    EXPECT_EQ(r.rows[0]->ItemName, "Fax Only");
    EXPECT_EQ(r.rows[0]->Image, 0);
    EXPECT_EQ(r.rows[1]->ItemKey, 3);
    EXPECT_EQ(r.rows[1]->Image, -1);  // what a reload shows for neither
    EXPECT_EQ(r.status, "Contacts 3/2000");
    for (int32_t key : {2, 3}) {
      ContactRecord rec = Read(key);
      EXPECT_EQ(rec.UseDeviceSettings, 0);
      EXPECT_EQ(rec.UseSubAddSID, book == kBookDevice ? 1 : 0) << file;
    }
  }
}

struct LimitCase {
  const char* what;
  int bookContacts;
  int groupMembers;  // 0: paste into the book
  size_t pasted;
  bool full;
};

class PasteLimits : public ClipboardTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(PasteLimits, StopAtTheLimitWithMessage209) {
  const LimitCase& c = GetParam();
  PrivateBookOf(c.bookContacts);
  if (c.groupMembers > 0) {
    GroupFileFixture groups;
    std::vector<int32_t> members;
    for (int k = 1; k <= c.groupMembers; ++k) members.push_back(k);
    groups.Group(4, "Big", members);
    Write(lst::test::kPrivateGroups, groups.Build());
  }
  ContactClipboard clip;
  CopyToClipboard(clip, {NodeKind::PrivateContacts, 0, "", false, {1, 2}});
  auto& r = Paste(clip, c.groupMembers ? PasteTarget{NodeKind::PrivateGroup, 4}
                                       : PasteTarget{NodeKind::PrivateBook, 0});
  EXPECT_EQ(r.rows.size(), c.pasted) << c.what;
  ASSERT_EQ(shown_.size(), c.full ? 1u : 0u) << c.what;
  if (c.full) {
    EXPECT_EQ(shown_[0].text, 209u);
    EXPECT_EQ(shown_[0].flags, UINT(MB_ICONWARNING));
  }
  if (c.groupMembers) {
    EXPECT_EQ(Members(4), c.groupMembers + int(c.pasted)) << c.what;
    if (c.pasted) {
      EXPECT_EQ(r.status, "Members 400/400");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasteLimits,
    ::testing::Values(LimitCase{"group of 399: one", 399, 399, 1, true},
                      LimitCase{"group of 400: none", 400, 400, 0, true},
                      LimitCase{"book of 1999: one", 1999, 0, 1, true},
                      LimitCase{"book of 1998: both", 1998, 0, 2, false}));

TEST_F(ClipboardTest, GroupPasteRefusedWhenTheBookWouldOverflow) {
  PrivateBookOf(1975);
  ContactFileFixture device;
  std::vector<int32_t> members;
  for (int k = 1; k <= 30; ++k) {
    device.Slot(k, "D", std::to_string(k).c_str());
    members.push_back(k);
  }
  Write("PublicConDB", device.Build());
  GroupFileFixture groups;
  groups.Group(3, "Floor", members);
  Write("PublicGrpDB", groups.Build());
  ContactClipboard clip;
  CopyToClipboard(clip, {NodeKind::DeviceGroup, 3, "Floor", true, {}});
  auto& r = Paste(clip, {NodeKind::PrivateBook, 0});
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text, 209u);
  EXPECT_EQ(r.newGroupKey, 0);
  EXPECT_EQ(Count(lst::test::kPrivate), 1975);
  OpenBook(lst::test::kPrivateGroups, 'r');
  EXPECT_EQ(api_.RetriveNewGroupKey(), 1);  // no group was created
  api_.Close();

  // With room, the group arrives whole as a new private group.
  PrivateBookOf(1970);
  shown_.clear();
  auto& ok = Paste(clip, {NodeKind::PrivateGroupsFolder, 0});
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(ok.newGroupKey, 1);
  EXPECT_EQ(ok.newGroupName, "Floor");
  EXPECT_EQ(Members(1), 30);
  EXPECT_EQ(Count(lst::test::kPrivate), 2000);
}

TEST_F(ClipboardTest, NothingPastesOutsideThePrivateBook) {
  PrivateBookOf(2);
  ContactClipboard clip;
  CopyToClipboard(clip, {NodeKind::PrivateContacts, 0, "", false, {1}});
  EXPECT_TRUE(Paste(clip, {NodeKind::DeviceBook, 0}).rows.empty());
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(Count(lst::test::kPrivate), 2);
}

}  // namespace
