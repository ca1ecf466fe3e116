// The block graph's records and the two sets a block keeps: its neighbour set
// (the few blocks touching its faces, in the order they were linked) and its
// structure set (every block reachable by following neighbour links). Structure
// sets are walked in the order their blocks were made.
//
// A BlockRecord is what the block rules still read of a block once it is gone:
// its neighbour set, its walk mark and a handle that tests false from its
// destruction on. The block holds its record while it exists; neighbour sets
// and recorded structure sets hold the records they name. The last holder frees
// a record; records of removed blocks that only name each other are found and
// freed by their BlockGraph.
//
// Structure sets are values: no change to one block's set is seen through
// another's. Recomputations over one structure give equal contents, so blocks
// whose sets are equal hold one StructureCell, and a recomputation that gives
// every holder the same new set changes the cell once instead of each holder
// (see BlockGraph).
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
  // Links are changed through the graph, which notes each change.
  friend class BlockGraph;
  // Adds `r` unless present; true when added.
  bool Add(BlockRecord* r);
  // Removes `r` if present, keeping the order of the rest; true when removed.
  bool Remove(const BlockRecord* r);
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
  bool snapshot_ = false;  // a copy: its members are not linked from it
};

// Apart from other objects of its size: a record stays while a recorded set
// names its block, long after the block's other parts are gone.
struct BlockRecord : Engine::PooledApart<BlockRecord> {
  explicit BlockRecord(BlockRef b);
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
  std::uint32_t made;                     // the order blocks were made in
  std::uint32_t linkedFrom = 0;           // neighbour sets naming this record
};

inline const BlockRef& NeighborSet::Iterator::operator*() const { return (*p_)->block; }

// A block's neighbour set as its component shows it: read it, snapshot it
// (`const NeighborSet n = block->neighboringBlocks;`) or empty it.
class NeighborLinks {
 public:
  explicit NeighborLinks(BlockRecord& r) : r_(&r) {}
  NeighborLinks(const NeighborLinks&) = delete;
  NeighborLinks& operator=(const NeighborLinks&) = delete;

  operator const NeighborSet&() const { return r_->neighbors; }
  bool Contains(const BlockRecord* r) const { return r_->neighbors.Contains(r); }
  bool Contains(const BlockRef& b) const { return r_->neighbors.Contains(b); }
  bool empty() const { return r_->neighbors.empty(); }
  std::size_t size() const { return r_->neighbors.size(); }
  NeighborSet::Iterator begin() const { return r_->neighbors.begin(); }
  NeighborSet::Iterator end() const { return r_->neighbors.end(); }
  std::span<BlockRecord* const> records() const { return r_->neighbors.records(); }
  // Unlinks every neighbour from this block (one way), as a link change.
  void Clear();

 private:
  BlockRecord* r_;
};

// What a support answer depends on: the physics world's geometry, the links
// added anywhere in the scene, and the tags of scene objects. Between changes of
// these, blocks only ever stop supporting (they lose neighbours or are destroyed).
struct SupportKey {
  std::uint64_t geometry = ~std::uint64_t{0};
  std::uint64_t links = 0;
  std::uint64_t tags = 0;
  bool operator==(const SupportKey&) const = default;
};

// The members of a structure, in the order they were found. Sets hold a prefix
// of it; the one cell that owns it may append to it (sets that held the shorter
// prefix keep seeing only that).
struct StructureMembers {
  StructureMembers() = default;
  StructureMembers(const StructureMembers&) = delete;
  StructureMembers& operator=(const StructureMembers&) = delete;
  ~StructureMembers();
  void Add(BlockRecord* r);

  // Whether `r` is one of the first `length` members. Compares addresses only,
  // so it may be asked of a record that has since been freed.
  bool Has(const BlockRecord* r, std::size_t length) const;
  // The members in the order their blocks were made.
  const std::vector<BlockRecord*>& InOrderMade() const;
  // The first `length` of them (a set older than the latest growth) in that order.
  std::vector<BlockRecord*> OlderInOrderMade(std::size_t length) const;

  std::vector<BlockRecord*> records;  // each one counted
  std::uint32_t newestMade = 0;       // no member was made after this
  // Support-search cursor: members before it were found not to support at `supportKey`.
  mutable SupportKey supportKey;
  mutable std::size_t supportCursor = 0;

 private:
  // The members by address, built on the first question: a sorted part and the
  // few appended since, merged in once they are more than a few.
  mutable std::vector<const BlockRecord*> index_;
  mutable std::size_t indexed_ = 0;
  mutable std::vector<BlockRecord*> inOrder_;
};

// A sorted list of records left out of a set (blocks that broke away).
using GoneList = std::vector<const BlockRecord*>;

