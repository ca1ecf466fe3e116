// A keyboard or mouse shortcut for an on-screen control: pressing it delivers
// the same pointer down, up and click the control would get from a finger, so
// the control's own code does not know the difference. Like a finger, a held key
// keeps its control pressed while the control is hidden; a key let go meanwhile
// releases it once the control is shown again.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Input/KeyCode.h"

namespace Engine {

class KeyBinding : public Component {
 public:
  enum class Trigger { Key, MouseButton, WheelUp, WheelDown };
  Trigger trigger = Trigger::Key;
  KeyCode key = KeyCode::None;
  int mouseButton = 1;  // 0 left, 1 right, 2 middle
  // The key press counts only while a Control key is held (Ctrl+S).
  bool withControl = false;
  // A pointer id for the events that no finger or mouse uses.
  static constexpr int kPointerId = -100;

  bool isHeld() const { return held_; }

 protected:
  void Update() override;

 private:
  void Send(bool down, bool click);
  bool held_ = false;
};

}  // namespace Engine
