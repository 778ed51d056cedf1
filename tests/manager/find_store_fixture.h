// A store fixture with the book the find tests search: a contact in three groups.
#pragma once
#include "tests/store/store_fixture.h"

namespace lst::test {

class FindStoreTest : public StoreTest {
 protected:
  // "Anna Berg" (fax 555, anna@x) in the groups Alpha 1, Beta 2 and Gamma 3.
  ContactRecord AnnaInThreeGroups() {
    ContactRecord anna = Contact("Anna", "Berg", "555", "anna@x");
    EXPECT_EQ(CreateGroup("Alpha", 1), 1);
    EXPECT_EQ(CreateGroup("Beta", 2), 1);
    EXPECT_EQ(CreateGroup("Gamma", 3), 1);
    EXPECT_EQ(Add(anna, kPrivate, 1), 1);
    for (int g : {2, 3}) {
      store::OpenWithRetry(api_.Open, api_.Close, kPrivate, 'w');
      EXPECT_EQ(api_.AddNewContact(&anna, g, store::kPutContactInGroup, kPrivate), 1);
      api_.Close();
    }
    return anna;
  }
};

}  // namespace lst::test
