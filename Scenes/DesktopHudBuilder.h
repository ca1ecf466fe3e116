// What desktop players expect on top of the game: the F3 overlay, F12
// screenshots with their message, the F1 controls page, and the crosshair of
// the captured-mouse look.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Text.h"
#include "Scripts/UI/ScreenshotKey.h"
#include "Scripts/UI/StatsOverlay.h"

namespace Quarrystead::Scenes {

struct DesktopHudParts {
  Engine::Ref<Engine::Canvas> canvas;
  Engine::Ref<UI::StatsOverlay> overlay;        // on the overlay's panel, hidden until F3
  Engine::Ref<UI::ScreenshotKey> screenshots;   // its `capture` is the caller's to set
  Engine::Ref<Engine::GameObject> help;         // the controls page, hidden until F1
  Engine::Ref<Engine::GameObject> crosshair;    // the captured look's aiming mark, hidden until it is in force
  Engine::Ref<Engine::Text> controlsText;       // the controls page's text
};

// The controls page's text (also for the README's sake: one place says it).
const char* ControlsText(bool capturedMouse);

DesktopHudParts BuildDesktopHud(Engine::Scene& scene);

// Writes the controls of the chosen look on the controls page: those of the
// captured look (the mouse held and hidden, clicks at the crosshair), or those
// of drag-to-look. The crosshair itself shows while the cursor hold has the
// captured look in force.
void ShowMouseLook(const DesktopHudParts& parts, bool capturedMouse);

}  // namespace Quarrystead::Scenes
