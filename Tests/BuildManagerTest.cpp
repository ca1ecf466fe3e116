// Tap-to-place and hold-to-break, driven by scripted touches through whole frames.
#include "Engine/Core/Log.h"
#include "Engine/Physics/CharacterController.h"
#include "Support/BuildingWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using Engine::vec2;
using Engine::vec3;
using Testing::BlockRef;
using Testing::BuildingWorld;

TEST(BuildManager, QuickTapPlacesOnTheGroundAndInFrontOfFaces) {
  struct Case {
    const char* what;
    float blockHeight;
    vec3 standing;  // an existing block (y 0: none)
    vec3 aimAt;     // world point under the finger
    vec3 placed;    // where a block appears (y 0: nowhere)
    const char* warning;
  };
  const Case cases[] = {
      {"ground", 1, {0, 0, 0}, {4.2f, 0.5f, 6.9f}, {4, 1, 7}, nullptr},
      {"top face", 1, {2, 2, 3}, {2, 2.5f, 3}, {2, 3, 3}, nullptr},
      {"side face", 1, {2, 2, 3}, {1.5f, 2, 3}, {1, 2, 3}, nullptr},
      {"half height, odd", 0.5f, {2, 1, 3}, {2, 1.5f, 3}, {2, 2, 3}, nullptr},
      {"half height, even", 0.5f, {2, 2, 3}, {2, 2.5f, 3}, {0, 0, 0},
       "Block cannot be placed at (2.00, 2.00, 3.00). There's already a block nearby."},
  };
  for (const Case& c : cases) {
    BuildingWorld b;
    b.m->blockHeight = c.blockHeight;
    if (c.standing.y != 0) b.w.Place(c.standing);
    b.Step(2);
    const auto before = b.m->PlacedBlocks().size();
    Engine::LogCapture log;
    b.Touch(b.Pixel(c.aimAt), 2);
    b.Step(3);
    if (c.placed.y != 0) {
      EXPECT_TRUE(b.PlacedAt(c.placed)) << c.what;
      EXPECT_EQ(b.m->PlacedBlocks().size(), before + 1) << c.what;
    } else {
      EXPECT_EQ(b.m->PlacedBlocks().size(), before) << c.what;
    }
    if (c.warning) {
      EXPECT_EQ(log.Texts(Engine::LogLevel::Warning), std::vector<std::string>{c.warning});
    }
    EXPECT_EQ(b.Outlines(), 0u) << c.what;  // the end of a touch clears them
  }
}

TEST(BuildManager, TouchesThatAreTooShortTooLongOrTooFarPlaceNothing) {
  struct Case {
    const char* what;
    int frames;
    vec2 drift;
  };
  const Case cases[] = {{"down and up in two frames", 1, {0, 0}},
                        {"held half a second", 30, {0, 0}},
                        {"moved 60 pixels", 2, {60, 0}}};
  for (const Case& c : cases) {
    BuildingWorld b;
    const vec2 at = b.Pixel({3, 0.5f, 5});
    const int f = b.next();
    b.script->PressFinger(f, 0, at);
    b.script->ReleaseFinger(f + c.frames, 0, at + c.drift);
    b.Step(c.frames + 2);
    EXPECT_EQ(b.m->PlacedBlocks().size(), 0u) << c.what;
  }
}

