// The first-person player: which finger looks, the pitch limit, walking speed
// and footsteps on both schemes, jumping and landing, fly mode, the paused
// clock, and the body against blocks through the capsule mover.
#include "Engine/Core/Log.h"
#include "Support/PlayerWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using Engine::KeyCode;
using Engine::NetworkReachability;
using Engine::vec2;
using Engine::vec3;
using Testing::PlayerWorld;

namespace {

// The speed v that gravity g uses up over height h, from v*v = 2*g*h: with h = 2 and g = 9.81 that
// is 39.24, whose root is 6.26418. It holds for a player with those two values, so it has to
// change along with them.
constexpr float kJumpSpeed = 6.2641840f;  // sqrt(2 * 2 * 9.81)

PlayerWorld::Options Desktop() {
  PlayerWorld::Options o;
  o.mobile = false;
  return o;
}

// Moves the starting feet height and leaves the rest of the options alone. The height must outlast
// the frames a test falls for: a fall from rest covers about 4.9 units in the first second.
PlayerWorld::Options InTheAir(bool mobile, float feetY = 10.0f) {
  PlayerWorld::Options o;
  o.mobile = mobile;
  o.feet.y = feetY;
  return o;
}

// Leaves y out, so settling on the ground or falling does not count as walking.
float HorizontalDistance(vec3 a, vec3 b) { return glm::length(vec2(a.x - b.x, a.z - b.z)); }

}  // namespace

// ---- the look finger ----

TEST(PlayerLook, OnlyATouchBeginningRightOfTheMiddleLineLooks) {
  struct Case {
    vec2 at;
    bool looks;
  };
  // The half width is 400 and the comparison is strict: 400 itself belongs to the left side, 401
  // is the first column that looks. The height of the touch plays no part.
  const Case cases[] = {{{399, 450}, false}, {{400, 450}, false}, {{401, 450}, true},
                        {{790, 450}, true},  {{10, 450}, false},
                        {{700, 100}, true}};  // on the jump button: counts as well
  for (const Case& c : cases) {
    // A new world for each case, since a finger still held from the case before would keep the
    // next one from being taken.
    PlayerWorld w;
    ASSERT_EQ(w.player->screenHalfWidth(), 400.0f);
    w.script->PressFinger(w.next(), 7, c.at);
    w.Step(1);
    // lookFingerId() is the id of the finger held, or -1 when there is none.
    EXPECT_EQ(w.player->lookFingerId(), c.looks ? 7 : -1) << c.at.x << ", " << c.at.y;
  }
}

TEST(PlayerLook, TheMiddleLineDropsTheRemainderOfAnOddWidth) {
  PlayerWorld::Options o;
  // Without settling frames the odd width is in place before the test's first step. Half of 801 is
  // 400.5, kept as 400; had the line followed the later width of 1200, it would be 600.
  o.settleFrames = 0;
  PlayerWorld w(o);
  w.input.SetScreenSize(801, 600);
  w.Step(1);
  EXPECT_EQ(w.player->screenHalfWidth(), 400.0f);
  w.input.SetScreenSize(1200, 600);  // a turned screen keeps the first line
  w.Step(1);
  EXPECT_EQ(w.player->screenHalfWidth(), 400.0f);
}

TEST(PlayerLook, ASecondFingerIsIgnoredUntilItBeginsAnewAfterTheFirstLifted) {
  PlayerWorld w;
  w.player->cameraSensitivity = 60.0f;  // a pixel of movement is a degree
  w.script->PressFinger(w.next(), 1, {600, 450});
  // Pressed one frame after finger 1, so which finger came first does not depend on the order of
  // touches within a frame.
  w.script->PressFinger(w.next() + 1, 2, {650, 450});
  w.Step(2);
  ASSERT_EQ(w.player->lookFingerId(), 1);
  const float yaw = w.yaw();
  // 50 pixels would be 50 degrees at this sensitivity, so the slightest use of finger 2 shows in
  // the yaw.
  w.script->MoveFinger(w.next(), 2, {700, 500});
  w.Step(3);
  EXPECT_EQ(w.player->lookFingerId(), 1);
  EXPECT_NEAR(w.yaw(), yaw, 1e-4f);
  w.script->ReleaseFinger(w.next(), 1);
  w.Step(1);
  EXPECT_EQ(w.player->lookFingerId(), -1);
  w.script->MoveFinger(w.next(), 2, {720, 500});
  w.Step(2);
  EXPECT_EQ(w.player->lookFingerId(), -1) << "moving does not make a look finger";
  // Lifted and pressed in separate frames, so the same id goes through a new beginning, which is
  // what makes a look finger.
  w.script->ReleaseFinger(w.next(), 2);
  w.script->PressFinger(w.next() + 1, 2, {650, 450});
  w.Step(2);
  EXPECT_EQ(w.player->lookFingerId(), 2);
}

