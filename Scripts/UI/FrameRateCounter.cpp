// Frames counted over real time.
#include "Scripts/UI/FrameRateCounter.h"

#include "Engine/Core/Time.h"

#include <fmt/format.h>

#include <cmath>

namespace Quarrystead::UI {

// Adds up frames and real seconds until `refreshSeconds` is reached, shows their ratio and starts
// again: 30 frames in 0.5 s read "60 fps".
void FrameRateCounter::Update() {
  seconds_ += time().unscaledDeltaTime;
  ++frames_;
  if (seconds_ < refreshSeconds) return;
  if (label) label->text = fmt::format("{} fps", static_cast<int>(std::lround(frames_ / seconds_)));
  seconds_ = 0.0f;
  frames_ = 0;
}

}  // namespace Quarrystead::UI
