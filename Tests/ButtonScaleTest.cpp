// Press feedback: shrink and spring back on the real clock, the missing-control
// error, the interactable rules, a zero duration and overlapping animations.
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Toggle.h"
#include "Scripts/UI/ButtonScale.h"
#include "Engine/World/StandardServices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

using Engine::vec2;
using Engine::vec3;
using Quarrystead::UI::ButtonScale;

namespace {

// At this step the default duration of 0.1 s takes six frames, so each frame covers one sixth of
// the way.
constexpr float kDt = 1.0f / 60.0f;
// Uneven on purpose: shrinking has to multiply the resting scale, giving (1.8, 0.9, 0.9), so an
// animation toward a plain 0.9 would fail.
const vec3 kRest{2.0f, 1.0f, 1.0f};
const vec2 kAt{400, 300};

enum class Control { Button, Toggle, None };

// One control in the middle of an 800 x 600 screen, resting at scale (2, 1, 1).
struct Pressable {
  // The control added and the type the feedback looks for are separate arguments, so a test can
  // make them disagree. With Control::None, control stays null.
  explicit Pressable(Control kind, UIElementType type = UIElementType::Button, float duration = 0.1f) {
    input.SetSource(script);
    input.SetScreenSize(800, 600);
    auto canvas = scene.CreateGameObject("Canvas")->AddComponent<Engine::Canvas>();
    auto rt = Engine::RectTransform::Create(scene, "Control", canvas->rectTransform().Get());
    rt->Set({0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, kAt);
    object = rt->gameObject().Self();
    object->AddComponent<Engine::Image>();
    // Set before ButtonScale is added, so whenever the component first reads its scale it finds
    // kRest.
    object->transform().SetLocalScale(kRest);
    if (kind == Control::Button) control = object->AddComponent<Engine::Button>();
    if (kind == Control::Toggle) control = object->AddComponent<Engine::Toggle>();
    feedback = object->AddComponent<ButtonScale>();
    feedback->uiType = type;
    feedback->scaleDuration = duration;
    // The type and duration must be in place before this first step.
    scene.Step(1);
  }
  // The press is scripted for the current frame and that frame is then run, so on return one frame
  // of animation has already passed. Up works the same way.
  void Down(int finger = 0) {
    script->PressFinger(script->frame(), finger, kAt);
    scene.Step(1, kDt);
  }
  void Up(int finger = 0) {
    script->ReleaseFinger(script->frame(), finger);
    scene.Step(1, kDt);
  }
  void Frames(int n) { scene.Step(n, kDt); }
  vec3 scale() const { return object->transform().localScale(); }

  Engine::Scene scene{Engine::StandardServices};
  std::shared_ptr<Engine::ScriptedInputSource> script = std::make_shared<Engine::ScriptedInputSource>();
  // These references are bound from scene, so scene must stay declared above them.
  Engine::Input& input = scene.input();
  Engine::EventSystem& events = scene.events();
  Engine::Ref<Engine::GameObject> object;
  Engine::Ref<Engine::Selectable> control;
  Engine::Ref<ButtonScale> feedback;
};

// For scales part of the way only; the end points are compared exactly, so an animation must
// finish by landing on its target.
MATCHER_P(ScaleIs, expected, "") { return glm::distance(arg, expected) < 1e-5f; }

}  // namespace

TEST(ButtonScale, ShrinksOverTheDurationAndSpringsBack_InRealTimeWhilePaused) {
  for (const float timeScale : {1.0f, 0.0f}) {
    SCOPED_TRACE(timeScale);
    Pressable p(Control::Button);
    // At a time scale of 0 scaled time stands still, so only an animation on unscaled time can
    // pass the second round.
    p.scene.time().timeScale = timeScale;
    p.Down();
    // The first step lands in the frame of the press: 1/6 of the way.
    EXPECT_THAT(p.scale(), ScaleIs(glm::mix(kRest, kRest * 0.9f, 1.0f / 6.0f)));
    // Three frames since the press make 0.05 s, half of the duration.
    p.Frames(2);
    EXPECT_THAT(p.scale(), ScaleIs(glm::mix(kRest, kRest * 0.9f, 0.5f)));
    p.Frames(4);  // 0.1 s of real time since the press, and one more frame
    EXPECT_EQ(p.scale(), kRest * 0.9f);
    p.Up();
    // Seven frames with the one inside Up, again one more than the six needed, as float steps of
    // 1/60 may not add up to exactly 0.1.
    p.Frames(6);
    EXPECT_EQ(p.scale(), kRest);
  }
}

TEST(ButtonScale, ADurationOfZeroOrLessSetsTheTargetInTheFrameOfTheEvent) {
  for (const float duration : {0.0f, -1.0f}) {
    Pressable p(Control::Button, UIElementType::Button, duration);
    // Down runs a single frame, so the full target must be reached in it; a negative duration must
    // not overshoot or run backwards.
    p.Down();
    EXPECT_EQ(p.scale(), kRest * 0.9f) << duration;
    p.Up();
    EXPECT_EQ(p.scale(), kRest) << duration;
  }
}

TEST(ButtonScale, WithoutTheNamedControlItLogsOnceAndNeverScales) {
  struct Case {
    const char* what;
    Control kind;
    UIElementType type;
  };
  const Case cases[] = {{"no control", Control::None, UIElementType::Button},
                        {"a toggle asked for a button", Control::Toggle, UIElementType::Button},
                        {"a button asked for a toggle", Control::Button, UIElementType::Toggle}};
  for (const Case& c : cases) {
    // Capturing starts before the fixture is built, because its constructor already runs a frame
    // in which the error can be logged.
    Engine::LogCapture log;
    Pressable p(c.kind, c.type);
    p.Down();
    p.Frames(10);
    EXPECT_EQ(p.scale(), kRest) << c.what;
    EXPECT_EQ(log.Count("No UI element component found!"), 1) << c.what;
    // Compares the whole list, so a second error with any other text fails too.
    EXPECT_EQ(log.Texts(Engine::LogLevel::Error),
              std::vector<std::string>{"No UI element component found!"})
        << c.what;
    EXPECT_FALSE(p.feedback->enabled()) << c.what;
  }
}

TEST(ButtonScale, AToggleScalesWhenAskedFor) {
  Pressable p(Control::Toggle, UIElementType::Toggle);
  p.Down();
  p.Frames(7);
  EXPECT_EQ(p.scale(), kRest * 0.9f);
}

TEST(ButtonScale, ANonInteractableControlIgnoresPressAndRelease) {
  Pressable off(Control::Button);
  off.control->SetInteractable(false);
  off.Down();
  off.Frames(7);
  EXPECT_EQ(off.scale(), kRest);

  // Pressed, then turned off: the release is ignored and the pressed size stays
  // until the control is shown again.
  Pressable held(Control::Button);
  held.Down();
  held.Frames(7);
  held.control->SetInteractable(false);
  held.Up();
  held.Frames(7);
  EXPECT_EQ(held.scale(), kRest * 0.9f);
  // No frame runs between hiding, showing and the check, so the resting scale has to be restored
  // by the switch itself.
  held.object->SetActive(false);
  held.object->SetActive(true);
  EXPECT_EQ(held.scale(), kRest);
}

TEST(ButtonScale, ReleaseDuringTheShrinkEndsAtRest) {
  Pressable p(Control::Button);
  p.Down();
  p.Frames(1);
  p.Up();  // both animations now write; the later one ends last
  // The release comes two frames after the press, so the shrink finishes about two frames before
  // the spring back; eight frames outlast both.
  p.Frames(8);
  EXPECT_EQ(p.scale(), kRest);
}

TEST(ButtonScale, HiddenMidAnimationItComesBackAtRest) {
  Pressable p(Control::Button);
  p.Down();
  p.Frames(1);
  p.object->SetActive(false);  // the animation ends with it
  p.Frames(3);
  p.object->SetActive(true);
  EXPECT_EQ(p.scale(), kRest);
  // Long enough for a leftover of the old shrink to show, had it resumed.
  p.Frames(8);
  EXPECT_EQ(p.scale(), kRest);
}

TEST(ButtonScale, AReleaseWithoutAPressIsIgnored) {
  Pressable p(Control::Button);
  // Any spring back would return the control to kRest, so the tripled scale reveals one.
  p.object->transform().SetLocalScale(kRest * 3.0f);  // someone else resized it
  // Even at scale (6, 3, 3) the 100 unit square spans x 100 to 700 and y 150 to 450, so this press
  // misses it.
  p.script->PressFinger(p.script->frame(), 0, {10, 10});  // pressed elsewhere
  p.Frames(1);
  // Called directly, so the release reaches the component without a press before it.
  p.feedback->OnPointerUp({});
  p.Frames(8);
  EXPECT_EQ(p.scale(), kRest * 3.0f);
}
