// The sound card through SDL2: SDL's audio thread pulls stereo float from the mixer.
// Without a usable card it warns once and plays through SDL's silent driver, so time still runs.
#pragma once

#include "Engine/Audio/AudioMixer.h"

#include <SDL2/SDL_audio.h>

namespace Engine {

class SdlAudioDevice {
 public:
  // Opens the default output at the mixer's rate. The mixer must outlive the device.
  explicit SdlAudioDevice(AudioMixer& mixer);
  ~SdlAudioDevice();
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // True while a device pulls from the mixer (a real one or the silent fallback).
  bool isOpen() const { return device_ != 0; }
  // True when no real card could be opened.
  bool silent() const { return silent_; }

 private:
  bool Open();
  static void Callback(void* mixer, Uint8* stream, int bytes);

  AudioMixer& mixer_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;  // whether we hold a reference on SDL's audio subsystem
  bool silent_ = false;
};

}  // namespace Engine
