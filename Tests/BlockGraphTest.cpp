// Neighbour search at start-up, structure recording and the link operations.
#include "Support/BlockWorld.h"

#include <gtest/gtest.h>

using namespace Quarrystead::BuildSystem;
using Engine::vec3;
using Testing::BlockWorld;
using Testing::Ids;
using Testing::Members;

TEST(BlockGraph, StartUpSearchLinksOnlyTheNewBlockToAllSixSides) {
  BlockWorld w;
  std::vector<BlockRef> around;
  for (const vec3& d : Block::directions) around.push_back(w.Spawn(vec3(0, 3, 0) + d));
  w.Step(2);
  auto centre = w.Spawn(vec3(0, 3, 0));
  w.Step(1);
  EXPECT_EQ(centre->neighboringBlocks.size(), 6u);
  for (auto& b : around) EXPECT_FALSE(b->neighboringBlocks.Contains(centre));
}

TEST(BlockGraph, StructureIsRecordedOneFrameAfterStart) {
  BlockWorld w;
  auto lone = w.Spawn(vec3(5, 1, 5));
  auto a = w.Spawn(vec3(0, 1, 0));
  auto b = w.Spawn(vec3(1, 1, 0));
  w.Step(1);  // started: neighbours found, nothing recorded yet
  EXPECT_TRUE(a->allBlocksInStructure.empty());
  w.Step(1);
  EXPECT_EQ(Members(lone), (Ids{lone.Identity()}));
  EXPECT_EQ(Members(a), (Ids{a.Identity(), b.Identity()}));
  EXPECT_EQ(Members(b), (Ids{a.Identity(), b.Identity()}));
}

TEST(BlockGraph, FirstLinkOfAnUnrecordedBlockChangesNoStructure) {
  BlockWorld w;
  auto a = w.Spawn(vec3(0, 1, 0));
  w.Step(2);
  auto fresh = w.Spawn(vec3(0, 1, 1));  // not started, nothing recorded
  fresh->AddNeighbor(a);
  EXPECT_TRUE(fresh->allBlocksInStructure.empty());
  EXPECT_EQ(Members(a), (Ids{a.Identity()}));
}

TEST(BlockGraph, JoiningTwoStructuresTeachesOnlyTheLaterOneTheUnion) {
  BlockWorld w;
  // Structure A: two blocks along x at z = 0; structure B: two blocks at z = 2.
  auto a1 = w.Place(vec3(0, 1, 0)), a2 = w.Place(vec3(1, 1, 0));
  auto b1 = w.Place(vec3(0, 1, 2)), b2 = w.Place(vec3(1, 1, 2));
  w.Step(2);
  // The new block at z = 1 links forward (to B) before back (to A).
  auto joint = w.Place(vec3(0, 1, 1));
  const Ids all = {a1.Identity(), a2.Identity(), b1.Identity(), b2.Identity(), joint.Identity()};
  const Ids bPlusJoint = {b1.Identity(), b2.Identity(), joint.Identity()};
  EXPECT_EQ(Members(a1), all);
  EXPECT_EQ(Members(a2), all);
  EXPECT_EQ(Members(b1), bPlusJoint);
  EXPECT_EQ(Members(b2), bPlusJoint);
  EXPECT_TRUE(joint->allBlocksInStructure.empty());  // records its own next frame
  w.Step(2);
  EXPECT_EQ(Members(joint), all);
}

// A side by side square of linked blocks on the ground, recorded.
static std::vector<BlockRef> PlaceFloor(BlockWorld& w, int side) {
  std::vector<BlockRef> floor;
  for (int x = 0; x < side; ++x)
    for (int z = 0; z < side; ++z) floor.push_back(w.Place(vec3(x, 1, z)));
  w.Step(2);
  return floor;
}

// A placement onto a structure whose blocks all reach each other gives every
// member the old set plus the new block: the one set they share grows instead
// of each member getting a new walk of the whole structure.
TEST(BlockGraph, PlacingOntoAStructureGrowsTheSetItsMembersShare) {
  BlockWorld w;
  const std::vector<BlockRef> floor = PlaceFloor(w, 4);
  const auto shared = floor[0]->allBlocksInStructure.members();
  Ids all;
  for (auto& b : floor) {
    all.insert(b.Identity());
    ASSERT_EQ(b->allBlocksInStructure.members(), shared);
  }
  auto top = w.Place(vec3(1, 2, 1));
  all.insert(top.Identity());
  for (auto& b : floor) {
    EXPECT_EQ(b->allBlocksInStructure.members(), shared) << "grown in place";
    EXPECT_EQ(Members(b), all);
  }
  EXPECT_TRUE(top->allBlocksInStructure.empty());  // records its own next frame
  w.Step(2);
  EXPECT_EQ(top->allBlocksInStructure.members(), shared);
  EXPECT_EQ(Members(top), all);
}

