// Random play for a given number of frames, seeded: building (stacks, bridges,
// overhangs, slabs), taps and holds at aimed cells, walking, jumping, flying,
// shooting, slots and the grid, focus and network flaps, and now and then any
// other scenario command. The world's invariants are checked after every frame;
// the first that breaks stops the run with the seed, the frame and what broke.
#pragma once

#include "App/Scenario.h"

#include <cstdint>
#include <string>

namespace Quarrystead::App {

struct BotReport {
  long frames = 0;       // frames played
  std::string failure;   // empty when every frame held together
};

BotReport RunBot(ScenarioRunner& runner, long frames, std::uint32_t seed, int width, int height);

}  // namespace Quarrystead::App
