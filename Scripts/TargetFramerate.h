// Fixes the frame rate when the game starts: 60 frames a second, no waiting
// for the display's refresh.
#pragma once

#include "Engine/Core/Component.h"

class TargetFramerate : public Engine::Component {
 public:
  TargetFramerate() = default;

 protected:
  void Start() override;
};
