// A sound on a scene object: plays a clip through the scene's mixer with this component's
// volume, pitch, 3D and routing settings, and follows the object's world position while playing.
#pragma once

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/Component.h"

#include <memory>

namespace Engine {

class AudioSource : public Component {
 public:
  // Plain settings; a playing sound picks up changes at the end of each frame.
  std::shared_ptr<const AudioClip> clip;
  float volume = 1.0f;
  float pitch = 1.0f;         // -3..3: below 0 plays backwards from the end, 0 holds silently
  float spatialBlend = 0.0f;  // 0 flat, 1 fully positional
  float minDistance = 1.0f;   // full volume within; the fall-off to maxDistance is linear
  float maxDistance = 500.0f;
  std::shared_ptr<AudioMixerGroup> outputAudioMixerGroup;  // null: the master output
  bool ignoreListenerPause = false;  // keeps sounding while the mixer is paused
  bool loop = false;
  bool playOnAwake = true;  // plays whenever the component is enabled with a clip

  // Starts the clip from its beginning (its end for a negative pitch), restarting it if playing.
  void Play();
  void Stop();
  // True from Play until the clip ends or is stopped, paused or not.
  bool isPlaying() const;
  // Seconds into the clip; 0 when not playing.
  float playbackTime() const;
  void SetPlaybackTime(float seconds);
  // Sets ignoreListenerPause and applies it to a playing sound at once.
  void SetIgnoreListenerPause(bool ignore);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // Pushes the settings and the world position to the voice; without one the
  // calls pause until Play.
  void LateUpdate() override;

 private:
  VoiceParams Params() const;
  AudioMixer& mixer() const;

  VoiceHandle voice_;
};

}  // namespace Engine
