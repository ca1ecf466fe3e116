// The F3 overlay: frame rate and frame times (average and worst of the last
// second), where the player is and faces, blocks standing and loose, physics
// bodies, and what the last drawn frame cost (draw calls, triangles).
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/UI/Text.h"

#include <deque>
#include <string>

namespace Quarrystead::UI {

class StatsOverlay : public Engine::Component {
 public:
  Engine::Ref<Engine::Text> text;
  // Seconds of real time between two refreshes of the text.
  float refreshEvery = 0.25f;

  // The text as it would be written now (tools and tests).
  std::string Compose();

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  std::deque<float> frames_;  // real seconds of the frames of the last second
  float sinceRefresh_ = 0.0f;
};

}  // namespace Quarrystead::UI
