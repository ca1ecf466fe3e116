// Closes a panel from the keyboard: Escape, and the key that opened it (one of
// `openers`, pressed in the frame the panel came up) when pressed again. Another
// of the openers pressed while it is up becomes the one that closes it.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Input/KeyCode.h"

#include <vector>

namespace Engine {

class CloseOnKeys : public Component {
 public:
  // Keys that may open the panel; the one down when it opens closes it again.
  std::vector<KeyCode> openers;
  bool closeOnEscape = true;

  KeyCode opener() const { return opener_; }

 protected:
  void OnEnable() override;
  // After every Update: a shortcut that re-clicks the opening control in the
  // same frame (which asks for the panel again) has had its turn.
  void LateUpdate() override;

 private:
  KeyCode opener_ = KeyCode::None;
  int openedFrame_ = -1;
};

}  // namespace Engine