TEST(PlayerLook, OfflineNoNewLookFingerIsTaken_TheHeldOneKeepsLooking) {
  PlayerWorld w;
  w.player->cameraSensitivity = 60.0f;
  w.script->PressFinger(w.next(), 1, {600, 450});
  w.Step(1);
  ASSERT_EQ(w.player->lookFingerId(), 1);
  // Set through a static call and not through the world, so it is not tied to this world's
  // lifetime. The step after it lets the change take effect before the finger moves.
  Engine::Reachability::SetOverride(NetworkReachability::NotReachable);
  w.Step(1);
  const float yaw = w.yaw();
  w.script->MoveFinger(w.next(), 1, {630, 450});
  w.Step(1);
  // The difference is wrapped because yaw runs from 0 to 360 and a turn may cross the seam. 30
  // pixels are 30 degrees here.
  EXPECT_NEAR(Engine::Math::WrapDegrees(w.yaw() - yaw), 30.0f, 1e-3f);
  w.script->ReleaseFinger(w.next(), 1);
  w.script->PressFinger(w.next() + 1, 3, {600, 450});
  w.Step(2);
  EXPECT_EQ(w.player->lookFingerId(), -1);
  Engine::Reachability::SetOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
  // One frame passes online before the finger lifts and another before it presses again, so the
  // connection is already known to be back when the new touch begins.
  w.script->ReleaseFinger(w.next() + 1, 3);
  w.script->PressFinger(w.next() + 2, 3, {600, 450});
  w.Step(3);
  EXPECT_EQ(w.player->lookFingerId(), 3);
}

TEST(PlayerLook, ATouchInTheWatchersFirstFrameDoesNotLook) {
  PlayerWorld::Options o;
  o.settleFrames = 0;
  PlayerWorld w(o);
  w.script->PressFinger(w.next(), 1, {600, 450});
  w.Step(1);  // the player's frame comes before the watcher's first
  EXPECT_EQ(w.player->lookFingerId(), -1);
  // The watcher has run by the end of that same frame and reports a connection, so the touch was
  // refused for the order of the two, not for being offline.
  EXPECT_TRUE(InternetChecker::IsInternetAvailable());
}

