// Scenario runs: a text file of timed input and console commands, one per line,
// played against the game scene at the fixed step. Tests drive whole games with it.
#pragma once

#include "Engine/Core/Scene.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Scenes/GameScene.h"

#include <functional>
#include <string>
#include <vector>

namespace Quarrystead::App {

struct ScenarioContext {
  Engine::Scene& scene;
  Engine::ScriptedInputSource& input;
  Scenes::GameScene& game;
  // Writes a PNG of the current view; null when no renderer is running.
  std::function<bool(const std::string&)> screenshot;
  float dt = 1.0f / 60.0f;
};

class ScenarioRunner {
 public:
  explicit ScenarioRunner(ScenarioContext& ctx) : ctx_(ctx) {}
  // Runs every line of the file; on the first bad line prints "FILE:LINE: why"
  // to standard error and returns false.
  bool RunFile(const std::string& path);
  // Runs one line; false with `error` set when it cannot be run.
  bool RunLine(const std::string& line, std::string& error);

 private:
  bool Execute(const std::vector<std::string>& w, std::string& error);
  void Frames(int n);
  int FramesFor(float seconds) const;
  bool ControlCentre(const std::string& name, Engine::vec2& centre, std::string& error) const;
  bool Dump(const std::string& path, std::string& error) const;

  ScenarioContext& ctx_;
};

}  // namespace Quarrystead::App
