// Hold state of on-screen buttons from pointer events: one flag for all
// fingers, the release wherever it happens, and what hiding leaves alone.
#include "Engine/UI/KeyBinding.h"
#include "Support/PlayerWorld.h"

#include <gtest/gtest.h>

using Engine::vec2;
using Testing::PlayerWorld;

namespace {

// A player world in fly mode, so the fly buttons are shown and take pointers.
struct PressedButton : ::testing::Test {
  PlayerWorld w;
  void SetUp() override {
    w.player->ToggleFlyMode();
    w.Step(1);
  }
};

}  // namespace

TEST_F(PressedButton, HeldFromPressUntilARelease_EvenOneLiftedOffTheButton) {
  const vec2 on = w.At(w.flyUp->gameObject().Self());
  EXPECT_FALSE(w.flyUp->IsPressed());
  w.script->PressFinger(w.next(), 3, on);
  w.Step(1);
  EXPECT_TRUE(w.flyUp->IsPressed());
  w.script->MoveFinger(w.next(), 3, {100, 500});  // slides off; still its press
  w.Step(3);
  EXPECT_TRUE(w.flyUp->IsPressed());
  EXPECT_FALSE(w.flyDown->IsPressed());
  w.script->ReleaseFinger(w.next(), 3);
  w.Step(1);
  EXPECT_FALSE(w.flyUp->IsPressed());
}

TEST_F(PressedButton, TheFirstOfTwoFingersToLiftEndsTheHold) {
  const vec2 on = w.At(w.flyUp->gameObject().Self());
  w.script->PressFinger(w.next(), 1, on);
  w.script->PressFinger(w.next() + 1, 2, on + vec2(10, 0));
  w.Step(2);
  ASSERT_TRUE(w.flyUp->IsPressed());
  w.script->ReleaseFinger(w.next(), 1);
  w.Step(1);
  EXPECT_FALSE(w.flyUp->IsPressed()) << "the second finger still holds it, but one flag serves both";
  w.Step(5);
  EXPECT_FALSE(w.flyUp->IsPressed());
}

TEST_F(PressedButton, HidingTheButtonWhileHeldLeavesItHeld) {
  const vec2 on = w.At(w.flyDown->gameObject().Self());
  w.script->PressFinger(w.next(), 4, on);
  w.Step(1);
  w.flyDown->gameObject().SetActive(false);
  w.script->ReleaseFinger(w.next(), 4);  // goes to a hidden control: not delivered
  w.Step(2);
  EXPECT_TRUE(w.flyDown->IsPressed());
  w.flyDown->gameObject().SetActive(true);
  w.Step(1);
  EXPECT_TRUE(w.flyDown->IsPressed());
}

// A key bound to the button stands in for a finger: hiding the button (fly mode
// off and on again) keeps the climb going, and a key let go meanwhile lets go of
// the button once it shows again. Nothing is logged on the way.
TEST(KeyBinding, AHeldKeyKeepsItsButtonPressedAcrossAHidingAsAFingerDoes) {
  for (const bool letGoWhileHidden : {false, true}) {
    PlayerWorld p;
    p.player->ToggleFlyMode();
    auto& up = p.flyUp->gameObject();
    up.AddComponent<Engine::Button>();
    up.AddComponent<Quarrystead::UI::ButtonScale>();
    up.AddComponent<Engine::KeyBinding>()->key = Engine::KeyCode::E;
    p.Step(1);
    Engine::LogCapture log;
    p.script->KeyDown(p.next(), Engine::KeyCode::E);
    p.Step(10);
    ASSERT_TRUE(p.flyUp->IsPressed());
    p.player->ToggleFlyMode();  // hides the fly buttons
    if (letGoWhileHidden) p.script->KeyUp(p.next(), Engine::KeyCode::E);
    p.Step(3);
    EXPECT_TRUE(p.flyUp->IsPressed()) << "hiding leaves the press alone";
    p.player->ToggleFlyMode();
    const float before = p.feet().y;
    p.Step(10);
    EXPECT_EQ(p.flyUp->IsPressed(), !letGoWhileHidden);
    if (letGoWhileHidden)
      EXPECT_NEAR(p.feet().y, before, 0.1f) << "at most the frame before the key's release is seen";
    else
      EXPECT_GT(p.feet().y, before + 0.5f) << "the climb goes on";
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
  }
}
