// Runs the game in a window: real input, sound and pictures at the screen's pace.
#pragma once

#include "Scenes/GameScene.h"

#include <string>

namespace Quarrystead::App {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool mobile = false;
  int frames = -1;         // -1: until the window closes
  std::string screenshot;  // written after `frames` frames, then the game ends
  Scenes::AdOptions ads;
  Scenes::PanelOptions panels;
};

// The exit code; -1 when no window could be opened (no display, no GL).
int RunWindow(const WindowOptions& options);

}  // namespace Quarrystead::App
