// A small world for blueprints: the building world's player camera, scripted
// touches and building manager, two drawn block kinds (stone, and see-through
// glass), blueprints made from cell lists, and a construction mode wired to a
// player object, two control roots, a build camera and a joystick.
#pragma once

#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/UI/Joystick.h"
#include "Scenes/Blueprints.h"
#include "Scripts/BuildSystem/BuildAlpha.h"
#include "Scripts/BuildSystem/BuildingConstruction.h"
#include "Support/BuildingWorld.h"

#include <string>
#include <utility>
#include <vector>

namespace Testing {

using Quarrystead::BuildSystem::BuildPrefab;
using Quarrystead::BuildSystem::BuildingConstruction;
using Cells = std::vector<std::pair<std::string, glm::ivec3>>;

class BlueprintWorld : public BuildingWorld {
 public:
  BlueprintWorld() : BuildingWorld({0, 6, -8}, {0, 1, 0}) {
    stone = Kind("Stone", false, std::make_shared<Engine::Material>(Engine::Shaders::kLit, "Stone"));
    auto clear = std::make_shared<Engine::Material>(Engine::Shaders::kIncreaseContrastTransparent, "Glass");
    clear->SetFloat("_Alpha", 0.4f);
    glass = Kind("Glass", true, clear);
  }

  // A blueprint template of these cells ("Stone" or "Glass" at each).
  Engine::TemplateRef Blueprint(const Cells& cells, const std::string& name = "Test") {
    Quarrystead::BuildSystem::Blueprint b{name, {}};
    for (const auto& [kind, cell] : cells) b.blocks.push_back({kind, cell});
    return Quarrystead::Scenes::MakeBlueprintTemplate(
        b, [this](const std::string& kind) { return kind == "Glass" ? glass : stone; });
  }
  // A flat row of `n` stone blocks along x on the ground.
  Engine::TemplateRef Row(int n) {
    Cells cells;
    for (int i = 0; i < n; ++i) cells.push_back({"Stone", {i, 1, 0}});
    return Blueprint(cells);
  }
  // A blueprint made ghostly at `at` as the construction mode does, without one.
  Engine::Ref<BuildPrefab> Ghostly(const Engine::TemplateRef& t, Engine::vec3 at = {0, 0, 0}) {
    auto root = w.scene.Instantiate(*t, at, Engine::Math::kIdentity);
    auto prefab = root->GetComponent<BuildPrefab>();
    prefab->SetBlockTransparency(0.5f);
    return prefab;
  }

  // The construction mode with its scene references.
  void WithConstruction() {
    player = w.scene.CreateGameObject("Player");
    gameRoot = w.scene.CreateGameObject("GameControls");
    buildRoot = w.scene.CreateGameObject("BuildControls");
    auto canvas = w.scene.CreateGameObject("BuildCanvas", &buildRoot->transform())->AddComponent<Engine::Canvas>();
    auto pad = Engine::RectTransform::Create(w.scene, "BuildJoystick", canvas->rectTransform().Get());
    pad->Set(Engine::vec2(0), Engine::vec2(0), Engine::vec2(0.5f), Engine::vec2(200), Engine::vec2(150));
    pad->gameObject().AddComponent<Engine::Image>();
    stick = pad->gameObject().AddComponent<Engine::Joystick>();
    buildRoot->SetActive(false);
    auto eye = w.scene.CreateGameObject("BuildCamera");
    buildCamera = eye->AddComponent<Engine::Camera>();
    buildCamera->isMain = true;
    eye->SetActive(false);
    construction = w.scene.CreateGameObject("Construction")->AddComponent<BuildingConstruction>();
    construction->touchLayer = Engine::LayerMask::GetMask({"Default", "Block", "Build"});
    construction->player = player;
    construction->gameCanvas = gameRoot;
    construction->buildCanvas = buildRoot;
    construction->mainCamera = buildCamera;
    construction->fixedJoystick = stick;
  }
  // A finger held on the joystick at (h, v) of its push until `Release`.
  void PushStick(float h, float v) {
    script->PressFinger(next(), 5, Engine::vec2(150 + 100 * h, 150 + 100 * v));
  }
  void ReleaseStick() { script->ReleaseFinger(next(), 5); }

  Engine::TemplateRef stone, glass;
  Engine::Ref<BuildingConstruction> construction;
  Engine::Ref<Engine::GameObject> player, gameRoot, buildRoot;
  Engine::Ref<Engine::Camera> buildCamera;
  Engine::Ref<Engine::Joystick> stick;

 private:
  static Engine::TemplateRef Kind(const std::string& name, bool transparent,
                                  std::shared_ptr<Engine::Material> look) {
    return Quarrystead::Scenes::MakeBlockTemplate(
        {name, transparent, 0.0f, ShortSound("build_0"), ShortSound("break_0"), std::move(look), nullptr});
  }
};

}  // namespace Testing
