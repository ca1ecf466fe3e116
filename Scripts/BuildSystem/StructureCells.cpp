// Structure sets held in cells: recording a block's structure, recomputing it
// after a link change, and taking a breaking block out of its own set.
//
// A shared cell's holders are exactly members of its content, and it knows (or
// can find) the members that do not hold it. A recomputation from a holder
// gives every member of the holder's set the walk from it; when the cell's
// members all reach each other and none has lost a link since the cell last
// changed, that walk is the content plus what the links made since lead to.
// The cell then grows in place, and the members that did not hold it move in.
// Anything else walks the whole structure again, as the rules say.
#include "Scripts/BuildSystem/BlockGraph.h"
#include "Scripts/BuildSystem/Block.h"

namespace Quarrystead::BuildSystem {

namespace {
StructureSlot& SlotOf(BlockRecord& r) { return r.block->allBlocksInStructure; }
}  // namespace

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

void BlockGraph::Move(BlockRecord& r, StructureCell* cell) {
  StructureCell* old = SlotOf(r).cell_;
  if (old == cell) return;
  // A member of the cell it leaves, still there: told when that cell changes.
  if (old != nullptr && old->growing && old->straysKnown) old->strays.push_back(&r);
  Hold(SlotOf(r), cell);
}

void BlockGraph::Clear(StructureSlot& slot) { Hold(slot, nullptr); }

void BlockGraph::Remove(StructureSlot& slot, const BlockRecord* r) {
  StructureCell* old = slot.cell_;
  if (old == nullptr || !old->content.Contains(r)) return;
  StructureSet mine = old->content;
  mine.Remove(r);
  // The holder stays a member of the cell it leaves, and is not known here by
  // its record: the cell looks for such members when it next changes.
  if (old->growing) old->straysKnown = false;
  Hold(slot, old->graph->NewPrivateCell(std::move(mine)));
}

bool BlockGraph::InContent(const StructureCell& c, const BlockRecord& r) const {
  if (c.mark != 0 && r.walkMark == c.mark) return true;
  if (r.made > c.growing->newestMade) return false;
  return c.growing->Has(&r, c.content.length());
}

// ---------------------------------------------------------------- catching up

bool BlockGraph::WasMember(const StructureCell& c, const LinkEnd& end) const {
  if (c.mark != 0 && end.mark == c.mark) return true;
  if (end.made > c.growing->newestMade) return false;
  return c.growing->Has(end.record, c.content.length());
}

bool BlockGraph::Catch(StructureCell& c, std::vector<BlockRecord*>* grown) {
  if (!c.growing) return false;
  if (c.stamp == changeCount()) return true;
  if (c.stamp < changesBase_) return false;
  const std::size_t since = std::size_t(c.stamp - changesBase_);
  // A member that lost a link may no longer reach the others.
  for (std::size_t k = since; k < changes_.size(); ++k)
    if (!changes_[k].added && WasMember(c, changes_[k].from)) return false;
  bool grew = false;
  for (std::size_t k = since; k < changes_.size(); ++k) {
    const LinkChange& ch = changes_[k];
    if (!ch.added || !WasMember(c, ch.from) || WasMember(c, ch.to)) continue;
    // No member lost a link, so the one made is still there, and so is the
    // block it names.
    BlockRecord* to = const_cast<BlockRecord*>(ch.to.record);
    if (InContent(c, *to)) continue;
    grew = true;
    if (grown == nullptr) break;
    grown->push_back(const_cast<BlockRecord*>(ch.from.record));
    grown->push_back(to);
  }
  if (!grew) c.stamp = changeCount();
  return grown != nullptr || !grew;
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
    if (it != byMark_.end() && Catch(*it->second, nullptr)) {
      StructureCell& c = *it->second;
      if (!c.allReachEachOther && !c.reachBackKnown) {
        UnmarkThoseNotReachingBack(*c.growing, c.mark);
        c.reachBackKnown = true;
      }
      if (self.walkMark == c.mark) {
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
  if (!c.growing || !c.allReachEachOther || !InContent(c, self)) return false;
  // The walk from `self` reaches every member (they all reach each other and
  // none lost a link), and beyond them what was linked to them since.
  std::vector<BlockRecord*> grown;
  if (!Catch(c, &grown)) return false;

  // Members that do not hold the cell, found before it grows.
  if (!c.straysKnown) {
    c.strays.clear();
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
  for (std::size_t i = 0; i < grown.size(); i += 2) reach(grown[i + 1], grown[i]);
  while (!stack_.empty()) {
    BlockRecord* b = stack_.back();
    stack_.pop_back();
    for (BlockRecord* n : b->neighbors.records()) reach(n, b);
  }

  // Every member of the set as it was gets the new one.
  std::vector<BlockRecord*> strays;
  strays.swap(c.strays);
  for (BlockRecord* s : strays)
    if (s->block && SlotOf(*s).cell_ != &c) Move(*s, &c);
  for (auto& [b, from] : found) {
    c.growing->Add(b);
    // A block found along a one-way link may not reach back.
    if (!b->neighbors.Contains(from)) c.allReachEachOther = c.reachBackKnown = false;
    if (b->block) c.strays.push_back(b);
  }
  c.content = StructureSet(c.growing);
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
    StructureCell*& to = r.walkMark == mark ? shared : apart;
    if (to == nullptr)
      to = r.walkMark == mark ? NewCell(fresh, mark, twoWay) : NewPrivateCell(StructureSet(fresh));
    Move(r, to);
  });
}

}  // namespace Quarrystead::BuildSystem
