// Random sequences of placements, one-way spawns, unlinks and breaks, played on
// the real blocks and on the word-for-word rules side by side: every block's
// neighbour and structure sets (in walk order) and every break must agree.
// Besides the first mix, denser ones start from a slab and add explosions,
// handed-over groups of unlinked blocks, links made again, blocks started
// beside loose ones, and sequences long enough that structures change long
// after their last change was noted.
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Support/BlockWorld.h"
#include "Support/LiteralBlockGraph.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using Engine::vec3;
using Testing::Block;
using Testing::BlockRef;

namespace {

class TwinRun : Engine::FrameObserver {
 public:
  TwinRun() {
    g_.touchingPlane = [this](int id) {
      Engine::RaycastHit hit;
      return w_.scene.physics().Raycast(real_[size_t(id)]->transform().position(), vec3(0, -1, 0),
                                        &hit, 0.51f) &&
             hit.collider->gameObject().CompareTag("Plane");
    };
    g_.destroyed = [this](int id) { return !real_[size_t(id)]; };
    beginFrame_ = [this] { g_.BeginFrame(); };
    // After the physics step, where loose blocks have moved to.
    afterPhysics_ = [this] {
      // Blocks made before this frame start now, as the real ones will.
      for (int id : toStart_) g_.FindNeighbors(id, RayHits(id));
      toRecord_.swap(toStart_);
      toStart_.clear();
    };
    afterLateUpdate_ = [this] {
      for (int id : recordNow_) g_.FindAllBlocksInStructure(id);
      recordNow_.swap(toRecord_);
      toRecord_.clear();
      g_.RunWave();
    };
    w_.scene.SetFrameObserver(this);
  }

  void Place(vec3 cell, bool linked) {
    auto b = w_.Spawn(cell);
    const int id = g_.AddNode();
    real_.push_back(b);
    records_.push_back(b->record());
    cells_.push_back(cell);
    idOf_[b.Identity()] = id;
    if (linked) {
      for (const vec3& d : Block::directions) {
        const int t = StandingAt(cell + d, id);
        if (t < 0) continue;
        b->AddNeighbor(real_[size_t(t)]);
        real_[size_t(t)]->AddNeighbor(b);
        g_.AddNeighbor(id, t);
        g_.AddNeighbor(t, id);
      }
    }
    toStart_.push_back(id);
  }

  void Link(int a, int b) {
    real_[size_t(a)]->AddNeighbor(real_[size_t(b)]);
    g_.AddNeighbor(a, b);
  }

  void Unlink(int a, int b) {
    real_[size_t(a)]->RemoveNeighbor(real_[size_t(b)]);
    g_.RemoveNeighbor(a, b);
  }

  void Break(int id, bool destroyAfterTime) {
    real_[size_t(id)]->BreakBlock(destroyAfterTime);
    g_.BreakBlock(id);
  }

  // The hold-to-break path: neighbours forget the block, its set is emptied, it breaks.
  void HoldBreak(int id) {
    const Quarrystead::BuildSystem::NeighborSet neighbours = real_[size_t(id)]->neighboringBlocks;
    for (const BlockRef& n : neighbours) {
      if (!n) continue;
      n->RemoveNeighbor(real_[size_t(id)]);
      g_.RemoveNeighbor(idOf_.at(n.Identity()), id);
    }
    real_[size_t(id)]->neighboringBlocks.Clear();
    g_.ClearNeighbors(id);
    Break(id, false);
  }

  void Step(int frames) { w_.Step(frames); }
  // Steps until every loose block has been removed.
  void Settle() {
    for (int i = 0; i < 240 && AnyLoose(); ++i) w_.Step(1);
    w_.Step(2);
  }

  std::vector<int> Loose() const {
    std::vector<int> out;
    for (size_t i = 0; i < real_.size(); ++i)
      if (real_[i] && real_[i]->isBroken()) out.push_back(int(i));
    return out;
  }

  std::vector<int> Standing() const {
    std::vector<int> out;
    for (size_t i = 0; i < real_.size(); ++i)
      if (real_[i] && real_[i]->canBuild) out.push_back(int(i));
    return out;
  }
  vec3 cell(int id) const { return cells_[size_t(id)]; }
  vec3 position(int id) const { return real_[size_t(id)]->transform().position(); }
  const BlockRef& real(int id) const { return real_[size_t(id)]; }
  int StandingAt(vec3 c, int except = -1) const {
    for (size_t i = 0; i < real_.size(); ++i)
      if (int(i) != except && real_[i] && real_[i]->canBuild && cells_[i] == c) return int(i);
    return -1;
  }
  // A block's cell, or near where a loose block has got to.
  bool Occupied(vec3 c) const {
    for (size_t i = 0; i < real_.size(); ++i)
      if (real_[i] && (cells_[i] == c || glm::distance(position(int(i)), c) < 1.0f)) return true;
    return false;
  }

