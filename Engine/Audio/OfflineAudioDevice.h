// A device with no sound card: pulls frames from the mixer on request, so tests can measure
// what would be heard and headless runs advance their sounds in step with game time.
#pragma once

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/SceneServices.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Engine {

// Plugged into a scene (Scene::SetAudioOutput), it advances by each frame's real time.
class OfflineAudioDevice : public AudioOutput {
 public:
  explicit OfflineAudioDevice(AudioMixer& mixer) : mixer_(mixer) {}

  // `frames` stereo frames, interleaved L, R.
  std::vector<float> Render(int frames);
  // Renders as many frames as `seconds` covers, carrying the fractional frame over to the next
  // call; the result stays valid until the next call.
  std::span<const float> Advance(double seconds);
  int64_t framesRendered() const { return framesRendered_; }
  void AdvanceFrame(float realSeconds) override { Advance(realSeconds); }

 private:
  AudioMixer& mixer_;
  std::vector<float> buffer_;
  double pendingFrames_ = 0;
  int64_t framesRendered_ = 0;
};

}  // namespace Engine
