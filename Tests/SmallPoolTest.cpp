// The small-object pool: slots that do not overlap and keep their alignment,
// slabs that go back once empty, and a class in its own slabs leaving no holes
// among another's.
#include "Engine/Core/SmallPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kSlabBytes = 16 * 1024;

struct Block {
  unsigned char* p;
  std::size_t size;
  unsigned char fill;
};

bool Intact(const Block& b) {
  return std::all_of(b.p, b.p + b.size, [&](unsigned char c) { return c == b.fill; });
}

// Every size up to past the largest pooled one, freed and made again in a
// shuffled order.
TEST(SmallPool, SlotsAreDisjointAlignedAndTheirSlabsGoBackOnceEmpty) {
  const std::size_t before = Engine::PoolSlabBytes();
  std::mt19937 rng(5);
  std::vector<Block> blocks;
  auto make = [&](int i) {
    const std::size_t size = 1 + rng() % 600;
    auto* p = static_cast<unsigned char*>(Engine::PoolAllocate(size));
    const auto fill = static_cast<unsigned char>(i);
    std::memset(p, fill, size);
    blocks.push_back({p, size, fill});
  };
  for (int i = 0; i < 20000; ++i) make(i);
  std::shuffle(blocks.begin(), blocks.end(), rng);
  for (std::size_t i = blocks.size() / 2; i < blocks.size(); ++i)
    Engine::PoolFree(blocks[i].p, blocks[i].size);
  blocks.resize(blocks.size() / 2);
  for (int i = 0; i < 10000; ++i) make(i);
  const std::size_t peak = Engine::PoolSlabBytes();

  for (const Block& b : blocks) {
    const std::size_t slot = (b.size + 7) / 8 * 8;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % (slot % 16 == 0 ? 16 : 8), 0u) << b.size;
    EXPECT_TRUE(Intact(b)) << b.size;
  }
  std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.p < b.p; });
  for (std::size_t i = 1; i < blocks.size(); ++i)
    EXPECT_LE(blocks[i - 1].p + blocks[i - 1].size, blocks[i].p);

  for (const Block& b : blocks) Engine::PoolFree(b.p, b.size);
  if (peak == before) GTEST_SKIP() << "sanitizer build: every object is its own heap block";
  EXPECT_GT(peak - before, 40 * kSlabBytes);
  // Of 64 sizes, each keeps at most one empty slab.
  EXPECT_LE(Engine::PoolSlabBytes(), before + 64 * kSlabBytes);
}

TEST(SmallPool, ShortLivedObjectsOfTheirOwnKindLeaveNoHolesAmongLongLivedOnes) {
  Engine::PoolKind* longLived = Engine::NewPoolKind();
  Engine::PoolKind* shortLived = Engine::NewPoolKind();
  const std::size_t before = Engine::PoolSlabBytes();
  std::vector<void*> keep, drop;
  for (int i = 0; i < 5000; ++i) {
    keep.push_back(Engine::PoolAllocate(104, longLived));
    drop.push_back(Engine::PoolAllocate(104, shortLived));
  }
  const std::size_t both = Engine::PoolSlabBytes() - before;
  for (void* p : drop) Engine::PoolFree(p, 104);
  const std::size_t kept = Engine::PoolSlabBytes() - before;
  for (void* p : keep) Engine::PoolFree(p, 104);
  if (both == 0) GTEST_SKIP() << "sanitizer build: every object is its own heap block";
  // 5,000 objects of 104 bytes fill 32 slabs; mixed in the same slabs, the
  // short-lived ones would leave every slab half full.
  EXPECT_GE(both, 64 * kSlabBytes);
  EXPECT_LE(kept, both / 2 + kSlabBytes);
}

// Resident pages of this process, in bytes.
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * 4096;
}

// After a burst of objects is freed, a few megabytes of emptied slabs stay for
// the next burst and the pages of the rest go back; slabs taken again after
// that hold their objects as fresh ones do.
TEST(SmallPool, PagesOfABurstGoBackOnceFreedAndTheirSlabsServeTheNextBurst) {
  constexpr int kCount = 100000;  // of 200 bytes: 20 MB, well past what is kept
  constexpr std::size_t kBytes = 200;
  Engine::PoolKind* kind = Engine::NewPoolKind();
  std::vector<unsigned char*> objects;
  auto burst = [&](int round) {
    for (int i = 0; i < kCount; ++i) {
      auto* p = static_cast<unsigned char*>(Engine::PoolAllocate(kBytes, kind));
      std::memset(p, (i + round) & 0xff, kBytes);
      objects.push_back(p);
    }
  };
  const std::size_t slabsBefore = Engine::PoolSlabBytes();
  burst(0);
  if (Engine::PoolSlabBytes() == slabsBefore) {
    for (unsigned char* p : objects) Engine::PoolFree(p, kBytes);
    GTEST_SKIP() << "sanitizer build: every object is its own heap block";
  }
  const std::size_t full = ResidentBytes();
  for (unsigned char* p : objects) Engine::PoolFree(p, kBytes);
  objects.clear();
  const std::size_t emptied = ResidentBytes();
  EXPECT_LE(Engine::PoolSlabBytes(), slabsBefore + kSlabBytes);
  // 20 MB freed; at most 4 MB of slabs (and some slack) stay resident. (The
  // thread sanitizer's shadow of the freed memory is resident too.)
#if !defined(__SANITIZE_THREAD__)
  EXPECT_GE(full, emptied + (std::size_t(12) << 20)) << "full " << full << ", emptied " << emptied;
#endif

  burst(1);
  std::vector<unsigned char*> sorted = objects;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_LE(sorted[i - 1] + kBytes, sorted[i]);
  for (int i = 0; i < kCount; ++i) {
    const auto fill = static_cast<unsigned char>((i + 1) & 0xff);
    ASSERT_TRUE(std::all_of(objects[std::size_t(i)], objects[std::size_t(i)] + kBytes,
                            [fill](unsigned char c) { return c == fill; }))
        << i;
  }
  for (unsigned char* p : objects) Engine::PoolFree(p, kBytes);
}

}  // namespace
