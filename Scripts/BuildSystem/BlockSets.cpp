// Set operations behind the block graph, and the counting of records.
#include "Scripts/BuildSystem/BlockSets.h"

#include "Scripts/BuildSystem/BlockGraph.h"

#include <algorithm>
#include <atomic>

namespace Quarrystead::BuildSystem {

// Keeps records alive by counting their holders, and builds the neighbour and structure sets on
// that count. A linked neighbour entry holds one count and adds one to linkedFrom, while a
// snapshot's entry holds the count alone. StructureMembers::Add only appends, so several
// StructureSets can share one list, each seeing its own prefix less its own gone list. Const
// queries fill in lookup tables over that list, so two threads must not query it at once. Changes
// made through a block's slot go to BlockGraph.
void Retain(BlockRecord* r) { ++r->refs; }

void Release(BlockRecord* r) {
  // A new record starts at a count of zero, so it needs a Retain before its first Release.
  if (--r->refs != 0) return;
  if (r->graph != nullptr)
    r->graph->Free(r);
  else
    delete r;
}

// The first record gets number 1, which leaves 0 as the newestMade of an empty member list.
// Relaxed order is enough, since the counter publishes no other data.
static std::atomic<std::uint32_t> blocksMade{0};

BlockRecord::BlockRecord(BlockRef b)
    : block(std::move(b)), made(blocksMade.fetch_add(1, std::memory_order_relaxed) + 1) {}

// ---------------------------------------------------------------- neighbour sets

NeighborSet::NeighborSet(const NeighborSet& o) : snapshot_(true) {
  for (BlockRecord* r : o.records()) {
    Retain(r);
    Push(r);
  }
}

void NeighborSet::Push(BlockRecord* r) {
  // The seventh member moves the first six to the heap. The set then stays there, even if it
  // shrinks, until ReleaseAll or Forget.
  if (!heap_ && size_ == kInline) {
    heap_ = std::make_unique<std::vector<BlockRecord*>>(inline_, inline_ + kInline);
    std::fill(std::begin(inline_), std::end(inline_), nullptr);
  }
  if (heap_)
    heap_->push_back(r);
  else
    inline_[size_] = r;
  ++size_;
}

bool NeighborSet::Contains(const BlockRecord* r) const {
  for (const BlockRecord* m : records())
    if (m == r) return true;
  return false;
}

bool NeighborSet::Contains(const BlockRef& b) const {
  for (const BlockRecord* m : records())
    if (m->block == b) return true;
  return false;
}

bool NeighborSet::Add(BlockRecord* r) {
  if (Contains(r)) return false;
  Retain(r);
  ++r->linkedFrom;
  Push(r);
  return true;
}

bool NeighborSet::Remove(const BlockRecord* r) {
  BlockRecord** items = this->items();
  std::size_t i = 0;
  while (i < size_ && items[i] != r) ++i;
  if (i == size_) return false;
  BlockRecord* gone = items[i];
  if (heap_) {
    heap_->erase(heap_->begin() + std::ptrdiff_t(i));
  } else {
    // Shifting keeps link order: removing b from a, b, c leaves a, c and a cleared third slot.
    for (; i + 1 < size_; ++i) items[i] = items[i + 1];
    items[size_ - 1] = nullptr;
  }
  --size_;
  --gone->linkedFrom;
  // Comes last because it may free the record; the set no longer names it by now.
  Release(gone);
  return true;
}

void NeighborSet::ReleaseAll() {
  if (size_ == 0) return;
  // Emptied first: a release may free records that reach back to this set.
  const std::size_t n = size_;
  BlockRecord* local[kInline];
  std::unique_ptr<std::vector<BlockRecord*>> heap = std::move(heap_);
  if (!heap) std::copy(inline_, inline_ + n, local);
  std::fill(std::begin(inline_), std::end(inline_), nullptr);
  size_ = 0;
  BlockRecord* const* held = heap ? heap->data() : local;
  // Link counts drop in a pass of their own, while every record is still held, so no release runs
  // with the links half counted. A snapshot never raised them.
  if (!snapshot_)
    for (std::size_t i = 0; i < n; ++i) --held[i]->linkedFrom;
  for (std::size_t i = 0; i < n; ++i) Release(held[i]);
}

void NeighborSet::Forget() {
  heap_.reset();
  std::fill(std::begin(inline_), std::end(inline_), nullptr);
  size_ = 0;
}

void NeighborLinks::Clear() {
  if (r_->graph != nullptr) r_->graph->ClearLinks(*r_);
}

// ---------------------------------------------------------------- structure members

StructureMembers::~StructureMembers() {
  for (BlockRecord* r : records) Release(r);
}

void StructureMembers::Add(BlockRecord* r) {
  Retain(r);
  records.push_back(r);
  newestMade = std::max(newestMade, r->made);
}

bool StructureMembers::Has(const BlockRecord* r, std::size_t length) const {
  // The index may also cover later members and would wrongly answer yes for them, so a shorter
  // prefix is scanned directly.
  if (length < records.size())
    return std::find(records.begin(), records.begin() + std::ptrdiff_t(length), r) !=
           records.begin() + std::ptrdiff_t(length);
  // Members appended since the index was sorted are looked through one by one
  // until there are enough of them to merge in.
  constexpr std::size_t kLooseTail = 64;
  // With 200 members and no index, the first question sorts all 200. The next 64 additions are
  // scanned one by one; a question after the 65th sorts those 65 and merges them in.
  if (records.size() - indexed_ > kLooseTail) {
    const auto middle = index_.size();
    index_.insert(index_.end(), records.begin() + std::ptrdiff_t(indexed_), records.end());
    std::sort(index_.begin() + std::ptrdiff_t(middle), index_.end());
    std::inplace_merge(index_.begin(), index_.begin() + std::ptrdiff_t(middle), index_.end());
    indexed_ = records.size();
  }
  if (std::binary_search(index_.begin(), index_.end(), r)) return true;
  return std::find(records.begin() + std::ptrdiff_t(indexed_), records.end(), r) != records.end();
}

static bool MadeEarlier(const BlockRecord* a, const BlockRecord* b) { return a->made < b->made; }

const std::vector<BlockRecord*>& StructureMembers::InOrderMade() const {
  // The cache covers the first `had` members found, so only later ones need sorting. Callers get
  // the cache itself, and a call after growth may move its storage.
  const std::size_t had = inOrder_.size();
  if (had == records.size()) return inOrder_;
  inOrder_.insert(inOrder_.end(), records.begin() + std::ptrdiff_t(had), records.end());
  // Blocks placed onto a structure were made after its members: most growth
  // only appends in order.
  std::sort(inOrder_.begin() + std::ptrdiff_t(had), inOrder_.end(), MadeEarlier);
  std::inplace_merge(inOrder_.begin(), inOrder_.begin() + std::ptrdiff_t(had), inOrder_.end(), MadeEarlier);
  return inOrder_;
}

std::vector<BlockRecord*> StructureMembers::OlderInOrderMade(std::size_t length) const {
  std::vector<BlockRecord*> out(records.begin(), records.begin() + std::ptrdiff_t(length));
  std::sort(out.begin(), out.end(), MadeEarlier);
  return out;
}

// ---------------------------------------------------------------- structure sets

bool StructureSet::IsGone(const BlockRecord* r) const {
  return gone_ && std::binary_search(gone_->begin(), gone_->end(), r);
}

bool StructureSet::Contains(const BlockRecord* r) const {
  return members_ && members_->Has(r, length_) && !IsGone(r);
}

bool StructureSet::Contains(const BlockRef& b) const {
  bool found = false;
  ForEachRecordUnordered([&](const BlockRecord& r) { found |= r.block == b; });
  return found;
}

void StructureSet::Remove(const BlockRecord* r) {
  // Keeps strangers and duplicates out of the gone list, whose length size() subtracts.
  if (!Contains(r)) return;
  // Copies of this set may share the old list, so a changed copy replaces it and theirs stays as
  // it was.
  auto gone = gone_ ? std::make_shared<GoneList>(*gone_) : std::make_shared<GoneList>();
  gone->insert(std::upper_bound(gone->begin(), gone->end(), r), r);
  gone_ = std::move(gone);
}

std::vector<BlockRef> StructureSet::ToVector() const {
  std::vector<BlockRef> out;
  out.reserve(size());
  ForEach([&](const BlockRef& b) { out.push_back(b); });
  return out;
}

const StructureSet& StructureSlot::value() const {
  static const StructureSet none;
  return cell_ != nullptr ? cell_->content : none;
}

void StructureSlot::Remove(const BlockRecord* r) { BlockGraph::Remove(*this, r); }

void StructureSlot::Clear() { BlockGraph::Clear(*this); }

}  // namespace Quarrystead::BuildSystem
