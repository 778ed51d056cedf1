// Loads the built store library from the test's install folder and binds its
// exports; helpers to build and inspect store files byte by byte.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "common/store_api.h"
#include "common/langmodule.h"
#include "platform/dynlib.h"
#include "platform/env.h"
#include "store/frame.h"
#include "store/store_files.h"
#include "tests/harness/harness.h"

namespace lst::test {

struct StoreApi {
  store::AddNewContactFn AddNewContact;
  store::AddNewGroupFn AddNewGroup;
  store::GetContactFn GetContact;
  store::DeleteContactFn DeleteContact;
  store::DeleteGroupFn DeleteGroup;
  store::GetGroupCountFn GetGroupCount;
  store::GetFirstContactFn GetFirstContact;
  store::GetContactCountFn GetContactCount;
  store::GetNextContactFn GetNextContact;
  store::FindByPersonFn FindByPerson;
  store::GetGroupNameFn GetGroupName;
  store::PopulateContactFn PopulateContact;
  store::OpenFn Open;
  store::CloseFn Close;
  store::RetriveNewGroupKeyFn RetriveNewGroupKey;
  store::RetriveOneTouchIdFn RetriveOneTouchId;
  store::FindDetailContactFn FindDetailContact;
  store::DeleteFromGroupFn DeleteFromGroup;
  store::GroupPasteFn GroupPaste;
  store::RetrivePublicOneTouchIdFn RetrivePublicOneTouchId;
};

// The private book as the language module names it (strings 148 and 149), and a
// book of the fixed pairs the store knows.
inline const char* kPrivate = "LSTPrivate.cnt";
inline const char* kPrivateGroups = "LSTPrivate.grp";
inline const char* kPublic = "PublicConDB";
inline const char* kPublicGroups = "PublicGrpDB";

class StoreTest : public ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    ASSERT_TRUE(MakeDirs(profile_ + "/Listara"));
    ASSERT_EQ(LangString(store::kStrPrivateContactFile), kPrivate);
    ASSERT_EQ(LangString(store::kStrPrivateGroupFile), kPrivateGroups);
    ASSERT_EQ(LangString(store::kStrStoreFolder), "/Listara/");
    Load();
  }
  void TearDown() override {
    Unload();
    ListaraTest::TearDown();
  }

  void Load() {
    lib_ = LoadLibrary((common_ + "/lststore.so").c_str());
    ASSERT_NE(lib_, nullptr);
#define LST_BIND(name) api_.name = GetProc<decltype(api_.name)>(lib_, #name); ASSERT_NE(api_.name, nullptr)
    LST_BIND(AddNewContact); LST_BIND(AddNewGroup); LST_BIND(GetContact);
    LST_BIND(DeleteContact); LST_BIND(DeleteGroup); LST_BIND(GetGroupCount);
    LST_BIND(GetFirstContact); LST_BIND(GetContactCount); LST_BIND(GetNextContact);
    LST_BIND(FindByPerson); LST_BIND(GetGroupName); LST_BIND(PopulateContact);
    LST_BIND(Open); LST_BIND(Close); LST_BIND(RetriveNewGroupKey);
    LST_BIND(RetriveOneTouchId); LST_BIND(FindDetailContact); LST_BIND(DeleteFromGroup);
    LST_BIND(GroupPaste); LST_BIND(RetrivePublicOneTouchId);
#undef LST_BIND
  }
  void Unload() {
    if (lib_ != nullptr) FreeLibrary(lib_);
    lib_ = nullptr;
  }

  // A language string as the store reads it.
  std::string LangString(unsigned id) const {
    HMODULE module = LoadLanguageModule(common_);
    std::string text = module ? ReadLangString(module, id) : std::string();
    if (module) FreeLibrary(module);
    return text;
  }

  std::string Path(const std::string& name) const { return profile_ + "/Listara/" + name; }

  // The callers' protocol: Open, on failure Close and Open once more.
  void OpenBook(const char* name, char mode) {
    ASSERT_TRUE(store::OpenWithRetry(api_.Open, api_.Close, name, mode)) << name;
  }

  static ContactRecord Contact(const char* first, const char* last, const char* fax = "",
                               const char* mail = "") {
    ContactRecord rec;
    std::memset(&rec, 0, sizeof rec);
    std::strcpy(rec.FirstName, first);
    std::strcpy(rec.LastName, last);
    std::strcpy(rec.FirstFaxNumber, fax);
    std::strcpy(rec.EmailAddress, mail);
    return rec;
  }

  // Adds a contact (mode 2) as the callers do; returns the result.
  int32_t Add(ContactRecord& rec, const char* book = kPrivate, int32_t group = 0) {
    store::OpenWithRetry(api_.Open, api_.Close, book, 'w');
    int32_t r = api_.AddNewContact(&rec, group, store::kAddContact, book);
    api_.Close();
    return r;
  }
  int32_t AddNamed(const char* first, const char* last, const char* book = kPrivate,
                   int32_t group = 0) {
    ContactRecord rec = Contact(first, last);
    int32_t r = Add(rec, book, group);
    return r == 1 ? rec.ContactKey : r;
  }
  int32_t CreateGroup(const char* name, int32_t key, const char* groupFile = kPrivateGroups) {
    store::OpenWithRetry(api_.Open, api_.Close, groupFile, 'w');
    char n[65] = {}, reading[65] = {}, reserved[8] = {};
    std::strncpy(n, name, 64);
    int32_t r = api_.AddNewGroup(n, key, groupFile, store::kCreateGroup, reading, reserved);
    api_.Close();
    return r;
  }

  std::string Bytes(const std::string& name) const { return ReadFile(Path(name)); }
  static int32_t I32(const std::string& bytes, size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
  }
  template <typename T>
  static T At(const std::string& bytes, int64_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
  }

  // Store files built byte by byte.
  struct ContactFileFixture {
    store::ContactFileHeader header{};
    std::vector<std::pair<int, store::StoredContactRecord>> slots;
    store::StoredContactRecord& Slot(int key, const char* first = "", const char* last = "") {
      store::StoredContactRecord rec;
      std::memset(&rec, 0, sizeof rec);
      std::strcpy(rec.FirstName, first);
      std::strcpy(rec.LastName, last);
      rec.ContactKey = key;
      rec.InUse = 1;
      header.Used[key - 1] = 1;
      header.Count += 1;
      slots.emplace_back(key, rec);
      return slots.back().second;
    }
    std::string Build() const {
      std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
      for (const auto& [key, rec] : slots) {
        size_t pos = size_t(store::SlotPosition(key));
        if (bytes.size() < pos + sizeof rec) bytes.resize(pos + sizeof rec, '\0');
        std::memcpy(bytes.data() + pos, &rec, sizeof rec);
      }
      return bytes;
    }
  };
  struct GroupFileFixture {
    store::GroupFileHeader header{};
    std::vector<store::GroupRecord> groups;
    store::GroupRecord& Group(int key, const char* name, std::vector<int32_t> members = {}) {
      store::GroupRecord rec;
      std::memset(&rec, 0, sizeof rec);
      std::strcpy(rec.Name, name);
      rec.Key = key;
      rec.InUse = 1;
      for (size_t i = 0; i < members.size(); ++i) rec.Members[i] = members[i];
      header.Used[key - 1] = 1;
      header.Count += 1;
      groups.push_back(rec);
      return groups.back();
    }
    std::string Build() const {
      std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
      for (const auto& rec : groups) {
        size_t pos = size_t(store::GroupPosition(rec.Key));
        if (bytes.size() < pos + sizeof rec) bytes.resize(pos + sizeof rec, '\0');
        std::memcpy(bytes.data() + pos, &rec, sizeof rec);
      }
      return bytes;
    }
  };
  void Write(const std::string& name, const std::string& bytes) { WriteFile(Path(name), bytes); }

  HMODULE lib_ = nullptr;
  StoreApi api_{};
};

}  // namespace lst::test
