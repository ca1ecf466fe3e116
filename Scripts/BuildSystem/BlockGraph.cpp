// Links and their changes, walks, and the life of records.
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
  // The scene's blocks are gone, and with them every cell: what still names
  // their records is records naming each other.
  CollectCycles();
  // Records someone outside the scene still holds go on alone.
  for (BlockRecord* r : buried_) {
    r->buriedSlot = BlockRecord::kNotBuried;
    r->graph = nullptr;
  }
}

// ---------------------------------------------------------------- links

bool BlockGraph::Link(BlockRecord& from, BlockRecord& to) {
  Join(from);
  Join(to);
  if (!from.neighbors.Add(&to)) return false;
  ++linkChanges_;
  ++additions_;
  Note(from, to, true);
  return true;
}

bool BlockGraph::Unlink(BlockRecord& from, const BlockRecord& to) {
  if (!from.neighbors.Contains(&to)) return false;
  ++linkChanges_;
  Note(from, to, false);  // while `to` is surely there to read
  from.neighbors.Remove(&to);
  return true;
}

void BlockGraph::ClearLinks(BlockRecord& from) {
  if (from.neighbors.empty()) return;
  ++linkChanges_;  // one emptying
  for (const BlockRecord* to : from.neighbors.records()) Note(from, *to, false);
  from.neighbors.ReleaseAll();
}

void BlockGraph::Note(const BlockRecord& from, const BlockRecord& to, bool added) {
  changes_.push_back({{&from, from.walkMark, from.made}, {&to, to.walkMark, to.made}, added});
  // Cells that have not changed for this long walk again when they next do.
  if (changes_.size() >= 2 * kChangesKept) {
    const std::size_t drop = changes_.size() - kChangesKept;
    changes_.erase(changes_.begin(), changes_.begin() + std::ptrdiff_t(drop));
    changesBase_ += drop;
  }
}

// ---------------------------------------------------------------- walks

std::shared_ptr<StructureMembers> BlockGraph::WalkMembers(BlockRecord& from, unsigned& mark, bool& twoWay) {
  Join(from);
  auto members = std::make_shared<StructureMembers>();
  mark = ++walkEpoch_;
  stack_.clear();
  twoWay = true;
  from.walkMark = mark;
  members->Add(&from);
  stack_.push_back(&from);
  while (!stack_.empty()) {
    BlockRecord* b = stack_.back();
    stack_.pop_back();
    for (BlockRecord* n : b->neighbors.records()) {
      if (twoWay && !n->neighbors.Contains(b) && !DeadEnd(*n)) twoWay = false;
      if (n->walkMark == mark) continue;
      n->walkMark = mark;
      members->Add(n);
      stack_.push_back(n);
    }
  }
  return members;
}

StructureSet BlockGraph::Walk(BlockRecord& from) {
  unsigned mark = 0;
  bool twoWay = false;
  return StructureSet(WalkMembers(from, mark, twoWay));
}

void BlockGraph::UnmarkThoseNotReachingBack(const StructureMembers& walk, unsigned mark) {
  // The links run one way somewhere in the walk (blocks handed over beside an
  // older structure link to it, it not to them). The walk holds everything its
  // members reach, so a member that reaches the start reaches exactly the walk;
  // the others lose the mark. Found backwards from the start over the walk's
  // links turned round (each member's place in the walk kept in `scratch`).
  const std::vector<BlockRecord*>& m = walk.records;
  const std::uint32_t n = static_cast<std::uint32_t>(m.size());
  for (std::uint32_t i = 0; i < n; ++i) m[i]->scratch = i;
  std::vector<std::uint32_t> first(n + 1, 0);
  // A neighbour outside the walk (linked since) has a stale place; the test
  // keeps it from being read.
  auto place = [&](const BlockRecord* to) { return to->scratch < n && m[to->scratch] == to ? to->scratch : n; };
  for (BlockRecord* r : m)
    for (BlockRecord* to : r->neighbors.records())
      if (place(to) < n) ++first[place(to) + 1];
  for (std::uint32_t i = 0; i < n; ++i) first[i + 1] += first[i];
  std::vector<std::uint32_t> from(first[n]);
  std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
  for (std::uint32_t i = 0; i < n; ++i)
    for (BlockRecord* to : m[i]->neighbors.records())
      if (place(to) < n) from[fill[place(to)]++] = i;
  std::vector<char> reaches(n, 0);
  std::vector<std::uint32_t> todo{0};
  reaches[0] = 1;
  while (!todo.empty()) {
    const std::uint32_t x = todo.back();
    todo.pop_back();
    for (std::uint32_t k = first[x]; k < first[x + 1]; ++k)
      if (!reaches[from[k]]) {
        reaches[from[k]] = 1;
        todo.push_back(from[k]);
      }
  }
  for (std::uint32_t i = 0; i < n; ++i)
    if (!reaches[i] && m[i]->walkMark == mark) m[i]->walkMark = 0;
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
      if (n->scratch != kGarbage) {
        --n->linkedFrom;
        others.push_back(n);
      }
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