TEST(BuildManager, HoldShowsTheBarFromAFractionOfASecondAndBreaksAtOne) {
  BuildingWorld b;
  auto block = b.w.Place({1, 1, 3});
  b.Step(2);
  const vec2 at = b.Pixel({1, 1.5f, 3});
  b.script->PressFinger(b.next(), 0, at);
  b.Step(1);  // began
  b.Step(1);  // first aim: the timer starts on the block
  EXPECT_TRUE(b.m->aimedBlock().Is(&block->gameObject()));
  b.Step(7);
  EXPECT_FALSE(b.BarShown());
  b.Step(4);
  EXPECT_TRUE(b.BarShown());
  EXPECT_NEAR(b.fill->transform().localScale().x, b.m->progress(), 1e-6f);
  // The bar sits under the finger, in canvas coordinates (origin at the centre, in canvas units).
  const float k = Engine::Canvas::RootCanvases(b.w.scene)[0]->scaleFactor();
  EXPECT_NEAR(b.bar->transform().localPosition().x, (at.x - 400) / k, 1e-3f);
  EXPECT_NEAR(b.bar->GetComponent<Engine::RectTransform>()->screenRect().center().x, at.x, 1e-2f);
  b.Step(47);  // 0.97 s since the aim
  EXPECT_TRUE(block->canBuild);
  b.Step(2);
  EXPECT_TRUE(block->isBroken());
  b.Step(1);
  EXPECT_FALSE(block);  // removed the frame after
  EXPECT_FALSE(b.BarShown());
  EXPECT_TRUE(b.m->isBlockBreaking());
  b.script->ReleaseFinger(b.next(), 0, at);
  b.Step(1);
  EXPECT_FALSE(b.m->isBlockBreaking());
}

TEST(BuildManager, AfterABreakTheFingerMaySlideAnyDistanceToTheNextBlock) {
  BuildingWorld b;
  auto first = b.w.Place({-2, 1, 3});
  auto second = b.w.Place({3, 1, 3});
  b.Step(2);
  const vec2 from = b.Pixel({-2, 1.5f, 3}), to = b.Pixel({3, 1.5f, 3});
  ASSERT_GT(glm::distance(from, to), 150.0f);
  b.script->PressFinger(b.next(), 0, from);
  b.Step(64);
  ASSERT_TRUE(!first || first->isBroken()) << "broken (and maybe already removed)";
  b.script->MoveFinger(b.next(), 0, to);
  b.Step(2);
  EXPECT_TRUE(b.m->aimedBlock().Is(&second->gameObject()));
  b.Step(58);
  EXPECT_TRUE(second->canBuild);  // its own second starts when it is first aimed
  b.Step(3);
  EXPECT_TRUE(!second || second->isBroken()) << "broken (and maybe already removed)";
}

TEST(BuildManager, SlidingOffTheBlockEndsTheHold) {
  BuildingWorld b;
  auto block = b.w.Place({1, 1, 3});
  b.Step(2);
  const vec2 on = b.Pixel({1, 0.65f, 2.5f});   // low on the front face
  const vec2 off = b.Pixel({1, 0.5f, 2.3f});   // the ground just in front
  ASSERT_LT(glm::distance(on, off), 50.0f);
  b.script->PressFinger(b.next(), 0, on);
  b.Step(30);
  EXPECT_TRUE(b.BarShown());
  b.script->MoveFinger(b.next(), 0, off);
  b.Step(1);
  EXPECT_FALSE(b.BarShown());
  EXPECT_EQ(b.m->progress(), 0.0f);
  EXPECT_FALSE(b.m->aimedBlock());
  b.Step(60);
  EXPECT_TRUE(block->canBuild);
}

TEST(BuildManager, PastFiftyPixelsTheAimFreezesButTheHoldGoesOn) {
  // Close to a block, so the finger can travel more than 50 pixels on one face.
  BuildingWorld b({0, 1.5f, -1.2f}, {0, 1.5f, 3});
  auto block = b.w.Place({0, 1, 1});
  b.Step(2);
  const vec2 start = b.Pixel({-0.3f, 1.2f, 0.5f});
  const vec2 slid = b.Pixel({0.3f, 1.2f, 0.5f});
  ASSERT_GT(glm::distance(start, slid), 50.0f);
  // A finger that slides far onto the ground aims at nothing new.
  const vec2 ground = b.Pixel({0.9f, 0.5f, 1.0f});
  ASSERT_GT(glm::distance(start, ground), 50.0f);
  b.script->PressFinger(b.next(), 0, start);
  b.Step(10);
  const vec3 cell = b.m->tapCell();
  b.script->MoveFinger(b.next(), 0, ground);
  b.Step(2);
  EXPECT_EQ(b.m->tapCell(), cell);
  EXPECT_FALSE(b.m->aimedBlock());  // off the block, the hold has ended
  b.script->ReleaseFinger(b.next(), 0);
  b.Step(2);
  // Sliding far but staying on the block keeps the hold.
  b.script->PressFinger(b.next(), 0, start);
  b.Step(10);
  b.script->MoveFinger(b.next(), 0, slid);
  b.Step(10);
  EXPECT_EQ(b.m->tapCell(), cell);
  EXPECT_EQ(b.Outlines(), 1u);
  EXPECT_TRUE(b.m->aimedBlock().Is(&block->gameObject()));
  b.Step(45);
  EXPECT_TRUE(!block || block->isBroken()) << "broken (and maybe already removed)";
}

