// Gun sway: the model leans against a mouse drag or a look touch on the right
// half, never more than its limit per axis, and eases back to rest.
#include "Scripts/WeaponSway.h"
#include "Support/PlayerWorld.h"

#include <gtest/gtest.h>

using Engine::vec2;
using Engine::vec3;
using Testing::PlayerWorld;

namespace {

struct SwayWorld {
  explicit SwayWorld(bool mobile, int screenWidth = 800) : w(Options(mobile)) {
    w.input.SetScreenSize(screenWidth, 600);
    gun = w.scene().CreateGameObject("Minigun", &w.camera->transform());
    gun->transform().SetLocalPosition(rest);
    sway = gun->AddComponent<Quarrystead::WeaponSway>();
    sway->playerController = w.player;
    w.Step(1);
  }
  static PlayerWorld::Options Options(bool mobile) {
    PlayerWorld::Options o;
    o.mobile = mobile;
    o.withChecker = false;
    return o;
  }
  vec3 offset() const { return gun->transform().localPosition() - rest; }

  const vec3 rest{0.3f, -0.3f, 0.6f};
  PlayerWorld w;
  Engine::Ref<Engine::GameObject> gun;
  Engine::Ref<Quarrystead::WeaponSway> sway;
};

}  // namespace

TEST(WeaponSway, OneFrameOfMovementLeansTheModelAgainstIt) {
  // One 1/60-second frame moves the model a tenth of the way (6 x 1/60) to its target.
  struct Case {
    const char* what;
    bool mobile;
    bool mouse;
    vec2 from, to;       // a mouse at `from` moved to `to`, or touch 0 began and moved
    vec2 secondFrom, secondTo;  // a second finger (none when equal and zero)
    vec2 offset;         // the expected offset after the move, x and y
  };
  const Case cases[] = {
      // Mouse X is 0.1 a pixel: 100 pixels right is -0.2, held at -0.06.
      {"mouse right and up, past the limit", false, true, {400, 300}, {500, 400}, {}, {}, {-0.006f, -0.006f}},
      {"mouse a little left", false, true, {400, 300}, {398, 300}, {}, {}, {0.0004f, 0}},
      // 200 pixels right of the start over half the width (400): -0.5 x 0.02.
      {"touch on the right half", true, false, {600, 300}, {800, 400}, {}, {}, {-0.001f, -0.0005f}},
      {"touch from the joystick side", true, false, {200, 200}, {300, 250}, {}, {}, {0, 0}},
      {"joystick first, a second finger looking", true, false, {200, 200}, {200, 200}, {600, 300}, {800, 300},
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwayWorld s(c.mobile);
    auto& script = *s.w.script;
    const int f = s.w.next();
    if (c.mouse) {
      script.MoveMouse(f, c.from);
      script.MouseDown(f + 1);
      s.w.Step(2);
      script.MoveMouse(s.w.next(), c.to);
    } else {
      script.PressFinger(f, 0, c.from);
      if (c.secondFrom != c.secondTo) script.PressFinger(f, 1, c.secondFrom);
      s.w.Step(1);
      if (c.from != c.to) script.MoveFinger(s.w.next(), 0, c.to);
      if (c.secondFrom != c.secondTo) script.MoveFinger(s.w.next(), 1, c.secondTo);
    }
    ASSERT_NEAR(glm::length(s.offset()), 0.0f, 1e-6f) << "at rest before the move";
    s.w.Step(1);
    EXPECT_NEAR(s.offset().x, c.offset.x, 1e-5f);
    EXPECT_NEAR(s.offset().y, c.offset.y, 1e-5f);
    EXPECT_NEAR(s.offset().z, 0.0f, 1e-6f);
  }
}

TEST(WeaponSway, AHeldDragNeverPassesTheLimitAndTheModelEasesBackOnRelease) {
  SwayWorld s(false);
  auto& script = *s.w.script;
  script.MouseDown(s.w.next());
  s.w.Step(1);
  float closest = 0.0f;
  for (int i = 0; i < 60; ++i) {
    script.MoveMouseBy(s.w.next(), {40, -40});
    s.w.Step(1);
    EXPECT_LE(std::fabs(s.offset().x), 0.06f + 1e-6f);
    EXPECT_LE(std::fabs(s.offset().y), 0.06f + 1e-6f);
    closest = s.offset().x;
  }
  EXPECT_NEAR(closest, -0.06f, 1e-3f) << "moved right: the model leans left, to the limit";
  EXPECT_NEAR(s.offset().y, 0.06f, 1e-3f);
  script.MouseUp(s.w.next());
  float last = glm::length(s.offset());
  for (int i = 0; i < 60; ++i) {
    s.w.Step(1);
    const float now = glm::length(s.offset());
    EXPECT_LE(now, last + 1e-7f);
    last = now;
  }
  EXPECT_LT(last, 3e-4f) << "all but back at rest after a second";
}

TEST(WeaponSway, AFingerThatRestsLetsTheModelEaseBack) {
  SwayWorld s(true);
  auto& script = *s.w.script;
  script.PressFinger(s.w.next(), 0, {600, 300});
  script.MoveFinger(s.w.next() + 1, 0, {700, 300});
  s.w.Step(2);
  const float leaned = s.offset().x;
  ASSERT_LT(leaned, 0.0f);
  s.w.Step(30);  // the finger stays where it is
  EXPECT_GT(s.offset().x, leaned * 0.1f);
  script.ReleaseFinger(s.w.next(), 0);
  script.PressFinger(s.w.next() + 1, 0, {100, 300});  // a new touch on the left half
  script.MoveFinger(s.w.next() + 2, 0, {300, 300});
  s.w.Step(3);
  EXPECT_GT(s.offset().x, leaned * 0.1f) << "the ended touch no longer sways";
}

TEST(WeaponSway, AScreenTooNarrowToHalveGivesNoTouchSwayRatherThanNoPosition) {
  SwayWorld s(true, 1);  // half the width is 0 whole pixels
  s.w.script->PressFinger(s.w.next(), 0, {0.5f, 300});
  s.w.script->MoveFinger(s.w.next() + 1, 0, {0.9f, 320});
  s.w.Step(2);
  const vec3 p = s.gun->transform().localPosition();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_EQ(s.offset(), vec3(0.0f));
}
