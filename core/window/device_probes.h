// The window's SNMP questions to a device: reachability and the book's fetch
// path, the device family, the book's capacity, and whether fax and e-mail
// destinations can be offered for the caller's printer.  Plain C++ on the
// window's core; every probe blocks until the device answered or timed out.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "core/window/dialog_core.h"

class CMibSnmp;

namespace lst::core {

constexpr const char* kOidTimeoutMarker = "1.3.6.1.4.1.32473.2.3.50.1.2.3.1.3.1";
constexpr const char* kOidSysObjectId = "1.3.6.1.2.1.1.2.0";
constexpr const char* kOidSysName = "1.3.6.1.2.1.1.5.0";
constexpr const char* kOidPrinterName = "1.3.6.1.2.1.43.5.1.1.16.1";
constexpr const char* kOidDeviceDescr = "1.3.6.1.2.1.25.3.2.1.3.1";
constexpr const char* kOidBackup = "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.38.1.1";
constexpr const char* kOidContactCount = "1.3.6.1.4.1.32473.2.3.50.1.3.22.1.1.2.1.1";
constexpr const char* kOidGroupCount = "1.3.6.1.4.1.32473.2.3.50.1.3.22.2.1.11.1.1";
constexpr const char* kOidCapacity = "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.51.1.1";
constexpr const char* kOidFax = "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.11.1.1";
constexpr const char* kOidMailA = "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.30.1.1";
constexpr const char* kOidMailB = "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.33.1.1";
constexpr const char* kOidMailC = "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.12.1.1";
constexpr const char* kOidMailD = "1.3.6.1.4.1.32473.2.3.50.1.2.4.1.34.1.1";

// True when the text holds a ':' followed later by a second ':'.
bool IsIpv6AddressText(const char* text);
// The host's first IPv4 address, or the text as a dotted IPv4 literal.
bool ResolveHostToIpv4(const std::string& host, std::string* address);
// The device address of a printer (the printer layer's back end decides).
bool ResolvePrinterDeviceAddress(const std::string& printerName, std::string* address);
// 1 family 1, 2 box-service family, 0 neither (substring tests in table order).
int DeviceFamilyOf(const std::string& sysObjectId);
// 1 or 2 capability kind, 0 neither.
int CapabilityKindOf(const std::string& sysObjectId);
// One SNMP log line at the given local time:
// "D-M-YYYY \tH:M:S:ms \tsnmp.get \t<oid> \tError Code:<n> \r\n".
std::string SnmpLogLineAt(const std::tm& local, int millis, const std::string& oid, int code);

class DeviceProbes {
 public:
  explicit DeviceProbes(CLSTDialogCore& core) : core_(core) {}

  bool ProbeDeviceBook(const std::string& address, uint8_t* reachable);
  // -100 for a missing crypto module, else 0.
  int ProbeDeviceBookOnRefresh(const std::string& address, uint8_t* reachable);
  int ProbeDeviceFamily();
  // 3000, 1000 or 400.
  int QueryDeviceBookCapacity();
  // The capacity asked once per current device; Forget after a device choice or
  // refresh makes the next call ask again.
  int CachedDeviceBookCapacity();
  void ForgetDeviceBookCapacity() { cachedFor_ = -2; }
  // Sets the core's fax and e-mail flags; false when the crypto module is missing.
  bool ProbeDeviceCapabilities(const std::string& printerName);
  // Appends one line for a failed GET when "EnableLog" allows it.
  void LogFailedGet(const char* oid, int code);

  int32_t m_bFtpPath = 0;
  int32_t m_nContactCount = 0;
  int32_t m_nGroupCount = 0;
  int32_t m_nCurrentDevice = -1;
  // The seconds the last book or capability probe passed to SetTimeOut (-1: never).
  int lastTimeoutSeconds() const { return lastTimeout_; }

 private:
  enum class Setup { Ok, CryptoMissing };
  enum class BookResult { Decided, Failed, CryptoMissing };
  Setup SnmpSetup(CMibSnmp& snmp, size_t textSize);
  BookResult RunBookProbe(const std::string& address, uint8_t* reachable);
  bool ReadDeviceAddress(std::string* address);
  bool SettingsPath(std::string* path);
  void SetTimeOut(CMibSnmp& snmp, int seconds);

  CLSTDialogCore& core_;
  int lastTimeout_ = -1;
  int cachedFor_ = -2;
  int cachedCapacity_ = 3000;
};

}  // namespace lst::core
