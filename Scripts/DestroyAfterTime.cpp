// Self-removal timer on the game clock.
#include "Scripts/DestroyAfterTime.h"

#include "Engine/Core/Random.h"
#include "Engine/Core/Scene.h"

// Play picks one wait between the bounds and starts a routine that removes the object; Play(time)
// first sets both bounds, which later Play() calls then use.
void DestroyAfterTime::Start() {
  if (playOnAwake) Play();
}

void DestroyAfterTime::Play() { StartRoutine(RemoveAfter(Engine::Random::Range(minTime, maxTime))); }

void DestroyAfterTime::Play(float time) {
  minTime = time;
  maxTime = time;
  Play();
}

Engine::Routine DestroyAfterTime::RemoveAfter(float seconds) {
  co_await Engine::WaitForSeconds{seconds};
  scene().Destroy(gameObject());
}
