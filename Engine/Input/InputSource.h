// What an input source hands the Input snapshot each frame: device events in the
// order they happened, already in screen pixels (origin bottom-left, y up).
#pragma once

#include "Engine/Input/KeyCode.h"
#include "Engine/Math/Math.h"

#include <vector>

namespace Engine {

struct InputEvent {
  enum class Type {
    FingerDown,    // id = finger id, position
    FingerMove,    // id = finger id, position
    FingerUp,      // id = finger id, position
    FingerCancel,  // id = finger id, position (the system took the touch away)
    KeyDown,       // key
    KeyUp,         // key
    MouseDown,     // id = button (0 left, 1 right, 2 middle), position
    MouseUp,       // id = button, position
    MouseMove,     // position, delta (pixels, y up)
    MouseWheel,    // delta (scroll steps)
    Resize,        // size (pixels)
    Focus,         // flag: gained (true) or lost (false)
  };
  Type type = Type::MouseMove;
  int id = 0;
  KeyCode key = KeyCode::None;
  vec2 position{0.0f};
  vec2 delta{0.0f};
  glm::ivec2 size{0};
  bool flag = false;
  // A finger event that mirrors the left mouse button (desktop).
  bool fromMouse = false;
};

// A producer of device events: the window library, or a script.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Appends the events that arrived since the previous call; called once a frame.
  virtual void Collect(std::vector<InputEvent>& out) = 0;
};

}  // namespace Engine
