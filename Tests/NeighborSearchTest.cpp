// A burst of new blocks (more than the batch size) starting in one frame, whose
// neighbour searches are worked out together beforehand: every block links
// exactly the blocks its own six rays meet, with thin walls and a trigger
// between some of them and a few blocks moved away after they were made.
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Scripts/BuildSystem/NeighborSearches.h"
#include "Support/BlockWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

using namespace Testing;
using Engine::vec3;

namespace {

using Cell = std::tuple<int, int, int>;
Cell CellOf(vec3 p) { return {int(std::lround(p.x)), int(std::lround(p.y)), int(std::lround(p.z))}; }

TEST(NeighborSearchTest, ABurstOfBlocksLinksWhatEachBlocksOwnRaysMeet) {
  BlockWorld w(false);
  std::map<Cell, BlockRef> blocks;
  // Two layers of 50 x 30 with holes: 2,700 blocks or so.
  for (int y = 1; y <= 2; ++y)
    for (int z = 0; z < 30; ++z)
      for (int x = 0; x < 50; ++x)
        if ((x * 7 + z * 3 + y) % 11 != 0) blocks[{x, y, z}] = w.Spawn(vec3(x, y, z));
  ASSERT_GE(Quarrystead::BuildSystem::NeighborSearches::Of(w.scene).expected(),
            Quarrystead::BuildSystem::NeighborSearches::kBatch);
  // Thin walls across the +x side of a few blocks, one of them a trigger (rays
  // meet triggers too): the ray meets the wall first and links nothing.
  std::set<Cell> walled;
  for (int z = 2; z < 30; z += 5) {
    const Cell c{10, 1, z};
    if (!blocks.count(c)) continue;
    auto wall = w.scene.CreateGameObject("wall");
    wall->transform().SetPosition(vec3(10.5f, 1, z));
    auto box = wall->AddComponent<Engine::BoxCollider>();
    box->SetSize(vec3(0.05f, 0.5f, 0.5f));
    if (z % 2 == 0) box->SetTrigger(true);
    walled.insert(c);
  }
  // A few blocks moved off before they start: they search from where they are.
  std::map<Cell, BlockRef> at;
  int moved = 0;
  for (auto& [c, b] : blocks) {
    if (std::get<0>(c) == 25 && std::get<2>(c) % 4 == 0) {
      b->transform().SetPosition(vec3(100 + 2 * moved++, 1, 0));
    }
    at[CellOf(b->transform().position())] = b;
  }
  ASSERT_GT(moved, 3);
  w.Step(1);
  EXPECT_EQ(w.scene.physics().PreparedAxisRaysWaiting(), 0u);

  const int sides[6][3] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  int checked = 0;
  for (auto& [c, b] : at) {
    std::set<const void*> want, got;
    for (const auto& s : sides) {
      const Cell n{std::get<0>(c) + s[0], std::get<1>(c) + s[1], std::get<2>(c) + s[2]};
      const bool wallBetween = (s[0] == 1 && walled.count(c)) || (s[0] == -1 && walled.count(n));
      if (auto it = at.find(n); it != at.end() && !wallBetween) want.insert(it->second->record().get());
    }
    for (const auto* r : b->neighboringBlocks.records()) got.insert(r);
    EXPECT_EQ(got, want) << "block at " << std::get<0>(c) << "," << std::get<1>(c) << "," << std::get<2>(c);
    ++checked;
  }
  EXPECT_EQ(checked, int(blocks.size()));
}

// A block coming onto a hit object in the middle of a burst's starts: the
// blocks that search after it link it, as their own rays would find it.
class AddsBlockOnStart : public Engine::Component {
 public:
  Engine::Ref<Engine::GameObject> target;

 protected:
  void Start() override { target->AddComponent<Block>(); }
};

TEST(NeighborSearchTest, ABlockThatComesOntoAHitObjectMidBurstIsLinkedByTheBlocksAfterIt) {
  BlockWorld w(false);
  // A wall object in cell (0, 1, 1), a bare collider for now.
  auto wall = w.scene.CreateGameObject("wall");
  wall->transform().SetPosition(vec3(0, 1, 1));
  wall->AddComponent<Engine::BoxCollider>();
  const BlockRef before = w.Spawn(vec3(0, 1, 0));  // starts before the wall gets its block
  for (int i = 0; i < 2100; ++i) w.Spawn(vec3(10 + i % 50, 1, i / 50));
  w.scene.CreateGameObject("adder")->AddComponent<AddsBlockOnStart>()->target = wall;
  const BlockRef after = w.Spawn(vec3(0, 1, 2));  // starts after
  w.Step(1);
  auto wallBlock = wall->GetComponent<Block>();
  ASSERT_TRUE(wallBlock);
  EXPECT_FALSE(before->neighboringBlocks.Contains(wallBlock->record().get()));
  EXPECT_TRUE(after->neighboringBlocks.Contains(wallBlock->record().get()));
}

// A block of a burst that starts a frame later, with no physics step between
// (so the burst's ray answers still serve it), does not link a block that
// left its hit object in the meantime.
TEST(NeighborSearchTest, ABlockStartingAFrameAfterABurstReadsItsHitsAgain) {
  BlockWorld w(false);
  const BlockRef hit = w.Spawn(vec3(0, 1, 1));
  for (int i = 0; i < 2100; ++i) w.Spawn(vec3(10 + i % 50, 1, i / 50));
  const BlockRef late = w.Spawn(vec3(0, 1, 0));  // the burst's last search
  late->SetEnabled(false);                       // made at once, started when switched on
  w.Step(1);
  ASSERT_EQ(w.scene.physics().PreparedAxisRaysWaiting(), 1u);
  // The hit object's block leaves at the end of a frame too short for a step.
  w.scene.Destroy(*hit);
  w.scene.Frame(0.001f);
  ASSERT_FALSE(hit);
  ASSERT_EQ(w.scene.physics().PreparedAxisRaysWaiting(), 1u);
  late->SetEnabled(true);
  w.scene.Frame(0.001f);
  EXPECT_EQ(w.scene.physics().PreparedAxisRaysWaiting(), 0u);  // its answers served
  EXPECT_TRUE(late->neighboringBlocks.empty());
}

}  // namespace
