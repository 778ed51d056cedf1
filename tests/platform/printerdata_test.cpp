// Printer handles and their data values.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/printerdata.h"
#include "platform/registry.h"
#include "tests/harness/harness.h"

namespace {

class PrinterDataTest : public lst::test::ListaraTest {};

TEST_F(PrinterDataTest, ValuesAndErrorCodes) {
  HANDLE p = nullptr;
  EXPECT_FALSE(OpenPrinter("", &p, nullptr));
  EXPECT_FALSE(OpenPrinter("a\\b", &p, nullptr));
  ASSERT_TRUE(OpenPrinter("office", &p, nullptr));
  DWORD type = 0, needed = 0;
  char buf[8] = {};
  EXPECT_EQ(GetPrinterData(p, "SNMP Community", &type, reinterpret_cast<BYTE*>(buf), sizeof buf, &needed),
            ERROR_FILE_NOT_FOUND);
  const char text[] = "community";
  ASSERT_EQ(SetPrinterData(p, "SNMP Community", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  EXPECT_EQ(GetPrinterData(p, "snmp community", &type, reinterpret_cast<BYTE*>(buf), sizeof buf, &needed),
            ERROR_MORE_DATA);
  EXPECT_EQ(needed, sizeof text);
  char big[32] = {};
  EXPECT_EQ(GetPrinterData(p, "SNMP Community", &type, reinterpret_cast<BYTE*>(big), sizeof big, &needed),
            ERROR_SUCCESS);
  EXPECT_STREQ(big, "community");
  EXPECT_EQ(type, REG_SZ);

  // Another handle to the same printer sees the value; a closed one is refused.
  HANDLE again = nullptr;
  ASSERT_TRUE(OpenPrinter("office", &again, nullptr));
  EXPECT_EQ(GetPrinterData(again, "SNMP Community", &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  EXPECT_TRUE(ClosePrinter(again));
  EXPECT_FALSE(ClosePrinter(again));
  EXPECT_EQ(GetPrinterData(again, "SNMP Community", &type, nullptr, 0, &needed), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetPrinterData(again, "x", REG_SZ, reinterpret_cast<const BYTE*>(""), 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetPrinterData(nullptr, "x", &type, nullptr, 0, &needed), ERROR_INVALID_HANDLE);
  ClosePrinter(p);
}

}  // namespace