TEST(PlayerLook, PitchStaysWithinStraightUpAndStraightDown_AndTheBodyTurns) {
  PlayerWorld w;
  w.player->cameraSensitivity = 60.0f;
  struct Move {
    vec2 to;
    float pitch;  // positive looks down
    float yaw;
  };
  // Each move counts from the one before, starting at (600, 300), and the clamped pitch is what is
  // kept. After two moves up it stands at -90, so 30 down gives -60 at once; an unclamped sum
  // would still be at -150. In the last row 150 up takes 90 to -60, and 40 left takes yaw 20 to
  // -20, read as 340.
  const Move moves[] = {
      {{600, 400}, -90.0f, 0.0f},   // 100 up from 0: straight up, not -100
      {{600, 480}, -90.0f, 0.0f},   // further up stays there
      {{600, 450}, -60.0f, 0.0f},
      {{620, 150}, 90.0f, 20.0f},   // 300 down: straight down
      {{580, 300}, -60.0f, 340.0f},
  };
  w.script->PressFinger(w.next(), 1, {600, 300});
  w.Step(1);
  for (const Move& m : moves) {
    w.script->MoveFinger(w.next(), 1, m.to);
    w.Step(1);
    EXPECT_NEAR(w.player->pitch(), m.pitch, 1e-3f) << m.to.y;
    EXPECT_NEAR(w.yaw(), m.yaw, 1e-3f) << m.to.x;
    // The camera only pitches; the body only turns.
    const vec3 cam = w.camera->transform().localEulerAngles();
    // Shifting by 180 before wrapping and back after it keeps a tiny negative error near 0 instead
    // of near 360.
    EXPECT_NEAR(Engine::Math::WrapDegrees(cam.x - m.pitch + 180.0f) - 180.0f, 0.0f, 1e-2f);
    // A rotation that leaves the right axis where it was can only be a turn about that axis, so
    // this rules out yaw and roll on the camera.
    EXPECT_NEAR(glm::distance(w.camera->transform().localRotation() * Engine::Math::kRight,
                              Engine::Math::kRight), 0.0f, 1e-5f);
    EXPECT_NEAR(w.player->transform().up().y, 1.0f, 1e-5f);
  }
  // A finger held still turns nothing more.
  const float yaw = w.yaw();
  // The finger stays down for these frames without moving. A turn taken from its position, and not
  // from its change, would go on adding up.
  w.Step(5);
  EXPECT_NEAR(w.yaw(), yaw, 1e-4f);
  EXPECT_NEAR(w.player->pitch(), -60.0f, 1e-3f);
  // Straight down means the camera looks at the ground.
  w.script->MoveFinger(w.next(), 1, {580, 0});
  // 300 pixels down from a pitch of -60 would be 240, which the limit holds at 90.
  w.Step(1);
  EXPECT_NEAR(w.camera->transform().forward().y, -1.0f, 1e-4f);
}

TEST(PlayerLook, TheMouseLooksOnlyWhileTheLeftButtonIsHeld_OrAlwaysWhenCaptured) {
  struct Case {
    bool held, captured;
    bool turns;
  };
  const Case cases[] = {{true, false, true}, {false, false, false}, {false, true, true}, {true, true, true}};
  for (const Case& c : cases) {
    PlayerWorld w(Desktop());
    w.player->cameraSensitivityPC = 20.0f;  // 0.1 per pixel, times 600, times 1/60: a degree a pixel
    w.player->lookWithoutButton = c.captured;
    if (c.held) w.script->MouseDown(w.next());
    // 30 pixels right and 10 up, a frame after the button goes down. At a degree a pixel that is
    // yaw 30 and pitch -10, and the third frame, with no movement, must add nothing.
    w.script->MoveMouseBy(w.next() + 1, {30, 10});
    w.Step(3);
    EXPECT_NEAR(w.yaw(), c.turns ? 30.0f : 0.0f, 1e-3f) << c.held << c.captured;
    EXPECT_NEAR(w.player->pitch(), c.turns ? -10.0f : 0.0f, 1e-3f) << c.held << c.captured;
  }
}

