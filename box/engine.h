// The request engine of lstbox: the session's connection, one service GET on a
// send thread under a reachability watch, the file download, the code maps and
// the failure log.
#pragma once
#include <string>

#include "box/lstbox.h"

namespace lst::box {

// Windows error codes of the engine.
constexpr DWORD kNotEnoughMemory = 8;
constexpr DWORD kInvalidData = 13;
constexpr DWORD kBadFormat = 11;
constexpr DWORD kInvalidParameter = 87;
constexpr DWORD kCancelled = 995;
constexpr DWORD kInternalError = 1359;
constexpr DWORD kLogonFailure = 1244;
constexpr DWORD kServiceDisabled = 1260;
constexpr DWORD kConnectionTimedOut = 4319;
constexpr DWORD kInetTimeout = 12002;
constexpr DWORD kInetFailure = 12004;
constexpr DWORD kInetCannotConnect = 12029;
constexpr DWORD kInetReset = 12031;
constexpr DWORD kInetSecFailure = 12045;

// Pauses of the engine; tests shrink them.
struct Timings {
  int retryPauseMs = 10000;   // after a reset connection
  int watchSliceMs = 30000;   // between two reachability checks of a send
  int tries = 7;              // sends of one request while the connection is reset
  int checkConnectMs = 5000;  // the reachability check's own connect time-out
};
Timings& EngineTimings();

// Reads the ports over SNMP and makes the session and connection handles.
DWORD OpenSession(BoxSession* session, SnmpSettings* snmp);
bool HasConnection(const BoxSession* session);
// Closes and clears both handles.
void CloseHandles(BoxSession* session);
// Per-session time-outs (connect, receive) in milliseconds.
void SetSessionTimeouts(BoxSession* session, int ms);

// One service GET of path and query; the reply (at most 1.5 MiB) or the error.
DWORD ProcGet(BoxSession* session, const std::string& pathAndQuery, int timeoutSeconds,
              std::string& reply);
// Downloads the path into a new movable memory block (*block).  Progress runs
// from start to end when a progress value is given.
DWORD HttpGetFile(BoxSession* session, const char* path, HANDLE cancelEvent,
                  HANDLE progressEvent, unsigned* progress, unsigned start, unsigned end,
                  int timeoutSeconds, HGLOBAL* block);

DWORD MapHttpStatus(long status);
DWORD MapServiceResult(long result);
// The decimal value of a reply text as the service means it: leading blanks,
// sign and digits; anything else (or nothing) gives 0.
long ReplyNumber(const char* text);

// Appends a failure entry to "Log_LST.txt" in the temp folder.
void WriteBoxLog(const char* context, DWORD code);
// Sets the last error and returns the code.
DWORD Fail(DWORD code);

// A query value as it is, but for the bytes that would cut it short or break the
// request line: "&", "#", blank and control characters go as "%XX" (upper-case hex).
// "=", "%", "+", "/" and bytes from 0x80 up go as they are.
std::string EncodeQueryValue(const char* value);
// The request URL as the trace shows it: the value after "PWD=" as "X"s.
std::string MaskPassword(const std::string& url);

}  // namespace lst::box
