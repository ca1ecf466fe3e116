// Watches the device's network reachability every frame: covers the game with
// the no-internet panel while there is no route, and publishes the state for
// the player controller (no new look finger while offline).
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Core/GameObject.h"

namespace Quarrystead {
struct InternetCheckerAccess;
}

class InternetChecker : public Engine::Component {
 public:
  // The watcher created last (no duplicate check, not kept across scenes).
  static Engine::Ref<InternetChecker> Instance;

  // False until a watcher has run a frame; keeps its last value afterwards,
  // also once the watcher is gone.
  static bool IsInternetAvailable() { return isInternetAvailable; }

  Engine::Ref<Engine::GameObject> noInternetPanel;

 protected:
  void Awake() override;
  void Update() override;

 private:
  friend struct Quarrystead::InternetCheckerAccess;  // tests start from a fresh run

  void ShowNoInternetPanel();
  void HideNoInternetPanel();

  static bool isInternetAvailable;
};