// The same drag turns the view by the same angle however long the frames are,
// and at 60 frames a second by exactly sensitivity times pixels times 1/60.
TEST(PlayerLook, ADragTurnsAsFarAtEveryFrameRate) {
  struct Case {
    bool mouse;
    float framesPerSecond;
  };
  const Case cases[] = {{false, 18}, {false, 30}, {false, 58}, {false, 60}, {false, 144},
                        {true, 18}, {true, 30}, {true, 60}, {true, 144}};
  for (const Case& c : cases) {
    PlayerWorld w(c.mouse ? Desktop() : PlayerWorld::Options{});
    w.player->cameraSensitivity = 12.0f;
    // Half a second of whole frames: 9 at 18 a second, 72 at 144. The drag is split evenly over
    // them, so its total is 60 and 30 pixels at each rate.
    w.player->cameraSensitivityPC = 4.0f;
    // 60 pixels to the right and 30 down, in even steps over half a second.
    const int frames = static_cast<int>(c.framesPerSecond / 2);
    const vec2 step = vec2(60.0f, -30.0f) / static_cast<float>(frames);
    if (c.mouse)
      w.script->MouseDown(w.next());
    else
      w.script->PressFinger(w.next(), 1, {600, 300});
    // Mouse movement is scripted as a change per frame, a finger as a position, hence the i + 1
    // steps added to the finger's starting point.
    for (int i = 0; i < frames; ++i) {
      if (c.mouse)
        w.script->MoveMouseBy(w.next() + 1 + i, step);
      else
        w.script->MoveFinger(w.next() + 1 + i, 1, vec2(600, 300) + step * static_cast<float>(i + 1));
    }
    // One frame for the press, then the moves, then two spare frames that must not turn the view
    // further.
    w.scene().Step(frames + 3, 1.0f / c.framesPerSecond);
    // Degrees for each pixel. Touch gives 12 / 60 = 0.2, so 60 pixels turn 12 degrees and 30
    // pixels pitch 6. The mouse goes through its axis scale and a factor of 30 first.
    const float perPixel = c.mouse ? 4.0f * 30.0f * w.input.settings.mouseAxisScale / 60.0f : 12.0f / 60.0f;
    EXPECT_NEAR(w.yaw(), 60.0f * perPixel, 1e-3f) << c.framesPerSecond << (c.mouse ? " mouse" : " touch");
    EXPECT_NEAR(w.player->pitch(), 30.0f * perPixel, 1e-3f) << c.framesPerSecond;
  }
  // At 1/60 s one frame's turn is the pointer's movement times sensitivity times the frame time.
  PlayerWorld w;
  w.player->cameraSensitivity = 12.0f;
  w.script->PressFinger(w.next(), 1, {600, 300});
  w.script->MoveFinger(w.next() + 1, 1, {637, 300});
  w.Step(2);
  // Compared exactly: at this frame time, whatever evens out the frame rates must leave the plain
  // product of 37 pixels, sensitivity and frame time untouched.
  EXPECT_EQ(w.player->look().x, 37.0f * 12.0f * PlayerWorld::kDt);
}

// ---- walking and footsteps ----

TEST(PlayerWalk, TheJoystickMovesAtFullSpeedHoweverFarItIsPushed) {
  struct Case {
    vec2 push;
    bool footsteps;
  };
  // The third push is about 0.07 long: enough to walk at full speed, too little for footsteps. The
  // 0.2 push is enough for both.
  const Case cases[] = {{{0.2f, 0}, true}, {{1, 0}, true}, {{0.05f, 0.05f}, false}, {{0, -0.6f}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.push.x << ", " << c.push.y);
    PlayerWorld w;
    w.HoldStick(1, c.push);
    const vec3 from = w.feet();
    w.Step(30);
    const vec3 moved = w.feet() - from;
    // Half a second at 5 a second. One frame covers 0.083, so the tolerance of 0.02 would not hide
    // a lost frame.
    EXPECT_NEAR(glm::length(vec2(moved.x, moved.z)), 2.5f, 0.02f);  // 5 units a second
    EXPECT_NEAR(glm::dot(glm::normalize(vec2(moved.x, moved.z)), glm::normalize(c.push)), 1.0f, 1e-3f);
    EXPECT_NEAR(moved.y, 0.0f, 0.01f);
    if (c.footsteps)
      EXPECT_EQ(w.Footsteps(), 2u);  // the first as the push begins, the next a quarter second on
    else
      EXPECT_EQ(w.Footsteps(), 0u);
  }
}

TEST(PlayerWalk, JoystickFootstepsComeEveryCooldownOnTheGroundAndNeverInTheAir) {
  PlayerWorld ground;
  ground.HoldStick(1, {0, 1});  // pushed from the second of these frames on
  ground.Step(59);
  // Steps sound at 0, 0.25, 0.5 and 0.75 seconds; the fifth would be due just as the second ends.
  EXPECT_EQ(ground.Footsteps(), 4u);  // one second of push

  // High enough that a second of falling, some 5 units, ends well above the ground.
  PlayerWorld air(InTheAir(true, 30.0f));
  air.HoldStick(1, {0, 1});
  air.Step(60);
  EXPECT_FALSE(air.player->grounded());
  EXPECT_EQ(air.Footsteps(), 0u);
}

