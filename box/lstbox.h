// lstbox.so: the device's document-box web service (session, login, address-book
// download) and two SNMP reads.  Every export but qzBoxGetAuthMode returns a
// Windows error code (0 for success) and sets it as the thread's last error.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/snmp_settings.h"
#include "platform/wintypes.h"

// Allocated and zeroed by the caller; the caller sets the host (and the ENC flag
// and the credentials when it logs in), the library the rest.
struct BoxSession {
  char Host[512];  // a ":" marks an IPv6 address
  int32_t Port;    // port in use
  int32_t HttpPort;
  int32_t TlsPort;
  int32_t SecurityMode;          // 1 or 2
  int32_t AuthenticationEnable;  // 0 or 1
  int32_t AuthMode;              // 0 anonymous; 2, 3 user and password; 4 with domain
  int32_t Enc;                   // non-zero: the password is encrypted and encoded
  int32_t HashAlgorithm;         // 1, 2 or 3
  char UserName[512];
  char Password[512];
  char Domain[1024];
  char Spare[520];  // the caller's
  uint64_t InetSession;
  uint64_t InetConnection;
  uint32_t SessionId;
  int32_t Tls;
};
static_assert(sizeof(BoxSession) == 3136);
static_assert(offsetof(BoxSession, Port) == 512);
static_assert(offsetof(BoxSession, HttpPort) == 516);
static_assert(offsetof(BoxSession, TlsPort) == 520);
static_assert(offsetof(BoxSession, SecurityMode) == 524);
static_assert(offsetof(BoxSession, AuthenticationEnable) == 528);
static_assert(offsetof(BoxSession, AuthMode) == 532);
static_assert(offsetof(BoxSession, Enc) == 536);
static_assert(offsetof(BoxSession, HashAlgorithm) == 540);
static_assert(offsetof(BoxSession, UserName) == 544);
static_assert(offsetof(BoxSession, Password) == 1056);
static_assert(offsetof(BoxSession, Domain) == 1568);
static_assert(offsetof(BoxSession, Spare) == 2592);
static_assert(offsetof(BoxSession, InetSession) == 3112);
static_assert(offsetof(BoxSession, InetConnection) == 3120);
static_assert(offsetof(BoxSession, SessionId) == 3128);
static_assert(offsetof(BoxSession, Tls) == 3132);

struct BoxTransfer {
  uint64_t Block;      // HGLOBAL of the downloaded book; the caller frees it
  char FilePath[264];  // the book's path on the device
};
static_assert(sizeof(BoxTransfer) == 272);
static_assert(offsetof(BoxTransfer, FilePath) == 8);

extern "C" {
LST_API DWORD GetAutoAuthModeStatus(const char* host, SnmpSettings* snmp, int* status);
LST_API DWORD GetMacAddress(const char* host, SnmpSettings* snmp, char* mac);
LST_API DWORD qzBoxAuthenticate(BoxSession* session);
LST_API DWORD qzBoxCheckStatus(BoxSession* session, BoxTransfer* transfer);
LST_API DWORD qzBoxCloseConnectionEx(BoxSession* session);
LST_API DWORD qzBoxCreateAddressBook(BoxSession* session, int timeoutSeconds);
LST_API DWORD qzBoxGetAddressBook(BoxSession* session, BoxTransfer* transfer, HANDLE cancelEvent,
                                  HANDLE progressEvent, unsigned* progress, int timeoutSeconds);
LST_API int qzBoxGetAuthMode(BoxSession* session);
LST_API DWORD qzBoxGetDomainInfo(BoxSession* session);
LST_API DWORD qzBoxGetSecuritySettings(BoxSession* session);
LST_API DWORD qzBoxGetServiceStatus(BoxSession* session);
LST_API DWORD qzBoxOpenConnectionEx(BoxSession* session, SnmpSettings* snmp);
LST_API DWORD qzBoxReleaseAddressBook(BoxSession* session);
}
