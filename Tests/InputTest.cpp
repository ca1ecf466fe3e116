// The input snapshot: touch phases over frames, keys and axes, focus loss, and
// the SDL source's translation (mouse as finger 0, touch coordinates, y up).
#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Input/SdlInputSource.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// Checks the per-frame snapshot that Input builds from a source of events. Most tests plan events
// by frame number on a scripted source, advance Input one frame at a time and read touches, keys
// and axes after each step; the first NewFrame plays frame 0. One test drives the Input owned by a
// scene, to check focus loss and an unplugged source. The SDL tests feed in SDL events, through
// the queue or straight into Translate, and check ids, positions and directions.
struct ScriptedInput : ::testing::Test {
  std::shared_ptr<ScriptedInputSource> script = std::make_shared<ScriptedInputSource>();
  // Built from script, so it has to be declared after it.
  Input input{script};
  // Runs one frame and returns the finger's touch (null when it is not there).
  const Touch* Frame(int fingerId = 0) {
    // Results describe the frame just run, so tests take a new pointer from each call instead of
    // keeping an old one.
    input.NewFrame(1.0f / 60.0f);
    return input.FindTouch(fingerId);
  }
};

}  // namespace

TEST_F(ScriptedInput, TouchRunsBeganMovedStationaryEndedThenIsGone) {
  script->PressFinger(0, 0, {100, 200});
  script->MoveFinger(2, 0, {110, 195});
  // The gaps between frames 0, 2 and 4 leave frames 1 and 3 without an event, and those must read
  // as Stationary.
  script->ReleaseFinger(4, 0, {130, 195});

  const Touch* t = Frame();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->phase, TouchPhase::Began);
  EXPECT_EQ(t->position, vec2(100, 200));
  EXPECT_EQ(t->deltaPosition, vec2(0, 0));

  t = Frame();
  EXPECT_EQ(t->phase, TouchPhase::Stationary);

  t = Frame();
  EXPECT_EQ(t->phase, TouchPhase::Moved);
  // From (100, 200) to (110, 195). The delta covers this frame only and is zero again in the next.
  EXPECT_EQ(t->deltaPosition, vec2(10, -5));

  t = Frame();
  EXPECT_EQ(t->phase, TouchPhase::Stationary);
  EXPECT_EQ(t->deltaPosition, vec2(0, 0));

  t = Frame();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->phase, TouchPhase::Ended);
  EXPECT_EQ(t->position, vec2(130, 195));
  // The release carries a position of its own: 130 - 110 gives 20, so the last movement is
  // reported together with Ended and not lost.
  EXPECT_EQ(t->deltaPosition, vec2(20, 0));
  EXPECT_EQ(t->startPosition, vec2(100, 200));
  // An ended touch still counts in the frame that reports it and leaves in the next.
  EXPECT_EQ(input.touchCount(), 1);

  EXPECT_EQ(Frame(), nullptr);
  EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(ScriptedInput, CancelledTouchShowsCanceledOnceAtItsLastPosition) {
  script->PressFinger(0, 3, {10, 10});
  script->MoveFinger(1, 3, {40, 50});
  // Cancelling gives no position, so the touch has to keep (40, 50) from the move before it.
  script->CancelFinger(2, 3);
  Frame(3);
  Frame(3);
  const Touch* t = Frame(3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->phase, TouchPhase::Canceled);
  EXPECT_EQ(t->position, vec2(40, 50));
  EXPECT_EQ(Frame(3), nullptr);
}

