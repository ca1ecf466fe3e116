// The gun's cost on a big structure: one bullet's explosion inside a solid cube
// of blocks with the support wave that follows it, and a physics step while a
// thousand loose blocks fall and pile up.
#include "Engine/Core/Random.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Engine/Physics/Rigidbody.h"
#include "Scripts/WeaponSystem/Bullet.h"
#include "BenchWorlds.h"
#include "Support/BlockWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

using Engine::vec3;
using Testing::BlockRef;
using Testing::BlockWorld;

namespace {

// A solid cube of side³ blocks standing on the ground, linked both ways on all
// six sides and recorded.
std::vector<BlockRef> Cube(BlockWorld& w, int side) {
  auto cube = Bench::LinkedBox(w, side, side, 0);
  w.Step(2);
  return cube;
}

// One explosion of a default bullet (radius 1) at a block centre in the middle
// of a cube of N blocks (27 blocks reach into it), and the frame after it in
// which every block of the structure runs its support test.
void BM_ExplosionInCube(benchmark::State& state) {
  const int side = static_cast<int>(std::lround(std::cbrt(double(state.range(0)))));
  Engine::Random::Seed(1);
  BlockWorld w;
  auto cube = Cube(w, side);
  auto bullet = w.scene.CreateGameObject("Bullet")->AddComponent<Quarrystead::WeaponSystem::Bullet>();
  w.Step(1);
  const vec3 centre(side / 2, side / 2 + 1, side / 2);
  double explodeMs = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    bullet->Explode(centre);
    explodeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    w.Step(1);
  }
  // The blast alone; the rest of the time is the frame with the support wave.
  state.counters["blast_ms"] = explodeMs;
  int broken = 0;
  for (auto& b : cube) broken += b->isBroken() ? 1 : 0;
  state.counters["broken"] = broken;
}
BENCHMARK(BM_ExplosionInCube)
    ->Arg(8000)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The frames after that explosion: 27 loose blocks tumbling out of the hole
// among 8,000 standing ones (one frame each, the first second after the blast).
void BM_FramesAfterExplosion(benchmark::State& state) {
  const int side = static_cast<int>(std::lround(std::cbrt(double(state.range(0)))));
  Engine::Random::Seed(1);
  BlockWorld w;
  Cube(w, side);
  auto bullet = w.scene.CreateGameObject("Bullet")->AddComponent<Quarrystead::WeaponSystem::Bullet>();
  w.Step(1);
  bullet->Explode(vec3(side / 2, 2, -0.4f));  // a hit on the front face near the base
  w.Step(1);
  for (auto _ : state) w.Step(1);
}
BENCHMARK(BM_FramesAfterExplosion)
    ->Arg(8000)
    ->Iterations(60)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// One physics step of 0.02 s with N loose blocks released from a loose lattice
// above the ground: the first three seconds, falling, landing and piling up.
void BM_PhysicsStepLooseBlocks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int side = static_cast<int>(std::lround(std::cbrt(double(n))));
  BlockWorld w(false);
  auto loose = Bench::LooseBlock();
  for (int i = 0; i < n; ++i)
    w.scene.Instantiate(*loose, Bench::LatticePoint(i, side), Engine::Math::Euler(0, float(i % 7) * 10.0f, 0));
  w.Step(1);
  auto& physics = w.scene.physics();
  for (auto _ : state) physics.Step(0.02f);
}
BENCHMARK(BM_PhysicsStepLooseBlocks)
    ->Arg(1000)
    ->Iterations(150)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
