// A structure's collapse as play makes it: a raised box of blocks whose only
// support, a pillar, loses its foot, so every block of it breaks loose in one
// wave, falls, lands, piles up and is removed one to three seconds later.
#include "BenchWorlds.h"
#include "Engine/Core/Random.h"
#include "Support/BlockWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <vector>

using Engine::vec3;
using Testing::BlockRef;
using Testing::BlockWorld;

namespace {

// A box of w × h × w blocks whose lowest layer is at height `lift` + 1, on a
// pillar of `lift` blocks at its corner, all linked both ways and recorded.
// Returns the pillar's foot.
BlockRef RaisedBox(BlockWorld& world, int w, int h, int lift) {
  BlockRef foot, below;
  for (int y = 1; y <= lift; ++y) {
    auto b = world.Spawn(vec3(0, y, 0));
    if (below) {
      b->AddNeighbor(below);
      below->AddNeighbor(b);
    } else {
      foot = b;
    }
    below = b;
  }
  auto grid = Bench::LinkedBox(world, w, h, lift);
  grid[0]->AddNeighbor(below);
  below->AddNeighbor(grid[0]);
  world.Step(2);
  return foot;
}

// The 180 frames of the three seconds after the foot breaks (the first is the
// support wave's): their median, the worst, and all of them as the time.
void Collapse(benchmark::State& state, int w, int h, int lift) {
  for (auto _ : state) {
    Engine::Random::Seed(3);
    auto world = std::make_unique<BlockWorld>();
    RaisedBox(*world, w, h, lift)->BreakBlock(false);
    std::vector<double> steps;
    for (int f = 0; f < 180; ++f) {
      const auto start = std::chrono::steady_clock::now();
      world->Step(1);
      steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    state.counters["medianFrameMs"] = sorted[sorted.size() / 2];
    state.counters["worstFrameMs"] = sorted.back();
    double total = 0;
    for (double s : steps) total += s;
    state.counters["totalMs"] = total;
    state.SetIterationTime(total / 1000.0);
    world.reset();
  }
}

const bool registered = [] {
  benchmark::RegisterBenchmark("Collapse/Box16x10On5", Collapse, 16, 10, 5)->Unit(benchmark::kMillisecond)
      ->UseManualTime()->Iterations(1);
  return true;
}();

}  // namespace

