// Bytes the program has allocated and not yet freed: the allocator's own count
// (ASan's when it replaces malloc) with the slabs of the small-object pool and
// the blocks of Bullet's own pool (both apart from the heap), for
// tests and benchmarks that check what long play keeps.
#pragma once

#include "Engine/Core/SmallPool.h"
#include "Engine/Physics/BulletHeap.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace Testing {

inline std::size_t HeapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  // Large blocks (big tables and lists) are mapped apart from the heap's arena
  // and counted apart: both are in use.
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd + Engine::PoolSlabBytes() + Engine::detail::BulletBytesInUse();
#endif
}

}  // namespace Testing
