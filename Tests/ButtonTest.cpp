// Buttons and toggles worked by pointers: when a click counts, the interactable
// flag, listener order and changes, press tint, and toggle values.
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
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// Pointer events are queued on a scripted source under frame numbers, and stepping the scene plays
// them through to a control, whose listeners write down what they heard. SetUp attaches the source
// and a screen size before any control exists; At puts a control on the canvas, and Tap queues a
// press, a move and a release, then steps through them. An event has to be queued before the step
// that plays its frame. The listener list is also tested alone, without a scene.
struct Controls : ::testing::Test {
  Scene scene{StandardServices};
  std::shared_ptr<ScriptedInputSource> script = std::make_shared<ScriptedInputSource>();
  // Members are initialised in the order they are declared, so scene has to stay above the
  // references taken from it.
  Input& input = scene.input();
  EventSystem& events = scene.events();
  Ref<Canvas> canvas;

  void SetUp() override {
    input.SetSource(script);
    input.SetScreenSize(800, 600);
    canvas = scene.CreateGameObject("Canvas")->AddComponent<Canvas>();
  }
  // A control with an image over a screen rectangle.
  template <class T>
  Ref<T> At(const std::string& name, Rect at) {
    // The rect's size and lowest corner go straight to the child of the canvas, so touch points
    // can be read against it: {100, 100, 100, 50} covers x 100 to 200 and y 100 to 150.
    auto rt = RectTransform::Create(scene, name, canvas->rectTransform().Get());
    rt->Set(vec2(0), vec2(0), vec2(0), at.size(), at.min());
    // Tints are multiplied into this colour. The tint test repeats these numbers as its base, so
    // both have to change together.
    rt->gameObject().AddComponent<Image>()->color = vec4(0.2f, 0.4f, 0.6f, 1.0f);
    return rt->gameObject().AddComponent<T>();
  }
  // A tap by finger 0: down at one point, up at another, one frame apart.
  void Tap(vec2 down, vec2 up) {
    // Counted from the current frame, the events fall on f, f + 1 and f + 2, exactly the three
    // frames stepped below. With fewer steps the release would spill into the next tap.
    const int f = script->frame();
    script->PressFinger(f, 0, down);
    script->MoveFinger(f + 1, 0, up);
    script->ReleaseFinger(f + 2, 0, up);
    scene.Step(3);
  }
};

}  // namespace

TEST_F(Controls, ButtonClicksOnlyWhenReleasedOverItAfterAPressOnIt) {
  auto button = At<Button>("button", {100, 100, 100, 50});
  std::vector<std::string> calls;
  button->onClick.AddListener([&] { calls.push_back("first"); });
  button->onClick.AddListener([&] { calls.push_back("second"); });

  struct Case {
    const char* name;
    vec2 down, up;
    bool clicks;
  };
  // (190, 140) is still inside the button's 100 to 200 by 100 to 150, while (400, 400) is well
  // outside. The last two cases show that neither the press nor the release is enough by itself.
  const Case cases[] = {
      {"tap on it", {150, 120}, {150, 120}, true},
      {"moved but still over it", {110, 110}, {190, 140}, true},
      {"slid off before lifting", {150, 120}, {400, 400}, false},
      {"pressed elsewhere, lifted over it", {400, 400}, {150, 120}, false},
  };
  const std::vector<std::string> clicked{"first", "second"};
  for (const Case& c : cases) {
    calls.clear();
    Tap(c.down, c.up);
    // Comparing whole lists checks the order of the listeners as well as that each ran once.
    EXPECT_EQ(calls, c.clicks ? clicked : std::vector<std::string>()) << c.name;
  }

  // Nothing happens at the press; the click comes with the release.
  calls.clear();
  const int f = script->frame();
  script->PressFinger(f, 0, {150, 120});
  script->ReleaseFinger(f + 2, 0);
  scene.Step(1);
  EXPECT_TRUE(button->isPressed());
  scene.Step(1);
  // Two frames have run, f and f + 1, and the finger is still down; the release at f + 2 needs the
  // third step.
  EXPECT_TRUE(calls.empty());
  scene.Step(1);
  EXPECT_FALSE(button->isPressed());
  EXPECT_EQ(calls.size(), 2u);

  // The mouse clicks it too.
  calls.clear();
  const int m = script->frame();
  script->MoveMouse(m, {150, 120});
  script->MouseDown(m);
  script->MouseUp(m + 1);
  scene.Step(2);
  // Two listeners make two calls, so this is one click, not two.
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Controls, ANonInteractableOrHiddenButtonNeitherClicksNorTakesThePress) {
  auto button = At<Button>("button", {100, 100, 100, 50});
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  const vec4 base(0.2f, 0.4f, 0.6f, 1.0f);
  auto image = button->GetComponent<Image>();
  scene.Step(1);

  button->SetInteractable(false);
  // No frame is stepped after the flag changes: the tint has to be applied within SetInteractable
  // itself.
  EXPECT_EQ(image->color, base * button->colors.disabled);
  Tap({150, 120}, {150, 120});
  // A click made from code obeys the flag just as a tap does.
  button->Click();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->isPressed());

  // Pressed while interactable, switched off before the release: no click.
  button->SetInteractable(true);
  EXPECT_EQ(image->color, base);
  const int f = script->frame();
  script->PressFinger(f, 0, {150, 120});
  // The release is queued now but plays only in the second step, which leaves room to switch the
  // button off while it is held.
  script->ReleaseFinger(f + 1, 0);
  scene.Step(1);
  EXPECT_EQ(image->color, base * button->colors.pressed);
  button->SetInteractable(false);
  scene.Step(1);
  EXPECT_EQ(clicks, 0);

  // Hidden, it gets no pointer at all.
  button->SetInteractable(true);
  button->gameObject().SetActive(false);
  Tap({150, 120}, {150, 120});
  button->Click();
  EXPECT_EQ(clicks, 0);
  button->gameObject().SetActive(true);
  Tap({150, 120}, {150, 120});
  button->Click();
  // One click from the tap and one from Click; the earlier attempts on the switched-off and hidden
  // button added none.
  EXPECT_EQ(clicks, 2);
  // Colour written by the game is kept as the new base of the tint.
  image->color = vec4(1.0f, 0.0f, 0.0f, 1.0f);
  // The red was written with no frame in between, so the button has to notice it here; tinting the
  // old base would bring the blue back.
  button->SetInteractable(false);
  EXPECT_EQ(image->color, vec4(1.0f, 0.0f, 0.0f, 1.0f) * button->colors.disabled);
}

