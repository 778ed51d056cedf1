// GlobalAlloc-style blocks.  The handle is the address of the block's bytes (as a
// fixed block is on Windows), so both the handle and GlobalLock's pointer work;
// a small header in front holds the size and the lock count.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/lasterror.h"
#include "platform/memblock.h"

namespace {

struct alignas(std::max_align_t) Header {
  size_t size;
  unsigned locks;
};

constexpr DWORD kErrorNotLocked = 158;  // ERROR_NOT_LOCKED

std::mutex g_mu;
std::unordered_set<void*> g_blocks;

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

// The header of a live block, or null (last error set).
Header* Live(HGLOBAL block) {
  if (block && g_blocks.count(block)) return HeaderOf(block);
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  if (bytes > SIZE_MAX - sizeof(Header)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(Header) + bytes)
                                      : std::malloc(sizeof(Header) + bytes);
  if (!raw) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* h = static_cast<Header*>(raw);
  h->size = bytes;
  h->locks = 0;
  void* block = h + 1;
  std::lock_guard<std::mutex> lock(g_mu);
  g_blocks.insert(block);
  return block;
}

void* GlobalLock(HGLOBAL block) {
  std::lock_guard<std::mutex> lock(g_mu);
  Header* h = Live(block);
  if (!h) return nullptr;
  ++h->locks;
  return block;
}

BOOL GlobalUnlock(HGLOBAL block) {
  std::lock_guard<std::mutex> lock(g_mu);
  Header* h = Live(block);
  if (!h) return FALSE;
  if (h->locks == 0) {
    SetLastError(kErrorNotLocked);
    return FALSE;
  }
  --h->locks;
  if (h->locks == 0) SetLastError(ERROR_SUCCESS);
  return h->locks != 0;  // Windows: nonzero while still locked
}

size_t GlobalSize(HGLOBAL block) {
  std::lock_guard<std::mutex> lock(g_mu);
  Header* h = Live(block);
  return h ? h->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  std::lock_guard<std::mutex> lock(g_mu);
  Header* h = Live(block);
  if (!h) return block;
  g_blocks.erase(block);
  std::free(h);
  return nullptr;
}