// Changes that arrive faster than frames still give each phase a frame of its own.
TEST_F(ScriptedInput, ChangesWithinOneFrameAreSpreadOverFrames) {
  // Down and up between two frames: Began, then Ended in the next frame.
  script->PressFinger(0, 0, {5, 5});
  // Planned for the same frame as the press, so it has to wait: frame 0 shows Began and frame 1
  // shows Ended.
  script->ReleaseFinger(0, 0, {5, 5});
  // Up and down again between two frames: Ended, then a new Began.
  script->PressFinger(3, 0, {50, 50});
  script->ReleaseFinger(4, 0, {50, 50});
  // Frame 4 is taken by Ended, so this press shows as Began in frame 5, one frame later than
  // planned.
  script->PressFinger(4, 0, {70, 70});

  std::vector<std::string> seen;
  // Indexed by the phase's number, so the order must match the TouchPhase enum.
  const char* names[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
  for (int f = 0; f < 7; ++f) {
    const Touch* t = Frame();
    seen.push_back(t ? names[static_cast<int>(t->phase)] : "-");
  }
  // Frame 2 has no touch, as the first one is over and the next press is planned for frame 3.
  EXPECT_EQ(seen, (std::vector<std::string>{"Began", "Ended", "-", "Began", "Ended", "Began",
                                            "Stationary"}));
  EXPECT_EQ(input.FindTouch(0)->position, vec2(70, 70));
}

TEST_F(ScriptedInput, FingersKeepTheirIdsAndTheOrderTheyBegan) {
  script->PressFinger(0, 4, {1, 1});
  script->PressFinger(1, 2, {2, 2});
  script->ReleaseFinger(2, 4);
  Frame();
  Frame();
  ASSERT_EQ(input.touchCount(), 2);
  // Index follows the order of the presses, not the ids: finger 4 came down first and so precedes
  // finger 2.
  EXPECT_EQ(input.GetTouch(0).fingerId, 4);
  EXPECT_EQ(input.GetTouch(1).fingerId, 2);
  Frame();
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  // Once finger 4 has gone, finger 2 moves up to index 0. An index can therefore change between
  // frames, while fingerId stays.
  EXPECT_EQ(input.GetTouch(0).fingerId, 2);

  // Created only now, so that its count covers just the call below.
  LogCapture log;
  EXPECT_EQ(input.GetTouch(1).fingerId, 0);  // out of range: an empty touch
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(ScriptedInput, KeysReportDownHeldAndUpInTheirFrames) {
  script->KeyDown(0, KeyCode::T);
  script->KeyUp(2, KeyCode::T);
  // With a hold of 0 both events belong to frame 3. The release is put off to frame 4, so that a
  // quick tap is seen as both down and up.
  script->TapKey(3, KeyCode::Escape, 0);  // down and up before one frame
  struct Seen {
    bool down, held, up;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> t, esc;
  for (int f = 0; f < 6; ++f) {
    input.NewFrame();
    t.push_back({input.GetKeyDown(KeyCode::T), input.GetKey(KeyCode::T), input.GetKeyUp(KeyCode::T)});
    esc.push_back({input.GetKeyDown(KeyCode::Escape), input.GetKey(KeyCode::Escape),
                   input.GetKeyUp(KeyCode::Escape)});
  }
  // A key counts as held in the frame it goes down, but no longer in the frame it comes up.
  const Seen none{false, false, false}, down{true, true, false}, held{false, true, false},
      up{false, false, true};
  EXPECT_EQ(t, (std::vector<Seen>{down, held, up, none, none, none}));
  EXPECT_EQ(esc, (std::vector<Seen>{none, none, none, down, up, none}));
}

TEST_F(ScriptedInput, AxesFollowHeldKeysAndMouseMovement) {
  struct Case {
    std::vector<KeyCode> keys;
    float horizontal, vertical;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{KeyCode::A}, -1, 0},
      {{KeyCode::RightArrow}, 1, 0},
      {{KeyCode::A, KeyCode::D}, 0, 0},
      {{KeyCode::W}, 0, 1},
      {{KeyCode::DownArrow}, 0, -1},
      {{KeyCode::D, KeyCode::UpArrow}, 1, 1},
  };
  for (const Case& c : cases) {
    // A new source and Input for each case, so that keys held in one case cannot reach the next.
    auto s = std::make_shared<ScriptedInputSource>();
    Input in(s);
    for (KeyCode k : c.keys) s->KeyDown(0, k);
    in.NewFrame(1.0f / 60.0f);
    SCOPED_TRACE(c.keys.empty() ? "none" : std::string(KeyName(c.keys[0])));
    // Without smoothing the full value is there in the first frame, so an exact comparison works.
    // Opposite keys, such as A and D, add up to 0.
    EXPECT_EQ(in.GetAxis("Horizontal"), c.horizontal);
    EXPECT_EQ(in.GetAxis("Vertical"), c.vertical);
  }

  script->MoveMouse(0, {100, 100});
  // The first move only sets a starting point; the movement measured below is (130 - 100, 90 -
  // 100).
  script->MoveMouse(1, {130, 90});
  input.NewFrame();
  input.NewFrame();
  EXPECT_EQ(input.mouseDelta(), vec2(30, -10));
  // The axis is a tenth of the movement in pixels: 30 gives 3 and -10 gives -1.
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -1.0f);
  input.NewFrame();
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);  // no movement this frame

  LogCapture log;
  // An unknown axis name reads as 0 and logs one line.
  EXPECT_EQ(input.GetAxis("Jump"), 0.0f);
  EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(ScriptedInput, SmoothedAxisRampsAndSnapsThroughZeroOnReversal) {
  input.settings.smoothAxes = true;  // 3 units a second both ways
  script->KeyDown(0, KeyCode::D);
  script->KeyUp(10, KeyCode::D);
  script->KeyDown(10, KeyCode::A);
  for (int f = 0; f < 10; ++f) input.NewFrame(1.0f / 60.0f);
  // Ten frames of 1/60 s at 3 units a second reach 10 x 0.05 = 0.5, while the raw axis is at 1
  // from the start.
  EXPECT_NEAR(input.GetAxis("Horizontal"), 0.5f, 1e-5f);
  EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);
  input.NewFrame(1.0f / 60.0f);
  // On reversal the value drops to 0 first and then takes one step of 0.05 towards -1. Without the
  // snap it would be 0.45.
  EXPECT_NEAR(input.GetAxis("Horizontal"), -0.05f, 1e-5f);
}

