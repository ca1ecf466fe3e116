// Particle bursts: the limit of 16 bursts a window shared by every emitter,
// removal after the run time or at 5 seconds, and what each Create changes.
#include "Engine/Core/Scene.h"
#include "Engine/Effects/ParticleSystem.h"
#include "Engine/Effects/ParticleSystemRenderer.h"
#include "Engine/Render/Material.h"
#include "Scripts/CreateParticles.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Engine::vec3;
using Engine::vec4;

// Starts every test as a fresh run of the game: no window open.
struct CreateParticlesAccess {
  static void FreshRun() {
    CreateParticles::particlesCount = 0;
    CreateParticles::timer = 0.0f;
  }
};

namespace {

constexpr float kDt = 1.0f / 60.0f;

// An effect template: a non-looping system with the given duration and start
// lifetime, a renderer, and a rate of 10 a second.
Engine::TemplateRef Effect(float duration, Engine::MinMaxCurve lifetime, bool withSystem = true) {
  auto t = std::make_shared<Engine::Template>();
  t->name = "Burst";
  t->build = [=](Engine::GameObject& o) {
    if (!withSystem) return;
    auto ps = o.AddComponent<Engine::ParticleSystem>();
    ps->main.duration = duration;
    ps->main.looping = false;
    ps->main.startLifetime = lifetime;
    ps->main.startColor = vec4(0.2f, 0.3f, 0.4f, 1.0f);
    ps->main.playOnAwake = false;
    ps->emission.rateOverTime = 10.0f;
    o.AddComponent<Engine::ParticleSystemRenderer>();
  };
  return t;
}

struct ParticleWorld {
  ParticleWorld() { CreateParticlesAccess::FreshRun(); }
  Engine::Ref<CreateParticles> Emitter(Engine::TemplateRef effect = Effect(1.0f, 0.5f), vec3 at = vec3(0.0f)) {
    auto o = scene.CreateGameObject("Emitter");
    o->transform().SetPosition(at);
    auto e = o->AddComponent<CreateParticles>();
    e->particles = std::move(effect);
    return e;
  }
  std::vector<Engine::Ref<Engine::GameObject>> Bursts() const {
    std::vector<Engine::Ref<Engine::GameObject>> out;
    for (auto& ps : scene.FindObjectsOfType<Engine::ParticleSystem>()) out.push_back(ps->gameObject().Self());
    return out;
  }
  Engine::Ref<Engine::ParticleSystem> Only() const {
    auto all = scene.FindObjectsOfType<Engine::ParticleSystem>();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? nullptr : all[0];
  }
  void Step(int frames = 1) { scene.Step(frames, kDt); }
  Engine::Scene scene{Engine::StandardServices};
};

}  // namespace

TEST(CreateParticles, SixteenBurstsAWindowAcrossAllEmittersThenAFreshWindow) {
  ParticleWorld w;
  std::vector<Engine::Ref<CreateParticles>> emitters;
  for (int i = 0; i < 4; ++i) emitters.push_back(w.Emitter());
  w.Step(1);
  for (int i = 0; i < 20; ++i) emitters[i % 4]->Create(vec3(float(i), 1, 0));
  EXPECT_EQ(w.Bursts().size(), 16u);
  for (auto& b : w.Bursts()) EXPECT_LT(b->transform().position().x, 16.0f) << "the first 16 requests";

  w.Step(36);  // 0.6 s: still the same window
  emitters[0]->Create(vec3(0.0f));
  EXPECT_EQ(w.Bursts().size(), 16u) << "refused, not queued";
  w.Step(30);  // 1.1 s after the first burst
  emitters[1]->Create(vec3(0.0f));
  EXPECT_EQ(w.Bursts().size(), 17u);
}

// The window's end itself still belongs to the window: no new one opens there,
// so its count is not reset, and the first request past the end opens the next.
TEST(CreateParticles, ANewWindowOpensOnlyPastTheEndOfTheLast) {
  ParticleWorld w;
  auto e = w.Emitter();
  w.scene.Step(1, 0.25f);  // quarter seconds add up exactly: the end is hit on the dot
  for (int i = 0; i < 16; ++i) e->Create(vec3(0.0f));  // the window runs to 1.25 s
  w.scene.Step(4, 0.25f);
  ASSERT_EQ(w.scene.time().timeSinceLevelLoad, 1.25);
  const std::size_t before = w.Bursts().size();
  for (int i = 0; i < 4; ++i) e->Create(vec3(0.0f));
  EXPECT_EQ(w.Bursts().size(), before + 4) << "at the end the limit no longer refuses";
  w.scene.Step(1, 0.25f);
  const std::size_t past = w.Bursts().size();
  for (int i = 0; i < 17; ++i) e->Create(vec3(0.0f));
  EXPECT_EQ(w.Bursts().size(), past + 16) << "past the end a fresh window of 16";
}

TEST(CreateParticles, ANewlyLoadedSceneIsNotHeldBackByTheOldScenesWindow) {
  ParticleWorld w;
  auto e = w.Emitter();
  w.Step(600);  // ten seconds in, a full window
  for (int i = 0; i < 16; ++i) e->Create(vec3(0.0f));
  ASSERT_EQ(w.Bursts().size(), 16u);
  e->Create(vec3(0.0f));
  ASSERT_EQ(w.Bursts().size(), 16u);

  Engine::Scene next{Engine::StandardServices};  // its clock starts again at 0
  auto o = next.CreateGameObject("Emitter");
  auto e2 = o->AddComponent<CreateParticles>();
  e2->particles = Effect(1.0f, 0.5f);
  next.Step(1, kDt);
  e2->Create(vec3(0.0f));
  EXPECT_EQ(next.FindObjectsOfType<Engine::ParticleSystem>().size(), 1u);
}

