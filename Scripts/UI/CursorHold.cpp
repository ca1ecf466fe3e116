// Holding the cursor for the captured look, and freeing it for the panels.
#include "Scripts/UI/CursorHold.h"

namespace Quarrystead::UI {

bool CursorHold::wanted() const {
  // The phone scheme looks with a finger: its cursor stays a finger.
  if (!controller || !controller->lookWithoutButton || controller->isMobile) return false;
  if (panels)
    for (const Panel& p : panels->panels)
      if (p.panelObject && p.panelObject->activeInHierarchy()) return false;
  return true;
}

void CursorHold::Update() {
  const bool want = wanted();
  if (!hold || want == held_ || (want && refused_)) return;
  held_ = hold(want);
  // A system that cannot hold the cursor says so once (the window warns); the
  // look then turns with the free cursor's movement.
  if (want && !held_) refused_ = true;
}

}  // namespace Quarrystead::UI
