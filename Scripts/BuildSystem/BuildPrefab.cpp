// Ghost blocks, layers, tap-to-build, progress and the hand-over of a blueprint.
#include "Scripts/BuildSystem/BuildPrefab.h"

#include "Engine/Core/Log.h"
#include "Engine/Core/Scene.h"
#include "Engine/Physics/BoxCollider.h"
#include "Engine/Physics/Layers.h"
#include "Engine/Physics/Rigidbody.h"
#include "Scripts/BuildSystem/Block.h"
#include "Scripts/BuildSystem/BuildAlpha.h"
#include "Scripts/BuildSystem/BuildingConstruction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quarrystead::BuildSystem {

using Engine::MeshRenderer;
using Engine::Ref;

namespace {

// Layer number that blocks handed over by a finished blueprint go to: the
// layer of ordinary placed blocks.
constexpr int kHandedOverLayer = 6;

float HeightOf(const MeshRenderer& r) { return r.transform().position().y; }

// Heights within a millionth of their size share a layer; the floor makes two
// heights of exactly zero equal.
bool SameHeight(float h, float y) {
  const float floor = 8.0f * std::numeric_limits<float>::denorm_min();
  // The tolerance grows with the height: at 5 it is 0.000005, so 5.000004 shares the layer and
  // 5.00001 starts a new one.
  return std::fabs(h - y) < std::max(0.000001f * std::max(std::fabs(h), std::fabs(y)), floor);
}

void SetCollidersSolid(Engine::GameObject& o, bool solid) {
  // Colliders set as triggers can still be detected but push nothing away, which is how ghosts let
  // the player walk through them.
  for (auto& c : o.GetComponents<Engine::Collider>()) c->SetTrigger(!solid);
}

}  // namespace

// ---------------------------------------------------------------- start-up

void BuildPrefab::Start() {
  // The full width has to be read before OrganizeBlocksIntoLayers, which may already resize the
  // bar through UpdateProgress.
  initialWidth = progressBar ? progressBar->rect().width : 0.0f;
  // Counted from the renderers, while the total shown comes from `blocks`. The two lists need the
  // same length for progress to start at zero: 10 and 10 give 0/10.
  remainingBlocks = static_cast<int>(objectsRenderers.size());
  OrganizeBlocksIntoLayers();
  if (progressPanel) progressPanel->SetActive(false);
}

void BuildPrefab::OrganizeBlocksIntoLayers() {
  // An empty entry has no height to sort by; it is in no layer.
  std::vector<Ref<MeshRenderer>> sorted;
  for (const auto& r : objectsRenderers)
    if (r) sorted.push_back(r);
  // The pass below compares neighbours in this order, so blocks of equal height must stand next to
  // each other. Heights 2, 1, 3, 1 become the layers {1, 1}, {2} and {3}.
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return HeightOf(*a) < HeightOf(*b); });
  std::vector<Ref<MeshRenderer>> current;
  float h = sorted.empty() ? 0.0f : HeightOf(*sorted.front());
  for (const auto& r : sorted) {
    const float y = HeightOf(*r);
    if (!SameHeight(h, y)) {
      layers.push_back(std::move(current));
      // A moved-from vector is valid but its contents are unspecified, so it is cleared before it
      // collects the next layer.
      current.clear();
      h = y;  // the first block of the layer, so small steps cannot chain courses
    }
    current.push_back(r);
  }
  if (!current.empty()) layers.push_back(std::move(current));
  if (buildingConstruction) {
    const int total = static_cast<int>(blocks.size());
    UpdateProgress(total - remainingBlocks, total);
  }
}

// ---------------------------------------------------------------- ghosts

void BuildPrefab::SetBlockTransparency(float alpha) {
  // Filled with nulls to the renderers' length, so an index means the same block in both lists
  // even where a renderer is missing.
  materials.assign(objectsRenderers.size(), nullptr);
  if (nameText) nameText->text = buildName;
  for (std::size_t i = 0; i < objectsRenderers.size(); ++i) {
    if (objectsRenderers[i])
      materials[i] = objectsRenderers[i]->material();
    else
      Engine::Log::Warning("Renderer at index {} is null.", i);
  }
  // NaN needs its own test because std::clamp would pass it through unchanged.
  alpha = std::isnan(alpha) ? 0.0f : std::clamp(alpha, 0.0f, 1.0f);
  for (const auto& m : materials) {
    if (!m) continue;
    m->SetShader(increaseContrastTransparentShader);
    // Asked after the shader change, so the answer concerns the ghost shader rather than the
    // block's former one.
    if (m->HasFloat("_Alpha")) m->SetFloat("_Alpha", alpha);
  }
  const int buildLayer = Engine::NameToLayer("Build");
  for (const auto& o : blocks) {
    if (!o) continue;
    // From here to the layer change a block is made a ghost: its Block is switched off, its body
    // removed and its colliders opened. Build reverses each of these steps, so a change here needs
    // its counterpart there.
    if (auto block = o->GetComponent<Block>()) block->SetEnabled(false);
    if (auto body = o->GetComponent<Engine::Rigidbody>()) scene().Destroy(*body);
    SetCollidersSolid(*o, false);
    o->AddComponent<BuildAlpha>();
    o->SetLayer(buildLayer);
  }
}

// ---------------------------------------------------------------- layers

void BuildPrefab::StartAutoBuild() {
  // Shows the panel and nothing more; the building routine is started by BeginAutoBuild.
  if (progressPanel) progressPanel->SetActive(true);
}

void BuildPrefab::ShowByLayers() {
  for (const auto& layer : layers)
    for (const auto& r : layer)
      if (r) r->gameObject().SetActive(false);
  ShowLayer(layerNow);
}