TEST(ControlEventTest, ListenersComeAndGoByHandleAndChangesWaitForTheNextCall) {
  Event<int> e;
  std::vector<std::string> calls;
  const auto a = e.AddListener([&](int v) { calls.push_back("a" + std::to_string(v)); });
  // This listener adds another one each time it runs, changing the list while Invoke is still
  // going through it.
  e.AddListener([&](int v) {
    calls.push_back("b" + std::to_string(v));
    e.AddListener([&](int w) { calls.push_back("late" + std::to_string(w)); });
  });
  e.Invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
  e.RemoveListener(a);
  calls.clear();
  e.Invoke(2);
  // The listener added during call 1 is heard in call 2. Call 2 adds one more, which stays silent
  // until the next call, so b and two late ones make the count of 3.
  EXPECT_EQ(calls, (std::vector<std::string>{"b2", "late2"}));
  EXPECT_EQ(e.listenerCount(), 3u);
  e.RemoveAllListeners();
  calls.clear();
  e.Invoke(3);
  EXPECT_TRUE(calls.empty());

  LogCapture log;
  // An empty function is refused with handle 0 and one log line, and the list does not grow.
  EXPECT_EQ(e.AddListener(nullptr), 0u);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(e.listenerCount(), 0u);

  // Handles are never given twice, and a copy has a list of its own.
  const auto d = e.AddListener([&](int v) { calls.push_back("d" + std::to_string(v)); });
  // Even after RemoveAllListeners the numbering goes on, so an old handle cannot remove a newer
  // listener.
  EXPECT_GT(d, a);
  Event<int> copy = e;
  // The copy keeps the handles of the original, so d finds its entry there, and the original still
  // calls its own.
  copy.RemoveListener(d);
  EXPECT_EQ(copy.listenerCount(), 0u);
  e.Invoke(4);
  EXPECT_EQ(calls, (std::vector<std::string>{"d4"}));
  EXPECT_EQ(Event<int>(Event<int>()).listenerCount(), 0u);
}

TEST_F(Controls, ToggleFlipsOnAClickAndTellsOfEveryChange) {
  auto toggle = At<Toggle>("toggle", {300, 100, 60, 60});
  auto check = RectTransform::Create(scene, "check", toggle->GetComponent<RectTransform>().Get());
  toggle->graphic = check->gameObject().AddComponent<Image>();
  // The mark lies under the toggle as a child; taking no raycasts, it cannot come between the
  // finger and the toggle's own image.
  check->GetComponent<Image>()->raycastTarget = false;
  std::vector<bool> heard;
  toggle->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
  scene.Step(1);
  ASSERT_TRUE(toggle->isOn());
  EXPECT_TRUE(toggle->graphic->enabled());

  Tap({330, 130}, {330, 130});
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(toggle->graphic->enabled());
  Tap({330, 130}, {330, 130});
  Tap({330, 130}, {600, 500});  // slid off: no flip
  EXPECT_TRUE(toggle->isOn());
  // The toggle starts on, so the first tap gives false and the second true; the slide adds
  // nothing.
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));

  toggle->SetIsOn(true);  // no change, no call
  // The silent change skips the listeners but still hides the mark. It also makes the next
  // SetIsOn(true) a real change, which is the third value heard.
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_FALSE(toggle->graphic->enabled());
  toggle->SetIsOn(true);
  EXPECT_EQ(heard, (std::vector<bool>{false, true, true}));

  toggle->SetInteractable(false);
  Tap({330, 130}, {330, 130});
  toggle->Click();
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(heard.size(), 3u);
}