TEST(BuildManager, ATouchOverAControlDoesNothing) {
  BuildingWorld b;
  const vec2 at = b.Pixel({3, 0.5f, 5});
  Engine::Canvas* canvas = Engine::Canvas::RootCanvases(b.w.scene)[0];
  const float k = canvas->scaleFactor();  // canvas units are not pixels on a scaled canvas
  auto panel = Engine::RectTransform::Create(b.w.scene, "Button", canvas->rectTransform().Get());
  panel->Set(vec2(0), vec2(0), vec2(0), vec2(100) / k, (at - vec2(50)) / k);
  panel->gameObject().AddComponent<Engine::Image>();
  b.Touch(at, 2);
  b.Step(3);
  EXPECT_EQ(b.m->PlacedBlocks().size(), 0u);
  EXPECT_EQ(b.Outlines(), 0u);
}

TEST(BuildManager, GhostBlocksOnTheBuildLayerAreRefused) {
  BuildingWorld b;
  auto ghost = b.w.Spawn({1, 1, 3});
  ghost->gameObject().SetLayer(Engine::NameToLayer("Build"));
  b.Step(2);
  Engine::LogCapture log;
  b.Touch(b.Pixel({1, 1.5f, 3}), 2);
  b.Step(3);
  EXPECT_EQ(log.Count("Cannot place block on this object."), 1);
  EXPECT_EQ(log.Count("Block clicked: Stone"), 0);
  EXPECT_EQ(b.m->PlacedBlocks().size(), 0u);
}

TEST(BuildManager, PlacedBlockTurnsTowardTheCameraInQuarterTurns) {
  BuildingWorld b({6, 3, 0}, {0, 0.5f, 0});
  b.m->rotationOffset = vec3(0, 15, 0);
  b.Touch(b.Pixel({0, 0.5f, 0.1f}), 2);
  b.Step(3);
  auto placed = b.PlacedAt({0, 1, 0});
  ASSERT_TRUE(placed);
  EXPECT_NEAR(placed->transform().eulerAngles().y, 90 + 2 * 15, 1e-3f);
}

TEST(BuildManager, ANewBlockBetweenTwoStructuresJoinsThem) {
  BuildingWorld b({0, 12, 3}, {0, 0, 3.2f});  // looking down on the gap
  auto a = b.w.Place({0, 1, 2}), a2 = b.w.Place({-1, 1, 2});
  auto c = b.w.Place({0, 1, 4}), c2 = b.w.Place({1, 1, 4});
  b.Step(2);
  b.Touch(b.Pixel({0.1f, 0.5f, 3.0f}), 2);
  b.Step(3);
  auto joint = b.PlacedAt({0, 1, 3});
  ASSERT_TRUE(joint);
  // Linked forward (to c) first, then back (to a): a's structure learns the union.
  EXPECT_EQ(Testing::Members(a).size(), 5u);
  EXPECT_EQ(Testing::Members(a2).size(), 5u);
  EXPECT_EQ(Testing::Members(c).size(), 3u);
  b.Step(2);  // the new block records its own structure a frame after it starts
  EXPECT_EQ(Testing::Members(joint).size(), 5u);
}

