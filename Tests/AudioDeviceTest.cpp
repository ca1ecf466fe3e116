// The back-ends: SDL's audio thread really pulls from the mixer (through the dummy driver, as
// on a machine without a sound card), and the offline device keeps time with game frames.
#include "Engine/Audio/OfflineAudioDevice.h"
#include "Engine/Audio/SdlAudioDevice.h"
#include "Engine/Core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace Engine {
namespace {

// Sets SDL_AUDIODRIVER for one test and puts the old value back.
class AudioDriverEnv {
 public:
  explicit AudioDriverEnv(const char* driver) {
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) old_ = old;
    setenv("SDL_AUDIODRIVER", driver, 1);
  }
  ~AudioDriverEnv() {
    if (old_) setenv("SDL_AUDIODRIVER", old_->c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::optional<std::string> old_;
};

// Whether a looping voice's play position moves within two seconds of wall time.
bool VoiceAdvances(AudioMixer& mixer) {
  const auto clip = AudioClip::FromSamples("hum", 48000, 1, std::vector<float>(48000, 0.1f));
  const VoiceHandle voice = mixer.Play(clip, {.loop = true});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < deadline) {
    if (*mixer.Time(voice) > 0.02f) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(SdlAudioDevice, TheDeviceThreadPullsFromTheMixerWithOrWithoutACard) {
  struct Case {
    const char* driver;
    bool silent;  // no card: one warning, and SDL's silent driver keeps time instead
  };
  for (const Case c : {Case{"dummy", false}, Case{"no_such_driver", true}}) {
    SCOPED_TRACE(c.driver);
    AudioDriverEnv env(c.driver);
    AudioMixer mixer;
    LogCapture log;
    SdlAudioDevice device(mixer);
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(device.silent(), c.silent);
    const auto warnings = log.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), c.silent ? 1u : 0u);
    if (c.silent) {
      EXPECT_EQ(warnings[0].rfind("Audio: no sound device (", 0), 0u) << warnings[0];
    }
    EXPECT_TRUE(VoiceAdvances(mixer));
  }
}

TEST(OfflineAudioDevice, AdvanceRendersTheFramesOfGameTimeCarryingFractions) {
  struct Case {
    int rate;
    double step;
    int steps;
    int64_t frames;
  };
  for (const Case c : {Case{48000, 1.0 / 60, 3, 2400}, Case{1000, 1.0 / 60, 60, 1000}, Case{44100, 0.1, 10, 44100}}) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.steps << " steps of " << c.step);
    AudioMixer mixer({.sampleRate = c.rate});
    OfflineAudioDevice device(mixer);
    size_t rendered = 0;
    for (int i = 0; i < c.steps; ++i) rendered += device.Advance(c.step).size() / 2;
    EXPECT_EQ(device.framesRendered(), c.frames);
    EXPECT_EQ(int64_t(rendered), c.frames);
  }
}

}  // namespace
}  // namespace Engine
