// Breaking, the deferred support test and collapse waves, and the hand-back to
// the building manager.
#include "Support/BlockWorld.h"

#include "Engine/Core/Log.h"

#include <gtest/gtest.h>

using namespace Quarrystead::BuildSystem;
using Engine::vec3;
using Testing::BlockWorld;

namespace {
bool Standing(const BlockRef& b) { return b && b->canBuild && !b->isBroken(); }
}  // namespace

TEST(Collapse, ColumnOfThreeLosesItsTopWhenTheMiddleBreaks) {
  BlockWorld w;
  auto bottom = w.Place(vec3(0, 1, 0)), middle = w.Place(vec3(0, 2, 0)), top = w.Place(vec3(0, 3, 0));
  w.Step(2);
  middle->BreakBlock(false);
  EXPECT_TRUE(Standing(top));  // the test waits for the next frame
  w.Step(1);
  EXPECT_TRUE(Standing(bottom));
  EXPECT_TRUE(top->isBroken());
  EXPECT_FALSE(middle);  // a hold break is removed in the frame after it
}

TEST(Collapse, SupportIsJudgedOnRecordedStructures) {
  // P and Q on the ground, R on P, S on R. Breaking R leaves S floating: its
  // recorded structure still holds P, which touches the ground and has Q.
  BlockWorld w;
  auto p = w.Place(vec3(0, 1, 0)), q = w.Place(vec3(1, 1, 0));
  auto r = w.Place(vec3(0, 2, 0)), s = w.Place(vec3(0, 3, 0));
  w.Step(2);
  r->BreakBlock(false);
  w.Step(2);
  EXPECT_TRUE(Standing(p));
  EXPECT_TRUE(Standing(q));
  EXPECT_TRUE(Standing(s));
}

TEST(Collapse, WallTwoByTwoKeepsBothUpperBlocksWhenOneFootBreaks) {
  BlockWorld w;
  auto g1 = w.Place(vec3(0, 1, 0)), g2 = w.Place(vec3(1, 1, 0));
  auto u1 = w.Place(vec3(0, 2, 0)), u2 = w.Place(vec3(1, 2, 0));
  w.Step(2);
  g1->BreakBlock(false);
  w.Step(2);
  EXPECT_TRUE(Standing(g2));
  EXPECT_TRUE(Standing(u1));
  EXPECT_TRUE(Standing(u2));
}

TEST(Collapse, BreakIsRefusedForBrokenAndBlueprintBlocks) {
  BlockWorld w;
  auto built = w.Place(vec3(0, 1, 0));
  auto broken = w.Place(vec3(3, 1, 0));
  w.Step(2);
  built->IsBuilt = true;
  broken->BreakBlock(true);
  w.Step(1);
  Engine::LogCapture log;
  const auto soundsBefore = w.SoundPlayers();
  const auto velocityBefore = broken->GetComponent<Engine::Rigidbody>()->velocity();
  built->BreakBlock(false);
  broken->BreakBlock(false);
  EXPECT_TRUE(Standing(built));
  EXPECT_EQ(log.Count("CheckAllNeighbors"), 0);
  EXPECT_EQ(log.Count("Block destroyed!"), 0);
  EXPECT_EQ(w.SoundPlayers(), soundsBefore);
  EXPECT_EQ(broken->GetComponent<Engine::Rigidbody>()->velocity(), velocityBefore);
}

TEST(Collapse, ABreakLoosensTheBodyWithAnUpwardImpulseAndPlaysItsSound) {
  BlockWorld w;
  auto b = w.Place(vec3(0, 1, 0));
  w.Step(2);
  const auto playersBefore = w.SoundPlayers();
  b->BreakBlock(true);
  auto rb = b->GetComponent<Engine::Rigidbody>();
  EXPECT_FALSE(rb->isKinematic());
  const vec3 v = rb->velocity();  // mass 1: velocity equals the impulse
  EXPECT_GE(v.y, 1.0f - 1e-4f);
  EXPECT_LE(v.y, 3.0f + 1e-4f);
  EXPECT_LE(std::abs(v.x), 1.0f + 1e-4f);
  EXPECT_LE(std::abs(v.z), 1.0f + 1e-4f);
  EXPECT_EQ(w.SoundPlayers(), playersBefore + 1);
  EXPECT_EQ(b->gameObject().GetComponents<CreateSound>().size(), 2u);  // build + break
}

TEST(Collapse, ATestAskedTwiceRunsOnce) {
  // Asked twice in one frame, and again in the next frame's updates while the
  // first test is still pending.
  struct AskEveryFrame : Engine::Component {
    BlockRef target;
    void Update() override {
      if (target) target->CheckBlocks();
    }
  };
  BlockWorld w;
  auto b = w.Place(vec3(0, 2, 0));  // floating: fails its test
  auto asker = w.scene.CreateGameObject("asker")->AddComponent<AskEveryFrame>();
  w.Step(2);
  const auto routines = w.scene.routines().Count();
  b->CheckBlocks();
  b->CheckBlocks();
  EXPECT_EQ(w.scene.routines().Count(), routines + 1);
  asker->target = b;  // asks again in the next frame, before the test has run
  Engine::LogCapture log;
  w.Step(1);
  EXPECT_TRUE(b->isBroken());
  EXPECT_EQ(log.Count("Block destroyed!"), 1);
  EXPECT_EQ(log.Count("CheckAllNeighbors"), 0);  // a failed test asks nobody
}

