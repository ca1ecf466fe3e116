// The inventory in the game scene: the quick-slot row (slot 0 the gun, then
// block slots), the grid of block kinds in a panel, and the gun in view with
// its bullets, aiming mark and shoot button.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Render/Camera.h"
#include "Scripts/BuildSystem/BlockData.h"
#include "Scripts/BuildSystem/BuildManager.h"
#include "Scripts/BuildSystem/InventoryManager.h"
#include "Scripts/Controller/PlayerController.h"
#include "Scripts/SoundObject.h"

#include <vector>

namespace Quarrystead::Scenes {

struct InventoryRig {
  Engine::Ref<Inventory::InventoryManager> inventory;
  Engine::Ref<Engine::GameObject> panel;
};

InventoryRig BuildInventory(Engine::Scene& scene, const Engine::Ref<BuildSystem::BuildManager>& manager,
                            const std::vector<BuildSystem::BlockDataRef>& kinds,
                            const Engine::Ref<Engine::Camera>& eye,
                            const Engine::Ref<Controller::PlayerController>& player,
                            SoundObjectRef shotSound);

}  // namespace Quarrystead::Scenes
