// The debugger output: one line per call, appended to the file that
// $LISTARA_TRACE names, nothing when it is unset.
#pragma once
#include "platform/wintypes.h"

LST_API void OutputDebugString(const char* text);
// printf-style form of the above.
LST_API void TraceF(const char* format, ...) __attribute__((format(printf, 1, 2)));
