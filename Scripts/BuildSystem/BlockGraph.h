// The block graph of one scene: the owner of the records of removed blocks (see
// BlockSets.h), every link change (each one noted), the walks over recorded
// links, and the structure cells that blocks with equal structure sets share.
// Held by the scene (Scene::Extension), so it outlives every block of it.
//
// A structure set changes when a block's links change: every member of that
// block's set gets a fresh walk from it. Most such members hold one cell, and
// for a cell whose members all reach each other the fresh walk is the cell's
// content plus whatever the links noted since its last change lead to. So a
// placement onto a big structure appends the new block to one cell instead of
// walking the structure and writing to every member.
#pragma once

#include "Scripts/BuildSystem/BlockSets.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Engine {
class Scene;
}

namespace Quarrystead::BuildSystem {

class BlockGraph {
 public:
  BlockGraph() = default;
  ~BlockGraph();
  BlockGraph(const BlockGraph&) = delete;
  BlockGraph& operator=(const BlockGraph&) = delete;

  static BlockGraph& Of(Engine::Scene& scene);

  // ---- links (one way: `from` names `to`) ----
  // True when the link is new.
  bool Link(BlockRecord& from, BlockRecord& to);
  // True when there was such a link.
  bool Unlink(BlockRecord& from, const BlockRecord& to);
  void ClearLinks(BlockRecord& from);

  // Link counters of this scene: any change, and additions.
  std::uint64_t linkChanges() const { return linkChanges_; }
  std::uint64_t additions() const { return additions_; }

  // ---- structure sets ----
  // A new set of every block reachable from `from` along recorded links.
  // Removed blocks are walked like any other; a broken one's neighbour set is
  // empty, so it leads nowhere.
  StructureSet Walk(BlockRecord& from);
  // Gives `self`, whose set is empty, the set of what it reaches.
  void Record(BlockRecord& self, StructureSlot& slot);
  // After `self`'s links changed: every member of its set gets a fresh walk from it.
  void Update(BlockRecord& self, StructureSlot& slot);
  // Takes `r` out of the set of the block holding `slot` only.
  static void Remove(StructureSlot& slot, const BlockRecord* r);
  // Takes the block of `self` out of its own set (a breaking block).
  static void LeaveOwnSet(BlockRecord& self, StructureSlot& slot) { TakeOut(slot, &self, &self); }
  // The slot's set becomes empty.
  static void Clear(StructureSlot& slot);

  // ---- records ----
  // `r` takes part in this graph from now on.
  void Join(BlockRecord& r);
  // Its block is being freed: the graph takes the block's hold on the record.
  void Bury(BlockRecordRef record);
  // The last hold on `r` went.
  void Free(BlockRecord* r);

  // Records in the graph (of standing and of removed blocks), and those of
  // removed blocks that recorded sets still name.
  std::size_t recordCount() const { return joined_; }
  std::size_t buriedCount() const { return buried_.size(); }
  std::size_t cellCount() const { return cells_; }
  // Frees every group of removed blocks' records that only name each other.
  void CollectCycles();

 private:
  // One link made or gone. The records are compared, never read, unless a
  // live link or a cell's members show they are there: they may have been
  // freed since. What membership needs of them is copied at the change.
  struct LinkEnd {
    const BlockRecord* record;
    unsigned mark;
    std::uint32_t made;
  };
  struct LinkChange {
    LinkEnd from, to;
    bool added;
  };
  void Note(const BlockRecord& from, const BlockRecord& to, bool added);
  // Whether the end was one of the cell's members when it changed (and so still is).
  bool WasMember(const StructureCell& c, const LinkEnd& end) const;
  // Whether `r`, a record that is there to read, is one of the cell's members.
  bool InContent(const StructureCell& c, const BlockRecord& r) const { return WasMember(c, {&r, r.walkMark, r.made}); }
  void Unbury(BlockRecord* r);
  std::uint64_t changeCount() const { return changesBase_ + changes_.size(); }

