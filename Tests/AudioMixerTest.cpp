// The mixer as a listener hears it: rendered offline and measured (RMS, sounding frames),
// for pitch, volume and groups, distance and pan, pause, the voice limit and handles.
#include "Engine/Audio/AudioMixer.h"
#include "Engine/Audio/OfflineAudioDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <cmath>
#include <thread>

namespace Engine {
namespace {

constexpr int kRate = 48000;

std::shared_ptr<AudioClip> Constant(float value, int frames, int rate = kRate) {
  return AudioClip::FromSamples("constant", rate, 1, std::vector<float>(size_t(frames), value));
}

// Frame k holds (k + 1) / frames: never silent, and the order of playback is readable.
std::shared_ptr<AudioClip> Ramp(int frames) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (int k = 0; k < frames; ++k) s[size_t(k)] = float(k + 1) / float(frames);
  return AudioClip::FromSamples("ramp", kRate, 1, std::move(s));
}

// RMS of one channel (0 left, 1 right) of interleaved stereo.
float Rms(const std::vector<float>& stereo, int channel) {
  double sum = 0;
  for (size_t i = size_t(channel); i < stereo.size(); i += 2) sum += double(stereo[i]) * stereo[i];
  return float(std::sqrt(sum / double(stereo.size() / 2)));
}

int SoundingFrames(const std::vector<float>& stereo) {
  int n = 0;
  for (size_t i = 0; i < stereo.size(); i += 2) n += stereo[i] != 0 || stereo[i + 1] != 0;
  return n;
}

struct MixerTest : ::testing::Test {
  AudioMixer mixer;
  OfflineAudioDevice device{mixer};

