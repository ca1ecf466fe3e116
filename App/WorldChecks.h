// What must hold of the game's world after every frame, however it is played:
// every pose and velocity finite, the placed list exactly the standing placed
// blocks, no block both standing and loose, and live objects and bodies bounded.
#pragma once

#include "Engine/Core/Scene.h"
#include "Scenes/GameScene.h"

#include <string>

namespace Quarrystead::App {

inline constexpr std::size_t kMaxLiveObjects = 60000;
inline constexpr std::size_t kMaxLiveBodies = 30000;

// Empty when the world holds together, else what broke (one line).
std::string CheckWorld(Engine::Scene& scene, const Scenes::GameScene& game);

}  // namespace Quarrystead::App
