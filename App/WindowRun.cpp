// The windowed game.
#include "App/WindowRun.h"

#include "App/ExitCodes.h"
#include "Engine/Input/Input.h"
#include "Engine/Platform/Application.h"
#include "Engine/UI/EventSystem.h"
#include "Scenes/GameScene.h"

#include <cstdio>

namespace Quarrystead::App {

int RunWindow(const WindowOptions& options) {
  Engine::Application::Settings settings;
  settings.width = options.width;
  settings.height = options.height;
  settings.platform = options.mobile ? Engine::PlatformKind::Phone : Engine::PlatformKind::Desktop;
  auto app = Engine::Application::Create(settings);
  if (!app) return -1;

  Engine::Scene scene;
  Engine::Input input;
  app->Attach(scene, input);  // input first: the event system reads its snapshot
  // The window lets go of the scene and its input before they go; the scene
  // goes while the GL context is still there.
  struct DetachFirst {
    Engine::Application& app;
    ~DetachFirst() { app.Detach(); }
  } detachFirst{*app};
  Engine::EventSystem events(scene);
  events.Attach();
  Scenes::GameScene game = Scenes::BuildGameScene(scene);
  if (!game.error.empty()) {
    std::fprintf(stderr, "%s\n", game.error.c_str());
    return kExitBadData;
  }
  app->Run(options.frames);
  if (!options.screenshot.empty()) {
    if (!app->Screenshot(options.screenshot)) return 1;
    std::fprintf(stderr, "[info] screenshot written to %s\n", options.screenshot.c_str());
  }
  return 0;
}

}  // namespace Quarrystead::App
