// The block graph's records and the two sets a block keeps: its neighbour set
// (the few blocks touching its faces, in the order they were linked) and its
// structure set (every block reachable by following neighbour links, in walk
// order).
//
// A BlockRecord is what the block rules still read of a block once it is gone:
// its neighbour set, its walk mark and a handle that tests false from its
// destruction on. The block holds its record while it exists; neighbour sets
// and recorded structure sets hold the records they name. The last holder frees
// a record; records of removed blocks that only name each other are found and
// freed by their BlockGraph.
//
// Structure sets are values: each block owns its own and no change to one is seen
// through another. Recomputations over one structure give equal contents, so a
// walk's result is built once and shared behind an immutable pointer; the one
// change ever made to a recorded set (a breaking block leaving its own) is kept
// beside the shared part.
#pragma once

#include "Engine/Core/Ref.h"
#include "Engine/Core/SmallPool.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Quarrystead::BuildSystem {

class Block;
class BlockGraph;
struct BlockRecord;
using BlockRef = Engine::Ref<Block>;

void Retain(BlockRecord* r);
void Release(BlockRecord* r);

// A counted handle to a record: the record stays while one exists.
class BlockRecordRef {
 public:
  BlockRecordRef() = default;
  explicit BlockRecordRef(BlockRecord* r) : r_(r) {
    if (r_ != nullptr) Retain(r_);
  }
  BlockRecordRef(const BlockRecordRef& o) : BlockRecordRef(o.r_) {}
  BlockRecordRef(BlockRecordRef&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  BlockRecordRef& operator=(BlockRecordRef o) noexcept {
    std::swap(r_, o.r_);
    return *this;
  }
  ~BlockRecordRef() {
    if (r_ != nullptr) Release(r_);
  }
  BlockRecord* get() const { return r_; }
  BlockRecord* operator->() const { return r_; }
  BlockRecord& operator*() const { return *r_; }
  explicit operator bool() const { return r_ != nullptr; }

 private:
  BlockRecord* r_ = nullptr;
};

class NeighborSet {
 public:
  NeighborSet() = default;
  // A copy names the same records (a snapshot to loop over while the set changes).
  NeighborSet(const NeighborSet& o);
  NeighborSet& operator=(const NeighborSet&) = delete;
  ~NeighborSet() { ReleaseAll(); }

  bool Contains(const BlockRecord* r) const;
  // By identity: also answers for a block that is gone.
  bool Contains(const BlockRef& b) const;
  // Adds `r` unless present; true when added.
  bool Add(BlockRecord* r);
  // Removes `r` if present, keeping the order of the rest; true when removed.
  bool Remove(const BlockRecord* r);
  void Clear();
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  // The members as block handles, in link order.
  class Iterator {
   public:
    explicit Iterator(BlockRecord* const* p) : p_(p) {}
    const BlockRef& operator*() const;
    const BlockRef* operator->() const { return &**this; }
    Iterator& operator++() {
      ++p_;
      return *this;
    }
    Iterator operator+(std::ptrdiff_t n) const { return Iterator(p_ + n); }
    bool operator==(const Iterator&) const = default;

   private:
    BlockRecord* const* p_;
  };
  Iterator begin() const { return Iterator(items()); }
  Iterator end() const { return Iterator(items() + size_); }
  std::span<BlockRecord* const> records() const { return {items(), size_}; }

  // Drops every member without counting a link change (the record is going).
  void ReleaseAll();

 private:
  friend class BlockGraph;
  // Empties the set without letting go of the members (the graph frees a
  // group of records that name each other at once).
  void Forget();
  // Six faces fit in place; walks over big structures read them without
  // chasing another allocation.
  static constexpr std::size_t kInline = 6;
  BlockRecord* const* items() const { return heap_ ? heap_->data() : inline_; }
  BlockRecord** items() { return heap_ ? heap_->data() : inline_; }
  void Push(BlockRecord* r);

  BlockRecord* inline_[kInline] = {};
  std::unique_ptr<std::vector<BlockRecord*>> heap_;
  std::uint32_t size_ = 0;
};

// Apart from other objects of its size: a record stays while a recorded set
// names its block, long after the block's other parts are gone.
struct BlockRecord : Engine::PooledApart<BlockRecord> {
  explicit BlockRecord(BlockRef b) : block(std::move(b)) {}
  BlockRecord(const BlockRecord&) = delete;
  BlockRecord& operator=(const BlockRecord&) = delete;

  static constexpr std::uint32_t kNotBuried = ~std::uint32_t{0};

  BlockRef block;  // tests false from the block's destruction on
  NeighborSet neighbors;
  BlockGraph* graph = nullptr;  // joined when the block first links or walks
  unsigned walkMark = 0;
  std::uint32_t refs = 0;
  std::uint32_t buriedSlot = kNotBuried;  // in the graph's list of records of removed blocks
  std::uint32_t scratch = 0;              // the graph's cycle search and back-reach pass
};

inline const BlockRef& NeighborSet::Iterator::operator*() const { return (*p_)->block; }

// What a support answer depends on: the physics world's geometry, the links
// added anywhere in the scene, and the tags of scene objects. Between changes of
// these, blocks only ever stop supporting (they lose neighbours or are destroyed).
struct SupportKey {
  std::uint64_t geometry = ~std::uint64_t{0};
  std::uint64_t links = 0;
  std::uint64_t tags = 0;
  bool operator==(const SupportKey&) const = default;
};

// The immutable result of one walk over a structure.
struct StructureMembers {
  StructureMembers() = default;
  StructureMembers(const StructureMembers&) = delete;
  StructureMembers& operator=(const StructureMembers&) = delete;
  ~StructureMembers();
  void Add(BlockRecord* r);

  std::vector<BlockRecord*> records;  // walk order; each one counted
  // The records by address, built on the first membership question (a sorted
  // list: a fifth of a hash set's bytes, and these stay as long as the set).
  mutable std::vector<const BlockRecord*> index;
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
  bool Contains(const BlockRecord* r) const;
  // By identity: also answers for a block that is gone.
  bool Contains(const BlockRef& b) const;
  // Takes `r` out of this set only.
  void Remove(const BlockRecord* r);
  const std::shared_ptr<const StructureMembers>& members() const { return members_; }
  const BlockRecord* removed() const { return removed_; }

  // Calls f(BlockRecord&) for each member in walk order.
  template <class F>
  void ForEachRecord(F&& f) const {
    if (!members_) return;
    for (BlockRecord* r : members_->records)
      if (r != removed_) f(*r);
  }
  // Calls f(const BlockRef&) for each member in walk order.
  template <class F>
  void ForEach(F&& f) const {
    ForEachRecord([&](const BlockRecord& r) { f(r.block); });
  }
  std::vector<BlockRef> ToVector() const;

 private:
  std::shared_ptr<const StructureMembers> members_;
  const BlockRecord* removed_ = nullptr;
};

}  // namespace Quarrystead::BuildSystem
