// The software mixer: voices (a clip with volume, pitch, 3D placement and an output group)
// mixed to stereo float. The main thread starts and steers voices; a device thread calls Mix.
#pragma once

#include "Engine/Audio/AudioClip.h"
#include "Engine/Math/Math.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A named bus with its own volume; voices routed through it are scaled by it.
class AudioMixerGroup {
 public:
  explicit AudioMixerGroup(std::string name, float volume = 1.0f) : name_(std::move(name)), volume_(volume) {}
  const std::string& name() const { return name_; }
  float volume() const { return volume_.load(std::memory_order_relaxed); }
  void SetVolume(float v) { volume_.store(v < 0 ? 0 : v, std::memory_order_relaxed); }

 private:
  std::string name_;
  std::atomic<float> volume_;  // read by the mixing thread
};

// How a voice sounds; may change while it plays (the clip may not).
struct VoiceParams {
  float volume = 1.0f;
  float pitch = 1.0f;         // speed and pitch, clamped to -3..3; below 0 plays backwards, 0 stalls silently
  float spatialBlend = 0.0f;  // 0 flat (no position), 1 fully positional
  float minDistance = 1.0f;   // full volume up to here
  float maxDistance = 500.0f; // linear fall-off to silence here
  bool loop = false;
  bool ignorePause = false;   // keeps sounding while the mixer is paused
  vec3 position{0.0f};
  std::shared_ptr<AudioMixerGroup> group{};  // null: straight to the master output
};

// Names one voice; goes stale once the voice ends, and a stale handle never reaches a newer voice.
struct VoiceHandle {
  uint32_t slot = 0;
  uint32_t generation = 0;  // 0: no voice
  explicit operator bool() const { return generation != 0; }
  bool operator==(const VoiceHandle&) const = default;
};

struct AudioMixerSettings {
  int sampleRate = 48000;  // output frames per second
  int maxVoices = 64;      // voices playing at once
};

class AudioMixer {
 public:
  explicit AudioMixer(AudioMixerSettings settings = {});
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  int sampleRate() const { return settings_.sampleRate; }
  int maxVoices() const { return settings_.maxVoices; }

  // Starts a voice (at the clip's end for a negative pitch). Over the voice limit, the playing
  // voice with the lowest current gain is dropped, the oldest of equals; the new one always starts.
  // An empty handle (and a warning) without a clip.
  VoiceHandle Play(std::shared_ptr<const AudioClip> clip, const VoiceParams& params = {});
  bool Stop(VoiceHandle voice);
  bool IsPlaying(VoiceHandle voice) const;
  // Each returns false for a stale handle.
  bool SetParams(VoiceHandle voice, const VoiceParams& params);
  bool SetPosition(VoiceHandle voice, vec3 position);
  // Play position in seconds of the clip; empty for a stale handle.
  std::optional<float> Time(VoiceHandle voice) const;
  bool SetTime(VoiceHandle voice, float seconds);
  int playingCount() const;

  // Paused voices fall silent and keep their place; those with ignorePause go on.
  void SetPaused(bool paused);
  bool paused() const;
  void SetMasterVolume(float volume);
  // Right is cross(up, forward): +x for the default +z forward, +y up.
  void SetListener(vec3 position, vec3 forward, vec3 up);

  // The group of this name, made on first use.
  std::shared_ptr<AudioMixerGroup> Group(std::string_view name);

  // Renders `frames` stereo frames (interleaved L, R) of everything playing and advances the
  // voices. One caller at a time (the device thread, or the offline device).
  void Mix(float* out, int frames);

  // The output stage: the identity up to 0.8, then a smooth bend that stays
  // below full scale however loud the sum (NaN becomes silence).
  static float SoftClip(float x);

 private:
  struct Voice;
  struct Job;
  struct Gains {
    float left, right;
  };

  Voice* Find(VoiceHandle voice);
  const Voice* Find(VoiceHandle voice) const;
  Gains GainsOf(const VoiceParams& p) const;
  void Free(uint32_t slot);
  void DropQuietest();
  // Adds one voice into `out`; false once a one-shot voice has run off either end of its clip.
  static bool Render(Job& job, float* out, int frames);

  AudioMixerSettings settings_;
  mutable std::mutex mutex_;  // guards everything below; held only to copy state in and out of Mix
  std::vector<Voice> voices_;
  std::vector<uint32_t> freeSlots_;
  std::vector<std::shared_ptr<AudioMixerGroup>> groups_;
  int playing_ = 0;
  uint64_t started_ = 0;
  bool paused_ = false;
  float masterVolume_ = 1.0f;
  vec3 listenerPosition_{0.0f};
  vec3 listenerRight_{1, 0, 0};
  uint64_t listenerEpoch_ = 1;  // bumped whenever the listener or the master volume changes
  std::vector<Job> jobs_;  // Mix's own scratch list
};

}  // namespace Engine