void BuildPrefab::ShowLayer(int layer) {
  // CheckLayer moves past the last layer once that is complete, so an index equal to the number of
  // layers is expected here and shows nothing.
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return;
  for (const auto& r : layers[layer])
    if (r) r->gameObject().SetActive(true);
}

void BuildPrefab::CheckLayer() {
  if (layerNow < 0 || layerNow >= static_cast<int>(layers.size())) return;
  const auto& layer = layers[layerNow];
  const auto built = std::count_if(layer.begin(), layer.end(),
                                   [](const auto& r) { return r && IsBuiltBlock(*r); });
  // A layer opens the next one when all its blocks are built: with 3 of 4 done nothing happens,
  // and the fourth advances layerNow and shows the layer above.
  if (built == static_cast<std::ptrdiff_t>(layer.size())) ShowLayer(++layerNow);
}

int BuildPrefab::LayerOf(const Ref<MeshRenderer>& renderer) const {
  for (std::size_t i = 0; i < layers.size(); ++i)
    for (const auto& r : layers[i])
      if (r == renderer) return static_cast<int>(i);
  return -1;
}

bool BuildPrefab::IsBuiltBlock(const MeshRenderer& renderer) {
  auto block = renderer.GetComponent<Block>();
  return block && block->IsBuilt;
}

// ---------------------------------------------------------------- building

void BuildPrefab::BuildBlock(const Ref<MeshRenderer>& clickedRenderer) {
  if (!clickedRenderer || LayerOf(clickedRenderer) < 0) return;
  // A second tap on a built block must stop here, or BuildStep would lower remainingBlocks twice
  // for one block.
  if (IsBuiltBlock(*clickedRenderer)) return;
  BuildStep(clickedRenderer);
  CheckLayer();
}

void BuildPrefab::SetTransparency(const Ref<MeshRenderer>& renderer) {
  if (!renderer) return;
  const auto& material = renderer->material();
  if (!material) return;
  auto block = renderer->GetComponent<Block>();
  // A finished block gets the opaque shader unless its Block is marked transparent, like glass
  // might be; that one keeps the ghost shader at full alpha.
  if (!block || !block->isTransparent)
    material->SetShader(increaseContrastOpaque);
  else if (material->HasFloat("_Alpha"))
    material->SetFloat("_Alpha", 1.0f);
}

void BuildPrefab::BuildStep(const Ref<MeshRenderer>& renderer) {
  if (!renderer) return;
  SetTransparency(renderer);
  if (auto block = renderer->GetComponent<Block>()) block->IsBuilt = true;
  SetCollidersSolid(renderer->gameObject(), true);
  // Lowered before the progress is computed, so the block just built is included: of 10 blocks,
  // the first leaves 9 and reports 1/10.
  --remainingBlocks;
  const int total = static_cast<int>(blocks.size());
  UpdateProgress(total - remainingBlocks, total);
  Engine::Log::Info("Blueprint block built, blocks left: {}", remainingBlocks);
}

void BuildPrefab::UpdateProgress(int placedBlocks, int totalBlocks) {
  if (progressText) progressText->text = fmt::format("{0}/{1}", placedBlocks, totalBlocks);
  if (progressBar) {
    // An empty blueprint counts as complete rather than dividing by zero.
    const float share = totalBlocks > 0 ? float(placedBlocks) / float(totalBlocks) : 1.0f;
    const float width = share * initialWidth;
    // Adds the difference between the wanted and the present width. With a full width of 200 and 3
    // of 10 blocks built the target is 60, so a bar now 40 wide grows by 20.
    progressBar->sizeDelta.x += width - progressBar->rect().width;
  }
  if (placedBlocks >= totalBlocks) {
    builded = true;
    if (buildingConstruction) buildingConstruction->FullBuild();
  }
}

void BuildPrefab::Build() {
  for (const auto& o : blocks) {
    if (!o) continue;
    auto block = o->GetComponent<Block>();
    if (block) {
      block->SetEnabled(true);
      block->IsBuilt = false;
    }
    // SetBlockTransparency took the original body away, so a new one is added, kinematic so that
    // gravity and collisions do not move the block.
    auto body = o->AddComponent<Engine::Rigidbody>();
    body->SetKinematic(true);
    SetCollidersSolid(*o, true);
    if (auto mark = o->GetComponent<BuildAlpha>()) scene().Destroy(*mark);
    o->SetLayer(kHandedOverLayer);
    // Each block must be detached before this object is destroyed at the end, or it would be
    // destroyed along with its parent.
    o->transform().SetParent(nullptr, true);
    // A block the automatic builder built in a layer never shown would stay
    // hidden, and never link, without this.
    o->SetActive(true);
  }
  if (progressPanel) progressPanel->SetActive(false);
  scene().Destroy(gameObject());
}

// ---------------------------------------------------------------- automatic

void BuildPrefab::BeginAutoBuild() { StartRoutine(AutoBuild()); }

Engine::Routine BuildPrefab::AutoBuild() {
  for (;;) {
    BuildAnyAvailableBlock();
    // The pause limits the routine to about ten blocks a second. The loop has no end of its own;
    // once everything is built, each round finds nothing to do.
    co_await Engine::WaitForSeconds{0.1f};
  }
}

void BuildPrefab::BuildAnyAvailableBlock() {
  for (const auto& layer : layers)
    for (const auto& r : layer)
      if (r && !IsBuiltBlock(*r)) {
        // Layers are stored from the lowest up, so the building rises course by course, one block
        // a call. CheckLayer is not involved, so layerNow stays where it was.
        BuildStep(r);
        return;
      }
}

}  // namespace Quarrystead::BuildSystem
