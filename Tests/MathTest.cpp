// World conventions: grid snap, Euler angles, closed random ranges.
#include "Engine/Core/Random.h"
#include "Engine/Math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Engine;

// A tie goes to the even neighbour: 2.5 falls to 2 while 3.5 rises to 4, so rounding ties away
// from zero would fail here.
TEST(Math, GridSnapRoundsHalvesToEven) {
  const std::pair<float, float> cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-0.5f, 0},
                                           {-1.5f, -2}, {0.49f, 0}, {1.51f, 2}, {-3.7f, -4}};
  for (auto [in, out] : cases) EXPECT_EQ(Math::RoundHalfEven(in), out) << in;
  // Each component snaps by itself: 2.5 and 1.5 both tie to 2, while -7.2 is no tie and goes to
  // -7.
  EXPECT_EQ(Math::SnapToGrid(vec3(2.5f, 1.5f, -7.2f)), vec3(2, 2, -7));
  // Non-finite and huge values stay floats instead of overflowing an int.
  EXPECT_TRUE(std::isnan(Math::RoundHalfEven(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(Math::RoundHalfEven(3e30f), 3e30f);
}

TEST(Math, EulerAnglesTurnLeftHandedAndReadBackInRange) {
  // Yaw 90 turns forward (+z) to +x; pitch 90 turns it down.
  EXPECT_TRUE(Math::Approximately(Math::Euler(0, 90, 0) * Math::kForward, vec3(1, 0, 0)));
  const vec3 down = Math::Euler(90, 0, 0) * Math::kForward;
  EXPECT_NEAR(down.y, -1.0f, 1e-5f);
  const vec3 cases[] = {{0, 270, 0}, {30, 45, 10}, {350, 120, 200}, {0, -90, 0}};
  for (vec3 e : cases) {
    const vec3 back = Math::ToEuler(Math::Euler(e));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    // One rotation has several Euler triples, so the rotations are compared, not the angles. A
    // quaternion and its negative turn alike, hence the absolute value of the dot product.
    const quat a = Math::Euler(e), b = Math::Euler(back);
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f) << e.x << "," << e.y << "," << e.z;
  }
  EXPECT_NEAR(Math::ToEuler(Math::Euler(0, -90, 0)).y, 270.0f, 1e-3f);
}

TEST(Math, FormatWritesTwoDecimals) {
  EXPECT_EQ(Math::Format(vec3(3, 1, -2)), "(3.00, 1.00, -2.00)");
}

TEST(Random, FloatRangeIsClosedAndSeedReplays) {
  Random::Seed(3);
  // The bounds start outside the range on the wrong sides, so the first draw replaces both.
  float lo = 10, hi = -10;
  for (int i = 0; i < 200000; ++i) {
    const float v = Random::Range(-1.0f, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, -1.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_LT(lo, -0.999f);
  EXPECT_GT(hi, 0.999f);
  Random::Seed(42);
  const float a = Random::Range(1.0f, 3.0f);
  Random::Seed(42);
  EXPECT_EQ(a, Random::Range(1.0f, 3.0f));
  // A closed range with equal ends holds one value and must return it.
  EXPECT_EQ(Random::Range(5, 5), 5);
}
