// The headless game: scripted input, offline audio, the game scene.
#include "App/HeadlessRun.h"

#include "App/Scenario.h"
#include "Engine/Audio/OfflineAudioDevice.h"
#include "Engine/Input/Input.h"
#include "Engine/UI/EventSystem.h"
#include "Scenes/GameScene.h"

#include <cstdio>

namespace Quarrystead::App {

int RunHeadless(const HeadlessOptions& options) {
  Engine::Scene scene;
  auto script = std::make_shared<Engine::ScriptedInputSource>();
  Engine::Input input(script);
  input.AttachTo(scene);
  input.SetScreenSize(options.width, options.height);
  Engine::EventSystem events(scene);
  events.Attach();
  Engine::OfflineAudioDevice speakers(scene.audio());
  scene.onAfterLateUpdate = [&] { speakers.Advance(scene.time().unscaledDeltaTime); };

  Scenes::GameScene game = Scenes::BuildGameScene(scene);
  if (!game.error.empty()) {
    std::fprintf(stderr, "%s\n", game.error.c_str());
    return 1;
  }
  if (options.script.empty()) {
    scene.Step(options.frames);
    return 0;
  }
  ScenarioContext ctx{scene, *script, game};
  ScenarioRunner runner(ctx);
  return runner.RunFile(options.script) ? 0 : 1;
}

}  // namespace Quarrystead::App
