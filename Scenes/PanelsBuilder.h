// The game's named panels: "Inventory" (the block grid, on I and its slots),
// "BuildMenu" (the build menu, on B and its button, reported to analytics) and
// "Pause" (Escape or the pause button; pauses the game) with Resume, Settings
// and Quit, and the settings page saved to the user's config folder.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Button.h"
#include "Scenes/DesktopHudBuilder.h"
#include "Scenes/InventoryBuilder.h"
#include "Scripts/Controller/PlayerController.h"
#include "Scripts/UI/CursorHold.h"
#include "Scripts/UI/PanelManager.h"
#include "Scripts/UI/SettingsMenu.h"

#include <functional>
#include <optional>
#include <string>

namespace Quarrystead::Scenes {

struct PanelParts {
  Engine::Ref<UI::PanelManager> manager;
  Engine::Ref<Engine::GameObject> pausePanel;
  Engine::Ref<Engine::GameObject> settingsPage;  // inside the pause panel
  Engine::Ref<Engine::Button> pauseButton;
  Engine::Ref<UI::SettingsMenu> settings;
  Engine::Ref<UI::CursorHold> cursor;  // the captured look in force; its `hold` is the window's to set
  Engine::Ref<Engine::GameObject> frameRate;  // what "show frame rate" shows (may be none)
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
  DesktopHudParts desktop;  // the crosshair and controls page of the chosen mouse look
  // The phone scheme looks with a finger: it leaves the mouse look to drags.
  bool phone = false;
  // The game mode's controls: the captured look holds the cursor only while they are up.
  Engine::Ref<Engine::GameObject> gameControls;
  Engine::Ref<Engine::GameObject> frameRate;  // the frame-rate figures, shown while the setting is on
};

struct PanelOptions {
  std::string settingsPath;    // empty: the user's config folder
  std::function<void()> quit;  // the Quit button; none: it only logs
  // The command line's mouse look (true: captured): wins over the saved choice
  // for this run, and is not saved; empty: the saved choice.
  std::optional<bool> capturedMouse;
};

PanelParts BuildPanels(Engine::Scene& scene, const PanelHolder& holder, const PanelOptions& options = {});

}  // namespace Quarrystead::Scenes
