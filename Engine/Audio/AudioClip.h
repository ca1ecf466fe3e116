// A decoded sound: interleaved float samples with their rate and channel count,
// loaded from a WAV file or made from samples in memory. Immutable once made.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Engine {

class AudioClip {
 public:
  // Null (with an error line) unless the rate is positive, there are 1 or 2 channels,
  // and the samples hold one or more whole frames.
  static std::shared_ptr<AudioClip> FromSamples(std::string name, int sampleRate, int channels,
                                                std::vector<float> samples);

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  int frameCount() const { return int(samples_.size()) / channels_; }
  // Duration in seconds at the clip's own rate.
  float length() const { return float(frameCount()) / float(sampleRate_); }
  std::span<const float> samples() const { return samples_; }

 private:
  AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
      : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {}

  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<float> samples_;
};

// Loads a RIFF WAV (PCM 8/16/24/32-bit or 32-bit float, mono or stereo); the clip is named
// after the file's stem. On failure logs "Audio: cannot load '<path>': <reason>" and returns null.
std::shared_ptr<AudioClip> LoadWav(const std::string& path);
// The same from bytes in memory: null with `why` set (and no log line) on failure.
std::shared_ptr<AudioClip> DecodeWav(std::span<const unsigned char> bytes, std::string name, std::string& why);

}  // namespace Engine
