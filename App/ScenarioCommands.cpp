// The scenario commands: one row each (name, arguments, handler). A new command
// is a handler below and a row in the table at the end of the file; the README's
// scenario table lists them for players.
#include "App/Scenario.h"
#include "App/ScenarioBlueprints.h"
#include "App/ScenarioAds.h"

#include "Engine/Math/Math.h"
#include "Engine/Services/Reachability.h"

#include <algorithm>
#include <cmath>

namespace Quarrystead::App {

using Engine::vec2;
using Engine::vec3;

namespace {

using Args = ScenarioArgs;

// Turns scenario commands into calls on the runner's context, and ties each handler to its name
// and argument rules in one table. a[i] is the value read by the i-th rule of the row, so a
// handler's indexes and its row must change together. Gestures such as Tap and Drag run frames
// themselves through r.Frames, sending input from a callback at chosen frames. Others, such as
// Touch and Key, send one event for the current frame and return, leaving it to later commands to
// run frames. A handler reports failure by returning false.
vec2 Point(const Args& a, std::size_t first) { return vec2(a[first].number, a[first + 1].number); }
vec3 Cell(const Args& a, std::size_t first) {
  return vec3(a[first].number, a[first + 1].number, a[first + 2].number);
}

// ---- time ----

bool RunFrames(ScenarioRunner& r, const Args& a, std::string& e) { return r.Frames(a[0].whole, e); }

bool Wait(ScenarioRunner& r, const Args& a, std::string& e) {
  return r.Frames(r.FramesFor(a[0].number), e);
}

// ---- fingers ----

bool Tap(ScenarioRunner& r, const Args& a, std::string& e) {
  auto& in = r.context().input;
  const vec2 p = Point(a, 0);
  // Press at i = 0, nothing at 1, release at 2. The callback asks for in.frame() each time,
  // because every event must carry the frame it belongs to.
  return r.Frames(3, e, [&](int i) {
    if (i == 0) in.PressFinger(in.frame(), 0, p);
    if (i == 2) in.ReleaseFinger(in.frame(), 0, p);
  });
}

// Releases at i = n, so the run takes n + 1 frames. n is at least 1: with T = 0 the press and the
// release still fall on separate frames.
bool Hold(ScenarioRunner& r, const Args& a, std::string& e) {
  auto& in = r.context().input;
  const vec2 p = Point(a, 0);
  const int n = std::max(1, r.FramesFor(a[2].number));
  return r.Frames(n + 1, e, [&](int i) {
    if (i == 0) in.PressFinger(in.frame(), 0, p);
    if (i == n) in.ReleaseFinger(in.frame(), 0, p);
  });
}

// One press, n moves and one release make n + 2 frames. Dragging from x = 0 to 100 with n = 4
// moves to 25, 50, 75 and 100 at i = 1 to 4 and releases at i = 5. The last move already reaches
// the end point, so the release adds no jump.
bool Drag(ScenarioRunner& r, const Args& a, std::string& e) {
  auto& in = r.context().input;
  const vec2 from = Point(a, 0), to = Point(a, 2);
  const int n = std::max(1, r.FramesFor(a[4].number));
  return r.Frames(n + 2, e, [&](int i) {
    if (i == 0)
      in.PressFinger(in.frame(), 0, from);
    else if (i <= n)
      in.MoveFinger(in.frame(), 0, glm::mix(from, to, float(i) / float(n)));
    else
      in.ReleaseFinger(in.frame(), 0, to);
  });
}

// Sends a single event and runs no frames, so a script must run frames between phases. The finger
// id comes from the script, which allows several fingers at once. X and Y must be given for every
// phase, though "stationary" and both spellings of cancelled leave them unused.
bool Touch(ScenarioRunner& r, const Args& a, std::string&) {
  auto& in = r.context().input;
  const int f = in.frame(), id = a[1].whole;
  const vec2 p = Point(a, 2);
  const std::string& phase = a[0].word;
  if (phase == "began")
    in.PressFinger(f, id, p);
  else if (phase == "moved")
    in.MoveFinger(f, id, p);
  else if (phase == "ended")
    in.ReleaseFinger(f, id, p);
  else if (phase == "cancelled" || phase == "canceled")
    in.CancelFinger(f, id);
  return true;  // stationary: nothing changes
}

// ---- keys and mouse ----

bool Key(ScenarioRunner& r, const Args& a, std::string&) {
  r.context().input.TapKey(r.context().input.frame(), a[0].key);
  return true;
}
// Sends only the press; the release is left to a `keyup` line.
bool KeyDown(ScenarioRunner& r, const Args& a, std::string&) {
  r.context().input.KeyDown(r.context().input.frame(), a[0].key);
  return true;
}
bool KeyUp(ScenarioRunner& r, const Args& a, std::string&) {
  r.context().input.KeyUp(r.context().input.frame(), a[0].key);
  return true;
}

// The button may be left out; `whole` then keeps its default 0, the left button.
bool MouseDown(ScenarioRunner& r, const Args& a, std::string&) {
  r.context().input.MouseDown(r.context().input.frame(), a[0].whole);
  return true;
}
bool MouseUp(ScenarioRunner& r, const Args& a, std::string&) {
  r.context().input.MouseUp(r.context().input.frame(), a[0].whole);
  return true;
}
bool MouseMove(ScenarioRunner& r, const Args& a, std::string&) {
  r.context().input.MoveMouseBy(r.context().input.frame(), Point(a, 0));
  return true;
}

// ---- on-screen controls ----

bool Click(ScenarioRunner& r, const Args& a, std::string& e) {
  vec2 centre;
  // Looked up once, before the frames run, so a control that moves in between is released at the
  // point where it was pressed.
  if (!r.ControlCentre(a[0].word, centre, e)) return false;
  auto& in = r.context().input;
  return r.Frames(2, e, [&](int i) {
    if (i == 0) in.PressFinger(in.frame(), 0, centre);
    if (i == 1) in.ReleaseFinger(in.frame(), 0, centre);
  });
}
// Leaves finger 0 down. Tap, Hold, Drag, Click and TapWorld use the same finger, so a second one
// during the press needs `touch` with another id.
bool Press(ScenarioRunner& r, const Args& a, std::string& e) {
  vec2 centre;
  if (!r.ControlCentre(a[0].word, centre, e)) return false;
  r.context().input.PressFinger(r.context().input.frame(), 0, centre);
  return true;
}
// Looks the control up again, so the finger lifts at its present centre even if it has moved since
// Press. If the lookup fails, no release is sent.
bool Release(ScenarioRunner& r, const Args& a, std::string& e) {
  vec2 centre;
  if (!r.ControlCentre(a[0].word, centre, e)) return false;
  r.context().input.ReleaseFinger(r.context().input.frame(), 0, centre);
  return true;
}

// ---- the player and the world ----

bool Look(ScenarioRunner& r, const Args& a, std::string&) {
  auto& game = r.context().game;
  const float yaw = a[0].number, pitch = a[1].number;
  // The body reports a pitch of its own, which the dump reads, so the view is set through it;
  // turning the camera alone could leave the two apart. Without a body the camera is turned
  // directly, pitch about x and yaw about y.
  if (const auto& body = game.player.controller)
    body->SetView(yaw, pitch);
  else
    game.player.camera->transform().SetRotation(Engine::Math::Euler(pitch, yaw, 0));
  return true;
}

bool Teleport(ScenarioRunner& r, const Args& a, std::string&) {
  auto& game = r.context().game;
  // The eye goes to the point; the body stands where that eye needs it.
  const vec3 eye = Cell(a, 0);
  auto& view = game.player.camera->transform();
  // Subtracts the camera's present offset from the body. With the camera at y = 2.6 and the body
  // at 1, the offset is 1.6, so an eye at y = 10 puts the body at 8.4.
  if (const auto& body = game.player.controller)
    body->transform().SetPosition(eye - (view.position() - body->transform().position()));
  else
    view.SetPosition(eye);
  return true;
}

// Shared by Place and Select. On failure `kind` is left empty, so the caller must return before
// dereferencing it.
bool KindOf(ScenarioRunner& r, const std::string& name, BuildSystem::BlockDataRef& kind,
            std::string& e) {
  kind = r.context().game.Kind(name);
  if (!kind) e = "unknown block kind '" + Shown(name) + "'";
  return static_cast<bool>(kind);
}

bool Place(ScenarioRunner& r, const Args& a, std::string& e) {
  BuildSystem::BlockDataRef kind;
  if (!KindOf(r, a[0].word, kind, e)) return false;
  auto& manager = *r.context().game.building.manager;
  // The player's own choice stays as it was.
  const auto chosen = manager.currentBlockPrefab();
  // `chosen` is a copy, so it still holds the earlier prefab after this call and can be put back
  // below.
  manager.SetBlockPrefab(*kind);
  // The command succeeds whether or not a block goes down; a script can tell from "placedBlocks"
  // in a dump.
  manager.TryPlaceBlock(Cell(a, 1));
  manager.SetBlockPrefab({chosen, ""});
  return true;
}

bool Select(ScenarioRunner& r, const Args& a, std::string& e) {
  BuildSystem::BlockDataRef kind;
  if (!KindOf(r, a[0].word, kind, e)) return false;
  r.context().game.building.manager->SetBlockPrefab(*kind);
  return true;
}

// ---- reports ----

bool Screenshot(ScenarioRunner& r, const Args& a, std::string& e) {
  const auto& shoot = r.context().screenshot;
  if (!shoot) {
    e = "screenshot needs the renderer, which this run does not have";
    return false;
  }
  if (!shoot(a[0].word)) {
    e = "could not write '" + Shown(a[0].word) + "'";
    return false;
  }
  return true;
}

bool Dump(ScenarioRunner& r, const Args& a, std::string& e) {
  // A failed write returns before the clearing below, so the timings are kept for another try.
  if (!DumpWorld(r.context(), a[0].word, e)) return false;
  // Timings are reported once: the next dump speaks of what came after.
  r.context().frameMs.clear();
  r.context().render.reset();
  return true;
}

// A share (0..1) of sorted values, the nearest rank.
double Rank(std::vector<double>& sorted, double share) {
  // Of 10 values, share 0.5 gives rank 5, index 4; share 0.99 gives ceil(9.9) = 10, index 9, the
  // largest.
  const std::size_t i = std::size_t(std::ceil(share * double(sorted.size())));
  // The list must not be empty, as size() - 1 would wrap around; Render checks n > 0 first.
  return sorted[std::min(sorted.size() - 1, i == 0 ? 0 : i - 1)];
}

bool Render(ScenarioRunner& r, const Args& a, std::string& e) {
  auto& ctx = r.context();
  if (!ctx.draw) {
    e = "render needs the renderer, which this run does not have";
    return false;
  }
  const int n = a[0].whole;
  std::vector<double> ms;
  DrawnFrame last;
  // The draws follow one another with no r.Frames between them. `last` is overwritten each time,
  // so the reported triangles and draw calls are those of the final draw.
  for (int i = 0; i < n; ++i) {
    if (!ctx.draw(last)) {
      e = "nothing could be drawn";
      return false;
    }
    ms.push_back(last.ms);
  }
  RenderTimes t;
  t.frames = n;
  // N = 0 is allowed: there is nothing to rank, but a report of 0 frames is still stored.
  if (n > 0) {
    std::sort(ms.begin(), ms.end());
    t.medianMs = Rank(ms, 0.5);
    t.p99Ms = Rank(ms, 0.99);
  }
  t.triangles = last.triangles;
  t.drawCalls = last.drawCalls;
  // Stored only when all draws worked, replacing an earlier report; Dump writes it out and clears
  // it.
  ctx.render = t;
  return true;
}

// ---- the platform ----

bool Focus(ScenarioRunner& r, const Args& a, std::string&) {
  r.context().input.SetFocus(r.context().input.frame(), a[0].word == "true");
  return true;
}

bool Network(ScenarioRunner&, const Args& a, std::string&) {
  // Set through a static call, so it lies outside the runner's context.
  Engine::Reachability::SetOverride(a[0].word == "online"
                                        ? Engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                        : Engine::NetworkReachability::NotReachable);
  return true;
}

// ---- argument kinds ----

constexpr ArgRule X{"X", ArgKind::Pixel}, Y{"Y", ArgKind::Pixel};
constexpr ArgRule X1{"X1", ArgKind::Pixel}, Y1{"Y1", ArgKind::Pixel};
constexpr ArgRule X2{"X2", ArgKind::Pixel}, Y2{"Y2", ArgKind::Pixel};
constexpr ArgRule DX{"DX", ArgKind::Pixel}, DY{"DY", ArgKind::Pixel};
// Shown as X, Y and Z in usage lines like the pixel rules, but read as world units.
constexpr ArgRule WX{"X", ArgKind::World}, WY{"Y", ArgKind::World}, WZ{"Z", ArgKind::World};
constexpr ArgRule YAW{"YAW", ArgKind::Degrees}, PITCH{"PITCH", ArgKind::Degrees};
constexpr ArgRule T{"T", ArgKind::Seconds}, N{"N", ArgKind::Frames};
constexpr ArgRule ID{"ID", ArgKind::Finger}, K{"K", ArgKind::Key};
constexpr ArgRule B{"B", ArgKind::Button, {}, true};
constexpr ArgRule KIND{"KIND", ArgKind::Word}, NAME{"NAME", ArgKind::Word}, PATH{"FILE", ArgKind::Word};
// Must list each phase Touch tests for, since ReadArgs refuses a word that is not here.
constexpr ArgRule PHASE{"PHASE", ArgKind::Choice, "began moved stationary ended cancelled canceled"};
constexpr ArgRule TRUTH{"true/false", ArgKind::Choice, "true false"};
constexpr ArgRule REACH{"online/offline", ArgKind::Choice, "online offline"};
constexpr ArgRule ONOFF{"on/off", ArgKind::Choice, "on off"};

}  // namespace

std::span<const ScenarioCommand> ScenarioCommands() {
  // Built on the first call and kept until the program ends, so the returned span stays valid.
  static const std::vector<ScenarioCommand> table = {
      {"frames", {N}, RunFrames},
      {"wait", {T}, Wait},
      {"tap", {X, Y}, Tap},
      {"hold", {X, Y, T}, Hold},
      {"drag", {X1, Y1, X2, Y2, T}, Drag},
      {"touch", {PHASE, ID, X, Y}, Touch},
      {"key", {K}, Key},
      {"keydown", {K}, KeyDown},
      {"keyup", {K}, KeyUp},
      {"mouse down", {B}, MouseDown},
      {"mouse up", {B}, MouseUp},
      {"mouse move", {DX, DY}, MouseMove},
      {"click", {NAME}, Click},
      {"press", {NAME}, Press},
      {"release", {NAME}, Release},
      {"look", {YAW, PITCH}, Look},
      {"teleport", {WX, WY, WZ}, Teleport},
      {"place", {KIND, WX, WY, WZ}, Place},
      {"select", {KIND}, Select},
      {"screenshot", {PATH}, Screenshot},
      {"dump", {PATH}, Dump},
      {"render", {N}, Render},
      {"focus", {TRUTH}, Focus},
      {"network", {REACH}, Network},
      {"tapworld", {WX, WY, WZ}, TapWorld},
      {"type", {NAME}, TypeText},
      {"ad close", {}, AdClose},
      {"ad fill", {ONOFF}, AdFill},
      {"ad fail-show", {ONOFF}, AdFailShow},
      {"remote wait", {T}, RemoteWait},
  };
  return table;
}

}  // namespace Quarrystead::App