TEST_F(ScriptedInput, ScenarioLinesPlanTheSameEventsAsCalls) {
  using C = ScriptedInputSource::Command;
  struct Line {
    int frame;
    const char* text;
    C result;
  };
  // The result separates a line that is not about input, which a caller may offer to someone else,
  // from an input line with a mistake in it.
  const Line lines[] = {
      {0, "touch down 0 100 200", C::Planned},
      {0, "key down W", C::Planned},
      {1, "touch move 0 120.5 200", C::Planned},
      {1, "mouse move 10 20", C::Planned},
      {1, "mouse down", C::Planned},
      {2, "touch up 0", C::Planned},
      {2, "resize 640 480", C::Planned},
      {2, "key tap escape", C::Planned},
      {3, "spawn Stone 1 2 3", C::NotInput},  // a console command, not ours
      {3, "", C::NotInput},
      {3, "touch down one 1 2", C::Malformed},
      {3, "touch down 1 2", C::Malformed},
      {3, "key down Banana", C::Malformed},
      {3, "mouse wiggle", C::Malformed},
      {3, "focus maybe", C::Malformed},
  };
  LogCapture log;
  for (const Line& l : lines) EXPECT_EQ(script->AddCommand(l.frame, l.text), l.result) << l.text;
  // Lines that are NotInput must log nothing, as they may be valid elsewhere.
  EXPECT_EQ(log.Lines().size(), 5u);  // one per malformed line

  input.NewFrame();
  EXPECT_EQ(input.GetTouch(0).position, vec2(100, 200));
  EXPECT_TRUE(input.GetKeyDown(KeyCode::W));
  input.NewFrame();
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(input.GetTouch(0).position, vec2(120.5f, 200));
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.mousePosition(), vec2(10, 20));
  input.NewFrame();
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
  // "touch up 0" names no position, so the finger ends where its last move left it.
  EXPECT_EQ(input.GetTouch(0).position, vec2(120.5f, 200));
  EXPECT_EQ(input.screen().width, 640);
  EXPECT_TRUE(input.GetKeyDown(KeyCode::Escape));
  input.NewFrame();
  // The tap was planned for frame 2; its release follows one frame later, in frame 3.
  EXPECT_TRUE(input.GetKeyUp(KeyCode::Escape));
  // True only once every planned event has been played, here after the fourth frame.
  EXPECT_TRUE(script->finished());
}