TEST(PlayerWalk, WithoutAJoystickTouchWalkingDoesNothing) {
  PlayerWorld w;
  // The stick is still on the screen and still pushed below; the player merely has no reference to
  // it and must cope with null.
  w.player->moveJoystick = nullptr;
  const vec3 from = w.feet();
  w.HoldStick(1, {1, 0});
  w.Step(30);
  EXPECT_NEAR(HorizontalDistance(w.feet(), from), 0.0f, 1e-4f);
  EXPECT_EQ(w.Footsteps(), 0u);
}

TEST(PlayerWalk, KeyboardFootstepsNeedASteplongerThanATenthOfAUnit) {
  struct Case {
    float moveSpeed;
    std::size_t footsteps;  // in one second at 60 frames a second
  };
  // The length compared is that of one frame's movement: 5 / 60 = 0.083 stays under a tenth, 7 /
  // 60 = 0.117 passes it. The result therefore depends on the frame rate as well as the speed.
  const Case cases[] = {{5.0f, 0}, {7.0f, 4}};
  for (const Case& c : cases) {
    PlayerWorld w(Desktop());
    w.player->moveSpeed = c.moveSpeed;
    w.script->KeyDown(w.next(), KeyCode::W);
    w.script->KeyDown(w.next(), KeyCode::A);  // diagonal: still full speed
    const vec3 from = w.feet();
    w.Step(60);
    // Two keys added without normalising would cover 1.41 times the distance, about 7.07 instead
    // of 5.
    EXPECT_NEAR(HorizontalDistance(w.feet(), from), c.moveSpeed, 0.02f) << c.moveSpeed;
    EXPECT_LT(w.feet().x, from.x - 1.0f);
    EXPECT_GT(w.feet().z, from.z + 1.0f);
    EXPECT_EQ(w.Footsteps(), c.footsteps) << c.moveSpeed;
  }
}

TEST(PlayerWalk, WalkingFollowsTheWayTheBodyFaces) {
  PlayerWorld w(Desktop());
  // Unturned, W walks towards +z. A quarter turn about y makes that +x, so movement must go
  // through the body's rotation.
  w.player->transform().SetRotation(Engine::Math::Euler(0, 90, 0));  // facing +x
  w.script->KeyDown(w.next(), KeyCode::W);
  const vec3 from = w.feet();
  w.Step(30);
  EXPECT_NEAR(w.feet().x - from.x, 2.5f, 0.02f);
  EXPECT_NEAR(w.feet().z - from.z, 0.0f, 0.02f);
}

// ---- jumping, falling and landing ----

TEST(PlayerJump, StartsAtTheSpeedThatReachesTheJumpHeight) {
  struct Case {
    const char* what;
    bool mobile;
    enum { Space, Finger, Mouse } with;
    float velocity;
  };
  // Where a jump is refused the velocity stays at -2, the constant downward speed that holds a
  // grounded player to the floor.
  const Case cases[] = {
      {"space on desktop", false, Case::Space, kJumpSpeed},
      {"button clicked with the mouse on desktop", false, Case::Mouse, kJumpSpeed},
      {"button tapped on desktop", false, Case::Finger, kJumpSpeed},
      {"button tapped on the phone", true, Case::Finger, kJumpSpeed},
      {"space on the phone does nothing", true, Case::Space, -2.0f},
  };
  for (const Case& c : cases) {
    PlayerWorld::Options o;
    o.mobile = c.mobile;
    PlayerWorld w(o);
    ASSERT_TRUE(w.player->grounded());
    ASSERT_EQ(w.player->currentVerticalVelocity(), -2.0f) << "held down on the ground";
    if (c.with == Case::Finger) {
      w.Tap(w.jump->gameObject().Self());
    } else if (c.with == Case::Mouse) {
      w.Click(w.jump->gameObject().Self());
    } else {
      w.script->TapKey(w.next(), KeyCode::Space);
      w.Step(1);
    }
    // The speed is read before gravity has acted on it: one frame of gravity would already take
    // 9.81 / 60 = 0.16 off.
    EXPECT_FLOAT_EQ(w.player->currentVerticalVelocity(), c.velocity) << c.what;
  }
}

