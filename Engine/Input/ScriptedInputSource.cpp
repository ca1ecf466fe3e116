// Planned input events, served frame by frame.
#include "Engine/Input/ScriptedInputSource.h"

#include "Engine/Core/Log.h"

namespace Engine {

using Type = InputEvent::Type;

void ScriptedInputSource::Plan(int frame, const InputEvent& e, Fill fill) {
  if (frame < frame_) {
    Log::Error("[input] scripted event for frame {} dropped: frame {} is being served", frame,
               frame_);
    return;
  }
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

void ScriptedInputSource::Collect(std::vector<InputEvent>& out) {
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
    if (e.type == Type::FingerDown || e.type == Type::FingerMove || e.type == Type::FingerUp)
      fingerPositions_[e.id] = e.position;
    out.push_back(e);
  }
  planned_.erase(planned_.begin(), end);
  ++frame_;
}

}  // namespace Engine
