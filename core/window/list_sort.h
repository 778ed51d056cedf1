// The rows of the contact list and the one way they are sorted.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lst::core {

// The data behind one row of the contact list (the fillers add what they need).
struct ContactListItem {
  std::string ItemName;
  std::string ItemFax;
  std::string ItemEmail;
  std::string ItemFurigana;
  int32_t ItemKey = 0;  // contact or group key
  int Image = -1;       // the row's selection image, -1 for none
};

// Negative, zero or positive as the first row belongs before, with or after the
// second, by the application object's order and group flag; texts compared as
// multibyte text of the ANSI code page without regard to case.
int CompareListItems(const ContactListItem* a, const ContactListItem* b, int field);
// Sorts the rows by the field with CompareListItems; every caller sorts this way.
void SortListItems(std::vector<ContactListItem*>& rows, int field);

}  // namespace lst::core
