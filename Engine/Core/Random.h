// One seedable generator behind every random draw of the game, so a seed replays a run.
#pragma once

#include <cstdint>

namespace Engine::Random {

void Seed(std::uint32_t seed);
// Uniform over the closed range [min, max] (either order).
float Range(float min, float max);
// Uniform integer in [min, maxExclusive); returns min when the range is empty.
int Range(int min, int maxExclusive);
// Uniform in [0, 1].
float Value();

}  // namespace Engine::Random
