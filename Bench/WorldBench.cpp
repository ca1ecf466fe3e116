// Worlds of many blocks, each figure with the world's size in its name: drawing
// (GL, off screen, 1280 x 720, waiting for the GPU), a quiet frame, the first
// frame after a large placement, one more placement, the support wave, the
// removal of its debris, and many loose blocks, the last three beside bare
// Bullet doing the same work.
#include "BenchWorlds.h"
#include "OffscreenGl.h"
#include "Engine/Core/Random.h"
#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/GlRenderer.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/Render/Material.h"
#include "Scenes/GameScene.h"
#include "Scripts/World/ChunkMesher.h"
#include "Support/BlockWorld.h"
#include "Support/BuildManagerAccess.h"
#include "Support/BuildingWorld.h"
#include "Support/HeapBytes.h"
#include "Engine/World/StandardServices.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using Engine::vec3;
using Quarrystead::BuildSystem::BuildManagerAccess;

namespace {

using Cell = std::tuple<int, int, int>;
using Cells = std::vector<Cell>;

// ---- world shapes (cells; the ground's top is at y = 0.5, so y = 1 stands on it)

Cells Box(int sx, int sy, int sz, bool hollow = false) {
  Cells out;
  for (int y = 0; y < sy; ++y)
    for (int z = 0; z < sz; ++z)
      for (int x = 0; x < sx; ++x) {
        const bool inside = x > 0 && x < sx - 1 && y > 0 && y < sy - 1 && z > 0 && z < sz - 1;
        if (!hollow || !inside) out.emplace_back(x - sx / 2, 1 + y, z - sz / 2);
      }
  return out;
}

Cells Scattered(int n) {
  Engine::Random::Seed(7);
  std::set<Cell> seen;
  Cells out;
  while (int(out.size()) < n) {
    const Cell c{int(Engine::Random::Range(-40.0f, 40.0f)), 1 + int(Engine::Random::Range(0.0f, 20.0f)),
                 int(Engine::Random::Range(-40.0f, 40.0f))};
    if (seen.insert(c).second) out.push_back(c);
  }
  return out;
}

// Triangles of the faces that no other block covers (every kind here is opaque).
std::size_t VisibleTriangles(const Cells& cells) {
  const std::set<Cell> all(cells.begin(), cells.end());
  std::size_t faces = 0;
  for (auto [x, y, z] : cells)
    for (auto [dx, dy, dz] : {Cell{1, 0, 0}, Cell{-1, 0, 0}, Cell{0, 1, 0}, Cell{0, -1, 0}, Cell{0, 0, 1},
                              Cell{0, 0, -1}})
      faces += all.count({x + dx, y + dy, z + dz}) ? 0 : 1;
  return faces * 2;
}

// ---- drawing

// The game scene with `cells` placed by the building manager, seen from above
// one side so that the whole world is in view.
void WorldDraw(benchmark::State& state, const Cells& cells, bool sky) {
  auto app = OpenOffscreenGl(state);
  if (!app) return;
  Engine::Scene scene{Engine::StandardServices};
  app->Attach(scene);
  auto game = Quarrystead::Scenes::BuildGameScene(scene);
  game.player.controller->transform().SetPosition(vec3(0.5f, 1.0f, -90.0f));
  const char* kinds[] = {"Stone", "Brick", "Planks"};
  vec3 lo(0, 1, 0), hi(0, 1, 0);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    auto [x, y, z] = cells[i];
    game.building.manager->SetBlockPrefab(*game.Kind(kinds[cells.size() < 5000 ? i % 3 : 0]));
    BuildManagerAccess::TryPlaceBlock(*game.building.manager, vec3(x, y, z));
    lo = glm::min(lo, vec3(x, y, z));
    hi = glm::max(hi, vec3(x, y, z));
  }
  scene.Step(3);
  const vec3 centre = (lo + hi) * 0.5f;
  const float reach = std::max(glm::length(hi - lo) * 0.5f, 8.0f);
  const vec3 eye = centre + glm::normalize(vec3(0.35f, 0.75f, -1.0f)) * reach * 1.6f;
  game.player.camera->transform().SetPositionAndRotation(eye, Engine::Math::LookRotation(centre - eye));
  if (!sky) game.player.camera->clearFlags = Engine::CameraClearFlags::SolidColor;
  app->DrawOffscreen();
  // Frames without the sky in between those timed, so the sky's cost comes out of
  // one run even on a busy machine.
  std::vector<double> with, without;
  auto timed = [&](Engine::CameraClearFlags clear, std::vector<double>& into) {
    game.player.camera->clearFlags = clear;
    const auto start = std::chrono::steady_clock::now();
    app->DrawOffscreen();
    into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  };
  for (auto _ : state) {
    app->DrawOffscreen();
    state.PauseTiming();
    if (sky) {
      timed(Engine::CameraClearFlags::SolidColor, without);
      timed(Engine::CameraClearFlags::Skybox, with);
    }
    state.ResumeTiming();
  }
  if (sky) {
    std::sort(with.begin(), with.end());
    std::sort(without.begin(), without.end());
    state.counters["skyMs"] = with[with.size() / 2] - without[without.size() / 2];
  }
  const Engine::RenderStats& st = app->renderer().stats();
  const std::size_t visible = VisibleTriangles(cells);
  // Ground (2), sky (1) and the HUD's quads besides the visible faces.
  const double wanted = double(visible + 2 + (sky ? 1 : 0) + st.uiQuads * 2);
  state.counters["triangles"] = double(st.triangles);
  state.counters["visibleTriangles"] = double(visible);
  state.counters["sentPerWanted"] = double(st.triangles) / wanted;
  state.counters["drawCalls"] = st.drawCalls;
  app->Detach();
}