  // The walk from `from`: its members, all marked with a new mark. `twoWay`
  // tells whether every link it followed is matched by one back, or ends at a dead end.
  std::shared_ptr<StructureMembers> WalkMembers(BlockRecord& from, unsigned& mark, bool& twoWay);
  StructureCell* NewCell(std::shared_ptr<StructureMembers> members, unsigned mark, bool allReach);
  StructureCell* NewPrivateCell(StructureSet content);
  static void Hold(StructureSlot& slot, StructureCell* cell);
  // A broken block with no links: reached, it leads nowhere, and it links again
  // only if it starts after breaking. Broken blocks and debris beside a
  // structure would otherwise keep every walk from being two-way.
  static bool Broken(const BlockRecord& r);
  static bool DeadEnd(const BlockRecord& r) { return r.neighbors.empty() && Broken(r); }
  // `r`'s block, alive, moves into `cell`; unless it has just left the
  // content of the cell it held, that cell tells it of its next change.
  static void Move(BlockRecord& r, StructureCell* cell, bool stillMember = true);
  static void LetGo(StructureCell* cell);
  void Forget(StructureCell* cell);
  // The slot's block leaves its set for one without `r`. A `holder` known (the
  // slot's own block) is told of its old cell's next change; else that cell
  // looks for the members not holding it when it next changes.
  static void TakeOut(StructureSlot& slot, const BlockRecord* r, BlockRecord* holder);
  // What the link changes since a cell's stamp did to what its members reach.
  struct CatchUp {
    std::vector<BlockRecord*> linked;    // (member, block) pairs: links made from members
    std::vector<const BlockRecord*> gone;  // members no block links to any more, sorted
    bool Gone(const BlockRecord* r) const { return std::binary_search(gone.begin(), gone.end(), r); }
  };
  enum class Caught { Lost, Same, Changed };
  // Reads the changes since the cell's stamp. Lost when the members may no
  // longer all reach each other; Same (and the stamp moves on) when the
  // content is still everything they reach; else, with `up`, Changed.
  Caught Catch(StructureCell& c, CatchUp* up);
  // Whether each pair's first block still reaches its second, looked for near
  // the first block within a budget (false when not found in it).
  bool StillReach(std::vector<std::pair<BlockRecord*, BlockRecord*>>& pairs);
  bool ExtendInPlace(BlockRecord& self, StructureCell& c);
  void Rewalk(BlockRecord& self, StructureSlot& slot);
  // Clears the mark of the members of a one-way walk that do not reach its start.
  static void UnmarkThoseNotReachingBack(const StructureMembers& walk, unsigned mark);

  unsigned walkEpoch_ = 0;
  std::uint64_t linkChanges_ = 0;
  std::uint64_t additions_ = 0;
  std::vector<BlockRecord*> stack_;
  std::uint32_t searchEpoch_ = 0;
  static constexpr std::size_t kSearchBudget = 1 << 15;
  // A cell's gone list this long is taken out of its members.
  static constexpr std::size_t kGoneKept = 64;

  // The latest link changes. Cells older than the first kept one walk again.
  std::vector<LinkChange> changes_;
  std::uint64_t changesBase_ = 0;
  static constexpr std::size_t kChangesKept = 512;

  // Shared cells by mark, so a block recording its structure finds the cell
  // of the walk that reached it.
  std::unordered_map<unsigned, StructureCell*> byMark_;
  std::size_t cells_ = 0;

  std::size_t joined_ = 0;
  std::vector<BlockRecord*> buried_;
  // The cycle search runs when the buried list has doubled since the last one.
  static constexpr std::size_t kFirstCollect = 256;
  std::size_t collectAt_ = kFirstCollect;
  std::vector<BlockRecord*> freeing_;
  bool draining_ = false;
};

}  // namespace Quarrystead::BuildSystem
