// SDL2 output: opens the default device with a callback into the mixer, falling back to SDL's
// "dummy" driver (which consumes audio at the real rate and discards it) when there is no card.
#include "Engine/Audio/SdlAudioDevice.h"

#include "Engine/Core/Log.h"

#include <SDL2/SDL.h>

#include <string>

namespace Engine {

SdlAudioDevice::SdlAudioDevice(AudioMixer& mixer) : mixer_(mixer) {
  if (Open()) return;
  const std::string why = SDL_GetError();
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  silent_ = true;
  const bool fallback = Open();
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  Log::Warning("Audio: no sound device ({}); playing silently{}", why,
               fallback ? "" : ", and sounds will not advance");
}

SdlAudioDevice::~SdlAudioDevice() {
  if (device_) SDL_CloseAudioDevice(device_);  // waits for the callback to return
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = mixer_.sampleRate();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;  // about 21 ms at 48 kHz: short enough for a shot to feel immediate
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = &mixer_;
  // No allowed changes: SDL converts to whatever the card really takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioDevice::Callback(void* mixer, Uint8* stream, int bytes) {
  static_cast<AudioMixer*>(mixer)->Mix(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

}  // namespace Engine
