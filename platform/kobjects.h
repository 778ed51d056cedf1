// Named mutexes and events shared by the processes of one user.
//
// One file a name under $XDG_RUNTIME_DIR/listara/ (else /tmp/listara-$UID/, 0700),
// held with flock so that a crashed holder releases it.  Creating an object whose
// name exists returns a handle and sets the last error to ERROR_ALREADY_EXISTS.
// Events keep their signalled state while any handle is open.
#pragma once
#include <string>

#include "platform/wintypes.h"

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;

LST_API HANDLE CreateMutex(void* security, BOOL initialOwner, const char* name);
LST_API HANDLE OpenMutex(DWORD access, BOOL inherit, const char* name);  // null when absent
LST_API BOOL ReleaseMutex(HANDLE mutex);
LST_API HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, const char* name);
LST_API HANDLE OpenEvent(DWORD access, BOOL inherit, const char* name);  // null when absent
LST_API BOOL SetEvent(HANDLE event);
LST_API BOOL ResetEvent(HANDLE event);
LST_API DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
LST_API BOOL CloseHandle(HANDLE object);
// The folder of the named objects (its path into folder); false when it is not a
// folder of the user's own, so that no named object can be made.
LST_API bool NamedObjectFolder(std::string& folder);

constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;
constexpr DWORD EVENT_ALL_ACCESS = 0x1F0003;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
