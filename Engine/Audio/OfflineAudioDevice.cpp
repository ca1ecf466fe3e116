// Pull-on-request rendering for tests and headless runs.
#include "Engine/Audio/OfflineAudioDevice.h"

#include <algorithm>
#include <cmath>

namespace Engine {

std::vector<float> OfflineAudioDevice::Render(int frames) {
  std::vector<float> out(2 * size_t(std::max(frames, 0)));
  mixer_.Mix(out.data(), frames);
  framesRendered_ += std::max(frames, 0);
  return out;
}

std::span<const float> OfflineAudioDevice::Advance(double seconds) {
  pendingFrames_ += std::max(seconds, 0.0) * mixer_.sampleRate();
  // The epsilon keeps a sum like 60 x 1000/60 from landing a hair short of a whole frame.
  const int frames = int(std::floor(pendingFrames_ + 1e-6));
  pendingFrames_ -= frames;
  buffer_.resize(2 * size_t(frames));
  mixer_.Mix(buffer_.data(), frames);
  framesRendered_ += frames;
  return buffer_;
}

}  // namespace Engine
