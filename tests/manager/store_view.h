// Reads a store book back through the store library of the test's install folder.
#pragma once
#include <string>
#include <vector>

#include "common/contact_record.h"

namespace lst::test {

struct StoredGroup {
  std::string name;
  int key = 0;
  std::string reading;
  std::string extra;
  std::vector<int> members;  // contact keys
};

class StoreView {
 public:
  explicit StoreView(const std::string& commonFolder);
  ~StoreView();
  StoreView(const StoreView&) = delete;
  StoreView& operator=(const StoreView&) = delete;

  // Every contact of the file in slot order (large: the 3000-slot books).
  std::vector<ContactRecord> Contacts(const std::string& contactFile, bool large);
  std::vector<StoredGroup> Groups(const std::string& groupFile);
  // The store file in the store folder exists.
  bool Exists(const std::string& profile, const std::string& file) const;

 private:
  void* lib_ = nullptr;
};

// The contact whose DisplayName is name, or null.
const ContactRecord* ByDisplayName(const std::vector<ContactRecord>& contacts,
                                   const std::string& name);

}  // namespace lst::test
