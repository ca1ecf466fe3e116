// What demolition keeps: bytes still in use per destroyed block while a
// standing block's recorded structure set still names it (only the block-graph
// record should stay, and the set's own slot for it), and bytes kept once no
// set names them any more (nothing). Heap bytes in use, from the allocator.
#include "BenchWorlds.h"
#include "Scripts/BuildSystem/BlockGraph.h"
#include "Support/BlockWorld.h"
#include "Support/HeapBytes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using Engine::vec3;
using Testing::BlockRef;
using Testing::BlockWorld;

namespace {

// Breaks every block (a blast's break: neighbour sets are left, structure sets
// are never purged) and lets the scene remove them.
void BreakAll(BlockWorld& w, std::vector<BlockRef>& blocks) {
  for (auto& b : blocks) b->BreakBlock(false);
  blocks.clear();
  w.Step(4);
}

void BM_BytesKeptPerDestroyedBlock(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    BlockWorld w(/*withManager=*/true);
    w.Step(2);
    // A first slab grows every list and pool the scene keeps to this size.
    std::vector<BlockRef> rest = Bench::LinkedSlab(w, n);
    std::rotate(rest.begin(), rest.begin() + 1, rest.end());  // the first block breaks last
    BreakAll(w, rest);
    const std::size_t empty = Testing::HeapBytesInUse();
    // All but the first block go; its recorded set still names every one.
    rest = Bench::LinkedSlab(w, n);
    auto witness = rest.front();
    rest.erase(rest.begin());
    BreakAll(w, rest);
    const std::size_t named = Testing::HeapBytesInUse();
    auto& graph = Quarrystead::BuildSystem::BlockGraph::Of(w.scene);
    state.counters["records_kept"] = double(graph.buriedCount());
    // The last block goes too: nothing names the records any more.
    rest.push_back(witness);
    witness = nullptr;
    BreakAll(w, rest);
    const std::size_t gone = Testing::HeapBytesInUse();
    // The standing witness itself (object, components, body) is counted in
    // `named`: a few kilobytes over n - 1 blocks.
    state.counters["bytes_per_destroyed_block"] = (double(named) - double(empty)) / (n - 1);
    state.counters["bytes_kept_after_all_gone"] = double(gone) - double(empty);
    state.counters["records_left"] = double(graph.recordCount());
  }
}
BENCHMARK(BM_BytesKeptPerDestroyedBlock)->Arg(1024)->Arg(8192)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
