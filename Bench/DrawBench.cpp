// Drawing N standing blocks off screen at 1280 x 720 on the GL renderer, with
// the draw calls of a frame counted: they must not grow with N.
#include "OffscreenGl.h"
#include "Engine/Input/Input.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/GlRenderer.h"
#include "Scenes/GameScene.h"
#include "Support/BuildManagerAccess.h"
#include "Engine/World/StandardServices.h"

#include <benchmark/benchmark.h>

#include <cmath>

using Engine::vec3;

namespace {

void BM_DrawBlocks(benchmark::State& state) {
  auto app = OpenOffscreenGl(state);
  if (!app) return;
  Engine::Scene scene{Engine::StandardServices};
  app->Attach(scene);
  auto game = Quarrystead::Scenes::BuildGameScene(scene);
  // A field of blocks of three kinds in front of the camera.
  const int n = int(state.range(0));
  const int side = int(std::ceil(std::sqrt(double(n))));
  const char* kinds[] = {"Stone", "Brick", "Planks"};
  for (int i = 0; i < n; ++i) {
    game.building.manager->SetBlockPrefab(*game.Kind(kinds[i % 3]));
    Quarrystead::BuildSystem::BuildManagerAccess::TryPlaceBlock(
        *game.building.manager, vec3(i % side - side / 2, 1 + (i / side) % 2 * 0, i / side + 2));
  }
  game.player.camera->transform().SetPositionAndRotation(
      vec3(0, 12, -8), Engine::Math::LookRotation(vec3(0, 0, side * 0.5f) - vec3(0, 12, -8)));
  scene.Step(2);
  for (auto _ : state) {
    app->Capture();
  }
  state.counters["drawCalls"] = app->renderer().stats().drawCalls;
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  app->Detach();
}
BENCHMARK(BM_DrawBlocks)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
