// Joining and leaving the world mesh.
#include "Scripts/World/StandingLook.h"

#include "Engine/Core/GameObject.h"
#include "Engine/Core/Scene.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"
#include "Scripts/BuildSystem/Block.h"
#include "Scripts/World/WorldMesh.h"

#include <cmath>

namespace Quarrystead::World {

namespace {

// The cell and quarter-turn rotation of a unit cube at `m`, if it is one.
bool GridPose(const Engine::mat4& m, glm::ivec3& cell, glm::mat3& rotation) {
  // Each entry may stray this far from a whole number: a block at x = 4.0005 stands in cell 4, one
  // at 4.01 is off the grid.
  constexpr float kSlack = 1e-3f;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) {
      const float v = m[c][r], whole = std::round(v);
      if (std::abs(v - whole) > kSlack) return false;
      rotation[c][r] = whole;
    }
  if (glm::determinant(rotation) < 0.5f) return false;  // mirrored or not a rotation
  // The determinant alone lets scale and shear pass: a column (2, 0, 0) can give 2, and (1, 1, 0)
  // can still give 1. Whole entries of length 1 leave one 1 or -1 per column, as
  // BlockLook::rotation requires.
  for (int c = 0; c < 3; ++c)
    if (glm::length(rotation[c]) != 1.0f) return false;
  for (int r = 0; r < 3; ++r) {
    const float whole = std::round(m[3][r]);
    if (std::abs(m[3][r] - whole) > kSlack) return false;
    cell[r] = int(whole);
  }
  return true;
}

WorldMesh* WorldOf(const BuildSystem::Block& block) {
  if (!block.kind) return nullptr;
  const Engine::Ref<WorldMesh>& world = block.kind->worldMesh;
  return world && &world->scene() == &block.scene() ? world.Get() : nullptr;
}

}  // namespace

bool StandingLook::Awake(BuildSystem::Block& block) {
  if (!block.kind || block.kind->worldMesh.IsNull()) return false;
  // The hook finds the block again through the renderer's object, so it holds
  // nothing that could outlive either.
  if (auto* renderer = block.gameObject().FindComponent<Engine::MeshRenderer>())
    renderer->SetLookHook(&RendererLookChanged);
  return true;
}

void StandingLook::RendererLookChanged(Engine::MeshRenderer& renderer) {
  auto* block = renderer.gameObject().FindComponent<BuildSystem::Block>();
  if (!block) return;
  StandingLook& self = block->standingLook();
  // A mesh swap made by Leave or ShowFaces must not count as someone else's change, or the block
  // would drop out of the world mesh for good.
  if (self.applying_) return;
  self.drawsItself_ = true;
  self.Leave(*block);
}

void StandingLook::Moved(BuildSystem::Block& block) {
  // Leave needs the old cell_, which Join overwrites.
  Leave(block);
  if (block.isActiveAndEnabled()) Join(block);
}

void StandingLook::Join(BuildSystem::Block& block) {
  if (joined_ || drawsItself_) return;
  WorldMesh* world = WorldOf(block);
  if (!world) return;
  auto* renderer = block.gameObject().FindComponent<Engine::MeshRenderer>();
  if (!renderer || !renderer->enabled() || renderer->hasOwnMaterial() || !renderer->sharedMaterial() ||
      renderer->mesh() != Engine::Mesh::Cube())
    return;
  if (!block.canBuild || block.isBroken()) return;
  BlockLook look;
  // A failed pose may leave cell_ partly written; that does no harm, since cell_ is only read
  // while joined_ is set.
  if (!GridPose(block.transform().localToWorldMatrix(), cell_, look.rotation)) return;
  look.material = renderer->sharedMaterial();
  look.seeThrough = look.material->isTransparent();
  // Add refuses a cell that is already held. Setting joined_ only afterwards keeps a later Leave
  // from emptying the other block's cell.
  if (!world->Add(block, *renderer, cell_, look)) return;
  joined_ = true;
  seeThrough_ = look.seeThrough;
}

void StandingLook::Leave(BuildSystem::Block& block) {
  if (!joined_) return;
  joined_ = false;
  if (WorldMesh* world = WorldOf(block)) world->Remove(cell_);
  auto* renderer = block.gameObject().FindComponent<Engine::MeshRenderer>();
  if (!renderer) return;
  applying_ = true;
  // Only a renderer drawing the shared cube joins: a see-through block gets it back.
  if (seeThrough_ && renderer->mesh() != Engine::Mesh::Cube()) renderer->SetMesh(Engine::Mesh::Cube());
  applying_ = false;
  // Only a renderer switched off by DrawnByChunk is switched on again; a block that leaves before
  // the next rebuild never lost its own.
  if (hidOwnRenderer_) renderer->SetEnabled(true);
  hidOwnRenderer_ = false;
}

void StandingLook::DrawnByChunk(Engine::MeshRenderer& renderer) {
  // The block may have left between Add and the rebuild, while its entry still waits in the world
  // mesh's list.
  if (!joined_ || seeThrough_ || !renderer.enabled()) return;
  hidOwnRenderer_ = true;
  renderer.SetEnabled(false);
}

void StandingLook::ShowFaces(BuildSystem::Block& block, std::uint8_t mask) {
  if (!joined_ || !seeThrough_) return;
  auto* renderer = block.gameObject().FindComponent<Engine::MeshRenderer>();
  if (!renderer) return;
  const auto& mesh = mask == 0x3F ? Engine::Mesh::Cube() : WorldMesh::CubeFaces(mask);
  // CubeFaces keeps one mesh per mask, so equal pointers mean the same faces are already showing.
  if (renderer->mesh() == mesh) return;
  applying_ = true;
  renderer->SetMesh(mesh);
  applying_ = false;
}

}  // namespace Quarrystead::World
