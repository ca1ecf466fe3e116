// User-interface geometry and events: rectangle layout from anchors and pivot,
// screen points in canvas space, pointer hits, and press / release delivery.
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/RectTransformUtility.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// Checks layout, point conversion, hit testing and pointer delivery on a canvas filling an 800 by
// 600 screen. The UI fixture owns the scene and a scripted input source: a test queues touches and
// mouse actions under frame numbers, then calls Frame to play them one at a time. Layout answers
// are read straight after a change, while presses and releases need those frames. The Events
// fixture adds Pad controls that append what they receive to one shared list, so the order of
// delivery is checked too.
std::string Str(const Rect& r) {
  return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
         ", " + std::to_string(r.height) + "}";
}

// The scene is declared first because input and events are references into it and are bound as the
// fixture is constructed.
struct UI : ::testing::Test {
  Scene scene{StandardServices};
  std::shared_ptr<ScriptedInputSource> script = std::make_shared<ScriptedInputSource>();
  Input& input = scene.input();
  EventSystem& events = scene.events();
  Ref<Canvas> canvas;

  void SetUp() override {
    input.SetSource(script);
    // The expected numbers in these tests rest on this size, which puts the canvas centre at (400,
    // 300).
    input.SetScreenSize(800, 600);
    canvas = scene.CreateGameObject("Canvas")->AddComponent<Canvas>();
  }
  RectTransform& root() { return *canvas->rectTransform(); }

  // An image at a screen rectangle (pivot and anchors at the bottom left).
  Ref<Image> Control(const std::string& name, Rect at, RectTransform* parent = nullptr) {
    // With a parent given, the rectangle is measured from the parent's bottom-left corner, not the
    // screen's.
    auto rt = RectTransform::Create(scene, name, parent ? parent : &root());
    rt->Set(vec2(0), vec2(0), vec2(0), at.size(), at.min());
    return rt->gameObject().AddComponent<Image>();
  }
  void Frame() { scene.Step(1); }
};

}  // namespace

TEST_F(UI, RectanglesFollowAnchorsPivotAndSize) {
  struct Case {
    const char* name;
    vec2 anchorMin, anchorMax, pivot, size, anchored;
    Rect expected;
  };
  // Size is added to the span between the anchors: stretched over 800 by 600, {-20, -40} leaves
  // 780 by 560, centred at (10, 20). The anchored position moves the pivot from the anchor:
  // top-right gives 800 - 5 - 50 = 745 and 600 - 5 - 50 = 545.
  const Case cases[] = {
      {"centred", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {100, 50}, {0, 0}, {350, 275, 100, 50}},
      {"bottom-left", {0, 0}, {0, 0}, {0, 0}, {200, 100}, {10, 20}, {10, 20, 200, 100}},
      {"top-right", {1, 1}, {1, 1}, {1, 1}, {50, 50}, {-5, -5}, {745, 545, 50, 50}},
      {"stretched with margins", {0, 0}, {1, 1}, {.5f, .5f}, {-20, -40}, {0, 0},
       {10, 20, 780, 560}},
      {"bottom bar", {0, 0}, {1, 0}, {.5f, 0}, {0, 80}, {0, 0}, {0, 0, 800, 80}},
      {"pivot top-left at the centre", {.5f, .5f}, {.5f, .5f}, {0, 1}, {100, 100}, {0, 0},
       {400, 200, 100, 100}},
  };
  for (const Case& c : cases) {
    auto rt = RectTransform::Create(scene, c.name, &root());
    rt->Set(c.anchorMin, c.anchorMax, c.pivot, c.size, c.anchored);
    // Compared as text, which rounds to six decimals and makes a failure show both rectangles.
    EXPECT_EQ(Str(rt->screenRect()), Str(c.expected)) << c.name;
  }
  EXPECT_EQ(Str(root().screenRect()), Str({0, 0, 800, 600}));

  // A child lays out inside its parent's rectangle.
  auto panel = RectTransform::Create(scene, "panel", &root());
  panel->Set({0, 0}, {1, 1}, {.5f, .5f}, {-20, -40});
  auto corner = RectTransform::Create(scene, "corner", panel.Get());
  corner->Set({1, 0}, {1, 0}, {1, 0}, {30, 30});
  // The panel covers {10, 20, 780, 560}, so its right edge is at 790 and the corner starts at 790
  // - 30 = 760.
  EXPECT_EQ(Str(corner->screenRect()), Str({760, 20, 30, 30}));
  // The local rectangle is measured from the element's own pivot, here bottom right, hence x =
  // -30.
  EXPECT_EQ(Str(corner->rect()), Str({-30, 0, 30, 30}));
}

