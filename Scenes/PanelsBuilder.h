// The game's named panels: "Inventory" (the block grid, on I and its slots),
// "BuildMenu" (the build menu, on B and its button, reported to analytics) and
// "Pause" (Escape or the pause button; pauses the game) with Resume, Settings
// and Quit, the settings page saved to the user's config folder, and the
// frame-rate label the settings switch on.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Button.h"
#include "Scenes/InventoryBuilder.h"
#include "Scripts/Controller/PlayerController.h"
#include "Scripts/UI/PanelManager.h"
#include "Scripts/UI/SettingsMenu.h"

#include <functional>
#include <string>

namespace Quarrystead::Scenes {

struct PanelParts {
  Engine::Ref<UI::PanelManager> manager;
  Engine::Ref<Engine::GameObject> pausePanel;
  Engine::Ref<Engine::GameObject> settingsPage;  // inside the pause panel
  Engine::Ref<Engine::Button> pauseButton;
  Engine::Ref<UI::SettingsMenu> settings;
  Engine::Ref<Engine::GameObject> frameRateLabel;
};

// What the panels take from the parts before them (any may be none).
struct PanelHolder {
  const InventoryParts* inventory = nullptr;
  Engine::Ref<Engine::Button> buildMenuButton;
  Engine::Ref<Engine::GameObject> buildMenuPanel;
  // Whether building mode is on: Escape then cancels the blueprint instead.
  std::function<bool()> building;
  // What the settings drive.
  Engine::Ref<Controller::PlayerController> controller;
  Engine::Ref<Engine::Camera> camera;
};

struct PanelOptions {
  std::string settingsPath;    // empty: the user's config folder
  std::function<void()> quit;  // the Quit button; none: it only logs
};

PanelParts BuildPanels(Engine::Scene& scene, const PanelHolder& holder, const PanelOptions& options = {});

}  // namespace Quarrystead::Scenes
