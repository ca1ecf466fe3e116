// The life of block-graph records: a removed block's record stays exactly as
// long as a set names it, walks still pass through it, and records of removed
// blocks that only name each other are freed by the graph.
#include "Support/BlockWorld.h"

#include <gtest/gtest.h>

using namespace Quarrystead::BuildSystem;
using Engine::vec3;
using Testing::BlockWorld;
using Testing::Ids;
using Testing::Members;

TEST(BlockRecord, ARemovedBlockIsWalkedThroughUntilNoSetNamesIt) {
  BlockWorld w;
  auto a = w.Place(vec3(0, 1, 0)), b = w.Place(vec3(1, 1, 0)), c = w.Place(vec3(2, 1, 0));
  w.Step(2);
  auto& graph = BlockGraph::Of(w.scene);
  // Removed without breaking: its neighbours still name it, and it them.
  w.scene.Destroy(b->gameObject());
  w.Step(1);
  EXPECT_FALSE(b);
  EXPECT_EQ(graph.buriedCount(), 1u);
  EXPECT_TRUE(a->neighboringBlocks.Contains(b));
  EXPECT_EQ(Members(a), (Ids{a.Identity(), b.Identity(), c.Identity()}));
  const auto walk = a->GetAllBlocksInStructure().ToVector();
  ASSERT_EQ(walk.size(), 3u) << "the walk goes through the removed block to c";
  EXPECT_FALSE(walk[1]);
  // Unlinking a removed block is refused, so its neighbours keep naming it.
  a->RemoveNeighbor(b);
  EXPECT_TRUE(a->neighboringBlocks.Contains(b));
  // Breaking empties their neighbour sets; their structure sets still name it.
  a->BreakBlock(false);
  c->BreakBlock(false);
  EXPECT_EQ(graph.buriedCount(), 1u);
  // Once they are removed too, nothing names any of the three.
  w.Step(3);
  EXPECT_FALSE(a);
  EXPECT_FALSE(c);
  EXPECT_EQ(graph.buriedCount(), 0u);
  EXPECT_EQ(graph.recordCount(), 0u);
}

TEST(BlockRecord, RemovedBlocksThatOnlyNameEachOtherAreFreedTogether) {
  BlockWorld w;
  auto& graph = BlockGraph::Of(w.scene);
  auto removePairs = [&](int pairs) {
    for (int i = 0; i < pairs; ++i) {
      auto a = w.Place(vec3(3 * i, 1, 0)), b = w.Place(vec3(3 * i, 1, 1));
      w.scene.Destroy(a->gameObject());
      w.scene.Destroy(b->gameObject());
    }
    w.Step(1);
  };
  removePairs(1);
  EXPECT_EQ(graph.buriedCount(), 2u) << "held only by each other's neighbour sets";
  graph.CollectCycles();
  EXPECT_EQ(graph.buriedCount(), 0u);
  EXPECT_EQ(graph.recordCount(), 0u);
  // Without being asked: the search runs whenever the held records have doubled.
  removePairs(200);
  EXPECT_LT(graph.buriedCount(), 256u);
  EXPECT_EQ(graph.recordCount(), graph.buriedCount());
}
