// Audio sources: a thin component over one mixer voice.
#include "Engine/Audio/AudioSource.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"

namespace Engine {

AudioMixer& AudioSource::mixer() const { return scene().audio(); }

VoiceParams AudioSource::Params() const {
  return {.volume = volume,
          .pitch = pitch,
          .spatialBlend = spatialBlend,
          .minDistance = minDistance,
          .maxDistance = maxDistance,
          .loop = loop,
          .ignorePause = ignoreListenerPause,
          .position = transform().position(),
          .group = outputAudioMixerGroup};
}

void AudioSource::Play() {
  if (!IsAlive()) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("Audio: cannot play a disabled audio source on '{}'", gameObject().name());
    return;
  }
  mixer().Stop(voice_);
  voice_ = mixer().Play(clip, Params());
  if (voice_) ResumeLateUpdates();
}

void AudioSource::Stop() {
  if (!IsAlive() || !voice_) return;
  mixer().Stop(voice_);
  voice_ = {};
}

bool AudioSource::isPlaying() const { return IsAlive() && voice_ && mixer().IsPlaying(voice_); }

float AudioSource::playbackTime() const {
  if (!IsAlive() || !voice_) return 0.0f;
  return mixer().Time(voice_).value_or(0.0f);
}

void AudioSource::SetPlaybackTime(float seconds) {
  if (IsAlive() && voice_) mixer().SetTime(voice_, seconds);
}

void AudioSource::SetIgnoreListenerPause(bool ignore) {
  ignoreListenerPause = ignore;
  if (IsAlive() && voice_) mixer().SetParams(voice_, Params());
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::LateUpdate() {
  // A voice that has ended (its clip is over, or the mixer gave its place to a
  // louder one) is let go, and with no voice there is nothing to push until
  // Play gives one. Asked before the settings are gathered: after a burst of
  // sounds most of the sources have lost their voices.
  AudioMixer& m = mixer();
  if (voice_ && m.IsPlaying(voice_) && m.SetParams(voice_, Params())) return;
  voice_ = {};
  PauseLateUpdates();
}

}  // namespace Engine
