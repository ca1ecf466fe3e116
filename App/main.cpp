// Quarrystead's executable. Until the window lands it runs a headless
// demonstration: a small quarry whose tower loses its foot and collapses.
#include "App/HeadlessRun.h"
#include "Engine/Audio/OfflineAudioDevice.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Random.h"
#include "Engine/Core/Scene.h"
#include "Scenes/SandboxScene.h"
#include "Scripts/BuildSystem/Block.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>

using namespace Quarrystead;
using Engine::vec3;

namespace {

struct Counts {
  int standing = 0, loose = 0, removed = 0;
  bool operator==(const Counts&) const = default;
};

Counts Count(const std::vector<BuildSystem::BlockRef>& blocks) {
  Counts c;
  for (const auto& b : blocks) {
    if (!b)
      ++c.removed;
    else if (b->isBroken())
      ++c.loose;
    else
      ++c.standing;
  }
  return c;
}

int RunDemo(int frames, int breakAt) {
  Engine::Scene scene;
  Engine::OfflineAudioDevice speakers(scene.audio());
  scene.onAfterLateUpdate = [&] { speakers.Advance(scene.time().unscaledDeltaTime); };
  auto sandbox = Scenes::BuildSandbox(scene);

  // A lone tower of six, and two towers joined by a bridge.
  std::vector<BuildSystem::BlockRef> blocks;
  auto spawn = [&](vec3 p) {
    blocks.push_back(scene.Instantiate(*sandbox.stone, p, Engine::Math::kIdentity)
                         ->GetComponent<BuildSystem::Block>());
  };
  for (int y = 1; y <= 6; ++y) spawn(vec3(0, y, 0));
  const std::size_t bridgedFoot = blocks.size();
  for (int y = 1; y <= 4; ++y) spawn(vec3(4, y, 0));
  for (int y = 1; y <= 4; ++y) spawn(vec3(7, y, 0));
  spawn(vec3(5, 4, 0));
  spawn(vec3(6, 4, 0));

  std::printf("Quarrystead headless demo: %zu blocks, %d frames at 60 fps\n", blocks.size(), frames);
  Counts last{-1, -1, -1};
  for (int f = 1; f <= frames; ++f) {
    if (f == breakAt) {
      std::printf("frame %d: both towers lose their foot\n", f);
      blocks[0]->BreakBlock(false);
      blocks[bridgedFoot]->BreakBlock(false);
    }
    scene.Frame(1.0f / 60.0f);
    const Counts c = Count(blocks);
    if (!(c == last))
      std::printf("frame %4d  t=%5.2fs  standing %2d  loose %2d  removed %2d\n", f,
                  scene.time().time, c.standing, c.loose, c.removed);
    last = c;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Quarrystead: build, break and blow up block structures"};
  App::HeadlessOptions headlessOptions;
  int frames = 300;
  int seed = 1;
  int breakAt = 30;
  bool headless = false;
  bool mobile = false;
  app.add_flag("--headless", headless, "run without a window at the fixed 1/60 s step");
  app.add_option("--script", headlessOptions.script, "scenario file to run (headless)");
  app.add_option("--frames", frames, "frames to run")->check(CLI::Range(1, 10000000));
  app.add_option("--seed", seed, "seed of the random draws");
  app.add_option("--width", headlessOptions.width, "screen width")->check(CLI::Range(64, 16384));
  app.add_option("--height", headlessOptions.height, "screen height")->check(CLI::Range(64, 16384));
  app.add_flag("--mobile", mobile, "use the phone control scheme");
  app.add_option("--break-at", breakAt, "demo: frame in which the towers lose their foot");
  CLI11_PARSE(app, argc, argv);

  Engine::Random::Seed(static_cast<std::uint32_t>(seed));
  if (headless || !headlessOptions.script.empty()) {
    headlessOptions.frames = frames;
    return App::RunHeadless(headlessOptions);
  }
  return RunDemo(frames, breakAt);
}