TEST(BuildManager, AHoldWhoseFingerIsCancelledEndsWithoutABreak) {
  BuildingWorld b;
  auto block = b.w.Place({1, 1, 3});
  b.Step(2);
  b.script->PressFinger(b.next(), 0, b.Pixel({1, 1.5f, 3}));
  b.Step(20);
  ASSERT_TRUE(b.BarShown());
  b.script->CancelFinger(b.next(), 0);
  b.Step(2);
  EXPECT_FALSE(b.m->aimedBlock());
  EXPECT_FALSE(b.BarShown());
  b.Step(90);
  EXPECT_TRUE(block->canBuild);
}

// The ground's surface must not sit where the grid rounding changes its mind:
// a hit a hair above or below it has to give the same cell.
TEST(BuildManager, EveryTapOnTheBareGroundPlacesAtHeightOne) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> across(-60.0f, 60.0f), height(1.2f, 4.0f), reach(1.5f, 9.0f),
      turn(0.0f, 6.2831853f);
  for (int i = 0; i < 200; ++i) {
    const vec3 eye(across(random), height(random), across(random));
    const float a = turn(random), r = reach(random);
    const vec3 aim(eye.x + r * std::sin(a), 0.5f, eye.z + r * std::cos(a));
    BuildingWorld b(eye, aim);
    b.Touch(b.Pixel(aim), 2);
    b.Step(4);
    const auto placed = b.m->PlacedBlocks().ToVector();
    ASSERT_EQ(placed.size(), 1u);
    const vec3 at = placed[0]->transform().position();
    EXPECT_EQ(at.y, 1.0f) << "eye " << eye.x << ", " << eye.y << ", " << eye.z << " aiming at " << aim.x
                          << ", " << aim.z;
  }
}

// Looking down at one's own feet: the cells the body fills are refused, the
// ones beside it and above the head are not.
TEST(BuildManager, CellsThePlayersBodyFillsAreRefused) {
  struct Case {
    vec3 aimAt;  // a ground point under the finger
    vec3 cell;
    bool placed;
  };
  const vec3 feet(2.0f, Quarrystead::Scenes::kGroundSurface, 3.0f);
  const Case cases[] = {{{2.1f, 0.5f, 3.1f}, {2, 1, 3}, false},
                        {{3.0f, 0.5f, 3.4f}, {3, 1, 3}, true},
                        {{2.2f, 0.5f, 4.2f}, {2, 1, 4}, true}};
  for (const Case& c : cases) {
    BuildingWorld b(feet + vec3(0, 1.6f, 0), feet + vec3(0.2f, 0, 0.3f));
    auto body = b.w.scene.CreateGameObject("Player");
    body->transform().SetPosition(feet);
    body->AddComponent<Engine::CharacterController>()->SetCenter(vec3(0, 1, 0));
    b.camera->transform().SetParent(&body->transform());
    b.Step(1);
    Engine::LogCapture log;
    b.Touch(b.Pixel(c.aimAt), 2);
    b.Step(4);
    EXPECT_EQ(static_cast<bool>(b.PlacedAt(c.cell)), c.placed) << c.cell.x << ", " << c.cell.z;
    EXPECT_EQ(log.Count("Block cannot be placed at " + Engine::Math::Format(c.cell, 2) +
                        ". The player is standing there."),
              c.placed ? 0 : 1);
  }
  // Straight above the head is free: the capsule ends below the cell.
  BuildingWorld b;
  auto body = b.w.scene.CreateGameObject("Player");
  body->transform().SetPosition(feet);
  body->AddComponent<Engine::CharacterController>()->SetCenter(vec3(0, 1, 0));
  b.camera->transform().SetParent(&body->transform());
  b.m->TryPlaceBlock({2, 3, 3});
  b.m->TryPlaceBlock({2, 2, 3});
  EXPECT_TRUE(b.PlacedAt({2, 3, 3}));
  EXPECT_FALSE(b.PlacedAt({2, 2, 3}));
}
