// The thread's last-error value, one copy for every library of the process.
#pragma once
#include "platform/wintypes.h"

LST_API void SetLastError(DWORD code);
LST_API DWORD GetLastError();
