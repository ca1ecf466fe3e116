// A block world seen through a player camera, driven by scripted touches: the
// building manager is set up as in the game (placement mask, outline, progress
// bar on a canvas), and helpers turn world points into finger positions.
#pragma once

#include "Engine/Input/Input.h"
#include "Engine/Input/ScriptedInputSource.h"
#include "Engine/Physics/Layers.h"
#include "Engine/Render/Camera.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/EventSystem.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/RectTransform.h"
#include "Scenes/BuildingBuilder.h"
#include "Support/BlockWorld.h"

namespace Testing {

class BuildingWorld {
 public:
  explicit BuildingWorld(Engine::vec3 eye = {0, 6, -6}, Engine::vec3 lookAt = {0, 0, 3}) {
    input.SetSource(script);
    input.SetScreenSize(800, 600);

    auto cam = w.scene.CreateGameObject("PlayerCamera");
    cam->transform().SetPositionAndRotation(eye, Engine::Math::LookRotation(lookAt - eye));
    camera = cam->AddComponent<Engine::Camera>();
    camera->isMain = true;

    // The game's building tool, reaching further and onto the "Build" layer too.
    const auto parts = Quarrystead::Scenes::BuildBuilding(
        w.scene, camera,
        {.placementLayers = {"Default", "Block", "Build"}, .maxPlacementDistance = 30.0f, .outlineLook = false});
    m = w.manager = parts.manager;
    bar = parts.progressBar;
    fill = parts.progressBarFill;
    m->SetBlockPrefab({w.blockTemplate, "Stone"});
    w.Step(1);
  }

  // The pixel where a world point appears.
  Engine::vec2 Pixel(Engine::vec3 world) const {
    return Engine::vec2(camera->WorldToScreenPoint(world));
  }
  // The next frame the script will serve.
  int next() const { return script->frame(); }
  // A finger put down at `at`, held still for `frames` more frames, then lifted.
  void Touch(Engine::vec2 at, int frames) {
    const int f = next();
    script->PressFinger(f, 0, at);
    script->ReleaseFinger(f + frames, 0, at);
  }
  void Step(int frames = 1) { w.Step(frames); }
  // Frames that make `seconds` of game time at 60 per second.
  static int Frames(double seconds) { return static_cast<int>(seconds * 60.0 + 0.5); }
  std::size_t Outlines() const { return w.scene.FindGameObjectsWithTag("Outline").size(); }
  bool BarShown() const { return bar->gameObject().activeSelf(); }
  // The first placed block at a cell, or none.
  BlockRef PlacedAt(Engine::vec3 cell) const {
    auto o = m->PlacedBlocks().FirstWithin(cell, 0.5f);
    return o ? o->GetComponent<Block>() : nullptr;
  }

  BlockWorld w{false};
  std::shared_ptr<Engine::ScriptedInputSource> script =
      std::make_shared<Engine::ScriptedInputSource>();
  Engine::Input& input = w.scene.input();
  Engine::EventSystem& events = w.scene.events();
  Engine::Ref<Engine::Camera> camera;
  Engine::Ref<Engine::RectTransform> bar, fill;
  Engine::Ref<Quarrystead::BuildSystem::BuildManager> m;
};

}  // namespace Testing
