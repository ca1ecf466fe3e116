// Plays one-shot sounds from a sound record: each accepted Create makes a short-lived
// object at this component's position that plays one random clip at a random pitch.
#pragma once

#include "Engine/Audio/AudioSource.h"
#include "Engine/Core/Component.h"
#include "Scripts/SoundObject.h"

class CreateSound : public Engine::Component {
 public:
  // Without a cooldown running there is nothing to count down.
  CreateSound() { PauseUpdates(); }

  // (The small fields first, where they fill the word the component's flags leave over.)
  bool ignoreTimeScale = false;
  bool destroyAfterMinute = false;
  float delay = 0.0f;
  SoundObjectRef sound;
  float coolDown = 0.0f;

 private:
  float _coolDown = 0.0f;

 public:
  Engine::Ref<Engine::AudioSource> lastAudioSource;

  // Distance at which a positional sound has faded to silence.
  static constexpr float DISTANCE = 50.0f;

  // Requests one playback, unless the cooldown is still running.
  void Create();

 protected:
  void Update() override;

 private:
  void Play();
  Engine::Routine PlayAfterDelay(float seconds);
};