TEST(PlayerJump, RisesToTheJumpHeightAndLandsHeldDownOnTheGround) {
  PlayerWorld w(Desktop());
  w.script->TapKey(w.next(), KeyCode::Space);
  float peak = w.feet().y;
  bool leftGround = false;
  // The flight lasts 2 * 6.264 / 9.81 = 1.28 seconds, about 77 frames, so two seconds leave time
  // to land and settle.
  for (int i = 0; i < 120; ++i) {
    w.Step(1);
    peak = std::max(peak, w.feet().y);
    leftGround = leftGround || !w.player->grounded();
  }
  EXPECT_TRUE(leftGround);
  // The tolerance allows for moving in whole frames, which shifts the peak from the exact 2 by
  // about half a frame at take-off speed, 0.05.
  EXPECT_NEAR(peak, PlayerWorld::kGroundTop + 2.0f, 0.1f);
  EXPECT_TRUE(w.player->grounded());
  EXPECT_EQ(w.player->currentVerticalVelocity(), -2.0f);
  EXPECT_NEAR(w.feet().y, PlayerWorld::kGroundTop, 0.05f);
}

TEST(PlayerJump, NoJumpInTheAir) {
  PlayerWorld w(InTheAir(false));
  const float before = w.player->currentVerticalVelocity();
  w.script->TapKey(w.next(), KeyCode::Space);
  w.Step(1);
  // One frame of gravity and nothing else; a jump would have set the velocity to about +6.26.
  EXPECT_NEAR(w.player->currentVerticalVelocity(), before - 9.81f / 60.0f, 1e-4f);
}

TEST(PlayerJump, AJumpHeightAndGravityOfTheSameSignGiveNoJumpAndNoNaN) {
  struct Case {
    float jumpHeight, gravity;
  };
  // With equal signs, twice the height times the reversed gravity is -39.24, which has no real
  // root. A NaN velocity would spread to the position and stay there, hence the checks 30 frames
  // later.
  for (const Case& c : {Case{2.0f, 9.81f}, Case{-2.0f, -9.81f}}) {
    PlayerWorld w(Desktop());
    w.player->jumpHeight = c.jumpHeight;
    w.player->gravity = c.gravity;
    w.Step(2);
    const bool grounded = w.player->grounded();
    w.script->TapKey(w.next(), KeyCode::Space);
    w.Step(30);
    EXPECT_TRUE(std::isfinite(w.player->currentVerticalVelocity()));
    EXPECT_TRUE(std::isfinite(w.feet().y));
    // With gravity pointing up the player need not stay on the floor, so the hold-down speed is
    // expected for downward gravity alone.
    if (grounded && c.gravity < 0) {
      EXPECT_EQ(w.player->currentVerticalVelocity(), -2.0f);
    }
  }
}

// ---- fly mode ----

TEST(PlayerFly, TheToggleSwapsTheControlsAndIndicators) {
  PlayerWorld w;
  // Order of the flags: jump button, fly up, fly down, the mark for flying enabled, the mark for
  // flying disabled. Both lists below follow it.
  auto shown = [&] {
    return std::vector<bool>{w.jump->gameObject().activeSelf(), w.flyUp->gameObject().activeSelf(),
                             w.flyDown->gameObject().activeSelf(), w.enableCheck->activeSelf(),
                             w.disableCheck->activeSelf()};
  };
  const std::vector<bool> walking{true, false, false, false, true};
  const std::vector<bool> flying{false, true, true, true, false};
  ASSERT_EQ(shown(), walking);
  w.Tap(w.flyModeButton->gameObject().Self());
  EXPECT_TRUE(w.player->isFlying());
  EXPECT_EQ(shown(), flying);
  w.Tap(w.flyModeButton->gameObject().Self());
  EXPECT_FALSE(w.player->isFlying());
  EXPECT_EQ(shown(), walking);
}

