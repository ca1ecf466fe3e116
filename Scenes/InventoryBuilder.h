// The inventory in the game scene: the quick-slot row (slot 0 the gun, then
// block slots) and the grid of block kinds in a panel that an empty slot opens.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/UI/Button.h"
#include "Engine/UI/Canvas.h"
#include "Scenes/HudParts.h"
#include "Scripts/BuildSystem/BlockData.h"
#include "Scripts/BuildSystem/BuildManager.h"
#include "Scripts/BuildSystem/InventoryManager.h"
#include "Scripts/BuildSystem/Slot.h"

#include <vector>

namespace Quarrystead::Scenes {

struct InventoryParts {
  Engine::Ref<Inventory::InventoryManager> inventory;
  Engine::Ref<Engine::Canvas> canvas;
  std::vector<Engine::Ref<Inventory::Slot>> slots;
  Engine::Ref<Engine::GameObject> panel;    // the grid's panel, hidden until a slot opens it
  Engine::Ref<Engine::GameObject> content;  // the grid itself
  Engine::Ref<Engine::Button> closeButton;  // on the grid's panel
};

struct InventoryOptions {
  int slots = 6;
  bool slot0IsWeapon = true;
  Engine::vec4 selectedColor{0.98f, 0.78f, 0.22f, 0.9f};
  Engine::vec4 unselectedColor = kHudPanel;
  Engine::vec4 outlineColor = kHudPanel;  // before a slot is first selected or left
};

// One entry of the grid: an icon button the inventory fills with a block kind.
Engine::TemplateRef ItemTemplate();

// `manager` may be none: the grid then chooses for nobody.
InventoryParts BuildInventory(Engine::Scene& scene, const Engine::Ref<BuildSystem::BuildManager>& manager,
                              const std::vector<BuildSystem::BlockDataRef>& kinds,
                              const InventoryOptions& options = {});

}  // namespace Quarrystead::Scenes
