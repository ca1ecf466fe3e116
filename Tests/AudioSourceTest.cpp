// Audio sources and the listener in a scene: what the listener hears as objects move,
// settings change, objects go away, and the mixer is paused.
#include "Engine/Audio/AudioListener.h"
#include "Engine/Audio/AudioSource.h"
#include "Engine/Audio/OfflineAudioDevice.h"
#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Engine {
namespace {

// These tests play sources through the scene's own mixer, pulled by an offline device, so sound
// advances only when a test renders and every result is repeatable. A frame step comes before
// rendering, because that is when moved objects and changed settings are expected to reach the
// voices. The level is then measured on a constant clip, so it reads directly as clip level times
// gain.
struct AudioSceneTest : ::testing::Test {
  Scene scene{StandardServices};
  // Must stay below the scene: members are built in declaration order, and this one needs the
  // scene's mixer.
  OfflineAudioDevice device{scene.audio()};
  std::shared_ptr<AudioClip> hum = AudioClip::FromSamples("hum", 48000, 1, std::vector<float>(48000, 0.5f));
  Ref<GameObject> ear = scene.CreateGameObject("Ear");

  AudioSceneTest() { ear->AddComponent<AudioListener>(); }

  // A looping positional source, playing, on a new object at `at`.
  Ref<AudioSource> Source(vec3 at) {
    auto object = scene.CreateGameObject("Hum");
    object->transform().SetPosition(at);
    auto source = object->AddComponent<AudioSource>();
    source->clip = hum;
    source->spatialBlend = 1;
    // With full spatial blend the level fades with distance and reaches zero at 50 units, so tests
    // place sources at 1 or less to hear them and at 60 or more for silence.
    source->maxDistance = 50;
    source->loop = true;
    source->Play();
    return source;
  }

