// Removes its own scene object after a random time between minTime and maxTime
// seconds of game time (playback objects and particle bursts use it).
#pragma once

#include "Engine/Core/Component.h"

class DestroyAfterTime : public Engine::Component {
 public:
  float minTime = 1.0f;
  float maxTime = 3.0f;
  bool playOnAwake = true;

  // Starts a timer of its own; the first timer to run out removes the object.
  void Play();
  void Play(float time);

 protected:
  void Start() override;

 private:
  Engine::Routine RemoveAfter(float seconds);
};
