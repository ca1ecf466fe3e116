// A small quarry for headless runs: the ground, the building manager, a sound
// listener and the game's sounds, with a stone block kind ready to spawn.
#pragma once

#include "Engine/Core/Scene.h"
#include "Scenes/BlockTemplates.h"
#include "Scripts/BuildSystem/BuildManager.h"

namespace Quarrystead::Scenes {

struct Sandbox {
  Engine::Ref<BuildSystem::BuildManager> manager;
  Engine::TemplateRef stone;
};

Sandbox BuildSandbox(Engine::Scene& scene);

}  // namespace Quarrystead::Scenes
