// FrameRateCounter: shows the frames a second on its label, averaged over half
// a second of real time so the number can be read.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/UI/Text.h"

namespace Quarrystead::UI {

class FrameRateCounter : public Engine::Component {
 public:
  Engine::Ref<Engine::Text> label;
  float refreshSeconds = 0.5f;

 protected:
  void Update() override;

 private:
  float seconds_ = 0.0f;
  int frames_ = 0;
};

}  // namespace Quarrystead::UI