TEST(PlayerFly, TheFlyButtonsRiseAndSink_BothOrNeitherHoldTheHeight) {
  struct Case {
    const char* what;
    bool up, down;
    float rise;  // in half a second at moveSpeed 5
  };
  const Case cases[] = {{"neither", false, false, 0.0f},
                        {"up", true, false, 2.5f},
                        {"down", false, true, -2.5f},
                        {"both", true, true, 0.0f}};
  for (const Case& c : cases) {
    PlayerWorld w(InTheAir(true));
    // Must come before the fingers: the fly buttons are inactive while walking and could not take
    // a press.
    w.player->ToggleFlyMode();
    w.Step(1);
    if (c.up) w.script->PressFinger(w.next(), 1, w.At(w.flyUp->gameObject().Self()));
    if (c.down) w.script->PressFinger(w.next(), 2, w.At(w.flyDown->gameObject().Self()));
    // Lets the presses arrive before the height is noted, so the 30 frames measured are all under
    // the held buttons.
    w.Step(1);
    const vec3 from = w.feet();
    w.Step(30);
    EXPECT_NEAR(w.feet().y - from.y, c.rise, 0.01f) << c.what;
    EXPECT_NEAR(HorizontalDistance(w.feet(), from), 0.0f, 1e-4f) << c.what;
  }
}

TEST(PlayerFly, LeavingFlyModeFallsOnFromTheVelocityStoredWhenItBegan) {
  PlayerWorld w(Desktop());
  w.script->TapKey(w.next(), KeyCode::Space);
  // Ten frames into the jump the player is still rising, at somewhat under 5 a second, so the
  // stored velocity is positive and can be told from both 0 and the hold-down -2.
  w.Step(10);
  w.player->ToggleFlyMode();
  const float stored = w.player->currentVerticalVelocity();
  ASSERT_GT(stored, 0.0f);
  const float height = w.feet().y;
  w.Step(60);
  // Exactly equal after a second of flying: gravity must not touch the stored value, or leaving
  // fly mode would begin with a sudden drop.
  EXPECT_EQ(w.player->currentVerticalVelocity(), stored);
  EXPECT_NEAR(w.feet().y, height, 1e-4f);
  w.player->ToggleFlyMode();
  w.Step(1);
  EXPECT_NEAR(w.player->currentVerticalVelocity(), stored - 9.81f / 60.0f, 1e-4f);
  EXPECT_GT(w.feet().y, height);  // still rising
  w.Step(180);
  EXPECT_TRUE(w.player->grounded());
  EXPECT_NEAR(w.feet().y, PlayerWorld::kGroundTop, 0.05f);
}

// ---- the paused clock ----

TEST(PlayerPaused, AtTimeScaleZeroNothingMovesTurnsOrFalls) {
  for (const bool mobile : {true, false}) {
    SCOPED_TRACE(mobile ? "phone" : "desktop");
    PlayerWorld w(InTheAir(mobile, 5.0f));
    // Frames go on running and input keeps arriving; it is the scaled frame time that becomes
    // zero.
    w.scene().time().timeScale = 0.0f;
    const vec3 feet = w.feet();
    const Engine::quat body = w.player->transform().rotation();
    const Engine::quat eye = w.camera->transform().localRotation();
    if (mobile) {
      w.HoldStick(1, {1, 1});
      w.script->PressFinger(w.next(), 2, {600, 450});
      w.script->MoveFinger(w.next() + 1, 2, {700, 550});
      w.script->MoveFinger(w.next() + 2, 2, {650, 400});
    } else {
      w.script->KeyDown(w.next(), KeyCode::W);
      w.script->MouseDown(w.next());
      w.script->MoveMouseBy(w.next() + 1, {80, 40});
    }
    w.Step(30);
    // Compared exactly, not nearly. That also catches a division by the zero frame time, as a NaN
    // equals nothing.
    EXPECT_EQ(w.feet(), feet);
    EXPECT_EQ(w.player->transform().rotation(), body);
    EXPECT_EQ(w.camera->transform().localRotation(), eye);
    EXPECT_EQ(w.Footsteps(), 0u);
  }
}

