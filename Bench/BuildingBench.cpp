// The player's building tool in a big world: placing one block among N placed
// ones, and one frame's aiming ray through the camera.
#include "Support/BuildManagerAccess.h"
#include "Support/BuildingWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using Engine::vec2;
using Engine::vec3;
using Quarrystead::BuildSystem::BuildManagerAccess;

namespace {

// N lone blocks placed by the manager on a grid two units apart.
std::unique_ptr<Testing::BuildingWorld> World(int n) {
  auto b = std::make_unique<Testing::BuildingWorld>(vec3(0, 30, -20), vec3(0, 0, 20));
  const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
  for (int i = 0; i < n; ++i)
    BuildManagerAccess::TryPlaceBlock(*b->m, vec3(2 * (i % side) - side, 1, 2 * (i / side)));
  b->Step(2);
  return b;
}

void BM_PlaceOneBlock(benchmark::State& state) {
  auto b = World(int(state.range(0)));
  for (auto _ : state) {
    // Beside a standing block, so the placement links to it.
    BuildManagerAccess::TryPlaceBlock(*b->m, vec3(1, 1, 0));
    state.PauseTiming();
    auto placed = b->PlacedAt(vec3(1, 1, 0));
    placed->BreakBlock(false);
    b->Step(2);
    state.ResumeTiming();
  }
  state.counters["placed"] = double(b->m->PlacedBlocks().size());
}
BENCHMARK(BM_PlaceOneBlock)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_AimingRay(benchmark::State& state) {
  auto b = World(int(state.range(0)));
  const vec2 pixel = b->Pixel(vec3(0, 1.5f, 10));
  for (auto _ : state) {
    BuildManagerAccess::Aim(*b->m, pixel);
    state.PauseTiming();
    b->Step(1);  // let the replaced outline go
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AimingRay)->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
