// An input source that plays back events planned for given frames: tests and
// scenario files press, move and release fingers, keys and mouse buttons with it.
#pragma once

#include "Engine/Input/InputSource.h"

#include <map>
#include <string_view>
#include <unordered_map>

namespace Engine {

class ScriptedInputSource : public InputSource {
 public:
  // Frames count the source's Collect calls: the first frame it serves is 0.
  // Events of one frame are delivered in the order they were added. A frame
  // already served logs and drops the event.
  void PressFinger(int frame, int fingerId, vec2 position);
  void MoveFinger(int frame, int fingerId, vec2 position);
  void ReleaseFinger(int frame, int fingerId, vec2 position);
  // Lifts the finger where it last was.
  void ReleaseFinger(int frame, int fingerId);
  void CancelFinger(int frame, int fingerId);

  void KeyDown(int frame, KeyCode key);
  void KeyUp(int frame, KeyCode key);
  // Presses at `frame`, releases `frames` frames later.
  void TapKey(int frame, KeyCode key, int frames = 1);

  // Mouse motion to an absolute position; the movement is taken from the
  // position the script last moved it to (the origin at first).
  void MoveMouse(int frame, vec2 position);
  // Moves the mouse by a number of pixels.
  void MoveMouseBy(int frame, vec2 delta);
  void MouseDown(int frame, int button = 0);
  void MouseUp(int frame, int button = 0);
  void ScrollMouse(int frame, vec2 steps);

  void Resize(int frame, int width, int height);
  void SetFocus(int frame, bool hasFocus);

  // One input line of a scenario file, planned for `frame`:
  //   touch down|move ID X Y    touch up ID [X Y]    touch cancel ID
  //   key down|up|tap NAME      mouse move X Y        mouse down|up [BUTTON]
  //   mouse scroll DX DY        resize W H            focus on|off
  // Positions are screen pixels (origin bottom-left); key names as KeyFromName.
  enum class Command { NotInput, Planned, Malformed };
  // NotInput leaves the line to other readers (console commands); Malformed logs.
  Command AddCommand(int frame, std::string_view line);

  // The frame the next Collect serves.
  int frame() const { return frame_; }
  // True once every planned event has been served.
  bool finished() const { return planned_.empty(); }
  // Events planned and not yet served.
  std::size_t plannedCount() const { return planned_.size(); }

  void Collect(std::vector<InputEvent>& out) override;

 private:
  enum class Fill { None, FingerLastPosition, MouseAbsolute, MouseRelative, MousePosition };
  struct Planned {
    InputEvent event;
    Fill fill = Fill::None;
  };
  void Plan(int frame, const InputEvent& e, Fill fill = Fill::None);

  std::multimap<int, Planned> planned_;
  std::unordered_map<int, vec2> fingerPositions_;
  vec2 mouse_{0.0f};
  int frame_ = 0;
};

}  // namespace Engine
