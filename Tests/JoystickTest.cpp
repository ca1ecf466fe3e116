// The fixed on-screen joystick: the push from a drag on its area, clamping,
// the handle, release, and one finger at a time.
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Joystick.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace {

constexpr float kTol = 1e-4f;

// Reads the stick in its Update; made before the stick, it updates first.
struct Reader : Component {
  Ref<Joystick> stick;
  std::vector<float> seen;
  void Update() override {
    if (stick) seen.push_back(stick->Horizontal());
  }
};

struct Stick : ::testing::Test {
  Scene scene{StandardServices};
  std::shared_ptr<ScriptedInputSource> script = std::make_shared<ScriptedInputSource>();
  Input& input = scene.input();
  EventSystem& events = scene.events();
  Ref<Joystick> stick;
  Ref<RectTransform> knob;
  Ref<Reader> reader;

  // The area: a 200 x 200 square centred on (200, 200), its knob in the middle.
  void SetUp() override {
    input.SetSource(script);
    input.SetScreenSize(800, 600);
    reader = scene.CreateGameObject("reader")->AddComponent<Reader>();
    auto canvas = scene.CreateGameObject("Canvas")->AddComponent<Canvas>();
    auto area = RectTransform::Create(scene, "Joystick", canvas->rectTransform().Get());
    area->Set(vec2(0), vec2(0), vec2(0.5f), vec2(200), vec2(200));
    area->gameObject().AddComponent<Image>();
    knob = RectTransform::Create(scene, "Handle", area.Get());
    knob->Set(vec2(0.5f), vec2(0.5f), vec2(0.5f), vec2(60));
    knob->gameObject().AddComponent<Image>()->raycastTarget = false;
    stick = area->gameObject().AddComponent<Joystick>();
    stick->handle = knob;
    reader->stick = stick;
  }
};

}  // namespace

TEST_F(Stick, DragGivesThePushClampedToTheCircleAndReleaseReturnsToZero) {
  struct Case {
    const char* name;
    vec2 to;
    vec2 push;
  };
  const float d = std::sqrt(0.5f);
  const Case cases[] = {
      {"centre", {200, 200}, {0, 0}},
      {"right edge", {300, 200}, {1, 0}},
      {"beyond the right edge", {500, 200}, {1, 0}},
      {"top edge", {200, 300}, {0, 1}},
      {"half way left and down", {150, 150}, {-0.5f, -0.5f}},
      {"beyond the corner", {400, 400}, {d, d}},
      {"off the screen below", {200, -100}, {0, -1}},
  };
  for (const Case& c : cases) {
    const int f = script->frame();
    script->PressFinger(f, 3, {200, 200});
    script->MoveFinger(f + 1, 3, c.to);
    script->ReleaseFinger(f + 2, 3);
    scene.Step(2);
    EXPECT_NEAR(stick->Horizontal(), c.push.x, kTol) << c.name;
    EXPECT_NEAR(stick->Vertical(), c.push.y, kTol) << c.name;
    EXPECT_NEAR(knob->anchoredPosition().x, c.push.x * 100.0f, 1e-2f) << c.name;
    EXPECT_NEAR(knob->anchoredPosition().y, c.push.y * 100.0f, 1e-2f) << c.name;
    scene.Step(1);
    EXPECT_EQ(stick->Direction(), vec2(0.0f)) << c.name;
    EXPECT_EQ(knob->anchoredPosition(), vec2(0.0f)) << c.name;
    EXPECT_FALSE(stick->isHeld());
  }
}

TEST_F(Stick, ThePressPointCountsAndRangeAndDeadZoneShapeThePush) {
  stick->handleRange = 0.5f;
  stick->deadZone = 0.2f;
  const int f = script->frame();
  script->PressFinger(f, 0, {290, 200});  // pressed off-centre: pushed at once
  script->MoveFinger(f + 1, 0, {210, 200});  // inside the dead zone
  scene.Step(1);
  EXPECT_NEAR(stick->Horizontal(), 0.9f, kTol);
  EXPECT_NEAR(knob->anchoredPosition().x, 45.0f, 1e-2f);
  scene.Step(1);
  EXPECT_EQ(stick->Direction(), vec2(0.0f));
  EXPECT_TRUE(stick->isHeld());
}

TEST_F(Stick, OneFingerDrivesItAndReadersSeeThisFramesPosition) {
  // The reader updates before the stick, and still sees this frame's push.
  scene.Step(1);
  const int f = script->frame();
  script->PressFinger(f, 0, {200, 200});
  script->MoveFinger(f + 1, 0, {250, 200});
  script->PressFinger(f + 1, 1, {150, 200});  // a second finger on the area is ignored
  script->MoveFinger(f + 2, 1, {100, 200});
  script->ReleaseFinger(f + 3, 0);
  script->MoveFinger(f + 4, 1, {120, 200});  // still down, but never took the stick
  script->PressFinger(f + 5, 2, {500, 500});  // a press beside the area does nothing
  script->MoveFinger(f + 6, 2, {200, 250});
  script->ReleaseFinger(f + 7, 1);
  script->ReleaseFinger(f + 7, 2);
  scene.Step(7);
  EXPECT_EQ(reader->seen, (std::vector<float>{0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f}));

  // The mouse drives it on desktop.
  scene.Step(1);
  const int m = script->frame();
  script->MoveMouse(m, {200, 200});
  script->MouseDown(m + 1);
  script->MoveMouse(m + 2, {200, 150});
  script->MouseUp(m + 3);
  scene.Step(3);
  EXPECT_NEAR(stick->Vertical(), -0.5f, kTol);
  scene.Step(1);
  EXPECT_EQ(stick->Vertical(), 0.0f);
}

TEST_F(Stick, KeysPushAStickThatFollowsThemUntilAFingerTakesIt) {
  const int f = script->frame();
  script->KeyDown(f, KeyCode::W);
  script->KeyDown(f + 1, KeyCode::D);
  script->PressFinger(f + 2, 0, {150, 200});
  scene.Step(1);
  EXPECT_EQ(stick->Direction(), vec2(0.0f));  // not asked to follow keys
  stick->followsKeys = true;
  EXPECT_EQ(stick->Direction(), vec2(0, 1));
  scene.Step(1);  // a diagonal is no longer than a full push
  EXPECT_NEAR(stick->Horizontal(), 0.70711f, kTol);
  EXPECT_NEAR(stick->Vertical(), 0.70711f, kTol);
  scene.Step(1);  // the finger wins while it holds the stick
  EXPECT_NEAR(stick->Horizontal(), -0.5f, kTol);
  EXPECT_EQ(stick->Vertical(), 0.0f);
}
