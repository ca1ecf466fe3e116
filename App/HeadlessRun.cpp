// The headless game: scripted input, offline audio, the game scene.
#include "App/HeadlessRun.h"

#include "App/Bot.h"
#include "App/ExitCodes.h"
#include "App/Scenario.h"
#include "App/ScenarioFile.h"
#include "Engine/Audio/OfflineAudioDevice.h"
#include "Engine/Input/Input.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/GlRenderer.h"
#include "Engine/Services/Reachability.h"
#include "Engine/World/StandardServices.h"
#include "Scenes/GameScene.h"

#include <chrono>
#include <cstdio>

namespace Quarrystead::App {

namespace {
// Whether a scenario file asks for a picture.
bool WantsPictures(const std::string& script) {
  ScenarioFile file;
  std::string line, error;
  if (script.empty() || !file.Open(script, error)) return false;
  while (file.Next(line, error) == ScenarioFile::Read::Line) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (line.compare(first, 10, "screenshot") == 0 || line.compare(first, 7, "render ") == 0) return true;
  }
  return false;
}
}  // namespace

int RunHeadless(const HeadlessOptions& options) {
  Engine::Scene scene{Engine::StandardServices};
  auto script = std::make_shared<Engine::ScriptedInputSource>();
  Engine::Input& input = scene.input();
  input.SetSource(script);
  input.SetScreenSize(options.width, options.height);
  Engine::OfflineAudioDevice speakers(scene.audio());
  scene.SetAudioOutput(&speakers);

  // Pictures come from an off-screen GL context; it draws only when asked, and
  // the scenario keeps its own input. Made before the scene when the run will
  // want pictures, so the inventory's icons are drawn too; else on first use.
  std::unique_ptr<Engine::Application> camera;
  auto openCamera = [&] {
    if (camera) return true;
    Engine::Application::Settings s;
    s.width = options.width;
    s.height = options.height;
    s.offscreen = true;
    s.audio = false;
    camera = Engine::Application::Create(s);
    if (!camera) return false;
    camera->Attach(scene);
    input.SetSource(script);
    scene.SetRenderer(nullptr);
    return true;
  };
  if (!options.screenshot.empty() || WantsPictures(options.script)) openCamera();
  auto screenshot = [&](const std::string& path) { return openCamera() && camera->Screenshot(path); };
  auto draw = [&](DrawnFrame& out) {
    if (!openCamera()) return false;
    const auto start = std::chrono::steady_clock::now();
    if (!camera->DrawOffscreen()) return false;
    out.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    out.triangles = camera->renderer().stats().triangles;
    out.drawCalls = camera->renderer().stats().drawCalls;
    return true;
  };

  // Runs are the same on every machine: a network is there unless a scenario
  // says `network offline`.
  Engine::Reachability::SetOverride(Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  Scenes::GameSceneOptions sceneOptions;
  sceneOptions.phone = options.mobile;
  sceneOptions.ads = options.ads;
  sceneOptions.panels = options.panels;
  Scenes::GameScene game = Scenes::BuildGameScene(scene, sceneOptions);
  if (!game.error.empty()) {
    std::fprintf(stderr, "%s\n", game.error.c_str());
    return kExitBadData;
  }
  game.desktop.screenshots->capture = screenshot;  // F12 in a scenario draws off screen too
  bool ok = true;
  if (options.botFrames > 0) {
    ScenarioContext ctx{scene, *script, game, screenshot, draw};
    ScenarioRunner runner(ctx);
    const BotReport report = RunBot(runner, options.botFrames, options.seed, options.width, options.height);
    if (!report.failure.empty()) {
      std::fprintf(stderr, "%s\n", report.failure.c_str());
      if (camera) camera->Detach();
      return kExitWorldBroken;
    }
  } else if (options.script.empty()) {
    scene.Step(options.frames);
  } else {
    ScenarioContext ctx{scene, *script, game, screenshot, draw};
    ScenarioRunner runner(ctx);
    ok = runner.RunFile(options.script);
  }
  if (ok && !options.screenshot.empty()) {
    ok = screenshot(options.screenshot);
    if (ok) std::fprintf(stderr, "[info] screenshot written to %s\n", options.screenshot.c_str());
  }
  if (camera) camera->Detach();
  return ok ? 0 : 1;
}

}  // namespace Quarrystead::App
