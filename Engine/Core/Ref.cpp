// Reading through a dead handle stops with a message naming the handle's type;
// lifelines are made and freed here.
#include "Engine/Core/Ref.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace Engine {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer sees each lifeline as its own allocation and so catches any
// use of one after its last holder let go.
Lifeline* Lifeline::Make(bool alive) { return new Lifeline(alive); }
void Lifeline::Free(Lifeline* l) { delete l; }
#else
namespace {

// There is a lifeline for nearly every object and component, and the heap would
// spend a 32-byte chunk on each 8-byte record. They come from slabs instead;
// freed slots are reused first, so a long game keeps only its busiest moment's
// worth. Slabs are never given back.
union Slot {
  Slot* next;
  alignas(Lifeline) unsigned char bytes[sizeof(Lifeline)];
};

struct Slabs {
  std::mutex lock;  // handles are made on the main thread, but nothing else needs to know
  Slot* free = nullptr;
  std::vector<Slot*> slabs;
};

Slabs& Pool() {
  static Slabs* pool = new Slabs;  // outlives every static handle
  return *pool;
}

constexpr std::size_t kSlotsPerSlab = 4096;

}  // namespace

Lifeline* Lifeline::Make(bool alive) {
  Slabs& p = Pool();
  Slot* s;
  {
    std::lock_guard<std::mutex> guard(p.lock);
    if (p.free == nullptr) {
      Slot* slab = static_cast<Slot*>(::operator new(sizeof(Slot) * kSlotsPerSlab));
      p.slabs.push_back(slab);
      for (std::size_t i = kSlotsPerSlab; i-- > 0;) {
        slab[i].next = p.free;
        p.free = &slab[i];
      }
    }
    s = p.free;
    p.free = s->next;
  }
  return new (s->bytes) Lifeline(alive);
}

void Lifeline::Free(Lifeline* l) {
  l->~Lifeline();
  Slot* s = reinterpret_cast<Slot*>(l);
  Slabs& p = Pool();
  std::lock_guard<std::mutex> guard(p.lock);
  s->next = p.free;
  p.free = s;
}
#endif

namespace detail {

void ReadThroughDeadHandle(const char* where) {
  std::fprintf(stderr, "[core] read through a handle whose target was destroyed: %s\n", where);
  std::abort();
}

}  // namespace detail
}  // namespace Engine
