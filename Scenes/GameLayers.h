// The game's layers, handed to the engine before any scene is built: blocks
// stand on "Block", the placement ghost and its outline on "Build".
#pragma once

#include "Engine/Physics/Layers.h"

namespace Quarrystead::Scenes {

inline constexpr Engine::LayerName kGameLayers[] = {{6, "Block"}, {7, "Build"}};

inline void UseGameLayers() { Engine::SetLayerNames(kGameLayers); }

}  // namespace Quarrystead::Scenes
