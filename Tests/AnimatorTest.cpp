// The animator: playback speed (0 freezes, 1 plays, 2 doubles), the spin and the
// offset curve on the local pose, the scaled clock, and other code moving the
// same object meanwhile.
#include "Engine/Core/Scene.h"
#include "Engine/Effects/Animator.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace {

// Degrees the object has turned about +z from its rest pose.
float SpinOf(const Transform& t) {
  const vec3 right = t.localRotation() * Math::kRight;
  return Math::WrapDegrees(glm::degrees(std::atan2(right.y, right.x)));
}

struct Animation : ::testing::Test {
  Scene scene{StandardServices};
  Ref<Animator> Gun() {
    auto go = scene.CreateGameObject("Gun");
    go->transform().SetLocalPosition({0.3f, -0.2f, 0.5f});
    auto a = go->AddComponent<Animator>();
    a->clip.spinAxis = {0, 0, 1};
    a->clip.spinDegreesPerSecond = 90.0f;
    // A kick back of 0.1 units over the first 0.05 s of every 0.2 s, then a return.
    a->clip.offsetDirection = {0, 0, -1};
    a->clip.offsetCurve = {{0.0f, 0.0f}, {0.05f, 0.1f}, {0.2f, 0.0f}};
    return a;
  }
};

TEST_F(Animation, SpeedScalesHowFarTheClipPlays) {
  struct Case {
    float speed;
    float clipTime, spin;
  };
  // Half a second of game time each.
  for (const Case c : {Case{0.0f, 0.0f, 0.0f}, Case{1.0f, 0.5f, 45.0f}, Case{2.0f, 1.0f, 90.0f},
                       Case{-1.0f, -0.5f, 315.0f}}) {
    auto gun = Gun();
    gun->speed = c.speed;
    scene.Step(30);
    EXPECT_NEAR(gun->clipTime(), c.clipTime, 1e-4f) << "speed " << c.speed;
    EXPECT_NEAR(SpinOf(gun->transform()), c.spin, 0.05f) << "speed " << c.speed;
    scene.Destroy(gun->gameObject());
    scene.Step(1, 0.0f);
  }
}

TEST_F(Animation, TheOffsetCurveKicksBackAndRepeatsAndSpeedZeroHoldsThePose) {
  auto gun = Gun();
  gun->clip.spinDegreesPerSecond = 0.0f;
  struct Case {
    float at, back;
  };
  // Clip times within the 0.2 s curve and into its repeats.
  float played = 0.0f;
  for (const Case c : {Case{0.025f, 0.05f}, Case{0.05f, 0.1f}, Case{0.125f, 0.05f}, Case{0.2f, 0.0f},
                       Case{0.25f, 0.1f}, Case{0.525f, 0.05f}}) {
    gun->Advance(c.at - played);
    played = c.at;
    EXPECT_NEAR(gun->transform().localPosition().z, 0.5f - c.back, 1e-4f) << "at " << c.at;
    EXPECT_NEAR(gun->transform().localPosition().x, 0.3f, 1e-6f);
  }
  gun->speed = 0.0f;
  const vec3 held = gun->transform().localPosition();
  scene.Step(20);
  EXPECT_EQ(gun->transform().localPosition(), held);
  gun->clip.loop = false;
  gun->speed = 1.0f;
  gun->Advance(1.0f);
  EXPECT_NEAR(gun->transform().localPosition().z, 0.5f, 1e-4f) << "past its end the curve holds its last key";
}

TEST_F(Animation, RunsOnTheScaledClockAndLayersOverOtherMovesOfItsObject) {
  auto gun = Gun();
  scene.time().timeScale = 0.0f;
  scene.Step(30);
  EXPECT_EQ(gun->clipTime(), 0.0f);
  scene.time().timeScale = 1.0f;
  scene.Step(3);  // 0.05 s: fully kicked back, turned 4.5 degrees
  // Something else (a sway) moves the object; the animation stays on top of it.
  Transform& t = gun->transform();
  t.SetLocalPosition(t.localPosition() + vec3(0.02f, 0.0f, 0.0f));
  scene.Step(9);  // 0.2 s: the kick is over
  EXPECT_NEAR(t.localPosition().x, 0.32f, 1e-5f);
  EXPECT_NEAR(t.localPosition().z, 0.5f, 1e-4f);
  EXPECT_NEAR(SpinOf(t), 18.0f, 0.05f);
  gun->Rewind();
  EXPECT_EQ(gun->clipTime(), 0.0f);
  EXPECT_NEAR(SpinOf(t), 0.0f, 0.05f);
  EXPECT_NEAR(t.localPosition().z, 0.5f, 1e-5f);
}

}  // namespace
