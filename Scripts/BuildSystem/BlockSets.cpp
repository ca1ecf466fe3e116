// Set operations behind the block graph.
#include "Scripts/BuildSystem/BlockSets.h"

#include <algorithm>

namespace Quarrystead::BuildSystem {

std::uint64_t NeighborSet::changes_ = 0;
std::uint64_t NeighborSet::additions_ = 0;

bool NeighborSet::Contains(const Block* b) const {
  for (const BlockRef& r : *this)
    if (r.Is(b)) return true;
  return false;
}

bool NeighborSet::Add(const BlockRef& b) {
  if (Contains(b.Get())) return false;
  if (!onHeap_ && size_ == kInline) {
    heap_.assign(inline_, inline_ + kInline);
    for (auto& r : inline_) r.Reset();
    onHeap_ = true;
  }
  if (onHeap_)
    heap_.push_back(b);
  else
    inline_[size_] = b;
  ++size_;
  ++changes_;
  ++additions_;
  return true;
}

bool NeighborSet::Remove(const Block* b) {
  BlockRef* items = data();
  std::size_t i = 0;
  while (i < size_ && !items[i].Is(b)) ++i;
  if (i == size_) return false;
  if (onHeap_) {
    heap_.erase(heap_.begin() + std::ptrdiff_t(i));
  } else {
    for (; i + 1 < size_; ++i) items[i] = std::move(items[i + 1]);
    items[size_ - 1].Reset();
  }
  --size_;
  ++changes_;
  return true;
}

void NeighborSet::Clear() {
  if (size_ == 0) return;
  for (auto& r : inline_) r.Reset();
  heap_.clear();
  onHeap_ = false;
  size_ = 0;
  ++changes_;
}

static bool InMembers(const StructureMembers& m, const Block* b) {
  if (m.index.empty() && !m.blocks.empty()) {
    m.index.reserve(m.blocks.size());
    for (const BlockRef& r : m.blocks) m.index.insert(r.Get());
  }
  return m.index.count(b) != 0;
}

std::size_t StructureSet::size() const {
  if (!members_) return 0;
  const std::size_t n = members_->blocks.size();
  return removed_ != nullptr ? n - 1 : n;
}

bool StructureSet::Contains(const Block* b) const {
  return members_ && b != removed_ && InMembers(*members_, b);
}

void StructureSet::Remove(const Block* b) {
  if (!Contains(b)) return;
  if (removed_ == nullptr) {
    removed_ = b;
    return;
  }
  // A second removal from one recorded set: give this set its own copy.
  auto copy = std::make_shared<StructureMembers>();
  ForEach([&](const BlockRef& r) {
    if (!r.Is(b)) copy->blocks.push_back(r);
  });
  members_ = std::move(copy);
  removed_ = nullptr;
}

std::vector<BlockRef> StructureSet::ToVector() const {
  std::vector<BlockRef> out;
  out.reserve(size());
  ForEach([&](const BlockRef& r) { out.push_back(r); });
  return out;
}

}  // namespace Quarrystead::BuildSystem