TEST(CreateParticles, BurstsGoAfterTheirRunTimeOrAtFiveSeconds) {
  struct Case {
    const char* what;
    Engine::TemplateRef effect;
    float removedAt;
  };
  const Case cases[] = {
      {"duration 1, lifetime 0.5 to 1.5", Effect(1.0f, Engine::MinMaxCurve::Between(0.5f, 1.5f)), 2.5f},
      {"duration 4, lifetime up to 3", Effect(4.0f, Engine::MinMaxCurve::Between(1.0f, 3.0f)), 5.0f},
      {"no particle system", Effect(1.0f, 0.5f, false), 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParticleWorld w;
    auto e = w.Emitter(c.effect);
    w.Step(1);
    e->Create(vec3(0.0f));
    auto burst = w.scene.Find("Burst");
    ASSERT_TRUE(burst);
    int frames = 0;
    while (burst && frames < 600) {
      w.Step(1);
      ++frames;
    }
    EXPECT_NEAR(frames * kDt, c.removedAt, 2.5f * kDt);
  }
}

TEST(CreateParticles, ABurstWithoutAParticleSystemDoesNotCountTowardsTheLimit) {
  ParticleWorld w;
  auto bare = w.Emitter(Effect(1.0f, 0.5f, false));
  auto real = w.Emitter();
  w.Step(1);
  for (int i = 0; i < 10; ++i) bare->Create(vec3(0.0f));
  for (int i = 0; i < 20; ++i) real->Create(vec3(0.0f));
  EXPECT_EQ(w.Bursts().size(), 16u);
}

TEST(CreateParticles, EachCreateSetsPositionMaterialColourAndRate) {
  ParticleWorld w;
  auto e = w.Emitter(Effect(1.0f, 0.5f), vec3(1, 2, 3));
  auto target = w.scene.CreateGameObject("Target");
  target->transform().SetPosition({5, 0, 5});
  auto holder = w.scene.CreateGameObject("Holder");
  holder->transform().SetPosition({0, 10, 0});
  e->parent = holder;
  w.Step(1);

  // Defaults: at the emitter (pos left empty), under the parent, template values kept.
  e->Create();
  auto ps = w.Only();
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->transform().position(), vec3(1, 2, 3));
  EXPECT_EQ(ps->transform().parent(), &holder->transform());
  EXPECT_EQ(ps->main.startColor.color(), vec4(0.2f, 0.3f, 0.4f, 1.0f));
  EXPECT_EQ(ps->emission.rateOverTime.constant(), 10.0f);
  w.scene.Destroy(ps->gameObject());
  w.Step(1);

  // A material sticks for later bursts of the same component.
  auto smoke = std::make_shared<Engine::Material>();
  e->pos = target;
  e->Create(smoke);
  e->Create();
  auto bursts = w.scene.FindObjectsOfType<Engine::ParticleSystemRenderer>();
  ASSERT_EQ(bursts.size(), 2u);
  for (auto& r : bursts) {
    EXPECT_EQ(r->sharedMaterial(), smoke);
    EXPECT_EQ(r->transform().position(), vec3(5, 0, 5));
  }
  for (auto& b : w.Bursts()) w.scene.Destroy(*b);
  w.Step(1);

  // Colour and rate from the component; an explicit rate wins over changeEmission.
  e->changeColor = true;
  e->color = vec4(1, 0, 0, 1);
  e->changeEmission = true;
  e->emission = 200.0f;
  e->Create(vec3(7, 0, 0), 50.0f);
  ps = w.Only();
  EXPECT_EQ(ps->main.startColor.color(), vec4(1, 0, 0, 1));
  EXPECT_EQ(ps->emission.rateOverTime.constant(), 50.0f);
  w.scene.Destroy(ps->gameObject());
  w.Step(1);
  e->Create(vec3(7, 0, 0));
  EXPECT_EQ(w.Only()->emission.rateOverTime.constant(), 200.0f);
}

TEST(CreateParticles, ADelayedBurstAppearsWherePosIsWhenTheDelayEnds) {
  ParticleWorld w;
  auto e = w.Emitter();
  auto mover = w.scene.CreateGameObject("Mover");
  e->pos = mover;
  e->delay = 0.5f;
  w.Step(1);
  e->Create();
  e->Create(12.0f);  // the rate variant ignores the delay
  ASSERT_EQ(w.Bursts().size(), 1u);
  for (int f = 0; f < 40; ++f) {
    mover->transform().SetPosition({float(f), 0, 0});
    w.Step(1);
  }
  auto bursts = w.Bursts();
  ASSERT_EQ(bursts.size(), 2u);
  const float x = bursts[1]->transform().position().x;
  EXPECT_NEAR(x, 30.0f, 1.5f) << "where pos was 0.5 seconds after the call";

  // Switched off during the wait: nothing.
  e->Create();
  e->gameObject().SetActive(false);
  w.Step(40);
  EXPECT_EQ(w.Bursts().size(), 2u);
}