TEST_F(UI, AnchoredPositionSurvivesAScreenResizeAndTransformWritesAreTakenIn) {
  auto badge = RectTransform::Create(scene, "badge", &root());
  badge->Set({1, 1}, {1, 1}, {1, 1}, {50, 50}, {-5, -5});
  EXPECT_EQ(Str(badge->screenRect()), Str({745, 545, 50, 50}));
  input.SetScreenSize(1024, 768);
  // No frame runs after the resize, so the rectangle must follow the new size when asked: 1024 - 5
  // - 50 = 969, 768 - 5 - 50 = 713.
  EXPECT_EQ(Str(badge->screenRect()), Str({969, 713, 50, 50}));

  // Game code places an element by its local position under the canvas.
  auto bar = RectTransform::Create(scene, "bar", &root());
  bar->sizeDelta = {40, 10};
  bar->transform().SetLocalPosition({-100, 50, 0});
  // The canvas centre is now (512, 384), so the bar's pivot lands at (412, 434); half of 40 by 10
  // is taken off to reach its corner.
  EXPECT_EQ(Str(bar->screenRect()), Str({392, 429, 40, 10}));
  EXPECT_EQ(bar->anchoredPosition(), vec2(-100, 50));
  // Scaling shrinks it about its pivot.
  bar->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
  // The pivot stays at (412, 434) while the size halves to 20 by 5: 412 - 10 = 402, 434 - 2.5 =
  // 431.5.
  EXPECT_EQ(Str(bar->screenRect()), Str({402, 431.5f, 20, 5}));
}

TEST_F(UI, ScreenPointsConvertToCanvasAndElementLocalPoints) {
  struct Case {
    vec2 screen, local;
  };
  // Canvas local space has its origin at the centre, so (800, 450) becomes (800 - 400, 450 - 300)
  // = (400, 150).
  const Case onCanvas[] = {{{400, 300}, {0, 0}}, {{0, 0}, {-400, -300}}, {{800, 450}, {400, 150}}};
  for (const Case& c : onCanvas) {
    vec2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(&root(), c.screen, local));
    EXPECT_EQ(local, c.local);
  }

  // Placing a child at the converted point puts its pivot under the finger.
  auto bar = RectTransform::Create(scene, "bar", &root());
  vec2 local;
  RectTransformUtility::ScreenPointToLocalPointInRectangle(&root(), {123, 456}, local);
  bar->transform().SetLocalPosition({local, 0});
  EXPECT_EQ(bar->screenRect().center(), vec2(123, 456));

  // In a scaled element, local units shrink with the scale.
  auto big = Control("big", {100, 100, 50, 50});
  big->transform().SetLocalScale(vec3(2));
  RectTransformUtility::ScreenPointToLocalPointInRectangle(big->rectTransform().Get(), {140, 160},
                                                           local);
  // Measured from the pivot at (100, 100) and divided by the scale: 40 / 2 = 20, 60 / 2 = 30.
  EXPECT_EQ(local, vec2(20, 30));
  // Scaled to nothing, an element has no local space and contains nothing.
  big->transform().SetLocalScale(vec3(0));
  EXPECT_FALSE(
      RectTransformUtility::ScreenPointToLocalPointInRectangle(big->rectTransform().Get(), {100, 100}, local));
  EXPECT_FALSE(big->ContainsScreenPoint({100, 100}));

  // Capturing starts only here, so the single line counted below comes from the null rectangle.
  LogCapture log;
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(nullptr, {1, 1}, local));
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(UI, PointerIsOverOnlyActiveRaycastTargets) {
  auto button = Control("button", {100, 100, 80, 40});
  auto label = Control("label", {300, 100, 80, 40});
  label->raycastTarget = false;
  auto hidden = Control("hidden", {500, 100, 80, 40});
  hidden->gameObject().SetActive(false);

  struct Case {
    vec2 at;
    bool over;
  };
  const Case cases[] = {
      {{100, 100}, true},  // bottom-left corner is inside
      {{179, 139}, true},
      {{180, 120}, false},  // right edge is outside
      {{99, 120}, false},
      {{320, 120}, false},  // raycastTarget off
      {{520, 120}, false},  // inactive
  };
  int f = script->frame();
  // Finger ids equal case indices, and all the fingers go down in the same frame, so one Frame
  // covers the whole table.
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) script->PressFinger(f, i, cases[i].at);
  script->MoveMouse(f, {150, 120});
  Frame();
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
    EXPECT_EQ(events.IsPointerOverGameObject(i), cases[i].over) << "finger " << i;
  EXPECT_FALSE(events.IsPointerOverGameObject(42));  // no such finger
  EXPECT_TRUE(events.IsPointerOverGameObject());     // the mouse

  // A disabled canvas hides all it holds.
  canvas->SetEnabled(false);
  // Asked without another Frame: the finger is still down, but the answer follows the canvas's
  // present state.
  EXPECT_FALSE(events.IsPointerOverGameObject(0));

  // Another scene's event system knows nothing of these canvases.
  Scene other{StandardServices};
  EXPECT_FALSE(other.events().IsPointerOverGameObject(0));
  EXPECT_FALSE(other.events().IsPointerOverGameObject());
}

