// CursorHold: holds and hides the cursor while the player controller uses the
// captured look, and lets it go while any of the panel manager's panels (the
// grid, the build menu, the pause menu) is up: their entries are chosen with
// a visible cursor. Switching the look back to drag lets it go too.
#pragma once

#include "Engine/Core/Component.h"
#include "Scripts/Controller/PlayerController.h"
#include "Scripts/UI/PanelManager.h"

#include <functional>

namespace Quarrystead::UI {

class CursorHold : public Engine::Component {
 public:
  Engine::Ref<Controller::PlayerController> controller;
  Engine::Ref<PanelManager> panels;
  // Holds (true) or frees (false) the cursor; whether it is held afterwards.
  // Set by whoever owns the window; none: nothing is held (headless runs).
  std::function<bool(bool)> hold;

  // Whether the cursor should be held this frame.
  bool wanted() const;
  bool held() const { return held_; }

 protected:
  void Update() override;

 private:
  bool held_ = false;
  bool refused_ = false;
};

}  // namespace Quarrystead::UI
