// Particle systems: emission counts at a rate, lifetimes and dying, stop and
// play, the scaled clock, start colour, bursts, shapes, motion, and how the
// renderer turns particles into camera-facing quads.
#include "Engine/Core/Random.h"
#include "Engine/Core/Scene.h"
#include "Engine/Effects/ParticleSystem.h"
#include "Engine/Effects/ParticleSystemRenderer.h"
#include "Engine/Input/Input.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/NullRenderer.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/World/StandardServices.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The fixture holds one scene in which a test may place several systems. Run advances all of them
// together, so systems made before the same Run share its elapsed time.
struct Particles : ::testing::Test {
  Scene scene{StandardServices};

  // A system with a long life for every particle, so counts show what was emitted.
  Ref<ParticleSystem> System(float rate, MinMaxCurve lifetime = 100.0f) {
    auto ps = scene.CreateGameObject("Burst")->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = rate;
    ps->main.startLifetime = lifetime;
    // Longer than the runs in these tests, so the cycle does not wrap unless a test sets a shorter
    // duration.
    ps->main.duration = 100.0f;
    return ps;
  }
  // The quotient is rounded rather than cut off: 0.25 s at 60 frames a second must be 15 steps
  // even if the division lands just under 15.
  void Run(float seconds, float dt = kFrame) { scene.Step(static_cast<int>(std::lround(seconds / dt)), dt); }
};

TEST_F(Particles, EmitsRateTimesElapsedTimeWhateverTheFrameLength) {
  struct Case {
    float rate, seconds, dt;
    int expected;
  };
  // The cases cover both sides of one particle per frame. At 7 a second a frame earns only 7/60 of
  // a particle, and the fractions must add up to 7 after 60 frames. At 1000 a second a 0.05 s step
  // earns 50, so five steps give 250. At 3 a second, 0.2 s earns 0.6, which is not yet a particle.
  for (const Case c : {Case{10, 1.0f, kFrame, 10}, Case{200, 0.5f, kFrame, 100}, Case{7, 1.0f, kFrame, 7},
                       Case{30, 2.0f, 1.0f / 30.0f, 60}, Case{10, 1.0f, 0.1f, 10}, Case{3, 0.2f, kFrame, 0},
                       Case{1000, 0.25f, 0.05f, 250}}) {
    // A scene for each case keeps its frame length from advancing the systems of other cases.
    Scene s{StandardServices};
    auto ps = s.CreateGameObject("Burst")->AddComponent<ParticleSystem>();
    ps->emission.rateOverTime = c.rate;
    ps->main.startLifetime = 100.0f;
    ps->main.duration = 100.0f;
    s.Step(static_cast<int>(std::lround(c.seconds / c.dt)), c.dt);
    EXPECT_EQ(ps->particleCount(), c.expected) << c.rate << "/s for " << c.seconds << " s in steps of " << c.dt;
  }
}

TEST_F(Particles, PlayOnAwakeOffWaitsForPlayAndDisabledEmissionEmitsNothing) {
  auto waiting = System(50);
  waiting->main.playOnAwake = false;
  // The flag above is set when the component already exists, so Stop makes sure that the system is
  // not running, whatever adding it did.
  waiting->Stop();
  auto silent = System(50);
  silent->emission.enabled = false;
  Run(1.0f);
  EXPECT_EQ(waiting->particleCount(), 0);
  EXPECT_FALSE(waiting->isPlaying());
  EXPECT_EQ(silent->particleCount(), 0);
  // Disabled emission does not stop the system: it goes on playing without making particles.
  EXPECT_TRUE(silent->isPlaying());
  waiting->Play();
  Run(0.5f);
  // Half a second at 50 a second gives 25. The second spent waiting must not be made up for, or
  // there would be 75.
  EXPECT_EQ(waiting->particleCount(), 25);
}

