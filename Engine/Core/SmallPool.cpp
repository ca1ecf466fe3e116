#include "Engine/Core/SmallPool.h"

#include "Engine/Core/ReservedRange.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace Engine {
namespace {

// A heap block back, told its size where the compiler has sized deletes.
void HeapDelete(void* p, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(__cpp_sized_deallocation)
  ::operator delete(p, bytes);
#else
  ::operator delete(p);
#endif
}

}  // namespace

// The slabs with a free slot; the last one is used first.
struct PoolKind {
  std::vector<struct PoolSlab*> open;
  std::size_t slotBytes = 0;  // set by the first object
};

namespace {

constexpr std::size_t kLargest = 512;          // bigger objects are few: heap blocks
constexpr std::size_t kSlabBytes = 16 * 1024;  // well under the heap's mapping threshold
constexpr std::size_t kHeaderBytes = 48;       // a Slab, rounded up to 16

std::size_t SlotBytes(std::size_t bytes) { return bytes == 0 ? 8 : (bytes + 7) / 8 * 8; }

}  // namespace

// At the start of its own memory; slots follow.
struct PoolSlab {
  PoolKind* kind = nullptr;
  void* free = nullptr;         // freed slots, linked through their first word
  std::uint32_t slotBytes = 0;
  std::uint32_t capacity = 0;
  std::uint32_t live = 0;       // slots in use
  std::uint32_t fresh = 0;      // slots handed out at least once; the rest are untouched
  std::int32_t openIndex = -1;  // place in its kind's list of slabs with room, -1 when full
  char* Slot(std::uint32_t i) { return reinterpret_cast<char*>(this) + kHeaderBytes + i * slotBytes; }
};
static_assert(sizeof(PoolSlab) <= kHeaderBytes);

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer sees each object as its own allocation (and checks the size
// each delete is told).
PoolKind* NewPoolKind() { return nullptr; }
void* PoolAllocate(std::size_t bytes, PoolKind*) { return ::operator new(bytes); }
void PoolFree(void* p, std::size_t bytes) noexcept { HeapDelete(p, bytes); }
std::size_t PoolSlabBytes() { return 0; }
#else
namespace {

// Objects are made on the main thread, but nothing else needs to know: a lock
// that is never waited for in practice, so one atomic exchange to take it and
// a plain store to give it back (a routine's frame and record each take it
// twice in their life, by the hundred thousand in a frame).
class PoolLock {
 public:
  void lock() noexcept {
    while (held_.exchange(true, std::memory_order_acquire))
      while (held_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

// Slabs come from one range of address space reserved at the start, carved in
// turn (see ReservedRange). A slab that empties is kept for the next one
// wanted; past kSpareSlabs of those, its pages go back to the system and are
// filled again when it is taken. Without the range (or once it is used up),
// slabs are heap blocks.
constexpr std::size_t kRangeBytes = std::size_t(16) << 30;  // address space only
constexpr std::size_t kFillBytes = std::size_t(512) << 10;
constexpr std::size_t kSpareSlabs = 256;

struct SlabRange {
  ReservedRange space{kRangeBytes, kFillBytes};
  PoolSlab* spare = nullptr;         // emptied slabs with their pages, linked through `free`
  std::size_t spareCount = 0;
  std::vector<PoolSlab*> returned;  // emptied slabs whose pages went back

  bool Owns(const void* p) const { return space.Owns(p); }
  // Memory for a slab, or null when the range has none left.
  void* Take() {
    if (PoolSlab* s = spare) {
      spare = static_cast<PoolSlab*>(s->free);
      --spareCount;
      return s;
    }
    if (!returned.empty()) {
      PoolSlab* s = returned.back();
      returned.pop_back();
      ReservedRange::Fill(s, kSlabBytes);
      return s;
    }
    return space.Carve(kSlabBytes);
  }
  void Give(PoolSlab* s) {
    s->kind = nullptr;  // marks it free: an object freed into it is not the pool's
    if (spareCount >= kSpareSlabs) {
      try {
        returned.push_back(s);
        madvise(s, kSlabBytes, MADV_DONTNEED);  // reads as zero from now on: its kind is null
        return;
      } catch (const std::bad_alloc&) {
        // Kept with its pages instead.
      }
    }
    s->free = spare;
    spare = s;
    ++spareCount;
  }
};

struct Pools {
  PoolLock lock;
  PoolKind bySize[kLargest / 8];
  SlabRange range;
  std::vector<PoolSlab*> byAddress;  // every slab from the heap, sorted by address
  // The slab of the last slot freed: objects made together are often freed
  // together, and the next slot is then mostly in the same slab, found without
  // a search.
  PoolSlab* lastFreedIn = nullptr;
  std::size_t slabBytes = 0;
};

Pools& ThePools() {
  static Pools* pools = new Pools;  // outlives every static object
  return *pools;
}

void Open(PoolKind& k, PoolSlab* s) {
  s->openIndex = std::int32_t(k.open.size());
  k.open.push_back(s);
}

void Close(PoolKind& k, PoolSlab* s) {
  PoolSlab* last = k.open.back();
  k.open[std::size_t(s->openIndex)] = last;
  last->openIndex = s->openIndex;
  k.open.pop_back();
  s->openIndex = -1;
}

PoolSlab* NewSlab(Pools& p, PoolKind& kind, std::size_t slotBytes) {
  void* memory = p.range.Take();
  const bool fromHeap = memory == nullptr;
  if (fromHeap) memory = std::malloc(kSlabBytes);  // 16-aligned, as the slots after the header
  if (memory == nullptr) throw std::bad_alloc();
  PoolSlab* s = new (memory) PoolSlab;
  s->kind = &kind;
  s->slotBytes = std::uint32_t(slotBytes);
  s->capacity = std::uint32_t((kSlabBytes - kHeaderBytes) / slotBytes);
  if (fromHeap) p.byAddress.insert(std::upper_bound(p.byAddress.begin(), p.byAddress.end(), s), s);
  p.slabBytes += kSlabBytes;
  Open(kind, s);
  return s;
}

[[noreturn]] void NotFromThePool() {
  std::fprintf(stderr, "[core] an object freed to the pool did not come from it\n");
  std::abort();
}

PoolSlab* SlabOf(Pools& p, const void* slot) {
  if (p.range.Owns(slot)) {
    char* base = p.range.space.base();
    const std::size_t at = std::size_t(static_cast<const char*>(slot) - base);
    auto* s = reinterpret_cast<PoolSlab*>(base + at / kSlabBytes * kSlabBytes);
    if (at >= p.range.space.used() || s->kind == nullptr || at % kSlabBytes < kHeaderBytes)
      NotFromThePool();
    return s;
  }
  if (PoolSlab* last = p.lastFreedIn; last != nullptr && slot >= static_cast<const void*>(last) &&
                                      static_cast<const char*>(slot) < reinterpret_cast<const char*>(last) + kSlabBytes)
    return last;
  auto it = std::upper_bound(p.byAddress.begin(), p.byAddress.end(), slot,
                             [](const void* a, const PoolSlab* s) { return a < static_cast<const void*>(s); });
  if (it == p.byAddress.begin() ||
      static_cast<const char*>(slot) >= reinterpret_cast<const char*>(*(it - 1)) + kSlabBytes)
    NotFromThePool();
  return *(it - 1);
}

}  // namespace

PoolKind* NewPoolKind() { return new PoolKind; }  // one per class, for the program's life

void* PoolAllocate(std::size_t bytes, PoolKind* kind) {
  if (bytes > kLargest) return ::operator new(bytes);
  const std::size_t slotBytes = SlotBytes(bytes);
  Pools& p = ThePools();
  std::lock_guard<PoolLock> guard(p.lock);
  if (kind != nullptr && kind->slotBytes == 0) kind->slotBytes = slotBytes;
  PoolKind& k = kind != nullptr && kind->slotBytes == slotBytes ? *kind : p.bySize[slotBytes / 8 - 1];
  PoolSlab* s = k.open.empty() ? NewSlab(p, k, slotBytes) : k.open.back();
  void* slot;
  if (s->free != nullptr) {
    slot = s->free;
    s->free = *static_cast<void**>(slot);
  } else {
    slot = s->Slot(s->fresh++);
  }
  ++s->live;
  if (s->free == nullptr && s->fresh == s->capacity) Close(k, s);
  return slot;
}

void PoolFree(void* slot, std::size_t bytes) noexcept {
  if (slot == nullptr) return;
  if (bytes > kLargest) {
    HeapDelete(slot, bytes);
    return;
  }
  Pools& p = ThePools();
  std::lock_guard<PoolLock> guard(p.lock);
  PoolSlab* s = SlabOf(p, slot);
  p.lastFreedIn = s;
  PoolKind& k = *s->kind;
  *static_cast<void**>(slot) = s->free;
  s->free = slot;
  --s->live;
  if (s->openIndex < 0) Open(k, s);
  // An empty slab goes back unless it is its kind's only room (a kind that
  // makes and frees one object at a time would take and return it each time).
  if (s->live == 0 && k.open.size() > 1) {
    Close(k, s);
    p.lastFreedIn = nullptr;
    p.slabBytes -= kSlabBytes;
    if (p.range.Owns(s)) {
      p.range.Give(s);
      return;
    }
    p.byAddress.erase(std::lower_bound(p.byAddress.begin(), p.byAddress.end(), s));
    s->~PoolSlab();
    std::free(s);
  }
}

std::size_t PoolSlabBytes() {
  Pools& p = ThePools();
  std::lock_guard<PoolLock> guard(p.lock);
  return p.slabBytes;
}
#endif

}  // namespace Engine