TEST_F(UI, TopmostElementIsLaterSiblingChildOrHigherCanvas) {
  auto back = Control("back", {0, 0, 200, 200});
  auto front = Control("front", {50, 50, 100, 100});
  EXPECT_TRUE(events.Raycast({60, 60}) == front->gameObject().Self());
  EXPECT_TRUE(events.Raycast({10, 10}) == back->gameObject().Self());

  auto child = Control("child", {0, 0, 20, 20}, front->rectTransform().Get());
  EXPECT_TRUE(events.Raycast({55, 55}) == child->gameObject().Self());
  // The child covers (50, 50) to (70, 70) on screen, so the point hits child, front and back
  // together.
  EXPECT_EQ(events.RaycastAll({55, 55}).size(), 3u);

  auto overlay = scene.CreateGameObject("Overlay")->AddComponent<Canvas>();
  auto cover = Control("cover", {0, 0, 800, 600}, overlay->rectTransform().Get());
  // Neither canvas has had its sortingOrder set, and the one created later is on top.
  EXPECT_TRUE(events.Raycast({55, 55}) == cover->gameObject().Self());
  overlay->sortingOrder = -1;  // now below the first canvas
  EXPECT_TRUE(events.Raycast({55, 55}) == child->gameObject().Self());
}

namespace {

// Points at the running test's list between SetUp and TearDown. Pads write through it without a
// null check, so use them only with the Events fixture.
std::vector<std::string>* gEvents = nullptr;

struct Pad : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
  void OnPointerDown(const PointerEventData& d) override {
    gEvents->push_back(gameObject().name() + ".down#" + std::to_string(d.pointerId));
  }
  void OnPointerUp(const PointerEventData& d) override {
    gEvents->push_back(gameObject().name() + ".up#" + std::to_string(d.pointerId));
  }
  void OnPointerClick(const PointerEventData& d) override {
    gEvents->push_back(gameObject().name() + ".click#" + std::to_string(d.pointerId));
  }
};

struct Events : UI {
  std::vector<std::string> seen;
  void SetUp() override {
    UI::SetUp();
    gEvents = &seen;
  }
  // The list is destroyed before the scene in the base class, so the pointer is cleared while both
  // still exist.
  void TearDown() override { gEvents = nullptr; }
  Ref<Pad> PadAt(const std::string& name, Rect at) {
    return Control(name, at)->gameObject().AddComponent<Pad>();
  }
};

}  // namespace