// A block broken out of a structure that stays in one piece around it drops out
// of the set the others share at their next recomputation (here a placement
// after a shot, and a hold's unlinking), and that set changes in place.
TEST(BlockGraph, ABlockBrokenOutOfAStructureDropsOutOfTheSetItsMembersShare) {
  BlockWorld w;
  const std::vector<BlockRef> floor = PlaceFloor(w, 4);
  const auto shared = floor[0]->allBlocksInStructure.members();
  const BlockRef shot = floor[5], held = floor[10];  // (1, 1, 1) and (2, 1, 2)
  shot->BreakBlock(false);
  w.Step(2);  // the wave finds everything supported; the block is removed
  ASSERT_FALSE(shot);
  auto top = w.Place(vec3(0, 2, 0));
  Ids all{top.Identity()};
  for (auto& b : floor)
    if (b) all.insert(b.Identity());
  EXPECT_EQ(Members(floor[0]), all);
  EXPECT_EQ(floor[0]->allBlocksInStructure.members(), shared) << "changed in place";
  w.Step(2);
  // The hold: each neighbour forgets the block, which drops out at the last.
  const NeighborSet around = held->neighboringBlocks;
  for (const BlockRef& n : around) n->RemoveNeighbor(held);
  all.erase(held.Identity());
  for (auto& b : floor)
    if (b && b != held) {
      EXPECT_EQ(Members(b), all);
      EXPECT_EQ(b->allBlocksInStructure.members(), shared);
    }
  EXPECT_EQ(Members(held), all) << "a member of the old set gets the new one too";
}

TEST(BlockGraph, EveryBlockOwnsItsStructureSet) {
  BlockWorld w;
  auto a = w.Place(vec3(0, 1, 0)), b = w.Place(vec3(1, 1, 0));
  w.Step(2);
  a->allBlocksInStructure.Remove(a->record().get());
  EXPECT_EQ(Members(a), (Ids{b.Identity()}));
  EXPECT_EQ(Members(b), (Ids{a.Identity(), b.Identity()}));
}

TEST(BlockGraph, WalkOverARingReturnsEachBlockOnce) {
  BlockWorld w;
  const vec3 ring[] = {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 1, 1}, {2, 1, 2},
                       {1, 1, 2}, {0, 1, 2}, {0, 1, 1}};
  std::vector<BlockRef> blocks;
  for (auto p : ring) blocks.push_back(w.Place(p));
  w.Step(2);
  auto walk = blocks[3]->GetAllBlocksInStructure().ToVector();
  EXPECT_EQ(walk.size(), 8u);
  EXPECT_EQ(Members(blocks[3]).size(), 8u);
}

TEST(BlockGraph, BreakingLeavesTheBlockInOtherStructureSets) {
  BlockWorld w;
  auto a = w.Place(vec3(0, 1, 0)), b = w.Place(vec3(1, 1, 0)), c = w.Place(vec3(2, 1, 0));
  w.Step(2);
  b->BreakBlock(false);
  EXPECT_FALSE(a->neighboringBlocks.Contains(b));
  EXPECT_FALSE(c->neighboringBlocks.Contains(b));
  EXPECT_TRUE(a->allBlocksInStructure.Contains(b));
  EXPECT_TRUE(c->allBlocksInStructure.Contains(b));
  EXPECT_FALSE(b->allBlocksInStructure.Contains(b));
  w.Step(2);  // removed; references stay, and count as destroyed
  EXPECT_FALSE(b);
  EXPECT_TRUE(a->allBlocksInStructure.Contains(b));
}

// Blocks handed over together beside an older structure (a finished blueprint)
// link to it and to each other, but it does not link back: each reaches the
// whole, and all of them keep one copy of it. A block that cannot reach back to
// where a walk began still records its own.
TEST(BlockGraph, BlocksStartedBesideAnOlderStructureShareTheSetTheyAllReach) {
  BlockWorld w;
  std::vector<BlockRef> old, fresh;
  for (int x = 0; x < 4; ++x) old.push_back(w.Place(vec3(x, 1, 0)));
  w.Step(2);
  for (int x = 0; x < 4; ++x) fresh.push_back(w.Spawn(vec3(x, 1, 1)));
  auto leader = w.Spawn(vec3(10, 1, 10)), led = w.Spawn(vec3(12, 1, 10));
  leader->AddNeighbor(led);  // one way, before either has recorded
  w.Step(2);
  Ids oldIds, all;
  for (auto& b : old) oldIds.insert(b.Identity());
  all = oldIds;
  for (auto& b : fresh) all.insert(b.Identity());
  for (auto& b : fresh) {
    EXPECT_EQ(Members(b), all);
    EXPECT_EQ(b->allBlocksInStructure.members(), fresh[0]->allBlocksInStructure.members()) << "one copy";
  }
  for (auto& b : old) EXPECT_EQ(Members(b), oldIds);
  EXPECT_EQ(Members(leader), (Ids{leader.Identity(), led.Identity()}));
  EXPECT_EQ(Members(led), (Ids{led.Identity()}));
}