  // Renders past the first buffer, over which changed gains glide, and returns a second one.
  std::vector<float> Settled(int frames = 4800) {
    device.Render(512);
    return device.Render(frames);
  }
};

// --- Pitch --------------------------------------------------------------------------------------

TEST_F(MixerTest, APitchPlaysTheClipInItsLengthOverThePitch) {
  struct Case {
    float pitch;
    int clipRate;
    float seconds;  // expected time heard
  };
  const Case cases[] = {{1, kRate, 0.1f},   {2, kRate, 0.05f},   {0.5f, kRate, 0.2f}, {-1, kRate, 0.1f},
                        {-2, kRate, 0.05f}, {1, 24000, 0.1f},    {2, 24000, 0.05f},  {-5, kRate, 0.1f / 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " at " << c.clipRate << " Hz");
    const VoiceHandle voice = mixer.Play(Constant(0.5f, c.clipRate / 10, c.clipRate), {.pitch = c.pitch});
    const int expected = int(std::lround(c.seconds * kRate));
    std::vector<float> heard = device.Render(expected - 2);
    EXPECT_TRUE(mixer.IsPlaying(voice));
    const std::vector<float> rest = device.Render(kRate / 2);
    heard.insert(heard.end(), rest.begin(), rest.end());
    EXPECT_NEAR(SoundingFrames(heard), expected, 1);
    EXPECT_FALSE(mixer.IsPlaying(voice));
  }
}

TEST_F(MixerTest, NegativePitchPlaysBackwardsFromTheEnd) {
  // At half volume, below the output stage's bend, so samples arrive as they are.
  const VoiceHandle voice = mixer.Play(Ramp(1000), {.volume = 0.5f, .pitch = -1});
  EXPECT_NEAR(*mixer.Time(voice), 999.0f / kRate, 1e-6f);
  const std::vector<float> out = device.Render(1000);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  for (size_t i = 2; i < out.size(); i += 2) ASSERT_LT(out[i], out[i - 2]) << "frame " << i / 2;
  EXPECT_FLOAT_EQ(out[out.size() - 2], 0.5f / 1000);
}

TEST_F(MixerTest, SlowPitchInterpolatesBetweenFrames) {
  mixer.Play(Ramp(100), {.volume = 0.5f, .pitch = 0.5f});
  const std::vector<float> out = device.Render(198);
  for (int i = 0; i < 198; ++i)
    ASSERT_NEAR(out[2 * size_t(i)], 0.5f * (1 + i * 0.5f) / 100, 1e-6f) << "frame " << i;
}

TEST_F(MixerTest, ZeroPitchStallsSilently) {
  const VoiceHandle voice = mixer.Play(Constant(0.5f, 1000), {.pitch = 0});
  device.Render(100);
  mixer.SetTime(voice, 0.01f);
  EXPECT_EQ(SoundingFrames(device.Render(4800)), 0);
  EXPECT_TRUE(mixer.IsPlaying(voice));
  EXPECT_FLOAT_EQ(*mixer.Time(voice), 0.01f);
}

TEST_F(MixerTest, ALoopWrapsAroundUntilStopped) {
  const VoiceHandle voice = mixer.Play(Constant(0.5f, 480), {.loop = true});
  EXPECT_EQ(SoundingFrames(device.Render(4800 + 120)), 4800 + 120);
  EXPECT_NEAR(*mixer.Time(voice), 120.0f / kRate, 1e-6f);
  mixer.Stop(voice);
  EXPECT_EQ(SoundingFrames(device.Render(100)), 0);
}

// --- Volume -------------------------------------------------------------------------------------

TEST_F(MixerTest, VolumeGroupAndMasterScaleWhatIsHeard) {
  struct Case {
    float volume, group, master, gain;
  };
  const Case cases[] = {{1, 1, 1, 1},       {0.5f, 1, 1, 0.5f}, {1, 0.25f, 1, 0.25f},
                        {0.5f, 0.5f, 1, 0.25f}, {1, 1, 0.5f, 0.5f}, {0, 1, 1, 0}};
  const auto group = mixer.Group("Effects");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", group " << c.group << ", master " << c.master);
    // Set while the voice plays: changes apply to a sounding voice.
    const VoiceHandle voice = mixer.Play(Constant(0.5f, kRate), {.loop = true, .group = group});
    mixer.SetParams(voice, {.volume = c.volume, .loop = true, .group = group});
    group->SetVolume(c.group);
    mixer.SetMasterVolume(c.master);
    const std::vector<float> out = Settled();
    EXPECT_NEAR(Rms(out, 0), 0.5f * c.gain, 1e-5f);
    EXPECT_NEAR(Rms(out, 1), 0.5f * c.gain, 1e-5f);
    mixer.Stop(voice);
  }
}

// Breaks and shots at full volume on top of each other stay inside full scale,
// while a quiet voice playing beside them, or alone, keeps its exact level.
TEST_F(MixerTest, LoudOverlappingVoicesStayInRangeAndQuietOnesAreUntouched) {
  struct Case {
    int loudVoices;
    float loudLevel;
  };
  const Case cases[] = {{0, 0.0f}, {1, 0.9f}, {4, 0.9f}, {12, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.loudVoices << " voices at " << c.loudLevel);
    AudioMixer m;
    OfflineAudioDevice d{m};
    // The quiet voice is a ramp up to 0.1, so its level is readable sample by sample.
    m.Play(Ramp(4800), {.volume = 0.1f, .loop = true});
    const float quietPeak = 0.1f;
    for (int i = 0; i < c.loudVoices; ++i) m.Play(Constant(c.loudLevel, 2400));
    const std::vector<float> during = d.Render(2400);
    float peak = 0;
    for (float v : during) peak = std::max(peak, std::fabs(v));
    EXPECT_LT(peak, 1.0f);
    if (c.loudVoices > 1) {
      EXPECT_GT(peak, 0.95f) << "loud stays loud";
    }
    // After the loud voices end, the quiet one is exactly what it would be alone.
    const std::vector<float> after = d.Render(2400);
    for (int k = 0; k < 2400; k += 97)
      ASSERT_FLOAT_EQ(after[2 * size_t(k)], quietPeak * float(2400 + k + 1) / 4800.0f) << "frame " << k;
  }
  // The bend keeps loud sums apart rather than cutting them all to full scale.
  float last = AudioMixer::SoftClip(0.8f);
  for (float x : {0.81f, 1.0f, 1.1f, 1.3f, 2.0f, 3.6f, 12.0f}) {
    const float y = AudioMixer::SoftClip(x);
    EXPECT_GT(y, last) << x;
    EXPECT_LT(y, 1.0f) << x;
    EXPECT_EQ(AudioMixer::SoftClip(-x), -y);
    last = y;
  }
  for (float x : {-0.8f, -0.3f, 0.0f, 0.01f, 0.79f}) EXPECT_EQ(AudioMixer::SoftClip(x), x);
  EXPECT_EQ(AudioMixer::SoftClip(std::nanf("")), 0.0f);
}