class StructureSet {
 public:
  StructureSet() = default;
  explicit StructureSet(std::shared_ptr<const StructureMembers> m)
      : members_(std::move(m)), length_(members_ ? members_->records.size() : 0) {}
  StructureSet(std::shared_ptr<const StructureMembers> m, std::size_t length,
               std::shared_ptr<const GoneList> gone)
      : members_(std::move(m)), length_(length), gone_(std::move(gone)) {}

  bool empty() const { return size() == 0; }
  std::size_t size() const { return length_ - (gone_ ? gone_->size() : 0); }
  bool Contains(const BlockRecord* r) const;
  // By identity: also answers for a block that is gone.
  bool Contains(const BlockRef& b) const;
  // Takes `r` out of this set only.
  void Remove(const BlockRecord* r);
  const std::shared_ptr<const StructureMembers>& members() const { return members_; }
  std::size_t length() const { return length_; }
  // Whether `r`, one of the first `length()` members, is left out. Compares addresses only.
  bool IsGone(const BlockRecord* r) const;
  const std::shared_ptr<const GoneList>& gone() const { return gone_; }

  // Calls f(BlockRecord&) for each member, in the order their blocks were made.
  template <class F>
  void ForEachRecord(F&& f) const {
    if (!members_) return;
    if (length_ < members_->records.size()) {
      const std::vector<BlockRecord*> older = members_->OlderInOrderMade(length_);
      for (BlockRecord* r : older)
        if (!IsGone(r)) f(*r);
      return;
    }
    // By place, not by iterator: nothing may grow the members meanwhile, but
    // if something did this would still be safe.
    const std::vector<BlockRecord*>& inOrder = members_->InOrderMade();
    for (std::size_t i = 0; i < inOrder.size() && i < length_; ++i)
      if (!IsGone(inOrder[i])) f(*inOrder[i]);
  }
  // Calls f(BlockRecord&) for each member, in no particular order.
  template <class F>
  void ForEachRecordUnordered(F&& f) const {
    if (!members_) return;
    for (std::size_t i = 0; i < length_; ++i)
      if (!IsGone(members_->records[i])) f(*members_->records[i]);
  }
  // Calls f(const BlockRef&) for each member, in the order their blocks were made.
  template <class F>
  void ForEach(F&& f) const {
    ForEachRecord([&](const BlockRecord& r) { f(r.block); });
  }
  std::vector<BlockRef> ToVector() const;

 private:
  std::shared_ptr<const StructureMembers> members_;
  std::size_t length_ = 0;
  std::shared_ptr<const GoneList> gone_;
};

// The set that every block holding the cell has. A shared cell extends its own
// members as its structure grows; a private one holds a set no other block has.
struct StructureCell {
  StructureSet content;
  std::shared_ptr<StructureMembers> growing;  // the content's members; none in a private cell
  BlockGraph* graph = nullptr;
  std::uint32_t holders = 0;
  // Members carrying this mark in their record are members (a quick test).
  unsigned mark = 0;
  // Every member reaches every other along links, but for dead ends (see
  // BlockGraph::DeadEnd), which only are reached (so each other one's walk
  // finds exactly the content, plus what was linked to it since `stamp`).
  bool allReachEachOther = false;
  // Else: whether the members that do not reach where the walk began have lost the mark.
  bool reachBackKnown = false;
  // The graph's link-change count when the content was last all its members reach.
  std::uint64_t stamp = 0;
  // Members that are standing or loose but do not hold the cell: they need
  // telling when it changes. Unknown until first needed; then kept up.
  bool straysKnown = false;
  std::vector<BlockRecord*> strays;
};

// A block's structure set: the cell it holds.
class StructureSlot {
 public:
  StructureSlot() = default;
  StructureSlot(const StructureSlot&) = delete;
  StructureSlot& operator=(const StructureSlot&) = delete;
  ~StructureSlot() { Clear(); }

  const StructureSet& value() const;
  operator const StructureSet&() const { return value(); }
  bool empty() const { return value().empty(); }
  std::size_t size() const { return value().size(); }
  bool Contains(const BlockRecord* r) const { return value().Contains(r); }
  bool Contains(const BlockRef& b) const { return value().Contains(b); }
  const std::shared_ptr<const StructureMembers>& members() const { return value().members(); }
  bool IsGone(const BlockRecord* r) const { return value().IsGone(r); }
  template <class F>
  void ForEach(F&& f) const {
    value().ForEach(f);
  }
  std::vector<BlockRef> ToVector() const { return value().ToVector(); }

  // Takes `r` out of this block's set only.
  void Remove(const BlockRecord* r);
  // The set becomes empty.
  void Clear();
  StructureCell* cell() const { return cell_; }

 private:
  friend class BlockGraph;
  StructureCell* cell_ = nullptr;
};

}  // namespace Quarrystead::BuildSystem
