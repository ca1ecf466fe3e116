// Benchmarks run with the game's layer table, handed to the engine before any
// benchmark builds a scene, as the game's start does.
#include "Scenes/GameLayers.h"

namespace {
const bool kGameLayersGiven = (Quarrystead::Scenes::UseGameLayers(), true);
}  // namespace
