// The windowed game.
#include "App/WindowRun.h"

#include "App/ExitCodes.h"
#include "Engine/Input/Input.h"
#include "Engine/Platform/Application.h"
#include "Engine/World/StandardServices.h"
#include "Scenes/GameScene.h"

#include <cstdio>

namespace Quarrystead::App {

namespace {

// Holds the cursor for the captured look, and lets it go while the grid or the
// pause menu is up: their entries are chosen with a visible cursor.
class MouseCapture : public Engine::Component {
 public:
  Engine::Application* app = nullptr;
  Engine::Ref<Engine::GameObject> grid;
  Engine::Ref<Engine::GameObject> pause;

 protected:
  void Update() override {
    const bool hold = !(grid && grid->activeInHierarchy()) && !(pause && pause->activeInHierarchy());
    if (app == nullptr || hold == app->mouseCaptured() || (hold && refused_)) return;
    // A system that cannot hold the cursor says so once; the look then turns
    // with the free cursor's movement.
    if (!app->SetMouseCaptured(hold) && hold) refused_ = true;
  }

 private:
  bool refused_ = false;
};

}  // namespace

int RunWindow(const WindowOptions& options) {
  Engine::Application::Settings settings;
  settings.width = options.width;
  settings.height = options.height;
  settings.platform = options.mobile ? Engine::PlatformKind::Phone : Engine::PlatformKind::Desktop;
  auto app = Engine::Application::Create(settings);
  if (!app) return -1;

  Engine::Scene scene{Engine::StandardServices};
  app->Attach(scene);
  // The window lets go of the scene before it goes; the scene goes while the
  // GL context is still there.
  struct DetachFirst {
    Engine::Application& app;
    ~DetachFirst() { app.Detach(); }
  } detachFirst{*app};
  Scenes::GameSceneOptions sceneOptions;
  sceneOptions.capturedMouse = options.capturedMouse;
  sceneOptions.ads = options.ads;
  sceneOptions.panels = options.panels;
  Engine::Application* window = app.get();
  sceneOptions.panels.quit = [window] { window->Quit(); };
  Scenes::GameScene game = Scenes::BuildGameScene(scene, sceneOptions);
  if (!game.error.empty()) {
    std::fprintf(stderr, "%s\n", game.error.c_str());
    return kExitBadData;
  }
  game.desktop.screenshots->capture = [window](const std::string& path) { return window->Screenshot(path); };
  if (options.capturedMouse) {
    auto hold = scene.CreateGameObject("MouseCapture")->AddComponent<MouseCapture>();
    hold->app = window;
    hold->grid = game.inventory.panel;
    hold->pause = game.panels.pausePanel;
  }
  app->Run(options.frames);
  if (!options.screenshot.empty()) {
    if (!app->Screenshot(options.screenshot)) return 1;
    std::fprintf(stderr, "[info] screenshot written to %s\n", options.screenshot.c_str());
  }
  return 0;
}

}  // namespace Quarrystead::App
