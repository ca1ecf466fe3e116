// Set operations behind the block graph, and the counting of records.
#include "Scripts/BuildSystem/BlockSets.h"

#include "Scripts/BuildSystem/BlockGraph.h"

#include <algorithm>

namespace Quarrystead::BuildSystem {

void Retain(BlockRecord* r) { ++r->refs; }

void Release(BlockRecord* r) {
  if (--r->refs != 0) return;
  if (r->graph != nullptr)
    r->graph->Free(r);
  else
    delete r;
}

// ---------------------------------------------------------------- neighbour sets

NeighborSet::NeighborSet(const NeighborSet& o) {
  for (BlockRecord* r : o.records()) {
    Retain(r);
    Push(r);
  }
}

void NeighborSet::Push(BlockRecord* r) {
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
  Push(r);
  r->graph->LinksChanged(true);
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
    for (; i + 1 < size_; ++i) items[i] = items[i + 1];
    items[size_ - 1] = nullptr;
  }
  --size_;
  gone->graph->LinksChanged(false);
  Release(gone);
  return true;
}

void NeighborSet::Clear() {
  if (size_ == 0) return;
  BlockGraph* graph = items()[0]->graph;
  ReleaseAll();
  graph->LinksChanged(false);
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
  for (std::size_t i = 0; i < n; ++i) Release(held[i]);
}

void NeighborSet::Forget() {
  heap_.reset();
  std::fill(std::begin(inline_), std::end(inline_), nullptr);
  size_ = 0;
}

// ---------------------------------------------------------------- structure sets

StructureMembers::~StructureMembers() {
  for (BlockRecord* r : records) Release(r);
}

void StructureMembers::Add(BlockRecord* r) {
  Retain(r);
  records.push_back(r);
}

static bool InMembers(const StructureMembers& m, const BlockRecord* r) {
  if (m.index.empty() && !m.records.empty()) {
    m.index.assign(m.records.begin(), m.records.end());
    std::sort(m.index.begin(), m.index.end());
  }
  return std::binary_search(m.index.begin(), m.index.end(), r);
}

std::size_t StructureSet::size() const {
  if (!members_) return 0;
  const std::size_t n = members_->records.size();
  return removed_ != nullptr ? n - 1 : n;
}

bool StructureSet::Contains(const BlockRecord* r) const {
  return members_ && r != removed_ && InMembers(*members_, r);
}

bool StructureSet::Contains(const BlockRef& b) const {
  bool found = false;
  ForEachRecord([&](const BlockRecord& r) { found |= r.block == b; });
  return found;
}

void StructureSet::Remove(const BlockRecord* r) {
  if (!Contains(r)) return;
  if (removed_ == nullptr) {
    removed_ = r;
    return;
  }
  // A second removal from one recorded set: give this set its own copy.
  auto copy = std::make_shared<StructureMembers>();
  ForEachRecord([&](BlockRecord& m) {
    if (&m != r) copy->Add(&m);
  });
  members_ = std::move(copy);
  removed_ = nullptr;
}

std::vector<BlockRef> StructureSet::ToVector() const {
  std::vector<BlockRef> out;
  out.reserve(size());
  ForEach([&](const BlockRef& b) { out.push_back(b); });
  return out;
}

}  // namespace Quarrystead::BuildSystem
