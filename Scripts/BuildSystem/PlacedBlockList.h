// The building manager's list of placed blocks: kept in placing order, with
// removal of a block's first occurrence in constant time (a collapse hands back
// thousands in one frame), and an index of cells so that "the first block in
// placing order near this point" costs the same however many blocks stand.
#pragma once

#include "Engine/Core/FlatMap.h"
#include "Engine/Core/GameObject.h"

#include <cstdint>
#include <vector>

namespace Quarrystead::BuildSystem {

class PlacedBlockList {
 public:
  void Add(const Engine::Ref<Engine::GameObject>& block);
  // Removes the first occurrence of `block`; false when it is not listed.
  bool Remove(const Engine::Ref<Engine::GameObject>& block);
  bool Contains(const Engine::Ref<Engine::GameObject>& block) const {
    return first_.Find(IdentityKey(block)) != nullptr;
  }
  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  // The first listed block, in placing order, whose world position lies closer
  // than `radius` (at most 0.5) to `point`; none when there is none. Blocks are
  // found by the cell they were listed in, so a listed block must not be moved.
  Engine::Ref<Engine::GameObject> FirstWithin(Engine::vec3 point, float radius) const;

  std::vector<Engine::Ref<Engine::GameObject>> ToVector() const;

 private:
  using CellKey = std::uint64_t;
  using Slot = std::uint32_t;
  static constexpr Slot kNoSlot = ~Slot{0};
  static bool KeyOf(Engine::vec3 cell, CellKey& key);
  static std::uint64_t IdentityKey(const Engine::Ref<Engine::GameObject>& block) {
    return reinterpret_cast<std::uintptr_t>(block.Identity());
  }
  void IndexSlot(Slot slot);
  void Compact();

  std::vector<Engine::Ref<Engine::GameObject>> slots_;  // null where removed
  struct Occurrences {
    Slot first;
    std::uint32_t count;
  };
  // By handle identity: an address may be reused once its object is freed.
  Engine::FlatMap<Occurrences> first_;
  // The slots of each grid cell (of the block's position when it was listed),
  // in order: the first and last here, the rest linked through nextInCell_.
  // A query unlinks the removed or destroyed slots it meets (so a cell where
  // blocks keep coming and going stays as short as its standing blocks).
  struct CellSlots {
    Slot head, tail;
  };
  mutable Engine::FlatMap<CellSlots> cells_;
  mutable std::vector<Slot> nextInCell_;  // per slot; kNoSlot ends a cell's chain
  // Slots whose position has no cell (far outside the world, or not finite).
  std::vector<Slot> unindexed_;
  // Every indexed block stood exactly on a grid point when listed.
  bool allOnGrid_ = true;
  std::size_t live_ = 0;
};

}  // namespace Quarrystead::BuildSystem