void RegisterDraws() {
  struct World {
    const char* name;
    std::function<Cells()> cells;
    bool sky;
  };
  const World worlds[] = {
      {"WorldDraw/Slab50000", [] { return Box(100, 5, 100); }, true},
      {"WorldDraw/Floor10000", [] { return Box(100, 1, 100); }, true},
      {"WorldDraw/Shell40", [] { return Box(40, 40, 40, true); }, true},
      {"WorldDraw/Scattered1000", [] { return Scattered(1000); }, true},
      {"WorldDraw/Empty", [] { return Cells{}; }, true},
      {"WorldDraw/EmptyNoSky", [] { return Cells{}; }, false},
  };
  for (const World& w : worlds)
    benchmark::RegisterBenchmark(w.name, [w](benchmark::State& st) { WorldDraw(st, w.cells(), w.sky); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
}

// ---- the headless game

// The game scene without a window, as a headless run builds it.
struct HeadlessGame {
  Engine::Scene scene{Engine::StandardServices};
  std::shared_ptr<Engine::ScriptedInputSource> script = std::make_shared<Engine::ScriptedInputSource>();
  Quarrystead::Scenes::GameScene game;

  HeadlessGame() {
    scene.input().SetSource(script);
    scene.input().SetScreenSize(1280, 720);
    game = Quarrystead::Scenes::BuildGameScene(scene);
    // Out of the way of the worlds (cells the player's body fills are refused).
    game.player.controller->transform().SetPosition(vec3(0.5f, 1.0f, -90.0f));
    scene.Step(1);
  }
  // Places every cell; false (and the benchmark says so) when one was refused.
  bool Place(const Cells& cells) {
    // The inventory's slot decides the kind between frames: set it for these.
    game.building.manager->SetBlockPrefab(*game.Kind("Stone"));
    const std::size_t before = game.building.manager->PlacedBlocks().size();
    for (auto [x, y, z] : cells) BuildManagerAccess::TryPlaceBlock(*game.building.manager, vec3(x, y, z));
    return game.building.manager->PlacedBlocks().size() - before == cells.size();
  }
};


// A frame of the game with N standing blocks and nothing happening; the heap
// each standing block holds (objects, components, bodies, records).
void IdleFrame(benchmark::State& state, int n) {
  HeadlessGame g;
  const std::size_t before = Testing::HeapBytesInUse();
  if (!g.Place(Box(100, n / 10000, 100))) state.SkipWithError("placement refused");
  // Four seconds: the placement's build sounds have played out and gone.
  g.scene.Step(240);
  const std::size_t after = Testing::HeapBytesInUse();
  for (auto _ : state) g.scene.Step(1);
  state.counters["bytesPerBlock"] = double(after - before) / double(n);
  // Of which the physics step alone.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 50; ++i) g.scene.physics().Step(1.0f / 60.0f);
  state.counters["physicsMs"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / 50;
}

// Times of frames, and what each of their steps took.
struct FrameClock : Engine::FrameObserver {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  std::map<Engine::FrameStep, double> ms;
  void StepDone(Engine::FrameStep step) override {
    const Clock::time_point now = Clock::now();
    ms[step] += std::chrono::duration<double, std::milli>(now - last).count();
    last = now;
  }
};

// The frame right after N blocks were placed (they start, search for their
// neighbours and record their structures), and the frame after it;
// beside them, what each step of the first took.
void FirstFrame(benchmark::State& state, int n) {
  double secondMs = 0.0;
  std::map<Engine::FrameStep, double> stepMs;
  for (auto _ : state) {
    state.PauseTiming();
    auto g = std::make_unique<HeadlessGame>();
    if (!g->Place(Box(100, n / 10000, 100))) state.SkipWithError("placement refused");
    FrameClock clock;
    g->scene.SetFrameObserver(&clock);
    state.ResumeTiming();
    clock.last = FrameClock::Clock::now();
    g->scene.Step(1);
    state.PauseTiming();
    g->scene.SetFrameObserver(nullptr);
    for (auto [step, ms] : clock.ms) stepMs[step] += ms;
    const auto start = std::chrono::steady_clock::now();
    g->scene.Step(1);
    secondMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    g.reset();
    state.ResumeTiming();
  }
  state.counters["secondFrameMs"] = secondMs;
  // Where the first frame went, per frame timed.
  const double frames = double(state.iterations());
  for (auto [step, name] : {std::pair{Engine::FrameStep::Physics, "physicsMs"}, {Engine::FrameStep::Starts, "startsMs"},
                            {Engine::FrameStep::Updates, "updatesMs"}, {Engine::FrameStep::Routines, "routinesMs"},
                            {Engine::FrameStep::LateUpdates, "lateUpdatesMs"}})
    state.counters[name] = stepMs[step] / frames;
}

// One placement by the manager beside one of N lone blocks two units apart.
void PlaceOne(benchmark::State& state, int n) {
  Testing::BuildingWorld b(vec3(0, 30, -20), vec3(0, 0, 20));
  const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
  for (int i = 0; i < n; ++i)
    BuildManagerAccess::TryPlaceBlock(*b.m, vec3(2 * (i % side) - side, 1, 2 * (i / side)));
  b.Step(2);
  for (auto _ : state) {
    BuildManagerAccess::TryPlaceBlock(*b.m, vec3(1, 1, 0));
    state.PauseTiming();
    b.PlacedAt(vec3(1, 1, 0))->BreakBlock(false);
    b.Step(2);
    state.ResumeTiming();
  }
}

// One placement by the manager on top of a slab of N linked blocks: the block
// joins the slab's structure, so every member's recorded set is made anew.
void PlaceOneOnSlab(benchmark::State& state, int n) {
  HeadlessGame g;
  if (!g.Place(Box(100, n / 10000, 100))) state.SkipWithError("placement refused");
  g.scene.Step(2);
  const vec3 top(0.0f, 1.0f + float(n / 10000), 0.0f);
  for (auto _ : state) {
    BuildManagerAccess::TryPlaceBlock(*g.game.building.manager, top);
    state.PauseTiming();
    g.game.building.manager->PlacedBlocks().FirstWithin(top, 0.1f)->GetComponent<Quarrystead::BuildSystem::Block>()->BreakBlock(false);
    g.scene.Step(2);
    state.ResumeTiming();
  }
  state.counters["placed"] = double(g.game.building.manager->PlacedBlocks().size());
}

// Building onto a slab of N linked blocks: each placement by the manager is a
// new block on the slab's top, the next cell along, and the two frames after
// it run (untimed) so the block records its structure before the next tap.
// Beside the mean, the slowest placement. With `debris`, a block on the far
// corner of the slab has just broken when one is placed beside it: the new
// block's start-up search links it to the loose one (one way), as blocks
// placed where debris lies are linked to it.
void BuildOnSlab(benchmark::State& state, int n, bool debris) {
  HeadlessGame g;
  if (!g.Place(Box(100, n / 10000, 100))) state.SkipWithError("placement refused");
  const float top = 1.0f + float(n / 10000);
  if (debris) {
    auto& manager = *g.game.building.manager;
    if (!g.Place({{49, int(top), 49}})) state.SkipWithError("placement refused");
    g.scene.Step(2);
    manager.PlacedBlocks().FirstWithin(vec3(49, top, 49), 0.1f)->GetComponent<Quarrystead::BuildSystem::Block>()->BreakBlock(true);
    if (!g.Place({{48, int(top), 49}})) state.SkipWithError("placement refused");
  }
  g.scene.Step(60);  // every block of the slab has recorded its structure
  int next = 0;
  double worstUs = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    BuildManagerAccess::TryPlaceBlock(*g.game.building.manager,
                                      vec3(float(next % 100 - 50), top, float(next / 100 - 50)));
    worstUs = std::max(worstUs, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    ++next;
    state.PauseTiming();
    g.scene.Step(2);
    state.ResumeTiming();
  }
  state.counters["placed"] = double(g.game.building.manager->PlacedBlocks().size());
  state.counters["worstUs"] = worstUs;
}

// Breaking one block of a slab of N linked blocks by holding, in the manager's
// order: the block breaks (leaving its neighbours' sets and asking every other
// block of the slab for a support test, which runs in the next frame), then
// its neighbours are told to forget it (it has none left by then). Beside it,
// the other order: the neighbours forget it first, each recomputing the
// slab's structure sets, then it breaks. Timed: the break and that frame.
void BreakOneInSlab(benchmark::State& state, int n, bool unlinkFirst) {
  HeadlessGame g;
  if (!g.Place(Box(100, n / 10000, 100))) state.SkipWithError("placement refused");
  g.scene.Step(60);  // every block of the slab has recorded its structure
  auto& manager = *g.game.building.manager;
  const float top = float(n / 10000);
  int next = 0;
  for (auto _ : state) {
    const vec3 cell(float(next % 100 - 50), top, float(next / 100 - 50));
    ++next;
    const auto target = manager.PlacedBlocks().FirstWithin(cell, 0.1f);
    if (!target) {
      state.SkipWithError("no block to break");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    if (unlinkFirst) manager.RemoveNeighbors(target);
    target->GetComponent<Quarrystead::BuildSystem::Block>()->BreakBlock(false);
    if (!unlinkFirst) manager.RemoveNeighbors(target);
    g.scene.Step(1);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    g.scene.Step(2);
  }
  state.counters["standing"] = double(manager.PlacedBlocks().size());
}

// A raised square slab of N linked blocks on one foot block, settled.
struct Raised {
  std::unique_ptr<Testing::BlockWorld> world;
  Testing::BlockRef foot;
  std::vector<Testing::BlockRef> slab;
};
Raised RaisedSlab(int n) {
  const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
  Raised r{std::make_unique<Testing::BlockWorld>(), {}, {}};
  r.foot = r.world->Place(vec3(0, 1, 0));
  for (int i = 0; i < n; ++i) r.slab.push_back(r.world->Place(vec3(i % side, 2, i / side)));
  r.world->Step(2);
  return r;
}

// A raised square slab of N linked blocks on one foot block; the foot breaks
// and the frame after it tests, fails and loosens every slab block. Beside it,
// the frame after that one (the first physics step of the loose blocks) and
// the teardown of the scene with them all.
void SupportWave(benchmark::State& state, int n) {
  double nextMs = 0.0;
  double tearMs = 0.0;
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto [w, foot, slab] = RaisedSlab(n);
    foot->BreakBlock(false);
    state.ResumeTiming();
    w->Step(1);
    state.PauseTiming();
    if (!slab.back()->isBroken()) state.SkipWithError("the slab did not collapse");
    const auto start = std::chrono::steady_clock::now();
    w->Step(1);
    nextMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++frames;
    slab.clear();
    const auto t0 = std::chrono::steady_clock::now();
    w.reset();
    tearMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    state.ResumeTiming();
  }
  state.counters["teardownMs"] = frames > 0 ? tearMs / frames : 0.0;
  state.counters["nextFrameMs"] = frames > 0 ? nextMs / frames : 0.0;
}

// The slab of SupportWave collapses; its loose blocks are removed one to three
// seconds later, a few dozen a frame. Timed: the frames from the first that
// removes blocks to the one after the last (the worst of them and all of
// them), beside the blocks each removes and the share of the physics step and
// of the destroy pass.
void DebrisRemoval(benchmark::State& state, int n) {
  double worst = 0.0, total = 0.0, physicsMs = 0.0, destroyMs = 0.0;
  int frames = 0, mostInAFrame = 0, removed = 0;
  for (auto _ : state) {
    auto [w, foot, slab] = RaisedSlab(n);
    foot->BreakBlock(false);
    w->Step(1);
    if (!slab.back()->isBroken()) state.SkipWithError("the slab did not collapse");
    FrameClock clock;
    w->scene.SetFrameObserver(&clock);
    int left = n;
    bool started = false;
    double window = 0.0;
    for (int f = 0; f < 4 * 60 && (left > 0 || !started); ++f) {
      const double physicsBefore = clock.ms[Engine::FrameStep::Physics], destroyBefore = clock.ms[Engine::FrameStep::DestroyQueue];
      const auto start = std::chrono::steady_clock::now();
      clock.last = start;
      w->Step(1);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      const int now = int(std::count_if(slab.begin(), slab.end(), [](const Testing::BlockRef& b) { return bool(b); }));
      const int gone = left - now;
      left = now;
      // The frame after the last removal counts too: work a removal leaves
      // for the next step shows there.
      if (gone > 0 || (started && left == 0)) {
        started = true;
        worst = std::max(worst, ms);
        window += ms;
        ++frames;
        physicsMs += clock.ms[Engine::FrameStep::Physics] - physicsBefore;
        destroyMs += clock.ms[Engine::FrameStep::DestroyQueue] - destroyBefore;
        mostInAFrame = std::max(mostInAFrame, gone);
        removed += gone;
      }
      if (started && left == 0 && gone == 0) break;
    }
    w->scene.SetFrameObserver(nullptr);
    if (left > 0) state.SkipWithError("debris still there after four seconds");
    state.SetIterationTime(window / 1000.0);
    total += window;
    slab.clear();
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["worstFrameMs"] = worst;
  state.counters["windowMs"] = total / runs;
  state.counters["physicsMs"] = physicsMs / runs;
  state.counters["destroyMs"] = destroyMs / runs;
  state.counters["frames"] = frames / runs;
  state.counters["removedPerFrame"] = frames > 0 ? double(removed) / frames : 0.0;
  state.counters["mostRemovedInAFrame"] = mostInAFrame;
}

// The physics step after 20 of 2,000 loose boxes were removed, among 100,000
// standing ones (bodies set kinematic, as standing blocks are), beside the
// step of a frame that removes none (`quietStepMs`): what is left of a
// removal for the next step should not grow with the standing world.
void StepAfterRemoval(benchmark::State& state) {
  Engine::Scene scene{Engine::StandardServices};
  auto floor = scene.CreateGameObject("floor");
  floor->AddComponent<Engine::BoxCollider>()->SetSize(vec3(1000, 1, 1000));
  for (int i = 0; i < 100000; ++i) {
    auto o = scene.CreateGameObject("standing");
    o->transform().SetPosition(vec3(100 + i % 300, 1 + i / 90000, (i / 300) % 300));
    o->AddComponent<Engine::BoxCollider>();
    o->AddComponent<Engine::Rigidbody>()->SetKinematic(true);
  }
  std::vector<Engine::Ref<Engine::GameObject>> loose;
  for (int i = 0; i < 2000; ++i) {
    auto o = scene.CreateGameObject("loose");
    o->transform().SetPosition(vec3(-50 + 1.3f * (i % 40), 1 + 1.1f * (i / 1600), 1.3f * ((i / 40) % 40)));
    o->AddComponent<Engine::BoxCollider>();
    o->AddComponent<Engine::Rigidbody>();
    loose.push_back(o);
  }
  scene.Step(60);
  auto& physics = scene.physics();
  auto timedStep = [&] {
    const auto start = std::chrono::steady_clock::now();
    physics.Step(1 / 60.0f);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  double quiet = 0.0;
  int frames = 0;
  for (auto _ : state) {
    quiet += timedStep();
    for (int k = 0; k < 20 && !loose.empty(); ++k) {
      scene.Destroy(*loose.back());
      loose.pop_back();
    }
    scene.Step(1, 0.0f);  // the destroy pass, without a physics step
    const double ms = timedStep();
    ++frames;
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["quietStepMs"] = quiet / frames;
}

// ---- bare Bullet, set up as the physics world is

struct BareBullet {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
  btBoxShape groundShape{btVector3(100, 0.5f, 100)};
  btCollisionObject ground;
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  BareBullet() {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    box.setMargin(0.04f);
    ground.setCollisionShape(&groundShape);
    world.addCollisionObject(&ground, 1, -1);
  }
  ~BareBullet() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeCollisionObject(&ground);
  }
  btRigidBody* Add(vec3 p, float yawDegrees, bool kinematic) {
    btTransform t;
    t.setIdentity();
    t.setOrigin(btVector3(p.x, p.y, p.z));
    t.setRotation(btQuaternion(btVector3(0, 1, 0), glm::radians(yawDegrees)));
    states.push_back(std::make_unique<btDefaultMotionState>(t));
    btVector3 inertia(0, 0, 0);
    const btScalar mass = kinematic ? 0 : 1;
    if (!kinematic) box.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, states.back().get(), &box, inertia);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody* b = bodies.back().get();
    b->setDamping(1 - std::exp(-0.1f), 1 - std::exp(-0.05f));
    if (kinematic) {
      b->setCollisionFlags(b->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      b->setActivationState(DISABLE_DEACTIVATION);
      // Standing blocks do not pair with each other.
      world.addRigidBody(b, 2, ~2);
    } else {
      world.addRigidBody(b, 4, -1);
    }
    return b;
  }
};

// Bare Bullet turning N standing (kinematic) boxes into dynamic ones, as a
// wave over N does: flags, mass, inertia, activation, remove and add.
void BareBulletDynamic(benchmark::State& state, int n) {
  const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<BareBullet>();
    for (int i = 0; i < n; ++i) w->Add(vec3(i % side, 2, i / side), 0, true);
    w->world.stepSimulation(1 / 60.0f, 0);
    state.ResumeTiming();
    for (auto& b : w->bodies) {
      btVector3 inertia;
      w->box.calculateLocalInertia(1, inertia);
      b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      b->setMassProps(1, inertia);
      b->updateInertiaTensor();
      b->forceActivationState(ACTIVE_TAG);
      w->world.removeRigidBody(b.get());
      w->world.addRigidBody(b.get(), 4, -1);
    }
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
}

// Bare Bullet removing N boxes resting side by side on the ground, in the
// same number per frame as DebrisRemoval/N removes (a step between frames,
// not timed): the worst frame's removals and all of them.
void BareBulletRemoval(benchmark::State& state, int n, int perFrame) {
  const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
  double worst = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<BareBullet>();
    for (int i = 0; i < n; ++i) w->Add(vec3(i % side, 1.0f, i / side), 0, false);
    for (int i = 0; i < 30; ++i) w->world.stepSimulation(1 / 60.0f, 0);
    std::vector<btRigidBody*> order;
    for (auto& b : w->bodies) order.push_back(b.get());
    std::minstd_rand shuffle(11u);
    std::shuffle(order.begin(), order.end(), shuffle);
    double window = 0.0;
    for (std::size_t i = 0; i < order.size(); i += std::size_t(perFrame)) {
      const auto start = std::chrono::steady_clock::now();
      for (std::size_t j = i; j < std::min(order.size(), i + std::size_t(perFrame)); ++j)
        w->world.removeRigidBody(order[j]);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      worst = std::max(worst, ms);
      window += ms;
      w->world.stepSimulation(1 / 60.0f, 0);
    }
    w->bodies.clear();  // out of the world already
    w.reset();
    state.SetIterationTime(window / 1000.0);
    state.ResumeTiming();
  }
  state.counters["worstFrameMs"] = worst;
}

// Physics steps of 0.02 s with N loose blocks released from a loose lattice:
// the first three seconds, falling, landing and piling up.
void LoosePhysics(benchmark::State& state, int n) {
  const int side = static_cast<int>(std::lround(std::cbrt(double(n))));
  Testing::BlockWorld w(false);
  auto loose = Bench::LooseBlock();
  for (int i = 0; i < n; ++i)
    w.scene.Instantiate(*loose, Bench::LatticePoint(i, side), Engine::Math::Euler(0, float(i % 7) * 10.0f, 0));
  w.Step(1);
  auto& physics = w.scene.physics();
  for (auto _ : state) physics.Step(0.02f);
  // Where the pile came to rest, summed: equal runs give equal sums.
  double sum = 0.0;
  for (const auto& rb : w.scene.FindObjectsOfType<Engine::Rigidbody>()) {
    const vec3 p = rb->transform().position();
    sum += p.x + 3.0 * p.y + 7.0 * p.z;
  }
  state.counters["positionSum"] = sum;
}

void BareBulletLoose(benchmark::State& state, int n) {
  const int side = static_cast<int>(std::lround(std::cbrt(double(n))));
  BareBullet w;
  for (int i = 0; i < n; ++i) w.Add(Bench::LatticePoint(i, side), float(i % 7) * 10.0f, false);
  w.world.stepSimulation(1 / 60.0f, 0);
  for (auto _ : state) w.world.stepSimulation(0.02f, 0);
}

// Meshing one chunk of a 5-high slab (what one placement or break on it costs
// the drawing, per touched chunk).
void ChunkMesh(benchmark::State& state) {
  using namespace Quarrystead::World;
  auto stone = std::make_shared<Engine::Material>(Engine::Shaders::kLit, "Stone");
  const std::vector<BlockLook> looks{{stone, glm::mat3(1.0f), true, false}};
  BlockGrid grid;
  for (auto [x, y, z] : Box(3 * BlockGrid::kSide, 5, 3 * BlockGrid::kSide)) grid.Set({x, y, z}, 1);
  std::size_t triangles = 0;
  for (auto _ : state) {
    auto parts = MeshChunk(grid, {0, 0, 0}, looks);
    triangles = parts.empty() ? 0 : parts[0].indices.size() / 3;
    benchmark::DoNotOptimize(parts);
  }
  state.counters["triangles"] = double(triangles);
  state.counters["side"] = BlockGrid::kSide;
}

const bool registered = [] {
  RegisterDraws();
  benchmark::RegisterBenchmark("ChunkMesh/Slab", ChunkMesh)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("IdleFrame/100000", IdleFrame, 100000)->Unit(benchmark::kMicrosecond)
      ->Iterations(200);
  benchmark::RegisterBenchmark("FirstFrame/50000", FirstFrame, 50000)->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("PlaceOne/100000", PlaceOne, 100000)->Unit(benchmark::kMicrosecond)
      ->Iterations(3000);
  benchmark::RegisterBenchmark("PlaceOne/OnSlab50000", PlaceOneOnSlab, 50000)->Unit(benchmark::kMicrosecond)
      ->Iterations(40);
  benchmark::RegisterBenchmark("BreakOne/InSlab100000", BreakOneInSlab, 100000, false)
      ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
  benchmark::RegisterBenchmark("BreakOne/UnlinkedFirstInSlab100000", BreakOneInSlab, 100000, true)
      ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
  benchmark::RegisterBenchmark("PlaceOne/BuildOnSlab100000", BuildOnSlab, 100000, false)
      ->Unit(benchmark::kMicrosecond)->Iterations(2000);
  benchmark::RegisterBenchmark("PlaceOne/BuildOnSlab100000BesideDebris", BuildOnSlab, 100000, true)
      ->Unit(benchmark::kMicrosecond)->Iterations(200);
  benchmark::RegisterBenchmark("SupportWave/8000", SupportWave, 8000)->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("SupportWave/BareBullet8000", BareBulletDynamic, 8000)
      ->Unit(benchmark::kMillisecond)->Iterations(3);
  for (int n : {2000, 8000})
    benchmark::RegisterBenchmark(("DebrisRemoval/" + std::to_string(n)).c_str(), DebrisRemoval, n)
        ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
  benchmark::RegisterBenchmark("DebrisRemoval/StepBeside100000", StepAfterRemoval)
      ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
  // 8,000 over about two seconds: 67 a frame.
  benchmark::RegisterBenchmark("DebrisRemoval/BareBullet8000", BareBulletRemoval, 8000, 67)
      ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
  benchmark::RegisterBenchmark("LoosePhysics/5000", LoosePhysics, 5000)->Unit(benchmark::kMillisecond)
      ->Iterations(150);
  benchmark::RegisterBenchmark("LoosePhysics/BareBullet5000", BareBulletLoose, 5000)
      ->Unit(benchmark::kMillisecond)->Iterations(150);
  return true;
}();

}  // namespace
