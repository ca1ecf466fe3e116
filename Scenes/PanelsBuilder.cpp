// The panel manager with its panels, the pause menu and the settings page.
#include "Scenes/PanelsBuilder.h"

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Core/Log.h"
#include "Engine/Platform/Application.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/CloseOnKeys.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/KeyBinding.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"
#include "Scenes/HudParts.h"

namespace Quarrystead::Scenes {

using Engine::Ref;
using Engine::RectTransform;
using Engine::vec2;
using Engine::vec4;
using UI::Setting;

namespace {

constexpr vec4 kButton{0.2f, 0.24f, 0.32f, 0.95f};

Ref<Engine::Button> MakeButton(Engine::Scene& scene, const std::string& name, RectTransform* parent, vec2 anchor,
                               vec2 size, vec2 position, const std::string& caption, int fontSize = 24) {
  return HudButton(scene, name, parent, anchor, size, position, caption, fontSize, kButton);
}

Ref<Engine::Text> MakeLabel(Engine::Scene& scene, const std::string& name, RectTransform* parent, vec2 anchor,
                            vec2 size, vec2 position, const std::string& text, int fontSize,
                            Engine::TextAnchor align = Engine::TextAnchor::MiddleLeft) {
  auto rt = HudRect(scene, name, parent, anchor, size, position);
  auto t = rt->gameObject().AddComponent<Engine::Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->alignment = align;
  t->color = {1, 1, 1, 0.95f};
  t->raycastTarget = false;
  return t;
}

// One row of the settings page: a name, and either "-" value "+" or one switch.
void SettingRow(Engine::Scene& scene, RectTransform* page, int row, const std::string& stem, const std::string& title,
                Setting which, bool isSwitch, const Ref<UI::SettingsMenu>& menu) {
  const float y = -70.0f - 62.0f * static_cast<float>(row);
  MakeLabel(scene, stem + "Name", page, vec2(0, 1), vec2(230, 50), vec2(20, y), title, 22);
  auto change = [menu, which](int steps) {
    return [menu, which, steps] {
      if (menu) menu->Change(which, steps);
    };
  };
  if (isSwitch) {
    auto button = MakeButton(scene, stem + "Button", page, vec2(0, 1), vec2(150, 50), vec2(262, y), "");
    auto label = button->gameObject().GetComponentInChildren<Engine::Text>();
    menu->labels[static_cast<int>(which)] = label;
    button->onClick.AddListener(change(1));
    return;
  }
  MakeButton(scene, stem + "DownButton", page, vec2(0, 1), vec2(50, 50), vec2(262, y), "-", 28)
      ->onClick.AddListener(change(-1));
  menu->labels[static_cast<int>(which)] =
      MakeLabel(scene, stem + "Value", page, vec2(0, 1), vec2(110, 50), vec2(316, y), "", 22,
                Engine::TextAnchor::MiddleCenter);
  MakeButton(scene, stem + "UpButton", page, vec2(0, 1), vec2(50, 50), vec2(430, y), "+", 28)
      ->onClick.AddListener(change(1));
}

// What the settings change in the running game.
std::function<void(const UI::GameSettings&)> Applier(Engine::Scene& scene, const PanelHolder& holder,
                                                     const Ref<Engine::GameObject>& frameRate,
                                                     const Ref<UI::CursorHold>& cursor) {
  Ref<Controller::PlayerController> controller = holder.controller;
  const bool phone = holder.phone;
  const DesktopHudParts desktop = holder.desktop;
  Ref<Engine::Camera> camera = holder.camera;
  // The controller's own look speeds are what a sensitivity of 1 means.
  const float mouse = controller ? controller->cameraSensitivityPC : 0.0f;
  const float touch = controller ? controller->cameraSensitivity : 0.0f;
  Engine::AudioMixer* mixer = &scene.audio();
  return [controller, camera, mouse, touch, mixer, frameRate, desktop, cursor, phone](const UI::GameSettings& s) {
    if (controller) {
      controller->cameraSensitivityPC = mouse * s.lookSensitivity;
      controller->cameraSensitivity = touch * s.lookSensitivity;
    }
    // The choice is kept for the desktop; the phone scheme looks by drags.
    const bool captured = s.capturedMouse && !phone;
    if (cursor) cursor->captured = captured;
    ShowMouseLook(desktop, captured);
    if (camera) camera->fieldOfView = s.fieldOfView;
    mixer->SetMasterVolume(s.masterVolume);
    if (auto* app = Engine::Application::Current(); app && app->videoDriver() != "offscreen" &&
                                                     app->fullscreen() != s.fullScreen)
      app->SetFullscreen(s.fullScreen);
    if (frameRate) frameRate->SetActive(s.showFrameRate);
  };
}

}  // namespace

PanelParts BuildPanels(Engine::Scene& scene, const PanelHolder& holder, const PanelOptions& options) {
  PanelParts parts;
  // Over the game's controls, under the no-internet cover.
  auto canvas = HudCanvas(scene, "PauseCanvas", 60);
  auto root = canvas->rectTransform();
  auto manager = canvas->gameObject().AddComponent<UI::PanelManager>();
  parts.manager = manager;
  auto open = [manager](std::string name) {
    return [manager, name] {
      if (manager) manager->OpenPanel(name);
    };
  };
  auto close = [manager](std::string name) {
    return [manager, name] {
      if (manager) manager->ClosePanel(name);
    };
  };

  // The inventory's grid opens and closes through the manager.
  if (holder.inventory && holder.inventory->panel) {
    manager->panels.push_back({"Inventory", holder.inventory->panel, Engine::KeyCode::I, false, std::nullopt});
    // Escape is the pause menu's key: it closes the grid through the manager.
    if (auto keys = holder.inventory->panel->GetComponent<Engine::CloseOnKeys>()) keys->closeOnEscape = false;
    if (auto& inv = holder.inventory->inventory) {
      // A slot asking again for the grid it already shows leaves it be (its
      // number key closes it again when let go).
      Ref<Engine::GameObject> grid = holder.inventory->panel;
      inv->openInventoryEvents.RemoveAllListeners();
      inv->openInventoryEvents.AddListener([manager, grid] {
        if (manager && grid && !grid->activeSelf()) manager->OpenPanel("Inventory");
      });
    }
    if (auto& x = holder.inventory->closeButton) {
      x->onClick.RemoveAllListeners();
      x->onClick.AddListener(close("Inventory"));
    }
  }
  if (holder.buildMenuPanel) {
    // B is the button's own shortcut: it presses the button, which opens the
    // panel and reports it; a key of the panel as well would open it twice.
    const bool shortcut = holder.buildMenuButton && holder.buildMenuButton->GetComponent<Engine::KeyBinding>();
    manager->panels.push_back({"BuildMenu", holder.buildMenuPanel, shortcut ? Engine::KeyCode::None : Engine::KeyCode::B,
                               false, std::nullopt});
    if (auto& b = holder.buildMenuButton) {
      b->onClick.RemoveAllListeners();
      b->onClick.AddListener(open("BuildMenu"));
      b->onClick.AddListener([manager] {
        if (manager) manager->SetEventBuildMenu();
      });
    }
  }

  // The pause menu: a dimmed screen, the menu on the left, settings on the right.
  auto pause = HudRect(scene, "PausePanel", root.Get(), vec2(0.5f), vec2(0), vec2(0));
  pause->Set(vec2(0), vec2(1), vec2(0.5f), vec2(0));
  HudPicture(*pause, {0.02f, 0.03f, 0.05f, 0.6f});
  auto box = HudRect(scene, "PauseMenu", pause.Get(), vec2(0.5f), vec2(760, 482), vec2(0));
  HudPicture(*box, {0.05f, 0.06f, 0.09f, 0.94f});
  MakeLabel(scene, "PauseTitle", box.Get(), vec2(0, 1), vec2(220, 50), vec2(24, -14), "Paused", 32);
  auto page = HudRect(scene, "SettingsPanel", box.Get(), vec2(1, 1), vec2(500, 462), vec2(-10, -10));
  HudPicture(*page, {0.09f, 0.11f, 0.16f, 0.95f});
  MakeLabel(scene, "SettingsTitle", page.Get(), vec2(0, 1), vec2(300, 40), vec2(20, -14), "Settings", 26);

  parts.frameRate = holder.frameRate;

  // The captured look is in force only while the player is at play (none of
  // the manager's panels up among other things); the settings choose it.
  parts.cursor = canvas->gameObject().AddComponent<UI::CursorHold>();
  parts.cursor->controller = holder.controller;
  parts.cursor->panels = manager;
  parts.cursor->gameControls = holder.gameControls;
  parts.cursor->crosshair = holder.desktop.crosshair;

  auto menu = page->gameObject().AddComponent<UI::SettingsMenu>();
  menu->path = options.settingsPath.empty() ? UI::DefaultSettingsPath() : options.settingsPath;
  menu->settings = UI::LoadGameSettings(menu->path);
  menu->capturedMouseThisRun = options.capturedMouse;
  menu->apply = Applier(scene, holder, holder.frameRate, parts.cursor);
  SettingRow(scene, page.Get(), 0, "Sensitivity", "Look sensitivity", Setting::LookSensitivity, false, menu);
  SettingRow(scene, page.Get(), 1, "MouseLook", "Mouse look", Setting::MouseLook, true, menu);
  SettingRow(scene, page.Get(), 2, "FieldOfView", "Field of view", Setting::FieldOfView, false, menu);
  SettingRow(scene, page.Get(), 3, "Volume", "Master volume", Setting::MasterVolume, false, menu);
  SettingRow(scene, page.Get(), 4, "FullScreen", "Full screen", Setting::FullScreen, true, menu);
  SettingRow(scene, page.Get(), 5, "FrameRate", "Show frame rate", Setting::ShowFrameRate, true, menu);
  menu->Refresh();  // the saved settings take effect at once
  parts.settings = menu;

  Ref<Engine::GameObject> pageObject = page->gameObject().Self();
  MakeButton(scene, "ResumeButton", box.Get(), vec2(0, 1), vec2(200, 60), vec2(24, -90), "Resume")
      ->onClick.AddListener(close("Pause"));
  MakeButton(scene, "SettingsButton", box.Get(), vec2(0, 1), vec2(200, 60), vec2(24, -170), "Settings")
      ->onClick.AddListener([pageObject] {
        if (pageObject) pageObject->SetActive(!pageObject->activeSelf());
      });
  auto quit = options.quit;
  MakeButton(scene, "QuitButton", box.Get(), vec2(0, 1), vec2(200, 60), vec2(24, -250), "Quit")
      ->onClick.AddListener([quit] {
        Engine::Log::Info("Quit");
        if (quit) quit();
      });
  page->gameObject().SetActive(false);
  pause->gameObject().SetActive(false);
  parts.pausePanel = pause->gameObject().Self();
  parts.settingsPage = pageObject;
  // The pause panel opens with the settings page folded away.
  Panel pausePanel{"Pause", parts.pausePanel, Engine::KeyCode::Escape, true, Engine::Event<>()};
  pausePanel.openEvents->AddListener([pageObject] {
    if (pageObject) pageObject->SetActive(false);
  });
  manager->panels.push_back(std::move(pausePanel));

  // Top right, beside the build menu's button (the figures take the top left).
  parts.pauseButton = MakeButton(scene, "PauseButton", root.Get(), vec2(1, 1), vec2(56, 56), vec2(-170, -20), "II");
  parts.pauseButton->onClick.AddListener(open("Pause"));

  if (holder.building) {
    auto building = holder.building;
    manager->keyAllowed = [building](const Panel& p) {
      return p.toggleKey != Engine::KeyCode::Escape || !building();
    };
  }
  return parts;
}

}  // namespace Quarrystead::Scenes
