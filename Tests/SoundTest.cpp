// One-shot sounds: cooldowns, delays, clip and pitch choice, lifetimes, fall-off,
// and the self-removal timer.
#include "Engine/Audio/AudioListener.h"
#include "Engine/Audio/OfflineAudioDevice.h"
#include "Engine/Core/Random.h"
#include "Engine/Core/Scene.h"
#include "Scripts/CreateSound.h"
#include "Scripts/DestroyAfterTime.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using Engine::vec3;

namespace {

// The length is truncated to whole samples, so 0.5 s at 8000 Hz gives 4000 mono samples. The sine
// peaks at about 0.5, which leaves real energy for the fall-off test to measure.
std::shared_ptr<const Engine::AudioClip> Tone(const std::string& name, float seconds) {
  const int rate = 8000;
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(float(i) * 0.3f);
  return Engine::AudioClip::FromSamples(name, rate, 1, std::move(s));
}

// Only the clip list is set. Pitch range, 3D blend and the rest keep the record's defaults until a
// test changes them through the shared pointer.
SoundObjectRef Record(std::vector<std::shared_ptr<const Engine::AudioClip>> clips) {
  auto r = std::make_shared<SoundObject>();
  r->sounds = std::move(clips);
  return r;
}

// A scene with one speaker whose record holds a 0.5 s clip. Playbacks are counted as live
// AudioSource components, so a count drops again once a playback object is removed.
struct SoundWorld {
  Engine::Scene scene{Engine::StandardServices};
  Engine::Ref<CreateSound> player;
  SoundWorld() {
    player = scene.CreateGameObject("speaker")->AddComponent<CreateSound>();
    player->sound = Record({Tone("beep", 0.5f)});
  }
  std::size_t Playbacks() const { return scene.FindObjectsOfType<Engine::AudioSource>().size(); }
  // Steps until game time reaches `t` seconds.
  void RunTo(double t) {
    while (scene.time().time + 1e-6 < t) scene.Step(1);
  }
};

}  // namespace

TEST(CreateSound, CooldownDropsCallsThatComeTooSoon) {
  SoundWorld w;
  w.player->coolDown = 0.25f;
  w.scene.Step(1);  // started, so its countdown runs
  const double t0 = w.scene.time().time;
  w.player->Create();
  EXPECT_EQ(w.Playbacks(), 1u);
  w.RunTo(t0 + 0.1);
  w.player->Create();
  EXPECT_EQ(w.Playbacks(), 1u);
  // 0.3 s is past the 0.25 s cooldown but short of the first playback's end (0.5 s clip plus 0.1
  // s), so both are counted.
  w.RunTo(t0 + 0.3);
  w.player->Create();
  EXPECT_EQ(w.Playbacks(), 2u);
}

TEST(CreateSound, WithoutCooldownEveryCallPlaysAndSharedRecordsDoNotBlockEachOther) {
  SoundWorld w;
  for (int i = 0; i < 3; ++i) w.player->Create();
  EXPECT_EQ(w.Playbacks(), 3u);

  auto other = w.scene.CreateGameObject("other")->AddComponent<CreateSound>();
  // Both components point at the same record, yet the cooldown belongs to the component. One call
  // on each must pass in the same frame: 3 earlier playbacks plus 2 make 5.
  other->sound = w.player->sound;
  other->coolDown = w.player->coolDown = 0.25f;
  w.scene.Step(1);
  w.player->Create();
  other->Create();
  EXPECT_EQ(w.Playbacks(), 5u);
}

TEST(CreateSound, DelayRunsFromTheCallAndTheCooldownFromTheCallToo) {
  SoundWorld w;
  w.player->delay = 0.5f;
  w.player->coolDown = 0.25f;
  w.scene.Step(1);
  const double t0 = w.scene.time().time;
  w.player->Create();
  w.RunTo(t0 + 0.3);
  EXPECT_EQ(w.Playbacks(), 0u);
  w.player->Create();  // accepted: the cooldown ran out at 0.25
  w.RunTo(t0 + 0.5);
  EXPECT_EQ(w.Playbacks(), 1u);
  // The second call came at 0.3 s, so its sound is due at 0.3 + 0.5 = 0.8 s. Just before that only
  // the first, started at 0.5 s, may exist.
  w.RunTo(t0 + 0.78);
  EXPECT_EQ(w.Playbacks(), 1u);
  w.RunTo(t0 + 0.8);
  EXPECT_EQ(w.Playbacks(), 2u);
}

TEST(CreateSound, DelayedSoundWaitsWhileTimeStandsStill) {
  SoundWorld w;
  w.player->delay = 1.0f;
  w.scene.time().timeScale = 0.0f;
  w.player->Create();
  // With a time scale of zero these 300 frames add nothing to the delay. Afterwards 59 frames of
  // 1/60 s come to about 0.983 s, and the 60th completes the second.
  w.scene.Step(300);
  EXPECT_EQ(w.Playbacks(), 0u);
  w.scene.time().timeScale = 1.0f;
  w.scene.Step(59);
  EXPECT_EQ(w.Playbacks(), 0u);
  w.scene.Step(1);
  EXPECT_EQ(w.Playbacks(), 1u);
}

