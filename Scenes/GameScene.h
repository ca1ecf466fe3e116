// Builds the game scene from Assets/ data: the ground plane, the player's view,
// the building manager with its outline and progress bar, and the block kinds.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Canvas.h"
#include "Scenes/AssetsFolder.h"
#include "Scenes/BlockKinds.h"
#include "Scripts/BuildSystem/BlockData.h"
#include "Scripts/BuildSystem/BuildManager.h"
#include "Scripts/BuildSystem/InventoryManager.h"
#include "Scripts/Controller/PlayerController.h"

#include <optional>

#include <string>
#include <vector>

namespace Quarrystead::Scenes {

struct GameScene {
  Engine::Ref<BuildSystem::BuildManager> manager;
  Engine::Ref<Engine::Camera> camera;  // the player's eye
  Engine::Ref<Controller::PlayerController> player;
  Engine::Ref<Inventory::InventoryManager> inventory;
  Engine::Ref<Engine::Canvas> canvas;
  std::vector<BlockKindData> kinds;
  std::vector<BuildSystem::BlockDataRef> blockDatas;  // in the order of kinds
  std::string error;                                  // empty when the scene is built

  // The record of a kind by name (any case), or none.
  BuildSystem::BlockDataRef Kind(const std::string& name) const;
};

struct GameSceneOptions {
  std::string assets = AssetsFolder();
  // Forces the phone control scheme on or off; empty asks the window.
  std::optional<bool> phone;
};

GameScene BuildGameScene(Engine::Scene& scene, const GameSceneOptions& options = {});

}  // namespace Quarrystead::Scenes
