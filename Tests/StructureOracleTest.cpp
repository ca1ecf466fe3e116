// Random sequences of placements, one-way spawns, unlinks and breaks, played on
// the real blocks and on the word-for-word rules side by side: every block's
// neighbour and structure sets (in walk order) and every break must agree.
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
    beginFrame_ = [this] {
      g_.BeginFrame();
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

  std::vector<int> Standing() const {
    std::vector<int> out;
    for (size_t i = 0; i < real_.size(); ++i)
      if (real_[i] && real_[i]->canBuild) out.push_back(int(i));
    return out;
  }
  vec3 cell(int id) const { return cells_[size_t(id)]; }
  const BlockRef& real(int id) const { return real_[size_t(id)]; }
  int StandingAt(vec3 c, int except = -1) const {
    for (size_t i = 0; i < real_.size(); ++i)
      if (int(i) != except && real_[i] && real_[i]->canBuild && cells_[i] == c) return int(i);
    return -1;
  }
  bool Occupied(vec3 c) const {
    for (size_t i = 0; i < real_.size(); ++i)
      if (real_[i] && cells_[i] == c) return true;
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
  // The rules run beside the scene's own steps: before physics, and after LateUpdate.
  void StepDone(Engine::FrameStep step) override {
    if (step == Engine::FrameStep::MainThreadTasks) beginFrame_();
    if (step == Engine::FrameStep::LateUpdates) afterLateUpdate_();
  }
  std::function<void()> beginFrame_, afterLateUpdate_;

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

TEST(StructureOracle, RandomBuildsAndBreaksMatchTheLiteralRules) {
  int collapsed = 0;  // blocks broken by waves, so the sequences are known to reach them
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    TwinRun run;
    for (int op = 0; op < 70; ++op) {
      const auto standing = run.Standing();
      const int kind = pick(100);
      if (standing.empty() || kind < 50) {
        // A batch of one to three blocks, on the ground or against a standing block.
        const int batch = 1 + pick(3);
        for (int k = 0; k < batch; ++k) {
          vec3 c(pick(5), 1, pick(5));
          if (!standing.empty() && pick(3) > 0) {
            const vec3 d = Block::directions[size_t(pick(5))];  // never straight down
            c = run.cell(standing[size_t(pick(int(standing.size())))]) + d;
          }
          if (c.y < 1 || c.y > 6 || run.Occupied(c)) continue;
          run.Place(c, /*linked=*/pick(6) != 0);
        }
        run.Step(2);
      } else if (kind < 60) {
        const int a = standing[size_t(pick(int(standing.size())))];
        if (run.real(a)->neighboringBlocks.empty()) continue;
        const auto& ns = run.real(a)->neighboringBlocks;
        const BlockRef target = *(ns.begin() + pick(int(ns.size())));
        for (int id = 0;; ++id)
          if (run.real(id) == target) {
            run.Unlink(a, id);
            break;
          }
        run.Step(1);
      } else {
        const int id = standing[size_t(pick(int(standing.size())))];
        if (kind < 70)
          run.HoldBreak(id);
        else
          run.Break(id, pick(2) == 0);
        const auto before = run.Standing().size();
        run.Step(1);  // the wave
        collapsed += int(before - run.Standing().size());
        auto diffs = run.Differences();
        ASSERT_TRUE(diffs.empty()) << "seed " << seed << " op " << op << ": " << diffs[0];
        run.Settle();
      }
      auto diffs = run.Differences();
      ASSERT_TRUE(diffs.empty()) << "seed " << seed << " op " << op << ": " << diffs[0];
    }
  }
  EXPECT_GT(collapsed, 20);
}