  // Every difference between the twins, as readable lines.
  std::vector<std::string> Differences() {
    std::vector<std::string> out;
    for (size_t i = 0; i < real_.size(); ++i) {
      const BlockRef& b = real_[i];
      auto& n = g_.node(int(i));
      const std::string who = "block " + std::to_string(i);
      // A removed block was broken for good (blocks leave only after breaking);
      // its neighbour set is read from its graph record.
      const bool broken = b ? b->isBroken() : true;
      const bool canBuild = b ? b->canBuild : false;
      if (broken != n.kill) out.push_back(who + ": broken differs");
      if (canBuild != n.canBuild) out.push_back(who + ": canBuild differs");
      if (Ids(records_[i]->neighbors) != n.neighbors.items()) out.push_back(who + ": neighbours differ");
      if (b && Ids(b->allBlocksInStructure) != g_.StructureInOrder(int(i)))
        out.push_back(who + ": structure differs");
    }
    return out;
  }

 private:
  // The rules run beside the scene's own steps: at the frame's start, after
  // physics (the start-up searches), and after LateUpdate.
  void StepDone(Engine::FrameStep step) override {
    if (step == Engine::FrameStep::MainThreadTasks) beginFrame_();
    if (step == Engine::FrameStep::Physics) afterPhysics_();
    if (step == Engine::FrameStep::LateUpdates) afterLateUpdate_();
  }
  std::function<void()> beginFrame_, afterPhysics_, afterLateUpdate_;

  std::vector<int> RayHits(int id) {
    std::vector<int> hits;
    for (const vec3& d : Block::directions) {
      Engine::RaycastHit hit;
      if (!w_.scene.physics().Raycast(real_[size_t(id)]->transform().position(), d, &hit, 1.0f))
        continue;
      if (auto other = hit.collider->gameObject().GetComponent<Block>())
        hits.push_back(idOf_.at(other.Identity()));
    }
    return hits;
  }
  bool AnyLoose() const {
    for (auto& b : real_)
      if (b && b->isBroken()) return true;
    return false;
  }
  template <class Set>
  std::vector<int> Ids(const Set& s) const {
    std::vector<int> out;
    auto add = [&](const BlockRef& r) { out.push_back(idOf_.at(r.Identity())); };
    if constexpr (std::is_same_v<Set, Quarrystead::BuildSystem::NeighborSet>)
      for (const BlockRef& r : s) add(r);
    else
      s.ForEach(add);
    return out;
  }

  Testing::BlockWorld w_;
  Testing::LiteralBlockGraph g_;
  std::vector<BlockRef> real_;
  std::vector<Quarrystead::BuildSystem::BlockRecordRef> records_;
  std::vector<vec3> cells_;
  std::map<const void*, int> idOf_;
  std::vector<int> toStart_, toRecord_, recordNow_;
};

}  // namespace

// One mix of random operations. Weights are out of 100; what is left breaks blocks.
struct Mix {
  const char* name;
  unsigned seeds;
  int ops;
  int width, height;  // of the area placed in
  int slab;           // sides of a linked slab to start from (0: none)
  int place, unlink, relink, explode, handOver, besideLoose, hold;  // hold: share of breaks by holding
  int oneWay;         // share of placements that link only through their own search
};

