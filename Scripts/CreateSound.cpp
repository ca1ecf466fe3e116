// One-shot playback: cooldown gate, optional delay, then a playback object that
// removes itself after the clip's length (or a minute).
#include "Scripts/CreateSound.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Random.h"
#include "Engine/Core/Scene.h"
#include "Scripts/DestroyAfterTime.h"

void CreateSound::Create() {
  if (_coolDown > 0.0f) return;
  _coolDown = coolDown;
  if (_coolDown > 0.0f) ResumeUpdates();
  if (delay == 0.0f)
    Play();
  else
    StartRoutine(PlayAfterDelay(delay));
}

void CreateSound::Update() {
  _coolDown -= time().deltaTime;
  // At or below zero it stays so (frame times are never negative) until the
  // next accepted request sets it again: counting on would change no answer.
  if (_coolDown <= 0.0f) PauseUpdates();
}

Engine::Routine CreateSound::PlayAfterDelay(float seconds) {
  co_await Engine::WaitForSeconds{seconds};
  Play();
}

void CreateSound::Play() {
  // A missing record or an empty clip list is a data fault: say so once per
  // call and play nothing rather than crash.
  if (!sound || sound->sounds.empty()) {
    Engine::Log::Warning("CreateSound on '{}' has no sound to play.", gameObject().name());
    return;
  }
  sound->cooldownTime = static_cast<float>(time().time) + sound->cooldown;

  const int index = Engine::Random::Range(0, static_cast<int>(sound->sounds.size()));
  const auto& clip = sound->sounds[static_cast<std::size_t>(index)];
  if (!clip) {
    Engine::Log::Warning("CreateSound on '{}' has an empty clip entry.", gameObject().name());
    return;
  }
  auto playback = scene().CreateGameObject(clip->name());
  playback->transform().SetPosition(transform().position());

  auto source = playback->AddComponent<Engine::AudioSource>();
  source->clip = clip;
  source->volume = sound->volume;
  source->pitch = Engine::Random::Range(sound->minPitch, sound->maxPitch);
  source->spatialBlend = sound->is3d;
  source->maxDistance = DISTANCE;
  source->outputAudioMixerGroup = sound->mixer;
  lastAudioSource = source;
  source->Play();
  if (ignoreTimeScale) source->SetIgnoreListenerPause(true);

  auto timer = playback->AddComponent<DestroyAfterTime>();
  const float lifetime = destroyAfterMinute ? 60.0f : clip->length() + 0.1f;
  timer->minTime = lifetime;
  timer->maxTime = lifetime;
  playback->DontDestroyOnLoad();
}
