#include "tests/crypt/freed_watch.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<bool> g_watch{false};
std::atomic<int> g_freedWithMarker{0};

void CheckFreed(void* p) {
  if (!p || !g_watch.load(std::memory_order_relaxed)) return;
  if (memmem(p, malloc_usable_size(p), lst::test::kSecretMarker,
             sizeof lst::test::kSecretMarker - 1))
    ++g_freedWithMarker;
}

}  // namespace

namespace lst::test {

void ArmFreedWatch() {
  g_freedWithMarker = 0;
  g_watch = true;
}

int DisarmFreedWatch() {
  g_watch = false;
  return g_freedWithMarker.load();
}

}  // namespace lst::test

void* operator new(std::size_t n) {
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  CheckFreed(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  CheckFreed(p);
  std::free(p);
}
