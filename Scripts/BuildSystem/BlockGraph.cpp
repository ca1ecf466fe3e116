// Walks, shared walks, and the life of records.
//
// Records are counted: a block, neighbour sets and recorded structure sets hold
// them. Counting alone never frees two removed blocks' records whose neighbour
// sets still name each other, so the graph keeps the records of removed blocks
// that are still held ("buried") and, each time that list has doubled, frees
// every group of them held only from inside the group (trial deletion over the
// buried records). That costs a constant amount per removed block.
#include "Scripts/BuildSystem/BlockGraph.h"

#include "Engine/Core/Scene.h"

#include <algorithm>

namespace Quarrystead::BuildSystem {

BlockGraph& BlockGraph::Of(Engine::Scene& scene) { return scene.Extension<BlockGraph>(); }

BlockGraph::~BlockGraph() {
  // The scene's blocks are gone: what still names their records is the walks
  // kept here and records naming each other.
  walks_.clear();
  CollectCycles();
  // Records someone outside the scene still holds go on alone.
  for (BlockRecord* r : buried_) {
    r->buriedSlot = BlockRecord::kNotBuried;
    r->graph = nullptr;
  }
}

// ---------------------------------------------------------------- walks

StructureSet BlockGraph::Walk(BlockRecord& from) {
  auto members = std::make_shared<StructureMembers>();
  const unsigned mark = ++walkEpoch_;
  stack_.clear();
  bool twoWay = true;
  from.walkMark = mark;
  members->Add(&from);
  stack_.push_back(&from);
  while (!stack_.empty()) {
    BlockRecord* b = stack_.back();
    stack_.pop_back();
    for (BlockRecord* n : b->neighbors.records()) {
      if (twoWay && !n->neighbors.Contains(b)) twoWay = false;
      if (n->walkMark == mark) continue;
      n->walkMark = mark;
      members->Add(n);
      stack_.push_back(n);
    }
  }
  if (twoWay) walks_.push_back({mark, members});
  return StructureSet(std::move(members));
}

std::shared_ptr<const StructureMembers> BlockGraph::SharedWalk(unsigned mark) {
  auto it = std::lower_bound(walks_.begin(), walks_.end(), mark,
                             [](const Walked& w, unsigned m) { return w.mark < m; });
  return it != walks_.end() && it->mark == mark ? it->members : nullptr;
}

void BlockGraph::LinksChanged(bool added) {
  ++linkChanges_;
  if (added) ++additions_;
  // The kept walks no longer answer. Dropped now, so they keep no record of a
  // removed block alive; a list, not a hash table, so the cost is the walks
  // made since the last change.
  walks_.clear();
}

// ---------------------------------------------------------------- records

void BlockGraph::Join(BlockRecord& r) {
  if (r.graph == this) return;
  r.graph = this;
  ++joined_;
}

void BlockGraph::Bury(BlockRecordRef record) {
  BlockRecord* r = record.get();
  if (r->refs > 1) {
    r->buriedSlot = static_cast<std::uint32_t>(buried_.size());
    buried_.push_back(r);
  }
  record = BlockRecordRef();
  if (buried_.size() >= collectAt_) CollectCycles();
}

void BlockGraph::Unbury(BlockRecord* r) {
  const std::uint32_t i = r->buriedSlot;
  buried_[i] = buried_.back();
  buried_[i]->buriedSlot = i;
  buried_.pop_back();
  r->buriedSlot = BlockRecord::kNotBuried;
  // Memory comes back after a big demolition too, not only the records.
  if (buried_.capacity() > 4 * kFirstCollect && buried_.size() < buried_.capacity() / 4)
    buried_.shrink_to_fit();
}

void BlockGraph::Free(BlockRecord* r) {
  // Without recursion: freeing one record may free a long chain of others.
  freeing_.push_back(r);
  if (draining_) return;
  draining_ = true;
  while (!freeing_.empty()) {
    BlockRecord* x = freeing_.back();
    freeing_.pop_back();
    if (x->buriedSlot != BlockRecord::kNotBuried) Unbury(x);
    x->neighbors.ReleaseAll();
    --joined_;
    delete x;
  }
  draining_ = false;
}

void BlockGraph::CollectCycles() {
  constexpr std::uint32_t kHeld = ~std::uint32_t{0};
  constexpr std::uint32_t kGarbage = kHeld - 1;
  auto buried = [](const BlockRecord* r) { return r->buriedSlot != BlockRecord::kNotBuried; };
  // Count the holds buried records have on each other.
  for (BlockRecord* r : buried_) r->scratch = 0;
  for (BlockRecord* r : buried_)
    for (BlockRecord* n : r->neighbors.records())
      if (buried(n)) ++n->scratch;
  // A record with more holds than that is held from outside; it and whatever
  // it names stay.
  stack_.clear();
  for (BlockRecord* r : buried_)
    if (r->refs > r->scratch) {
      r->scratch = kHeld;
      stack_.push_back(r);
    }
  while (!stack_.empty()) {
    BlockRecord* x = stack_.back();
    stack_.pop_back();
    for (BlockRecord* n : x->neighbors.records())
      if (buried(n) && n->scratch != kHeld) {
        n->scratch = kHeld;
        stack_.push_back(n);
      }
  }
  // The rest are held only by each other: free them together. Only garbage
  // names garbage, so letting go of the others cannot reach back into it.
  std::vector<BlockRecord*> garbage;
  for (BlockRecord* r : buried_)
    if (r->scratch != kHeld) garbage.push_back(r);
  std::vector<BlockRecord*> others;
  for (BlockRecord* g : garbage) g->scratch = kGarbage;
  for (BlockRecord* g : garbage) {
    Unbury(g);
    for (BlockRecord* n : g->neighbors.records())
      if (n->scratch != kGarbage) others.push_back(n);
    g->neighbors.Forget();
  }
  for (BlockRecord* g : garbage) {
    --joined_;
    delete g;
  }
  for (BlockRecord* n : others) Release(n);
  collectAt_ = std::max(kFirstCollect, 2 * buried_.size());
}

}  // namespace Quarrystead::BuildSystem
