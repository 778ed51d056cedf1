#include "tests/manager/store_view.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/store_api.h"
#include "platform/dynlib.h"
#include "platform/env.h"

namespace lst::test {

StoreView::StoreView(const std::string& commonFolder) {
  lib_ = LoadLibrary(JoinPath(commonFolder, "lststore.so").c_str());
  EXPECT_NE(lib_, nullptr);
}

StoreView::~StoreView() {
  if (lib_ != nullptr) FreeLibrary(lib_);
}

std::vector<ContactRecord> StoreView::Contacts(const std::string& contactFile, bool large) {
  std::vector<ContactRecord> out;
  auto open = GetProc<store::OpenFn>(lib_, "Open");
  auto close = GetProc<store::CloseFn>(lib_, "Close");
  auto populate = GetProc<store::PopulateContactFn>(lib_, "PopulateContact");
  if (!open || !close || !populate) return out;
  if (!store::OpenWithRetry(open, close, contactFile.c_str(), 'r')) return out;
  ContactRecord r;
  for (;;) {
    std::memset(&r, 0, sizeof r);
    if (populate(&r, large ? 1 : 0) <= 0) break;
    out.push_back(r);
  }
  close();
  return out;
}

std::vector<StoredGroup> StoreView::Groups(const std::string& groupFile) {
  std::vector<StoredGroup> out;
  auto open = GetProc<store::OpenFn>(lib_, "Open");
  auto close = GetProc<store::CloseFn>(lib_, "Close");
  auto name = GetProc<store::GetGroupNameFn>(lib_, "GetGroupName");
  auto first = GetProc<store::GetFirstContactFn>(lib_, "GetFirstContact");
  auto next = GetProc<store::GetNextContactFn>(lib_, "GetNextContact");
  if (!open || !close || !name || !first || !next) return out;
  if (!store::OpenWithRetry(open, close, groupFile.c_str(), 'r')) return out;
  char n[65], reading[65];
  int32_t key = 0;
  while (name(n, &key, reading) == 1) {
    StoredGroup g;
    g.name = n;
    g.key = key;
    g.reading = reading;
    out.push_back(g);
  }
  for (StoredGroup& g : out) {
    int count = first(g.key);
    int32_t keys[400] = {};
    char r[65] = {}, extra[8] = {};
    if (count > 0 && next(g.key, keys, r, extra) == 1) g.members.assign(keys, keys + count);
    g.extra.assign(extra, strnlen(extra, sizeof extra));
  }
  close();
  return out;
}

bool StoreView::Exists(const std::string& profile, const std::string& file) const {
  return FileExists(JoinPath(JoinPath(profile, "Listara"), file));
}

const ContactRecord* ByDisplayName(const std::vector<ContactRecord>& contacts,
                                   const std::string& name) {
  for (const ContactRecord& c : contacts)
    if (name == c.DisplayName) return &c;
  return nullptr;
}

}  // namespace lst::test
