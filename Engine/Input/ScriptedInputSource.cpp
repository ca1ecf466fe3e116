// Planned input events, served frame by frame.
#include "Engine/Input/ScriptedInputSource.h"

#include "Engine/Core/Log.h"

#include <charconv>
#include <string>
#include <vector>

namespace Engine {

using Type = InputEvent::Type;

// Stores planned input events by frame number and hands them out one frame per Collect call. The
// per-device methods and the AddCommand text parser all end in Plan, which refuses frames already
// served. Values that depend on earlier playback, such as a mouse movement or a finger's last
// position, are only marked with a Fill and worked out in Collect, because frames may be planned
// in any order. Collect also advances the frame counter that Plan checks.
void ScriptedInputSource::Plan(int frame, const InputEvent& e, Fill fill) {
  if (frame < frame_) {
    Log::Error("[input] scripted event for frame {} dropped: frame {} is being served", frame,
               frame_);
    return;
  }
  // A multimap keeps equal keys in insertion order, which is what delivers one frame's events in
  // the order they were planned.
  planned_.emplace(frame, Planned{e, fill});
}

static InputEvent Finger(Type type, int fingerId, vec2 position) {
  InputEvent e;
  e.type = type;
  e.id = fingerId;
  e.position = position;
  return e;
}

void ScriptedInputSource::PressFinger(int frame, int fingerId, vec2 position) {
  Plan(frame, Finger(Type::FingerDown, fingerId, position));
}
void ScriptedInputSource::MoveFinger(int frame, int fingerId, vec2 position) {
  Plan(frame, Finger(Type::FingerMove, fingerId, position));
}
void ScriptedInputSource::ReleaseFinger(int frame, int fingerId, vec2 position) {
  Plan(frame, Finger(Type::FingerUp, fingerId, position));
}
void ScriptedInputSource::ReleaseFinger(int frame, int fingerId) {
  // The zero position is a placeholder that Collect replaces with the finger's last recorded
  // position.
  Plan(frame, Finger(Type::FingerUp, fingerId, vec2(0.0f)), Fill::FingerLastPosition);
}
void ScriptedInputSource::CancelFinger(int frame, int fingerId) {
  Plan(frame, Finger(Type::FingerCancel, fingerId, vec2(0.0f)), Fill::FingerLastPosition);
}

void ScriptedInputSource::KeyDown(int frame, KeyCode key) {
  InputEvent e;
  e.type = Type::KeyDown;
  e.key = key;
  Plan(frame, e);
}
void ScriptedInputSource::KeyUp(int frame, KeyCode key) {
  InputEvent e;
  e.type = Type::KeyUp;
  e.key = key;
  Plan(frame, e);
}
void ScriptedInputSource::TapKey(int frame, KeyCode key, int frames) {
  KeyDown(frame, key);
  // The hold is at least one frame, so press and release land in different frames: a tap at frame
  // 5 with frames = 0 releases at 6.
  KeyUp(frame + (frames < 1 ? 1 : frames), key);
}

void ScriptedInputSource::MoveMouse(int frame, vec2 position) {
  InputEvent e;
  e.type = Type::MouseMove;
  e.position = position;
  Plan(frame, e, Fill::MouseAbsolute);
}
void ScriptedInputSource::MoveMouseBy(int frame, vec2 delta) {
  InputEvent e;
  e.type = Type::MouseMove;
  e.delta = delta;
  Plan(frame, e, Fill::MouseRelative);
}
void ScriptedInputSource::MouseDown(int frame, int button) {
  InputEvent e;
  e.type = Type::MouseDown;
  e.id = button;
  Plan(frame, e, Fill::MousePosition);
}
void ScriptedInputSource::MouseUp(int frame, int button) {
  InputEvent e;
  e.type = Type::MouseUp;
  e.id = button;
  Plan(frame, e, Fill::MousePosition);
}
void ScriptedInputSource::ScrollMouse(int frame, vec2 steps) {
  InputEvent e;
  e.type = Type::MouseWheel;
  e.delta = steps;
  Plan(frame, e);
}

void ScriptedInputSource::Resize(int frame, int width, int height) {
  InputEvent e;
  e.type = Type::Resize;
  e.size = {width, height};
  Plan(frame, e);
}
void ScriptedInputSource::SetFocus(int frame, bool hasFocus) {
  InputEvent e;
  e.type = Type::Focus;
  e.flag = hasFocus;
  Plan(frame, e);
}

namespace {

// Splits on spaces, tabs and carriage returns, so a CRLF line end does not stick to the last word.
// The returned views point into the text of `line` and are valid only as long as it is.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// Succeeds only when the whole word is consumed, so "12px" is rejected rather than read as 12.
bool Number(std::string_view w, float& v) {
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  return ec == std::errc() && p == w.data() + w.size();
}
bool Integer(std::string_view w, int& v) {
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
  return ec == std::errc() && p == w.data() + w.size();
}

}  // namespace

ScriptedInputSource::Command ScriptedInputSource::AddCommand(int frame, std::string_view line) {
  const auto w = Words(line);
  if (w.empty()) return Command::NotInput;
  const std::string_view device = w[0];
  if (device != "touch" && device != "key" && device != "mouse" && device != "resize" &&
      device != "focus")
    return Command::NotInput;
  auto bad = [&] {
    Log::Error("[input] malformed input line \"{}\"", line);
    return Command::Malformed;
  };
  const std::string_view verb = w.size() > 1 ? w[1] : std::string_view();
  int id = 0, a = 0, b = 0;
  float x = 0, y = 0;
  if (device == "touch") {
    if (w.size() < 3 || !Integer(w[2], id)) return bad();
    // A point needs exactly five words. The next check then lets through three words or a valid
    // point, so "touch up 1 50", with four words, is malformed.
    const bool hasPoint = w.size() == 5 && Number(w[3], x) && Number(w[4], y);
    if (w.size() != 3 && !hasPoint) return bad();
    if (verb == "down" && hasPoint) PressFinger(frame, id, {x, y});
    else if (verb == "move" && hasPoint) MoveFinger(frame, id, {x, y});
    else if (verb == "up" && hasPoint) ReleaseFinger(frame, id, {x, y});
    else if (verb == "up") ReleaseFinger(frame, id);
    else if (verb == "cancel" && !hasPoint) CancelFinger(frame, id);
    else return bad();
    return Command::Planned;
  }
  if (device == "key") {
    if (w.size() != 3) return bad();
    const KeyCode k = KeyFromName(w[2]);
    // The literal name "None" is rejected here too, because it looks the same as an unknown name.
    if (k == KeyCode::None) return bad();
    if (verb == "down") KeyDown(frame, k);
    else if (verb == "up") KeyUp(frame, k);
    else if (verb == "tap") TapKey(frame, k);
    else return bad();
    return Command::Planned;
  }
  if (device == "mouse") {
    if ((verb == "move" || verb == "scroll") && w.size() == 4 && Number(w[2], x) &&
        Number(w[3], y)) {
      if (verb == "move") MoveMouse(frame, {x, y});
      else ScrollMouse(frame, {x, y});
      return Command::Planned;
    }
    if (verb == "down" || verb == "up") {
      // Without a button word, id keeps its initial 0, the left button.
      if (w.size() > 3 || (w.size() == 3 && !Integer(w[2], id))) return bad();
      if (verb == "down") MouseDown(frame, id);
      else MouseUp(frame, id);
      return Command::Planned;
    }
    return bad();
  }
  if (device == "resize") {
    // This device has no verb, so the width is already in w[1].
    if (w.size() != 3 || !Integer(w[1], a) || !Integer(w[2], b)) return bad();
    Resize(frame, a, b);
    return Command::Planned;
  }
  // Only "focus" can get this far; the other accepted devices have returned above.
  if (w.size() != 2 || (verb != "on" && verb != "off")) return bad();
  SetFocus(frame, verb == "on");
  return Command::Planned;
}

void ScriptedInputSource::Collect(std::vector<InputEvent>& out) {
  // The first event after the current frame, so the loop covers everything due up to and including
  // frame_.
  auto end = planned_.upper_bound(frame_);
  for (auto it = planned_.begin(); it != end; ++it) {
    InputEvent e = it->second.event;
    switch (it->second.fill) {
      case Fill::None:
        break;
      case Fill::FingerLastPosition:
        e.position = fingerPositions_[e.id];
        break;
      case Fill::MouseAbsolute:
        // The movement must be taken before mouse_ is overwritten: going from (100, 50) to (130,
        // 40) gives a delta of (30, -10).
        e.delta = e.position - mouse_;
        mouse_ = e.position;
        break;
      case Fill::MouseRelative:
        mouse_ += e.delta;
        e.position = mouse_;
        break;
      case Fill::MousePosition:
        e.position = mouse_;
        break;
    }
    // Recorded after the fill and in playback order, so a down at (10, 20), a move to (30, 40) and
    // a release without a point lift the finger at (30, 40).
    if (e.type == Type::FingerDown || e.type == Type::FingerMove || e.type == Type::FingerUp)
      fingerPositions_[e.id] = e.position;
    out.push_back(e);
  }
  // Dropping served events is what lets finished() turn true; raising frame_ afterwards makes Plan
  // refuse the frame just delivered.
  planned_.erase(planned_.begin(), end);
  ++frame_;
}

}  // namespace Engine