TEST_F(Particles, ParticlesLiveTheirStartLifetimeThenDie) {
  // In the steady state the living ones are those emitted within one lifetime.
  struct Case {
    float rate, lifetime;
    int living;
  };
  for (const Case c : {Case{10, 1.0f, 10}, Case{20, 0.5f, 10}, Case{60, 0.25f, 15}}) {
    auto ps = System(c.rate, c.lifetime);
    Run(3.0f);
    // The expected count is rate times lifetime, as in 60 * 0.25 = 15. One particle either way is
    // allowed, because a birth or death may fall on the frame being checked.
    EXPECT_NEAR(ps->particleCount(), c.living, 1) << c.rate << "/s living " << c.lifetime << " s";
    ps->Stop();
    // The extra 0.05 s is three frames, enough for a particle emitted just before Stop to reach
    // its end.
    Run(c.lifetime + 0.05f);
    EXPECT_EQ(ps->particleCount(), 0);
  }
}

TEST_F(Particles, RandomLifetimesFallInTheirRangeAndTheLongestDecidesTheEnd) {
  Random::Seed(7);
  auto ps = System(200, MinMaxCurve::Between(0.5f, 1.5f));
  EXPECT_FLOAT_EQ(ps->maxStartLifetime(), 1.5f);
  Run(0.25f);
  // Emission ends at 200 * 0.25 = 50 particles, so from here on only deaths can change the count.
  ps->Stop();
  ASSERT_EQ(ps->particleCount(), 50);
  float lo = 10, hi = 0;
  for (const Particle& p : ps->particles()) {
    lo = std::min(lo, p.startLifetime);
    hi = std::max(hi, p.startLifetime);
  }
  EXPECT_GE(lo, 0.5f);
  EXPECT_LE(hi, 1.5f);
  EXPECT_GT(hi - lo, 0.5f) << "the draws spread over the range";
  Run(0.2f);  // the oldest is 0.45 s old, younger than the shortest life
  EXPECT_EQ(ps->particleCount(), 50);
  Run(1.35f);  // the last one, emitted at 0.25 s, has lived 1.5 s
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(Particles, StopEndsEmissionLiveParticlesFinishAndPlayStartsAgain) {
  auto ps = System(100, 1.0f);
  Run(0.5f);
  ASSERT_EQ(ps->particleCount(), 50);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_FALSE(ps->isStopped()) << "particles are still alive";
  Run(0.25f);
  EXPECT_EQ(ps->particleCount(), 50) << "none emitted, none old enough to die";
  // This reaches 1.25 s. Particles emitted in about the first quarter second have lived their 1 s
  // and are gone, and the later ones remain.
  Run(0.5f);
  EXPECT_LT(ps->particleCount(), 50);
  EXPECT_GT(ps->particleCount(), 0);
  // At 1.55 s even the particles emitted just before the stop at 0.5 s are older than 1 s.
  Run(0.3f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());

  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FLOAT_EQ(ps->time(), 0.0f);
  Run(0.2f);
  // 100 a second for 0.2 s gives 20, so neither old particles nor old emission time carry over
  // into the new play.
  EXPECT_EQ(ps->particleCount(), 20);
  ps->Play();  // already playing: nothing changes
  EXPECT_NEAR(ps->time(), 0.2f, 1e-4f);

  // Clearing removes the living particles at once, so the system counts as stopped without the
  // wait that a plain Stop needed above.
  ps->Stop(ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(Particles, TimeScaleZeroFreezesEverythingUnlessTheSystemRunsOnRealTime) {
  Random::Seed(3);
  auto scaled = System(40, 1.0f);
  scaled->main.startSpeed = 3.0f;
  auto real = System(40, 100.0f);
  real->main.useUnscaledTime = true;
  Run(0.5f);
  const auto before = scaled->particles();
  const float cycle = scaled->time();
  scene.time().timeScale = 0.0f;
  Run(2.0f);
  EXPECT_EQ(scaled->particleCount(), static_cast<int>(before.size()));
  EXPECT_FLOAT_EQ(scaled->time(), cycle);
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Exact equality is meant: a frame of zero game time may not shift a value even by rounding.
    EXPECT_EQ(scaled->particles()[i].position, before[i].position);
    EXPECT_EQ(scaled->particles()[i].remainingLifetime, before[i].remainingLifetime);
  }
  // The 0.5 s before the freeze and the 2 s during it both count here, and a lifetime of 100 s
  // keeps every particle alive.
  EXPECT_EQ(real->particleCount(), 100) << "2.5 s of real time at 40 a second";
  scene.time().timeScale = 2.0f;
  Run(0.25f);  // half a second of game time
  // The game clock has run 0.5 s before the freeze and 0.25 * 2 = 0.5 s after it, so 1 s at 40 a
  // second gives 40. The frozen 2 s add nothing.
  EXPECT_EQ(scaled->particleCount(), 40) << "the first ones died at 1 s of game time";
}

TEST_F(Particles, StartColourIsTheConstantOrADrawBetweenTwoColoursAndFadesOverLifetime) {
  Random::Seed(11);
  const vec4 orange(1.0f, 0.5f, 0.1f, 1.0f);
  auto constant = System(50, 1.0f);
  constant->main.startColor = orange;
  auto between = System(50, 1.0f);
  between->main.startColor = MinMaxGradient::Between(vec4(0, 0, 0, 1), vec4(1, 0.5f, 0, 1));
  auto fading = System(50, 1.0f);
  // Switching the two modules on is enough: with no curve set, alpha and size both fall in a
  // straight line to zero over the life.
  fading->colorOverLifetime.enabled = true;
  fading->sizeOverLifetime.enabled = true;
  fading->main.startSize = 2.0f;
  Run(0.5f);
  for (const Particle& p : constant->particles()) EXPECT_EQ(constant->ColorOf(p), orange);
  for (const Particle& p : between->particles()) {
    EXPECT_GE(p.startColor.r, 0.0f);
    EXPECT_LE(p.startColor.r, 1.0f);
    // The end colour has half as much green as red, so a blend of 0.4 gives red 0.4 and green 0.2.
    // Separate draws for each channel would break that ratio.
    EXPECT_NEAR(p.startColor.g, p.startColor.r * 0.5f, 1e-5f) << "one blend factor for all channels";
    EXPECT_EQ(p.startColor.b, 0.0f);
  }
  for (const Particle& p : fading->particles()) {
    const float age = p.age01();
    EXPECT_NEAR(fading->ColorOf(p).a, 1.0f - age, 1e-4f);
    // At a quarter of its life a particle has size 2 * 0.75 = 1.5 and alpha 0.75.
    EXPECT_NEAR(fading->SizeOf(p), 2.0f * (1.0f - age), 1e-4f);
  }
  // The oldest of the fading ones, emitted at 0.02 s, is nearly half-way through its life.
  EXPECT_NEAR(fading->particles().front().age01(), 0.48f, 0.005f);
}

TEST_F(Particles, ANonLoopingCycleEmitsForItsDurationAndStopsWhenTheLastParticleDies) {
  auto ps = System(10, 0.5f);
  ps->main.duration = 1.0f;
  ps->main.looping = false;
  ps->emission.bursts.push_back({0.0f, 5});
  Run(1.0f);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying()) << "its particles still live";
  // The burst of 5 came at 0 s and died at 0.5 s. What still lives is the last half second of the
  // steady rate, 10 * 0.5 = 5.
  EXPECT_NEAR(ps->particleCount(), 5, 1);
  // This reaches 1.6 s, past the 1.5 s at which a particle emitted at the end of the cycle dies.
  Run(0.6f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(Particles, BurstsRepeatEveryCycleOfALoopingSystemAndMaxParticlesCaps) {
  // With a rate of zero, only the bursts add to the count.
  auto ps = System(0);
  ps->main.duration = 1.0f;
  ps->emission.bursts.push_back({0.0f, 5});
  ps->emission.bursts.push_back({0.5f, 2, 3, 0.1f});  // at 0.5, 0.6 and 0.7
  Run(2.55f);  // cycles starting at 0, 1 and 2 (the third up to 0.55)
  // Three cycles bring 5 each, 15 in all. The two full cycles add three groups of 2 each, 12 in
  // all. The third has reached only its group at 2.5 s, which adds 2, for a total of 29.
  EXPECT_EQ(ps->particleCount(), 5 * 3 + 2 * 3 * 2 + 2);

  auto capped = System(1000);
  capped->main.maxParticles = 30;
  Run(1.0f);
  // The rate alone would give 1000 by now. The cap also holds for a direct Emit, which adds
  // nothing to a full system.
  EXPECT_EQ(capped->particleCount(), 30);
  capped->Emit(5);
  EXPECT_EQ(capped->particleCount(), 30);
}

TEST_F(Particles, TheSameSeedGivesTheSameParticles) {
  auto run = [](std::uint32_t seed) {
    Scene s{StandardServices};
    // Seeding comes before the system is made, so any draw during its creation is part of the
    // replay too.
    Random::Seed(seed);
    auto ps = s.CreateGameObject("Burst")->AddComponent<ParticleSystem>();
    ps->main.startSpeed = MinMaxCurve::Between(1.0f, 4.0f);
    ps->main.startLifetime = MinMaxCurve::Between(1.0f, 2.0f);
    ps->shape.shapeType = ParticleShapeType::Sphere;
    ps->emission.rateOverTime = 100.0f;
    s.Step(30);
    std::vector<vec3> out;
    for (const Particle& p : ps->particles()) out.push_back(p.position);
    return out;
  };
  EXPECT_EQ(run(5), run(5));
  // Without this check, a run that ignored the seed altogether would still pass the line above.
  EXPECT_NE(run(5), run(6));
}

TEST_F(Particles, ShapesAimParticlesAndGravityPullsThem) {
  Random::Seed(2);
  // A cone of no width along the object's forward; the object faces +x.
  auto jet = System(30, 10.0f);
  jet->shape.angle = 0.0f;
  jet->shape.radius = 0.0f;
  jet->main.startSpeed = 2.0f;
  jet->main.simulationSpace = ParticleSimulationSpace::World;
  jet->transform().SetPosition({0, 5, 0});
  // A yaw of 90 degrees turns forward from +z to +x. In world space the particles then carry a
  // velocity along x and keep the object's height of 5.
  jet->transform().SetRotation(Math::Euler(0, 90, 0));
  // A ball that throws particles outward from its centre.
  auto ball = System(30, 10.0f);
  ball->shape.shapeType = ParticleShapeType::Sphere;
  ball->shape.radius = 0.5f;
  // A wide cone: every direction within 30 degrees of +z.
  auto cone = System(300, 10.0f);
  cone->shape.angle = 30.0f;
  cone->shape.radius = 0.2f;
  // Falling: thrown along +z, pulled down.
  auto falling = System(0, 10.0f);
  falling->shape.enabled = false;
  falling->main.startSpeed = 2.0f;
  falling->main.gravityModifier = 1.0f;
  falling->Emit(1);
  Run(1.0f);

  for (const Particle& p : jet->particles()) {
    EXPECT_NEAR(p.velocity.x, 2.0f, 1e-4f);
    EXPECT_NEAR(p.position.y, 5.0f, 1e-4f);
    EXPECT_NEAR(p.position.z, 0.0f, 1e-4f);
  }
  for (const Particle& p : ball->particles()) {
    // The ball stays at the origin, so a particle's position is also its offset from the centre. A
    // positive dot product means the velocity points outward.
    EXPECT_GT(glm::dot(p.velocity, p.position), 0.0f) << "moving away from the centre";
    // The test sets no start speed for the ball, so 5 is the default.
    EXPECT_NEAR(glm::length(p.velocity), 5.0f, 1e-3f);
  }
  // The z part of a unit direction is the cosine of its angle to +z. Within 30 degrees it is at
  // least about 0.866.
  for (const Particle& p : cone->particles())
    EXPECT_GE(glm::normalize(p.velocity).z, std::cos(glm::radians(30.0f)) - 1e-4f);
  ASSERT_EQ(falling->particleCount(), 1);
  const Particle& f = falling->particles()[0];
  EXPECT_NEAR(f.position.z, 2.0f, 1e-3f);
  // The exact fall in 1 s is 4.905. Motion added up in 60 steps can differ by about 9.81 / 120 =
  // 0.08, hence the wide tolerance; the velocity has no such error.
  EXPECT_NEAR(f.position.y, -0.5f * 9.81f, 0.1f);
  EXPECT_NEAR(f.velocity.y, -9.81f, 1e-3f);
}

TEST_F(Particles, LocalParticlesFollowTheirObjectAndWorldOnesStayBehind) {
  auto local = System(0);
  local->shape.enabled = false;
  local->main.startSpeed = 0.0f;
  auto world = System(0);
  world->shape.enabled = false;
  world->main.startSpeed = 0.0f;
  world->main.simulationSpace = ParticleSimulationSpace::World;
  // Both are emitted at the origin before the objects move, so only the simulation space can make
  // their world positions differ.
  local->Emit(1);
  world->Emit(1);
  local->transform().SetPosition({3, 0, 0});
  world->transform().SetPosition({3, 0, 0});
  Run(0.1f);
  EXPECT_EQ(local->WorldPosition(local->particles()[0]), vec3(3, 0, 0));
  EXPECT_EQ(world->WorldPosition(world->particles()[0]), vec3(0, 0, 0));
}

// ---- drawing ----

// Keeps the corners of every particle quad it is given.
struct QuadRecorder : NullRenderer {
  std::vector<std::vector<ParticleVertex>> quads;

 protected:
  // The list is emptied for each frame, so it holds the quads of the latest render only. Passing
  // the call on keeps the base renderer's own record of draws and counts working.
  bool BeginFrame(const FrameSetup& f) override {
    quads.clear();
    return NullRenderer::BeginFrame(f);
  }
  void DrawParticles(const ParticleDraw& d) override {
    // The vertices are copied, because the draw hands over just a pointer and a count.
    quads.emplace_back(d.vertices, d.vertices + d.count);
    NullRenderer::DrawParticles(d);
  }
};

struct ParticleDrawing : Particles {
  Input& input = scene.input();
  QuadRecorder renderer;
  Ref<Camera> camera;

  void SetUp() override {
    input.SetScreenSize(320, 240);
    camera = scene.CreateGameObject("Camera")->AddComponent<Camera>();
    camera->isMain = true;
  }
  // Makes a system whose count and place are known exactly: no rate, no shape and no speed, so the
  // particles stay where the object stands. It has no material set, which leaves the default one
  // in use.
  Ref<ParticleSystem> Drawn(vec3 at, int count) {
    auto ps = System(0);
    ps->shape.enabled = false;
    ps->main.startSpeed = 0.0f;
    ps->transform().SetPosition(at);
    ps->gameObject().AddComponent<ParticleSystemRenderer>();
    ps->Emit(count);
    return ps;
  }
  std::vector<NullRenderer::Pass> Passes() const {
    std::vector<NullRenderer::Pass> out;
    for (auto& d : renderer.draws()) out.push_back(d.pass);
    return out;
  }
};

TEST_F(ParticleDrawing, OneDrawPerSystemAfterSeeThroughMeshesFarFirstBeforeTheCanvases) {
  using P = NullRenderer::Pass;
  auto glass = std::make_shared<Material>(Shaders::kUnlitTransparent, "Glass");
  auto pane = scene.CreateGameObject("Pane")->AddComponent<MeshRenderer>();
  pane->SetMesh(Mesh::Cube());
  pane->SetSharedMaterial(glass);
  // The pane stands between the two visible systems, at 8 against 4 and 12, yet is expected before
  // both. The order of the passes decides here, not the distance.
  pane->transform().SetPosition({0, 0, 8});
  auto canvas = scene.CreateGameObject("Canvas")->AddComponent<Canvas>();
  auto img = RectTransform::Create(scene, "Img", canvas->rectTransform().Get())->gameObject().AddComponent<Image>();
  // The counts 3, 2 and 4 differ, so each draw can be traced back to its system.
  auto near = Drawn({0, 0, 4}, 3);
  auto far = Drawn({0, 1, 12}, 2);
  auto behind = Drawn({0, 0, -5}, 4);  // out of view
  scene.Step(1);
  ASSERT_TRUE(renderer.Render(scene));
  EXPECT_EQ(Passes(), (std::vector<P>{P::Sky, P::Transparent, P::Particles, P::Particles, P::Ui}));
  const auto& draws = renderer.draws();
  // Draws 0 and 1 are the sky and the pane, so index 2 is the first particle draw. It must be the
  // system at 12, since the farther one is drawn first.
  EXPECT_EQ(draws[2].count, 2u);
  EXPECT_EQ(draws[2].positions[0], vec3(0, 1, 12));
  EXPECT_EQ(draws[3].count, 3u);
  EXPECT_EQ(draws[3].material, ParticleSystemRenderer::DefaultMaterial().get());
  // 2 + 3 = 5: the four particles behind the camera are left out of the count.
  EXPECT_EQ(renderer.stats().particleQuads, 5u);
  EXPECT_EQ(renderer.stats().particleDrawCalls, 2);

  // Switched off, destroyed, or without a material: not drawn.
  near->GetComponent<ParticleSystemRenderer>()->SetEnabled(false);
  far->GetComponent<ParticleSystemRenderer>()->SetSharedMaterial(nullptr);
  scene.Destroy(behind->gameObject());
  // A frame passes so that the destroyed object is gone before the next render.
  scene.Step(1);
  ASSERT_TRUE(renderer.Render(scene));
  EXPECT_EQ(Passes(), (std::vector<P>{P::Sky, P::Transparent, P::Ui}));
}

TEST_F(ParticleDrawing, QuadsFaceTheCameraWithTheirSizeAndColour) {
  // The camera is turned about two axes, so a quad lined up with the world axes would fail the
  // checks below.
  camera->transform().SetPositionAndRotation({2, 3, -4}, Math::Euler(20, 35, 0));
  auto ps = Drawn(camera->transform().position() + camera->transform().forward() * 6.0f, 1);
  ps->main.startSize = 0.5f;
  ps->main.startColor = vec4(1, 0, 0, 0.5f);
  // Size and colour are taken when a particle is emitted. Drawn has already emitted one with the
  // defaults, so it is removed and a new one made.
  ps->Clear();
  ps->Emit(1);
  scene.Step(1);
  ASSERT_TRUE(renderer.Render(scene));
  ASSERT_EQ(renderer.quads.size(), 1u);
  const auto& v = renderer.quads[0];
  // A quad is sent as two triangles of three corners each.
  ASSERT_EQ(v.size(), 6u);
  const vec3 forward = camera->transform().forward();
  // The first three corners run up one edge and then across: 0 to 1 is the upward side and 1 to 2
  // the sideways one. Both must lie at right angles to the camera's forward.
  const vec3 side = v[2].position - v[1].position, upward = v[1].position - v[0].position;
  EXPECT_NEAR(glm::dot(side, forward), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(upward, forward), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::length(side), 0.5f, 1e-4f);
  EXPECT_NEAR(glm::length(upward), 0.5f, 1e-4f);
  EXPECT_GT(glm::dot(side, camera->transform().right()), 0.0f) << "u grows to the camera's right";
  EXPECT_GT(glm::dot(upward, camera->transform().up()), 0.0f) << "v grows upward on screen";
  for (const ParticleVertex& x : v) EXPECT_EQ(x.color, vec4(1, 0, 0, 0.5f));
}

}  // namespace
