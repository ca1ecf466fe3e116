// CursorHold: where the captured look is in force. The look is chosen in the
// settings; it is in force only while the player is at play: the desktop
// scheme, the player and the game mode's controls up (building mode and the
// save panel hide them), none of the panel manager's panels up (grid, build
// menu, pause menu) and the game's clock running (whatever stops it — the
// pause menu, the save panel, an ad and its countdown — is worked with a
// pointer or waited through). In force, it holds and hides the cursor, turns
// the view with every mouse movement and shows the crosshair; otherwise the
// cursor is free, clicks land where it points and the view turns by drags.
#pragma once

#include "Engine/Core/Component.h"
#include "Scripts/Controller/PlayerController.h"
#include "Scripts/UI/PanelManager.h"

#include <functional>

namespace Quarrystead::UI {

class CursorHold : public Engine::Component {
 public:
  // The chosen look: captured (true) or drag.
  bool captured = false;
  Engine::Ref<Controller::PlayerController> controller;
  Engine::Ref<PanelManager> panels;
  // The game mode's controls, shown only while the player plays (may be none).
  Engine::Ref<Engine::GameObject> gameControls;
  Engine::Ref<Engine::GameObject> crosshair;  // marks where a held cursor's clicks land
  // Holds (true) or frees (false) the cursor; whether it is held afterwards.
  // Set by whoever owns the window; none: nothing is held (headless runs).
  std::function<bool(bool)> hold;

  // Whether the captured look is in force now.
  bool engaged() const;
  bool held() const { return held_; }

 protected:
  void Update() override;

 private:
  bool held_ = false;
  bool refused_ = false;
};

}  // namespace Quarrystead::UI
