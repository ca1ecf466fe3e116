// The captured look in force while the player is at play, and nowhere else.
#include "Scripts/UI/CursorHold.h"

#include "Engine/Core/Time.h"

namespace Quarrystead::UI {

bool CursorHold::engaged() const {
  // The phone scheme looks with a finger: it has no cursor to hold.
  if (!captured || !controller || controller->isMobile || !controller->isActiveAndEnabled()) return false;
  if (gameControls && !gameControls->activeInHierarchy()) return false;
  if (!(time().timeScale > 0.0f)) return false;
  if (panels)
    for (const Panel& p : panels->panels)
      if (p.panelObject && p.panelObject->activeInHierarchy()) return false;
  return true;
}

void CursorHold::Update() {
  const bool on = engaged();
  if (controller) controller->lookWithoutButton = on;
  if (crosshair && crosshair->activeSelf() != on) crosshair->SetActive(on);
  if (!hold || on == held_ || (on && refused_)) return;
  held_ = hold(on);
  // A system that cannot hold the cursor says so once (the window warns); the
  // look then turns with the free cursor's movement.
  if (on && !held_) refused_ = true;
}

}  // namespace Quarrystead::UI
