// Tests of the discovery library's code linked into the test program, with the
// product's module file loaded into the process-wide module.
#pragma once
#include <gtest/gtest.h>

#include "discovery/frame.h"
#include "tests/harness/harness.h"

namespace lst::test {

class SeekModuleTest : public ListaraTest {
 protected:
  void SetUp() override {
    ListaraTest::SetUp();
    lst::seek::SetLibraryFolder(common_);
    LDDM::ReleaseDiscoveryModule();
    ASSERT_EQ(LDDM::GetDiscoveryModule()->Load(common_ + "/lstseek.mdl"), 0);
    lst::seek::nCaller = lst::seek::kModuleMode;
  }
  void TearDown() override {
    LDDM::ReleaseDiscoveryModule();
    ListaraTest::TearDown();
  }
};

}  // namespace lst::test
