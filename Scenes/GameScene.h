// Builds the game scene from Assets/ data, one part after another; each part's
// builder returns the handles of what it made, and the parts after it take them.
#pragma once

#include "Engine/Core/Scene.h"
#include "Scenes/AdsBuilder.h"
#include "Scenes/AssetsFolder.h"
#include "Scenes/BlockKinds.h"
#include "Scenes/DesktopHudBuilder.h"
#include "Scenes/BlockKindsBuilder.h"
#include "Scenes/BlueprintsBuilder.h"
#include "Scenes/BuildingBuilder.h"
#include "Scenes/ConnectivityBuilder.h"
#include "Scenes/EffectsBuilder.h"
#include "Scenes/GroundBuilder.h"
#include "Scenes/GunBuilder.h"
#include "Scenes/InventoryBuilder.h"
#include "Scenes/PanelsBuilder.h"
#include "Scenes/PlayerBuilder.h"
#include "Scripts/BuildSystem/BlockData.h"

#include <optional>
#include <string>
#include <vector>

namespace Quarrystead::Scenes {

// The parts, in the order BuildGameScene makes them. A new part is a builder
// (Scenes/<Part>Builder.h: options in, a struct of handles out), a member here,
// and one line in BuildGameScene.
struct GameScene {
  GroundParts ground;
  PlayerParts player;
  ConnectivityParts connectivity;
  EffectParts effects;
  BuildingParts building;
  BlockKindParts blocks;
  InventoryParts inventory;
  GunParts gun;
  BlueprintParts blueprints;
  DesktopHudParts desktop;
  AdParts ads;
  PanelParts panels;

  std::vector<BlockKindData> kinds;  // as blocks.json gives them
  std::string error;                 // empty when the scene is built

  // The record of a kind by name (any case), or none.
  BuildSystem::BlockDataRef Kind(const std::string& name) const;
};

struct GameSceneOptions {
  std::string assets = AssetsFolder();
  // Forces the phone control scheme on or off; empty asks the window.
  std::optional<bool> phone;
  // The player's own blueprints; empty reads none.
  std::string userBlueprints = BuildSystem::UserBlueprintFolder();
  AdOptions ads;
  PanelOptions panels;
};

GameScene BuildGameScene(Engine::Scene& scene, const GameSceneOptions& options = {});

}  // namespace Quarrystead::Scenes