TEST(InputScene, TheScenesInputRunsEachFrameAndPassesFocusOnWithEverythingReleased) {
  Scene scene{StandardServices};
  struct FocusProbe : Component {
    std::vector<bool> calls;
    void OnApplicationFocus(bool f) override { calls.push_back(f); }
  };
  auto probe = scene.CreateGameObject("p")->AddComponent<FocusProbe>();
  auto script = std::make_shared<ScriptedInputSource>();
  Input* input = &scene.input();
  input->SetSource(script);

  script->PressFinger(0, 0, {10, 10});
  script->KeyDown(0, KeyCode::W);
  script->MouseDown(0, 1);
  // Two frames run first, so the finger, key and button are already held when focus goes.
  script->SetFocus(2, false);
  scene.Step(2);
  EXPECT_EQ(input->touchCount(), 1);
  EXPECT_TRUE(input->GetKey(KeyCode::W));
  scene.Step(1);
  ASSERT_EQ(input->touchCount(), 1);
  // No release was planned for any of them. Losing focus itself cancels the touch and lets go of
  // the key and the button, so nothing stays held while the window is away.
  EXPECT_EQ(input->GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_TRUE(input->GetKeyUp(KeyCode::W));
  EXPECT_TRUE(input->GetMouseButtonUp(1));
  // Exactly one call, for the loss; taking over the scripted source made none.
  EXPECT_EQ(probe->calls, std::vector<bool>{false});

  // With its source unplugged the scene's frames run on, with nothing held.
  input->SetSource(nullptr);
  scene.Step(1);
  EXPECT_EQ(input->touchCount(), 0);
  EXPECT_FALSE(input->anyKey());
}

// ---------------------------------------------------------------- SDL source

namespace {

// Shares one SDL start-up between its tests and gives them helpers that push mouse events in
// window coordinates, where y grows downwards. The dummy video driver means no display is needed.
struct SdlSource : ::testing::Test {
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }
  // SDL's queue is global, so events left by one test would otherwise be read as input by the
  // next.
  void SetUp() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

  static void PushButton(bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  // SDL does not work out the movement of a pushed event, so callers give dx and dy themselves and
  // should keep them in line with x and y.
  static void PushMotion(int x, int y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
  }
};

}  // namespace

TEST_F(SdlSource, LeftButtonIsFingerZeroOnlyWithTheSettingOn) {
  // Both settings run the same events: the mouse results must be the same, and only the mirrored
  // touch comes and goes.
  for (bool mirror : {true, false}) {
    SCOPED_TRACE(mirror ? "mouse as touch" : "mouse only");
    auto sdl = std::make_shared<SdlInputSource>(800, 600);
    sdl->settings.mouseAsTouch = mirror;
    Input input(sdl);

    PushButton(true, 100, 99);  // window rows count from the top
    input.NewFrame();
    EXPECT_EQ(input.screen().width, 800);
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    // Rows are flipped within the 600 of the window: 600 - 1 - 99 = 500.
    EXPECT_EQ(input.mousePosition(), vec2(100, 500));
    ASSERT_EQ(input.touchCount(), mirror ? 1 : 0);
    if (mirror) {
      EXPECT_EQ(input.GetTouch(0).fingerId, 0);
      EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
      EXPECT_EQ(input.GetTouch(0).position, vec2(100, 500));
      EXPECT_TRUE(input.GetTouch(0).fromMouse);
    }

    PushMotion(120, 89, 20, -10);
    input.NewFrame();
    // A movement of -10 rows is upwards on screen, so it becomes +10. This agrees with the
    // position, which goes from 500 to 600 - 1 - 89 = 510.
    EXPECT_EQ(input.mouseDelta(), vec2(20, 10));
    EXPECT_TRUE(input.GetMouseButton(0));
    if (mirror) {
      EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
      EXPECT_EQ(input.GetTouch(0).deltaPosition, vec2(20, 10));
    }

    // No event was pushed for this frame, so the held finger must turn Stationary and not repeat
    // its move.
    input.NewFrame();
    if (mirror) {
      EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    }

    PushButton(false, 120, 89);
    input.NewFrame();
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    // The mirrored touch stays for the frame that reports Ended, like a real one.
    ASSERT_EQ(input.touchCount(), mirror ? 1 : 0);
    if (mirror) {
      EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    }

    input.NewFrame();
    EXPECT_EQ(input.touchCount(), 0);
  }
}

TEST_F(SdlSource, TouchScreenFingersBecomePixelsWithSmallIdsAndMadeUpEventsAreDropped) {
  SdlInputSource sdl(1000, 500);
  std::vector<InputEvent> out;
  // Calls Translate directly, without the queue or an Input, so out holds exactly the events that
  // each SDL event turns into.
  auto finger = [&](Uint32 type, SDL_TouchID touch, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    sdl.Translate(e, out);
  };
  finger(SDL_FINGERDOWN, 7, 9001, 0.25f, 0.1f);
  finger(SDL_FINGERDOWN, 7, 9002, 0.5f, 0.5f);
  finger(SDL_FINGERDOWN, SDL_MOUSE_TOUCHID, 1, 0.5f, 0.5f);  // SDL's touch from the mouse
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].id, 0);
  // SDL gives finger positions as fractions of the window: 0.25 x 1000 = 250 and (1 - 0.1) x 500 =
  // 450.
  EXPECT_EQ(out[0].position, vec2(250, 450));
  EXPECT_EQ(out[1].id, 1);
  finger(SDL_FINGERUP, 7, 9001, 0.25f, 0.1f);
  finger(SDL_FINGERDOWN, 7, 9003, 0.0f, 1.0f);  // reuses the freed id
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[2].type, InputEvent::Type::FingerUp);
  // The third finger gets 0, the lowest id free since the first was lifted, and not 2; ids stay
  // small however large SDL's own are.
  EXPECT_EQ(out[3].id, 0);
  EXPECT_EQ(out[3].position, vec2(0, 0));

  // Mouse events SDL makes up from a touch move the mouse but no mirrored finger.
  out.clear();
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  b.button.button = SDL_BUTTON_LEFT;
  b.button.which = SDL_TOUCH_MOUSEID;
  sdl.Translate(b, out);
  // A button from a real mouse would also give a finger event, so a single event means that the
  // mirror was left out. Otherwise one touch on the screen would count as two fingers.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].type, InputEvent::Type::MouseDown);
}

// With the cursor held for the captured look, the mouse and the finger it
// mirrors stay at the window's centre: clicks land at the crosshair, and only
// the movement is read.
TEST_F(SdlSource, AHeldCursorPutsEveryClickAtTheCentreAndKeepsTheMovement) {
  SdlInputSource sdl(800, 600);
  sdl.settings.pointerAtCentre = true;
  std::vector<InputEvent> out;
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  // Far from the centre on purpose, so that a position passed through unchanged would fail the
  // check.
  down.button.x = 17;
  down.button.y = 590;
  sdl.Translate(down, out);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 30;
  move.motion.y = 20;
  move.motion.xrel = 12;
  move.motion.yrel = -5;
  sdl.Translate(move, out);
  ASSERT_EQ(out.size(), 4u);  // button, its finger, movement, the finger's move
  // Half of 800 x 600, for the button and the movement and for both finger events alike.
  for (const InputEvent& e : out) EXPECT_EQ(e.position, vec2(400, 300));
  // The movement survives although the position stands still, with y flipped from -5 to 5. It has
  // to come from SDL's relative values, since two equal positions would give none.
  EXPECT_EQ(out[2].delta, vec2(12, 5));
}