TEST(Collapse, ABlockBrokenBeforeItsTestIsLeftAloneAndItsFlagClears) {
  BlockWorld w;
  auto base = w.Place(vec3(0, 1, 0)), mid = w.Place(vec3(0, 2, 0)), top = w.Place(vec3(0, 3, 0));
  w.Step(2);
  base->BreakBlock(false);  // asks mid and top
  EXPECT_TRUE(top->isCheckPending());
  top->BreakBlock(true);  // as a bullet would, before the test runs
  Engine::LogCapture log;
  w.Step(1);
  EXPECT_FALSE(top->isCheckPending());
  EXPECT_TRUE(mid->isBroken());
  EXPECT_EQ(log.Count("Block destroyed!"), 1);  // mid only
}

TEST(Collapse, TestsRunAtTimeScaleZeroButLooseBlocksWaitForTime) {
  BlockWorld w;
  auto base = w.Place(vec3(0, 1, 0)), top = w.Place(vec3(0, 2, 0));
  w.Step(2);
  w.scene.time().timeScale = 0.0f;
  base->BreakBlock(true);
  w.Step(1);
  EXPECT_TRUE(top->isBroken());
  w.Step(600);
  EXPECT_TRUE(base);
  EXPECT_TRUE(top);
  w.scene.time().timeScale = 1.0f;
  w.Step(181);
  EXPECT_FALSE(base);
  EXPECT_FALSE(top);
}

TEST(Collapse, ManagerHandBackLogsAndTimesTheRemoval) {
  struct Case {
    bool destroyAfterTime;
    int lines;
    int framesAtLeast, framesAtMost;
  };
  for (const Case& c : {Case{false, 1, 1, 1}, Case{true, 2, 60, 181}}) {
    BlockWorld w;
    auto b = w.Place(vec3(0, 1, 0));
    w.Step(2);
    Engine::LogCapture log;
    w.manager->DestroyBlock(b->gameObject().Self(), c.destroyAfterTime);
    EXPECT_EQ(log.Lines().size(), static_cast<size_t>(c.lines));
    EXPECT_EQ(log.Lines()[0].text, "Block destroyed!");
    if (c.destroyAfterTime) {
      const float delay = std::stof(log.Lines()[1].text);
      EXPECT_GE(delay, 1.0f);
      EXPECT_LE(delay, 3.0f);
    }
    EXPECT_TRUE(w.manager->isBlockBreaking());
    EXPECT_FALSE(w.manager->PlacedBlocks().Contains(b->gameObject().Self()));
    int frames = 0;
    while (b && frames < 400) {
      w.Step(1);
      ++frames;
    }
    EXPECT_GE(frames, c.framesAtLeast);
    EXPECT_LE(frames, c.framesAtMost);
  }
}

TEST(Collapse, ManagerAcceptsForeignBlocksAndIgnoresDestroyedOnes) {
  BlockWorld w;
  auto foreign = w.Spawn(vec3(0, 1, 0));  // not in the placed list
  const auto foreignObject = foreign->gameObject().Self();
  auto placed = w.Place(vec3(4, 1, 0));
  w.Step(2);
  w.manager->DestroyBlock(foreignObject, false);
  EXPECT_EQ(w.manager->PlacedBlocks().size(), 1u);
  w.Step(2);
  EXPECT_FALSE(foreign);
  Engine::LogCapture log;
  w.manager->DestroyBlock(foreignObject, false);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(placed);
}

TEST(Collapse, WithoutAManagerABrokenBlockIsStillRemovedWithOneWarning) {
  BlockWorld w(/*withManager=*/false);
  auto b = w.Spawn(vec3(0, 1, 0));
  w.Step(2);
  Engine::LogCapture log;
  b->BreakBlock(false);
  EXPECT_EQ(log.Texts(Engine::LogLevel::Warning).size(), 1u);
  w.Step(1);
  EXPECT_FALSE(b);
}

TEST(Collapse, EveryBreakIsToldWhereTheBlockStood) {
  BlockWorld w;
  auto bottom = w.Place(vec3(0, 1, 0)), top = w.Place(vec3(0, 2, 0));
  w.Step(2);
  std::vector<vec3> told;
  for (auto& b : {bottom, top}) b->breakEvents.AddListener([&told](vec3 at) { told.push_back(at); });
  bottom->BreakBlock(true);  // removed 1 to 3 seconds later
  w.Step(1);  // the top fails its test in this frame
  bottom->BreakBlock(false);  // already broken: nothing
  EXPECT_EQ(told, (std::vector<vec3>{vec3(0, 1, 0), vec3(0, 2, 0)}));
}

// A break asks each block of its structure for a test that belongs to that
// block: one switched off before the test runs, or whose Block is destroyed,
// is not tested (and the switched-off one stays pending), while the others
// around it are tested as usual.
TEST(Collapse, AskedBlocksSwitchedOffOrDestroyedBeforeTheirTestAreNotTested) {
  BlockWorld w;
  // A raised row on one foot: every row block fails once the foot breaks.
  auto foot = w.Place(vec3(0, 1, 0));
  std::vector<BlockRef> row;
  for (int x = 0; x < 4; ++x) row.push_back(w.Place(vec3(x, 2, 0)));
  w.Step(2);
  foot->BreakBlock(false);
  for (auto& b : row) ASSERT_TRUE(b->isCheckPending());
  row[1]->gameObject().SetActive(false);
  row[2]->gameObject().SetActive(false);
  row[2]->gameObject().SetActive(true);  // back on, but its test was stopped
  w.scene.Destroy(*row[3]);
  w.Step(1);
  EXPECT_TRUE(row[0]->isBroken());
  EXPECT_FALSE(row[1]->isBroken());
  EXPECT_TRUE(row[1]->isCheckPending());
  EXPECT_FALSE(row[2]->isBroken());
  EXPECT_TRUE(row[2]->isCheckPending());
  EXPECT_FALSE(row[3]);
}