// ---- the body among blocks ----

TEST(PlayerBody, WalkingIntoAWallSlidesAlongItAndNeverThrough) {
  PlayerWorld w(Desktop());
  // A wall with its near face at x = 1.5, long enough in z that the player cannot get round its
  // end in the 90 frames walked.
  for (int z = -3; z <= 12; ++z) w.blocks.Spawn({2, 1, static_cast<float>(z)});
  w.Step(2);
  w.script->KeyDown(w.next(), KeyCode::W);
  w.script->KeyDown(w.next(), KeyCode::D);
  float maxX = w.feet().x;
  for (int i = 0; i < 90; ++i) {
    w.Step(1);
    maxX = std::max(maxX, w.feet().x);
  }
  EXPECT_LT(maxX, 1.5f - 0.5f + 1e-3f);  // the wall's face less the capsule's radius
  // Shows the wall was really reached; without it, a player who never moved sideways would pass
  // the check above.
  EXPECT_GT(maxX, 0.9f);
  // Free diagonal walking gives 5 / 1.41 * 1.5 = 5.3 units in z. More than 4 means the wall
  // stopped the sideways part and left most of the rest.
  EXPECT_GT(w.feet().z, 4.0f) << "slid along the wall";
  EXPECT_TRUE(w.player->grounded());
}

TEST(PlayerBody, AJumpOntoABlockStandsOnIt) {
  PlayerWorld w(Desktop());
  w.blocks.Spawn({0, 1, 2});
  w.Step(2);
  w.script->KeyDown(w.next(), KeyCode::W);
  w.script->TapKey(w.next(), KeyCode::Space);
  // W is held for 21 frames, 21 * 5 / 60 = 1.75 units. Letting go much later would carry the
  // player past the block, whose top spans z 1.5 to 2.5.
  w.script->KeyUp(w.next() + 21, KeyCode::W);
  w.Step(120);
  EXPECT_TRUE(w.player->grounded());
  EXPECT_NEAR(w.feet().y, 1.5f, 0.05f);
  EXPECT_GT(w.feet().z, 1.5f);
  EXPECT_LT(w.feet().z, 2.5f);

  // Without a jump the block is too high to walk onto.
  PlayerWorld walk(Desktop());
  walk.blocks.Spawn({0, 1, 2});
  walk.Step(2);
  walk.script->KeyDown(walk.next(), KeyCode::W);
  walk.Step(60);
  EXPECT_NEAR(walk.feet().y, PlayerWorld::kGroundTop, 0.05f);
  // The block's near face at 1.5 less the capsule's radius of 0.5.
  EXPECT_LT(walk.feet().z, 1.0f + 1e-3f);
}

TEST(PlayerBody, WithNoReferencesSetItRunsQuietly) {
  for (const bool mobile : {true, false}) {
    // Made before the world, so messages from building it are captured too.
    Engine::LogCapture log;
    PlayerWorld w;
    auto bare = w.scene().CreateGameObject("Bare")->AddComponent<Testing::PlayerController>();
    // Set before the new player's first frame, so it runs under the chosen scheme from the start.
    bare->platformOverride = mobile ? Engine::PlatformKind::Phone : Engine::PlatformKind::Desktop;
    w.script->PressFinger(w.next(), 1, {600, 450});
    w.script->MoveFinger(w.next() + 1, 1, {650, 470});
    w.script->TapKey(w.next(), KeyCode::Space);
    w.script->KeyDown(w.next(), KeyCode::W);
    w.Step(3);
    // Toggled on and off again with frames between, so both modes and both changes run with
    // nothing to show or hide.
    bare->ToggleFlyMode();
    w.Step(3);
    bare->ToggleFlyMode();
    w.Step(3);
    EXPECT_TRUE(std::isfinite(bare->pitch()));
    EXPECT_TRUE(log.Texts(Engine::LogLevel::Error).empty());
    EXPECT_TRUE(log.Texts(Engine::LogLevel::Warning).empty());
  }
}
