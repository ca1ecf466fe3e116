// Structure sets held in cells: recording a block's structure, recomputing it
// after a link change, and taking a breaking block out of its own set.
//
// A shared cell's holders are exactly members of its content, and it knows (or
// can find) the members that do not hold it. A recomputation from a holder
// gives every member of the holder's set the walk from it. When the cell's
// members all reached each other at its last change, that walk is found from
// the link changes since: links made from members add what they lead to;
// links lost must each still be bridged nearby, and members no block links to
// any more (broken blocks) drop out. The cell then changes in place, and the
// members that did not hold it move in. Anything else walks the whole
// structure again, as the rules say.
#include "Scripts/BuildSystem/BlockGraph.h"
#include "Scripts/BuildSystem/Block.h"

namespace Quarrystead::BuildSystem {

namespace {
StructureSlot& SlotOf(BlockRecord& r) { return r.block->allBlocksInStructure; }
}  // namespace

bool BlockGraph::Broken(const BlockRecord& r) { return !r.block || r.block->isBroken(); }

// ---------------------------------------------------------------- cells

StructureCell* BlockGraph::NewCell(std::shared_ptr<StructureMembers> members, unsigned mark, bool allReach) {
  auto* c = new StructureCell;
  c->graph = this;
  c->content = StructureSet(members);
  c->growing = std::move(members);
  c->mark = mark;
  c->allReachEachOther = allReach;
  c->reachBackKnown = allReach;
  c->stamp = changeCount();
  byMark_[mark] = c;
  ++cells_;
  return c;
}

StructureCell* BlockGraph::NewPrivateCell(StructureSet content) {
  auto* c = new StructureCell;
  c->graph = this;
  c->content = std::move(content);
  ++cells_;
  return c;
}

void BlockGraph::Forget(StructureCell* cell) {
  if (cell->growing) {
    auto it = byMark_.find(cell->mark);
    if (it != byMark_.end() && it->second == cell) byMark_.erase(it);
  }
  --cells_;
  delete cell;
}

void BlockGraph::LetGo(StructureCell* cell) {
  if (--cell->holders == 0) cell->graph->Forget(cell);
}

void BlockGraph::Hold(StructureSlot& slot, StructureCell* cell) {
  StructureCell* old = slot.cell_;
  if (old == cell) return;
  slot.cell_ = cell;
  if (cell != nullptr) ++cell->holders;
  if (old != nullptr) LetGo(old);
}

void BlockGraph::Move(BlockRecord& r, StructureCell* cell, bool stillMember) {
  StructureCell* old = SlotOf(r).cell_;
  if (old == cell) return;
  // A member of the cell it leaves, still there: told when that cell changes.
  if (stillMember && old != nullptr && old->growing && old->straysKnown) old->strays.push_back(&r);
  Hold(SlotOf(r), cell);
}

void BlockGraph::Clear(StructureSlot& slot) { Hold(slot, nullptr); }

void BlockGraph::Remove(StructureSlot& slot, const BlockRecord* r) { TakeOut(slot, r, nullptr); }

void BlockGraph::TakeOut(StructureSlot& slot, const BlockRecord* r, BlockRecord* holder) {
  StructureCell* old = slot.cell_;
  if (old == nullptr || !old->content.Contains(r)) return;
  StructureSet mine = old->content;
  mine.Remove(r);
  // The holder stays a member of the cell it leaves.
  if (old->growing && holder != nullptr && old->straysKnown) old->strays.push_back(holder);
  if (old->growing && holder == nullptr) old->straysKnown = false;
  Hold(slot, old->graph->NewPrivateCell(std::move(mine)));
}

// ---------------------------------------------------------------- catching up

bool BlockGraph::WasMember(const StructureCell& c, const LinkEnd& end) const {
  if (c.content.IsGone(end.record)) return false;
  if (c.mark != 0 && end.mark == c.mark) return true;
  if (end.made > c.growing->newestMade) return false;
  return c.growing->Has(end.record, c.content.length());
}

BlockGraph::Caught BlockGraph::Catch(StructureCell& c, CatchUp* up) {
  if (!c.growing || c.stamp < changesBase_) return Caught::Lost;
  if (c.stamp == changeCount()) return Caught::Same;
  const std::size_t since = std::size_t(c.stamp - changesBase_);
  // Links lost from members. A member's record is held by the content, so
  // both ends can be read when they are members.
  std::vector<std::pair<BlockRecord*, BlockRecord*>> cut;
  for (std::size_t k = since; k < changes_.size(); ++k) {
    const LinkChange& ch = changes_[k];
    if (ch.added || !WasMember(c, ch.from)) continue;
    if (up == nullptr) return Caught::Lost;
    BlockRecord* to = WasMember(c, ch.to) ? const_cast<BlockRecord*>(ch.to.record) : nullptr;
    cut.emplace_back(const_cast<BlockRecord*>(ch.from.record), to);
  }
  auto isGone = [&](const BlockRecord* r) { return up != nullptr && up->Gone(r); };
  if (!cut.empty()) {
    for (auto [from, to] : cut)
      if (to != nullptr && to->linkedFrom == 0) up->gone.push_back(to);
    std::sort(up->gone.begin(), up->gone.end());
    up->gone.erase(std::unique(up->gone.begin(), up->gone.end()), up->gone.end());
    // Paths that went through a block now gone must go round it: from each
    // member that linked to one, to each member one of them linked to.
    std::vector<BlockRecord*> beyond;
    for (const BlockRecord* g : up->gone)
      for (BlockRecord* n : g->neighbors.records())
        if (!isGone(n) && InContent(c, *n)) beyond.push_back(n);
    for (auto [from, to] : cut)
      if (isGone(from) && to != nullptr && !isGone(to)) beyond.push_back(to);
    std::sort(beyond.begin(), beyond.end());
    beyond.erase(std::unique(beyond.begin(), beyond.end()), beyond.end());
    std::vector<std::pair<BlockRecord*, BlockRecord*>> bridges;
    for (auto [from, to] : cut) {
      if (isGone(from) || to == nullptr) continue;  // a link out of the content: the walk below reads what is left
      if (!isGone(to)) {
        bridges.emplace_back(from, to);
        continue;
      }
      for (BlockRecord* q : beyond) bridges.emplace_back(from, q);
    }
    if (!StillReach(bridges)) return Caught::Lost;
  }
  // Links made from members since, to blocks outside.
  bool grew = false;
  for (std::size_t k = since; k < changes_.size(); ++k) {
    const LinkChange& ch = changes_[k];
    if (!ch.added || !WasMember(c, ch.from) || isGone(ch.from.record)) continue;
    // The member is held by the content; the block it names is there while the link is.
    BlockRecord* from = const_cast<BlockRecord*>(ch.from.record);
    // A dead end that links (it started after breaking) may not reach the others.
    if (Broken(*from)) return Caught::Lost;
    if (WasMember(c, ch.to)) continue;
    if (!from->neighbors.Contains(ch.to.record)) continue;
    BlockRecord* to = const_cast<BlockRecord*>(ch.to.record);
    if (InContent(c, *to)) continue;
    grew = true;
    if (up == nullptr) return Caught::Lost;
    up->linked.push_back(from);
    up->linked.push_back(to);
  }
  if (!grew && (up == nullptr || up->gone.empty())) {
    c.stamp = changeCount();
    return Caught::Same;
  }
  return Caught::Changed;
}

bool BlockGraph::StillReach(std::vector<std::pair<BlockRecord*, BlockRecord*>>& pairs) {
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  std::size_t budget = kSearchBudget;
  for (std::size_t i = 0; i < pairs.size();) {
    BlockRecord* from = pairs[i].first;
    std::size_t end = i;
    while (end < pairs.size() && pairs[end].first == from) ++end;
    std::vector<const BlockRecord*> targets;
    for (std::size_t k = i; k < end; ++k)
      if (pairs[k].second != from) targets.push_back(pairs[k].second);
    i = end;
    std::sort(targets.begin(), targets.end());
    std::size_t left = targets.size();
    // Breadth first, so blocks around a hole are found by going round it.
    const std::uint32_t epoch = ++searchEpoch_;
    std::vector<BlockRecord*> queue{from};
    from->scratch = epoch;
    for (std::size_t head = 0; head < queue.size() && left > 0; ++head) {
      for (BlockRecord* n : queue[head]->neighbors.records()) {
        if (n->scratch == epoch) continue;
        if (budget-- == 0) return false;
        n->scratch = epoch;
        if (std::binary_search(targets.begin(), targets.end(), n)) --left;
        queue.push_back(n);
      }
    }
    if (left > 0) return false;
  }
  return true;
}

// ---------------------------------------------------------------- recording

void BlockGraph::Record(BlockRecord& self, StructureSlot& slot) {
  Join(self);
  if (!slot.empty()) return;
  // Blocks that start together, or beside a structure just updated, would each
  // walk the same structure. A cell whose content the block is in serves it
  // when the content is still everything its members reach and the block
  // reaches back to them (blocks handed over beside an older structure reach
  // it, but it does not reach them).
  if (self.walkMark != 0) {
    auto it = byMark_.find(self.walkMark);
    if (it != byMark_.end() && Catch(*it->second, nullptr) == Caught::Same) {
      StructureCell& c = *it->second;
      if (!c.allReachEachOther && !c.reachBackKnown) {
        UnmarkThoseNotReachingBack(*c.growing, c.mark);
        c.reachBackKnown = true;
      }
      if (self.walkMark == c.mark && !Broken(self)) {
        Hold(slot, &c);
        return;
      }
    }
  }
  unsigned mark = 0;
  bool twoWay = false;
  auto members = WalkMembers(self, mark, twoWay);
  Hold(slot, NewCell(std::move(members), mark, twoWay));
}

// ---------------------------------------------------------------- recomputing

void BlockGraph::Update(BlockRecord& self, StructureSlot& slot) {
  StructureCell* c = slot.cell_;
  // A block that has not recorded its structure updates nobody.
  if (c == nullptr || c->content.empty()) return;
  if (ExtendInPlace(self, *c)) return;
  Rewalk(self, slot);
}

bool BlockGraph::ExtendInPlace(BlockRecord& self, StructureCell& c) {
  if (!c.growing || !c.allReachEachOther || Broken(self) || !InContent(c, self)) return false;
  // The walk from `self` reaches every member (they all reached each other,
  // and every lost link is bridged), less those gone, and beyond them what was
  // linked to them since.
  CatchUp up;
  const Caught caught = Catch(c, &up);
  if (caught == Caught::Lost || up.Gone(&self)) return false;

  // Members that do not hold the cell, found before it changes: none when
  // every member holds it (as after blocks that started together recorded it).
  if (!c.straysKnown) {
    c.strays.clear();
    if (c.holders != c.content.size())
      c.content.ForEachRecordUnordered([&](BlockRecord& r) {
        if (r.block && SlotOf(r).cell_ != &c) c.strays.push_back(&r);
      });
    c.straysKnown = true;
  }

  // What the new links lead to, each found block with the one it was found from.
  std::vector<std::pair<BlockRecord*, BlockRecord*>> found;
  stack_.clear();
  auto reach = [&](BlockRecord* to, BlockRecord* from) {
    if (to->walkMark == c.mark || InContent(c, *to)) return;
    to->walkMark = c.mark;
    found.emplace_back(to, from);
    stack_.push_back(to);
  };
  for (std::size_t i = 0; i < up.linked.size(); i += 2) reach(up.linked[i + 1], up.linked[i]);
  while (!stack_.empty()) {
    BlockRecord* b = stack_.back();
    stack_.pop_back();
    for (BlockRecord* n : b->neighbors.records()) reach(n, b);
  }

  // The new content: the old, less the blocks gone, plus those found (some
  // may be members that were gone and are linked again).
  const std::shared_ptr<const GoneList>& wasGone = c.content.gone();
  GoneList gone = wasGone ? *wasGone : GoneList();
  gone.insert(gone.end(), up.gone.begin(), up.gone.end());
  std::sort(gone.begin(), gone.end());
  std::vector<BlockRecord*> added;
  for (auto& [b, from] : found) {
    const auto at = std::lower_bound(gone.begin(), gone.end(), b);
    if (at != gone.end() && *at == b)
      gone.erase(at);
    else
      added.push_back(b);
    // A block found along a one-way link may not reach back.
    if (!b->neighbors.Contains(from) && !DeadEnd(*b)) c.allReachEachOther = c.reachBackKnown = false;
  }
  for (const BlockRecord* g : up.gone)
    if (g->walkMark == c.mark) const_cast<BlockRecord*>(g)->walkMark = 0;

  // Every member of the set as it was gets the new one.
  std::vector<BlockRecord*> strays;
  strays.swap(c.strays);
  for (BlockRecord* s : strays)
    if (s->block && SlotOf(*s).cell_ != &c && !up.Gone(s)) Move(*s, &c);
  for (BlockRecord* b : added) c.growing->Add(b);
  c.content = StructureSet(c.growing, c.growing->records.size(),
                           gone.empty() ? nullptr : std::make_shared<const GoneList>(std::move(gone)));
  // The blocks gone get it too, apart: they are not in it.
  StructureCell* apart = nullptr;
  for (const BlockRecord* g : up.gone) {
    BlockRecord& r = const_cast<BlockRecord&>(*g);
    if (!r.block) continue;
    if (apart == nullptr) apart = NewPrivateCell(c.content);
    Move(r, apart, /*stillMember=*/false);
  }
  if (c.content.gone() && c.content.gone()->size() > kGoneKept) {
    // Too many left out: make the members anew without them.
    auto members = std::make_shared<StructureMembers>();
    c.content.ForEachRecordUnordered([&](BlockRecord& r) { members->Add(&r); });
    c.growing = members;
    c.content = StructureSet(std::move(members));
  }
  for (auto& [b, from] : found)
    if (b->block) c.strays.push_back(b);
  c.stamp = changeCount();
  return true;
}

void BlockGraph::Rewalk(BlockRecord& self, StructureSlot& slot) {
  const StructureSet old = slot.value();  // the loop below changes the slots
  unsigned mark = 0;
  bool twoWay = false;
  auto fresh = WalkMembers(self, mark, twoWay);
  StructureCell* shared = nullptr;
  StructureCell* apart = nullptr;
  old.ForEachRecordUnordered([&](BlockRecord& r) {
    if (!r.block) return;
    // Members the walk no longer reaches get it too, in a cell of their own
    // (a shared cell's holders are members of its content).
    const bool reached = r.walkMark == mark;
    StructureCell*& to = reached ? shared : apart;
    if (to == nullptr) to = reached ? NewCell(fresh, mark, twoWay) : NewPrivateCell(StructureSet(fresh));
    Move(r, to);
  });
}

}  // namespace Quarrystead::BuildSystem
