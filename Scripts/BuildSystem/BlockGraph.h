// The block graph of one scene: the owner of the records of removed blocks (see
// BlockSets.h), the walks over recorded links, the latest walks that blocks
// recording their structure may share, and the scene's link counters.
// Held by the scene (Scene::Extension), so it outlives every block of it.
#pragma once

#include "Scripts/BuildSystem/BlockSets.h"

#include <cstdint>
#include <memory>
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

  // A new set of every block reachable from `from` along recorded links, in
  // depth-first order. Removed blocks are walked like any other; a broken one's
  // neighbour set is empty, so it leads nowhere.
  StructureSet Walk(BlockRecord& from);
  // The latest walk that reached `asking`, when no link has changed since and
  // `asking` reaches that walk's start again: it then reaches exactly the
  // walk's members, so the walk serves it. Null otherwise.
  std::shared_ptr<const StructureMembers> SharedWalk(BlockRecord& asking);

  // Link counters of this scene: any change, and additions.
  std::uint64_t linkChanges() const { return linkChanges_; }
  std::uint64_t additions() const { return additions_; }
  void LinksChanged(bool added);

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
  // Frees every group of removed blocks' records that only name each other.
  void CollectCycles();

 private:
  void Unbury(BlockRecord* r);
  // Clears `mark` from the members of `walk` that do not reach its start.
  static void UnmarkThoseNotReachingBack(const StructureMembers& walk, unsigned mark);

  unsigned walkEpoch_ = 0;
  std::uint64_t linkChanges_ = 0;
  std::uint64_t additions_ = 0;
  std::vector<BlockRecord*> stack_;

  struct Walked {
    unsigned mark;
    std::shared_ptr<const StructureMembers> members;
    bool everyoneReachesBack;  // known of a two-way walk; else worked out when first asked
  };
  // Walks made since the last link change, in mark order.
  std::vector<Walked> walks_;

  std::size_t joined_ = 0;
  std::vector<BlockRecord*> buried_;
  // The cycle search runs when the buried list has doubled since the last one.
  static constexpr std::size_t kFirstCollect = 256;
  std::size_t collectAt_ = kFirstCollect;
  std::vector<BlockRecord*> freeing_;
  bool draining_ = false;
};

}  // namespace Quarrystead::BuildSystem