TEST_F(Events, ReleaseGoesToThePressedControlAndClicksOnlyOverIt) {
  PadAt("A", {0, 0, 100, 100});
  PadAt("B", {200, 0, 100, 100});
  int f = script->frame();
  script->PressFinger(f, 0, {50, 50});
  script->MoveFinger(f + 1, 0, {250, 50});  // slides onto B
  script->ReleaseFinger(f + 2, 0);
  script->PressFinger(f + 3, 1, {60, 60});  // a tap on A clicks
  script->ReleaseFinger(f + 4, 1);
  script->PressFinger(f + 5, 2, {60, 60});  // a cancelled touch never clicks
  script->CancelFinger(f + 6, 2);
  for (int i = 0; i < 3; ++i) Frame();
  // The finger lifts over B, yet the release goes to A, where the press began; B gets nothing and
  // no click is sent.
  EXPECT_EQ(seen, (std::vector<std::string>{"A.down#0", "A.up#0"}));
  for (int i = 0; i < 4; ++i) Frame();
  // A tap delivers down, up, click in that order. The cancelled touch still ends with an up, so a
  // control is not left held.
  EXPECT_EQ(seen, (std::vector<std::string>{"A.down#0", "A.up#0", "A.down#1", "A.up#1",
                                            "A.click#1", "A.down#2", "A.up#2"}));
}

TEST_F(Events, PressOnAnImageReachesTheHandlerAboveAndTheMouseWorksWithoutTouches) {
  auto pad = PadAt("pad", {100, 100, 200, 200});
  // The icon has no pointer handler of its own, so the press must climb to its parent, the pad.
  auto icon = Control("icon", {0, 0, 50, 50}, pad->GetComponent<RectTransform>().Get());
  int f = script->frame();
  script->MoveMouse(f, {120, 120});  // over the icon, inside the pad
  script->MouseDown(f + 1);
  script->MouseUp(f + 2);
  script->MouseDown(f + 3, 1);  // other buttons are not pointers
  Frame();
  Frame();
  // Two frames have played the move and the press; the object remembered is the pad that handles
  // it, not the icon that was hit.
  EXPECT_TRUE(events.pressedObject(EventSystem::kMousePointerId) == pad->gameObject().Self());
  Frame();
  Frame();
  EXPECT_EQ(seen, (std::vector<std::string>{"pad.down#-1", "pad.up#-1", "pad.click#-1"}));
}

TEST_F(Events, PressOnNothingDeliversNothingAndADestroyedControlIsSkipped) {
  auto pad = PadAt("pad", {0, 0, 100, 100});
  int f = script->frame();
  script->PressFinger(f, 0, {500, 500});  // empty screen
  // Lifting over the pad gives it no up, since the press landed on nothing.
  script->ReleaseFinger(f + 1, 0, {50, 50});
  script->PressFinger(f + 2, 1, {50, 50});
  script->ReleaseFinger(f + 4, 1);
  Frame();
  Frame();
  EXPECT_TRUE(seen.empty());
  Frame();
  // Destroyed between its press in frame f + 2 and the release in f + 4, so only the down is
  // recorded.
  scene.Destroy(pad->gameObject());
  Frame();
  Frame();
  EXPECT_EQ(seen, (std::vector<std::string>{"pad.down#1"}));
}

// The frame's order as game code sees it: the snapshot, then pointer events,
// then Updates that read both.
TEST_F(Events, UpdatesSeeThisFramesTouchAfterItsPointerEvents) {
  PadAt("pad", {0, 0, 100, 100});
  struct Reader : Component {
    std::vector<std::string> log;
    void Update() override {
      Input& in = scene().input();
      // The released touch is still listed in its own frame; the fourth frame has none and adds no
      // line.
      if (in.touchCount() == 0) return;
      const Touch t = in.GetTouch(0);
      const bool over = scene().events().IsPointerOverGameObject(t.fingerId);
      log.push_back(std::to_string(static_cast<int>(t.phase)) + (over ? " over" : " off") +
                    " after " + std::to_string(gEvents->size()));
    }
  };
  auto reader = scene.CreateGameObject("reader")->AddComponent<Reader>();
  const int f = script->frame();
  script->PressFinger(f, 0, {50, 50});
  script->MoveFinger(f + 1, 0, {150, 50});
  script->ReleaseFinger(f + 2, 0);
  for (int i = 0; i < 4; ++i) Frame();
  // Each entry holds the phase number, whether the finger is over the pad, and the events
  // delivered so far. The press is already counted when Update runs (1), the slide to x = 150 adds
  // none, and the release makes 2.
  EXPECT_EQ(reader->log, (std::vector<std::string>{"0 over after 1", "1 off after 1",
                                                   "3 off after 2"}));
}