  // Runs a frame, lets the gains settle, and returns the RMS of both channels together.
  float HeardAfterAFrame() {
    scene.Step();
    // Changed gains glide over the first buffer, so it is thrown away and only settled sound is
    // measured.
    device.Render(512);
    const std::vector<float> out = device.Render(2400);
    double sum = 0;
    for (float s : out) sum += double(s) * s;
    // Averaging over both channels makes the result independent of pan, which shifts power between
    // them but keeps the total.
    return float(std::sqrt(sum / double(out.size())));
  }
};

TEST_F(AudioSceneTest, ASourceIsHeardFromWhereItsObjectAndTheListenerAreNow) {
  auto source = Source({0, 0, 60});
  EXPECT_EQ(HeardAfterAFrame(), 0.0f);
  source->transform().SetPosition({0, 0, 1});
  EXPECT_NEAR(HeardAfterAFrame(), 0.5f, 1e-4f);
  // The source is still at z = 1, so the distance becomes 61, past the maximum of 50.
  ear->transform().SetPosition({0, 0, -60});
  EXPECT_EQ(HeardAfterAFrame(), 0.0f);
}

TEST_F(AudioSceneTest, TheListenersRotationDecidesLeftAndRight) {
  auto source = Source({3, 0, 0});
  ear->transform().SetEulerAngles({0, 180, 0});  // facing -z: +x is now on the left
  scene.Step();
  device.Render(512);
  const std::vector<float> out = device.Render(2400);
  // The clip is constant and the gains have settled, so the first frame (left, then right) stands
  // for the rest.
  EXPECT_GT(std::abs(out[0]), std::abs(out[1]) + 0.1f);
}

TEST_F(AudioSceneTest, SettingsChangedWhilePlayingAreHeardNextFrame) {
  auto source = Source({0, 0, 1});
  auto group = scene.audio().Group("Effects");
  group->SetVolume(0.5f);
  source->outputAudioMixerGroup = group;
  source->volume = 0.5f;
  // Source volume 0.5 times group volume 0.5 gives a gain of 0.25 on a clip of level 0.5, so
  // 0.125.
  EXPECT_NEAR(HeardAfterAFrame(), 0.5f * 0.25f, 1e-4f);
  source->spatialBlend = 0;
  // Far beyond the maximum distance, yet the level must hold, since a blend of 0 ignores position.
  source->transform().SetPosition({0, 0, 500});
  EXPECT_NEAR(HeardAfterAFrame(), 0.5f * 0.25f, 1e-4f);
}

TEST_F(AudioSceneTest, DestroyingOrDisablingTheSourceSilencesIt) {
  struct Case {
    const char* name;
    void (*end)(Scene&, AudioSource&);
  };
  const Case cases[] = {
      {"object destroyed", [](Scene& s, AudioSource& a) { s.Destroy(a.gameObject()); }},
      {"object deactivated", [](Scene&, AudioSource& a) { a.gameObject().SetActive(false); }},
      {"component disabled", [](Scene&, AudioSource& a) { a.SetEnabled(false); }},
      {"stopped", [](Scene&, AudioSource& a) { a.Stop(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = Source({0, 0, 1});
    EXPECT_GT(HeardAfterAFrame(), 0.4f);
    c.end(scene, *source);
    EXPECT_EQ(HeardAfterAFrame(), 0.0f);
    // Destroying the object empties the reference, so it is tested before being followed.
    EXPECT_TRUE(!source || !source->isPlaying());
    // The voice must be gone from the mixer, not merely silent; the next case also reuses this
    // scene.
    EXPECT_EQ(scene.audio().playingCount(), 0);
  }
}

TEST_F(AudioSceneTest, AOneShotStopsPlayingWhenItsClipEnds) {
  auto source = Source({0, 0, 0});
  source->loop = false;
  source->clip = AudioClip::FromSamples("blip", 48000, 1, std::vector<float>(1000, 0.5f));
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  // Leaves one of the clip's 1000 frames unplayed; the two rendered below run past its end.
  device.Render(999);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->playbackTime(), 999.0f / 48000, 1e-6f);
  device.Render(2);
  scene.Step();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->playbackTime(), 0.0f);
}

// Once its clip has ended a source has nothing to update; played again it
// follows its object again.
TEST_F(AudioSceneTest, ASourcePlayedAgainAfterItsClipEndedFollowsItsObject) {
  auto source = Source({0, 0, 0});
  source->loop = false;
  source->clip = AudioClip::FromSamples("blip", 48000, 1, std::vector<float>(1000, 0.5f));
  source->Play();
  device.Render(1001);
  // Several frames pass with the clip over, so the source has had time to go idle before it is
  // played again.
  scene.Step(3);
  EXPECT_FALSE(source->isPlaying());
  source->clip = hum;
  source->loop = true;
  source->Play();
  EXPECT_GT(HeardAfterAFrame(), 0.05f);
  source->transform().SetPosition({0, 0, 200});  // beyond its maxDistance
  EXPECT_LT(HeardAfterAFrame(), 1e-4f);
}

TEST_F(AudioSceneTest, IgnoringThePauseSetJustAfterPlayKeepsTheSoundGoing) {
  scene.audio().SetPaused(true);
  auto paused = Source({0, 0, 0});
  EXPECT_EQ(HeardAfterAFrame(), 0.0f);
  EXPECT_TRUE(paused->isPlaying());

  auto going = Source({0, 0, 0});
  // Set after Play with no step in between, so the running voice itself has to pick up the change.
  going->SetIgnoreListenerPause(true);
  device.Render(100);  // before any frame has passed
  EXPECT_NEAR(going->playbackTime(), 100.0f / 48000, 1e-6f);
  // One voice alone gives 0.5; the held one adds nothing.
  EXPECT_NEAR(HeardAfterAFrame(), 0.5f, 1e-4f);
  EXPECT_EQ(paused->playbackTime(), 0.0f);
}

TEST_F(AudioSceneTest, PlayOnAwakeStartsASourceWhenItsObjectIsActivated) {
  auto object = scene.CreateGameObject("Ambience");
  // Deactivated before the source is added, so that the clip is in place by the time activation
  // starts it.
  object->SetActive(false);
  auto source = object->AddComponent<AudioSource>();
  source->clip = hum;
  EXPECT_FALSE(source->isPlaying());
  object->SetActive(true);
  EXPECT_TRUE(source->isPlaying());
}

}  // namespace
}  // namespace Engine
