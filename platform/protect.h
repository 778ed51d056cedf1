// Per-user protection of secrets: AES-256-GCM under a random per-user key kept
// in a 0600 file below $USERPROFILE/.listara/ (created on first use).
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/wintypes.h"

namespace lst {
// Output: a small versioned header, nonce, ciphertext and tag.
LST_API bool ProtectData(const uint8_t* plain, size_t size, std::vector<uint8_t>& out);
// False for a damaged or foreign blob (nothing is written to out then).
LST_API bool UnprotectData(const uint8_t* blob, size_t size, std::vector<uint8_t>& out);
// True when the bytes begin with the protected-blob header.
LST_API bool IsProtectedBlob(const uint8_t* blob, size_t size);
// Overwrites memory in a way the compiler does not remove.
LST_API void SecureZero(void* p, size_t size);
}  // namespace lst
