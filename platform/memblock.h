// GlobalAlloc-style memory blocks handed across a library boundary.
#pragma once
#include "platform/wintypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

LST_API HGLOBAL GlobalAlloc(UINT flags, size_t bytes);  // null on failure
LST_API void* GlobalLock(HGLOBAL block);
LST_API BOOL GlobalUnlock(HGLOBAL block);
LST_API size_t GlobalSize(HGLOBAL block);
LST_API HGLOBAL GlobalFree(HGLOBAL block);  // null on success, the block on failure