TEST(StructureOracle, RandomBuildsAndBreaksMatchTheLiteralRules) {
  const Mix mixes[] = {
      {"small", 30, 70, 5, 6, 0, 50, 10, 0, 0, 0, 0, 25, 17},
      {"dense", 10, 300, 9, 7, 7, 55, 6, 5, 5, 4, 4, 40, 12},
  };
  for (const Mix& mix : mixes) {
    int collapsed = 0;  // blocks broken by waves, so the sequences are known to reach them
    for (unsigned seed = 1; seed <= mix.seeds; ++seed) {
      std::mt19937 rng(seed);
      auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
      auto any = [&](const std::vector<int>& ids) { return ids[size_t(pick(int(ids.size())))]; };
      const std::string where = std::string(mix.name) + " seed " + std::to_string(seed);
      TwinRun run;
      for (int x = 0; x < mix.slab; ++x)
        for (int z = 0; z < mix.slab; ++z) run.Place(vec3(x, 1, z), true);
      run.Step(2);
      for (int op = 0; op < mix.ops; ++op) {
        const auto standing = run.Standing();
        int kind = pick(100);
        if (standing.empty() || kind < mix.place) {
          // A batch of one to three blocks, on the ground or against a standing block.
          const int batch = 1 + pick(3);
          for (int k = 0; k < batch; ++k) {
            vec3 c(pick(mix.width), 1, pick(mix.width));
            if (!standing.empty() && pick(3) > 0) {
              const vec3 d = Block::directions[size_t(pick(5))];  // never straight down
              c = run.cell(any(standing)) + d;
            }
            if (c.y < 1 || c.y > mix.height || run.Occupied(c)) continue;
            run.Place(c, /*linked=*/pick(100) >= mix.oneWay);
          }
          run.Step(2);
          continue;
        }
        if ((kind -= mix.place) < mix.unlink) {
          const int a = any(standing);
          if (run.real(a)->neighboringBlocks.empty()) continue;
          const auto& ns = run.real(a)->neighboringBlocks;
          const BlockRef target = *(ns.begin() + pick(int(ns.size())));
          for (int id = 0;; ++id)
            if (run.real(id) == target) {
              run.Unlink(a, id);
              break;
            }
          run.Step(pick(2));
        } else if ((kind -= mix.unlink) < mix.relink) {
          // Blocks side by side linked again, one way or both.
          const int a = any(standing);
          const int b = run.StandingAt(run.cell(a) + Block::directions[size_t(pick(6))], a);
          if (b < 0) continue;
          run.Link(a, b);
          if (pick(2)) run.Link(b, a);
          run.Step(pick(2));
        } else if ((kind -= mix.relink) < mix.explode) {
          // Every standing block near one breaks in the same frame.
          const vec3 centre = run.cell(any(standing));
          const float radius = 0.5f + float(pick(3));
          for (int id : standing)
            if (glm::distance(run.cell(id), centre) <= radius) run.Break(id, true);
          const auto before = run.Standing().size();
          run.Step(1);  // the wave
          collapsed += int(before - run.Standing().size());
          if (pick(2)) run.Settle();
        } else if ((kind -= mix.explode) < mix.handOver) {
          // A group of unlinked blocks that start together beside a structure.
          const vec3 corner = run.cell(any(standing)) + Block::directions[size_t(pick(4))];
          for (int x = 0; x <= pick(3); ++x)
            for (int y = 0; y <= pick(2); ++y)
              for (int z = 0; z <= pick(3); ++z) {
                const vec3 c = corner + vec3(x, y, z);
                if (c.y >= 1 && c.y <= mix.height && !run.Occupied(c)) run.Place(c, false);
              }
          run.Step(pick(3));
        } else if ((kind -= mix.handOver) < mix.besideLoose) {
          // Blocks placed beside a broken block that is not removed yet: the search finds it.
          const auto loose = run.Loose();
          if (loose.empty()) continue;
          const vec3 p = glm::round(run.position(any(loose)));
          for (const vec3& d : Block::directions)
            if (const vec3 c = p + d; c.y >= 1 && c.y <= mix.height && !run.Occupied(c) && pick(2))
              run.Place(c, pick(2) == 0);
          run.Step(pick(2));
        } else {
          const int id = any(standing);
          if (pick(100) < mix.hold)
            run.HoldBreak(id);
          else
            run.Break(id, pick(2) == 0);
          const auto before = run.Standing().size();
          run.Step(1);  // the wave
          collapsed += int(before - run.Standing().size());
          auto diffs = run.Differences();
          ASSERT_TRUE(diffs.empty()) << where << " op " << op << ": " << diffs[0];
          run.Settle();
        }
        auto diffs = run.Differences();
        ASSERT_TRUE(diffs.empty()) << where << " op " << op << ": " << diffs[0];
      }
    }
    EXPECT_GT(collapsed, 20) << mix.name;
  }
}

// A two-block column on a slab, held away at its foot: the slab first gets
// the walk from the block below the column, then the top block's own (just
// itself), so the next break on the slab finds no support anywhere in it.
TEST(StructureOracle, ColumnHeldAwayOnASlabLeavesTheSlabTheTopBlocksSet) {
  TwinRun run;
  for (int x = 0; x < 4; ++x)
    for (int z = 0; z < 4; ++z) run.Place(vec3(x, 1, z), true);
  run.Step(3);
  run.Place(vec3(1, 2, 1), true);
  run.Place(vec3(1, 3, 1), true);
  run.Step(3);
  run.HoldBreak(16);
  auto diffs = run.Differences();
  ASSERT_TRUE(diffs.empty()) << diffs[0];
  EXPECT_EQ(run.real(0)->allBlocksInStructure.ToVector(), std::vector<BlockRef>{run.real(17)});
  run.Step(1);
  run.Break(17, false);
  run.Step(3);
  run.Place(vec3(2, 2, 2), true);
  run.Step(3);
  run.Break(18, true);
  run.Step(2);
  diffs = run.Differences();
  ASSERT_TRUE(diffs.empty()) << diffs[0];
  EXPECT_EQ(run.Standing().size(), 1u);  // the one slab block whose set the placement above it renewed
}

// Many blocks held away from one slab that stays whole: every set stays the
// slab less what has gone, however many have gone.
TEST(StructureOracle, CombCutIntoASlabMatchesTheLiteralRules) {
  constexpr int kSide = 12;
  TwinRun run;
  for (int x = 0; x < kSide; ++x)
    for (int z = 0; z < kSide; ++z) run.Place(vec3(x, 1, z), true);
  run.Step(3);
  // Every odd row but its first block: the first column and the even rows hold the rest together.
  for (int z = 1; z < kSide; z += 2)
    for (int x = 1; x < kSide; ++x) {
      run.HoldBreak(run.StandingAt(vec3(x, 1, z)));
      run.Step(1);
      auto diffs = run.Differences();
      ASSERT_TRUE(diffs.empty()) << "row " << z << " block " << x << ": " << diffs[0];
    }
  run.Settle();
  EXPECT_EQ(run.Standing().size(), size_t(kSide * kSide - (kSide / 2) * (kSide - 1)));
  EXPECT_EQ(run.real(0)->allBlocksInStructure.size(), run.Standing().size());
}
