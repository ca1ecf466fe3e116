// Blueprint templates with their progress panel.
#include "Scenes/Blueprints.h"

#include "Engine/Core/Log.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/UI/Canvas.h"
#include "Engine/UI/Text.h"
#include "Scenes/HudParts.h"
#include "Scripts/BuildSystem/BuildPrefab.h"

namespace Quarrystead::Scenes {

using Engine::vec2;

// Reads both folders through the same loader and marks each entry with the folder it came from. A
// file with an error is logged and skipped, so one bad file doesn't keep the others out of the
// menu.
std::vector<BlueprintEntry> LoadBlueprints(const std::string& shippedFolder, const std::string& userFolder,
                                           const std::function<bool(const std::string&)>& isKnownKind) {
  std::vector<BlueprintEntry> out;
  for (const auto& [folder, own] : {std::pair{shippedFolder, false}, std::pair{userFolder, true}}) {
    for (const std::string& file : BuildSystem::BlueprintFilesIn(folder)) {
      auto loaded = BuildSystem::LoadBlueprint(file, isKnownKind);
      if (!loaded.error.empty()) {
        Engine::Log::Warning("Blueprint left out of the build menu: {}", loaded.error);
        continue;
      }
      out.push_back({std::move(loaded.blueprint), file, own});
    }
  }
  return out;
}

namespace {

// The progress display at the top of the screen: name, "7/24" and a bar that
// shrinks toward its left end.
void MakeProgressPanel(Engine::GameObject& root, BuildSystem::BuildPrefab& prefab) {
  // The canvas is a child of the blueprint's root, so the panel belongs to that one building and
  // goes away with it. The handles the BuildPrefab needs are stored in it along the way.
  Engine::Scene& scene = root.scene();
  auto canvasObject = scene.CreateGameObject("BlueprintProgressCanvas", &root.transform());
  // Its rectangle first: while a template builds, the canvas has not woken to add one.
  auto screen = canvasObject->AddComponent<Engine::RectTransform>();
  auto canvas = canvasObject->AddComponent<Engine::Canvas>();
  canvas->sortingOrder = 5;
  canvas->referenceResolution = kHudReference;
  auto panel = HudRect(scene, "BlueprintProgressPanel", screen.Get(), vec2(0.5f, 1),
                       vec2(340, 70), vec2(0, -16));
  HudPicture(*panel, kHudPanel, false);
  auto label = [&](const char* name, vec2 position, Engine::TextAnchor alignment) {
    auto rt = HudRect(scene, name, panel.Get(), vec2(0, 1), vec2(300, 26), position);
    auto t = rt->gameObject().AddComponent<Engine::Text>();
    t->fontSize = 20;
    t->alignment = alignment;
    t->color = {1, 1, 1, 0.95f};
    t->raycastTarget = false;
    return t;
  };
  // Both labels use the same rectangle. The name is aligned left and the count right, so they
  // share one row.
  prefab.nameText = label("BlueprintName", vec2(20, -8), Engine::TextAnchor::MiddleLeft);
  prefab.progressText = label("BlueprintProgressText", vec2(20, -8), Engine::TextAnchor::MiddleRight);
  auto frame = HudRect(scene, "BlueprintProgressFrame", panel.Get(), vec2(0, 0), vec2(304, 16), vec2(18, 10));
  HudPicture(*frame, {0.02f, 0.02f, 0.03f, 0.8f}, false);
  // The bar is 300 by 12 inside a frame of 304 by 16, so an offset of 2 leaves a border of 2 on
  // each side.
  auto bar = HudRect(scene, "BlueprintProgressBar", frame.Get(), vec2(0, 0.5f), vec2(300, 12), vec2(2, 0));
  // With the pivot on the left edge, that edge stays put when the bar's width or scale changes.
  bar->pivot = vec2(0, 0.5f);
  HudPicture(*bar, {0.98f, 0.78f, 0.22f, 1.0f}, false);
  prefab.progressBar = bar;
  prefab.progressPanel = panel->gameObject().Self();
}

}  // namespace

// Resolves the kinds now and places the blocks later, each time the template is built. `kinds` is
// called only during this function, so it need not stay valid afterwards.
Engine::TemplateRef MakeBlueprintTemplate(const BuildSystem::Blueprint& blueprint, KindTemplates kinds) {
  auto t = std::make_shared<Engine::Template>();
  t->name = blueprint.name;
  // The kinds' templates are looked up once, here.
  std::vector<std::pair<Engine::TemplateRef, Engine::vec3>> parts;
  parts.reserve(blueprint.blocks.size());
  // A block whose kind has no template is dropped, so `parts` can be shorter than
  // blueprint.blocks.
  for (const auto& b : blueprint.blocks)
    if (auto kind = kinds(b.kind)) parts.emplace_back(kind, Engine::vec3(b.cell));
  const std::string name = blueprint.name;
  // The parts and name are captured by value, so the template doesn't depend on the caller's
  // blueprint. The shared template pointers keep the kinds alive.
  t->build = [parts, name](Engine::GameObject& root) {
    auto prefab = root.AddComponent<BuildSystem::BuildPrefab>();
    prefab->buildName = name;
    prefab->objectsRenderers.reserve(parts.size());
    prefab->blocks.reserve(parts.size());
    for (const auto& [kind, cell] : parts) {
      auto block = root.scene().Instantiate(*kind, &root.transform());
      // Cells are relative to the root: cell (1, 0, 2) lies 1 along x and 2 along z from it, and
      // moves and turns with it.
      block->transform().SetLocalPosition(cell);
      // Both lists get one entry per block, whether or not a renderer was found, so the same index
      // means the same block in each.
      prefab->objectsRenderers.push_back(block->GetComponent<Engine::MeshRenderer>());
      prefab->blocks.push_back(block);
    }
    MakeProgressPanel(root, *prefab);
  };
  return t;
}

}  // namespace Quarrystead::Scenes
