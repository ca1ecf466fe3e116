// Scenario runs: a text file of timed input and console commands, one per line,
// played against the game scene at the fixed step. Tests drive whole games with it.
// The commands are one table (ScenarioCommands.cpp): a name, its arguments, a handler.
#pragma once

#include "App/ScenarioArgs.h"
#include "Engine/Core/Scene.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Scenes/GameScene.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quarrystead::App {

// One frame drawn off screen: how long it took (the GPU waited for) and what it sent.
struct DrawnFrame {
  double ms = 0.0;
  std::size_t triangles = 0;
  int drawCalls = 0;
};

// What `render N` measured, until the next `dump` reports it.
struct RenderTimes {
  int frames = 0;
  double medianMs = 0.0, p99Ms = 0.0;
  std::size_t triangles = 0;  // of the last frame
  int drawCalls = 0;
};

struct ScenarioContext {
  Engine::Scene& scene;
  Engine::ScriptedInputSource& input;
  Scenes::GameScene& game;
  // Writes a PNG of the current view; null when no renderer is running.
  std::function<bool(const std::string&)> screenshot;
  // Draws the current view once off screen, waiting for the GPU; false when
  // there is no renderer.
  std::function<bool(DrawnFrame&)> draw{};
  float dt = 1.0f / 60.0f;
  // Called after every frame the runner runs; false (with `error` set) stops
  // the command that ran it (the bot checks the world's invariants here).
  std::function<bool(std::string& error)> afterFrame;
  // Real milliseconds of each frame run since the last `dump` (without drawing).
  std::vector<float> frameMs{};
  std::optional<RenderTimes> render{};
};

class ScenarioRunner;
using ScenarioArgs = std::vector<ArgValue>;

// One row of the command table. `name` may be two words ("mouse down"): the
// line's first words select the row, the rest are its arguments.
struct ScenarioCommand {
  std::string_view name;
  std::vector<ArgRule> args;
  // Runs the command; false with `error` set when it cannot.
  bool (*run)(ScenarioRunner& runner, const ScenarioArgs& args, std::string& error);
};

// Every command scenario files know.
std::span<const ScenarioCommand> ScenarioCommands();

struct ScenarioLine {
  const ScenarioCommand* command = nullptr;  // none for a blank or comment line
  ScenarioArgs args;
};

// Reads one line against the command table without running it: false with
// `error` set for an unknown command or a malformed line.
bool ParseScenarioLine(std::string_view line, ScenarioLine& out, std::string& error);

class ScenarioRunner {
 public:
  explicit ScenarioRunner(ScenarioContext& ctx) : ctx_(ctx) {}
  // Runs every line of the file; on the first bad line prints "FILE:LINE: why"
  // to standard error and returns false.
  bool RunFile(const std::string& path);
  // Runs one line; false with `error` set when it cannot be run.
  bool RunLine(std::string_view line, std::string& error);

  // ---- for the commands ----
  ScenarioContext& context() { return ctx_; }
  // Runs `n` frames. `plan(i)`, when given, plans the input of the i-th of them
  // (from 0) just before it runs, so a long gesture never waits in memory whole.
  // False when the run would pass the frames the input's clock can count.
  bool Frames(int n, std::string& error, const std::function<void(int)>& plan = {});
  // Frames that make `seconds` at the fixed step.
  int FramesFor(float seconds) const;
  // The screen centre of the control whose object has this name.
  bool ControlCentre(const std::string& name, Engine::vec2& centre, std::string& error) const;

 private:
  ScenarioContext& ctx_;
};

// Writes the world as JSON (see the README's scenario section); false with
// `error` set when the file cannot be written in full.
bool DumpWorld(const ScenarioContext& ctx, const std::string& path, std::string& error);

}  // namespace Quarrystead::App
