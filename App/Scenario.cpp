// Reading and running scenario lines: the file, the command lookup, the frames.
#include "App/Scenario.h"

#include "App/ScenarioFile.h"
#include "Engine/UI/RectTransform.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace Quarrystead::App {

namespace {

// Everything from the first '#' on is dropped, even in the middle of a word, so "tap 5#x" gives
// "tap" and "5". Without a '#', find returns npos and substr keeps the whole line.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in(std::string(line.substr(0, line.find('#'))));
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// How many of the line's first words the row's name takes; 0 when it does not match.
std::size_t Matches(const ScenarioCommand& c, const std::vector<std::string>& w) {
  // Reads w[0] unchecked, so the caller must have ruled out an empty line. For the row "mouse
  // down", the words "mouse down 1" give 2, while "mouse" alone gives 0 and ends up in GroupForms.
  const auto space = c.name.find(' ');
  if (space == std::string_view::npos) return w[0] == c.name ? 1 : 0;
  return w.size() >= 2 && w[0] == c.name.substr(0, space) && w[1] == c.name.substr(space + 1) ? 2 : 0;
}

// "mouse down [BUTTON], mouse up [BUTTON] or ...": the forms of a two-word group.
std::string GroupForms(std::string_view group) {
  std::vector<std::string> forms;
  // The space test after the prefix keeps a longer single word that merely starts with the group's
  // letters out of the list.
  for (const ScenarioCommand& c : ScenarioCommands())
    if (c.name.size() > group.size() && c.name.substr(0, group.size()) == group &&
        c.name[group.size()] == ' ') {
      const std::string usage = Usage(c.args);
      forms.push_back(std::string(c.name) + (usage.empty() ? "" : " " + usage));
    }
  std::string out;
  for (std::size_t i = 0; i < forms.size(); ++i)
    out += (i == 0 ? "" : i + 1 == forms.size() ? " or " : ", ") + forms[i];
  return out;
}

}  // namespace

bool ParseScenarioLine(std::string_view line, ScenarioLine& out, std::string& error) {
  out = {};
  const auto w = Words(line);
  // A blank or comment-only line succeeds with a null command, which RunLine treats as nothing to
  // do.
  if (w.empty()) return true;
  // The first matching row decides, and its argument errors are final; a one-word row placed
  // before a two-word row with the same first word would hide it.
  for (const ScenarioCommand& c : ScenarioCommands()) {
    const std::size_t taken = Matches(c, w);
    if (taken == 0) continue;
    out.command = &c;
    return ReadArgs(c.name, c.args, std::span(w).subspan(taken), out.args, error);
  }
  const std::string forms = GroupForms(w[0]);
  if (!forms.empty())
    error = fmt::format("malformed '{}' command: needs {}", Shown(w[0]), forms);
  else
    error = "unknown command '" + Shown(w[0]) + "'";
  return false;
}

bool ScenarioRunner::RunFile(const std::string& path) {
  ScenarioFile file;
  std::string error;
  if (!file.Open(path, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  for (std::string line;;) {
    const auto read = file.Next(line, error);
    if (read == ScenarioFile::Read::End) return true;
    // RunLine is reached only when a line was really read, and both kinds of failure leave their
    // reason in the same `error`.
    if (read == ScenarioFile::Read::Failed || !RunLine(line, error)) {
      std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), file.lineNumber(), error.c_str());
      return false;
    }
  }
}

bool ScenarioRunner::RunLine(std::string_view line, std::string& error) {
  ScenarioLine parsed;
  if (!ParseScenarioLine(line, parsed, error)) return false;
  return !parsed.command || parsed.command->run(*this, parsed.args, error);
}

bool ScenarioRunner::Frames(int n, std::string& error, const std::function<void(int)>& plan) {
  // Input frames are counted in an int; two spare for a release planned past the end.
  if (n > std::numeric_limits<int>::max() - 2 - ctx_.input.frame()) {
    error = fmt::format("the run would pass {} frames, more than it can count",
                        std::numeric_limits<int>::max() - 2);
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (plan) plan(i);
    const auto start = std::chrono::steady_clock::now();
    ctx_.scene.Frame(ctx_.dt);
    // Recorded before afterFrame runs, so the check's own time is left out and a frame that fails
    // it is still counted.
    ctx_.frameMs.push_back(
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (ctx_.afterFrame && !ctx_.afterFrame(error)) return false;
  }
  return true;
}

int ScenarioRunner::FramesFor(float seconds) const {
  // Rounds to the nearest frame: at 1/60 s, 0.5 s gives 30, 0.01 s gives 1 and 0.005 s gives 0.
  // Negative times also give 0.
  return static_cast<int>(std::lround(std::max(0.0f, seconds) / ctx_.dt));
}

bool ScenarioRunner::ControlCentre(const std::string& name, Engine::vec2& centre,
                                   std::string& error) const {
  auto object = ctx_.scene.Find(name);
  // A missing object and an object without a RectTransform end in the same error.
  auto rect = object ? object->GetComponent<Engine::RectTransform>() : nullptr;
  if (!rect) {
    error = "no control named '" + Shown(name) + "'";
    return false;
  }
  const Engine::Rect r = rect->screenRect();
  centre = r.min() + r.size() * 0.5f;
  return true;
}

}  // namespace Quarrystead::App
