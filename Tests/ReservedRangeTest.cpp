// The reserved range: pieces in turn until it is used up, reading as zero, and
// the two steps after the one in use made resident ahead without being
// touched (but not the steps beyond them).
#include "Engine/Core/ReservedRange.h"

#include <sys/mman.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kStep = std::size_t(512) << 10;
constexpr std::size_t kPiece = std::size_t(64) << 10;

bool Resident(const char* from, std::size_t bytes) {
  std::vector<unsigned char> pages(bytes / 4096);
  if (mincore(const_cast<char*>(from), bytes, pages.data()) != 0) return false;
  return std::all_of(pages.begin(), pages.end(), [](unsigned char p) { return (p & 1) != 0; });
}

}  // namespace

TEST(ReservedRange, PiecesComeInTurnAndTheNextStepIsFilledAheadUntouched) {
#ifndef MADV_POPULATE_WRITE
  GTEST_SKIP() << "no fill call: pages come as they are touched";
#endif
  // Outlives the test, as a range must (the filling thread may still write to it).
  static auto* range = new Engine::ReservedRange(4 * kStep, kStep);
  ASSERT_NE(range->base(), nullptr);
  char* const base = range->base();
  EXPECT_EQ(range->Carve(kPiece), base);
  // The two steps after this one become resident with nothing touching them.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Resident(base + kStep, 2 * kStep) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(Resident(base + kStep, 2 * kStep));
  EXPECT_FALSE(Resident(base + 3 * kStep, kStep)) << "only two steps are filled ahead";
  // The rest in turn, each reading as zero, until none is left.
  std::size_t pieces = 1;
  for (char* p = base + kPiece;; p += kPiece, ++pieces) {
    char* piece = range->Carve(kPiece);
    if (piece == nullptr) break;
    ASSERT_EQ(piece, p);
    EXPECT_TRUE(std::all_of(piece, piece + kPiece, [](char c) { return c == 0; }));
    piece[kPiece - 1] = 1;
  }
  EXPECT_EQ(pieces, 4 * kStep / kPiece);
  EXPECT_EQ(range->Carve(1), nullptr);
}
