// Runs the game scene without a window at the fixed step: a scenario file, or a
// number of frames. Returns the process exit code.
#pragma once

#include <cstdint>
#include "Scenes/GameScene.h"

#include <string>

namespace Quarrystead::App {

struct HeadlessOptions {
  std::string script;  // empty: just run `frames`
  int frames = 600;
  int width = 1280;
  int height = 720;
  std::string screenshot;  // written at the end of the run
  bool mobile = false;     // the phone control scheme
  long botFrames = 0;      // more than 0: random play for that many frames instead
  std::uint32_t seed = 1;  // the bot's choices follow it
  Scenes::AdOptions ads;
  Scenes::PanelOptions panels;
};

int RunHeadless(const HeadlessOptions& options);

}  // namespace Quarrystead::App
