// Mersenne Twister behind closed-range float draws (both ends reachable).
#include "Engine/Core/Random.h"

#include <random>

namespace Engine::Random {
namespace {
std::mt19937& Gen() {
  static std::mt19937 gen(12345u);
  return gen;
}
}  // namespace

void Seed(std::uint32_t seed) { Gen().seed(seed); }

float Value() {
  // 2^24 + 1 equally likely steps, so 0 and 1 both occur.
  constexpr std::uint32_t kSteps = 1u << 24;
  std::uniform_int_distribution<std::uint32_t> d(0, kSteps);
  return static_cast<float>(d(Gen())) / static_cast<float>(kSteps);
}

float Range(float min, float max) { return min + (max - min) * Value(); }

int Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  std::uniform_int_distribution<int> d(min, maxExclusive - 1);
  return d(Gen());
}

}  // namespace Engine::Random
