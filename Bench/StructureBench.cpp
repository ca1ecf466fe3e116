// What grows with the world in the block structure: linking a new block into a
// big structure, the support wave after a structure loses its footing, and a
// quiet frame among many standing blocks. The "Literal" variants time the
// word-for-word rules (Tests/Support/LiteralBlockGraph.h) on the same shapes.
#include "BenchWorlds.h"
#include "Engine/Core/Log.h"
#include "Engine/Physics/Collider.h"
#include "Engine/Physics/PhysicsWorld.h"
#include "Support/BlockWorld.h"
#include "Support/LiteralBlockGraph.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using Engine::vec3;
using Testing::Block;
using Testing::BlockRef;
using Testing::BlockWorld;

namespace {

// The same slab by the literal rules: n more nodes, linked both ways,
// nothing recorded yet.
void LiteralSlab(Testing::LiteralBlockGraph& g, int n) {
  const int side = static_cast<int>(std::ceil(std::sqrt(double(n))));
  for (int i = 0; i < n; ++i) {
    const int id = g.AddNode();  // i plus the nodes made before
    if (i % side > 0) {
      g.AddNeighbor(id, id - 1);
      g.AddNeighbor(id - 1, id);
    }
    if (i / side > 0) {
      g.AddNeighbor(id, id - side);
      g.AddNeighbor(id - side, id);
    }
  }
}

// (a) One new block beside a structure of N: both links and its own record.
void BM_LinkNewBlock(benchmark::State& state) {
  BlockWorld w;
  auto slab = Bench::LinkedSlab(w, int(state.range(0)));
  float x = -1;
  for (auto _ : state) {
    state.PauseTiming();
    auto b = w.Spawn(vec3(x, 1, 0));
    state.ResumeTiming();
    BlockRef neighbour = slab[0];
    b->AddNeighbor(neighbour);
    neighbour->AddNeighbor(b);
    b->FindAllBlocksInStructure();
    state.PauseTiming();
    neighbour->RemoveNeighbor(b);  // keep the structure the same size
    w.scene.Destroy(b->gameObject());
    w.Step(1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LinkNewBlock)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_LinkNewBlockLiteral(benchmark::State& state) {
  const int n = int(state.range(0));
  Testing::LiteralBlockGraph g;
  LiteralSlab(g, n);
  for (int i = 0; i < n; ++i) g.FindAllBlocksInStructure(i);
  for (auto _ : state) {
    const int b = g.AddNode();
    g.AddNeighbor(b, 0);
    g.AddNeighbor(0, b);
    g.FindAllBlocksInStructure(b);
    state.PauseTiming();
    g.RemoveNeighbor(0, b);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LinkNewBlockLiteral)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// (b) The frame after the only ground block under a raised slab of N breaks:
// every slab block is tested, fails and becomes loose.
void BM_SupportWave(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<BlockWorld>();
    auto foot = w->Place(vec3(0, 1, 0));
    auto slab = Bench::LinkedSlab(*w, n, 2.0f);
    foot->AddNeighbor(slab[0]);
    slab[0]->AddNeighbor(foot);
    w->Step(2);
    foot->BreakBlock(false);
    state.ResumeTiming();
    w->Step(1);
    state.PauseTiming();
    if (!slab.back()->isBroken()) state.SkipWithError("the slab did not collapse");
    slab.clear();
    w.reset();  // teardown is not part of the wave
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SupportWave)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same wave by the literal rules: a fresh ray down for every member inspected.
void BM_SupportWaveLiteral(benchmark::State& state) {
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<BlockWorld>();
    auto slab = Bench::LinkedSlab(*w, n, 2.0f);
    Testing::LiteralBlockGraph g;
    const int foot = g.AddNode();
    LiteralSlab(g, n);  // nodes 1..n
    g.AddNeighbor(foot, 1);
    g.AddNeighbor(1, foot);
    for (int i = 0; i <= n; ++i) g.FindAllBlocksInStructure(i);
    auto& physics = w->scene.physics();
    g.touchingPlane = [&](int id) {
      if (id == foot) return true;
      Engine::RaycastHit hit;
      return physics.Raycast(slab[size_t(id - 1)]->transform().position(), vec3(0, -1, 0), &hit,
                             0.51f) &&
             hit.collider->gameObject().CompareTag("Plane");
    };
    g.BreakBlock(foot);
    g.BeginFrame();
    state.ResumeTiming();
    g.RunWave();
    state.PauseTiming();
    slab.clear();
    w.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SupportWaveLiteral)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// (c) A frame of N standing blocks with nothing happening.
void BM_QuietFrame(benchmark::State& state) {
  BlockWorld w;
  auto slab = Bench::LinkedSlab(w, int(state.range(0)));
  for (auto _ : state) w.Step(1);
}
BENCHMARK(BM_QuietFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
