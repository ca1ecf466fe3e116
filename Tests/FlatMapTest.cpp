// The flat index against the standard map: the same answers through long runs
// of insertions and removals, in tables small enough that runs wrap around.
#include "Engine/Core/FlatMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace {

struct Case {
  const char* what;
  std::uint64_t keySpace;  // keys drawn below this: small spaces collide and wrap often
  int operations;
};

TEST(FlatMap, AgreesWithTheStandardMapThroughInsertionsAndRemovals) {
  const Case cases[] = {
      {"few keys, many repeats", 24, 4000},
      {"hundreds of keys", 600, 20000},
      {"keys far apart (addresses)", ~std::uint64_t{0} - 1, 20000},
  };
  for (const Case& c : cases) {
    std::mt19937_64 random(7);
    Engine::FlatMap<std::uint32_t> flat;
    std::unordered_map<std::uint64_t, std::uint32_t> reference;
    for (int i = 0; i < c.operations; ++i) {
      const std::uint64_t key = c.keySpace < 1000 ? random() % c.keySpace : random() % c.keySpace * 16;
      const auto roll = random() % 10;
      if (roll < 5) {
        auto [value, fresh] = flat.TryEmplace(key, std::uint32_t(i));
        auto [it, inserted] = reference.try_emplace(key, std::uint32_t(i));
        ASSERT_EQ(fresh, inserted) << c.what << ", step " << i;
        ++*value;
        ++it->second;
      } else if (roll < 8) {
        ASSERT_EQ(flat.Erase(key), reference.erase(key) == 1) << c.what << ", step " << i;
      } else {
        const std::uint32_t* found = flat.Find(key);
        auto it = reference.find(key);
        ASSERT_EQ(found != nullptr, it != reference.end()) << c.what << ", step " << i;
        if (found) {
          ASSERT_EQ(*found, it->second) << c.what << ", step " << i;
        }
      }
      ASSERT_EQ(flat.size(), reference.size()) << c.what << ", step " << i;
    }
    // Every key still there is found with its value, after all the shifting.
    for (auto [key, value] : reference) {
      const std::uint32_t* found = flat.Find(key);
      ASSERT_NE(found, nullptr) << c.what;
      EXPECT_EQ(*found, value) << c.what;
    }
    flat.Clear();
    EXPECT_TRUE(flat.empty());
    EXPECT_EQ(flat.Find(cases[0].keySpace - 1), nullptr);
  }
}

}  // namespace