TEST_F(MixerTest, GroupsAreFoundByName) {
  EXPECT_EQ(mixer.Group("Music"), mixer.Group("Music"));
  EXPECT_NE(mixer.Group("Music"), mixer.Group("Effects"));
  EXPECT_EQ(mixer.Group("Music")->name(), "Music");
}

// --- Space --------------------------------------------------------------------------------------

TEST_F(MixerTest, DistanceFadesPositionalSoundLinearlyToMaxDistance) {
  struct Case {
    float blend;
    vec3 source, listener;
    float gain;
  };
  const vec3 origin{0.0f};
  const Case cases[] = {
      {1, {0, 0, 0}, origin, 1},      {1, {0, 0, 1}, origin, 1},       {1, {0, 0, 25.5f}, origin, 0.5f},
      {1, {0, 0, 50}, origin, 0},     {1, {0, 0, 80}, origin, 0},      {0, {0, 0, 80}, origin, 1},
      {0.5f, {0, 0, 50}, origin, 0.5f}, {0.5f, {0, 0, 25.5f}, origin, 0.75f},
      {1, {100, 3, 10}, {100, 3, 0}, 1 - 9.0f / 49},  // the listener moved, not the source
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "blend " << c.blend << ", source z " << c.source.z);
    mixer.SetListener(c.listener, Math::kForward, Math::kUp);
    const VoiceHandle voice = mixer.Play(
        Constant(0.5f, kRate), {.spatialBlend = c.blend, .maxDistance = 50, .loop = true, .position = c.source});
    const std::vector<float> out = Settled();
    EXPECT_NEAR(Rms(out, 0), 0.5f * c.gain, 1e-5f);
    EXPECT_NEAR(Rms(out, 1), 0.5f * c.gain, 1e-5f);
    mixer.Stop(voice);
  }
}

