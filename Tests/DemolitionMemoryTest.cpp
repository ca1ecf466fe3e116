// Long demolition gives everything back: after thousands of blocks are broken
// by holds, bullets and the collapses they set off, the scene holds as many
// objects, components and physics bodies as before, the block graph keeps no
// record or structure cell of them, and the heap does not grow with the number destroyed.
#include "Engine/Physics/PhysicsWorld.h"
#include "Support/BlockWorld.h"
#include "Support/HeapBytes.h"
#include "Support/WeaponWorld.h"

#include <gtest/gtest.h>

using Engine::vec3;
using Quarrystead::BuildSystem::BlockGraph;
using Testing::BlockRef;
using Testing::BlockWorld;

namespace {

struct Census {
  std::size_t objects, components, colliders, bodies, records, buried, cells;
  bool operator==(const Census&) const = default;
};

Census Count(BlockWorld& w) {
  auto& graph = BlockGraph::Of(w.scene);
  return {w.scene.ObjectCount(),      w.scene.ComponentCount(), w.scene.physics().ColliderCount(),
          w.scene.physics().BodyCount(), graph.recordCount(),   graph.buriedCount(),
          graph.cellCount()};
}

std::ostream& operator<<(std::ostream& os, const Census& c) {
  return os << c.objects << " objects, " << c.components << " components, " << c.colliders
            << " colliders, " << c.bodies << " bodies, " << c.records << " records ("
            << c.buried << " of removed blocks), " << c.cells << " structure cells";
}

// The manager's hold-to-break: the neighbours forget the block, then it breaks.
void HoldBreak(const BlockRef& b) {
  const Quarrystead::BuildSystem::NeighborSet neighbours = b->neighboringBlocks;
  for (const BlockRef& n : neighbours)
    if (n) n->RemoveNeighbor(b);
  b->neighboringBlocks.Clear();
  b->BreakBlock(false);
}

constexpr int kColumns = 10;
constexpr int kHeight = 20;

// A column placed as the player places it: linked both ways to the block
// below, listed with the manager, with its build sound. (The fixture's own
// Place keeps a handle to every block it made, which is not the game's.)
BlockRef PlaceColumn(BlockWorld& w, vec3 foot) {
  BlockRef below, first;
  for (int y = 0; y < kHeight; ++y) {
    auto b = w.Spawn(foot + vec3(0, y, 0));
    if (below) {
      b->AddNeighbor(below);
      below->AddNeighbor(b);
    }
    w.manager->AddPlacedBlock(b->gameObject().Self());
    b->CreateBuildSound();
    if (!first) first = b;
    below = b;
  }
  return first;
}

// Ten columns of twenty; six lose their foot to a hold, four to a bullet, and
// every block above comes down with it.
int DemolishOneRound(BlockWorld& w, const Engine::TemplateRef& bullet) {
  std::vector<BlockRef> feet;
  for (int c = 0; c < kColumns; ++c) feet.push_back(PlaceColumn(w, vec3(4 * c, 1, 0)));
  w.Step(3);
  for (int c = 0; c < kColumns; ++c) {
    if (c < 6) {
      HoldBreak(feet[size_t(c)]);
      continue;
    }
    auto shot = w.scene.Instantiate(*bullet, vec3(4 * c, 1, -3), Engine::Math::kIdentity);
    shot->GetComponent<Engine::Rigidbody>()->AddForce(vec3(0, 0, 20), Engine::ForceMode::VelocityChange);
  }
  // The shots land, the waves run, the loose blocks go 1 to 3 seconds later.
  w.Step(4 * 60);
  return kColumns * kHeight;
}

}  // namespace

TEST(DemolitionMemory, ThousandsOfBlocksDestroyedLeaveNothingBehind) {
  BlockWorld w;
  const auto bullet = Testing::MakeBulletTemplate();
  w.Step(2);
  const Census before = Count(w);
  int destroyed = DemolishOneRound(w, bullet);
  ASSERT_EQ(Count(w), before) << "after one round";
  // Later rounds run with the allocator's pools and Bullet's arrays grown.
  const std::size_t heapAfterOne = Testing::HeapBytesInUse();
  for (int round = 1; round < 10; ++round) {
    destroyed += DemolishOneRound(w, bullet);
    ASSERT_EQ(Count(w), before) << "after round " << round + 1;
  }
  EXPECT_EQ(destroyed, 2000);
  const long grown = long(Testing::HeapBytesInUse()) - long(heapAfterOne);
  EXPECT_LT(grown, 64 * 1024) << "bytes kept after " << destroyed - 200 << " more blocks";
}
