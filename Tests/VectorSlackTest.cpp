// Lists give back what a burst left unused, and only then.
#include "Engine/Core/VectorSlack.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Builds lists with a chosen size and spare capacity, then checks when TrimSlack shrinks them and
// what it leaves. The elements are unique_ptrs, so an unchanged address shows that the element
// itself survived.
std::vector<std::unique_ptr<int>> ListOf(std::size_t size, std::size_t capacity) {
  std::vector<std::unique_ptr<int>> v;
  v.reserve(capacity);
  for (std::size_t i = 0; i < size; ++i) v.push_back(std::make_unique<int>(int(i)));
  return v;
}

TEST(VectorSlack, ATrimKeepsAQuarterAboveTheSizeOnceUnderHalfIsUsed) {
  struct Case {
    std::size_t size, capacity;
    std::size_t trimmedAtMost;  // capacity after TrimSlack, at most
    bool kept;                  // untouched
  };
  // 1999 of 4000 is just under half and may keep 1999 + 499 = 2498; 2000 is exactly half and
  // stays. 10 of 60 stays too, so low use alone does not cause a trim.
  for (const Case& c : {Case{1000, 4000, 1250, false}, Case{1999, 4000, 2498, false},
                        Case{2000, 4000, 4000, true}, Case{10, 60, 60, true}}) {
    auto v = ListOf(c.size, c.capacity);
    const std::size_t before = v.capacity();
    const int* first = v.empty() ? nullptr : v.front().get();
    Engine::TrimSlack(v);
    EXPECT_EQ(v.size(), c.size);
    EXPECT_LE(v.capacity(), c.trimmedAtMost) << c.size;
    EXPECT_GE(v.capacity(), c.kept ? before : c.size + c.size / 4) << c.size;
    EXPECT_EQ(v.front().get(), first);  // the elements moved, not copied
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_EQ(*v[i], int(i));
  }
}

}  // namespace