TEST(CreateSound, PlaybackObjectLivesForTheClipOrAMinute) {
  struct Case {
    float clipSeconds;
    bool minute;
    double lifetime;
  };
  // Without the minute flag a 2 s clip lives 2.1 s, a tenth longer than the clip. With it the
  // lifetime is 60 s whatever the clip, so the 90 s clip is cut short.
  for (const Case& c : {Case{2.0f, false, 2.1}, Case{2.0f, true, 60.0}, Case{90.0f, true, 60.0}}) {
    SoundWorld w;
    w.player->sound = Record({Tone("long", c.clipSeconds)});
    w.player->destroyAfterMinute = c.minute;
    const double t0 = w.scene.time().time;
    w.player->Create();
    // The 0.02 s margin on either side is a little more than one 1/60 s frame, since RunTo can
    // only stop on a frame boundary.
    w.RunTo(t0 + c.lifetime - 0.02);
    EXPECT_EQ(w.Playbacks(), 1u) << c.clipSeconds << " " << c.minute;
    w.RunTo(t0 + c.lifetime + 0.02);
    EXPECT_EQ(w.Playbacks(), 0u) << c.clipSeconds << " " << c.minute;
  }
}

TEST(CreateSound, EveryClipIsChosenAndPitchStaysInRange) {
  SoundWorld w;
  w.player->sound = Record({Tone("a", 0.1f), Tone("b", 0.1f), Tone("c", 0.1f)});
  w.player->sound->minPitch = 0.9f;
  w.player->sound->maxPitch = 1.1f;
  w.player->transform().SetPosition(vec3(3, 4, 5));
  // A fixed seed makes the 60 draws repeatable, so the check that each of the three clips turns up
  // cannot fail by chance.
  Engine::Random::Seed(7);
  std::set<std::string> names;
  for (int i = 0; i < 60; ++i) {
    w.player->Create();
    // Read straight after Create, which works because no delay is set and the source already
    // exists when the call returns.
    auto src = w.player->lastAudioSource;
    names.insert(src->gameObject().name());
    EXPECT_GE(src->pitch, 0.9f);
    EXPECT_LE(src->pitch, 1.1f);
    EXPECT_EQ(src->maxDistance, 50.0f);
    EXPECT_EQ(src->transform().position(), vec3(3, 4, 5));
    EXPECT_TRUE(src->gameObject().survivesSceneChange());
  }
  EXPECT_EQ(names, (std::set<std::string>{"a", "b", "c"}));
}

TEST(CreateSound, PositionalSoundFadesToSilenceAtFiftyUnits) {
  struct Case {
    float distance;
    bool audible;
  };
  // The listener stays at the origin, so the speaker's x is the distance. 49 and 50 pin the edge:
  // at exactly 50 units the sound is already silent.
  for (const Case& c : {Case{5.0f, true}, Case{49.0f, true}, Case{50.0f, false}, Case{80.0f, false}}) {
    SoundWorld w;
    Engine::OfflineAudioDevice device(w.scene.audio());
    w.scene.CreateGameObject("ears")->AddComponent<Engine::AudioListener>();
    w.player->sound->is3d = 1.0f;
    w.player->transform().SetPosition(vec3(c.distance, 0, 0));
    w.player->Create();
    // Rendered without stepping the scene, so the source has to be audible from Create alone.
    auto out = device.Render(2000);
    double energy = 0;
    for (float s : out) energy += double(s) * s;
    EXPECT_EQ(energy > 1e-6, c.audible) << c.distance;
  }
}

TEST(DestroyAfterTime, RemovesItsObjectWithinTheDrawnTime) {
  struct Case {
    float minTime, maxTime;
    double earliest, latest;
  };
  // The second case has its limits reversed, 3 down to 1, and the drawn time must still fall
  // between 1 and 3 s.
  for (const Case& c : {Case{2, 2, 2, 2}, Case{3, 1, 1, 3}}) {
    Engine::Scene scene{Engine::StandardServices};
    auto o = scene.CreateGameObject("temp");
    auto t = o->AddComponent<DestroyAfterTime>();
    t->minTime = c.minTime;
    t->maxTime = c.maxTime;
    while (o && scene.time().time < 10) scene.Step(1);
    EXPECT_GE(scene.time().time + 1e-6, c.earliest);
    // Removal happens on a frame, so it may come up to one 1/60 s frame after the drawn time.
    EXPECT_LE(scene.time().time, c.latest + 1.0 / 60 + 1e-6);
  }
}

TEST(DestroyAfterTime, WithoutPlayOnAwakeNothingHappensUntilPlay) {
  Engine::Scene scene{Engine::StandardServices};
  auto o = scene.CreateGameObject("temp");
  auto t = o->AddComponent<DestroyAfterTime>();
  t->playOnAwake = false;
  scene.Step(300);
  EXPECT_TRUE(o);
  t->Play(0.5f);
  // 30 frames of 1/60 s are exactly the 0.5 s given to Play, so the object must be gone by the end
  // of the last one.
  scene.Step(30);
  EXPECT_FALSE(o);
}

TEST(CreateSound, ACooldownSetAfterALongQuietStillHoldsBackTheNextCall) {
  SoundWorld w;
  w.scene.Step(1);
  w.player->Create();  // no cooldown: its countdown has nothing left to do
  w.RunTo(w.scene.time().time + 2.0);
  const std::size_t before = w.Playbacks();  // the first one has played out
  w.player->coolDown = 0.25f;
  const double t0 = w.scene.time().time;
  w.player->Create();
  // Made in the same frame as the accepted call, so the cooldown has to take hold inside Create
  // rather than at the next update.
  w.player->Create();
  EXPECT_EQ(w.Playbacks(), before + 1);
  w.RunTo(t0 + 0.2);
  w.player->Create();
  EXPECT_EQ(w.Playbacks(), before + 1);
  w.RunTo(t0 + 0.3);
  w.player->Create();
  EXPECT_EQ(w.Playbacks(), before + 2);
}
