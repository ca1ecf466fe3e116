// A sound record: candidate clips with volume, pitch range, spatial blend and
// output group, shared by every component that plays it.
#pragma once

#include "Engine/Audio/AudioClip.h"
#include "Engine/Audio/AudioMixer.h"

#include <memory>
#include <vector>

struct SoundObject {
  std::vector<std::shared_ptr<const Engine::AudioClip>> sounds;
  float volume = 1.0f;
  float minPitch = 1.0f;
  float maxPitch = 1.0f;
  float is3d = 0.0f;
  float cooldown = 0.0f;
  std::shared_ptr<Engine::AudioMixerGroup> mixer;
  // Game time of the last playback plus cooldown; written by every playback,
  // read by no playback decision.
  float cooldownTime = 0.0f;
};

using SoundObjectRef = std::shared_ptr<SoundObject>;
