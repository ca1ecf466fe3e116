// Objects made by the hundred thousand (components, the records kept beside
// them) come from shared slabs rather than a heap block each, so the heap's
// 8-byte header is not paid per object. A slab holds objects of one size, and
// of one class where the maker names it (objects of a class tend to live and
// die together, so a burst of short-lived ones does not leave holes among
// long-lived ones of another class). Slots are rounded up to 8 bytes (a size
// that is a multiple of 16 gets 16-aligned slots); a slab that empties goes
// back to the heap.
#pragma once

#include <cstddef>
#include <new>

namespace Engine {

// The slabs of one class of objects.
struct PoolKind;
PoolKind* NewPoolKind();
template <class T>
PoolKind* PoolKindOf() {
  static PoolKind* const kind = NewPoolKind();
  return kind;
}

// Of the given kind (whose objects all have one size: one of another size is
// put with the objects of its size), or of the slabs shared by all objects of
// the size.
void* PoolAllocate(std::size_t bytes, PoolKind* kind = nullptr);
// `bytes` must be the size PoolAllocate was asked for.
void PoolFree(void* p, std::size_t bytes) noexcept;
// Bytes of slabs the pool holds (for tests; 0 in sanitizer builds, where every
// object is its own heap block so that misuse is caught).
std::size_t PoolSlabBytes();

// Objects of a class deriving from this come from the pool. One deleted
// through a pointer to a base needs a virtual destructor: the delete must be
// told the object's own size.
struct Pooled {
  static void* operator new(std::size_t bytes) { return PoolAllocate(bytes); }
  static void operator delete(void* p, std::size_t bytes) noexcept { PoolFree(p, bytes); }
  // Over-aligned classes take the heap's aligned blocks.
  static void* operator new(std::size_t bytes, std::align_val_t a) { return ::operator new(bytes, a); }
  static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept {
    ::operator delete(p, a);
  }
  // Construction in place stays possible.
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void*, void*) noexcept {}
};

// Like Pooled, but in slabs of T's own: for a class whose objects stay long
// after those of other classes of their size are gone.
template <class T>
struct PooledApart : Pooled {
  static void* operator new(std::size_t bytes) { return PoolAllocate(bytes, PoolKindOf<T>()); }
  using Pooled::operator new;
};

// A new T in its class's own slabs (T derives from Pooled).
template <class T>
T* NewPooled() {
  void* slot = PoolAllocate(sizeof(T), PoolKindOf<T>());
  try {
    return ::new (slot) T();
  } catch (...) {
    PoolFree(slot, sizeof(T));
    throw;
  }
}

}  // namespace Engine
