// Blueprints of 1,500 blocks: making one (creation, ghost set-up, layering),
// the full build that hands every block over (with the frames in which they
// start and link), and a frame drawn on the GL renderer off screen with the
// whole blueprint as ghosts in view against the same blocks built.
#include "OffscreenGl.h"
#include "Engine/Input/Input.h"
#include "Engine/Platform/Application.h"
#include "Engine/Render/GlRenderer.h"
#include "Engine/World/StandardServices.h"
#include "Scenes/GameScene.h"
#include "Scripts/BuildSystem/BuildingConstruction.h"

#include <benchmark/benchmark.h>

using Engine::vec3;
using Quarrystead::BuildSystem::BuildingConstruction;

namespace {

// A walled yard of 1,500 blocks: 10 courses of a 40 x 37 ring (150 a course).
Quarrystead::BuildSystem::Blueprint Yard() {
  Quarrystead::BuildSystem::Blueprint b{"Yard", {}};
  const char* kinds[] = {"Stone", "Brick", "Planks", "Glass"};
  for (int y = 1; y <= 10; ++y)
    for (int x = -20; x < 20; ++x)
      for (int z = -18; z < 19; ++z) {
        const bool wall = x == -20 || x == 19 || z == -18 || z == 18;
        if (wall && b.blocks.size() < std::size_t(y) * 150)
          b.blocks.push_back({kinds[(x + z + y + 60) % 4], {x, y, z}});
      }
  return b;
}

struct World {
  Engine::Scene scene{Engine::StandardServices};
  Quarrystead::Scenes::GameScene game;
  Engine::Ref<BuildingConstruction> construction;

  World() {
    scene.input().SetScreenSize(1280, 720);
    Quarrystead::Scenes::GameSceneOptions options;
    options.userBlueprints = "";
    game = Quarrystead::Scenes::BuildGameScene(scene, options);
    construction = game.blueprints.construction;
    game.blueprints.addToMenu({Yard(), "", false});
    scene.Step(2);
  }
  int yard() const { return int(construction->builds.size()) - 1; }
  // Places the yard and builds all of it but one block.
  Engine::Ref<Quarrystead::BuildSystem::BuildPrefab> AlmostBuilt() {
    construction->StartBuilding(yard());
    auto b = construction->placing();
    scene.Step(1);
    construction->Build();
    for (std::size_t i = 0; i + 1 < b->objectsRenderers.size(); ++i) b->BuildBlock(b->objectsRenderers[i]);
    return b;
  }
};

void BM_PlaceBlueprint(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    w.construction->StartBuilding(w.yard());
    w.scene.Step(1);  // the blueprint's start-up sorts its layers
    state.PauseTiming();
    w.construction->CancelBuild();
    w.scene.Step(1);
    state.ResumeTiming();
  }
  state.counters["blocks"] = double(Yard().blocks.size());
}
BENCHMARK(BM_PlaceBlueprint)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FullBuild(benchmark::State& state) {
  World w;
  for (auto _ : state) {
    state.PauseTiming();
    auto b = w.AlmostBuilt();
    auto last = b->objectsRenderers.back();
    state.ResumeTiming();
    b->BuildBlock(last);  // completes: every block is handed over
    if (state.range(0) >= 1) w.scene.Step(1);  // they start: neighbours by ray
    if (state.range(0) >= 2) w.scene.Step(1);  // they record their structures
    state.PauseTiming();
    for (const auto& block : w.scene.FindGameObjectsWithTag("Block")) w.scene.Destroy(*block);
    w.scene.Step(1);
    state.ResumeTiming();
  }
}
// Arg: the frames after the completing tap that are timed with it (2: until every block has linked).
BENCHMARK(BM_FullBuild)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(10);

// Arg 0: the yard as ghosts (placed, every course shown); 1: the same blocks built.
void BM_FrameWithBlueprint(benchmark::State& state) {
  auto app = OpenOffscreenGl(state);
  if (!app) return;
  World w;
  app->Attach(w.scene);
  w.construction->StartBuilding(w.yard());
  auto b = w.construction->placing();
  const vec3 rootAt = b->transform().position();
  w.scene.Step(1);
  if (state.range(0) == 1) {
    w.construction->Build();
    for (const auto& r : std::vector(b->objectsRenderers)) b->BuildBlock(r);
    w.scene.Step(2);
  }
  // One view over the whole yard: the build camera's orbit for the ghosts, the
  // player's eye put at the same place for the built blocks.
  const vec3 root = rootAt;
  w.construction->cameraOffset = vec3(0, 30, -40);
  w.scene.Step(1);
  const vec3 eye = root + w.construction->cameraOffset;
  w.game.player.camera->transform().SetPositionAndRotation(eye, Engine::Math::LookRotation(root + vec3(0, 2, 0) - eye));
  w.scene.Step(1);
  for (auto _ : state) app->Capture();
  state.counters["drawCalls"] = app->renderer().stats().drawCalls;
  state.counters["instances"] = double(app->renderer().stats().instances);
  app->Detach();
}
BENCHMARK(BM_FrameWithBlueprint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
