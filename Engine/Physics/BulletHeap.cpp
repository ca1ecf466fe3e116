#include "Engine/Physics/BulletHeap.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdlib>

namespace Engine::detail {
namespace {

void* Allocate(std::size_t size, int alignment) {
  if (alignment <= int(alignof(std::max_align_t))) return std::malloc(size);
  void* p = nullptr;
  return posix_memalign(&p, std::size_t(alignment), size) == 0 ? p : nullptr;
}

void Free(void* p) { std::free(p); }

// Before any other static object of the program is made (some could own
// Bullet objects); Bullet's own libraries allocate nothing while loading.
[[gnu::constructor(101)]] void InstallAtLoad() { UseHeapForBullet(); }

}  // namespace

void UseHeapForBullet() {
  static const bool installed = (btAlignedAllocSetCustomAligned(Allocate, Free), true);
  (void)installed;
}

}  // namespace Engine::detail
