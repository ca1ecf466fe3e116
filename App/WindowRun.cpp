// The windowed game.
#include "App/WindowRun.h"

#include "App/ExitCodes.h"
#include "Engine/Input/Input.h"
#include "Engine/Platform/Application.h"
#include "Engine/World/StandardServices.h"
#include "Scenes/GameScene.h"

#include <cstdio>

namespace Quarrystead::App {

// Opens a window, builds the game scene in it, runs the game and turns the outcome into an exit
// code. The scene is attached to the window before BuildGameScene fills it, and the game's hooks
// for quitting, screenshots and mouse capture are tied to the window before Run starts.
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
    // Locals are destroyed in reverse order, so this runs before the scene's destructor, and `app`
    // goes last.
    ~DetachFirst() { app.Detach(); }
  } detachFirst{*app};
  Scenes::GameSceneOptions sceneOptions;
  sceneOptions.ads = options.ads;
  sceneOptions.panels = options.panels;
  // The hooks below keep this plain pointer, which holds because `app` outlives both `game` and
  // the scene.
  Engine::Application* window = app.get();
  sceneOptions.panels.quit = [window] { window->Quit(); };
  Scenes::GameScene game = Scenes::BuildGameScene(scene, sceneOptions);
  if (!game.error.empty()) {
    std::fprintf(stderr, "%s\n", game.error.c_str());
    return kExitBadData;
  }
  game.desktop.screenshots->capture = [window](const std::string& path) { return window->Screenshot(path); };
  game.panels.cursor->hold = [window](bool on) { return window->SetMouseCaptured(on); };
  app->Run(options.frames);
  if (!options.screenshot.empty()) {
    if (!app->Screenshot(options.screenshot)) return 1;
    std::fprintf(stderr, "[info] screenshot written to %s\n", options.screenshot.c_str());
  }
  return 0;
}

}  // namespace Quarrystead::App
