// Blueprints in the game scene: the build menu and its button, the construction
// mode with its build camera and building controls, and the game-mode root that
// building mode hides (the player's controls, the inventory, the building tool).
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/RectTransform.h"
#include "Scenes/BlockKinds.h"
#include "Scenes/Blueprints.h"
#include "Scripts/BuildSystem/BlockData.h"
#include "Scripts/BuildSystem/BuildManager.h"
#include "Scripts/BuildSystem/BlueprintSaver.h"
#include "Scripts/BuildSystem/BuildingConstruction.h"

#include <functional>
#include <string>
#include <vector>

namespace Quarrystead::Scenes {

struct BlueprintParts {
  Engine::Ref<BuildSystem::BuildingConstruction> construction;
  Engine::Ref<Engine::GameObject> gameMode;    // what building mode hides
  Engine::Ref<Engine::GameObject> buildCanvas;  // the building controls
  Engine::Ref<Engine::Camera> buildCamera;
  Engine::Ref<Engine::Button> menuButton;
  Engine::Ref<Engine::GameObject> menuPanel;
  Engine::Ref<Engine::RectTransform> menuContent;
  Engine::Ref<BuildSystem::BlueprintSaver> saver;
  // Adds a blueprint to the menu (after the others) and to the choices; one
  // from a file already shown replaces that entry's building.
  std::function<void(const BlueprintEntry&)> addToMenu;
};

// What the blueprints take from the parts before them.
struct BlueprintHolder {
  Engine::Ref<Engine::GameObject> player;  // hidden in building mode; blueprints stand at its feet
  // The building tool: it sees ghost blocks (to refuse them) and is hidden in building mode.
  Engine::Ref<BuildSystem::BuildManager> manager;
  // Roots of the game's on-screen controls, moved under the game-mode root.
  std::vector<Engine::Ref<Engine::GameObject>> gameControls;
  std::vector<BlockKindData> kinds;
  std::vector<BuildSystem::BlockDataRef> blockDatas;  // in the order of kinds
};

struct BlueprintOptions {
  std::string shippedFolder;
  std::string userFolder = BuildSystem::UserBlueprintFolder();
  // The game's data: the shipped blueprints' icons in Icons/ (a saved one's lies
  // beside its file, drawn at save time with the kinds' textures).
  std::string assets;
};

BlueprintParts BuildBlueprints(Engine::Scene& scene, const BlueprintHolder& holder, const BlueprintOptions& options);

}  // namespace Quarrystead::Scenes
