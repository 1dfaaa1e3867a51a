#include "platform/memory_reuse.h"

#include <cstdlib>  // says whether the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korva {

#if defined(__GLIBC__)
namespace {

constexpr int kKeptBytes = 4 << 20;

}  // namespace
#endif

void ReuseFreedMemory() {
#if defined(__GLIBC__)
  // Both, or glibc keeps mapping and unmapping each block above its default of 128 KB.
  mallopt(M_MMAP_THRESHOLD, kKeptBytes);
  mallopt(M_TRIM_THRESHOLD, kKeptBytes);
#endif
}

}  // namespace korva
