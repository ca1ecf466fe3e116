#include "Engine/Physics/BulletHeap.h"

#include "Engine/Core/ReservedRange.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace Engine::detail {
namespace {

void* HeapAllocate(std::size_t size, int alignment) {
  if (alignment <= int(alignof(std::max_align_t))) return std::malloc(size);
  void* p = nullptr;
  return posix_memalign(&p, std::size_t(alignment), size) == 0 ? p : nullptr;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer sees each block as its own allocation.
void* Allocate(std::size_t size, int alignment) { return HeapAllocate(size, alignment); }
std::size_t AllocateMany(std::size_t size, std::size_t count, void** out) {
  std::size_t n = 0;
  while (n < count && (out[n] = HeapAllocate(size, 16)) != nullptr) ++n;
  return n;
}
void Free(void* p) { std::free(p); }
std::size_t PooledBytes() { return 0; }
#else
// Blocks of up to kLargest bytes, in classes kStep apart, come from runs of
// kRunBytes carved in turn from one range of address space reserved at the
// start (see ReservedRange). A freed block waits for the next block of its class.
constexpr std::size_t kLargest = 128;
constexpr std::size_t kStep = 16;
constexpr std::size_t kClasses = kLargest / kStep;
constexpr std::size_t kRunBytes = std::size_t(64) << 10;
constexpr std::size_t kFillBytes = std::size_t(512) << 10;
constexpr std::size_t kReserveBytes = std::size_t(8) << 30;  // address space only
constexpr std::size_t kRuns = kReserveBytes / kRunBytes;

struct Pool {
  std::mutex lock;  // Bullet runs on the main thread, but nothing else needs to know
  ReservedRange space{kReserveBytes, kFillBytes};  // not reserved: all from the heap
  std::uint8_t runClass[kRuns];  // by run in use: its class (the rest never read)
  struct Class {
    void* free = nullptr;  // freed blocks, linked through their first word
    char* next = nullptr;  // the current run's untouched rest
    char* end = nullptr;
  } classes[kClasses];
  std::size_t bytesInUse = 0;

  std::size_t RunOf(const void* p) const {
    return std::size_t(static_cast<const char*>(p) - space.base()) / kRunBytes;
  }
  // A new run for class c, or null when the range is used up.
  char* TakeRun(std::size_t c) {
    char* run = space.Carve(kRunBytes);
    if (run != nullptr) runClass[RunOf(run)] = std::uint8_t(c);
    return run;
  }
};

Pool& ThePool() {
  // Outlives every static object that holds Bullet's blocks, and takes nothing
  // from the heap (its table would count as a heap block in use).
  alignas(Pool) static unsigned char storage[sizeof(Pool)];
  static Pool* pool = new (storage) Pool;
  return *pool;
}

// A block of class c, with the pool's lock held; null when the range is used up.
void* TakeLocked(Pool& pool, std::size_t c) {
  const std::size_t bytes = (c + 1) * kStep;
  Pool::Class& k = pool.classes[c];
  void* block = k.free;
  if (block != nullptr) {
    k.free = *static_cast<void**>(block);
    // Blocks freed in a burst (a scene torn down, bodies gone) lie all over
    // the range, and a burst of new ones takes them in turn: the next one's
    // link is asked for now, not when it is taken.
    if (k.free != nullptr) __builtin_prefetch(k.free);
  } else {
    if (std::size_t(k.end - k.next) < bytes) {
      char* run = pool.TakeRun(c);
      if (run == nullptr) return nullptr;
      k.next = run;
      k.end = run + kRunBytes;
    }
    block = k.next;
    k.next += bytes;
  }
  pool.bytesInUse += bytes;
  return block;
}

std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }

void* Allocate(std::size_t size, int alignment) {
  if (size > kLargest || alignment > int(kStep)) return HeapAllocate(size, alignment);
  Pool& pool = ThePool();
  if (pool.space.base() == nullptr) return HeapAllocate(size, alignment);
  void* block = nullptr;
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    block = TakeLocked(pool, ClassOf(size));
  }
  return block != nullptr ? block : HeapAllocate(size, alignment);
}

// Up to `count` blocks of `size` (16-aligned) into `out`; how many.
std::size_t AllocateMany(std::size_t size, std::size_t count, void** out) {
  Pool& pool = ThePool();
  std::size_t n = 0;
  if (size <= kLargest && pool.space.base() != nullptr) {
    std::lock_guard<std::mutex> guard(pool.lock);
    while (n < count && (out[n] = TakeLocked(pool, ClassOf(size))) != nullptr) ++n;
  }
  while (n < count && (out[n] = HeapAllocate(size, 16)) != nullptr) ++n;
  return n;
}

void Free(void* p) {
  Pool& pool = ThePool();
  if (!pool.space.Owns(p)) {
    std::free(p);
    return;
  }
  std::lock_guard<std::mutex> guard(pool.lock);
  const std::size_t c = pool.runClass[pool.RunOf(p)];
  Pool::Class& k = pool.classes[c];
  *static_cast<void**>(p) = k.free;
  k.free = p;
  pool.bytesInUse -= (c + 1) * kStep;
}

std::size_t PooledBytes() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  return pool.bytesInUse;
}
#endif

// Before any other static object of the program is made (some could own
// Bullet objects); Bullet's own libraries allocate nothing while loading.
[[gnu::constructor(101)]] void InstallAtLoad() { UseHeapForBullet(); }

}  // namespace

void UseHeapForBullet() {
  static const bool installed = (btAlignedAllocSetCustomAligned(Allocate, Free), true);
  (void)installed;
}

std::size_t BulletBytesInUse() { return PooledBytes(); }

BulletBlocks::~BulletBlocks() {
  while (at_ < taken_) btAlignedFree(blocks_[at_++]);
}

void* BulletBlocks::Next() {
  if (at_ == taken_ && left_ > 0) {
    at_ = 0;
    taken_ = AllocateMany(bytes_, std::min(left_, std::size(blocks_)), blocks_);
    left_ -= std::min(left_, taken_);
    if (taken_ == 0) left_ = 0;
  }
  return at_ < taken_ ? blocks_[at_++] : btAlignedAlloc(bytes_, 16);
}

}  // namespace Engine::detail
