// A blueprint in the world: the root of a ready-made building. It turns its
// blocks into see-through ghosts, sorts them into layers by height, shows one
// layer at a time from the bottom, builds a ghost block per tap, shows the
// progress, and at completion hands every block over as an ordinary block.
#pragma once

#include "Engine/Core/Component.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/UI/RectTransform.h"
#include "Engine/UI/Text.h"

#include <memory>
#include <string>
#include <vector>

namespace Quarrystead::BuildSystem {

class BuildingConstruction;

class BuildPrefab : public Engine::Component {
 public:
  std::string buildName;
  // One renderer per block; layering, taps and building work on these.
  std::vector<Engine::Ref<Engine::MeshRenderer>> objectsRenderers;
  // The block objects of the same blocks; their count is the progress total.
  std::vector<Engine::Ref<Engine::GameObject>> blocks;
  // Set by the construction mode right after it creates the blueprint.
  Engine::Ref<BuildingConstruction> buildingConstruction;
  Engine::Ref<Engine::RectTransform> progressBar;
  Engine::Ref<Engine::Text> nameText;
  Engine::Ref<Engine::Text> progressText;  // "{0}/{1}": built / total
  Engine::Ref<Engine::GameObject> progressPanel;
  std::string increaseContrastOpaque = Engine::Shaders::kIncreaseContrastOpaque;
  std::string increaseContrastTransparentShader = Engine::Shaders::kIncreaseContrastTransparent;
  // Set when the progress reaches the total.
  bool builded = false;

  // Makes every block a ghost at opacity `alpha` (clamped to 0..1).
  void SetBlockTransparency(float alpha);
  // Shows the progress panel.
  void StartAutoBuild();
  // Hides every layer, then shows layer `layerNow`.
  void ShowByLayers();
  // Builds the tapped block if it is a ghost block of this blueprint.
  void BuildBlock(const Engine::Ref<Engine::MeshRenderer>& clickedRenderer);
  // Gives one block its built look.
  void SetTransparency(const Engine::Ref<Engine::MeshRenderer>& renderer);
  // Refreshes the progress display; completes the blueprint at the total.
  void UpdateProgress(int placedBlocks, int totalBlocks);
  // The full build: every block becomes an ordinary block, the root goes.
  void Build();

  // Read-only views for tools and tests.
  int remaining() const { return remainingBlocks; }
  int currentLayer() const { return layerNow; }
  const std::vector<std::vector<Engine::Ref<Engine::MeshRenderer>>>& Layers() const { return layers; }
  // The layer index of a renderer, -1 when it is in none.
  int LayerOf(const Engine::Ref<Engine::MeshRenderer>& renderer) const;
  // Starts the automatic building routine (nothing in the game starts it).
  void BeginAutoBuild();

 protected:
  void Start() override;

 private:
  void OrganizeBlocksIntoLayers();
  void ShowLayer(int layer);
  void CheckLayer();
  void BuildStep(const Engine::Ref<Engine::MeshRenderer>& renderer);
  void BuildAnyAvailableBlock();
  Engine::Routine AutoBuild();
  static bool IsBuiltBlock(const Engine::MeshRenderer& renderer);

  std::vector<std::shared_ptr<Engine::Material>> materials;
  int remainingBlocks = 0;
  int layerNow = 0;
  std::vector<std::vector<Engine::Ref<Engine::MeshRenderer>>> layers;
  float initialWidth = 0.0f;
};

}  // namespace Quarrystead::BuildSystem
