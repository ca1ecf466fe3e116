// Lifeline: the tiny record a handle reads to learn whether its target still
// exists. It is allocated apart from the target, so a handle that outlives its
// target keeps only these few bytes, never the target's memory.
// Referable: the base of everything a Ref can name (scene objects, components);
// it makes its lifeline on first use and ends it when it is destroyed.
#pragma once

#include <cstdint>

namespace Engine {

class Lifeline {
 public:
  Lifeline(const Lifeline&) = delete;
  Lifeline& operator=(const Lifeline&) = delete;

  bool alive() const { return alive_; }
  // Scene objects live on the main thread only: plain counts suffice.
  void Retain() { ++refs_; }
  void Release() {
    if (--refs_ == 0) Free(this);
  }

 private:
  friend class Referable;
  // Out of line: inlined into every handle's destructor, a plain delete makes
  // the compiler warn of a use after free it cannot rule out. Lifelines come
  // from slabs (see Ref.cpp), not one heap chunk each.
  static Lifeline* Make(bool alive);
  static void Free(Lifeline* l);
  explicit Lifeline(bool alive) : alive_(alive) {}
  ~Lifeline() = default;

  std::uint32_t refs_ = 1;  // the target's own count, plus one per handle
  bool alive_;
};

class Referable {
 public:
  Referable(const Referable&) = delete;
  Referable& operator=(const Referable&) = delete;

  // The target's lifeline, made on first use (objects nobody names pay nothing).
  Lifeline* lifeline() const {
    if (Life() == nullptr) life_ = reinterpret_cast<std::uintptr_t>(Lifeline::Make(!ended())) | (life_ & kEnded);
    return Life();
  }

 protected:
  Referable() = default;
  ~Referable() {
    EndLife();
    if (Lifeline* l = Life()) l->Release();
  }
  // From now on every handle to this target tests false.
  void EndLife() {
    life_ |= kEnded;
    if (Lifeline* l = Life()) l->alive_ = false;
  }

 private:
  // The lifeline's address with the ended flag in its lowest bit (lifelines
  // are 4-aligned): one word, so the classes built on this one can put their
  // small fields right after it.
  static constexpr std::uintptr_t kEnded = 1;
  static_assert(alignof(Lifeline) >= 2);
  Lifeline* Life() const { return reinterpret_cast<Lifeline*>(life_ & ~kEnded); }
  bool ended() const { return (life_ & kEnded) != 0; }
  mutable std::uintptr_t life_ = 0;
};

}  // namespace Engine
