// The two sets a block keeps: its neighbour set (the few blocks touching its faces,
// in the order they were linked) and its structure set (every block reachable by
// following neighbour links, in walk order).
//
// Structure sets are values: each block owns its own and no change to one is seen
// through another. Recomputations over one structure give equal contents, so a
// walk's result is built once and shared behind an immutable pointer; the one
// change ever made to a recorded set (a breaking block leaving its own) is kept
// beside the shared part.
#pragma once

#include "Engine/Core/Ref.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

namespace Quarrystead::BuildSystem {

class Block;
using BlockRef = Engine::Ref<Block>;

class NeighborSet {
 public:
  // Counters over every neighbour set of the program: any change, and additions.
  static std::uint64_t Changes() { return changes_; }
  static std::uint64_t Additions() { return additions_; }

  bool Contains(const Block* b) const;
  // Adds `b` unless present; true when added.
  bool Add(const BlockRef& b);
  // Removes `b` if present, keeping the order of the rest; true when removed.
  bool Remove(const Block* b);
  void Clear();
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const BlockRef* begin() const { return onHeap_ ? heap_.data() : inline_; }
  const BlockRef* end() const { return begin() + size_; }

 private:
  // Six faces fit in place; walks over big structures read them without
  // chasing another allocation.
  static constexpr std::size_t kInline = 6;
  BlockRef* data() { return onHeap_ ? heap_.data() : inline_; }

  BlockRef inline_[kInline];
  std::vector<BlockRef> heap_;
  std::uint32_t size_ = 0;
  bool onHeap_ = false;
  static std::uint64_t changes_;
  static std::uint64_t additions_;
};

// What a support answer depends on: the physics world's geometry, the links
// added anywhere, and the tags of scene objects. Between changes of these,
// blocks only ever stop supporting (they lose neighbours or are destroyed).
struct SupportKey {
  std::uint64_t geometry = ~std::uint64_t{0};
  std::uint64_t links = 0;
  std::uint64_t tags = 0;
  bool operator==(const SupportKey&) const = default;
};

// The immutable result of one walk over a structure.
struct StructureMembers {
  std::vector<BlockRef> blocks;  // walk order
  // Built on the first membership question.
  mutable std::unordered_set<const Block*> index;
  // Support-search cursor: members before it were found not to support at `supportKey`.
  mutable SupportKey supportKey;
  mutable std::size_t supportCursor = 0;
};

class StructureSet {
 public:
  StructureSet() = default;
  explicit StructureSet(std::shared_ptr<const StructureMembers> m) : members_(std::move(m)) {}

  bool empty() const { return size() == 0; }
  std::size_t size() const;
  bool Contains(const Block* b) const;
  // Takes `b` out of this set only.
  void Remove(const Block* b);
  const std::shared_ptr<const StructureMembers>& members() const { return members_; }
  const Block* removed() const { return removed_; }

  // Calls f(const BlockRef&) for each member in walk order.
  template <class F>
  void ForEach(F&& f) const {
    if (!members_) return;
    for (const BlockRef& b : members_->blocks)
      if (!b.Is(removed_)) f(b);
  }
  std::vector<BlockRef> ToVector() const;

 private:
  std::shared_ptr<const StructureMembers> members_;
  const Block* removed_ = nullptr;
};

}  // namespace Quarrystead::BuildSystem