TEST_F(MixerTest, PanFollowsTheListenersRightAndKeepsThePowerOfFlatPlayback) {
  struct Case {
    const char* name;
    vec3 source, forward;
    int louder;  // 0 left, 1 right, -1 neither
  };
  const Case cases[] = {
      {"to the right", {5, 0, 0}, Math::kForward, 1},
      {"to the left", {-5, 0, 0}, Math::kForward, 0},
      {"to the right of a listener turned around", {5, 0, 0}, Math::kBack, 0},
      {"ahead", {0, 0, 5}, Math::kForward, -1},
      {"ahead and a little right", {1, 0, 5}, Math::kForward, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mixer.SetListener(vec3(0.0f), c.forward, Math::kUp);
    const VoiceHandle voice = mixer.Play(Constant(0.25f, kRate),
                                         {.spatialBlend = 1, .minDistance = 10, .loop = true, .position = c.source});
    const std::vector<float> out = Settled();
    const float left = Rms(out, 0), right = Rms(out, 1);
    if (c.louder == -1) {
      EXPECT_NEAR(left, right, 1e-6f);
    } else {
      EXPECT_GT(c.louder == 0 ? left - right : right - left, 0.01f);
    }
    EXPECT_NEAR(left * left + right * right, 2 * 0.25f * 0.25f, 1e-5f);
    mixer.Stop(voice);
  }
}

// --- Pause --------------------------------------------------------------------------------------

TEST_F(MixerTest, PauseHoldsNormalVoicesWhileIgnorePauseVoicesGoOn) {
  const auto clip = Constant(0.25f, kRate);
  const VoiceHandle normal = mixer.Play(clip, {.loop = true});
  device.Render(1000);
  const float heldAt = *mixer.Time(normal);

  mixer.SetPaused(true);
  EXPECT_EQ(SoundingFrames(device.Render(1000)), 0);
  EXPECT_TRUE(mixer.IsPlaying(normal));

  const VoiceHandle unpausable = mixer.Play(clip, {.loop = true, .ignorePause = true});
  EXPECT_NEAR(Rms(device.Render(1000), 0), 0.25f, 1e-6f);  // that voice alone
  EXPECT_NEAR(*mixer.Time(unpausable), 1000.0f / kRate, 1e-6f);
  EXPECT_FLOAT_EQ(*mixer.Time(normal), heldAt);

  mixer.SetPaused(false);
  EXPECT_NEAR(Rms(device.Render(1000), 0), 0.5f, 1e-6f);  // both
  EXPECT_NEAR(*mixer.Time(normal), heldAt + 1000.0f / kRate, 1e-6f);
}

// --- Voice limit and handles --------------------------------------------------------------------

TEST(MixerVoiceLimit, OverTheLimitTheQuietestVoiceGoesOldestFirst) {
  struct Case {
    const char* name;
    std::vector<VoiceParams> playing;
    float newVolume;
    size_t dropped;
  };
  const VoiceParams far{.spatialBlend = 1, .maxDistance = 50, .position = {0, 0, 40}};
  const Case cases[] = {
      {"the quietest goes", {{.volume = 0.5f}, {.volume = 0.2f}, {.volume = 0.8f}}, 1, 1},
      {"the oldest of equals goes", {{}, {}, {}}, 1, 0},
      {"distance counts toward quietness", {{}, far, {.volume = 0.5f}}, 1, 1},
      {"a quieter newcomer still starts", {{}, {}, {}}, 0.01f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioMixer mixer({.maxVoices = 3});
    const auto clip = Constant(0.1f, kRate);
    std::vector<VoiceHandle> voices;
    for (const VoiceParams& p : c.playing) voices.push_back(mixer.Play(clip, p));
    const VoiceHandle newcomer = mixer.Play(clip, {.volume = c.newVolume});
    EXPECT_TRUE(mixer.IsPlaying(newcomer));
    for (size_t i = 0; i < voices.size(); ++i) EXPECT_EQ(mixer.IsPlaying(voices[i]), i != c.dropped) << "voice " << i;
    EXPECT_EQ(mixer.playingCount(), 3);
  }
}

// Quietness is judged by what holds at each start, after any change since the last one.
TEST(MixerVoiceLimit, TheQuietestIsJudgedByTheVoicesAsTheyAreNow) {
  struct Case {
    const char* name;
    VoiceParams loud;  // the voice that turns quiet
    std::function<void(AudioMixer&, VoiceHandle)> change;
  };
  const VoiceParams nearby{.spatialBlend = 1, .maxDistance = 50, .position = {0, 0, 0}};
  auto group = std::make_shared<AudioMixerGroup>("debris");
  const Case cases[] = {
      {"new parameters", {}, [](AudioMixer& m, VoiceHandle v) { m.SetParams(v, {.volume = 0.2f}); }},
      {"moved away", nearby, [](AudioMixer& m, VoiceHandle v) { m.SetPosition(v, {0, 0, 45}); }},
      {"listener moved away", nearby, [](AudioMixer& m, VoiceHandle) { m.SetListener({0, 0, 45}, {0, 0, 1}, {0, 1, 0}); }},
      {"group turned down", {.group = group}, [&](AudioMixer&, VoiceHandle) { group->SetVolume(0.2f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    group->SetVolume(1.0f);
    AudioMixer mixer({.maxVoices = 3});
    const auto clip = Constant(0.1f, kRate);
    const VoiceHandle quiet = mixer.Play(clip, {.volume = 0.5f});
    const VoiceHandle middle = mixer.Play(clip, {.volume = 0.8f});
    const VoiceHandle loud = mixer.Play(clip, c.loud);
    mixer.Play(clip, {});  // over the limit: `quiet` goes, the others are weighed
    EXPECT_FALSE(mixer.IsPlaying(quiet));
    c.change(mixer, loud);
    mixer.Play(clip, {});
    EXPECT_FALSE(mixer.IsPlaying(loud));
    EXPECT_TRUE(mixer.IsPlaying(middle));
  }
}

TEST_F(MixerTest, AStaleHandleReachesNoVoice) {
  const auto clip = Constant(0.5f, 100);
  const VoiceHandle stopped = mixer.Play(clip, {.loop = true});
  mixer.Stop(stopped);
  const VoiceHandle next = mixer.Play(clip, {.loop = true});  // takes the freed slot
  EXPECT_EQ(next.slot, stopped.slot);

  EXPECT_FALSE(mixer.IsPlaying(stopped));
  EXPECT_FALSE(mixer.Stop(stopped));
  EXPECT_FALSE(mixer.SetParams(stopped, {.volume = 0}));
  EXPECT_FALSE(mixer.SetTime(stopped, 0));
  EXPECT_FALSE(mixer.Time(stopped));
  EXPECT_TRUE(mixer.IsPlaying(next));
  EXPECT_GT(SoundingFrames(device.Render(100)), 0);

  const VoiceHandle finished = mixer.Play(clip);
  device.Render(200);
  EXPECT_FALSE(mixer.IsPlaying(finished));
  EXPECT_FALSE(mixer.Time(finished));
  EXPECT_FALSE(mixer.IsPlaying(VoiceHandle{}));
}

TEST_F(MixerTest, PlayWithoutAClipGivesAnEmptyHandle) {
  EXPECT_FALSE(mixer.Play(nullptr));
  EXPECT_EQ(mixer.playingCount(), 0);
}

// --- Threads ------------------------------------------------------------------------------------

// The device thread mixes while the main thread starts, moves and stops voices (run under the
// sanitizers to see races).
TEST(MixerThreads, MixingGoesOnWhileTheMainThreadChangesVoices) {
  AudioMixer mixer({.maxVoices = 8});
  std::atomic<bool> done{false};
  std::atomic<int> mixes{0};
  std::thread device([&] {
    std::vector<float> buffer(2 * 256);
    while (!done) {
      mixer.Mix(buffer.data(), 256);
      ++mixes;
    }
  });
  std::vector<VoiceHandle> voices;
  // At least a few hundred buffers overlap the changes, however the threads are scheduled.
  for (int i = 0; i < 3000 || (mixes < 300 && i < 3'000'000); ++i) {
    // A fresh clip now and then, so that clips are released while the device may hold them.
    const auto clip = Constant(0.1f, 64 + i % 200);
    voices.push_back(mixer.Play(clip, {.pitch = (i % 7) - 3.0f, .loop = i % 3 == 0, .position = {float(i % 60), 0, 0}}));
    mixer.SetPosition(voices[size_t(i) / 2], {0, 0, float(i % 30)});
    mixer.SetTime(voices[size_t(i) / 3], 0.001f);
    if (i % 5 == 0) mixer.Stop(voices[size_t(i) / 4]);
    if (i % 100 == 0) mixer.SetPaused(i % 200 == 0);
  }
  done = true;
  device.join();
  EXPECT_LE(mixer.playingCount(), 8);
}

}  // namespace
}  // namespace Engine
